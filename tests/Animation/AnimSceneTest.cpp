// Cinematic scenes from writer-made containers: loading, the clock, the
// starter girl, properties and what the shot engine reads.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Animation/AnimCtrl.hpp"
#include "Animation/AnimLocator.hpp"
#include "Animation/AnimScene.hpp"
#include "Animation/AnimSceneData.hpp"
#include "Animation/BasicCharacterAnimEntity.hpp"
#include "Animation/NIS.hpp"
#include "AnimTestSupport.hpp"
#include "ICE/ICEFakes.hpp"
#include "ICE/ICESupport.hpp"
#include "Support/ArenaChunk.hpp"
#include "World/SpaceNode.hpp"
#include "tools/lib/AnimSceneWriter.hpp"
#include "tools/lib/ChunkWriter.hpp"

namespace {

// A loaded container, unloaded when it goes.
struct LoadedScene {
    // The members are built before the body runs, so the loader works on bytes already copied into
    // the arena. What the loader prints is kept, and a test can show it when the load fails.
    explicit LoadedScene(const AnimSceneSource &source) : chunk(Bytes(source)), name(source.Name) {
        prints = CaughtPrints([&] { LoaderAnimSceneData(Container()); });
    }
    // The unloader runs while the chunk's bytes are still alive, since members go after this body.
    // Declare a LoadedScene before the CAnimScene built over it: locals are destroyed in reverse
    // order, so the data outlives the scene.
    ~LoadedScene() { UnloaderAnimSceneData(Container()); }
    static std::vector<uint8_t> Bytes(const AnimSceneSource &source) {
        ChunkWriter w;
        WriteAnimSceneContainer(w, source);
        return w.Bytes();
    }
    bChunk *Container() { return AnimTest::ImageChunk(chunk); }
    // Looks the scene up by its name's hash on every call and gives nullptr when the loader
    // refused the container.
    CAnimSceneData *Data() const { return CAnimSceneData::FindAnimSceneData(bStringHash(name.c_str())); }
    ArenaChunk chunk;
    std::string prints;
    std::string name;
};

// The clock runs 30 frames a second, so the default vanish frame of 90 makes a scene three seconds
// long and 30 makes one second.
AnimSceneSource Source(int type = 3, int vanish = 90) {
    AnimSceneSource s;
    s.Name = "TestScene";
    s.Type = type;
    s.VanishFrame = vanish;
    s.Description = "a test";
    return s;
}

// Clips find this record by the hash of "girl". The skeleton hash has to match the name of the
// skeleton the Scenes fixture loads.
std::vector<uint8_t> Girl() {
    AnimCharacterSource c;
    c.InstanceHash = bStringHash("girl");
    c.Skeleton = bStringHash("FGirl3Askl");
    c.AltTranslation = bStringHash("none");
    c.GroundGroup = 99;
    return AnimCharacterRecord(c);
}

// Merely existing is enough for this cinematic to be seen: a scene reads its type while it lives
// and stops doing so once it is destroyed. Tests therefore scope it in a block.
struct Cinematic : INIS {
    int mType = 0;
    CAnimScene *GetAnimScene() const override { return nullptr; }
    int GetType() const override { return mType; }
};

struct Scenes : ::testing::Test {
    static bool Started() {
        AnimTest::Start();
        InitAnimCtrls();
        InitSpaceNodes();
        return true;
    }
    // Members are initialised in declaration order, so this has to stay above the skeleton, whose
    // chunk loader needs the engine already started.
    bool started = Started();
    AnimTest::LoadedChunk skeleton{BCHUNK_QIVGL_SKELETONS, AnimTest::ChainSkeleton(0x6601, 32, "FGirl3Askl"),
                                   LoaderQivGLSkeletons, UnloaderQivGLSkeletons};
};

TEST_F(Scenes, ContainersLoadInPlaceAndClipsSortByTheirStart) {
    AnimSceneSource s = Source();
    s.Entities = {Girl()};
    // The third value of each clip is its start. Clips 1 and 3 share start 60, which checks that
    // equal starts keep the order they were written in: 4 (0), 2 (30), 1, then 3.
    s.Clips = {{1, 0, 60, 10}, {2, 0, 30, 10}, {3, 0, 60, 10}, {4, 0, 0, 10}};
    LoadedScene loaded(s);
    CAnimSceneData *data = loaded.Data();
    ASSERT_NE(data, nullptr) << loaded.prints;
    EXPECT_STREQ(data->SceneName(), "TestScene");
    EXPECT_STREQ(data->Description(), "a test");
    EXPECT_EQ(data->mNisScene->VanishFrame, 90);
    std::vector<uint32_t> order;
    for (CAnimClipSegment *c = data->mAnimEntityClipList.GetHead();
         c != data->mAnimEntityClipList.EndOfList(); c = c->GetNext())
        order.push_back(c->mAnimEntityHashName);
    EXPECT_EQ(order, (std::vector<uint32_t>{4, 2, 1, 3}));
    ASSERT_FALSE(data->mAnimEntityDataList.IsEmpty());
    EXPECT_EQ(data->mAnimEntityDataList.GetHead()->mType, 1);
    EXPECT_EQ(data->mAnimEntityDataList.GetHead()->mSize, 140);
}

TEST_F(Scenes, DamagedContainersAreRefusedWithTheirFault) {
    struct Case {
        const char *name;
        // The second argument is the container's offset. Adding 8 skips its id and size to reach
        // the first child, and 4 more reaches that child's size.
        void (*damage)(std::vector<uint8_t> &bytes, size_t container);
        const char *fault;
    } cases[] = {
        {"header cut short",
         [](std::vector<uint8_t> &b, size_t at) {
             uint32_t size = 40;
             std::memcpy(&b[at + 8 + 4], &size, 4); // the header child's size
         },
         "refused"},
        {"child past the container",
         [](std::vector<uint8_t> &b, size_t at) {
             // The stated size now runs beyond the container's end, a different fault from the
             // short header above, which still fits but is too small.
             uint32_t size = 0x7000;
             std::memcpy(&b[at + 8 + 4], &size, 4);
         },
         "does not fit"},
        {"unterminated name",
         [](std::vector<uint8_t> &b, size_t at) { std::memset(&b[at + 16 + 4], 'x', 20); }, nullptr},
    };
    for (const Case &c : cases) {
        AnimSceneSource s = Source();
        s.Clips = {{1, 0, 0, 10}};
        std::vector<uint8_t> bytes = LoadedScene::Bytes(s);
        // The container follows the leading filler.
        size_t at = 0;
        // The top byte of a little-endian id is 0x80 for a container. Each step skips an 8-byte
        // header plus the payload, reading only the low two size bytes, so a filler must stay
        // under 64 KiB.
        while (bytes[at + 3] != 0x80)
            at += 8 + bytes[at + 4] + (bytes[at + 5] << 8);
        c.damage(bytes, at);
        ArenaChunk chunk(bytes);
        bChunk *container = AnimTest::ImageChunk(chunk);
        // The loader returns 1 even for a container it refuses: the result says the chunk was its
        // kind, not that a scene was loaded.
        const std::string printed = CaughtPrints([&] { EXPECT_EQ(LoaderAnimSceneData(container), 1); });
        if (c.fault) {
            EXPECT_NE(printed.find(c.fault), std::string::npos) << c.name << ": " << printed;
            EXPECT_EQ(CAnimSceneData::FindAnimSceneData(bStringHash("TestScene")), nullptr) << c.name;
        } else {
            // The name bytes were overwritten, so the scene is taken from the list's tail instead
            // of being looked up by name.
            CAnimSceneData *d = g_loadedAnimSceneDataList.GetTail();
            ASSERT_NE(d, g_loadedAnimSceneDataList.EndOfList()) << c.name;
            // The loader ends the name inside its own 20 bytes, so 19 characters remain.
            EXPECT_EQ(std::strlen(d->SceneName()), 19u) << c.name;
        }
        // Unloading must also cope with a container that never reached the list.
        UnloaderAnimSceneData(container);
        EXPECT_TRUE(g_loadedAnimSceneDataList.IsEmpty()) << c.name;
    }
    // Only the id has storage behind it, so the loader must turn this chunk down by id before
    // reading a size.
    uint32_t other = 0x37030;
    EXPECT_EQ(LoaderAnimSceneData(reinterpret_cast<bChunk *>(&other)), 0);
}

TEST_F(Scenes, TheClockAndItsRules) {
    LoadedScene loaded(Source(3, 90));
    CAnimScene scene(loaded.Data(), 2);
    ASSERT_TRUE(scene.Init());
    EXPECT_EQ(scene.GetCameraTrackNumber(), 2);
    EXPECT_EQ(scene.GetSceneHash(), bStringHash("TestScene"));
    EXPECT_FLOAT_EQ(scene.GetTimeTotalLength(), 3.0f);
    EXPECT_TRUE(scene.IsPropertyEnabled(eAnimProp_ControlRaceCountdown));
    EXPECT_FALSE(scene.IsPropertyEnabled(eAnimProp_ControlRaceCars)); // no car animation
    // Adding a property the scene already has returns the existing entry unchanged, so the false
    // passed here does not switch it off.
    EXPECT_TRUE(scene.AddProperty(eAnimProp_ControlRaceCountdown, false)->mEnabled);
    EXPECT_TRUE(scene.SetPropertyEnabled(eAnimProp_UnBindRaceCars, false));
    EXPECT_FALSE(scene.SetPropertyEnabled(eAnimProp_ControlRaceCars, true));

    scene.Play();
    EXPECT_TRUE(scene.IsPlaying());
    scene.UpdateTime(1.0f);
    EXPECT_FLOAT_EQ(scene.GetTimeElapsed(), 1.0f);
    // A marker value written behind the clock's back: it survives the first SetTime, which does
    // nothing, and is replaced by the second.
    scene.mAnimTimeElapsed = 0.25f;
    scene.SetTime(1.0f); // the current non-zero time: nothing
    EXPECT_EQ(scene.mAnimTimeElapsed, 0.25f);
    scene.SetTime(0.0f);
    EXPECT_EQ(scene.mAnimTimeElapsed, 0.0f);
    scene.Pause();
    EXPECT_TRUE(scene.IsPaused());
    // Pausing does not stop UpdateTime from advancing the clock, so callers hold it themselves.
    // From 0, a step of 3.5 passes the three-second length.
    scene.UpdateTime(3.5f);
    EXPECT_TRUE(scene.IsFinished());
    scene.Stop();
    EXPECT_FALSE(scene.IsPlaying());
    EXPECT_EQ(scene.GetTimeElapsed(), 0.0f);
    scene.Purge();
}

TEST_F(Scenes, HubScenesNeverFinishAndLoopingOnesRestart) {
    LoadedScene loaded(Source(3, 30));
    CAnimScene scene(loaded.Data(), 0);
    scene.Init();
    scene.Play();
    {
        Cinematic hub;
        hub.mType = NIS::HUB;
        // Five seconds is far past the one-second length, so only the hub type keeps the scene
        // unfinished. Once the hub is gone, the same clock reads as finished.
        scene.UpdateTime(5.0f);
        EXPECT_FALSE(scene.IsFinished());
        EXPECT_FALSE(scene.IsCameraFixingElevation());
    }
    EXPECT_TRUE(scene.IsFinished());
    EXPECT_TRUE(scene.IsCameraFixingElevation());
    scene.mLooping = true;
    scene.UpdateTime(0.5f);
    // The restart lands exactly on zero; neither the overshoot nor the step of 0.5 is carried
    // over.
    EXPECT_EQ(scene.GetTimeElapsed(), 0.0f);
    scene.Purge();
}

TEST_F(Scenes, AStarterGirlKeepsTheSceneRunningAfterItsCamera) {
    AnimSceneSource s = Source(0, 30);
    s.Entities = {Girl()};
    s.Clips = {{bStringHash("girl"), 0, 0, 10},
               {bStringHash("girl"), 10, 10, 10},
               {bStringHash("girl"), 20, 20, 10}};
    LoadedScene loaded(s);
    CAnimScene scene(loaded.Data(), 0);
    scene.Init();
    ASSERT_EQ(scene.GetNumInstancedEntities(), 1);
    EXPECT_TRUE(scene.FlagGirlExists());
    scene.Play();
    scene.SetFlagGirlLoop();
    scene.UpdateTime(0.5f);
    // With the girl present, the camera's end marks the scene finished but leaves its clock at 0.5
    // of one second, so she can go on animating.
    scene.HandleCameraFinished();
    EXPECT_TRUE(scene.IsFinished());
    EXPECT_LT(scene.GetTimeElapsed(), scene.GetTimeTotalLength());
    scene.UpdateTime(0.1f);
    EXPECT_TRUE(scene.IsPlaying());
    scene.BreakFlagGirlLoop();
    auto *girl = static_cast<CBasicCharacterAnimEntity *>(scene.GetInstancedEntity(0));
    // Breaking the loop moves her to the last of her three clips, counted from zero.
    EXPECT_EQ(girl->mAnimCtrls->mActiveClipIndex, 2);
    scene.Purge();

    // Without her the camera's end ends the scene.
    AnimSceneSource p = Source(3, 30);
    // The first scene is still loaded, and lookup goes by name, so this one needs a name of its
    // own.
    p.Name = "PlainScene";
    LoadedScene plain(p);
    CAnimScene other(plain.Data(), 0);
    other.Init();
    other.HandleCameraFinished();
    // Here the camera's end is carried out by pushing the clock past the total length.
    EXPECT_GT(other.GetTimeElapsed(), other.GetTimeTotalLength());
    other.Purge();
}

// The shot engine plays a take written by the take writer against a scene
// as the scene's own camera: the take's time is the scene's clock (held
// while the scene is paused, moved by SetTime), and the take's end ends
// the scene.
TEST_F(Scenes, ATakeFromTheTakeWriterFollowsTheScenesClock) {
    LoadedScene loaded(Source(3, 90));
    CAnimScene scene(loaded.Data(), 0);
    ASSERT_TRUE(scene.Init());
    ASSERT_EQ(scene.GetSceneHash(), ICE::StringHash("TestScene")); // the take's group
    icetest::Services services;
    // The eye runs from x 0 to 30 over three seconds, which gives the 10 m a second the steps
    // below expect.
    icetest::LoadedCameras cameras(
        {icetest::Set(icetest::kProtoSet, "TestScene", {icetest::MainTake(3.0f, {0, 30})})});
    services.scenes.mActive = &scene;
    services.scenes.mContext = eICE_NISProto;
    scene.Play();
    // The choice depends on the active scene and context set above, so it has to come after them.
    ASSERT_TRUE(TheICEManager.ChooseCameraPlaybackTrack());
    auto eyeX = [] { return TheICEManager.GetCameraTake()->Values[eICE_KEY_EYE_X].Float; };
    struct Step {
        const char *what;
        float advance; // scene time stepped before the camera's update
        float setTime; // or, when not negative, set
        bool paused;
        float eye; // expected at 10 m a second
    } steps[] = {
        {"half a second", 0.5f, -1, false, 5.0f},
        {"a camera step without the scene's", 0.0f, -1, false, 5.0f},
        {"paused", 0.75f, -1, true, 5.0f},
        {"set forward", 0.0f, 2.0f, false, 20.0f},
        {"set back", 0.0f, 1.0f, false, 10.0f},
        {"a quarter more", 0.25f, -1, false, 12.5f},
    };
    // Steps build on each other: the clock goes 0.5, 0.5, 0.5, 2.0, 1.0, 1.25. The paused step's
    // 0.75 is never applied.
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        if (st.paused)
            scene.Pause();
        else
            scene.UnPause();
        if (st.setTime >= 0.0f)
            scene.SetTime(st.setTime);
        else if (!scene.IsPaused())
            scene.UpdateTime(st.advance);
        // The frame time given here must not move the take; only the scene's clock does.
        TheICEManager.Update(1.0f / 60.0f);
        EXPECT_NEAR(eyeX(), st.eye, 1e-2f);
        EXPECT_FALSE(scene.IsFinished());
    }
    // 1.25 plus 1.8 gives 3.05.
    scene.UpdateTime(1.8f); // past the take's three seconds
    TheICEManager.Update(1.0f / 60.0f);
    EXPECT_TRUE(scene.IsFinished()) << "the take's end does not end the scene";
    services.scenes.mActive = nullptr;
    scene.Purge();
}

