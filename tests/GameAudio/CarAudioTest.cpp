// The cars in game audio: the car sound connection and its per-car record,
// the car sound states, the sound cameras and 3D positions, and the
// car-state manager with its engine-bank resolution.

#include "AudioTestSupport.hpp"

#include "Animation/NIS.hpp"
#include "Camera/Camera.hpp"
#include "Database/CarDatabaseSupport.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/AttribSys/car_part.hpp"
#include "Generated/AttribSys/engineaudio.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SFXCTL/SFXCTL_3DObjPos.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Drivetrain.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Engine.hpp"
#include "QivXSound/CARSFX/CARSFX_Engine.hpp"
#include "QivXSound/SFXCTL/SFXCTL_HybridMotor.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Physics.hpp"
#include "QivXSound/SFXCTL/smooth.hpp"
#include "QivXSound/GameFlowSndState.hpp"
#include "Generated/AttribSys/shiftpattern.hpp"
#include "Misc/Timer.hpp"
#include "QivXSound/SndCamera.hpp"
#include "QivXSound/SoundConn.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_AICar.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_CarState.hpp"
#include "QivXSound/States/QivXCar.hpp"
#include "Render/View.hpp"
#include "World/WorldConn.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Attrib::StringToKey;

// Drives the car side of the game audio from a small attribute database built as text, and checks
// what the car state, the sound states, the 3D positions and the controllers make of it. The
// CarAudio fixture loads that database, starts the world services and opens connections whose
// Client fills the service packets, so a test sets packet values, updates the connection and reads
// the car state. Later fixtures build on it, and some fill a QivX_CarState by hand and run one
// controller with its mixer inputs in an array. Listener and car-bank state is static, so the base
// fixture resets it before and after a test.
std::string SourceDir() {
    const char *d = std::getenv("TW_SOURCE_DIR");
    return d ? d : ".";
}

// The sample database's types and classes, without its collections.
std::string SampleClasses() {
    // The directory comes from TW_SOURCE_DIR, or is the working directory when that is unset. A
    // file that cannot be opened gives an empty result here, and the fixture's check on the
    // database is what reports it.
    std::ifstream in(SourceDir() + "/data/GLOBAL/ATTRIBUTES.vaults");
    std::string out, line;
    bool inClass = false;
    while (std::getline(in, line)) {
        if (line.rfind("class ", 0) == 0)
            inClass = true;
        else if (line.rfind("collection ", 0) == 0)
            inClass = false;
        // rfind with position 0 tests for a prefix, and the trailing space keeps a longer word
        // with the same start from matching. Field lines count just while a class is open, so
        // values that belong to a collection are left out and the tests can supply collections of
        // their own.
        if (line.rfind("vault ", 0) == 0 || line.rfind("version ", 0) == 0 || line.rfind("type ", 0) == 0 ||
            line.rfind("class ", 0) == 0 || (inClass && line.rfind("field ", 0) == 0))
            out += line + "\n";
    }
    return out;
}

// Returns one collection as text that ends in a newline, so pieces can be joined with +. The group
// number is what makes engines alike: the tests give 0 to both V4s, 1 to the V6 and 2 to the V8,
// and the bank choice replaces an engine with another of its group.
std::string Engine(const char *name, float priority, int group) {
    return std::string("collection engineaudio ") + name + "\nPriority " + std::to_string(priority) +
           "\nEngType " + std::to_string(group) + "\n";
}

std::string CarAudio(const char *name, const char *engine) {
    return std::string("collection caraudio ") + name +
           "\nShiftPat shiftpattern sp\nexhaustaudio engineaudio " + engine + "\n";
}

// A vehicle and its pvehicle "p_<name>"; extra lines go to the vehicle.
std::string Car(const char *name, const std::string &lines) {
    // The ratio list has six entries, so its last index is 5, the top gear the car state is
    // expected to report. The extra lines must stand before the pvehicle line, because a field
    // belongs to the collection opened last above it.
    return std::string("collection vehicle ") + name +
           "\nGEAR_RATIO -3 0 3 2 1.5 1.1\nMAX_RPM 8000\nIDLE 900\n" + "RED_LINE 7000\n" + lines +
           "collection pvehicle p_" + name + "\nMODEL " + name + "\nvehicle vehicle " + name + "\n";
}

std::string Collections() {
    std::string s = "collection engineaudio default\nPriority 0\nEngType 0\n";
    s += "collection engineaudio hyb\nMinRPM 2000\nMaxRPM 8000\nSLIVRAMix_S_RPM 0.5\nSLIVRAMix_L_RPM 1\n"
         "DARUMix_S_RPM 0.5\nDARUMix_L_RPM 0\nDECEL_DARUMix_S_RPM 1\nDECEL_DARUMix_L_RPM 0.5\n"
         "AccelDeltaRPMThreshold 100\nDecelDeltaRPMThreshold 200\nDARUVol 30000\nSLIVRAAccelVol 20000\n"
         "SLIVRA_LowPassCutoff 20000\n"
         "collection engineaudio hyb0\nMinRPM 2000\nMaxRPM 8000\nDARUVol 30000\n";
    s += Engine("v4a", 4, 0) + Engine("v4b", 3, 0) + Engine("v6", 2, 1) + Engine("v8", 1, 2);
    // These four share group 2 with v8 and have a priority of 9 against its 1.
    for (const char *cop : {"0xF6A7F776", "0x6F1563C2", "0xEFF995DD", "0x7A947AB6"})
        s += Engine(cop, 9, 2);
    s += "collection shiftpattern default\ncollection shiftpattern sp\nPostShiftDuration 0.15 0.1\n"
         "TPosDelta 0.3\nBogLFO 2 4 0.2 0.1 0\nMaxBogRPMRatio 0.3\nMinLoadBog 0.5\nMaxLFO_RPMRatio 0.5\n"
         "ThrottleLFO 3 6 0.1 0.05 1\ncollection turbosfx default\ncollection turbosfx tsmall\nLag 0.5 0.5\n"
         "SpoolTime 1 1\nBlowoffIntensityThreshold 0.4 0.8\nLoadThreshold 0.6 0.2\nThrottleThreshold 0.3\n"
         "MinRPMThreshold 0.1\ncollection nosfx default\n";
    s += "collection caraudio default\nShiftPat shiftpattern default\nexhaustaudio engineaudio default\n";
    s += CarAudio("ca_v4a", "v4a") + CarAudio("ca_v4b", "v4b") + CarAudio("ca_v6", "v6") +
         CarAudio("ca_v8", "v8");
    s += "collection forced_induction none\nType 0\ncollection forced_induction turbo\nType 1\n"
         "collection nos none\nNOS_NUM_STAGES 0\ncollection nos two\nNOS_NUM_STAGES 2\n";
    s += Car("v4a", "CARAUDIO caraudio ca_v4a\nFORCED_INDUCTION forced_induction none\nNOS nos none\n");
    s += Car("v4b", "CARAUDIO caraudio ca_v4b\n");
    s += Car("v6", "CARAUDIO caraudio ca_v6\nFORCED_INDUCTION forced_induction turbo\n"
                   "STOCK_FORCED_INDUCTION_AUDIO turbosfx tsmall\nNOS nos two\n");
    s += Car("v8", "CARAUDIO caraudio ca_v8\n");
    s += Car("silent", "");
    s += "collection part_physics k0\ncollection part_physics k1\ncollection part_physics k2\n";
    s += "collection car_part three\naudio caraudio default caraudio ca_v6 caraudio ca_v8\n"
         "physics part_physics k0 part_physics k1 part_physics k2\n";
    // This part names three sounds but two physics kits. The mismatch is deliberate: a test
    // expects index 0 from it for a kit that the matching part above resolves to 2.
    s += "collection car_part uneven\naudio caraudio default caraudio ca_v6 caraudio ca_v8\n"
         "physics part_physics k0 part_physics k1\n";
    return s;
}

// What the game prints while fn runs.
std::string Printed(const std::function<void()> &fn) {
    // The text has to be static because the print hook is a plain function pointer, and a lambda
    // can turn into one just when it captures nothing. The buffer is therefore shared between
    // calls and emptied at the start of each, and the caller gets a copy.
    static std::string out;
    out.clear();
    const int enabled = EnableReleasePrintf;
    EnableReleasePrintf = 1;
    bUserPutStringFunction previous = bGetUserPutStringFunction();
    bSetUserPutStringFunction([](int, const char *text) {
        out += text;
        return 1;
    });
    fn();
    bSetUserPutStringFunction(previous);
    EnableReleasePrintf = enabled;
    return out;
}

const Attrib::Collection *PVehicle(const std::string &car) {
    return Attrib::FindCollection(Attrib::StringToKey("pvehicle"), StringToKey(("p_" + car).c_str()));
}

// Reads the engine the car plays at this moment, not the one its vehicle names. The bank choice
// can change it, so tests call this after ResolveCarBanks and compare the key with that of a
// collection name.
uint32_t EngineKey(const QivX_CarState *car) {
    return QivX_CarState::KeyOf(reinterpret_cast<const Attrib::Instance *>(car->mEngineInfo));
}

// A car the test fills the service packets of.
class Client final : public Sim::IServiceable {
public:
    // Returning false is how a test plays an owner that is gone: the packet is left as it came and
    // the connection falls back to its reset values. The cast relies on car connections sending
    // car service packets to this client. Without a filler the packet keeps the values it arrived
    // with.
    bool OnService(HSIMSERVICE, Sim::Packet *packet) override {
        if (!mSimulated)
            return false;
        auto &p = *static_cast<SoundConn::Pkt_Car_Service *>(packet);
        if (mFill)
            mFill(p);
        return true;
    }
    bool mSimulated = true;
    std::function<void(SoundConn::Pkt_Car_Service &)> mFill;
};

// Holds the rig, the database and the open connections of a test. Clients are kept through
// unique_ptr because a connection is given its client's address, which must stay the same when the
// vector grows. mRig is declared first, so the audio pool and the root exist before the rest and
// go last.
class CarAudio : public ::testing::Test {
protected:
    void SetUp() override {
        mDb.emplace(Collections(), SampleClasses());
        ASSERT_TRUE(mDb->Ok()) << mDb->mError;
        // The services must be running before a connection is opened, since opening a car and
        // placing it both work on bodies held by the world server.
        WorldConn::InitServices();
        mSkipFE = SkipFE;
        SkipFE = 0;
        CSTATEMGR_CarState::ResetCarBanks();
        // Other suites leave the listeners where their tests put them.
        SndCamera::NumPlayers = 0;
        SndCamera::m_PLayerCars[0] = SndCamera::m_PLayerCars[1] = nullptr;
        SndCamera::m_pCams[0] = SndCamera::m_pCams[1] = nullptr;
        SndCamera::m_CurCamPos[0] = SndCamera::m_CurCamPos[1] = bVector3(0, 0, 0);
    }
    void TearDown() override {
        // Cars are closed while the database is still loaded, because their states were built from
        // its collections. The services are restored and the database dropped after that, in this
        // order.
        for (CarSoundConn *c : mConns)
            c->Close();
        mConns.clear();
        mClients.clear();
        CSTATEMGR_CarState::ResetCarBanks();
        SndCamera::NumPlayers = 0;
        SndCamera::m_PLayerCars[0] = SndCamera::m_PLayerCars[1] = nullptr;
        SndCamera::m_pCams[0] = SndCamera::m_pCams[1] = nullptr;
        SndCamera::m_CurCamPos[0] = SndCamera::m_CurCamPos[1] = bVector3(0, 0, 0);
        SkipFE = mSkipFE;
        WorldConn::RestoreServices();
        mDb.reset();
    }
    // Opens a car's connection as its sound behaviour does; null when refused.
    CarSoundConn *Open(const std::string &car, Sound::Context context, WUID id, bool committed = true) {
        // The client is added before the connection is built, so that its address can go into the
        // connection data. A refused car returns null and adds nothing to mConns.
        mClients.push_back(std::make_unique<Client>());
        SoundConn::Pkt_Car_Open open;
        open.m_VehicleSpec = PVehicle(car);
        open.mWorldID = id;
        open.mCarContext = context;
        open.mSpoolLoad = true;
        Sim::ConnectionData data{mClients.back().get(), &open, UCrc32(SoundConn::kSoundServer)};
        auto *c = static_cast<CarSoundConn *>(CarSoundConn::Construct(data));
        if (!c)
            return nullptr;
        mConns.push_back(c);
        if (committed) {
            // The commit comes first because SetAssetsLoaded has no effect on a car that is not
            // yet connected; in the other order the car would stay in the connecting state.
            c->SetConnected();
            CarSoundConn::SetAssetsLoaded(c);
        }
        return c;
    }
    // Finds the client by the connection's position in mConns, so the lists are read as pairs. A
    // connection that is not listed gets the first client, which means there must be at least one.
    Client &ClientOf(CarSoundConn *c) {
        for (size_t i = 0; i < mConns.size(); ++i)
            if (mConns[i] == c)
                return *mClients[i];
        return *mClients.front();
    }
    // Takes the connection off the list before closing it, so that TearDown does not close it a
    // second time. The client with the same index leaves along with it.
    void Close(CarSoundConn *c) {
        for (size_t i = 0; i < mConns.size(); ++i)
            if (mConns[i] == c) {
                mConns.erase(mConns.begin() + static_cast<long>(i));
                mClients.erase(mClients.begin() + static_cast<long>(i));
                break;
            }
        c->Close();
    }
    // Writes the position both to the server's body and to the car state. The state's copy makes
    // the move count at once, without an update, and the body's copy keeps server and state in
    // agreement. A failed assertion leaves this helper, not the calling test.
    static void Place(CarSoundConn *c, float x, float y) {
        WorldConn::Server::Body *body = WorldConn::_Server->Find(c->GetWorldID());
        ASSERT_NE(body, nullptr);
        body->matrix.v3 = bVector4(x, y, 0.0f, 1.0f);
        c->GetState()->mMatrix.v3 = body->matrix.v3;
    }

