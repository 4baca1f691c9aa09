// Collision sounds: events made through the world's audio factory from
// collections of a test vault, handed to the real collision manager and its
// objects; priorities, stealing, the duplicate filter, tiers, scrapes.
#include <gtest/gtest.h>

#include "AttribSys/VaultFixture.hpp"
#include "AudioTestSupport.hpp"
#include "Camera/Camera.hpp"
#include "Misc/Startup.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bChunk.hpp"
#include "QivXSound/AudioEvent.hpp"
#include "QivXSound/CARSFX/SFXObj_Collision.hpp"
#include "QivXSound/SND_GEN/SoundModuleClasses.hpp"
#include "QivXSound/STICH_Playback.hpp"
#include "QivXSound/States/CSTATE_Collision.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_Collision.hpp"
#include "Render/View.hpp"
#include "World/WorldConn.hpp"
#include "ruri/source/library/cmn/ruri.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/StitchWriter.hpp"

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Sound::AudioEventFactory;
using Sound::AudioEventParams;
using Sound::CollisionEvent;

// Two classes of test data: 0xFBFFB107 for impacts and 0xFB111FEF for scrapes. STITCH_LEVEL_n
// lists the stitch numbers of one tier, and Volumes runs parallel to the tiers: in "tiers", level
// 1 is stitch 2 at volume 200. "cycle" puts 4, 5 and 6 in a single tier. Stitch numbers index the
// stitches written in SetUp, so the highest, 6, must stay below the count there.
const char kVault[] =
    "vault collisions\n"
    "type int 4 i32\ntype short 2 u16\ntype Attrib::StringKey 8 stringkey\n"
    "class 0xFBFFB107\nfield DESCRIPTION Attrib::StringKey array\n"
    "field STITCH_LEVEL_0 int array\nfield STITCH_LEVEL_1 int array\n"
    "field STITCH_LEVEL_2 int array\nfield STITCH_LEVEL_3 int array\nfield Volumes short array\n"
    "class 0xFB111FEF\nfield DESCRIPTION Attrib::StringKey array\nfield ScrapeFX_ID int\n"
    "collection 0xFBFFB107 wall\nDESCRIPTION WALL\nSTITCH_LEVEL_0 0\nVolumes 20000\n"
    "collection 0xFBFFB107 carwall\nDESCRIPTION CAR WALL\nSTITCH_LEVEL_0 0\nVolumes 20000\n"
    "collection 0xFBFFB107 smokewall\nDESCRIPTION SMOKABLE WALL\nSTITCH_LEVEL_0 0\n"
    "collection 0xFBFFB107 smoke\nDESCRIPTION SMOKABLE\nSTITCH_LEVEL_0 0\n"
    "collection 0xFBFFB107 tiers\nDESCRIPTION WALL\nSTITCH_LEVEL_0 1\nSTITCH_LEVEL_1 2\n"
    "STITCH_LEVEL_2 3\nVolumes 100 200 300\n"
    "collection 0xFBFFB107 cycle\nDESCRIPTION WALL\nSTITCH_LEVEL_0 4 5 6\n"
    "collection 0xFB111FEF surface0\nDESCRIPTION CAR WALL\nScrapeFX_ID 0\n"
    "collection 0xFB111FEF surface4\nDESCRIPTION CAR WALL\nScrapeFX_ID 4\n";

// Routes the system's allocations to bMalloc and bFree. The longer Alloc overload drops its last
// two arguments, so no caller gets more than bMalloc's behaviour with flags 0.
struct Blocks : Qiv::Allocator::ICoreAllocator {
    void *Alloc(size_t size, const char *, unsigned int) override {
        return bMalloc(static_cast<int>(size), 0);
    }
    void *Alloc(size_t size, const char *n, unsigned int f, unsigned int, unsigned int) override {
        return Alloc(size, n, f);
    }
    void Free(void *p, size_t) override { bFree(p); }
};

