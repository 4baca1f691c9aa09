// The car effects: the wheel controller and the skid, roll, body, wind,
// drivetrain, induction, nitrous, chatter and damage sound objects of the
// player car's sound state, on a car record and mixer blocks the tests fill,
// with the sound modules' classes in the registry.

#include "AudioTestSupport.hpp"
#include "EventSys/EventTestSupport.hpp"

#include "Animation/NIS.hpp"
#include "Database/CarDatabaseSupport.hpp"
#include "Generated/AttribSys/caraudio.hpp"
#include "Generated/AttribSys/engineaudio.hpp"
#include "Generated/AttribSys/nosfx.hpp"
#include "Generated/AttribSys/turbosfx.hpp"
#include "Generated/Messages/MNotifyEngineBlown.hpp"
#include "Interfaces/Simables/IDrafter.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bMemory.hpp"
#include "QivXSound/CARSFX/CARSFX_Nitrous.hpp"
#include "QivXSound/CARSFX/SFXOBJ_Drivetrain.hpp"
#include "QivXSound/CARSFX/SFXOBJ_Induction.hpp"
#include "QivXSound/CARSFX/SFXOBJ_RollFX.hpp"
#include "QivXSound/CARSFX/SFXOBJ_Skids.hpp"
#include "QivXSound/CARSFX/SFXOBJ_Sputter.hpp"
#include "QivXSound/CARSFX/SFXOBJ_Wind.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SFXCTL/SFXCTL_3DObjPos.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Drivetrain.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Engine.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Wheel.hpp"
#include "QivXSound/SND_GEN/SoundModuleClasses.hpp"
#include "QivXSound/SndCamera.hpp"
#include "QivXSound/SndControlState.hpp"
#include "QivXSound/States/QivXCar.hpp"
#include "World/WorldConn.hpp"
#include "eventsys/Zodeze.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "tools/lib/RuriImageWriter.hpp"

#include "Snd/SndTestSupport.hpp"
#include "QivXSound/CARSFX/CARSFX_Engine.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Engine.hpp"
#include "QivXSound/SFXCTL/SFXCTL_HybridMotor.hpp"
#include "QivXSound/Slivra/SlivraSynthData.hpp"
#include "QivXSound/Slivra/SlivraSynthesis.hpp"
#include "QivXSound/SND_GEN/SoundModuleClasses.hpp"
#include "tools/lib/SlivraWriter.hpp"
#include "AttribSys/AttribHash.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Attrib::StringToKey;

// Paths in this file are built from TW_SOURCE_DIR. Without that variable the root is ".", so the
// test then has to run from the top of the source tree.
std::string SourceDir() {
    const char *d = std::getenv("TW_SOURCE_DIR");
    return d ? d : ".";
}

// The sample database's types and classes, without its collections.
std::string SampleClasses() {
    // The sample vault is filtered line by line as text. Vault, version, type and class lines pass
    // wherever they stand; a field line passes only between a class line and the next collection
    // line. A file that does not open gives an empty string.
    std::ifstream in(SourceDir() + "/data/GLOBAL/ATTRIBUTES.vaults");
    std::string out, line;
    bool inClass = false;
    while (std::getline(in, line)) {
        if (line.rfind("class ", 0) == 0)
            inClass = true;
        else if (line.rfind("collection ", 0) == 0)
            inClass = false;
        // inClass has already been updated for this same line, so a collection header shuts the
        // gate before its own line is tested and is dropped together with the values under it.
        if (line.rfind("vault ", 0) == 0 || line.rfind("version ", 0) == 0 || line.rfind("type ", 0) == 0 ||
            line.rfind("class ", 0) == 0 || (inClass && line.rfind("field ", 0) == 0))
            out += line + "\n";
    }
    return out;
}

// The collections replace those of the sample vault, in the same text form, and build on its class
// definitions. A child overrides just what it names: e105 is e104 with Tranny turned off, and
// rumble is concrete with a RumbleFX_ID added. RollFX_ID 9 and -1 lie outside the range the sound
// modules take, and the skid test expects them to arrive as 8 and 0.
std::string Collections() {
    std::string s =
        "collection simsurface default\ncollection simsurface null parent default\n"
        "collection simsurface unknown parent default\ncollection simsurface road parent default\n"
        "collection simsurface asphalt parent road\nRollFX_ID 1\n"
        "collection simsurface concrete parent road\nRollFX_ID 2\n"
        "collection simsurface grass parent default\nRollFX_ID 3\n"
        "collection simsurface sand parent default\nRollFX_ID 4\n"
        "collection simsurface gravel parent default\nRollFX_ID 5\n"
        "collection simsurface past parent default\nRollFX_ID 9\n"
        "collection simsurface below parent default\nRollFX_ID -1\n"
        "collection simsurface rumble parent concrete\nRollFX_ID 2\nRumbleFX_ID 7\n"
        "collection simsurface blown_tire parent default\n";
    // Several expected numbers in the tests come from here: SWTN_104 gives car 104, BLOWER_07
    // gives blower 7, and the pair of ShiftVol values gives the upshift volume from its second
    // entry. WhineVol 40000 is above 32767, so the whine reaches its limit in the pause test.
    s += "collection engineaudio default\nPriority 0\nEngType 0\n"
         "collection engineaudio e104\nPriority 1\nEngType 0\nSweetBank SWTN_104.abk\nVol_ShiftSweets 32767\n"
         "WhineVol 40000\nVol_Sputters 16384\nTranny 1\nFilename_SlivraAccel E104_A.SLV\n"
         "collection engineaudio e105 parent e104\nTranny 0\n"
         "collection shiftpattern default\ncollection turbosfx default\n"
         "collection turbosfx t07\nBank BLOWER_07.abk\n0x10217FD2 1200\n0x29AD5138 300\n0x6821ABFF 32767 "
         "16384\n"
         "collection nosfx default\ncollection nosfx n1\nBankName NOS_01.abk\n"
         "collection caraudio default\nShiftPat shiftpattern default\nexhaustaudio engineaudio default\n"
         "collection caraudio c1\nShiftPat shiftpattern default\nexhaustaudio engineaudio e104\n"
         "0x364EFA6A SHIFT_01.abk\nShiftVol 16384 32767\n";
    // This is the chain SetUp follows: pvehicle p_v1 refers to vehicle v1, which refers to
    // caraudio c1, which refers to engineaudio e104. The mass of 1400 is read back by the wheel
    // controller test.
    s += "collection vehicle v1\nGEAR_RATIO -3 0 3 2 1.5 1.1\nMAX_RPM 8000\nIDLE 900\nRED_LINE 7000\nMASS "
         "1400\n"
         "CARAUDIO caraudio c1\ncollection pvehicle p_v1\nMODEL v1\nvehicle vehicle v1\n";
    // Two damage banks and one radiator bank: the damage test accepts index 0 or 1 for the first
    // and requires 0 for the second.
    s += "collection enginedamage default\n0x4202BDED DMG_A.abk DMG_B.abk\nRadBank RAD_A.abk\n";
    return s;
}

// Tests compare the returned pointer with the collection a terrain holds, so two surfaces are
// equal only when they are the same collection, not when their values match.
const Attrib::Collection *Surface(const char *name) {
    return Attrib::FindCollection(SimSurface::ClassKey(), StringToKey(name));
}

// Memory for the Ruri system while a test runs. Both forms of Alloc end in the same bMalloc call,
// so the one Free fits blocks from either. The object has to stay alive until
// Ruri::System::Shutdown has run in TearDown.
struct Blocks : Qiv::Allocator::ICoreAllocator {
    void *Alloc(size_t size, const char *, unsigned int) override {
        return bMalloc(static_cast<int>(size), 0);
    }
    void *Alloc(size_t size, const char *n, unsigned int f, unsigned int, unsigned int) override {
        return Alloc(size, n, f);
    }
    void Free(void *p, size_t) override { bFree(p); }
};