    AudioTest::Rig mRig;
    std::optional<CarDatabase::Loaded> mDb;
    std::vector<std::unique_ptr<Client>> mClients;
    std::vector<CarSoundConn *> mConns;
    int mSkipFE = 0;
};

// ---- The car sound connection

TEST_F(CarAudio, TheConnectionTakesEachScriptedServiceIntoTheCarState) {
    CarSoundConn *c = Open("v4a", Sound::CONTEXT_AIRACER, 21);
    ASSERT_NE(c, nullptr);
    Client &car = ClientOf(c);
    QivX_CarState &s = *c->GetState();
    // Each row is one update, and the rows build on each other. The rpm closes half its distance
    // to the packet's 1.0: 0.5, 0.75, 0.875. The load starts at 0.5 and halves each time: 0.25,
    // 0.125. A tyre going from 0 to 1 raises the puncture flag and from 1 to 2 the blow flag, for
    // that one update; staying at 2 raises neither.
    struct Step {
        int gear;
        uint8_t tyre0;
        float rpm, steering, torqueRatio;
        bool wheel1OnGround;
        int shiftFlag;
        bool justBlow0, justPuncture0;
        float rpmPct, load;
        int16_t steeringAngle;
    } const steps[] = {
        // the first packet's gear 3 changes the gear from neutral; 3 -> 4 then flags one update
        {3, 0, 1.0f, 1.0f, 2.0f, true, 1, false, false, 0.5f, 0.25f, 10430},
        {4, 0, 1.0f, -1.0f, 2.0f, false, 1, false, false, 0.75f, 0.125f, -10430},
        {4, 1, 1.0f, 0.0f, 2.0f, false, 0, false, true, 0.875f, 0.0625f, 0},
        {4, 2, 1.0f, 0.0f, 2.0f, true, 0, true, false, 0.9375f, 0.03125f, 0},
        {4, 2, 1.0f, 0.0f, 2.0f, true, 0, false, false, 0.96875f, 0.015625f, 0},
    };
    for (const Step &st : steps) {
        car.mFill = [&](SoundConn::Pkt_Car_Service &p) {
            p.mGear = st.gear;
            p.mBlownTires[0] = st.tyre0;
            p.mRPMPercent = st.rpm;
            p.mSteering = st.steering;
            p.mThrottlePercent = 1.0f;
            p.mEngineTorqueRatio = st.torqueRatio;
            for (int w = 0; w < 4; ++w) {
                p.mWheelOnGround[w] = w != 1 || st.wheel1OnGround;
                p.mWheelSlip[w][0] = p.mWheelSlip[w][1] = 0.3f;
                p.mWheelSlipRatio[w] = 0.2f;
                p.mWheelSlipAngle[w] = 0.1f;
                p.mWheelLoad[w] = 4000.0f;
                p.mWheelToleratedSlipRatio[w] = 0.15f;
            }
        };
        c->UpdateState(1.0f / 60.0f);
        const int at = static_cast<int>(&st - steps);
        SCOPED_TRACE(at);
        EXPECT_EQ(s.mDriveline.mGear, st.gear);
        EXPECT_EQ(s.mDriveline.mGearShiftFlag, st.shiftFlag);
        EXPECT_EQ(s.mWheel[0].mDidTireJustBlow, st.justBlow0);
        EXPECT_EQ(s.mWheel[0].mDidTireJustPuncture, st.justPuncture0);
        EXPECT_FLOAT_EQ(s.mEngine.mRPMPct, st.rpmPct);
        EXPECT_FLOAT_EQ(s.mEngineLoad, st.load);
        // The packet's steering is in radians and the state's in 65536ths of a turn: 65536 /
        // 6.2832 is 10430. The cast to a signed 16-bit value brings the minus sign back for the
        // turn the other way.
        EXPECT_EQ(static_cast<int16_t>(s.mSteering), st.steeringAngle);
        const Sound::Wheel &w1 = s.mWheel[1];
        const bool ground = st.wheel1OnGround;
        EXPECT_EQ(w1.mWheelOnGround, ground ? 1 : 0);
        // A wheel in the air has no slip, slip ratio or slip angle, whatever the packet says,
        // while its load and tolerated slip are still taken over.
        EXPECT_FLOAT_EQ(w1.mWheelSlip[0], ground ? 0.3f : 0.0f);
        EXPECT_FLOAT_EQ(w1.mSlipRatio, ground ? 0.2f : 0.0f);
        EXPECT_FLOAT_EQ(w1.mSlipAngle, ground ? 0.1f : 0.0f);
        EXPECT_FLOAT_EQ(w1.mLoad, 4000.0f) << "the load follows the packet in the air too";
        EXPECT_FLOAT_EQ(w1.mToleratedSlipRatio, 0.15f);
        EXPECT_TRUE(s.mSimUpdating);
    }
}

TEST_F(CarAudio, TheNitrousFallingOffWithNoneLeftMarksTheBottleEmptyOnce) {
    CarSoundConn *c = Open("v4a", Sound::CONTEXT_PLAYER, 25);
    ASSERT_NE(c, nullptr);
    Client &car = ClientOf(c);
    QivX_CarState &s = *c->GetState();
    // The flag needs a change from engaged to not engaged together with a shot of 0. Row two has
    // the empty shot without the change, row four has neither nitrous nor a change, and row six
    // has the change with 0.4 left, so none of them raises it.
    const struct {
        bool engaged;
        float shot;
        bool empty;
    } steps[] = {
        {true, 0.6f, false},  // burning
        {true, 0.0f, false},  // its last tick, still engaged
        {false, 0.0f, true},  // off with none left: run empty
        {false, 0.0f, false}, // stays off: no second raise
        {true, 1.0f, false},  // the next shot
        {false, 0.4f, false}, // off with a shot left (held off, not empty)
    };
    for (const auto &st : steps) {
        SCOPED_TRACE(static_cast<int>(&st - steps));
        car.mFill = [&](SoundConn::Pkt_Car_Service &p) {
            p.mNOSFlag = st.engaged;
            p.mNOSCapacity = st.shot;
        };
        // Cleared before each update, so a true value afterwards was raised by this update and is
        // not left from an earlier row.
        s.SetNosEmptyFlag(false);
        c->UpdateState(1.0f / 60.0f);
        EXPECT_EQ(s.GetNosEmptyFlag(), st.empty);
        EXPECT_EQ(s.mEngine.mNOSFlag != 0, st.engaged);
    }
}

TEST_F(CarAudio, AGoneOwnerGivesZeroVelocityResetWheelsAndEngine) {
    CarSoundConn *c = Open("v4a", Sound::CONTEXT_AIRACER, 22);
    Client &car = ClientOf(c);
    // The velocity (3, 4, 0) has a length of 5, the expected speed. From rest over a step of 0.5 s
    // its x part gives an acceleration of 3 / 0.5 = 6.
    WorldConn::_Server->Find(22)->velocity = bVector3(3.0f, 4.0f, 0.0f);
    car.mFill = [](SoundConn::Pkt_Car_Service &p) {
        p.mRPMPercent = 1.0f;
        p.mBlownTires[2] = 2;
        p.mWheelSlipRatio[2] = 0.5f;
    };
    c->UpdateState(0.5f);
    QivX_CarState &s = *c->GetState();
    EXPECT_FLOAT_EQ(s.mFWSpeed, 5.0f);
    EXPECT_FLOAT_EQ(s.mAccel.x, 6.0f);
    EXPECT_EQ(s.mWheel[2].mBlownState, 2);
    // The body on the server still has its velocity; it is the refused service that zeroes it
    // here.
    car.mSimulated = false;
    c->UpdateState(0.5f);
    EXPECT_FALSE(s.mSimUpdating);
    EXPECT_FLOAT_EQ(s.mVel0.x, 0.0f);
    // The difference from the last velocity would be (0 - 3) / 0.5 = -6. A gone owner must not be
    // heard as hard braking, so the acceleration is 0 as well.
    EXPECT_FLOAT_EQ(s.mAccel.x, 0.0f);
    EXPECT_FLOAT_EQ(s.mFWSpeed, 0.0f);
    EXPECT_EQ(s.mWheel[2].mBlownState, 0);
    EXPECT_EQ(s.mWheel[2].mWheelOnGround, 1);
    EXPECT_FLOAT_EQ(s.mWheel[2].mSlipRatio, 0.0f);
    EXPECT_FLOAT_EQ(s.mEngine.mRPMPct, 0.0f);
}

TEST_F(CarAudio, AStepOfZeroGivesNoAcceleration) {
    CarSoundConn *c = Open("v4a", Sound::CONTEXT_AIRACER, 23);
    WorldConn::_Server->Find(23)->velocity = bVector3(10.0f, 0.0f, 0.0f);
    // Dividing the change of 10 by a step of 0 would give infinity. The acceleration is 0 instead,
    // while the new velocity is still taken over.
    c->UpdateState(0.0f);
    const bVector3 &a = c->GetState()->mAccel;
    EXPECT_EQ(a.x, 0.0f);
    EXPECT_EQ(a.y, 0.0f);
    EXPECT_EQ(a.z, 0.0f);
    EXPECT_FLOAT_EQ(c->GetState()->mVel0.x, 10.0f);
}

TEST_F(CarAudio, BeforeTheCommitTheCarIsConnectingAndNothingChanges) {
    CarSoundConn *c = Open("v4a", Sound::CONTEXT_AIRACER, 24, false);
    ClientOf(c).mFill = [](SoundConn::Pkt_Car_Service &p) { p.mGear = 5; };
    EXPECT_EQ(Sim::CheckService(c), Sim::CONNSTATUS_CONNECTING);
    // The update returns before it asks the client, so the gear stays in neutral and the update
    // count at 0 although the filler offers gear 5.
    c->UpdateState(1.0f / 60.0f);
    EXPECT_EQ(c->GetState()->mDriveline.mGear, G_NEUTRAL);
    EXPECT_EQ(c->GetUpdateCount(), 0u);
    // A call made too early is dropped, not remembered: after SetConnected the car still reports
    // connecting, and it is ready once the assets are reported again.
    CarSoundConn::SetAssetsLoaded(c);
    EXPECT_FALSE(c->GetState()->mAssetsLoaded) << "assets count only once the car is committed";
    c->SetConnected();
    EXPECT_EQ(Sim::CheckService(c), Sim::CONNSTATUS_CONNECTING);
    CarSoundConn::SetAssetsLoaded(c);
    EXPECT_EQ(Sim::CheckService(c), Sim::CONNSTATUS_READY);
    c->UpdateState(1.0f / 60.0f);
    EXPECT_EQ(c->GetState()->mDriveline.mGear, 5);
}