// Player view 1's camera for the test's life, at the origin.
struct ViewCamera {
    // The old camera is saved before the new one goes in, and the destructor puts it back before
    // mCamera dies, so the view does not keep a dangling pointer. Instances must nest, since each
    // restores what it found.
    ViewCamera() : mOld(View::GetView(EVIEW_PLAYER1)->pCamera) {
        View::GetView(EVIEW_PLAYER1)->pCamera = &mCamera;
    }
    ~ViewCamera() { View::GetView(EVIEW_PLAYER1)->pCamera = mOld; }
    Camera mCamera;
    Camera *mOld;
};

// A mover of that camera, anchored to a world id.
class Mover : public CameraMover {
public:
    explicit Mover(unsigned int id) : CameraMover(EVIEW_PLAYER1, CM_DRIVE_CUBIC) { mAnchor.mWorldID = id; }
    // The override is const but must hand out a mutable anchor, hence the cast. The pointer is
    // into this mover and lasts only as long as it does.
    CameraAnchor *GetAnchor() const override { return const_cast<CameraAnchor *>(&mAnchor); }
    CameraAnchor mAnchor;
};

// Member order matters: the camera is installed in the view before the mover is built, and the
// mover is destroyed before the old camera returns.
struct AnchoredMover {
    explicit AnchoredMover(unsigned int id) : mMover(id) {}
    ViewCamera mView;
    Mover mMover;
};

// Builds a fresh audio world around one real collision manager for each test. Tests make events
// through the factory with Hit or Scrape, then read the result from the manager's states, because
// an impact's return value says nothing about whether it played.
class CollisionSounds : public ::testing::Test {
protected:
    void SetUp() override {
        // The allocator is set while the system is down. TearDown shuts it down again, before
        // mAlloc is destroyed.
        Ruri::System::Shutdown();
        ASSERT_EQ(Ruri::System::SetAllocator(&mAlloc), 0);
        ASSERT_EQ(Ruri::System::Init(), 0);
        WorldConn::InitServices();
        mVault = Load(kVault, mGC);
        ASSERT_TRUE(mVault.mOk);
        mRig.mRoot.m_pSTICH_Playback = new ("test stitches") cSTICH_PlayBack();
        // Eight stitches with one reference each, numbered 0 to 7, cover the numbers used in
        // kVault.
        std::vector<StitchWriter::Stitch> stitches(8);
        for (StitchWriter::Stitch &s : stitches)
            s.Refs.resize(1);
        ChunkWriter w;
        StitchWriter::WriteChunk(w, stitches);
        // The bytes are copied out of the writer into a block of their own, as the loaded chunk
        // has to outlive this function. TearDown passes the same pointer to the unloader before
        // freeing it.
        mChunk =
            static_cast<bChunk *>(bMalloc(static_cast<int>(w.Bytes().size()), bMemoryAlignmentFlags(16)));
        std::memcpy(mChunk, w.Bytes().data(), w.Bytes().size());
        ASSERT_EQ(LoaderSoundStichs(mChunk), 1);
        // SetUp runs once per test, so the class lists are emptied before the states and effects
        // are registered again.
        CSTATEMGR_Base::ClearClassLists();
        RegisterStates();
        RegisterSFX();
        // Events made by the factory reach the manager through this slot, which is how Attached
        // can count them.
        QivXSound::m_pStateMgr[eMM_COLLISION] = &mManager;
        mManager.Initialize(eMM_COLLISION);
        mManager.EnterWorld(SND_STREETRACE);
        // The stealing test fills the pool with exactly ten hits and depends on this size.
        ASSERT_EQ(mManager.GetStateObjCount(), 10);
        // The packed time counts 4000 to the second, so the clock starts at 10 s.
        WorldTimer = Timer(40000);
        g_ActiveCtlStates = 0;
    }
    // The manager leaves the world first, while the stitches and vault its states may use are
    // still loaded.
    void TearDown() override {
        mManager.ExitWorld();
        UnloaderSoundStichs(mChunk);
        bFree(mChunk);
        Unload(mVault);
        WorldConn::RestoreServices();
        Ruri::System::Shutdown();
        g_ActiveCtlStates = 0;
    }
    // The class and the hashed collection name select the vault entry. The id a ends up as the
    // event's mObject, which the tests read to tell which hit a state holds.
    static AudioEventParams Params(unsigned int cls, const char *collection, float magnitude, WUID a = 11,
                                   WUID b = 0) {
        const Attrib::RefSpec ref(cls, Attrib::StringToKey(collection));
        // 10 m from view 1's camera when it has one.
        bVector3 at(10.0f, 0.0f, 0.0f);
        if (const Camera *c = View::GetView(EVIEW_PLAYER1)->pCamera)
            at = bVector3(c->GetCurrentKey().Position.x + 10.0f, c->GetCurrentKey().Position.y,
                          c->GetCurrentKey().Position.z);
        return AudioEventParams(at, bVector3(0.0f, 0.0f, 1.0f), bVector3(5.0f, 0.0f, 0.0f), magnitude, ref, a,
                                b);
    }
    // Returns null even when the impact plays, so check Attached or State instead.
    static Sound::AudioEvent *Hit(const char *collection, float magnitude, WUID a = 11, WUID b = 0) {
        return AudioEventFactory::CreateInstance(
            Sound::kCollisionImpactClass, Params(Sound::kCollisionImpactClass, collection, magnitude, a, b));
    }
    // Unlike an impact, a scrape that starts is returned to the caller, who updates it and must
    // release it.
    Sound::AudioEvent *Scrape(const char *collection, float magnitude) {
        return AudioEventFactory::CreateInstance(Sound::kCollisionScrapeClass,
                                                 Params(Sound::kCollisionScrapeClass, collection, magnitude));
    }
    CSTATE_Collision *State(int i) { return static_cast<CSTATE_Collision *>(mManager.GetStateObj(i)); }
    int Attached() { return mManager.GetAttachedStateCount(); }
    SFXObj_Collision *Object(int i) { return static_cast<SFXObj_Collision *>(State(i)->GetHeadSFXOBJ()); }
    SND_Stich *Stitch(int n) { return mRig.mRoot.m_pSTICH_Playback->GetStich(STICH_TYPE_COLLISION, n); }
    // One manager tick: parameters first, then processing. The dt given here is what the scrape's
    // countdown consumes.
    void Frame(float dt = 1.0f / 60.0f) {
        mManager.UpdateParams(dt);
        mManager.ProcessUpdate();
    }