// A player car's sound state on the test's car record.
class PlayerState : public QivXTunerCar {
public:
    PlayerState() { m_eStateType = eMM_PLAYERCAR; }
    // The sound objects belong to the fixture's mOwned list, not to this state. Clearing both list
    // heads here, before the base destructor runs, leaves that destructor no objects to find.
    ~PlayerState() override { m_pHeadSFXObj = m_pHeadSFXCTL = nullptr; }
};

// Mixer blocks an object reads and writes.
struct Mix {
    Mix() {
        std::memset(in, 0, sizeof(in));
        std::memset(out, 0, sizeof(out));
        // io points at the arrays inside this same Mix. A copied Mix would still read and write
        // the blocks of the one it was copied from, so pass it by reference.
        io.m_pDMixInputBlock = in;
        io.m_pDMixOutputBlock = out;
    }
    // Raw output n (volumes 0..32767).
    void Out(int n, int v) {
        // Outputs are packed two to an int: n >> 1 picks the word, an even n its low half and an
        // odd n its high half. Out(2, v) and Out(3, v) therefore share out[1], and the masks keep
        // whichever half is not being written.
        uint32_t &w = reinterpret_cast<uint32_t &>(out[n >> 1]);
        w = n & 1 ? (w & 0xFFFFu) | (static_cast<uint32_t>(v) << 16) : (w & 0xFFFF0000u) | (v & 0xFFFF);
    }
    int in[16];
    int out[16];
    Tarvel::DMixIO io;
};

// SetUp builds a world from the bottom up: database, services, clock, Ruri classes, car record,
// then the state that borrows from the car. Tests add objects with Make, which stay in mOwned
// until Free or DeleteAll. TearDown takes it apart with the objects first, because they still
// refer to the state, the car and the Ruri classes.
class CarEffects : public ::testing::Test {
protected:
    void SetUp() override {
        // The database comes first, since the surface system, the car record and every Surface()
        // lookup find their collections in it.
        mDb.emplace(Collections(), SampleClasses());
        ASSERT_TRUE(mDb->Ok()) << mDb->mError;
        WorldConn::InitServices();
        SimSurface::InitSystem();
        mSavedTime = WorldTimer;
        // A fixed start of 100 seconds gives the timed tests a known base; the draft test counts
        // its decay from here. The former time is put back in TearDown, because WorldTimer is
        // shared by the whole process.
        WorldTimer.SetTime(100.0f);
        // Every class the objects make, in one image; the test stands in
        // for the modules.
        Ruri::System::Shutdown();
        // The allocator is set between the shutdown and the new Init, so the system starts with it
        // already in place.
        ASSERT_EQ(Ruri::System::SetAllocator(&mAlloc), 0);
        ASSERT_EQ(Ruri::System::Init(), 0);
        RuriImage::Description d{"Test", {}, {}, {}, {}};
        // Each Ruri structure the tests inspect needs its class registered here to get a non-null
        // mpClass. When an object under test starts using another class, add its name to this
        // list.
        for (const char *c :
             {"FX_SKID", "FX_ROLL", "FX_ROLL_TRANS", "FX_RUMBLE", "FX_BODY", "FX_WIND", "FX_WIND_Weather",
              "FX_SHIFTING_01", "CAR_WHINE", "CAR_SWTN", "CAR_TRANNY", "FX_BLOWER", "FX_NITROUS", "FX_PURGE",
              "CAR_Sputter", "CAR_SputOutput", "FX_DAMAGE", "FX_RAD", "CAR"})
            d.classes.push_back(c);
        const std::vector<uint8_t> bytes = RuriImage::Build(d);
        // The image is copied out of the local vector because it has to last as long as the
        // subscription. Keep's block stays until TearDown, where it is freed after the Ruri
        // shutdown.
        mImage = Keep(bytes.size());
        std::memcpy(mImage, bytes.data(), bytes.size());
        ASSERT_EQ(Ruri::System::Subscribe(mImage, static_cast<int>(bytes.size())), 0);
        mCar.emplace(Attrib::FindCollection(StringToKey("pvehicle"), StringToKey("p_v1")),
                     Sound::CONTEXT_PLAYER, 300, false, HSIMABLE{});
        mCar->mMinRPM = 1000.0f;
        mCar->mMaxRPM = 8000.0f;
        // Every wheel starts on asphalt, which has roll loop 1. Tests change only the wheels they
        // care about.
        for (Sound::Wheel &w : mCar->mWheel)
            w.mTerrainType.Change(Surface("asphalt"));
        // The state borrows these pointers and the car record stays the owner. A test that swaps
        // the engine audio has to change it in both places.
        mState.m_pCar = &*mCar;
        mState.mEngineInfo = mCar->mEngineInfo;
        mState.mCarAudioInfo = mCar->mCarAudioInfo;
        mState.m_PovType = 0;
    }
    void TearDown() override {
        // The order matters: objects are deleted while the car and registry exist, the state lets
        // go of the car before the record is destroyed, and the image blocks are freed only after
        // the Ruri system that uses them is down. The database goes last, as the car's attributes
        // refer to it.
        DeleteAll();
        mState.m_pCar = nullptr;
        mCar.reset();
        Ruri::System::Shutdown();
        for (void *b : mBlocks)
            bFree(b);
        WorldTimer = mSavedTime;
        WorldConn::RestoreServices();
        mDb.reset();
    }
    // Returns a zeroed block, asked for with 16-byte alignment, that the fixture frees in
    // TearDown. The caller must not free it.
    uint8_t *Keep(size_t size) {
        void *b = bMalloc(static_cast<int>(size), bMemoryAlignmentFlags(16));
        std::memset(b, 0, size);
        mBlocks.push_back(b);
        return static_cast<uint8_t *>(b);
    }

public:
    // An object or controller of the player state, with its own mixer blocks.
    template <class T> T *Make(Mix &mix, int index) {
        // The id is set before SetupSFX: eMM_PLAYERCAR goes into the upper 16 bits and the index
        // is shifted up by 4, so index 3 contributes 0x30. InitSFX is left to the test, because
        // controllers have to be attached, and load data set up where it is needed, before that
        // call.
        T *o = new ("test", false) T();
        o->objectID = eMM_PLAYERCAR << 16 | index << 4;
        o->SetDMixIOPtr(&mix.io);
        o->SetupSFX(&mState);
        mOwned.push_back(o);
        return o;
    }
    void Free(SndBase *o) {
        // The slot is set to null before the object is deleted, so the later DeleteAll meets a
        // null pointer, which delete ignores, and does not delete the object twice.
        for (auto &p : mOwned)
            if (p == o)
                p = nullptr;
        delete o;
    }
    void DeleteAll() {
        for (SndBase *o : mOwned)
            delete o;
        // The emptied list makes repeated calls harmless. That is relied on: the granular
        // fixture's TearDown, the base TearDown and the destructor can each call this in turn.
        mOwned.clear();
    }
    ~CarEffects() override { DeleteAll(); }

protected:
    // The wheel controller after one update of the car record.
    SFXCTL_Wheel *Wheels(Mix &mix) {
        // The first update fills the terrains and load shares from the car record, so objects
        // attached afterwards read real values. Changes a test makes to the record later reach the
        // controller only with another UpdateParams.
        auto *w = Make<SFXCTL_Wheel>(mix, SFXCTL_WHEEL);
        w->InitSFX();
        w->UpdateParams(1.0f / 60.0f);
        return w;
    }

    AudioTest::Rig mRig;
    Blocks mAlloc;
    std::vector<void *> mBlocks;
    uint8_t *mImage = nullptr;
    std::optional<CarDatabase::Loaded> mDb;
    std::optional<QivX_CarState> mCar;
    PlayerState mState;
    std::vector<SndBase *> mOwned;
    Timer mSavedTime;
};

class TestNIS : public INIS {
public:
    // Both overrides are fillers. What counts is that an INIS object exists: constructing one
    // makes INIS::mInstance point at it, and the cinematic test asserts that before going on.
    CAnimScene *GetAnimScene() const override { return nullptr; }
    int GetType() const override { return 0; }
};

