// What the car passes and what encloses it: woosh choice, the drive-by and
// environment managers, the pre-collision woosh, the tunnel controller and
// the reverb object's sends and echo buffer.
#include <gtest/gtest.h>

#include "AttribSys/VaultFixture.hpp"
#include "AudioTestSupport.hpp"
#include "Support/ArenaChunk.hpp"
#include "Support/GameFakes.hpp"
#include "Support/TrackChunks.hpp"
#include "Support/WorldSupport.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Generated/Messages/MAudioReflection.hpp"
#include "Generated/Messages/MMiscSound.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "QivXSound/CARSFX/SFXObj_Reverb.hpp"
#include "QivXSound/CARSFX/SFXObj_Woosh.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixShape.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Tunnel.hpp"
#include "QivXSound/STICH_Playback.hpp"
#include "QivXSound/SndCamera.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_DriveBy.hpp"
#include "QivXSound/States/QivXCar.hpp"
#include "Physics/Explosion.hpp"
#include "World/EventManager.hpp"
#include "World/TrackPath.hpp"
#include "World/common/WTriggerManager.hpp"
#include "eventsys/Zodeze.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/StitchWriter.hpp"
#include "tools/lib/WorldEventWriter.hpp"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Hands the sound library its memory from the game's arena: both Alloc forms end in bMalloc and
// Free in bFree, so a block goes back to the heap it came from.
struct Blocks : Qiv::Allocator::ICoreAllocator {
    void *Alloc(size_t size, const char *, unsigned int) override {
        return bMalloc(static_cast<int>(size), 0);
    }
    // The two extra integers are dropped here, so what the library passes in them has no effect on
    // the block it gets.
    void *Alloc(size_t size, const char *n, unsigned int f, unsigned int, unsigned int) override {
        return Alloc(size, n, f);
    }
    void Free(void *p, size_t) override { bFree(p); }
};

// Mixer output 0 of a test's choosing; the inputs written kept.
class FixedMix : public Tarvel::DMixIO {
public:
    // The base class reads outputs through a pointer, aimed here at this object's own array. A
    // copy of a FixedMix would still point at the original's array.
    FixedMix() { m_pDMixOutputBlock = mOutputs; }
    // Keeps the low 16 bits: 16384 stays as it is, -1 would be stored as 65535.
    void SetOutput(int v) { mOutputs[0] = v & 0xFFFF; }
    // Indices outside 0 to 15 are dropped without a word, so a test that reads an input it
    // expected must use one inside that range.
    void SetDMixInput(int i, int v) override {
        if (i >= 0 && i < 16)
            mInputs[i] = v;
    }
    int mOutputs[16] = {32767};
    int mInputs[16] = {};
};

// Builds the sound world afresh for each test: the library on the arena, a bank of woosh stitches,
// and the drive-by and environment managers entered as in a street race. Tests then place cars
// through SndCamera's static arrays and count the states that get attached.
class WorldSounds : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        Ruri::System::Shutdown();
        // The allocator goes in after the shutdown and before Init, so that what Init allocates
        // comes from it. mAlloc is a fixture member and so outlives the Shutdown in TearDown.
        ASSERT_EQ(Ruri::System::SetAllocator(&mAlloc), 0);
        ASSERT_EQ(Ruri::System::Init(), 0);
        mRig.mRoot.m_pSTICH_Playback = new ("test stitches") cSTICH_PlayBack();
        // 90 woosh stitches named by their number.
        std::vector<StitchWriter::Stitch> stitches(WHOOSH_COUNT);
        for (size_t i = 0; i < stitches.size(); ++i) {
            stitches[i].Type = STICH_TYPE_WOOSH;
            // The index doubles as the name, which lets a test read from NameHash which entry
            // ChooseWoosh returned.
            stitches[i].NameHash = static_cast<uint32_t>(i);
            stitches[i].Refs.resize(1);
            stitches[i].Refs[0].Type = STICH_TYPE_WOOSH;
        }
        ChunkWriter w;
        StitchWriter::WriteChunk(w, stitches);
        // The writer and its bytes end with SetUp, but the stitches are used throughout the test,
        // so the chunk gets a block of its own that TearDown frees after unloading it.
        mChunk =
            static_cast<bChunk *>(bMalloc(static_cast<int>(w.Bytes().size()), bMemoryAlignmentFlags(16)));
        std::memcpy(mChunk, w.Bytes().data(), w.Bytes().size());
        ASSERT_EQ(LoaderSoundStichs(mChunk), 1);
        // The class lists are static and outlast a test. They are emptied before registering so
        // that entries do not pile up from one test to the next, and filled before the managers
        // are initialised.
        CSTATEMGR_Base::ClearClassLists();
        RegisterStates();
        RegisterSFX();
        // The static table is pointed at the fixture's own managers, so a drive-by started from a
        // car or a trigger search lands where the test can count it.
        QivXSound::m_pStateMgr[eMM_DRIVEBY] = &mDriveBy;
        QivXSound::m_pStateMgr[eMM_ENVIRONMENT] = &mEnviro;
        mDriveBy.Initialize(eMM_DRIVEBY);
        mDriveBy.EnterWorld(SND_STREETRACE);
        mEnviro.Initialize(eMM_ENVIRONMENT);
        mEnviro.EnterWorld(SND_STREETRACE);
        g_ActiveCtlStates = 0;
        SndCamera::NumPlayers = 1;
        for (int i = 0; i < SndCamera::kMaxPlayers; ++i) {
            SndCamera::m_PLayerCars[i] = nullptr;
            // Parks every player far from anything a test sets up. The fountain test relies on it:
            // player 1 alone is moved near a fountain, and player 0 must not hold a state.
            SndCamera::m_v3WorldCarPos[i] = bVector3(5000.0f, 5000.0f, 0.0f);
            SndCamera::m_WorldCarVel[i] = 0.0f;
        }
    }
    void TearDown() override {
        // The managers leave the world while the stitches are still loaded. The bank is unloaded
        // next, and its memory is freed last of the three.
        mDriveBy.ExitWorld();
        mEnviro.ExitWorld();
        UnloaderSoundStichs(mChunk);
        bFree(mChunk);
        SndCamera::NumPlayers = 0;
        for (QivXTunerCar *&c : SndCamera::m_PLayerCars)
            c = nullptr;
        TheTrackPathManager.Clear();
        Ruri::System::Shutdown();
        g_ActiveCtlStates = 0;
    }
    // With y and z at zero, the distance between two of these is the difference of their x. An id
    // of 0 does not mark an object: several trees with id 0 can play side by side.
    static stDriveByInfo Info(eDRIVE_BY_TYPE type, float x, uint32_t id = 0) {
        stDriveByInfo i;
        i.eDriveByType = type;
        i.ClosingVelocity = 30.0f;
        i.vLocation = bVector3(x, 0.0f, 0.0f);
        i.UniqueID = id;
        return i;
    }
    // An unchecked downcast; the index must be that of an existing state of the drive-by manager.
    CSTATE_DriveBy *DriveBy(int i) { return static_cast<CSTATE_DriveBy *>(mDriveBy.GetStateObj(i)); }

    Blocks mAlloc;
    AudioTest::Rig mRig;
    bChunk *mChunk = nullptr;
    CSTATEMGR_DriveBy mDriveBy;
    CSTATEMGR_Enviro mEnviro;
};