TEST_F(CarAudio, AFifthCarIsRefusedAndTheGameGoesOn) {
    // Ids 31 to 34 take the four places. The fifth car gets a null connection and a printed
    // message with its id, and the count stays at 4.
    for (WUID id = 31; id <= 34; ++id)
        ASSERT_NE(Open("v4a", Sound::CONTEXT_AIRACER, id), nullptr);
    const std::string out = Printed([&] { EXPECT_EQ(Open("v4b", Sound::CONTEXT_AIRACER, 35), nullptr); });
    EXPECT_NE(out.find("car 35 refused"), std::string::npos) << out;
    EXPECT_EQ(QivX_CarState::Count(), 4u);
    Close(mConns.back());
    EXPECT_NE(Open("v4b", Sound::CONTEXT_AIRACER, 36), nullptr) << "a freed place takes a new car";
}

// ---- The per-car sound state

TEST_F(CarAudio, TheCarStateChoosesItsSoundCollectionsFromTheVehicle) {
    struct Case {
        const char *car;
        const char *engine;
        bool blower, nitrous;
        int topGear;
    } const cases[] = {
        {"v4a", "v4a", false, false, 5}, // no induction, no nitrous stages
        {"v6", "v6", true, true, 5},     // a turbo and two nitrous stages
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.car);
        QivX_CarState s(PVehicle(k.car), Sound::CONTEXT_AIRACER, 40, false, HSIMABLE{});
        ASSERT_NE(s.mEngineInfo, nullptr);
        EXPECT_EQ(EngineKey(&s), StringToKey(k.engine));
        // v4a does name an induction and a nitrous collection, but with type 0 and 0 stages. A
        // reference alone is therefore not enough, and both pointers stay null; v4b, which names
        // neither, is not part of this table.
        EXPECT_EQ(s.mBlowerInfo != nullptr, k.blower);
        EXPECT_EQ(s.mNOSInfo != nullptr, k.nitrous);
        ASSERT_NE(s.mShiftInfo, nullptr);
        EXPECT_EQ(QivX_CarState::KeyOf(reinterpret_cast<const Attrib::Instance *>(s.mShiftInfo)),
                  StringToKey("sp"));
        EXPECT_EQ(s.mTopGear, k.topGear);
        EXPECT_FLOAT_EQ(s.mMaxRPM, 8000.0f);
        EXPECT_FLOAT_EQ(s.mMinRPM, 900.0f);
        EXPECT_FLOAT_EQ(s.mRedline, 7000.0f);
        EXPECT_FLOAT_EQ(s.mEngineLoad, 0.5f);
        EXPECT_EQ(s.mNISCarID, -1);
        EXPECT_FLOAT_EQ(s.mComputedTopSpeed, 150.0f);
    }
}

TEST_F(CarAudio, ACarWithoutCarAudioIsHeardWithTheDefaultEngine) {
    // This vehicle has no CARAUDIO line. Its engine pointer is still set, to the default
    // collection, while mCarAudioInfo stays null, so code that uses the latter has to check it.
    QivX_CarState s(PVehicle("silent"), Sound::CONTEXT_AIRACER, 41, false, HSIMABLE{});
    ASSERT_NE(s.mEngineInfo, nullptr) << "nothing may read a null engine";
    EXPECT_EQ(EngineKey(&s), StringToKey("default"));
    EXPECT_EQ(s.mCarAudioInfo, nullptr);
    EXPECT_FALSE(s.UpdateCustomizations());
}

TEST_F(CarAudio, APartBringsTheSoundOfItsKitWhenItsListsAgree) {
    const Attrib::Gen::car_part three(StringToKey("three")), uneven(StringToKey("uneven"));
    // With matching lists the kit is the index, held to the last entry: kit 5 of three sounds
    // gives 2. When the lists differ in length the index is 0 for both kits tried, even for kit 2,
    // which the sound list could serve.
    struct Case {
        const Attrib::Gen::car_part *part;
        unsigned int kit, index;
    } const cases[] = {
        {&three, 0, 0}, {&three, 1, 1}, {&three, 2, 2}, {&three, 5, 2}, {&uneven, 2, 0}, {&uneven, 5, 0},
    };
    for (const Case &k : cases)
        EXPECT_EQ(QivX_CarState::PartSoundIndex(*k.part, k.kit), k.index) << k.kit;
    // The whine is on for the highest kit and the one below it: with a maximum of 5 that is 5 and
    // 4, not 3. A maximum of 0 keeps it off, although kit 1 would be above it.
    struct Whine {
        unsigned int kit;
        int max;
        bool on;
    } const whines[] = {{4, 5, true}, {3, 5, false}, {5, 5, true}, {1, 0, false}};
    for (const Whine &w : whines)
        EXPECT_EQ(QivX_CarState::WhineEnabled(w.kit, w.max), w.on) << w.kit << "/" << w.max;
}

// ---- The car sound states

class TestTunerCar : public QivXTunerCar {
public:
    // A negative index builds a car without an engine object. Otherwise the object's id holds the
    // slot and the index, since the state tells its engine type from the index of the object it
    // finds.
    explicit TestTunerCar(int engineIndex) {
        m_eStateType = eMM_PLAYERCAR;
        if (engineIndex >= 0) {
            mEngine.objectID = eMM_PLAYERCAR << 16 | engineIndex << 4;
            m_pHeadSFXObj = &mEngine;
        }
    }
    // The lists point at objects that the test or this class owns as members, so the heads are
    // cleared before the base destructor runs and finds them.
    ~TestTunerCar() override { m_pHeadSFXObj = m_pHeadSFXCTL = nullptr; }
    AudioTest::Object mEngine;
};

// A camera mover for player 1 with a view number chosen by the test. It is passed to no one; it
// takes effect by being alive, so tests limit it with a block.
class DriveMover : public CameraMover {
public:
    DriveMover(CameraMoverTypes type, int pov) : CameraMover(EVIEW_PLAYER1, type), mPov(pov) {}
    int GetPOVType() override { return mPov; }
    int mPov;
};

TEST_F(CarAudio, CarStatesKnowTheirEngineAndTheDriversView) {
    CarSoundConn *c = Open("v4a", Sound::CONTEXT_PLAYER, 50);
    struct Engines {
        int index, type;
    } const engines[] = {{eCARSFX_DUAL_SLIVRA, eSLIVRA_ENG_DUAL},
                         {eCARSFX_SINGLE_SLIVRA, eSLIVRA_ENG_SINGLE},
                         {eCARSFX_DARU_ENGINE, eSLIVRA_ENG_DARU}};
    for (const Engines &e : engines) {
        TestTunerCar car(e.index);
        car.Attach(c->GetState());
        EXPECT_EQ(car.m_EngineType, e.type);
        EXPECT_EQ(car.GetEngineAttributes(), c->GetState()->mEngineInfo);
        car.Detach();
    }
    TestTunerCar car(eCARSFX_DUAL_SLIVRA);
    car.Attach(c->GetState());
    {
        DriveMover hood(CM_DRIVE_CUBIC, 1);
        car.UpdateParams(1.0f / 60.0f);
        // The mover's own view number is taken because its type is a drive camera. The next block
        // has the same number 1 but another type, and there the car reports view 9 and no drive
        // camera.
        EXPECT_EQ(car.m_PovType, 1);
        EXPECT_EQ(car.m_IsDriveCamera, 1);
        EXPECT_FALSE(car.bFirstUpdate);
    }
    {
        DriveMover cutScene(static_cast<CameraMoverTypes>(CM_DRIVE_CUBIC + 1), 1);
        car.UpdateParams(1.0f / 60.0f);
        EXPECT_EQ(car.m_PovType, 9);
        EXPECT_EQ(car.m_IsDriveCamera, 0);
    }
    // The intensity is the second byte of the last argument: 0x0500 >> 8 is 5.
    EXPECT_EQ(car.SFXMessage(SFX_BOTTOMOUT, 0, 0x0500), 0);
    EXPECT_TRUE(car.BottomOutPlay);
    EXPECT_EQ(car.BottomOutIntensity, 5);
    // Detached, the state ignores its updates.
    car.Detach();
    // The time and the initialisation count are noted after the detach, so a state that still ran
    // one of its updates without a car would show up as a difference.
    const int before = car.mEngine.mInits;
    const float time = car.CSTATE_Base::t_CurTime;
    car.UpdateParams(1.0f / 60.0f);
    car.ProcessUpdate();
    EXPECT_EQ(car.CSTATE_Base::t_CurTime, time);
    EXPECT_EQ(car.mEngine.mInits, before);
    QivXAITunerCar ai;
    EXPECT_EQ(ai.SFXMessage(SFX_CHANGEGEAR, 0, 0), 0);
    EXPECT_TRUE(ai.mPhysicsChangedGear);
}

// ---- Sound cameras and 3D positions

struct ManagerSlot {
    // Puts a manager into the root's static slot for as long as this object lives. Declare it
    // after the manager, so that the slot is emptied before the manager is destroyed.
    explicit ManagerSlot(CSTATEMGR_Base *m, eMAINMAPSTATES slot) : mSlot(slot) {
        m->Initialize(slot);
        QivXSound::m_pStateMgr[slot] = m;
    }
    ~ManagerSlot() { QivXSound::m_pStateMgr[mSlot] = nullptr; }
    eMAINMAPSTATES mSlot;
};

class TestNIS : public INIS {
public:
    explicit TestNIS(int type) : mType(type) {}
    CAnimScene *GetAnimScene() const override { return nullptr; }
    int GetType() const override { return mType; }
    int mType;
};

TEST_F(CarAudio, SoundCamerasFollowThePlayersCarAndTheCameraAction) {
    CarSoundConn *c = Open("v4a", Sound::CONTEXT_PLAYER, 60);
    Place(c, 10.0f, 20.0f);
    AudioTest::Manager players(eMM_PLAYERCAR);
    ManagerSlot slot(&players, eMM_PLAYERCAR);
    TestTunerCar car(eCARSFX_DUAL_SLIVRA);
    players.AddState(0, &car);
    car.Attach(c->GetState());
    Camera camera;
    camera.GetCurrentKey().Position = bVector3(0.0f, 20.0f, 2.0f);
    camera.GetCurrentKey().Direction = bVector3(3.0f, 0.0f, 0.0f);
    Camera *saved = View::sViews[EVIEW_PLAYER1].pCamera;
    View::sViews[EVIEW_PLAYER1].pCamera = &camera;
    // Player 2's state is set to a value this update would not leave there by chance, to show that
    // a single-player update does not write to it.
    SndCamera::m_CurCamState[1] = 4;
    SndCamera::UpdateCameras();
    EXPECT_EQ(SndCamera::NumPlayers, 1);
    EXPECT_EQ(SndCamera::m_PLayerCars[1], nullptr);
    EXPECT_EQ(SndCamera::m_CurCamState[1], 4) << "player 2's entries keep their values";
    EXPECT_EQ(SndCamera::GetCam(1), &camera) << "without a second view, player 1's camera";
    EXPECT_FLOAT_EQ(SndCamera::m_WorldCarPos[0].x, 10.0f);
    EXPECT_FLOAT_EQ(SndCamera::m_CenteredCarPos[0].x, 10.0f);
    EXPECT_FLOAT_EQ(SndCamera::m_NormCamDir[0].x, 1.0f);
    // The state is picked when the action changes, not when the view does. Drive with view 0 gives
    // 2 right after another Drive, but 1 after an Ice. Ice gives 4, or 6 while a cut scene of type
    // 13 is alive, and an unknown action leaves the state as it was. The rows therefore depend on
    // their order.
    struct Step {
        const char *action;
        int pov, nisType, state;
    } const steps[] = {
        {"CDActionTrackCar", 0, 0, 3}, {"CDActionTrackCar", 0, 0, 3}, {"CDActionDrive", 1, 0, 2},
        {"CDActionDrive", 0, 0, 2},    {"CDActionIce", 0, 0, 4},      {"CDActionDrive", 0, 0, 1},
        {"CDActionIce", 0, 13, 6},     {"CDActionOther", 0, 0, 6},    {"CDActionDrive", 5, 0, 0},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.action);
        // The cut scene lives for one pass of the loop and is handed to nothing; its being alive
        // is enough for the camera code to see it.
        std::optional<TestNIS> nis;
        if (st.nisType)
            nis.emplace(st.nisType);
        car.m_PovType = st.pov;
        SetNewSndCamAction(Attrib::StringKey{Attrib::StringHash32(st.action), {}}, 1);
        SndCamera::UpdateCameras();
        EXPECT_EQ(SndCamera::m_CurCamState[0], st.state);
    }
    // The state is 0 from the last row, and Track would make it 3. It stays 0 because the view
    // number 7 belongs to neither player.
    SetNewSndCamAction(Attrib::StringKey{Attrib::StringHash32("CDActionTrackCar"), {}}, 7);
    SndCamera::UpdateCameras();
    EXPECT_EQ(SndCamera::m_CurCamState[0], 0) << "views other than 1 and 2 are ignored";
    car.Detach();
    // The car was declared after the manager and is destroyed first, so the manager's list lets go
    // of it here.
    players.m_pHeadStateObj = nullptr;
    View::sViews[EVIEW_PLAYER1].pCamera = saved;
    SndCamera::m_CurCamState[0] = SndCamera::m_CurCamState[1] = 0;
}