// A module that holds on to an instance (the game's reference and its own).
template <class W> void Hold(W *w) {
    // ProcessUpdate drops a voice once its module has let go of it. No real module runs here, so
    // the count is written by hand: 2 keeps the voice through ProcessUpdate, and 1, set by LetGo,
    // makes it count as finished. A failed ASSERT leaves just this helper, not the calling test.
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->mpClass, nullptr);
    w->mpClass->mRefCount = 2;
}
template <class W> void LetGo(W *w) {
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->mpClass, nullptr);
    w->mpClass->mRefCount = 1;
}

// ---- The wheel controller

TEST_F(CarEffects, TheWheelControllerScalesSlipsByLoadAndTolerance) {
    // Each row goes through LoadFactor first, and that one factor scales both slips. Past the high
    // edge the lateral value is 8192 plus 24575 times the excess over 80 degrees: 50 degrees
    // against an edge of 10 gives 8192 + 0.5 * 24575 = 20479.5. The longitudinal 14335.75 is
    // likewise 8192 + 0.25 * 24575.
    struct Row {
        const char *what;
        float slip, tolerated, angleDeg, lowDeg, highDeg, load, total;
        float lon, lat;
    } const rows[] = {
        {"zero loads: locking and low lateral 0", -1.0f, 0.2f, 5.0f, 2.0f, 10.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"a ratio of 7 counts as 5", 7.0f, 1.0f, 0.0f, 2.0f, 10.0f, 1.0f, 4.0f, 14335.75f, 0.0f},
        {"exactly tolerated: no spin", 1.0f, 1.0f, 0.0f, 2.0f, 10.0f, 1.0f, 4.0f, 0.0f, 0.0f},
        {"locking at full load", -1.0f, 0.0f, 0.0f, 2.0f, 10.0f, 2.0f, 4.0f, -32767.0f, 0.0f},
        {"past the high edge", 0.0f, 0.5f, 50.0f, 2.0f, 10.0f, 2.0f, 4.0f, 0.0f,
         8192.0f + 40.0f / 80.0f * 24575.0f},
        {"half-way at full load factor", 0.0f, 0.5f, 6.0f, 2.0f, 10.0f, 2.0f, 4.0f, 0.0f, 8192.0f},
    };
    constexpr float kRad = 1.0f / 57.29578f;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        const float f = SFXCTL_Wheel::LoadFactor(r.load, r.total);
        // The tolerances differ because the angles pass through a rounded degree-to-radian factor,
        // while the slip ratio goes in as it stands.
        EXPECT_NEAR(SFXCTL_Wheel::LongitudinalSlip(r.slip, r.tolerated, f), r.lon, 0.05f);
        EXPECT_NEAR(SFXCTL_Wheel::LateralSlip(r.angleDeg * kRad, r.lowDeg * kRad, r.highDeg * kRad, f), r.lat,
                    0.5f);
    }
}

TEST_F(CarEffects, TheWheelControllerTakesSurfacesBlownTyresAndPavementFromTheCar) {
    // No load on any wheel: no share, no division by zero.
    Mix mix;
    SFXCTL_Wheel *w = Wheels(mix);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w->mLoadDistribution[i], 0.0f) << i;
    EXPECT_FLOAT_EQ(w->mVehicleMass, 1400.0f);

    // A blown rear-left tyre; the front-left one only punctured.
    mCar->mWheel[Sound::QivX4WD_RL].mBlownState = Sound::SFX_TIRE_BLOWN;
    mCar->mWheel[Sound::QivX4WD_FL].mBlownState = Sound::SFX_TIRE_PUNCTURED;
    mCar->mWheel[Sound::QivX4WD_FR].mBlownState = Sound::SFX_WHEEL_BENT;
    // The loads add up to 3 + 1 + 1 + 1 = 6, so wheel 0 carries 3 / 6, the 50 percent expected
    // below.
    for (int i = 0; i < 4; ++i)
        mCar->mWheel[i].mLoad = i == 0 ? 3.0f : 1.0f;
    w->UpdateParams(1.0f / 60.0f);
    // One blown tyre is enough to turn its whole side into blown_tire, even though the front wheel
    // of that side still reports asphalt.
    EXPECT_EQ(w->RearLeftTerrain.GetConstCollection(), Surface("blown_tire"));
    EXPECT_EQ(w->LeftSideTerrain.GetConstCollection(), Surface("blown_tire"));
    EXPECT_EQ(w->FrontLeftTerrain.GetConstCollection(), Surface("asphalt")) << "a puncture is no blown tyre";
    EXPECT_EQ(w->FrontRightTerrain.GetConstCollection(), Surface("asphalt"))
        << "a bent wheel is no blown tyre";
    EXPECT_EQ(w->RightSideTerrain.GetConstCollection(), Surface("asphalt"));
    EXPECT_FLOAT_EQ(w->mLoadDistribution[0], 50.0f);

    // Concrete against grass: that side is not on pavement.
    for (Sound::Wheel &wh : mCar->mWheel)
        wh.mBlownState = 0;
    mCar->mWheel[Sound::QivX4WD_FL].mTerrainType.Change(Surface("concrete"));
    mCar->mWheel[Sound::QivX4WD_RL].mTerrainType.Change(Surface("grass"));
    mCar->mWheel[Sound::QivX4WD_FR].mTerrainType.Change(Surface("rumble"));
    mCar->mWheel[Sound::QivX4WD_RR].mTerrainType.Change(Surface("concrete"));
    // This update first has to move the current terrains into the Prev fields: the rear left is on
    // grass now, and its previous value is still the blown_tire of the update before. The left
    // side has concrete and grass, which do not agree, so it gets no new surface and keeps
    // blown_tire as well.
    w->UpdateParams(1.0f / 60.0f);
    EXPECT_EQ(mix.in[eCTLOUT_ON_PAVEMENT_LEFT], 0);
    EXPECT_EQ(mix.in[eCTLOUT_ON_PAVEMENT_RIGHT], 32767) << "a rumble strip is a kind of concrete";
    EXPECT_EQ(w->LeftSideTerrain.GetConstCollection(), Surface("blown_tire"))
        << "a mixed side keeps its last";
    EXPECT_EQ(w->PrevLeftSideTerrain.GetConstCollection(), Surface("blown_tire"));
    EXPECT_EQ(w->PrevRearLeftTerrain.GetConstCollection(), Surface("blown_tire"));
}

// ---- Skids