// Each row gives the counter before the call, the stitch expected and the counter after it. At 18
// m/s trees step through 57, 58 and 59; at 45 m/s the same type starts 12 further on, and 100 m/s
// adds nothing more. A counter too large for the type is brought back into range: 5 comes out as 3
// for the tunnel, 4 as 2 for the overpass.
TEST_F(WorldSounds, WooshesTakeTheirClassFromTheClosingSpeedAndShareOneVariantCounter) {
    struct Row {
        eDRIVE_BY_TYPE type;
        float speed;
        int counter, stitch, after;
    } const rows[] = {
        {DRIVE_BY_TREE, 18.0f, 0, 57, 1},        {DRIVE_BY_TREE, 18.0f, 1, 58, 2},
        {DRIVE_BY_TREE, 18.0f, 2, 59, 3},        {DRIVE_BY_TREE, 45.0f, 0, 57 + 12, 1},
        {DRIVE_BY_TREE, 100.0f, 0, 57 + 12, 1},  {DRIVE_BY_TUNNEL_IN, 0.0f, 5, 77, 3},
        {DRIVE_BY_LAMPPOST, 30.0f, 0, 9 + 6, 1}, {DRIVE_BY_CAMERA_BY, 45.0f, 7, 22, 2},
        {DRIVE_BY_BRIDGE, 45.0f, 0, 6, 1},       {DRIVE_BY_OVERPASS_IN, 0.0f, 4, 1, 2},
    };
    for (const Row &r : rows) {
        // ChooseWoosh advances the counter it is given, so it works on a copy and the row stays as
        // written.
        int counter = r.counter;
        const SND_Stich *s = ChooseWoosh(r.type, WooshIntensity(r.speed), counter);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(static_cast<int>(s->NameHash), r.stitch) << r.type << " at " << r.speed;
        EXPECT_EQ(counter, r.after) << r.type;
    }
    EXPECT_EQ(WooshIntensity(18.0f), 0);
    // 0.99 of 127 is 125.73, and the fraction is cut off.
    EXPECT_EQ(WooshIntensity(45.0f), 125) << "0.99 of 127";
}

TEST_F(WorldSounds, DriveByStatesRefuseRepeatsAndAreStolenByEqualOrHigherTypes) {
    // The lamppost takes state 0, the AI car state 1, the tree at 30 state 2 and the three trees
    // after it states 3 to 5. The two refused offers take none, which is why six are attached and
    // the later steals can be told apart by index.
    ASSERT_TRUE(mDriveBy.Offer(Info(DRIVE_BY_LAMPPOST, 10.0f)));
    EXPECT_FALSE(mDriveBy.Offer(Info(DRIVE_BY_LAMPPOST, 10.3f))) << "within 0.5 of a playing one";
    ASSERT_TRUE(mDriveBy.Offer(Info(DRIVE_BY_AI_CAR, 20.0f, 77)));
    EXPECT_FALSE(mDriveBy.Offer(Info(DRIVE_BY_AI_CAR, 30.0f, 77))) << "the same object";
    EXPECT_TRUE(mDriveBy.Offer(Info(DRIVE_BY_TREE, 30.0f, 77))) << "another type of the same id";
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(mDriveBy.Offer(Info(DRIVE_BY_TREE, 40.0f + 10.0f * static_cast<float>(i))));
    ASSERT_EQ(mDriveBy.GetAttachedStateCount(), 6);
    // A tree steals only a tree or unknown: the first tree, state 2.
    ASSERT_TRUE(mDriveBy.Offer(Info(DRIVE_BY_TREE, 100.0f)));
    EXPECT_EQ(DriveBy(2)->m_DriveByInfo.vLocation.x, 100.0f);
    // The lamppost comes first in the list but was passed over, so the steal goes by type before
    // it goes by order.
    EXPECT_EQ(DriveBy(0)->m_DriveByInfo.eDriveByType, DRIVE_BY_LAMPPOST);
    // Staging steals the first state whatever it plays.
    ASSERT_TRUE(mDriveBy.Offer(Info(DRIVE_BY_STAGING, 200.0f)));
    EXPECT_EQ(DriveBy(0)->m_DriveByInfo.eDriveByType, DRIVE_BY_STAGING);
    // Paused, nothing starts.
    g_ActiveCtlStates = 1;
    // The same type stole a state a moment ago, so the refusal comes from the control state and
    // not from a lack of states.
    EXPECT_FALSE(mDriveBy.Offer(Info(DRIVE_BY_STAGING, 300.0f)));
}