TEST_F(Scenes, TheShotEngineReadsThePlacement) {
    // The origin is shared by all scenes and is set before Init places this one. Angles are 16-bit
    // with 0x4000 as unturned, so 0x8000 is a quarter turn further.
    CAnimLocator::SetAnimOriginPosition(bVector3(10, 20, 5), 0x8000);
    LoadedScene loaded(Source(4, 30)); // location-specific: not snapped
    CAnimScene scene(loaded.Data(), 0);
    scene.Init();
    // The same scene seen through the base class the shot engine uses, so a time set here moves
    // the scene's own clock.
    ICEScene &ice = scene;
    EXPECT_EQ(ice.GetPosition().x, 10.0f);
    EXPECT_EQ(ice.GetPosition().y, 20.0f);
    EXPECT_EQ(ice.GetPosition().z, 5.0f);
    EXPECT_NEAR(ice.GetOrientation().v0.y, 1.0f, 1e-5f); // a quarter turn about z
    EXPECT_TRUE(ice.IsControllingCamera());
    EXPECT_FALSE(ice.IsQueueing());
    scene.Play();
    // The time is not clamped: 1.5 is kept although the scene is one second long.
    ice.SetTime(1.5f);
    EXPECT_EQ(ice.GetTimeElapsed(), 1.5f);
    ASSERT_NE(scene.mSpaceNode, nullptr);
    EXPECT_EQ(scene.mSpaceNode->GetLocalMatrix().v3.x, 10.0f);
    scene.Purge();
    // Puts the shared origin back so that later tests do not inherit this placement.
    CAnimLocator::SetAnimOriginPosition(bVector3(0, 0, 0), 0);
}

} // namespace