TEST_F(CarEffects, SkidsSendLoadSpeedSurfaceAndGearPerTyre) {
    Mix mix;
    SFXCTL_Wheel *w = Wheels(mix);
    auto *skids = Make<SFXOBJ_Skids>(mix, eSFXOBJ_SKIDS_NG);
    skids->AttachController(w);
    EXPECT_EQ(skids->m_NumTires, 4);
    skids->InitSFX();
    ASSERT_TRUE(skids->IsEnabled());
    struct Row {
        float share;
        int load, input;
    } const rows[] = {{0.0f, -32767, 0}, {25.0f, 0, 16384}, {50.0f, 32767, 32767}};
    // The load runs linearly from -32767 at no share to 32767 at a 50 percent share, with an even
    // quarter in the middle at 0. The mixer input runs from 0 to 32767 over the same range, so 25
    // percent is half of it, 16383.5, seen as 16384.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.share);
        for (int t = 0; t < 4; ++t) {
            w->mLoadDistribution[t] = r.share;
            skids->SetSlipAndLoad(t);
        }
        EXPECT_EQ(skids->m_pSkidControl[3]->mData.load, r.load);
        // UpdateMixerOutputs moves the input towards its target in limited steps. Starting it at
        // the target shows that the target is right, as any other one would pull it away.
        mix.in[3] = r.input; // the step limit aside
        skids->UpdateMixerOutputs();
        EXPECT_EQ(mix.in[3], r.input);
    }
    // Now the input starts far from its target of 32767, so the limit shows: four tyres at 3000
    // each bring it to 12000 in one call.
    mix.in[3] = 0;
    skids->UpdateMixerOutputs();
    EXPECT_EQ(mix.in[3], 12000) << "at most 3000 a tyre";

    // 95 m/s times 2.237 is about 212.5 mph, yet the speed sent is expected to be 20000, the top
    // of its range.
    mCar->mVel0 = bVector3(95.0f, 0.0f, 0.0f); // 212 mph
    mCar->mWheel[0].mTerrainType.Change(Surface("past"));
    mCar->mWheel[1].mTerrainType.Change(Surface("below"));
    mCar->mWheel[2].mTerrainType.Change(Surface("sand"));
    struct Gear {
        int gear, reverse;
    } const gears[] = {{REVERSE, 1}, {NEUTRAL, 0}, {FIRST_GEAR, 0}};
    for (const Gear &g : gears) {
        mCar->mDriveline.mGear = g.gear;
        // The wheel controller goes first, because the skid object takes each tyre's surface from
        // it. Without this call the new terrains would not show up in ProcessUpdate.
        w->UpdateParams(1.0f / 60.0f);
        skids->ProcessUpdate();
        EXPECT_EQ(skids->m_pSkidControl[0]->mData.reverse, g.reverse) << g.gear;
    }
    // This refers to the live data of tyre 0, so the checks below see the state after the last
    // pass, in first gear.
    const Ruri::FX_SKIDStruct &fl = skids->m_pSkidControl[0]->mData;
    EXPECT_EQ(fl.sPEED, 20000);
    EXPECT_EQ(fl.surface, 8) << "loop 9 as 8";
    EXPECT_EQ(skids->m_pSkidControl[1]->mData.surface, 0) << "loop -1 as 0";
    EXPECT_EQ(skids->m_pSkidControl[2]->mData.surface, 4);
    EXPECT_EQ(fl.vOL_Fwd, 32767);
    EXPECT_EQ(fl.loPass_Skid, 25000);
}

// ---- Road roll, transitions, rumble and the body

TEST_F(CarEffects, RollTransitionsRaiseOnlyBetweenKindsOfSurface) {
    // Read each row as loop c coming from loop p. Loops 1 and 2 each count as a kind of their own,
    // while 3, 4 and 5 count as one kind together: 4 from 3 is no crossing, but 1 from 4 is.
    struct Row {
        int c, p;
        bool crossing;
    } const rows[] = {{3, 1, true},  {4, 3, false}, {1, 2, true}, {2, 1, true},
                      {1, 1, false}, {5, 4, false}, {1, 4, true}};
    for (const Row &r : rows)
        EXPECT_EQ(SFXOBJ_RollFX::IsCrossing(r.c, r.p), r.crossing) << r.c << " from " << r.p;

    Mix mix;
    SFXCTL_Wheel *w = Wheels(mix);
    auto *roll = Make<SFXOBJ_RollFX>(mix, eCARSFX_ROADNZ);
    roll->AttachController(w);
    roll->InitSFX();
    ASSERT_NE(roll->mTransFX[0], nullptr);
    // A wheel on loop 0 never raises one, whatever it came from.
    mCar->mWheel[0].mPrevTerrainType.Change(Surface("grass"));
    // The surface "below" has RollFX_ID -1, which counts as loop 0. The low four flag bits stay
    // clear although grass to this surface is a change.
    mCar->mWheel[0].mTerrainType.Change(Surface("below"));
    roll->UpdateParams(0.0f);
    EXPECT_EQ(roll->mFlags & 0xF, 0u);
    // Three crossings of the left front: 1, 2, 1.
    const int sent[] = {1, 2, 1};
    // Even passes go from asphalt to grass and odd ones back, so each is a crossing. The value
    // sent alternates between 1 and 2, which makes every crossing differ from the one before it; a
    // constant value would not show the module that a new one happened.
    for (int k = 0; k < 3; ++k) {
        // Both terrains are written to the car record, and the wheel controller is not updated in
        // between, so the roll object has to read the transition from the record itself.
        mCar->mWheel[0].mPrevTerrainType.Change(Surface(k % 2 ? "grass" : "asphalt"));
        mCar->mWheel[0].mTerrainType.Change(Surface(k % 2 ? "asphalt" : "grass"));
        roll->UpdateParams(0.0f);
        EXPECT_EQ(mix.in[eCTLOUT_ROLLFX_TRANSITION_LEFT], 32767);
        EXPECT_EQ(mix.in[eCTLOUT_ROLLFX_TRANSITION_RIGHT], 0);
        // UpdateParams raises the flag and the mixer input; ProcessUpdate sends the transition and
        // clears the flag. Without that clearing the same crossing would be sent again in the next
        // frame.
        roll->ProcessUpdate();
        EXPECT_EQ(roll->mTransFX[0]->mData.transition, sent[k]) << k;
        EXPECT_EQ(roll->mFlags & 0xF, 0u);
    }
    EXPECT_EQ(roll->mTransFX[1]->mData.transition, 0) << "the right side never crossed";
}

TEST_F(CarEffects, RollAndBodyTakeTheirSidesLeadingWheelsAndClampTheirNumbers) {
    Mix mix;
    SFXCTL_Wheel *w = Wheels(mix);
    auto *roll = Make<SFXOBJ_RollFX>(mix, eCARSFX_ROADNZ);
    auto *body = Make<SFXOBJ_BodyFX>(mix, eSFXOBJ_BODYFX);
    // The casts give both pointers one common type, which the braced list needs for its element
    // type to be deduced.
    for (CARSFX *o : {static_cast<CARSFX *>(roll), static_cast<CARSFX *>(body)}) {
        EXPECT_EQ(o->GetController(0), SFXCTL_WHEEL);
        o->AttachController(w);
        o->InitSFX();
    }
    mCar->mWheel[Sound::QivX4WD_FL].mTerrainType.Change(Surface("gravel"));
    mCar->mWheel[Sound::QivX4WD_RL].mTerrainType.Change(Surface("sand"));
    mCar->mWheel[Sound::QivX4WD_FR].mTerrainType.Change(Surface("rumble"));
    mCar->mWheel[Sound::QivX4WD_RL].mBlownState = Sound::SFX_TIRE_BLOWN;
    mCar->mWheel[Sound::QivX4WD_FR].mBlownState = Sound::SFX_WHEEL_BENT;
    w->mLatSlip[Sound::QivX4WD_FL] = 100.0f;
    w->mLatSlip[Sound::QivX4WD_RL] = 300.0f;
    // These values go into the controller after its one update. Calling UpdateParams again would
    // compute the load shares anew from the car record and lose them. The side's 75 percent lies
    // halfway between 50 and 100, which matches the expected load of 16383, half of 32767.
    w->mLoadDistribution[0] = 40.0f;
    w->mLoadDistribution[3] = 35.0f; // left 75 %
    // The view decides which wheel speaks for a side. View 0 takes the front left, with gravel (5)
    // and slip 100; view 2 takes the rear left, with sand (4) and slip 300. The roll module gets 3
    // in both cases, while the body module receives the unclamped number.
    for (int pov : {0, 2}) {
        SCOPED_TRACE(pov);
        mState.m_PovType = pov;
        roll->UpdateParams(0.0f);
        body->UpdateParams(0.0f);
        roll->ProcessUpdate();
        body->ProcessUpdate();
        const Ruri::FX_ROLLStruct &left = roll->mRollFX[0]->mData;
        const Ruri::FX_BODYStruct &rocks = body->mBodyFX[0]->mData;
        EXPECT_EQ(left.surface_ID, 3) << "roll surfaces stop at 3";
        EXPECT_EQ(rocks.surface_ID, pov < 2 ? 5 : 4);
        EXPECT_EQ(left.lat_Slip, pov < 2 ? 100 : 300);
        EXPECT_EQ(left.load, 16383);
        EXPECT_EQ(left.wobble, 1) << "the blown rear left";
        EXPECT_EQ(roll->mRollFX[1]->mData.wobble, 0) << "a bent wheel does not wobble";
        EXPECT_EQ(roll->mRumbleFX[1]->mData.rumbleStrip, 4) << "rumble 7 as 4";
    }
}