TEST_F(WorldSounds, ADriveByWooshTriggersItsMixWithTheIntensity) {
    FixedMix mix;
    // The mix has to be connected before the offer, because the trigger inputs are written as the
    // state starts. The offer lands in state 0, the first free one.
    DriveBy(0)->GetHeadSFXOBJ()->SetDMixIOPtr(&mix);
    stDriveByInfo info = Info(DRIVE_BY_CAMERA_BY, 10.0f);
    info.ClosingVelocity = 30.0f;
    ASSERT_TRUE(mDriveBy.Offer(info));
    const int intensity = WooshIntensity(30.0f);
    ASSERT_GT(intensity, 0);
    // The intensity runs up to 127; times 256 it spans nearly the mixer's range, 127 giving 32512.
    EXPECT_EQ(mix.mInputs[TRIG_WOOSH_INTENSITY], intensity * 256);
    EXPECT_EQ(mix.mInputs[TRIG_WOOSH_EVENT], 32767);
    EXPECT_EQ(mix.mInputs[TRIG_WOOSH_CAMERA_BY], 32767);
    DriveBy(0)->GetHeadSFXOBJ()->ProcessUpdate();
    EXPECT_EQ(mix.mInputs[TRIG_WOOSH_EVENT], 0) << "for the frame it starts";
    // The mix is a local of this test while the state lives on until TearDown, so the state is
    // detached and its pointer cleared before the mix goes away.
    DriveBy(0)->Detach();
    DriveBy(0)->GetHeadSFXOBJ()->SetDMixIOPtr(nullptr);
}

// The limit is on straight distance, not on each axis: (8, 8) is 11.3 m away and counts, (9, 9) is
// 12.7 m and does not, nor does 12.5 m along x. The relative speed needed lies between 14 and 16
// m/s.
TEST_F(WorldSounds, AnAICarPassingCloselyAndFastIsOneDriveBy) {
    QivX_CarState player(nullptr, Sound::CONTEXT_PLAYER, 1, false, HSIMABLE{});
    QivX_CarState ai(nullptr, Sound::CONTEXT_AIRACER, 2, false, HSIMABLE{});
    QivXTunerCar playerState;
    playerState.m_pCar = &player;
    SndCamera::m_PLayerCars[0] = &playerState;
    QivXAITunerCar aiState;
    aiState.m_pCar = &ai;
    struct Row {
        float dx, dy, relative;
        int drivebys;
    } const rows[] = {{11.0f, 0.0f, 16.0f, 1}, {0.0f, 11.0f, 16.0f, 1}, {12.5f, 0.0f, 16.0f, 0},
                      {8.0f, 8.0f, 20.0f, 1},  {9.0f, 9.0f, 20.0f, 0},  {11.0f, 0.0f, 14.0f, 0}};
    for (const Row &r : rows) {
        // Leaving and entering again empties the states, so a drive-by from the row before is
        // neither counted nor the cause of a refusal.
        mDriveBy.ExitWorld();
        mDriveBy.EnterWorld(SND_STREETRACE);
        player.mMatrix.v3 = bVector4(100.0f, 0.0f, 0.0f, 1.0f);
        ai.mMatrix.v3 = bVector4(100.0f + r.dx, r.dy, 0.0f, 1.0f);
        // Both cars move along x with the AI car at 10 m/s, so the difference of their velocities
        // is the row's relative speed.
        player.mVel0 = bVector3(r.relative + 10.0f, 0.0f, 0.0f);
        ai.mVel0 = bVector3(10.0f, 0.0f, 0.0f);
        aiState.UpdatAIDriveBy(0.016f);
        // A second update with the cars still close must not add a state: the count stays at one.
        aiState.UpdatAIDriveBy(0.016f);
        EXPECT_EQ(mDriveBy.GetAttachedStateCount(), r.drivebys)
            << r.dx << ", " << r.dy << " at " << r.relative;
        if (r.drivebys) {
            EXPECT_EQ(DriveBy(0)->m_DriveByInfo.eDriveByType, DRIVE_BY_AI_CAR);
        }
    }
}

TEST_F(WorldSounds, AFountainWithin70mOfEitherPlayerHoldsAState) {
    SndCamera::NumPlayers = 2;
    const bVector3 &f = gFountainPositions[2];
    SndCamera::m_v3WorldCarPos[1] = bVector3(f.x + 69.9f, f.y, f.z);
    mEnviro.UpdateParams(0.016f);
    // The state is looked up by the address of the fountain's table entry, so this has to be the
    // element itself and not a copy of its position.
    CSTATE_Base *s = mEnviro.GetStateObj(static_cast<void *>(&gFountainPositions[2]));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(mEnviro.GetAttachedStateCount(), 1);
    // 20 cm further out, past the 70 m, the next update lets the state go.
    SndCamera::m_v3WorldCarPos[1] = bVector3(f.x + 70.1f, f.y, f.z);
    mEnviro.UpdateParams(0.016f);
    EXPECT_EQ(mEnviro.GetAttachedStateCount(), 0);
    EXPECT_EQ(gFountainPositions[0].x, -2090.0f);
    EXPECT_EQ(gFountainPositions[1].z, 18.0f);
}