// A 3D position with mixer inputs the test reads.
struct Position {
    // io points at the inputs of this same object, so a Position must not be copied or moved. The
    // inputs start at 0, which lets a test tell a written value from an untouched one.
    Position() {
        std::memset(inputs, 0, sizeof(inputs));
        io.m_pDMixInputBlock = inputs;
        pos.SetDMixIOPtr(&io);
    }
    int In(int i) const { return inputs[i]; }
    int inputs[16];
    Tarvel::DMixIO io;
    SFXCTL_3DObjPos pos;
};

class Positions : public CarAudio {
protected:
    void SetUp() override {
        CarAudio::SetUp();
        SndCamera::m_pCams[0] = &mCamera;
        // Car and camera stand at the origin and both look along +x, so the values toward the
        // player and toward the camera come out equal unless a test moves one of them.
        SndCamera::m_WorldCamPos[0] = bVector2(0.0f, 0.0f);
        SndCamera::m_AvergeCamDir[0] = bVector2(1.0f, 0.0f);
        SndCamera::m_WorldCarPos[0] = bVector2(0.0f, 0.0f);
        SndCamera::m_NormCarDir[0] = bVector2(1.0f, 0.0f);
        SndCamera::m_v3WorldCarPos[0] = bVector3(0.0f, 0.0f, 0.0f);
        SndCamera::m_v3WorldCarVel[0] = bVector3(0.0f, 0.0f, 0.0f);
        SndCamera::m_v3WorldCamVel[0] = bVector3(0.0f, 0.0f, 0.0f);
    }
    void TearDown() override {
        // The mix mode outlives the test, and the split-screen test changes it, so it goes back to
        // single player here.
        mRig.mRoot.SetPlayerMixMode(QivXS3D_SINGLE_PLAYER_MIX);
        CarAudio::TearDown();
    }
    Camera mCamera;
};

TEST_F(Positions, AzimuthAndDistanceComeFromTheCarAndTheCamera) {
    Position p;
    p.pos.UpdateParams(0.1f);
    // Without a position the distance is -1 and bit 0 of the relative parameters is clear. That
    // bit has to be read first, since the other inputs mean nothing without it.
    EXPECT_EQ(p.In(DIST_TO_PLAYER), -1) << "no position";
    EXPECT_EQ(p.In(RELATIVE_PARMS) & 1, 0);
    bVector3 at(10.0f, 0.0f, 0.0f);
    // The address is kept, not the value: the loop below moves the object by writing to at,
    // without a second call.
    p.pos.AssignPositionVector(&at);
    // Distances are in hundredths, so 10 m reads 1000. An azimuth is a 16-bit turn: a quarter is
    // 16384, a half 32768, and the other side is 65535 - 16384 = 49151. In the last row the height
    // of 7 would make the distance about 761 if it counted, but the flat 3 m gives 300.
    struct Case {
        bVector3 at;
        int azimuth, distance;
    } const cases[] = {
        {bVector3(10, 0, 0), 0, 1000},    // ahead
        {bVector3(0, -5, 0), 16384, 500}, // a side with a positive cross product
        {bVector3(0, 5, 0), 49151, 500},  // the other side: the complement
        {bVector3(-3, 0, 7), 32768, 300}, // behind; the height is not counted
    };
    for (const Case &k : cases) {
        at = k.at;
        p.pos.UpdateParams(0.1f);
        EXPECT_NEAR(p.In(AZIM_TO_PLAYER), k.azimuth, 2) << k.at.x << " " << k.at.y;
        EXPECT_NEAR(p.In(AZIM_TO_CAMERA), k.azimuth, 2);
        EXPECT_EQ(p.In(DIST_TO_PLAYER), k.distance);
        EXPECT_EQ(p.In(DIST_TO_CAMERA), k.distance);
        EXPECT_EQ(p.In(RELATIVE_PARMS) & 1, 1);
    }
}

TEST_F(Positions, SplitScreenListensThroughTheNearerPlayerAndPlayerTwoOnATie) {
    mRig.mRoot.SetPlayerMixMode(QivXS3D_TWO_PLAYER_MIX);
    SndCamera::m_pCams[1] = &mCamera;
    SndCamera::m_WorldCarPos[1] = bVector2(10.0f, 0.0f);
    Position p;
    // The object is 5 m from either car, which is the tie. At x = 4 it is 4 m from the first car
    // and 6 m from the second, so player 1 is chosen.
    bVector3 at(5.0f, 0.0f, 0.0f);
    p.pos.AssignPositionVector(&at);
    p.pos.Generate3DParams(0);
    EXPECT_EQ(p.pos.m_PlayerRef, 1) << "equal distances listen through player 2";
    at = bVector3(4.0f, 0.0f, 0.0f);
    p.pos.Generate3DParams(0);
    EXPECT_EQ(p.pos.m_PlayerRef, 0);
    EXPECT_EQ(SFXCTL_3DObjPos::POSMIXTYPE, 1);
}

TEST_F(Positions, PassingByFlipsTheSpeedsSignAndSetsThePassedBits) {
    Position p;
    // A velocity of 10 m/s and moves of 1 m per 0.1 s agree with each other. The speed input is in
    // hundredths too, and negative while the object comes closer, hence -1000.
    bVector3 at(-20.0f, 1.0f, 0.0f), vel(10.0f, 0.0f, 0.0f);
    p.pos.AssignPositionVector(&at);
    p.pos.AssignVelocityVector(&vel);
    p.pos.UpdateParams(0.1f);
    at.x += 1.0f;
    p.pos.UpdateParams(0.1f);
    // The bits stay until the mixer clears them.
    p.inputs[RELATIVE_PARMS] &= 1;
    // The test has just cleared the passed bits as the mixer would, keeping bit 0. They must stay
    // clear through these steps, because the object is still behind the car and coming closer.
    for (int i = 0; i < 3; ++i) {
        at.x += 1.0f;
        p.pos.UpdateParams(0.1f);
        EXPECT_EQ(p.In(VEL_DELTA_CAR), -1000) << "approaching";
        EXPECT_EQ(static_cast<uint32_t>(p.In(RELATIVE_PARMS)) & SFXCTL_3DObjPos::kPassedCar, 0u);
    }
    at.x = 30.0f; // past the car
    p.pos.UpdateParams(0.1f);
    EXPECT_EQ(p.In(VEL_DELTA_CAR), 1000);
    EXPECT_NE(static_cast<uint32_t>(p.In(RELATIVE_PARMS)) & SFXCTL_3DObjPos::kPassedCar, 0u);
    EXPECT_NE(static_cast<uint32_t>(p.In(RELATIVE_PARMS)) & SFXCTL_3DObjPos::kPassedCamera, 0u);
    // Without a velocity the Doppler inputs keep their last values.
    p.pos.AssignVelocityVector(nullptr);
    at.x = -50.0f;
    p.pos.UpdateParams(0.1f);
    // The jump back to -50 would turn the sign again if the speed were worked out from positions.
    // With no velocity assigned nothing is written, so the value from the pass remains.
    EXPECT_EQ(p.In(VEL_DELTA_CAR), 1000);
}

TEST_F(Positions, TheRearPositionIsBehindTheCar) {
    CarSoundConn *c = Open("v4a", Sound::CONTEXT_PLAYER, 70);
    Place(c, 100.0f, 0.0f);
    SndCamera::m_CurCamPos[0] = bVector3(90.0f, 0.0f, 3.0f);
    // The car is at x = 100 and the offset is taken along its heading. An AI car ignores the view
    // and uses 4 m, giving 96; the hood view uses 2 m, giving 98; and another view depends on the
    // camera's distance, which gives 0 m here.
    struct Case {
        int slot, pov;
        float x;
    } const cases[] = {
        {eMM_AIRACECAR, 9, 96.0f},  // an AI car: 4 m behind
        {eMM_PLAYERCAR, 1, 98.0f},  // the hood view: 2 m behind
        {eMM_PLAYERCAR, 9, 100.0f}, // the camera 10 m behind: at the car (min(0, 9))
    };
    for (const Case &k : cases) {
        TestTunerCar car(-1);
        car.m_eStateType = k.slot;
        SFXCTL_3DRearPos rear;
        rear.objectID = k.slot << 16 | SFXCTL_3DREAR << 4;
        rear.SetupSFX(&car);
        // The car pointer is set by hand and not by Attach, so it is also cleared by hand below,
        // before the sound state is destroyed. The car state itself belongs to the connection.
        car.m_pCar = c->GetState();
        car.m_PovType = k.pov;
        rear.InitSFX();
        rear.UpdateParams(0.1f);
        EXPECT_FLOAT_EQ(rear.vRearPos.x, k.x) << k.slot << " " << k.pov;
        // The base class works from a pointer to a position, and this one points it at its own
        // member. Moving vRearPos is therefore all an update needs to do to move the sound.
        EXPECT_EQ(rear.m_pV3ObjPos, &rear.vRearPos);
        car.m_pCar = nullptr;
    }
    // The camera is now 1 m behind the car, so the offset is min(2, 1 - 1) = 0 and the front
    // position is the car's own. From 3 m away the same rule gives the full 2 m.
    SndCamera::m_CurCamPos[0] = bVector3(99.0f, 0.0f, 0.0f);
    TestTunerCar car(-1);
    SFXCTL_3DFrontPos front;
    front.objectID = eMM_PLAYERCAR << 16 | SFXCTL_3DFRONT << 4;
    front.SetupSFX(&car);
    car.m_pCar = c->GetState();
    car.m_PovType = 0;
    front.InitSFX();
    front.UpdateParams(0.1f);
    EXPECT_FLOAT_EQ(front.vFrontPos.x, 100.0f) << "bumper view: min(2, 1 - 1)";
    car.m_pCar = nullptr;
}

// ---- The car-state manager

// A race whose parameters allow no police.
struct NoCopsRace {
    struct Status : GRaceStatus {};
    NoCopsRace() : mParms(0, &mIndex), mSaved(GRaceStatus::fObj) {
        mStatus.SetRaceParameters(&mParms);
        GRaceStatus::fObj = &mStatus;
    }
    ~NoCopsRace() {
        mStatus.SetRaceParameters(nullptr);
        GRaceStatus::fObj = mSaved;
    }
    // Declared ahead of mParms, which is built with its address, so the index data is ready first
    // and is destroyed later.
    GRaceIndexData mIndex{};
    GRaceParameters mParms;
    Status mStatus;
    GRaceStatus *mSaved;
};