// ---- Wind

TEST_F(CarEffects, TheBuffetDecaysAfterTheDraftAndTheWindCarriesDamage) {
    Mix mix;
    auto *wind = Make<SFXOBJ_WindNoise>(mix, eSFXOBJ_WINDNOISE);
    wind->InitSFX();
    ASSERT_TRUE(wind->IsEnabled());
    SituationInDraftZone s{};
    s.inDraftZone = true;
    s.alignmentAngle = 0.8f;
    s.draftValue = 0.6f;
    s.distanceToDraftZone = 1.5f;
    // Inside the zone the buffet takes the alignment of 0.8, the starting value of the decay
    // below, and the distance of 1.5 goes to the mixer in thousandths.
    wind->UpdateDraft(&s);
    EXPECT_EQ(wind->mFlags, SFXOBJ_WindNoise::kInZone);
    EXPECT_EQ(mix.in[eSCL_PROXIMITY_DZONE], 1500);
    s.inDraftZone = false;
    s.draftValue = 0.1f;
    // The decay compounds, as each call scales the value the previous call left by 1 - t / 2, with
    // t counted from leaving the zone. The four steps give 0.8, then 0.8 * 0.75 = 0.6, then 0.6 *
    // 0.5 = 0.3, then 0. Calling UpdateDraft more often would therefore make it fall faster.
    float expected = 0.8f;
    for (float t : {0.0f, 0.5f, 1.0f, 2.0f}) {
        WorldTimer.SetTime(100.0f + t);
        wind->UpdateDraft(&s);
        expected *= 1.0f - 0.5f * t;
        EXPECT_NEAR(wind->mBuffetValue, expected, 1e-4f) << t;
    }
    // Once two seconds have passed, the flags are cleared along with the value, and the object is
    // back in its state from before the draft.
    WorldTimer.SetTime(102.1f);
    wind->UpdateDraft(&s);
    EXPECT_EQ(wind->mBuffetValue, 0.0f);
    EXPECT_EQ(wind->mFlags, 0);
    // No rival ahead (as now, with no sound AI following the race).
    wind->mDraftValue = wind->mBuffetValue = 0.5f;
    // The slot only needs to be non-null for this path; the fixture is no camera, so UpdateParams
    // must not read through the pointer. It is cleared straight after the call so that nothing
    // later finds it.
    SndCamera::m_pCams[0] = reinterpret_cast<Camera *>(this);
    wind->UpdateParams(1.0f / 60.0f);
    SndCamera::m_pCams[0] = nullptr;
    EXPECT_EQ(wind->mDraftValue, 0.0f);
    EXPECT_EQ(wind->mBuffetValue, 0.0f);

    for (float damage : {0.0f, 1.0f}) {
        // The two ends of the damage range, 0 and 1, map to 0 and 32767 in the wind module's data.
        mCar->mDamageLevel = damage;
        wind->ProcessUpdate();
        EXPECT_EQ(wind->m_pRuriWind->mData.damage, damage > 0.0f ? 32767 : 0);
    }
}

TEST_F(CarEffects, TheWeatherWindFallsWithSpeedToAQuarter) {
    Mix mix;
    mix.Out(eVOL_WINDWEATHER_MASTER, 20000);
    auto *weather = Make<SFXOBJ_WindWeather>(mix, eSFXOBJ_WINDWEATHER);
    weather->InitSFX();
    struct Row {
        float mph;
        int volume;
    } const rows[] = {{0.0f, 20000}, {35.0f, 12500}, {70.0f, 5000}, {140.0f, 5000}};
    for (const Row &r : rows) {
        // Velocities in the car record are in metres per second, so the speed in mph is divided by
        // 2.23699 first.
        mCar->mVel0 = bVector3(r.mph / 2.23699f, 0.0f, 0.0f);
        weather->UpdateParams(1.0f / 60.0f);
        weather->ProcessUpdate();
        ASSERT_NE(weather->m_pcsisWind, nullptr) << "made on the first update";
        EXPECT_NEAR(weather->m_pcsisWind->mData.volume, r.volume, 2) << r.mph;
    }
}

// ---- The driveline

struct Driveline {
    // The two controllers are made and attached before SetupLoadData and InitSFX, so the object
    // has them when it starts. The pointers are borrowed, since the fixture owns all three
    // objects. Make is public in the fixture because this helper is not derived from it.
    Driveline(CarEffects &t, Mix &m) : mix(m) {
        drivetrain = t.Make<SFXCTL_Drivetrain>(mix, SFXCTL_DRIVETRAIN);
        engine = t.Make<SFXCTL_Engine>(mix, SFXCTL_ENGINE);
        object = t.Make<SFXOBJ_Drivetrain>(mix, eSFXOBJ_DRIVETRAIN);
        object->AttachController(drivetrain);
        object->AttachController(engine);
        object->SetupLoadData();
        object->InitSFX();
    }
    Mix &mix;
    SFXCTL_Drivetrain *drivetrain;
    SFXCTL_Engine *engine;
    SFXOBJ_Drivetrain *object;
};

TEST_F(CarEffects, ShiftsAndSweetenersFollowTheViewTheRpmAndTheBank) {
    Mix mix;
    mix.Out(eVOL_DRIVETRAIN_UPSHIFT, 32767);
    mix.Out(eVOL_DRIVETRAIN_ACCEL, 32767);
    Driveline d(*this, mix);
    // The number is read from the sweetener bank's name, SWTN_104.abk.
    EXPECT_EQ(d.object->mCarID, 104);
    struct Pov {
        int pov;
        bool heard;
    } const povs[] = {{0, true}, {1, true}, {2, false}, {3, false}};
    for (const Pov &p : povs) {
        // The shift voice of the previous view is removed first; otherwise it would still be there
        // for views 2 and 3 and hide that they start none.
        delete d.object->m_ShiftGear;
        d.object->m_ShiftGear = nullptr;
        mState.m_PovType = p.pov;
        d.drivetrain->mFlags = trigger_sfx_upshift;
        d.object->UpdateParams(1.0f / 60.0f);
        ASSERT_EQ(d.object->m_ShiftGear != nullptr, p.heard) << p.pov;
        if (p.heard) {
            EXPECT_EQ(d.object->m_ShiftGear->mData.id, DARU_SHIFTING_UP);
            // Volumes multiply as fractions of 32768: 32767 * 32767 / 32768 is just over 32766, so
            // two full volumes come out one below full.
            EXPECT_EQ(d.object->m_ShiftGear->mData.volume, 32766) << "ShiftVol[1]";
            EXPECT_EQ(d.object->m_ShiftGear->mData.cAM, p.pov == 0 ? 1 : 0);
        }
    }
    // Sweeteners start from 75 % of the rpm; the throttle is a percentage.
    mState.SetThrottle(50.0f);
    struct Rpm {
        float pct;
        bool starts;
    } const rpms[] = {{0.7f, false}, {0.8f, true}};
    for (const Rpm &r : rpms) {
        delete d.object->mSweetener;
        d.object->mSweetener = nullptr;
        mCar->mEngine.mRPMPct = r.pct;
        d.drivetrain->mFlags = trigger_sfx_accel;
        d.object->UpdateParams(1.0f / 60.0f);
        // The trigger is cleared whether or not a sweetener started, so one refused at low rpm
        // does not sound later when the rpm rises.
        EXPECT_EQ(d.drivetrain->mFlags & trigger_sfx_accel, 0u) << "consumed";
        ASSERT_EQ(d.object->mSweetener != nullptr, r.starts) << r.pct;
    }
    // This refers to the sweetener of the 0.8 row. The next loop deletes it, so the reference must
    // not be used after that point.
    const Ruri::CAR_SWTNStruct &s = d.object->mSweetener->mData;
    EXPECT_EQ(s.id, DARU_ENG_SWEET_ENGAGE);
    // Half the throttle turns 32767 into 16383, and the full Vol_ShiftSweets takes off one more in
    // the same fixed-point multiplication.
    EXPECT_EQ(s.vOL, 16382) << "half the output at half throttle, then Vol_ShiftSweets";
    EXPECT_EQ(s.car_class, 100) << "car 104 as 100";
    // The car number as the sweetener's class, at most 100.
    struct Car {
        int id, carClass;
    } const cars[] = {{0, 0}, {57, 57}, {100, 100}, {123, 100}};
    for (const Car &c : cars) {
        delete d.object->mSweetener;
        d.object->mSweetener = nullptr;
        d.object->mCarID = c.id;
        d.drivetrain->mFlags = trigger_sfx_accel;
        d.object->UpdateParams(1.0f / 60.0f);
        ASSERT_NE(d.object->mSweetener, nullptr) << c.id;
        EXPECT_EQ(d.object->mSweetener->mData.car_class, c.carClass) << "car " << c.id;
    }
}