TEST_F(WorldSounds, ThePreCollisionWooshStartsForItsPlayerAndFadesOnAHitOrAfterAWhile) {
    // The car's number, 42, differs from its player index, 0, on purpose: barrier warnings are
    // addressed by player index, while the hit carries the car's number.
    QivX_CarState car(nullptr, Sound::CONTEXT_PLAYER, 42, false, HSIMABLE{});
    AudioTest::State state;
    state.m_InstNum = 0;
    state.m_pCar = &car;
    CARSFX_PreColWoosh woosh;
    woosh.SetupSFX(&state);
    woosh.InitSFX();
    MAudioReflection(1, 5.0f, false).Send(EventSys::Hash32("FRONT_BARRIER"));
    // The message reached the object but named index 1, and this state is instance 0.
    EXPECT_FALSE(woosh.bGoingToCollide) << "player 2's warning";
    MAudioReflection(0, 5.0f, false).Send(EventSys::Hash32("FRONT_BARRIER"));
    ASSERT_TRUE(woosh.bGoingToCollide);
    // The woosh itself starts in the update after the warning, not in the message handler.
    woosh.UpdateParams(0.1f);
    ASSERT_NE(woosh.m_pWoosh, nullptr);
    woosh.ProcessUpdate();
    // The hit within 0.4 s cuts it with a 130 ms fade.
    MAudioReflection(42, 0.0f, false).Send(EventSys::Hash32("FRONT_BARRIER_HIT"));
    EXPECT_TRUE(woosh.bBailOnAll);
    EXPECT_FALSE(woosh.bGoingToCollide);
    woosh.UpdateParams(0.065f);
    // 65 ms is half of the 130 ms fade, so the level is halfway down and the woosh still exists.
    // The next 70 ms pass the end, and it is released.
    EXPECT_NEAR(woosh.WooshFadeOut.GetValue(), 0.5f, 0.02f);
    EXPECT_NE(woosh.m_pWoosh, nullptr);
    woosh.UpdateParams(0.07f);
    EXPECT_EQ(woosh.m_pWoosh, nullptr);
    // Warned again before the reset time is out: nothing; after it, a woosh
    // that a warning lasting past 0.4 s fades by itself.
    MAudioReflection(0, 5.0f, false).Send(EventSys::Hash32("FRONT_BARRIER"));
    EXPECT_FALSE(woosh.bGoingToCollide);
    // Only 0.135 s had gone by since the hit when the warning was refused; with this step it is
    // 0.435 s and the next warning is taken.
    woosh.UpdateParams(0.3f);
    MAudioReflection(0, 5.0f, false).Send(EventSys::Hash32("FRONT_BARRIER"));
    ASSERT_TRUE(woosh.bGoingToCollide);
    int frames = 0;
    // The warning is repeated every frame and no hit comes. Steps of 0.1 s reach 0.4 s at the
    // fourth, so the fourth or fifth ends it, depending on rounding. The cap of 100 ends the loop
    // if it never does.
    while (woosh.bGoingToCollide && frames < 100) {
        MAudioReflection(0, 5.0f, false).Send(EventSys::Hash32("FRONT_BARRIER"));
        woosh.UpdateParams(0.1f);
        woosh.ProcessUpdate();
        ++frames;
    }
    EXPECT_GE(frames, 4) << "past 0.4 s";
    EXPECT_LE(frames, 5);
    EXPECT_TRUE(woosh.bBailOnAll);
}

// The trigger search ahead of player 1's car on a drivable section with a
// sound trigger 3 m round (20, 7, 1): at 5 m/s and more the point 0.15 s
// ahead meets it and its kind names the drive-by.
TEST_F(WorldSounds, TriggerDriveBysNeedFiveMetresASecondAndTakeTheTriggersKind) {
    trackw::VisibleSections v;
    // The section spans x from -10 to 200 and y from -20 to 20, so the car at (19, 7) and the
    // trigger at (20, 7) both lie in it.
    v.Boundaries.push_back(SquareBoundary(101, -10, -20, 200, 20));
    v.Drivables.push_back({101, {101}});
    ChunkWriter sectionBytes;
    trackw::WriteVisibleSections(sectionBytes, v);
    LoadedTrackChunks sections(sectionBytes);
    emEventManagerInit();
    // The kind is matched by hash. OVERPASS plays as a bridge, and a kind without a drive-by of
    // its own falls back to the lamppost.
    struct Row {
        const char *kind;
        float speed;
        int type; // -1: nothing plays
    } const rows[] = {{"TREE", 5.0f, DRIVE_BY_TREE},
                      {"TREE", 4.9f, -1},
                      {"OVERPASS", 6.0f, DRIVE_BY_BRIDGE},
                      {"STAGING", 6.0f, DRIVE_BY_STAGING},
                      {"LAMPPOST", 6.0f, DRIVE_BY_LAMPPOST},
                      {"TRAFFIC_LIGHT", 6.0f, DRIVE_BY_LAMPPOST},
                      {"A_KIND_OF_ITS_OWN", 6.0f, DRIVE_BY_LAMPPOST}};
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message() << r.kind << " at " << r.speed);
        EventTriggerPackSource src;
        src.Section = 101;
        src.Triggers = {MakeEventTrigger(TRIGGER_EVENT_SOUND, 20.0f, 7.0f, 1.0f, 3.0f, bStringHash(r.kind))};
        ChunkWriter w;
        WriteEventTriggerPack(w, src);
        ArenaChunk pack(w.Bytes());
        ASSERT_EQ(LoaderEventManager(pack.Chunk()), 1);
        mDriveBy.ExitWorld();
        mDriveBy.EnterWorld(SND_STREETRACE);
        SndCamera::NumPlayers = 1;
        SndCamera::m_v3WorldCarPos[0] = bVector3(19.0f, 7.0f, 1.0f);
        // At 5 m/s the point 0.15 s ahead is x = 19.75, well inside the 3 m trigger. At 4.9 m/s it
        // is 19.735 and just as far inside, so that row fails on speed alone.
        SndCamera::m_v3WorldCarVel[0] = bVector3(r.speed, 0.0f, 0.0f);
        SndCamera::m_WorldCarVel[0] = r.speed;
        mDriveBy.UpdateParams(0.016f);
        EXPECT_EQ(mDriveBy.GetAttachedStateCount(), r.type < 0 ? 0 : 1);
        // EXPECT does not stop the test, so the count is checked again before state 0 is read.
        if (r.type >= 0 && mDriveBy.GetAttachedStateCount() == 1) {
            const stDriveByInfo &info = DriveBy(0)->m_DriveByInfo;
            EXPECT_EQ(info.eDriveByType, r.type);
            EXPECT_EQ(info.vLocation.x, 20.0f);
            EXPECT_EQ(info.vLocation.y, 7.0f);
            EXPECT_EQ(info.ClosingVelocity, r.speed);
            // Triggers carry no id, so the repeat below is refused by place: same type, within 0.5
            // of the one playing.
            EXPECT_EQ(info.UniqueID, 0u);
            // The next frame the same trigger is met again: it already sounds.
            mDriveBy.UpdateParams(0.016f);
            EXPECT_EQ(mDriveBy.GetAttachedStateCount(), 1);
        }
        // Unloaded inside the loop, before the pack's memory goes out of scope and before the next
        // row loads its own trigger.
        UnloaderEventManager(pack.Chunk());
    }
    mDriveBy.ExitWorld();
    mDriveBy.EnterWorld(SND_STREETRACE);
}