TEST_F(CarAudio, EngineBanksAreChosenWithinTheBudget) {
    struct Case {
        const char *name;
        bool cops;
        std::vector<const char *> cars;
        size_t engines;
        std::vector<std::pair<const char *, const char *>> played; // car's engine -> played with
    };
    // Three banks are the limit these cases meet. With police and two cars there is room and no
    // police V8 is taken. With a third car one is, and the V8 car has to play it. Without police,
    // v4b plays v4a, which is in the same group and has the higher priority, so four cars need
    // three banks.
    const std::vector<Case> cases = {
        {"two with cops", true, {"v4a", "v6"}, 2, {{"v4a", "v4a"}, {"v6", "v6"}}},
        {"V4 V6 V8 with cops", true, {"v4a", "v6", "v8"}, 3, {{"v4a", "v4a"}, {"v6", "v6"}, {"v8", "cop"}}},
        {"V4 V4 V6 V8 without cops",
         false,
         {"v4a", "v4b", "v6", "v8"},
         3,
         {{"v4a", "v4a"}, {"v4b", "v4a"}, {"v6", "v6"}, {"v8", "v8"}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        CSTATEMGR_CarState::ResetCarBanks();
        std::optional<NoCopsRace> race;
        if (!k.cops)
            race.emplace();
        WUID id = 80;
        std::vector<CarSoundConn *> conns;
        // The cars are opened without a commit, and the banks are resolved by hand once the full
        // set is known, as the choice depends on which engines are present together.
        for (const char *car : k.cars)
            conns.push_back(Open(car, Sound::CONTEXT_AIRACER, id++, false));
        CSTATEMGR_CarState::ResolveCarBanks();
        EXPECT_EQ(CSTATEMGR_CarState::FinalCopV8Engines.size(), k.cops && k.cars.size() > 2 ? 1u : 0u);
        size_t engines = CSTATEMGR_CarState::FinalEngines.size();
        // The police engine is whichever chosen key is also in the list of police V8s, and 0 means
        // none was chosen. The table cannot name it in advance, so the word cop in a row is
        // replaced by this key further down.
        uint32_t cop = 0;
        for (uint32_t e : CSTATEMGR_CarState::FinalEngines)
            for (uint32_t v8 : CSTATEMGR_CarState::V8CopEngines)
                if (e == v8)
                    cop = e;
        if (k.cops && k.cars.size() == 3) {
            EXPECT_NE(cop, 0u) << "a police V8 is chosen";
        }
        if (k.cars.size() == 2) {
            EXPECT_EQ(cop, 0u);
        }
        EXPECT_EQ(engines, k.engines);
        for (size_t i = 0; i < k.played.size(); ++i) {
            const char *with = k.played[i].second;
            const uint32_t want = std::string(with) == "cop" ? cop : StringToKey(with);
            EXPECT_EQ(EngineKey(conns[i]->GetState()), want) << k.played[i].first;
        }
        for (CarSoundConn *c : conns)
            Close(c);
    }
}

TEST_F(CarAudio, DestroyingTheLastCarOfAnEngineTakesItsMappingsButNeverThePoliceV8) {
    // Two cars share v4a, so closing the first must leave the engine and its mappings in place,
    // and closing the second must remove them. c and d keep the other two engines in use
    // meanwhile.
    CarSoundConn *a = Open("v4a", Sound::CONTEXT_AIRACER, 90, false);
    CarSoundConn *b = Open("v4a", Sound::CONTEXT_AIRACER, 91, false);
    CarSoundConn *c = Open("v6", Sound::CONTEXT_AIRACER, 92, false);
    CarSoundConn *d = Open("v8", Sound::CONTEXT_AIRACER, 93, false);
    // Set by hand so that the choice includes a police V8, which d then plays in place of v8.
    CSTATEMGR_CarState::CopsCanBeInGame = true;
    CSTATEMGR_CarState::ResolveCarBanks();
    ASSERT_EQ(CSTATEMGR_CarState::FinalCopV8Engines.size(), 1u);
    const uint32_t cop = CSTATEMGR_CarState::FinalCopV8Engines[0];
    EXPECT_EQ(EngineKey(d->GetState()), cop);
    // Counts the mappings that end at the given engine, whichever engine they start from.
    const auto mappingsOnto = [](uint32_t key) {
        int n = 0;
        for (const EngineMappingPair &m : CSTATEMGR_CarState::FinalMapping)
            n += m.Finish == key;
        return n;
    };
    const size_t engines = CSTATEMGR_CarState::FinalEngines.size();
    Close(a); // the other car still plays v4a
    EXPECT_EQ(CSTATEMGR_CarState::FinalEngines.size(), engines);
    EXPECT_EQ(CSTATEMGR_CarState::EngineToCarMapping.size(), 3u);
    Close(b); // the last car of v4a
    EXPECT_EQ(CSTATEMGR_CarState::FinalEngines.size(), engines - 1);
    EXPECT_EQ(mappingsOnto(StringToKey("v4a")), 0);
    // d was the car that played the police V8, but police may still arrive, so the engine and at
    // least one mapping onto it outlive the car.
    Close(d); // the police V8 stays
    EXPECT_EQ(CSTATEMGR_CarState::FinalCopV8Engines.size(), 1u);
    EXPECT_GE(mappingsOnto(cop), 1);
    Close(c);
}

TEST_F(CarAudio, WithSoundOffAGoneCarIsForgottenAllTheSame) {
    CarSoundConn *a = Open("v4a", Sound::CONTEXT_AIRACER, 96, false);
    CSTATEMGR_CarState::ResolveCarBanks();
    ASSERT_EQ(CSTATEMGR_CarState::EngineToCarMapping.size(), 1u);
    const int enabled = IsSoundEnabled;
    // Turned off for the close alone. The car's entry has to go even when nothing is played, or
    // the map would keep a car that no longer exists.
    IsSoundEnabled = 0;
    Close(a);
    IsSoundEnabled = enabled;
    EXPECT_TRUE(CSTATEMGR_CarState::EngineToCarMapping.empty());
}

TEST_F(CarAudio, AFullEngineListRefusesWithOneMessageAndTheCarKeepsTheNearestEngine) {
    // Fills the list to its limit with one real engine, v4b, and made-up keys from 1001 up. The
    // mappings are filled the same way, so that one more of either must be refused.
    for (int i = 0; i < CSTATEMGR_CarState::kMaxEngines; ++i)
        CSTATEMGR_CarState::FinalEngines.push_back(i == 0 ? StringToKey("v4b") : 1000u + i);
    for (int i = 0; i < CSTATEMGR_CarState::kMaxMappings; ++i)
        CSTATEMGR_CarState::AddMapping(2000u + i, 2000u + i);
    std::string out = Printed([] { CSTATEMGR_CarState::AddMapping(1, 1); });
    EXPECT_NE(out.find("refused"), std::string::npos);
    EXPECT_EQ(CSTATEMGR_CarState::FinalMapping.size(), static_cast<size_t>(CSTATEMGR_CarState::kMaxMappings));
    // Emptied to give the car below room for its mapping. The engine list stays full, so v4a
    // cannot be added and the car is put on v4b, the chosen engine of the same group.
    CSTATEMGR_CarState::FinalMapping.clear();
    CarSoundConn *c = Open("v4a", Sound::CONTEXT_AIRACER, 95, false);
    // Police may come: their V8 finds the list full.
    out = Printed([] { CSTATEMGR_CarState::ResolveCarBanks(); });
    EXPECT_NE(out.find("refused: 8 engines are chosen"), std::string::npos) << out;
    EXPECT_EQ(CSTATEMGR_CarState::FinalEngines.size(), static_cast<size_t>(CSTATEMGR_CarState::kMaxEngines));
    EXPECT_EQ(EngineKey(c->GetState()), StringToKey("v4b")) << "played with the chosen V4";
}

// Adds the AI car manager and one player to the base fixture, with the game's real state and
// controller types registered.
class CarManager : public CarAudio {
protected:
    void SetUp() override {
        CarAudio::SetUp();
        // The game's own state, object and controller types, as the audio
        // root registers them (another suite's root may have cleared them).
        CSTATEMGR_Base::ClearClassLists();
        // Registration comes before EnterWorld, since the manager builds its states from the
        // registered types.
        RegisterStates();
        RegisterSFX();
        mAI.Initialize(eMM_AIRACECAR);
        mAI.EnterWorld(SND_STREETRACE);
        // One listener is declared. The base SetUp has left its camera position at the origin, so
        // the x a test passes to Place is also the car's distance.
        SndCamera::NumPlayers = 1;
        SndCamera::m_PLayerCars[0] = &mPlayer;
        mPlayer.m_pCar = nullptr;
    }
    void TearDown() override {
        // The manager leaves the world first and lets go of its cars; the base TearDown then
        // closes the connections those cars belong to.
        mAI.ExitWorld();
        CarAudio::TearDown();
    }
    // Cars of the given contexts at the given distances ahead of the camera.
    std::vector<CarSoundConn *> Cars(const std::vector<std::pair<Sound::Context, float>> &cars) {
        std::vector<CarSoundConn *> out;
        WUID id = 100;
        for (const auto &[context, x] : cars) {
            CarSoundConn *c = Open("v4a", context, id++);
            // A plain copy, because C++17 does not let a lambda capture a name from a structured
            // binding.
            const Sound::Context kind = context;
            ClientOf(c).mFill = [kind](SoundConn::Pkt_Car_Service &p) { p.mContext = kind; };
            // The packet carries a context too, so the filler repeats the one the car was opened
            // with. The update comes before Place, which then sets the position the manager will
            // see.
            c->UpdateState(1.0f / 60.0f); // simulated
            Place(c, x, 0.0f);
            out.push_back(c);
        }
        return out;
    }
    // Null when the manager gives this car no sound state, which is what the tests below look for.
    CSTATE_Base *StateOf(CarSoundConn *c) { return mAI.GetStateObj(static_cast<void *>(c->GetState())); }
    CSTATEMGR_AICar mAI;
    QivXTunerCar mPlayer;
};

TEST_F(CarManager, TheThreeNearestCarsInRangeHoldTheStates) {
    const auto cars = Cars({{Sound::CONTEXT_AIRACER, 10.0f},
                            {Sound::CONTEXT_AIRACER, 134.9f},
                            {Sound::CONTEXT_AIRACER, 20.0f},
                            {Sound::CONTEXT_AIRACER, 135.0f}});
    // The two limits meet here: 134.9 m is third nearest and in range, while 135.0 m is both
    // fourth and out of range because the limit itself is excluded.
    mAI.UpdateParams(1.0f / 60.0f);
    EXPECT_NE(StateOf(cars[0]), nullptr);
    EXPECT_NE(StateOf(cars[1]), nullptr);
    EXPECT_NE(StateOf(cars[2]), nullptr);
    EXPECT_EQ(StateOf(cars[3]), nullptr) << "the farthest, and at exactly 135 m";
    // The farthest never holds a state, however close to another player.
    Place(cars[3], 200.0f, 0.0f);
    Place(cars[1], 100.0f, 0.0f);
    mAI.UpdateParams(1.0f / 60.0f);
    EXPECT_EQ(StateOf(cars[3]), nullptr);
    // Out of range: the state goes.
    Place(cars[1], 140.0f, 0.0f);
    // At 140 m this car is still the third nearest, as the fourth is at 200 m. It is the range and
    // not the rank that takes its state away.
    mAI.UpdateParams(1.0f / 60.0f);
    EXPECT_EQ(StateOf(cars[1]), nullptr);
}

TEST_F(CarManager, APoliceCarCountsButGetsNoState) {
    // These distances are far inside the range, so rank alone decides. The police car ranks first
    // and uses up one of the three places without getting a state, which leaves the racer at 8 m
    // fourth.
    const auto cars = Cars({{Sound::CONTEXT_COP, 5.0f},
                            {Sound::CONTEXT_AIRACER, 6.0f},
                            {Sound::CONTEXT_AIRACER, 7.0f},
                            {Sound::CONTEXT_AIRACER, 8.0f}});
    mAI.UpdateParams(1.0f / 60.0f);
    EXPECT_EQ(StateOf(cars[0]), nullptr);
    EXPECT_NE(StateOf(cars[1]), nullptr);
    EXPECT_NE(StateOf(cars[2]), nullptr);
    EXPECT_EQ(StateOf(cars[3]), nullptr) << "the police car took the third place";
    EXPECT_EQ(mAI.GetAttachedStateCount(), 2);
}

// ---- Drivetrain and induction

// A controller on a player's car, with mixer inputs the test reads.
template <class T> struct OnCar {
    // The car is linked before InitSFX so that the controller starts with it in place. io points
    // at inputs in the same object, so an OnCar must not be copied. The destructor takes the car
    // out again, because the test owns it.
    explicit OnCar(QivX_CarState *car) : state(-1) {
        std::memset(inputs, 0, sizeof(inputs));
        io.m_pDMixInputBlock = inputs;
        ctl.SetDMixIOPtr(&io);
        ctl.SetupSFX(&state);
        state.m_pCar = car;
        ctl.InitSFX();
    }
    ~OnCar() { state.m_pCar = nullptr; }
    // One update at world time t.
    void At(float t) {
        // The controllers read elapsed time from the world timer. The step passed to UpdateParams
        // stays at 1/60 s even when a test jumps by seconds.
        WorldTimer.SetTime(t);
        ctl.UpdateParams(1.0f / 60.0f);
    }
    int inputs[16];
    Tarvel::DMixIO io;
    TestTunerCar state;
    T ctl;
};

// Gives a test a car state of its own, without a connection, whose fields it fills directly. The
// world timer is global and is put back afterwards.
class Drivetrain : public CarAudio {
protected:
    void SetUp() override {
        CarAudio::SetUp();
        mSavedTime = WorldTimer;
        mCar.emplace(PVehicle("v4a"), Sound::CONTEXT_PLAYER, 120, false, HSIMABLE{});
    }
    void TearDown() override {
        // The car state was built from the database's collections, so it goes before the base
        // TearDown drops them.
        mCar.reset();
        WorldTimer = mSavedTime;
        CarAudio::TearDown();
    }
    Timer mSavedTime;
    std::optional<QivX_CarState> mCar;
};

TEST_F(Drivetrain, AShiftIsTrackedUntilItsPostShiftTimeHasPassed) {
    OnCar<SFXCTL_Drivetrain> d(&*mCar);
    mCar->mDriveline.mShiftDuration = 0.2f; // + 0.15 after an upshift
    // The shift starts at 1.1 and lasts 0.2 + 0.15 = 0.35 s. At 1.4 it is 0.3 s old and still
    // tracked; at 1.5 it is 0.4 s old and ends. The active input still reads 32767 on that last
    // update and is 0 at the next one. The engage trigger, once set, stays set in the rows that
    // follow.
    struct Step {
        float t;
        ClutchState clutch;
        bool up, down, engage;
        int upActive, downActive;
    } const steps[] = {
        {1.0f, CLUTCH_STATE_ENGAGED, false, false, false, 0, 0},
        {1.1f, CLUTCH_STATE_UPSHIFT, true, false, false, 32767, 0},
        {1.2f, CLUTCH_STATE_ENGAGED, true, false, false, 32767, 0}, // the clutch is back: still sounding
        {1.4f, CLUTCH_STATE_ENGAGED, true, false, false, 32767, 0},
        {1.5f, CLUTCH_STATE_ENGAGED, false, false, true, 32767, 0}, // 0.4 s > 0.35 s
        {2.0f, CLUTCH_STATE_DOWNSHIFT, false, true, true, 0, 32767},
        {2.1f, CLUTCH_STATE_UPSHIFT, true, false, true, 32767, 0}, // an upshift cancels the downshift
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.t);
        mCar->mDriveline.mClutchState = st.clutch;
        d.At(st.t);
        EXPECT_EQ(d.ctl.IsSet(tracking_upshift), st.up);
        EXPECT_EQ(d.ctl.IsSet(tracking_downshift), st.down);
        EXPECT_EQ(d.ctl.IsSet(trigger_sfx_engage), st.engage);
        EXPECT_EQ(d.inputs[eCTLOUT_UPSHIFT_ACTIVE], st.upActive);
        EXPECT_EQ(d.inputs[eCTLOUT_DOWNSHIFT_ACTIVE], st.downActive);
    }
    EXPECT_NEAR(d.ctl.mShiftDuration, 0.35f, 1e-6f);
}

TEST_F(Drivetrain, StabsBrakeMashesAndGearsAreEachCarsOwn) {
    QivX_CarState other(PVehicle("v4a"), Sound::CONTEXT_PLAYER, 121, false, HSIMABLE{});
    // The second controller runs on an untouched car at the same times. If pedal history were
    // shared between cars, the first car's pedals would set flags here.
    OnCar<SFXCTL_Drivetrain> d(&*mCar), e(&other);
    mCar->mVel0 = bVector3(10.0f, 0.0f, 0.0f);
    // Rises in the throttle are added up until it stops rising. 0.0 to 0.2 is below the limit of
    // 0.3, but 0.2 to 0.6 to 1.0 makes 0.8 and counts as a stab in the first row without a rise.
    // The gear goes up from 1 to 2 and from 2 to 3, and the upshift trigger is clear again when
    // the gear stays.
    struct Step {
        float throttle, brake;
        int gear;
        bool stab, mash, up;
    } const steps[] = {
        {0.0f, 0.0f, 1, false, false, false}, {0.2f, 0.0f, 2, false, false, true},
        {0.2f, 0.0f, 2, false, false, false}, // a rise of 0.2 is below TPosDelta
        {0.6f, 1.0f, 2, false, true, false},  {1.0f, 1.0f, 2, false, false, false},
        {1.0f, 1.0f, 2, true, false, false}, // the rise of 0.8 ends: a stab
        {1.0f, 1.0f, 3, true, false, true},  // the brake held: one mash only
    };
    float t = 5.0f;
    for (const Step &st : steps) {
        SCOPED_TRACE(t);
        mCar->mEngine.mThrottle = st.throttle;
        mCar->mBrake = st.brake;
        mCar->mDriveline.mGear = st.gear;
        d.At(t);
        e.At(t);
        t += 0.5f;
        EXPECT_EQ(d.ctl.IsSet(trigger_tpos_lfo), st.stab);
        EXPECT_EQ(d.ctl.IsSet(trigger_sfx_brakemash), st.mash);
        EXPECT_EQ(d.ctl.IsSet(trigger_sfx_upshift), st.up);
        EXPECT_EQ(e.ctl.mFlags & (trigger_tpos_lfo | trigger_sfx_brakemash), 0u) << "the other car's pedals";
    }
    EXPECT_NEAR(d.ctl.mThrottlePosDelta, 0.8f, 1e-6f);
    mCar->mDriveline.mGear = REVERSE;
    d.At(t);
    EXPECT_TRUE(d.ctl.IsSet(trigger_sfx_whine));
    EXPECT_TRUE(d.ctl.IsSet(trigger_sfx_downshift));
}

TEST_F(Drivetrain, ABlowerReleasedInItsLagHasNoBlowOffAndAfterFullBoostClassThree) {
    // v4a has no blower, so the car is built again from v6, which names a turbo and its sound
    // collection.
    mCar.reset();
    mCar.emplace(PVehicle("v6"), Sound::CONTEXT_PLAYER, 122, false, HSIMABLE{});
    ASSERT_NE(mCar->mBlowerInfo, nullptr);
    OnCar<SFXCTL_Induction> b(&*mCar);
    SFXCTL_Engine engine;
    b.ctl.AttachController(&engine);
    ASSERT_EQ(b.ctl.mEngineCTL, &engine);
    // These values lie above the thresholds in the turbo's collection: load 0.8 against 0.6, rpm
    // 0.5 against 0.1 and throttle 1.0 against 0.3. The blower therefore starts on the first
    // update. The engine controller is not updated itself, so its fields keep what the test sets.
    engine.mLoad = 0.8f;
    engine.mRPMRatio[1] = 0.5f;
    engine.mThrottle = 1.0f;
    b.At(10.0f);
    EXPECT_EQ(b.ctl.mFlags & SFXCTL_Induction::kActive, SFXCTL_Induction::kActive);
    b.At(10.2f);
    EXPECT_NE(b.ctl.mFlags & SFXCTL_Induction::kInLag, 0);
    EXPECT_GT(b.ctl.mBoost, 0.0f);
    EXPECT_LE(b.ctl.mBoost, 0.12f);
    engine.mThrottle = 0.0f; // released in the lag
    b.At(10.3f);
    EXPECT_EQ(b.ctl.mFlags, 0);
    EXPECT_EQ(b.ctl.mBlowoffControl, 0);
    engine.mThrottle = 1.0f;
    // A new start at 20.0 with 0.5 s of lag and 1 s of spooling reaches full boost at 21.5. At
    // 27.0 that has lasted 5.5 s, more than the 5 s the input and blow-off class 3 call for.
    b.At(20.0f);
    b.At(20.6f); // past the 0.5 s lag: spooling
    EXPECT_NE(b.ctl.mFlags & SFXCTL_Induction::kBoostReached, 0);
    b.At(27.0f); // full boost for more than 5 s
    EXPECT_FLOAT_EQ(b.ctl.mBoost, 1.0f);
    EXPECT_EQ(b.inputs[eCTLOUT_SPOOLING_FOR_5SEC], 32767);
    engine.mThrottle = 0.0f;
    b.At(27.1f);
    EXPECT_EQ(b.ctl.mBlowoffControl, 3);
    // The release clears the boost and the five-second input in the same update that picks the
    // blow-off class.
    EXPECT_EQ(b.ctl.mBoost, 0.0f);
    EXPECT_EQ(b.inputs[eCTLOUT_SPOOLING_FOR_5SEC], 0);
}

// ---- The engine controller

// A player's car with its drivetrain and engine controllers wired.
struct EngineRig {
    explicit EngineRig(QivX_CarState *car) : drivetrain(car), engine(car) {
        engine.ctl.AttachController(&drivetrain.ctl);
        drivetrain.ctl.mAttrib = car->mShiftInfo;
    }
    void At(float t) {
        WorldTimer.SetTime(t);
        // The drivetrain goes first, because the engine looks at whether a shift is tracked and
        // would otherwise use the last frame's answer.
        drivetrain.ctl.UpdateParams(1.0f / 60.0f);
        engine.ctl.UpdateParams(1.0f / 60.0f);
    }
    OnCar<SFXCTL_Drivetrain> drivetrain;
    OnCar<SFXCTL_Engine> engine;
};

TEST_F(Drivetrain, TheEngineShapesItsInputsFromTheCar) {
    EngineRig rig(&*mCar);
    SFXCTL_Engine &e = rig.engine.ctl;
    const int *in = rig.engine.inputs;
    ASSERT_EQ(e.mDrivetrain, &rig.drivetrain.ctl);
    mCar->mComputedTopSpeed = 100.0f;
    // The speed input covers the last 5 percent below the top speed of 100: 96 gives (96 - 95) / 5
    // x 32767 = 6553, 94 gives 0 and 120 is held at 32767. In the last row the rpm is unchanged,
    // but the average with the drop before it is (0 - 0.05) / 2, so it counts as falling. A ratio
    // of 0.5 becomes 0.5 x 9000 + 1000 = 5500 revs.
    struct Step {
        float throttle, rpm, mph;
        bool full;
        int deltaRPM, top5;
    } const steps[] = {
        // exactly 0.95 is not full throttle; the rpm change is smoothed over two frames
        {0.95f, 0.50f, 90.0f, false, 32767, 0},
        {0.96f, 0.60f, 96.0f, true, 32767, 6553},
        {0.96f, 0.55f, 94.0f, true, 32767, 0},   // (-0.05 + 0.1) / 2 still rises
        {0.20f, 0.55f, 120.0f, false, 0, 32767}, // a falling rpm writes 0; beyond the top speed
    };
    float t = 1.0f;
    for (const Step &st : steps) {
        SCOPED_TRACE(t);
        mCar->mEngine.mThrottle = st.throttle;
        mCar->mEngine.mRPMPct = st.rpm;
        // The table's speeds are in miles per hour and the velocity in metres per second, hence
        // the division.
        mCar->mVel0 = bVector3(st.mph / 2.23699f, 0.0f, 0.0f);
        rig.At(t);
        t += 0.5f;
        EXPECT_EQ(e.IsSet(full_throttle), st.full);
        EXPECT_EQ(in[eCTLOUT_DELTARPM], st.deltaRPM);
        EXPECT_NEAR(in[eCTLOUT_TOP5PERCENT_SPEED], st.top5, 2);
        EXPECT_EQ(in[eCTLOUT_RPM], static_cast<int>(st.rpm * 32767.0f));
        EXPECT_FLOAT_EQ(e.mOldDARU_RPM, st.rpm * 9000.0f + 1000.0f);
    }
    EXPECT_GT(e.mTimeFullThrottle, 0.4f) << "held after the release";
    // During a tracked shift the rpm change keeps its value; in neutral the
    // shift pattern leaves the rpm alone.
    rig.engine.inputs[eCTLOUT_DELTARPM] = 1234;
    mCar->mDriveline.mClutchState = CLUTCH_STATE_UPSHIFT;
    mCar->mDriveline.mGear = NEUTRAL;
    mCar->mEngine.mRPMPct = 0.8f;
    rig.At(t);
    // 1234 was written by the test, so it can still be there just if the engine left the input
    // alone during the shift.
    EXPECT_EQ(in[eCTLOUT_DELTARPM], 1234);
    EXPECT_FLOAT_EQ(e.mRPMRatio[1], 0.8f);
    // The emitter sits 0.2 m ahead of a car seen from outside.
    EXPECT_NEAR(e.vCarPos.x, mCar->mMatrix.v3.x + 0.2f, 1e-5f);
}

TEST_F(Drivetrain, ABogRaisesTheRpmOnItsPositiveHalfOnlyUntilTheLoadDrops) {
    EngineRig rig(&*mCar);
    SFXCTL_Engine &e = rig.engine.ctl;
    // The pattern allows a bog below an rpm ratio of 0.3 and from a load of 0.5, so 0.09 and 0.8
    // start it.
    mCar->mEngine.mRPMPct = 0.09f;
    mCar->mEngineLoad = 0.8f;
    mCar->mEngine.mThrottle = 1.0f;
    mCar->mDriveline.mGear = THIRD_GEAR;
    mCar->mVel0 = bVector3(5.0f / 2.23699f, 0.0f, 0.0f);
    bool raised = false, quieter = false;
    // Sixty frames cover one second, long enough for the swing to show both halves. The rpm takes
    // the upper half alone and so stays at 0.09 or more, while the volume offset also goes below
    // 0.
    for (int i = 0; i < 60; ++i) {
        rig.At(3.0f + static_cast<float>(i) / 60.0f);
        ASSERT_TRUE(e.IsSet(bog_lfo)) << i;
        EXPECT_GE(e.mRPMRatio[1], 0.09f) << i;
        raised = raised || e.mRPMRatio[1] > 0.1f;
        quieter = quieter || e.mLFOVolOffset < 0.0f;
    }
    EXPECT_TRUE(raised);
    EXPECT_TRUE(quieter) << "the volume swings both ways";
    EXPECT_TRUE(e.IsSet(trigger_knock));
    mCar->mEngineLoad = 0.4f; // below MinLoadBog
    rig.At(4.5f);
    EXPECT_FALSE(e.IsSet(bog_lfo));
    EXPECT_EQ(e.mLFOVolOffset, 0.0f);
    // A pattern without a bog range shapes nothing (it divided by zero).
    const Attrib::Gen::shiftpattern flat(Attrib::StringToKey("default"));
    rig.drivetrain.ctl.mAttrib = &flat;
    mCar->mEngineLoad = 0.8f;
    mCar->mEngine.mRPMPct = 0.0f;
    rig.At(5.0f);
    EXPECT_FALSE(e.IsSet(bog_lfo));
    EXPECT_EQ(e.mRPMRatio[1], 0.0f);
    EXPECT_TRUE(std::isfinite(e.mLFOVolOffset));
}

// ---- The physics controllers

TEST(Smooth, MovesByAtMostItsStepAndLandsOnTheTarget) {
    // The second row has 20 to go with a step of 50 and ends at 100, not 130. The fourth does the
    // same downward and ends at 0.
    struct Row {
        float cur, target, step, out;
    } const rows[] = {{0, 100, 50, 50}, {80, 100, 50, 100}, {100, 0, 30, 70}, {10, 0, 30, 0}, {5, 5, 1, 5}};
    for (const Row &r : rows)
        EXPECT_EQ(smooth(r.cur, r.target, r.step), r.out) << r.cur << " -> " << r.target;
    // This form takes a rising and a falling step: 0 rises by 1000, 32767 falls by 5000 to 27767,
    // and 200 stops at 0 and does not go below it.
    EXPECT_EQ(smooth(0, 32767, 1000, 5000), 1000);
    EXPECT_EQ(smooth(32767, 0, 1000, 5000), 27767);
    EXPECT_EQ(smooth(200, 0, 1000, 5000), 0);
}

TEST(SndAITrigger, AutoTriggersAtOnceSustainsOverTheThresholdAndReleasesAfterItsLength) {
    SndAITrigger t;
    t.Setup(TWK_SND_AccelMonitor, false); // 3 samples, threshold 0, auto 1, sustain 0.4, length 0.5
    t.Update(0.5f, 0.1f);                 // average 0.167 > 0: sustaining
    EXPECT_FALSE(t.IsTriggered());
    // With the first call this makes five updates of 0.1 s. The average climbs to 0.5, under the
    // auto-trigger level of 1, so it is the 0.4 s sustain that sets the trigger off.
    for (int i = 0; i < 4; ++i)
        t.Update(0.5f, 0.1f);
    EXPECT_TRUE(t.IsTriggered()) << "over the threshold longer than its sustain";
    for (int i = 0; i < 3; ++i)
        t.Update(-1.0f, 0.1f);
    EXPECT_TRUE(t.IsTriggered()) << "held for the trigger length";
    // Eight low updates make 0.8 s by now, past the trigger length of 0.5 s; after the first
    // three, at 0.3 s, it was still held.
    for (int i = 0; i < 5; ++i)
        t.Update(-1.0f, 0.1f);
    EXPECT_FALSE(t.IsTriggered());
    // Just 0.03 s pass here, far less than the sustain. The average reaches 6, over the level of
    // 1, and that triggers it without waiting.
    for (int i = 0; i < 3; ++i)
        t.Update(6.0f, 0.01f);
    EXPECT_TRUE(t.IsTriggered()) << "past the auto-trigger level";
    // The second argument mirrors the monitor: threshold and auto-trigger level change sign and
    // fSign is -1, so the same settings can watch the opposite direction.
    SndAITrigger right;
    right.Setup(TWK_SND_SteeringMonitor, true);
    EXPECT_EQ(right.m_fThreshold, -1.0f);
    EXPECT_EQ(right.m_fAutoTrigger, -3.0f);
    EXPECT_EQ(right.fSign, -1.0f);
}

class TestAICar : public QivXAITunerCar {
public:
    // The argument is not used. It matches the constructor of TestTunerCar, so PhysicsOn can build
    // either kind of state in the same way.
    explicit TestAICar(int) { m_eStateType = eMM_AIRACECAR; }
};

// A physics controller on a car of state S.
template <class T, class S> struct PhysicsOn {
    // The car is linked before SetupSFX and InitSFX, since the controller takes the car's maximum
    // rpm as it starts and a test reads it straight after this.
    explicit PhysicsOn(QivX_CarState *car) : state(-1) {
        std::memset(inputs, 0, sizeof(inputs));
        io.m_pDMixInputBlock = inputs;
        ctl.SetDMixIOPtr(&io);
        state.m_pCar = car;
        ctl.SetupSFX(&state);
        ctl.InitSFX();
    }
    ~PhysicsOn() {
        state.m_pCar = nullptr;
        // The state holds a pointer to the controller, and the controller, declared last, is
        // destroyed first. The pointer is cleared so that the state does not outlive what it
        // points to.
        state.SetPhysicsCTLPtr(nullptr);
    }
    void Frame() {
        // The physics controllers also use the sound system's static step and running time, so
        // both are advanced by hand. UpdateMixerOutputs follows UpdateParams because it publishes
        // what that worked out.
        SndBase::m_fDeltaTime = 1.0f / 60.0f;
        SndBase::m_fRunningTime += 1.0f / 60.0f;
        ctl.UpdateParams(1.0f / 60.0f);
        ctl.UpdateMixerOutputs();
    }
    int inputs[16];
    Tarvel::DMixIO io;
    S state;
    T ctl;
};

TEST_F(Drivetrain, ThePlayersPhysicsFollowsTheCarAndPublishesIntoItsState) {
    PhysicsOn<SFXCTL_Physics, TestTunerCar> p(&*mCar);
    EXPECT_EQ(p.state.GetPhysicsCTL(), &p.ctl);
    EXPECT_EQ(p.ctl.fMaxPhysRPM, mCar->mMaxRPM);
    mCar->mControlSource = Sound::CONTROL_HUMAN;
    mCar->mVel0 = bVector3(15.0f / 2.23699f, 0.0f, 0.0f);
    mCar->mDriveline.mGear = THIRD_GEAR;
    // The rpm is 1000 plus the ratio times 9000, so 0.5 gives 5500, and the torque is the throttle
    // times 100. Input 4 is the distance to 10000 revs, scaled by 32767 / 9000 = 3.64, so idle
    // reads full scale and the maximum reads 0.
    struct Step {
        float throttle, rpmPct;
        float rpm, trq;
        bool accel;
    } const steps[] = {
        {0.5f, 0.5f, 5500.0f, 50.0f, true},
        {1.0f, 1.0f, 10000.0f, 100.0f, true},
        {0.2f, 0.0f, 1000.0f, 20.0f, false},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.throttle);
        mCar->mEngine.mThrottle = st.throttle;
        mCar->mEngine.mRPMPct = st.rpmPct;
        p.Frame();
        EXPECT_NEAR(p.state.GetPhysRPM(), st.rpm, 0.5f);
        EXPECT_NEAR(p.state.GetPhysTRQ(), st.trq, 1e-3f);
        EXPECT_EQ(p.state.IsAccelerating(), st.accel);
        EXPECT_EQ(p.state.GetCurGear(), THIRD_GEAR);
        EXPECT_EQ(p.inputs[10], st.accel ? 32767 : 0);
        EXPECT_NEAR(p.inputs[4], (10000.0f - st.rpm) * 3.6407778f, 1.0f);
    }
    EXPECT_EQ(p.inputs[0], 16383) << "15 of the 30 mph scale";
    EXPECT_EQ(p.inputs[5], 4 * 32767) << "four wheels down, not clamped";
}