    // Declared first so that it is destroyed last, after the other members.
    Blocks mAlloc;
    AudioTest::Rig mRig;
    CountingGC mGC;
    LoadedVault mVault;
    bChunk *mChunk = nullptr;
    CSTATEMGR_Collision mManager;
};

TEST_F(CollisionSounds, PrioritiesFollowTheDescriptionAndIntensity) {
    using namespace Sound;
    // Intensity adds a point only above 100: a car on a wall is 5 at 100 and 6 at 101. A plain
    // wall gets no such point and stays at 3 even at 127.
    struct Row {
        unsigned int description;
        int intensity, priority;
    } const rows[] = {
        {COLLISION_EVENT, 0, 10},
        {COLLISION_PRIMARY_TARGET | COLLISION_WALL, 101, 9},
        {COLLISION_PRIMARY_TARGET | COLLISION_SOLID, 100, 8},
        {COLLISION_PRIMARY_TARGET | COLLISION_SMOKABLE, 101, 7},
        {COLLISION_PRIMARY_TARGET | COLLISION_SMOKABLE, 50, 6},
        {COLLISION_PRIMARY_TARGET, 0, 7},
        {COLLISION_CAR | COLLISION_WALL, 101, 6},
        {COLLISION_CAR | COLLISION_WALL, 100, 5},
        {COLLISION_CAR | COLLISION_SMOKABLE, 101, 5},
        {COLLISION_CAR | COLLISION_SMOKABLE, 1, 4},
        {COLLISION_CAR, 0, 4},
        {COLLISION_SMOKABLE | COLLISION_WALL, 101, 4},
        {COLLISION_SMOKABLE | COLLISION_WALL, 100, 3},
        {COLLISION_WALL, 127, 3},
    };
    for (const Row &r : rows) {
        // The event is built directly, not by the factory, and its description and intensity are
        // then overwritten. The "wall" collection and zero magnitude therefore do not affect the
        // priority.
        CollisionEvent e(Params(kCollisionImpactClass, "wall", 0.0f), true);
        e.Description = r.description;
        e.Intensity = r.intensity;
        EXPECT_EQ(CSTATEMGR_Collision::GetCollisionPriority(&e), r.priority)
            << std::hex << r.description << std::dec << " at " << r.intensity;
    }
}