// A knockable object of the world: a model with a smackable's attributes,
// found by its handle, with a trigger of its own the car's search meets.
class WooshModel : public Fakes::Model {
public:
    // The collection is borrowed from the loaded vault, which must stay loaded as long as the
    // model is used.
    WooshModel(UCOM::Object *o, Fakes::Log &log, const Attrib::Collection *c)
        : Fakes::Model(o, log), mCollection(c) {}
    const Attrib::Collection *GetAttributes() const override { return mCollection; }
    const Attrib::Collection *mCollection;
};

struct Smackable : UCOM::Object {
    // The attributes are looked up as the object is built, so the vault must already be loaded.
    // The test asserts that a collection was found.
    Smackable(Fakes::Log &log, const char *collection)
        : mModel(this, log,
                 Attrib::FindCollection(Attrib::StringToKey("smackable"), Attrib::StringToKey(collection))) {}
    // Upright or knocked over (lying on its side), at a base-frame point.
    void Place(const bVector3 &at, bool upright) {
        // In the simulation's frame y is up. Identity keeps the model's own y axis upright; the
        // knocked-over matrix turns that axis to lie along x. A bin placed at (8, 8, 0) ends up at
        // (-8, 0, 8) here.
        UMath::Matrix4 m = UMath::Matrix4::kIdentity;
        if (!upright) {
            m.v0 = UMath::Vector4(0, 1, 0, 0);
            m.v1 = UMath::Vector4(1, 0, 0, 0);
        }
        // The base-frame point (x, y, z) is the simulation's (-y, z, x).
        m.v3 = UMath::Vector4(-at.y, at.z, at.x, 1);
        // The model and its trigger get the same matrix, so the search that meets the trigger
        // finds the model in the same place.
        mModel.mTransform = m;
        mTrigger = std::make_unique<SmackableTrigger>(mModel.GetInstanceHandle(), m,
                                                      UMath::Vector3(0.5f, 1, 0.5f), 0);
    }
    WooshModel mModel;
    // Declared after the model and so destroyed before it: the trigger holds the model's handle.
    std::unique_ptr<SmackableTrigger> mTrigger;
};

// The bin and the bench differ only in IsWooshable, so the bench's silence can come from nothing
// but that flag.
const char kSmackables[] = "vault smackables\ntype int 4 i32\n"
                           "class smackable\nfield IsWooshable int\nfield WooshType int\n"
                           "collection smackable bin\nIsWooshable 1\nWooshType 2\n"
                           "collection smackable bench\nIsWooshable 0\nWooshType 2\n";

// The smackable search around player 1's car at the origin, its camera 1.5 m
// up looking along x (the point it hears knocked objects at is (2, 0, 1.5)):
// fast enough, an upright bin within 12 m plays its own woosh type, a
// knocked one near the camera's point the camera's woosh.
TEST_F(WorldSounds, SmackablesAroundTheCarWooshWhenItIsFastEnough) {
    CountingGC gc;
    LoadedVault vault = Load(kSmackables, gc);
    ASSERT_TRUE(vault.mOk);
    {
        // The inner block makes the world go away before the vault is unloaded below.
        LoadedWorld world(PlaneWorld(200.0f, "default"));
        WTriggerManager::Init();
        ASSERT_NE(WTriggerManager::fgTriggerManager, nullptr);
        // A knocked bin is measured from the camera's point: 3 m away plays, 4.5 m does not. An
        // upright one is measured from the car: (8, 8) is 11.3 m away and plays, (9, 9) is 12.7 m
        // and does not. In both cases 10 m/s is enough and 9.9 is not, and a hidden model is
        // passed over.
        struct Row {
            const char *collection;
            bVector3 at;
            bool upright, hidden;
            float speed;
            int type; // -1: nothing plays
        } const rows[] = {
            {"bin", bVector3(2.0f, 3.0f, 1.5f), false, false, 10.0f, DRIVE_BY_CAMERA_BY},
            {"bin", bVector3(2.0f, 3.0f, 1.5f), false, false, 9.9f, -1},
            {"bin", bVector3(2.0f, 4.5f, 1.5f), false, false, 30.0f, -1},
            {"bin", bVector3(2.0f, 3.0f, 1.5f), false, true, 30.0f, -1},
            {"bin", bVector3(8.0f, 8.0f, 0.0f), true, false, 10.0f, DRIVE_BY_LAMPPOST},
            {"bin", bVector3(9.0f, 9.0f, 0.0f), true, false, 10.0f, -1},
            {"bin", bVector3(9.0f, 0.0f, 0.0f), true, false, 9.9f, -1},
            {"bench", bVector3(2.0f, 3.0f, 1.5f), false, false, 30.0f, -1},
        };
        Fakes::Log log;
        for (const Row &r : rows) {
            SCOPED_TRACE(::testing::Message()
                         << r.collection << " at (" << r.at.x << ", " << r.at.y << ") speed " << r.speed);
            mDriveBy.ExitWorld();
            mDriveBy.EnterWorld(SND_STREETRACE);
            // Lives for one row, so the search never meets the object of an earlier row.
            Smackable object(log, r.collection);
            ASSERT_NE(object.mModel.mCollection, nullptr);
            object.Place(r.at, r.upright);
            object.mModel.mHidden = r.hidden;
            SndCamera::NumPlayers = 1;
            SndCamera::m_v3WorldCarPos[0] = bVector3(0.0f, 0.0f, 0.0f);
            SndCamera::m_WorldCarPos[0] = bVector2(0.0f, 0.0f);
            SndCamera::m_v3WorldCarVel[0] = bVector3(r.speed, 0.0f, 0.0f);
            SndCamera::m_WorldCarVel[0] = r.speed;
            SndCamera::m_CurCamPos[0] = bVector3(0.0f, 0.0f, 1.5f);
            SndCamera::m_CurCamDir[0] = bVector3(1.0f, 0.0f, 0.0f);
            TestAllSmackablesForWhoosh();
            // An ASSERT here, as state 0 is read next and must be attached.
            ASSERT_EQ(mDriveBy.GetAttachedStateCount(), r.type < 0 ? 0 : 1);
            if (r.type >= 0) {
                // The upright bin's WooshType 2 comes out as the lamppost. The knocked bin has the
                // same WooshType, yet plays the camera's woosh.
                EXPECT_EQ(DriveBy(0)->m_DriveByInfo.eDriveByType, r.type);
                // The handle serves as the id, so a second search finds the same object already
                // playing and starts nothing.
                EXPECT_EQ(DriveBy(0)->m_DriveByInfo.UniqueID,
                          static_cast<uint32_t>(object.mModel.GetInstanceHandle()));
                EXPECT_FLOAT_EQ(DriveBy(0)->m_DriveByInfo.vLocation.y, r.at.y);
                // The same object again: it already sounds.
                TestAllSmackablesForWhoosh();
                EXPECT_EQ(mDriveBy.GetAttachedStateCount(), 1);
            }
        }
        mDriveBy.ExitWorld();
        mDriveBy.EnterWorld(SND_STREETRACE);
    }
    Unload(vault);
}