TEST_F(Drivetrain, AnAICarIdlesAtAThousandRevsAndClimbsToAnUpshift) {
    const float savedRun = SndBase::m_fRunningTime;
    const int savedGo = GameFlowSndState[eNIS_321GO];
    GameFlowSndState[eNIS_321GO] = 0;
    PhysicsOn<SFXCTL_AIPhysics, TestAICar> p(&*mCar);
    mCar->mComputedTopSpeed = 60.0f;
    mCar->mTopGear = SIXTH_GEAR;
    mCar->mDriveline.mGear = REVERSE;
    mCar->mDriveline.mClutchPos = 1.0f;
    p.ctl.PhysicsRPM = 1180.0f;
    p.ctl.IsAccelerating = false;
    p.ctl.AIStateManager.CurState = SND_AI_STATE_IDLE;
    p.ctl.AIStateManager.m_tLastSwitch = SndBase::m_fRunningTime;
    // The rpm falls by 50 a frame, and from 1030 it stops at 1000 where a full step would give
    // 980.
    for (float want : {1130.0f, 1080.0f, 1030.0f, 1000.0f, 1000.0f}) {
        p.Frame();
        EXPECT_FLOAT_EQ(p.ctl.PhysicsRPM, want);
    }
    EXPECT_EQ(p.ctl.m_CurGear, FIRST_GEAR) << "reverse is first gear";
    // The LFO angle turns a whole 16-bit turn at 65536, in gears below fourth.
    p.ctl.m_AngleDeltaRPM_LFO = 65500;
    // This step is worked out to turn the angle by 100.5 units: 65500 + 100.5 - 65536 is 64.5,
    // which is stored as 64.
    SndBase::m_fDeltaTime = 100.5f / 43689.996f;
    p.ctl.GenDeltaRPM();
    EXPECT_EQ(p.ctl.m_AngleDeltaRPM_LFO, 64);
    // A gear past the tables reads their last row.
    p.ctl.m_CurGear = 12;
    EXPECT_GT(p.ctl.GenDeltaRPM(), 0.0f);
    p.ctl.m_CurGear = FIRST_GEAR;
    // Moving off: the speed rises each frame, so the accel monitor triggers.
    mCar->mDriveline.mGear = FIRST_GEAR;
    float speed = 0.0f, top = 0.0f;
    bool shifted = false;
    // At most 900 frames, or 15 seconds of game time, so a car that does not shift ends the loop
    // and fails the check below.
    for (int i = 0; i < 900 && !shifted; ++i) {
        // The last velocity is kept in mVel1, because the acceleration comes from the difference
        // between the two. Each frame adds 0.05 m/s, which is 3 m/s per second.
        mCar->mVel1 = mCar->mVel0;
        speed += 0.05f;
        mCar->mVel0 = bVector3(speed, 0.0f, 0.0f);
        const int before = p.ctl.m_CurGear;
        p.Frame();
        top = std::max(top, p.ctl.PhysicsRPM);
        // A change out of neutral or into first does not count. The offset must also be set, as it
        // is what a real shift leaves behind.
        if (p.ctl.m_CurGear != before && p.ctl.m_CurGear >= SECOND_GEAR && before >= FIRST_GEAR &&
            p.ctl.TargetRPMOffset != 0.0f)
            shifted = true;
    }
    EXPECT_EQ(p.ctl.AIStateManager.GetCurState(), SND_AI_STATE_ACCEL);
    EXPECT_TRUE(p.ctl.IsAccelerating);
    EXPECT_TRUE(shifted) << "highest rpm " << top;
    EXPECT_GT(top, 9300.0f);
    EXPECT_GE(p.ctl.TargetRPMOffset, 0.0f);
    EXPECT_LT(p.ctl.TargetRPMOffset, 700.0f);
    EXPECT_EQ(p.state.GetPhysRPM(), p.ctl.PhysicsRPM);
    SndBase::m_fRunningTime = savedRun;
    GameFlowSndState[eNIS_321GO] = savedGo;
}