TEST_F(CollisionSounds, ImpactsAreGatedStolenByPriorityAndFilteredForRepeats) {
    // Without a camera within 100 m nothing is made.
    EXPECT_EQ(Hit("wall", 1.0f), nullptr);
    EXPECT_EQ(Attached(), 0);
    AnchoredMover camera(77);
    // A weak smackable wall touch gets no stitch: not played.
    {
        // Intensity is the magnitude scaled to 127, so 9/127 gives 9.
        CollisionEvent weak(Params(Sound::kCollisionImpactClass, "smokewall", 9.0f / 127.0f), true);
        EXPECT_EQ(weak.ImpactStich, nullptr);
        EXPECT_EQ(weak.Intensity, 9);
    }
    EXPECT_EQ(Hit("smokewall", 9.0f / 127.0f), nullptr);
    EXPECT_EQ(Attached(), 0);
    // Three car hits on walls (priority 5), then seven plain wall hits (3).
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Hit("carwall", 0.1f, 20 + i), nullptr) << "an impact is the state's alone";
    // Ids 30 to 36 land in states 3 to 9, behind the three car hits in states 0 to 2. The ids
    // differ so that each state's owner can be recognised.
    for (int i = 0; i < 7; ++i)
        Hit("wall", 0.1f, 30 + i);
    ASSERT_EQ(Attached(), 10);
    // Another priority-3 hit finds none lower: dropped.
    Hit("wall", 0.5f, 40);
    for (int i = 3; i < 10; ++i)
        EXPECT_EQ(State(i)->m_pCollisionEvent->mParams.mObject, static_cast<WUID>(30 + i - 3));
    // A hard wall hit of the followed car (priority 9) takes the first state of priority 3.
    Hit("wall", 1.0f, 77);
    // Id 77 is the camera's anchor and magnitude 1 gives intensity 127, hence priority 9. States 0
    // to 2 hold priority 5, so state 3 is the first of the lowest.
    EXPECT_EQ(State(3)->m_pCollisionEvent->mParams.mObject, 77u);
    EXPECT_EQ(CSTATEMGR_Collision::GetCollisionPriority(State(3)->m_pCollisionEvent), 9);
    // Only one state is taken: its neighbour still holds id 31.
    EXPECT_EQ(State(4)->m_pCollisionEvent->mParams.mObject, 31u);
}

TEST_F(CollisionSounds, ARepeatedSmackableHitWithinAQuarterSecondPlaysOnce) {
    AnchoredMover camera(77);
    Hit("smoke", 0.3f, 50, 60);
    ASSERT_EQ(Attached(), 1);
    // 800 of 4000 units per second is 0.2 s, inside the quarter second.
    WorldTimer = Timer(WorldTimer.GetPackedTime() + 800); // 0.2 s
    Hit("smoke", 0.3f, 60, 50);
    EXPECT_EQ(Attached(), 1) << "the same pair, swapped";
    Hit("smoke", 0.3f, 60, 51);
    EXPECT_EQ(Attached(), 2) << "another pair";
    // This is only 0.1 s after the dropped repeat, so the next hit also shows that a dropped
    // repeat does not restart the window. No Frame runs here, so the earlier states remain
    // attached and the count reaches 3.
    WorldTimer = Timer(WorldTimer.GetPackedTime() + 400); // 0.3 s after the first
    Hit("smoke", 0.3f, 50, 60);
    EXPECT_EQ(Attached(), 3);
}