// Zone records for the track path: each a box of four corners.
struct ZoneSpec {
    // The zone covers a car at or above its elevation no longer once the car is higher: at
    // elevation 5 a car at height 4 is inside, one at 6 is not.
    eTrackPathZoneType type;
    float x0, y0, x1, y1, elevation;
    // Copied into VisitInfo. A dynamic zone with 1 here does not enclose the car, one with 0 does.
    int16_t visit;
};

// Adds a player's car, the tunnel controller wired to a FixedMix, and a listener that records the
// controller's announcements. Tests lay out zones, put the car somewhere with Drive and look at
// what the controller decided.
class Tunnel : public WorldSounds {
protected:
    void SetUp() override {
        WorldSounds::SetUp();
        mCar = new QivX_CarState(nullptr, Sound::CONTEXT_PLAYER, 7, false, HSIMABLE{});
        mCar->mSimUpdating = true;
        mState.m_InstNum = 0;
        mState.m_pCar = mCar;
        mCtl.SetupSFX(&mState);
        // Connected before the first update, so that whatever the controller writes to the mixer
        // lands in mMix.
        mCtl.SetDMixIOPtr(&mMix);
        mCtl.InitSFX();
        mMisc = Zodeze::Handler::MemberHandler<MMiscSound, Tunnel>(this, &Tunnel::OnMisc)
                    ._AddToPort(EventSys::Hash32("TunnelUpdate"));
    }
    void TearDown() override {
        // The handler calls back into this fixture, so it is removed before anything it could
        // reach is torn down.
        Zodeze::Handler::Destroy(mMisc);
        delete mCar;
        bFree(mZones);
        WorldSounds::TearDown();
    }
    // Keeps the order as well as the values: 1 for going in, 0 for coming out.
    void OnMisc(const MMiscSound &m) { mHeard.push_back(m.fSoundID); }
    // Lays the zones out as one packed block, each header followed directly by its corners. Call
    // it at most once in a test: mZones remembers one block for TearDown to free.
    void Zones(std::vector<ZoneSpec> specs) {
        // The 32 bytes are four corners of two floats each.
        const int size = static_cast<int>(specs.size() * (sizeof(TrackPathZone) + 32));
        mZones = static_cast<uint8_t *>(bMalloc(size, bMemoryAlignmentFlags(16)));
        // Fields not set below must read as zero.
        std::memset(mZones, 0, static_cast<size_t>(size));
        uint8_t *at = mZones;
        for (const ZoneSpec &s : specs) {
            auto *z = reinterpret_cast<TrackPathZone *>(at);
            z->Type = s.type;
            z->Elevation = s.elevation;
            z->VisitInfo = s.visit;
            z->NumPoints = 4;
            // This size is also the step from one record to the next, so it has to match the 32
            // bytes of corners written after the header.
            z->MemoryImageSize = static_cast<int16_t>(sizeof(TrackPathZone) + 32);
            z->BBoxMin = bVector2(s.x0, s.y0);
            z->BBoxMax = bVector2(s.x1, s.y1);
            z->Position = bVector2((s.x0 + s.x1) / 2, (s.y0 + s.y1) / 2);
            auto *p = reinterpret_cast<bVector2 *>(z + 1);
            // The corners go round the box in order; swapping two of them would make the outline
            // cross itself.
            p[0] = bVector2(s.x0, s.y0);
            p[1] = bVector2(s.x1, s.y0);
            p[2] = bVector2(s.x1, s.y1);
            p[3] = bVector2(s.x0, s.y1);
            at += z->MemoryImageSize;
        }
        ASSERT_TRUE(TheTrackPathManager.SetZones(reinterpret_cast<TrackPathZone *>(mZones), size));
    }
    // Sets the car down facing along x and runs the controller in steps of 0.05 s. The car does
    // not move between steps: 20 frames are one second spent at the same point.
    void Drive(float x, float z = 0.0f, float speed = 30.0f, int frames = 1) {
        mCar->mMatrix.v0 = bVector4(1.0f, 0.0f, 0.0f, 0.0f);
        mCar->mMatrix.v3 = bVector4(x, 0.0f, z, 1.0f);
        mCar->mVel0 = bVector3(speed, 0.0f, 0.0f);
        mCar->mFWSpeed = speed;
        for (int i = 0; i < frames; ++i)
            mCtl.UpdateParams(0.05f);
    }
    QivX_CarState *mCar = nullptr;
    AudioTest::State mState;
    SFXCTL_Tunnel mCtl;
    FixedMix mMix;
    Zodeze::HHANDLER mMisc{};
    std::vector<int> mHeard;
    uint8_t *mZones = nullptr;
};