TEST_F(CarEffects, BankNamesGiveCarAndBlowerNumbers) {
    // The car number is read from the three characters before the extension and the blower number
    // from the last two. So SWTN_A04 has no car number, because "A04" does not start with a digit,
    // but gives blower 4, and SWTN_123 gives car 123 and blower 23. Names too short for this give
    // 0.
    struct Row {
        const char *name;
        int car, blower;
    } const rows[] = {{"SWTN_104.abk", 104, 4}, {"SWTN_123.abk", 123, 23}, {"SWTN_A04.abk", 0, 4},
                      {"BLOWER_07.abk", 0, 7},  {"X.abk", 0, 0},           {"", 0, 0},
                      {"ab1.abk", 0, 0} /* 7 characters: "ab1" */};
    for (const Row &r : rows) {
        EXPECT_EQ(CARSFX::CarNumberFromBankName(r.name), r.car) << r.name;
        EXPECT_EQ(SFXOBJ_Induction::BlowerNumberOf(r.name), r.blower) << r.name;
    }
    const std::string longName = std::string(61, 'x') + "104.abk"; // 64 before the extension
    EXPECT_EQ(CARSFX::CarNumberFromBankName(longName.c_str()), 0);
    // Starting one character later drops one x from the front: the same digits, now with 63
    // characters before the extension, are read.
    EXPECT_EQ(CARSFX::CarNumberFromBankName(longName.c_str() + 1), 104) << "63 fit";
}

TEST_F(CarEffects, WhilePausedTheVoicesAreSilentAndTheTransmissionIsResent) {
    Mix mix;
    mix.Out(eVOL_DRIVETRAIN_TRANNY, 20000);
    mix.Out(eVOL_DRIVETRAIN_WHINE, 32767);
    // The whine has to be enabled in the car record before the driveline is built and updated.
    // With 8000 rpm and a WhineVol above the usual range, the product would exceed 32767 without
    // the limit.
    mCar->mDriveline.mWhineEnabled = true;
    Driveline d(*this, mix);
    ASSERT_NE(d.object->m_pTranny, nullptr);
    d.engine->mOldDARU_RPM = 8000.0f;
    d.drivetrain->mFlags = trigger_sfx_whine | trigger_sfx_upshift;
    d.object->UpdateParams(1.0f / 60.0f);
    ASSERT_NE(d.object->m_Whine, nullptr);
    EXPECT_EQ(d.object->m_Whine->mData.vOL, 32767) << "a loud whine at full rpm stays within 32767";
    const int before = d.object->m_pTranny->mpClass ? 0 : -1;
    ASSERT_EQ(before, 0);
    // This is a global that every sound object sees, so it is raised for just the one
    // ProcessUpdate call and set back before the results are checked.
    g_ActiveCtlStates = 1; // a pausing state
    ASSERT_TRUE(g_QivXIsPaused());
    d.object->ProcessUpdate();
    g_ActiveCtlStates = 0;
    EXPECT_EQ(d.object->m_Whine->mData.vOL, 0);
    EXPECT_EQ(d.object->m_ShiftGear->mData.volume, 0);
    // The shift and the whine stay at 0, but the transmission voice ends with the mixer's 20000.
    // Its silence is followed by the normal update in the same call.
    EXPECT_EQ(d.object->m_pTranny->mData.vOL, 20000) << "resent after the silence";
}

// ---- Induction

TEST_F(CarEffects, TheBlowerNeedsDataAndClampsItsValues) {
    Mix mix;
    auto *b = Make<SFXOBJ_Induction>(mix, eCARSFX_TURBOS);
    b->SetupLoadData();
    b->InitSFX();
    b->UpdateParams(1.0f / 60.0f);
    EXPECT_EQ(b->mBlower, nullptr) << "no blower data, no module";
    Free(b);

    // The car record holds its blower data as a heap object, so the old one is deleted and the new
    // one handed over. A new induction object is needed afterwards, because the first one was set
    // up without this data.
    delete mCar->mBlowerInfo;
    mCar->mBlowerInfo = new Attrib::Gen::turbosfx(
        Attrib::FindCollection(Attrib::Gen::turbosfx::ClassKey(), StringToKey("t07")));
    b = Make<SFXOBJ_Induction>(mix, eCARSFX_TURBOS);
    auto *induction = Make<SFXCTL_Induction>(mix, SFXCTL_INDUCTION);
    b->AttachController(induction);
    b->SetupLoadData();
    b->InitSFX();
    b->UpdateParams(1.0f / 60.0f);
    ASSERT_NE(b->mBlower, nullptr);
    // The id 7 comes from the bank name BLOWER_07.abk, and the blow-off volume of 16384 is the
    // second value of its pair in t07.
    EXPECT_EQ(b->mBlower->mData.iD, 7);
    EXPECT_EQ(b->mBlower->mData.amp, 1200);
    EXPECT_EQ(b->mBlowoffVol, 16384);
    // Both inputs exceed their range: a blow-off level of 5 is sent as 3, and about 156 mph is
    // sent as 15000.
    induction->mBlowoffControl = 5;
    mCar->mVel0 = bVector3(70.0f, 0.0f, 0.0f); // 156 mph
    b->ProcessUpdate();
    EXPECT_EQ(b->mBlower->mData.bOV, 3);
    EXPECT_EQ(b->mBlower->mData.speed, 15000);
}

// ---- Nitrous

TEST_F(CarEffects, NitrousHissesUntilEmptyThenPurgesOnce) {
    Mix mix;
    auto *n = Make<CARSFX_Nitrous>(mix, eCARSFX_NITRO);
    n->InitSFX();
    mCar->mEngine.mNOSFlag = 1;
    n->UpdateParams(1.0f / 60.0f);
    ASSERT_NE(n->m_NitrousControl, nullptr);
    EXPECT_EQ(mix.in[1], 32767);
    // The voice has to look busy, or ProcessUpdate would drop it and the check that it survives
    // would fail.
    Hold(n->m_NitrousControl);
    n->ProcessUpdate();
    ASSERT_NE(n->m_NitrousControl, nullptr);
    // The bottle runs out: the flag drops and the empty flag rises.
    mCar->mEngine.mNOSFlag = 0;
    mCar->SetNosEmptyFlag(true);
    n->UpdateParams(1.0f / 60.0f);
    EXPECT_EQ(n->m_NitrousControl->mData.nIT_STOP, 1);
    EXPECT_EQ(mix.in[1], 0);
    ASSERT_NE(n->m_NitrousPurge, nullptr);
    EXPECT_EQ(mix.in[2], 32767);
    EXPECT_FALSE(mCar->GetNosEmptyFlag()) << "consumed";
    // The address is kept so that the next frame can show that the purge is still the same
    // instance. The empty flag was consumed when the purge started, and a second purge would need
    // it raised again.
    Ruri::FX_PURGE *purge = n->m_NitrousPurge;
    Hold(purge);
    n->UpdateParams(1.0f / 60.0f);
    n->ProcessUpdate();
    EXPECT_EQ(n->m_NitrousPurge, purge) << "one purge";

    // A voice that ends by itself waits for the flag to cycle.
    mCar->mEngine.mNOSFlag = 1;
    n->UpdateParams(1.0f / 60.0f);
    LetGo(n->m_NitrousControl);
    n->ProcessUpdate();
    EXPECT_EQ(n->m_NitrousControl, nullptr);
    n->UpdateParams(1.0f / 60.0f);
    EXPECT_EQ(n->m_NitrousControl, nullptr) << "not restarted while the flag stays on";
    // An update has to see the flag at 0 before a new hiss is allowed. Raising it again without
    // this frame would leave the voice off.
    mCar->mEngine.mNOSFlag = 0;
    n->UpdateParams(1.0f / 60.0f);
    mCar->mEngine.mNOSFlag = 1;
    n->UpdateParams(1.0f / 60.0f);
    EXPECT_NE(n->m_NitrousControl, nullptr);
}