TEST_F(CollisionSounds, TiersFollowTheMagnitudeAndEqualTiersCycle) {
    AnchoredMover camera(77);
    // Three tiers split the range 0 to 1: 0.24 falls in the first, 0.5 in the second and 1.0 in
    // the last. A magnitude of 7 is held to the last tier.
    struct Row {
        float magnitude;
        int stitch, volume;
    } const rows[] = {{0.0f, 1, 100}, {0.24f, 1, 100}, {0.5f, 2, 200}, {1.0f, 3, 300}, {7.0f, 3, 300}};
    for (const Row &r : rows) {
        CollisionEvent e(Params(Sound::kCollisionImpactClass, "tiers", r.magnitude), true);
        EXPECT_EQ(e.ImpactStich, Stitch(r.stitch)) << r.magnitude;
        EXPECT_EQ(e.mVolume, r.volume) << r.magnitude;
    }
    std::vector<SND_Stich *> seen;
    // Equal magnitudes pick the same tier, so a change of stitch comes from the cycling alone. The
    // starting stitch is left open.
    for (int i = 0; i < 6; ++i)
        seen.push_back(CollisionEvent(Params(Sound::kCollisionImpactClass, "cycle", 0.5f), true).ImpactStich);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[static_cast<size_t>(i)], seen[static_cast<size_t>(i + 3)]);
        // Comparing 0 with 1, 1 with 2 and 2 with 0 proves all three stitches distinct.
        EXPECT_NE(seen[static_cast<size_t>(i)], seen[static_cast<size_t>((i + 1) % 3)]);
    }
}

TEST_F(CollisionSounds, AScrapeNeedsASurfaceAndRunsAQuarterSecondOfAudioTimeAfterItsRelease) {
    AnchoredMover camera(77);
    // surface0 has ScrapeFX_ID 0, which counts as no surface, so no state is taken.
    EXPECT_EQ(Scrape("surface0", 0.5f), nullptr);
    EXPECT_EQ(Attached(), 0);
    Sound::AudioEvent *held = Scrape("surface4", 0.5f);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(Attached(), 1);
    SFXObj_Collision *o = Object(0);
    ASSERT_NE(o->mScrape, nullptr);
    held->Update(bVector3(11.0f, 0.0f, 0.0f), bVector3(0.0f, 0.0f, 1.0f), bVector3(5.0f, 0.0f, 0.0f), 0.5f);
    Frame();
    EXPECT_EQ(o->mScrape->GetSurface(), 3) << "off road is sent as the module's last surface";
    // Half of 32767 is 16383.5, cut to 16383.
    EXPECT_EQ(o->mScrape->GetIntensity(), 16383);
    EXPECT_EQ(o->vScrapePos.x, 11.0f);
    // Release starts the countdown but does not detach the state, so held is not used after this.
    held->Release();
    // Paused, the countdown holds.
    g_ActiveCtlStates = 1;
    // Forty frames of 1/60 s are about 0.67 s, well past the quarter second if time were counted.
    for (int i = 0; i < 40; ++i)
        Frame();
    EXPECT_EQ(Attached(), 1);
    g_ActiveCtlStates = 0;
    int frames = 0;
    // The cap of 100 frames ends the loop even if the state never detaches.
    while (Attached() && frames < 100) {
        Frame(0.01f);
        ++frames;
    }
    EXPECT_GE(frames, 25) << "0.25 s of 10 ms frames";
    // One frame of slack, because 0.01 has no exact float value and the summed steps may fall just
    // short of 0.25.
    EXPECT_LE(frames, 26);
}

} // namespace