TEST_F(Tunnel, EnteringAndLeavingSwitchTheReverbAndAnnounceIt) {
    Zones({{TRACK_PATH_ZONE_TUNNEL, 100.0f, -10.0f, 200.0f, 10.0f, 0.0f, 0}});
    // One second outside any zone, enough for the opening change of reverb to finish.
    Drive(0.0f, 0.0f, 30.0f, 20);
    EXPECT_EQ(mCtl.m_ReverbType, RVRB_CITYOPEN) << "the first update chooses the city";
    Drive(150.0f);
    EXPECT_EQ(mHeard, std::vector<int>{1});
    // The target switches in the frame the car goes in; m_ReverbType follows only after the change
    // has run, here within the next second.
    EXPECT_EQ(mCtl.m_TargetType, RVRB_SIMPLE_TUNNEL);
    Drive(150.0f, 0.0f, 30.0f, 20);
    EXPECT_EQ(mCtl.m_ReverbType, RVRB_SIMPLE_TUNNEL);
    EXPECT_EQ(mMix.mInputs[eCTLOUT_TUNNEL_IN_TUNNEL], 0) << "outputs come with UpdateMixerOutputs";
    mCtl.UpdateMixerOutputs();
    EXPECT_EQ(mMix.mInputs[eCTLOUT_TUNNEL_IN_TUNNEL], 32767);
    EXPECT_EQ(mMix.mInputs[eCTLOUT_TUNNEL_IN_UNDER_ANY], 32767);
    Drive(250.0f);
    EXPECT_EQ((std::vector<int>{1, 0}), mHeard);
    Drive(250.0f, 0.0f, 30.0f, 20);
    EXPECT_EQ(mCtl.m_ReverbType, RVRB_CITYOPEN);
}

TEST_F(Tunnel, OnlyZonesOverTheCarEnclose) {
    Zones({{TRACK_PATH_ZONE_TUNNEL, 100.0f, -10.0f, 200.0f, 10.0f, 5.0f, 0},
           {TRACK_PATH_ZONE_DYNAMIC, 300.0f, -10.0f, 400.0f, 10.0f, 0.0f, 1},
           {TRACK_PATH_ZONE_DYNAMIC, 500.0f, -10.0f, 600.0f, 10.0f, 0.0f, 0}});
    struct Row {
        float x, z;
        bool inside;
    } const rows[] = {
        {150.0f, 4.0f, true}, {150.0f, 6.0f, false}, {350.0f, 0.0f, false}, {550.0f, 0.0f, true}};
    for (const Row &r : rows) {
        // At speed 0 the point looked at ahead of the car is the car itself, so only its position
        // and height decide.
        Drive(r.x, r.z, 0.0f);
        EXPECT_EQ(mCtl.m_bIsInTunnel, r.inside) << r.x << " at height " << r.z;
    }
}

TEST_F(Tunnel, EntryWooshesNeedSpeedAndThreeSecondsPerTunnel) {
    Zones({{TRACK_PATH_ZONE_TUNNEL, 100.0f, -10.0f, 200.0f, 10.0f, 0.0f, 0},
           {TRACK_PATH_ZONE_TUNNEL, 210.0f, -10.0f, 300.0f, 10.0f, 0.0f, 0}});
    // Counts attached tunnel-entry wooshes only, so drive-bys of other types do not disturb the
    // numbers.
    auto entries = [&] {
        int n = 0;
        for (int i = 0; i < CSTATEMGR_DriveBy::kNumStates; ++i)
            n += DriveBy(i)->IsAttached() && DriveBy(i)->m_DriveByInfo.eDriveByType == DRIVE_BY_TUNNEL_IN;
        return n;
    };
    // Below about 18.3 m/s no woosh (0.4 s ahead is inside the tunnel).
    Drive(95.0f, 0.0f, 18.2f);
    // 0.4 s at 18.2 m/s reaches x = 102.28, already inside, so it is the speed that holds the
    // woosh back.
    EXPECT_FALSE(mCtl.bPlayDriveBy);
    Drive(90.0f, 0.0f, 45.0f);
    // From 90 the point ahead is 90 + 0.4 * 45 = 108, inside the first tunnel while the car is
    // still outside it.
    EXPECT_TRUE(mCtl.bPlayDriveBy);
    EXPECT_FLOAT_EQ(mCtl.m_fIntensity, 1.0f);
    EXPECT_EQ(entries(), 1);
    // The same tunnel again within 3 s: nothing, even with a state free.
    mDriveBy.ExitWorld();
    mDriveBy.EnterWorld(SND_STREETRACE);
    // Ten frames are 0.5 s; the fifty after them bring the total since the first woosh to 3 s,
    // when the tunnel may play again.
    Drive(90.0f, 0.0f, 45.0f, 10);
    EXPECT_EQ(entries(), 0);
    Drive(90.0f, 0.0f, 45.0f, 50);
    EXPECT_EQ(entries(), 1) << "after 3 s";
    // Another tunnel may play at once.
    Drive(205.0f, 0.0f, 45.0f);
    // From 205 the point ahead is 223, in the second tunnel. It plays although the first has just
    // played, so the wait is kept per tunnel.
    EXPECT_EQ(entries(), 2);
}