TEST_F(Drivetrain, AnAICarsSteeringPastHalfATurnIsTheOtherWayAndStatesKeepTheirDwell) {
    const float savedRun = SndBase::m_fRunningTime;
    PhysicsOn<SFXCTL_AIPhysics, TestAICar> p(&*mCar);
    SndAIStateManager &m = p.ctl.AIStateManager;
    // Converts 200 degrees to 65536ths of a turn. Past half a turn the angle is read from the
    // other side: 200 - 360 = -160.
    mCar->mSteering = static_cast<bAngle>(200.0f / 0.0054932479f);
    mCar->mVel0 = mCar->mVel1 = bVector3(20.0f, 0.0f, 0.0f);
    SndBase::m_fRunningTime = 100.0f;
    m.Update(1.0f / 60.0f);
    EXPECT_NEAR(m.SteeringMonitorLeft.CurValue, -160.0f, 0.05f);
    EXPECT_EQ(m.GetCurState(), SND_AI_STATE_ACCEL) << "unknown moves to accel at once";
    // Braking hard: decel is proposed but accel holds for its second.
    mCar->mVel1 = bVector3(21.0f, 0.0f, 0.0f);
    // Twenty frames are a third of a second, so the decel monitor has triggered but accel has not
    // yet held for its one second.
    for (int i = 0; i < 20; ++i) {
        SndBase::m_fRunningTime += 1.0f / 60.0f;
        m.Update(1.0f / 60.0f);
    }
    EXPECT_TRUE(m.DeccelMonitor.IsTriggered());
    EXPECT_EQ(m.GetCurState(), SND_AI_STATE_ACCEL);
    // 1.1 s after the switch at 100.0 the hold is over and the proposed state is taken.
    SndBase::m_fRunningTime = 101.1f;
    m.Update(1.0f / 60.0f);
    EXPECT_NE(m.GetCurState(), SND_AI_STATE_ACCEL);
    EXPECT_TRUE(m.bTransition);
    EXPECT_EQ(m.PrevState, SND_AI_STATE_ACCEL);
    // Idle leaves for accel at once, without the dwell.
    m.CurState = SND_AI_STATE_IDLE;
    m.m_tLastSwitch = SndBase::m_fRunningTime;
    mCar->mVel1 = bVector3(18.0f, 0.0f, 0.0f);
    // The clock is not moved in this loop, so no time has passed since the last switch. A hold on
    // idle would block the change, and it still has to happen within three updates.
    for (int i = 0; i < 3 && m.GetCurState() == SND_AI_STATE_IDLE; ++i)
        m.Update(1.0f / 60.0f);
    EXPECT_EQ(m.GetCurState(), SND_AI_STATE_ACCEL);
    SndBase::m_fRunningTime = savedRun;
}