TEST_F(CarEffects, InACinematicTheNitrousInputsStayZero) {
    Mix mix;
    auto *n = Make<CARSFX_Nitrous>(mix, eCARSFX_NITRO);
    n->InitSFX();
    TestNIS nis;
    ASSERT_EQ(INIS::mInstance, &nis);
    mCar->mEngine.mNOSFlag = 1;
    mCar->SetNosEmptyFlag(true);
    n->UpdateParams(1.0f / 60.0f);
    // The cinematic does not stop the voices from being made. They are silenced through their
    // mixer inputs, which stay at 0 even with both triggers raised.
    EXPECT_NE(n->m_NitrousControl, nullptr);
    EXPECT_NE(n->m_NitrousPurge, nullptr);
    Hold(n->m_NitrousControl);
    n->ProcessUpdate();
    EXPECT_EQ(mix.in[1], 0);
    EXPECT_EQ(mix.in[2], 0);
}

// ---- Spark chatter and damage

TEST_F(CarEffects, TheChatterStartsOneFrameAfterFullThrottleWithItsIntensityFixed) {
    Mix mix;
    auto *engine = Make<SFXCTL_Engine>(mix, SFXCTL_ENGINE);
    auto *s = Make<SFXOBJ_Sputter>(mix, eSFXOBJ_SPUTTER);
    s->AttachController(engine);
    s->SetupLoadData();
    s->InitSFX();
    ASSERT_TRUE(s->IsEnabled());
    // The chatter takes car number 104 as it is, unlike the sweetener, whose class stops at 100.
    EXPECT_EQ(s->m_pSparkChatterControl->mData.car_class, 104);
    EXPECT_EQ(s->m_pSparkChatterControl->mData.car_id, s->ChatterId());
    engine->mRPMRatio[1] = 0.5f;
    // Full throttle only arms the chatter; it starts in the first update after the flag has
    // dropped. The intensity is worked out then, here a fifth of 32767, and the longer time set
    // later does not change it. An open throttle ends it.
    engine->mFlags = full_throttle;
    engine->mTimeFullThrottle = 2.0f;
    s->UpdateParams(1.0f / 60.0f);
    EXPECT_EQ(s->mFlags & SFXOBJ_Sputter::kActive, 0) << "armed, not yet";
    engine->mFlags = 0;
    s->UpdateParams(1.0f / 60.0f);
    EXPECT_NE(s->mFlags & SFXOBJ_Sputter::kActive, 0);
    EXPECT_EQ(s->mIntensity, 6553);
    engine->mTimeFullThrottle = 5.0f;
    s->UpdateParams(1.0f / 60.0f);
    s->ProcessUpdate();
    EXPECT_EQ(s->m_pSparkChatterControl->mData.intensity, 6553) << "fixed when it started";
    EXPECT_EQ(s->m_pSparkChatterControl->mData.sputter, 1);
    engine->mThrottle = 0.5f;
    s->UpdateParams(1.0f / 60.0f);
    EXPECT_EQ(s->mFlags & SFXOBJ_Sputter::kActive, 0);

    // The module's output instance for this object raises the mixer input
    // while it lives; one for another car is not heard.
    for (int32_t id : {s->ChatterId() + 1, s->ChatterId()}) {
        Ruri::CAR_SputOutputStruct out;
        out.playing = 1;
        out.car_id = id;
        auto *output = new Ruri::CAR_SputOutput(out);
        ASSERT_NE(output->mpClass, nullptr);
        output->CommitMemberData();
        EXPECT_EQ(mix.in[0], id == s->ChatterId() ? 32767 : 0) << id;
        delete output;
        EXPECT_EQ(mix.in[0], 0);
    }
}

TEST_F(CarEffects, DamageSwitchesTheRadiatorAtNinetyPercentAndBlownUntilDestroy) {
    EventTest::Start(); // before the handler subscribes
    Mix mix;
    auto *engine = Make<SFXCTL_Engine>(mix, SFXCTL_ENGINE);
    auto *dmg = Make<SFXOBJ_Damage>(mix, eSFXOBJ_DAMAGE);
    dmg->AttachController(engine);
    dmg->SetupLoadData();
    // The damage bank may be either of the two listed, so the test accepts the range rather than
    // one value.
    EXPECT_GE(dmg->mDamageSFX_ID, 0);
    EXPECT_LE(dmg->mDamageSFX_ID, 1);
    EXPECT_EQ(dmg->mRadSFX_ID, 0);
    dmg->InitSFX();
    ASSERT_NE(dmg->mRadSFX, nullptr);
    struct Row {
        float ratio;
        int rad, damage;
    } const rows[] = {{0.0f, 0, 0}, {0.899f, 0, 29457}, {0.9f, 1, 29490}, {1.0f, 1, 32767}};
    for (const Row &r : rows) {
        engine->mDamageRatio = r.ratio;
        dmg->ProcessUpdate();
        EXPECT_EQ(dmg->mRadSFX->mData.rad, r.rad) << r.ratio;
        EXPECT_EQ(dmg->mDamageSFX->mData.damage, r.damage) << r.ratio;
    }
    EXPECT_EQ(dmg->mDamageSFX->mData.blown, 0);
    // The empty handle is the same one the car record was built with, so the message concerns this
    // car. The handler sets the flag during Send, but the module does not hear of it until the
    // next ProcessUpdate.
    MNotifyEngineBlown(HSIMABLE{}).Send(EventSys::Hash32("Gameplay"));
    EXPECT_EQ(dmg->mEngineBlown, 1);
    dmg->ProcessUpdate();
    EXPECT_EQ(dmg->mDamageSFX->mData.blown, 1);
    dmg->Destroy();
    EXPECT_EQ(dmg->mEngineBlown, 0);
    EXPECT_EQ(dmg->mDamageSFX_ID, -1);
}

// ---- The granular engines