TEST_F(Tunnel, OcclusionIsTestedOnlyForOnePlayerAndAcrossZoneKinds) {
    mCar->mContext = Sound::CONTEXT_AIRACER;
    Zones({{TRACK_PATH_ZONE_TUNNEL, 100.0f, -10.0f, 200.0f, 10.0f, 0.0f, 0}});
    // A static, so it is put back to 0 at the end of the test; otherwise later tests would start
    // with a player in a tunnel.
    SFXCTL_Tunnel::m_PlayerZoneType = TRACK_PATH_ZONE_TUNNEL;
    // Starts as true so that both outcomes show: with two players it stays, with one player in the
    // same kind of zone it is cleared.
    mCtl.IsOccluded = true;
    SndCamera::NumPlayers = 2;
    Drive(0.0f, 0.0f, 10.0f, 30);
    EXPECT_TRUE(mCtl.IsOccluded) << "no tests with two players";
    SndCamera::NumPlayers = 1;
    Drive(150.0f, 0.0f, 10.0f, 30);
    EXPECT_FALSE(mCtl.IsOccluded) << "the player's zone kind";
    SFXCTL_Tunnel::m_PlayerZoneType = static_cast<eTrackPathZoneType>(0);
}

TEST_F(Tunnel, OffsetsAndTheMixScaleTheWetSends) {
    Drive(0.0f, 0.0f, 10.0f, 30);
    mCtl.m_ReverbType = RVRB_HILLS;
    // An offset is ignored while a fade runs, so both flags are cleared before the first call;
    // setting one again below shows the target staying put.
    mCtl.bFadingOut = mCtl.bFadingIn = false;
    mCtl.AdjustReverbOffset(-500);
    // The -500 offset lands at -2100 hundredths of a decibel, so the hills start from -1600 for
    // both sends.
    EXPECT_FLOAT_EQ(mCtl.m_CurWetSlivraTarget, JyxMixShape::GetFloatFromHundredthsdB(-2100));
    EXPECT_FLOAT_EQ(mCtl.m_CurWetDaruTarget, JyxMixShape::GetFloatFromHundredthsdB(-2100));
    mCtl.bFadingOut = true;
    mCtl.AdjustReverbOffset(0);
    EXPECT_FLOAT_EQ(mCtl.m_CurWetSlivraTarget, JyxMixShape::GetFloatFromHundredthsdB(-2100))
        << "not while fading";
    // The reverb object halves the wet sends at a mix output of 16384.
    SFXObj_Reverb reverb;
    FixedMix half;
    // About half of 32767, the full output: 20000 becomes 10000 and 1000 becomes 500.
    half.SetOutput(16384);
    reverb.SetDMixIOPtr(&half);
    reverb.AttachController(&mCtl);
    ASSERT_EQ(reverb.m_pTunnelCtl, &mCtl);
    reverb.Enable();
    mCtl.m_SlivraWetVol = 20000;
    mCtl.m_DARUWetVol = 1000;
    reverb.UpdateParams(0.016f);
    EXPECT_EQ(mCtl.m_SlivraWetVol, 10000);
    EXPECT_EQ(mCtl.m_DARUWetVol, 500);
    reverb.Destroy();
}

// The buffer is static and comes with the reverb object. Blocks are handed out one after another,
// and the position returns to the start only when every block is back.
TEST_F(WorldSounds, TheEchoBufferLendsFourBlocksAndRewindsOnlyWhenAllAreBack) {
    SFXObj_Reverb reverb;
    ASSERT_NE(SFXObj_Reverb::m_EchoBuffer, nullptr);
    char *base = SFXObj_Reverb::m_EchoBuffer;
    void *a = SFXObj_Reverb::AllocReverbBuffer("a", 10);
    void *b = SFXObj_Reverb::AllocReverbBuffer("b", 100);
    EXPECT_EQ(a, base);
    // The first block used 10 bytes; the next start is rounded up from 10 to 16.
    EXPECT_EQ(b, base + 16) << "started on a 16-byte boundary";
    void *c = SFXObj_Reverb::AllocReverbBuffer("c", 16);
    void *d = SFXObj_Reverb::AllocReverbBuffer("d", 16);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(SFXObj_Reverb::AllocReverbBuffer("e", 16), nullptr) << "a fifth block";
    // An address inside the buffer that was not lent is turned down with 0, and the lent blocks
    // stay as they were.
    EXPECT_EQ(SFXObj_Reverb::FreeReverbBuffer(base + 1), 0);
    EXPECT_EQ(SFXObj_Reverb::FreeReverbBuffer(a), 1);
    // One of the four places is free again, but the space is not reused while b, c and d are out.
    EXPECT_EQ(SFXObj_Reverb::AllocReverbBuffer("f", 16), nullptr) << "blocked while others are out";
    SFXObj_Reverb::FreeReverbBuffer(b);
    SFXObj_Reverb::FreeReverbBuffer(c);
    SFXObj_Reverb::FreeReverbBuffer(d);
    EXPECT_EQ(SFXObj_Reverb::AllocReverbBuffer("g", 16), base) << "rewound";
    SFXObj_Reverb::FreeReverbBuffer(base);
    // With 10 bytes used, a block that would end past the buffer once rounded up fails.
    SFXObj_Reverb::AllocReverbBuffer("h", 10);
    // Counted from 10 it would just fit, but it has to start at 16 and would end 6 bytes past the
    // buffer.
    EXPECT_EQ(SFXObj_Reverb::AllocReverbBuffer("i", SFXObj_Reverb::kEchoBufferSize - 10), nullptr);
    // Starts at 16 and ends exactly at the end of the buffer, which also shows that the failed
    // request took no space.
    EXPECT_NE(SFXObj_Reverb::AllocReverbBuffer("j", SFXObj_Reverb::kEchoBufferSize - 16), nullptr);
    reverb.Destroy();
    EXPECT_EQ(SFXObj_Reverb::m_EchoBuffer, nullptr);
    // With the buffer gone a request gets null.
    EXPECT_EQ(SFXObj_Reverb::AllocReverbBuffer("k", 16), nullptr);
}

} // namespace