// ---- The hybrid motor

struct HybridRig {
    // The engine attributes and type are put on the state before InitSFX, so the controller starts
    // with them. The controller is the last member and is destroyed before the state, attributes
    // and engine it refers to.
    explicit HybridRig(QivX_CarState *car, const char *engine)
        : state(-1), attrib(Attrib::StringToKey(engine)) {
        std::memset(inputs, 0, sizeof(inputs));
        io.m_pDMixInputBlock = inputs;
        ctl.SetDMixIOPtr(&io);
        ctl.SetupSFX(&state);
        state.m_pCar = car;
        state.mEngineInfo = &attrib;
        state.m_EngineType = eSLIVRA_ENG_SINGLE;
        ctl.AttachController(&engine_);
        ctl.InitSFX();
    }
    ~HybridRig() { state.m_pCar = nullptr; }
    // The rpm goes in through the attached engine controller, which is not updated itself. The
    // running time moves on too, because the steady-speed wait is measured on it.
    void Frame(float rpm) {
        engine_.mOldDARU_RPM = rpm;
        SndBase::m_fRunningTime += 1.0f / 60.0f;
        ctl.UpdateParams(1.0f / 60.0f);
        ctl.UpdateMixerOutputs();
    }
    int inputs[16];
    Tarvel::DMixIO io;
    TestTunerCar state;
    Attrib::Gen::engineaudio attrib;
    SFXCTL_Engine engine_;
    SFXCTL_HybridMotor ctl;
};

TEST_F(Drivetrain, TheHybridMapsTheModulesRangeOntoTheRecordingAndMixesByTheRpmChange) {
    HybridRig h(&*mCar, "hyb");
    EXPECT_EQ(h.ctl.GetController(0), SFXCTL_ENGINE);
    EXPECT_EQ(h.ctl.GetController(1), SFXCTL_DRIVETRAIN);
    EXPECT_EQ(h.ctl.GetController(2), -1);
    h.engine_.mThrottle = 1.0f;
    h.engine_.m_DistanceFltr = 24000;
    // The range 1000 to 10000 is mapped onto the recording's 2000 to 8000. 5500 is halfway and
    // gives 5000, while 500 and 12000 are held at the ends.
    struct Row {
        float rpm, scaled;
    } const rows[] = {{500, 2000}, {1000, 2000}, {5500, 5000}, {10000, 8000}, {12000, 8000}};
    for (const Row &r : rows) {
        // Set equal to the new rpm, so that the row sees no rpm change.
        h.ctl.PrevRPM = r.rpm;
        h.Frame(r.rpm);
        EXPECT_FLOAT_EQ(h.ctl.m_SlivraScaledRPM, r.scaled) << r.rpm;
    }
    // A steady rpm: the change is small, full throttle mixes the accelerating end.
    for (int i = 0; i < 8; ++i)
        h.Frame(5000.0f);
    EXPECT_NEAR(h.ctl.PercentOfAccelThreshold, 0.1f, 1e-4f) << "|0 + 10| of 100";
    // The mix moves from the small-change value to the large-change value by the 0.1 found above:
    // 0.5 + 0.1 x (0 - 0.5) = 0.45, and 0.5 + 0.1 x (1 - 0.5) = 0.55. The volumes follow as 30000
    // x 0.45 = 13500 and 20000 x 0.55 = 11000.
    EXPECT_NEAR(h.ctl.m_EngineMix.Daru, 0.45f, 1e-4f);
    EXPECT_NEAR(h.ctl.m_EngineMix.AccelSlivra, 0.55f, 1e-4f);
    EXPECT_EQ(h.ctl.m_EngineMix.Cutoff, 24000);
    EXPECT_EQ(h.ctl.m_EngVolDARU, 13500);
    EXPECT_EQ(h.ctl.m_EngVolAccelSlivra, 11000);
    EXPECT_EQ(h.ctl.m_EngVolRedLine, 30000);
    // Off the throttle: the decelerating end, its cutoff the attribute's.
    h.engine_.mThrottle = 0.0f;
    h.Frame(5000.0f);
    EXPECT_NEAR(h.ctl.m_EngineMix.Daru, 0.975f, 1e-4f) << "1 + 0.05 x (0.5 - 1)";
    EXPECT_EQ(h.ctl.m_EngineMix.Cutoff, 20000);
    // The target is 30000 x 0.975 = 29250, but one frame from 13500 gets no further than 20500,
    // which avoids a jump in loudness.
    EXPECT_LE(h.ctl.m_EngVolDARU, 13500 + 7000) << "at most 7000 a frame";
}

TEST_F(Drivetrain, TheHybridCountsACruiseSteadyAfterThreeSecondsAndHoldsItsInputsWhenItCannotTell) {
    const float savedRun = SndBase::m_fRunningTime;
    HybridRig h(&*mCar, "hyb");
    SndBase::m_fRunningTime = 50.0f;
    mCar->mDriveline.mClutchPos = 1.0f;
    h.ctl.PrevRPM = 4000.0f;
    h.Frame(4000.0f); // standing: the wait starts
    mCar->mVel0 = bVector3(31.0f / 2.23699f, 0.0f, 0.0f);
    for (int i = 0; i < 170; ++i) // 2.8 s
        h.Frame(4000.0f);
    EXPECT_EQ(h.inputs[eCTLOUT_HYBRID_HIGH_VEL_STEADY], 0);
    for (int i = 0; i < 20; ++i)
        h.Frame(4000.0f);
    const int steady = h.inputs[eCTLOUT_HYBRID_HIGH_VEL_STEADY];
    EXPECT_EQ(steady % 983, 0) << "983 a frame";
    // The wait is over after about 180 of the 190 frames, which leaves about ten that add 983. The
    // bounds allow for rounding in the summed clock.
    EXPECT_GE(steady, 983 * 8);
    EXPECT_LE(steady, 983 * 11);
    EXPECT_GE(h.ctl.SteadyFrameCnt, 50);
    // A rise of 200 rpm a frame restarts the wait; the input falls by 196 a frame.
    float rpm = 4000.0f;
    // 200 revs a frame is over the collection's threshold of 100, so the rpm counts as changing
    // and the cruise is no longer steady.
    for (int i = 0; i < 6; ++i)
        h.Frame(rpm += 200.0f);
    EXPECT_EQ(h.inputs[eCTLOUT_HYBRID_HIGH_VEL_STEADY], steady - 196 * 6);
    EXPECT_EQ(h.inputs[eCTLOUT_HYBRID_DELTA_RPM], 3000 * 6) << "toward full, 3000 a frame";
    mCar->mDriveline.mClutchPos = 0.5f; // the clutch out: the input keeps its value
    h.Frame(rpm += 200.0f);
    EXPECT_EQ(h.inputs[eCTLOUT_HYBRID_DELTA_RPM], 3000 * 6);
    SndBase::m_fRunningTime = savedRun;
}

TEST_F(Drivetrain, AHybridWithoutAttributesOrThresholdsKeepsWhatItHas) {
    {
        HybridRig h(&*mCar, "hyb");
        // Taken away after InitSFX, so the update itself has to notice it. 1234 and 1.0 are marks
        // that any work done in the frame would overwrite.
        h.state.mEngineInfo = nullptr;
        h.ctl.m_EngVolDARU = 1234;
        h.ctl.PrevRPM = 1.0f;
        h.Frame(6000.0f);
        EXPECT_EQ(h.ctl.m_EngVolDARU, 1234);
        EXPECT_EQ(h.ctl.PrevRPM, 1.0f) << "no update at all";
    }
    HybridRig h(&*mCar, "hyb0"); // thresholds of 0
    // With a threshold of 0 the share would be a division by zero, so both shares keep their
    // earlier values and the mix stays finite.
    h.ctl.PercentOfAccelThreshold = 0.25f;
    h.ctl.PercentOfDecelThreshold = 0.75f;
    h.Frame(6000.0f);
    EXPECT_EQ(h.ctl.PercentOfAccelThreshold, 0.25f);
    EXPECT_EQ(h.ctl.PercentOfDecelThreshold, 0.75f);
    EXPECT_TRUE(std::isfinite(h.ctl.m_EngineMix.Daru));
}

// ---- The engine objects

TEST_F(Drivetrain, DARUEnginesTakeTheirPitchOffsetsInTurnAndPlayTheEngineControllersRpm) {
    const int saved = CARSFX_DARUEngine::sPitchOffsetCounter;
    CARSFX_DARUEngine::sPitchOffsetCounter = 0;
    // The counter is static and moves on with each engine built; destroying one does not give its
    // place back. The offsets go up in steps of 500 from -1500 to 1000 and start again, so the
    // sixth engine gets -1500.
    for (int want : {-1000, -500, 0, 500, 1000, -1500, -1000}) {
        CARSFX_DARUEngine e;
        EXPECT_EQ(e.m_iAIPitchOffset, want);
    }
    CARSFX_DARUEngine::sPitchOffsetCounter = saved;
    CARSFX_DARUEngine e;
    EXPECT_EQ(e.GetController(0), SFXCTL_ENGINE);
    EXPECT_EQ(e.GetController(1), SFXCTL_3DCARPOS);
    EXPECT_EQ(e.GetController(2), -1);
    SFXCTL_Engine engine;
    e.AttachController(&engine);
    ASSERT_EQ(e.m_pEngineCtl, &engine);
    engine.mThrottle = 1.0f;
    e.SetEngineParams(); // no module yet: only the throttle is smoothed
    // Each call closes a third of the gap, 0.33 of it: from 0 to 0.33, then 0.33 x 0.67 more,
    // which makes about 0.551.
    EXPECT_NEAR(e.mThrottleSmoother, 0.33f, 1e-6f);
    e.SetEngineParams();
    EXPECT_NEAR(e.mThrottleSmoother, 0.33f + 0.67f * 0.33f, 1e-6f);
}

} // namespace