// The granular engine of the player's car with its recording listed as
// loaded, the hybrid motor's levels set and the sound library running.
class GranularEngine : public CarEffects {
protected:
    void SetUp() override {
        // The base fixture goes first, as the recording is stored with its Keep and the listing is
        // put on the state it prepares.
        CarEffects::SetUp();
        SndTest::Options o;
        o.change = [](SNDSYSSET &s) { s.maxstreams = 4; };
        ASSERT_EQ(SndTest::Start(o), 0);
        SoundSynth::EngineSweepSpec spec;
        spec.seconds = 2.0;
        spec.spread = 0.5;
        const std::vector<uint8_t> bytes =
            SlivraWriter::Write(SlivraWriter::FromEngineSweep(spec, 22050, 32));
        uint8_t *image = Keep(bytes.size());
        std::memcpy(image, bytes.data(), bytes.size());
        stAssetDescription asset;
        // The hash is taken from the same name that e104 lists as Filename_SlivraAccel, which is
        // how the engine finds this entry.
        asset.FileName = Attrib::StringKey{Attrib::StringHash32("E104_A.SLV"), {}};
        asset.DataPath = SNDPATH_SLIVRA;
        asset.eDataType = SDT_GENERIC_DATA;
        const int index = gDARUMgr->AddBankListing(asset);
        ASSERT_GE(index, 0);
        // With its memory and size filled in and both resolve marks set, the asset passes for
        // loaded without a file being read. The memory belongs to Keep, so the bank manager must
        // not free it.
        g_SndAssetList[index].pmem = reinterpret_cast<char *>(image);
        g_SndAssetList[index].nSize = static_cast<int>(bytes.size());
        g_SndAssetList[index].bResolvedSync = g_SndAssetList[index].bResolvedAsync = true;
        gDARUMgr->m_nCurLoadedBankIndex = index;
        mState.m_EngineType = eSLIVRA_ENG_SINGLE;
        hybrid.m_EngVolAccelSlivra = hybrid.m_EngVolDARU = hybrid.m_EngVolRedLine = 32767;
        mix.Out(2, 32767);
        mix.Out(3, 32767);
        mix.Out(14, 32767);
    }
    void TearDown() override {
        // The engines hold voices of the sound library, so they are deleted before it stops. The
        // base TearDown then finds the object list already empty.
        DeleteAll();
        SndTest::Stop();
        CarEffects::TearDown();
    }
    CARSFX_SingleSlivraEng *Engine() {
        auto *e = Make<CARSFX_SingleSlivraEng>(mix, eCARSFX_SINGLE_SLIVRA);
        // The hybrid motor and the engine controller are members of the fixture and not in mOwned,
        // so DeleteAll leaves them alone and they outlast the engines attached to them.
        e->AttachController(&hybrid);
        e->AttachController(&engine);
        e->InitSFX();
        return e;
    }
    Mix mix;
    SFXCTL_HybridMotor hybrid;
    SFXCTL_Engine engine;
};

TEST_F(GranularEngine, BelowItsRecordingTheSynthesizerHoldsItsFirstPositionAndTheVoiceDropsByTheRatio) {
    CARSFX_SingleSlivraEng *e = Engine();
    ASSERT_TRUE(e->SlivraInitialized);
    const CARSFX_SlivraEngine::stSlivraData &s = e->m_SlivraData[0];
    ASSERT_FLOAT_EQ(s.mMinFrequency, 1000.0f);
    ASSERT_GE(s.mSNDhandle, 0);
    const struct {
        float rpm, ratio;
    } cases[] = {{500.0f, 0.5f}, {250.0f, 0.25f}, {3000.0f, 1.0f}, {999.0f, 0.999f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rpm);
        hybrid.m_SlivraScaledRPM = c.rpm;
        e->SetEngineParams();
        const float held = c.rpm > s.mMinFrequency ? c.rpm : s.mMinFrequency;
        EXPECT_EQ(s.mSynth->mTargetPos.load(), s.mSynthData->FrequencyToSample(held));
        // The engine speed sent on is the synthesizer's pitch scaled by the ratio.
        EXPECT_FLOAT_EQ(e->m_SlivraRPM, s.mSynth->GetCurrentPitch() * c.ratio * 120.0f);
    }
    EXPECT_EQ(e->m_EngAccelVol, 127);
    // Detach gives the voice back and marks its handle as -1, and it drops the control instance
    // too.
    e->Detach();
    EXPECT_EQ(e->m_SlivraData[0].mSNDhandle, -1);
    EXPECT_EQ(e->m_pcsisCarCtrl, nullptr);
}

TEST_F(GranularEngine, TheRedlineRampsInOverFiftyMillisecondsAndStartsAgainAfterADrop) {
    CARSFX_SingleSlivraEng *e = Engine();
    ASSERT_TRUE(e->SlivraInitialized);
    ASSERT_NE(e->m_pcsisCarCtrl, nullptr);
    const float top = e->m_SlivraData[0].mMaxFrequency;
    // The synthesizer's pitch follows in packets; the redline is judged on
    // the speed the hybrid motor asks for, so the test holds it there.
    // World time in its own units, 1/4000 s.
    auto frame = [&](float rpm, int packed) {
        WorldTimer.PackedTime = packed;
        hybrid.m_SlivraScaledRPM = rpm;
        // With the flag down, SetEngineParams does not replace the speed with the synthesizer's
        // lagging pitch. It goes up again after the call, so the engine is left as it was found.
        e->SlivraInitialized = false;
        e->SetEngineParams();
        e->SlivraInitialized = true;
        return mix.in[0];
    };
    const int t0 = 800000;
    EXPECT_EQ(frame(top, t0), 0);
    const struct {
        int after;
        int want;
    } ramp[] = {{50, 8191}, {100, 16383}, {200, 32767}, {800, 32767}};
    for (const auto &r : ramp) {
        SCOPED_TRACE(r.after);
        EXPECT_NEAR(frame(top, t0 + r.after), r.want, 2);
        EXPECT_NEAR(e->m_pcsisCarCtrl->mData.mAX_RPM, r.want, 2);
    }
    EXPECT_EQ(frame(top - 200.0f, t0 + 1200), 0);
    EXPECT_EQ(e->m_pcsisCarCtrl->mData.mAX_RPM, 0);
    // The drop cleared the start of the ramp, so the return to the redline begins at 0 again.
    // Another 100 units later it is at half, just as the first time.
    EXPECT_EQ(frame(top, t0 + 1600), 0);
    EXPECT_NEAR(frame(top, t0 + 1700), 16383, 2);
}

TEST_F(GranularEngine, OnlyAPlayersCarWhoseEngineHasATransmissionGetsItsModule) {
    const struct {
        const char *engine;
        Sound::Context context;
        bool tranny;
    } cases[] = {{"e104", Sound::CONTEXT_PLAYER, true},
                 {"e105", Sound::CONTEXT_PLAYER, false},
                 {"e104", Sound::CONTEXT_AIRACER, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.engine) + " " + std::to_string(static_cast<int>(c.context)));
        // The car record owns its engine audio: the case's is lent and taken back.
        Attrib::Gen::engineaudio audio(StringToKey(c.engine));
        Attrib::Gen::engineaudio *own = mCar->mEngineInfo;
        mCar->mEngineInfo = &audio;
        mState.mEngineInfo = &audio;
        mCar->mContext = c.context;
        CARSFX_SingleSlivraEng *e = Engine();
        EXPECT_NE(e->m_pcsisCarCtrl, nullptr);
        EXPECT_EQ(e->m_pTranny != nullptr, c.tranny);
        if (e->m_pTranny) {
            EXPECT_EQ(e->m_pTranny->mData.rEVERB_AND_FILTERS_LoPass, 25000);
            EXPECT_EQ(e->m_pTranny->mData.rEVERB_AND_FILTERS_Dry, 32767);
        }
        // The engine is freed while the lent audio still exists, because that local ends with this
        // pass. The car then gets its own pointer back, so it never keeps one to a dead object.
        Free(e);
        mCar->mEngineInfo = own;
        mState.mEngineInfo = own;
    }
    mCar->mContext = Sound::CONTEXT_PLAYER;
}

TEST_F(GranularEngine, LoadDataNamesTheBankAndRecordingsIntoTheirSlots) {
    auto *dual = Make<CARSFX_DualSlivraEng>(mix, eCARSFX_DUAL_SLIVRA);
    auto *daru = Make<CARSFX_DARUEngine>(mix, eCARSFX_DARU_ENGINE);
    // The resolve queue is shared, so the test counts its growth from here and not its absolute
    // length.
    const int before = gDARUMgr->mWaitForResolve.Count();
    dual->SetupLoadData();
    EXPECT_EQ(dual->SPU_or_EE, 1);
    // The test's engine names an accel recording, no bank and no decel one.
    EXPECT_EQ(gDARUMgr->mWaitForResolve.Count() - before, 1);
    // 7 is just a marker: finding it unchanged shows that setting up without a bank leaves the
    // field untouched.
    daru->SPU_or_EE = 7;
    daru->SetupLoadData();
    // No DARU bank: nothing asked, SPU_or_EE as it was.
    EXPECT_EQ(daru->SPU_or_EE, 7);
    EXPECT_EQ(gDARUMgr->mWaitForResolve.Count() - before, 1);
}

} // namespace
