// The animation player: scene files from the directory loaded into one
// block, where the block comes from, sizes refused, every file of a scene
// unloaded with it, instances by handle, the police-car doors, and the
// driver animations it services.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Animation/AnimChooser.hpp"
#include "Animation/AnimCtrl.hpp"
#include "Animation/AnimDirectory.hpp"
#include "Animation/AnimDriverManager.hpp"
#include "Animation/AnimPlayer.hpp"
#include "Animation/AnimSceneData.hpp"
#include "Animation/NISActivity.hpp"
#include "Generated/Messages/MMiscSound.hpp"
#include "Generated/Messages/MNISComplete.hpp"
#include "Generated/Messages/MNISFlagGirlStart.hpp"
#include "Generated/Messages/MNISLoaded.hpp"
#include "Generated/Messages/MNotifyHudLoaded.hpp"
#include "Misc/Timer.hpp"
#include "World/WorldScenery.hpp"
#include "AnimTestSupport.hpp"
#include "Sim/common/SimAttachable.hpp"
#include "Support/GameFakes.hpp"
#include "World/VehicleFX.hpp"
#include "AttribSys/VaultFixture.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "GameFile/GameFileTestSupport.hpp"
#include "Generated/Messages/MDriverNISComplete.hpp"
#include "Misc/ResourceFile.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/ArenaChunk.hpp"
#include "Support/MessageCatch.hpp"
#include "World/SpaceNode.hpp"
#include "World/TrackStreamer.hpp"
#include "Gameplay/GActivity.hpp"
#include "World/CrowdManager.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GOpponentPicker.hpp"
#include "Support/GameplaySupport.hpp"
#include "World/Scenery.hpp"
#include "World/TrackPath.hpp"
#include "World/VisibleSection.hpp"
#include "tools/lib/SceneryWriter.hpp"
#include "tools/lib/AnimSceneWriter.hpp"
#include "tools/lib/ChunkWriter.hpp"

namespace {

// A bundle of one scene container, padded with a filler chunk to `size`
// bytes (0: no padding).
std::vector<uint8_t> SceneBundle(const std::string &scene, size_t size = 0) {
    ChunkWriter w;
    AnimSceneSource s;
    s.Name = scene;
    s.Type = 4;
    s.VanishFrame = 30;
    WriteAnimSceneContainer(w, s);
    std::vector<uint8_t> bytes = w.Bytes();
    // The filler takes 8 bytes for its chunk header, hence size - bytes - 8 of payload, and the
    // bundle comes out at exactly size bytes. A requested size must be at least 8 above the
    // scene's own, or the unsigned subtraction wraps.
    if (size > bytes.size()) {
        ChunkWriter pad;
        pad.AddChunk(0, std::vector<uint8_t>(size - bytes.size() - 8, 0));
        const std::vector<uint8_t> filler = pad.Bytes();
        bytes.insert(bytes.end(), filler.begin(), filler.end());
    }
    return bytes;
}

int CountSceneData() {
    // The list is global and may already hold entries, so tests compare with a count taken
    // beforehand.
    return g_loadedAnimSceneDataList.CountElements();
}

struct Player : ::testing::Test {
    static bool Started() {
        AnimTest::Start();
        InitAnimCtrls();
        InitSpaceNodes();
        InitResourceLoader();
        return true;
    }
    // Members are initialised in the order they are declared. Standing before disc, this one runs
    // the start-up calls before the disc is built.
    bool started = Started();
    GameFileTest::Disc disc;
    // The chunk is a member because TearDown hands the same memory to the unloader, so it has to
    // outlive the test body.
    std::unique_ptr<ArenaChunk> directory;

    // Puts the files on the disc, mounts it and loads the directory of the scenes.
    void Mount(const std::vector<std::pair<std::string, std::vector<uint8_t>>> &files,
               const std::vector<AnimDirectoryScene> &scenes) {
        disc.WithArchive = false;
        // Files are stored with a forward slash, while the directory entries in the tests use
        // "NIS\\". The loader has to match the two.
        for (const auto &[name, bytes] : files)
            disc.Iso.AddFile("NIS/" + name, bytes.data(), bytes.size());
        // ASSERT leaves only the function it stands in. If mounting fails, Mount returns early but
        // the calling test goes on.
        ASSERT_EQ(disc.Mount(), 1);
        ChunkWriter w;
        WriteAnimDirectory(w, scenes);
        directory = std::make_unique<ArenaChunk>(w.Bytes());
        LoaderAnimDirectoryData(AnimTest::ImageChunk(*directory));
        ASSERT_NE(TheAnimDirectory, nullptr);
    }
    void TearDown() override {
        // A test that mounts nothing leaves directory empty, and then there is nothing to unload.
        if (directory)
            UnloaderAnimDirectoryData(AnimTest::ImageChunk(*directory));
    }
    // Runs the loader until it is idle (bounded).
    static bool Finish() {
        // The limit of 200 rounds turns a stuck load into a false result instead of a hang, so
        // callers must check the answer.
        for (int i = 0; i < 200 && gAnimLoader_InProgress; ++i)
            WaitForResourceLoadingComplete();
        return !gAnimLoader_InProgress;
    }
};

TEST_F(Player, AThreeFileSceneLoadsIntoOneBlockAndUnloadsWhole) {
    Mount(
        {{"A.BUN", SceneBundle("Three")}, {"B.BUN", SceneBundle("ThreeB")}, {"C.BUN", SceneBundle("ThreeC")}},
        {{"Three", {"NIS\\A.BUN", "NIS\\B.BUN", "NIS\\C.BUN"}}});
    const unsigned int hash = bStringHash("Three");
    const int before = CountSceneData();
    EXPECT_TRUE(TheAnimPlayer.DoesSceneExist(hash));
    EXPECT_FALSE(TheAnimPlayer.DoesSceneExist(bStringHash("Four")));
    EXPECT_FALSE(TheAnimPlayer.Load(bStringHash("Four"), 0, CAnimPlayer::MAIN, false));
    // Load only starts the work: true means accepted, not finished. Until Finish has run, IsLoaded
    // is false and further Load and Unload calls are refused.
    ASSERT_TRUE(TheAnimPlayer.Load(hash, 0, CAnimPlayer::MAIN, false));
    EXPECT_TRUE(gAnimLoader_InProgress);
    EXPECT_FALSE(TheAnimPlayer.IsLoaded(hash));
    EXPECT_FALSE(TheAnimPlayer.Load(hash, 0, CAnimPlayer::MAIN, false)) << "one load at a time";
    EXPECT_FALSE(TheAnimPlayer.Unload(hash)) << "refused while loading";
    ASSERT_TRUE(Finish());
    EXPECT_TRUE(TheAnimPlayer.IsLoaded(hash));
    // Each bundle holds one scene container, so three files add three entries.
    EXPECT_EQ(CountSceneData(), before + 3);
    EXPECT_EQ(gAnimLoader_ResourceFileList.CountElements(), 3);
    EXPECT_EQ(gAnimLoader_UsingMemoryPool, 0);
    // Only the first file carries the scene's hash; the files follow each
    // other in the block on 16-byte steps.
    CAnimResourceFileProxy *first = gAnimLoader_ResourceFileList.GetHead();
    EXPECT_EQ(first->mSceneHash, hash);
    EXPECT_EQ(first->GetNext()->mSceneHash, 0u);
    // The first bundle's size, rounded up, is the distance to the second file. Comparing the two
    // addresses also proves that they share one block.
    EXPECT_EQ(static_cast<char *>(first->GetNext()->mMemory) - static_cast<char *>(first->mMemory),
              AnimLoader_IncrementAndAlignUp(static_cast<int>(SceneBundle("Three").size())));
    // Already there: true at once, nothing started.
    EXPECT_TRUE(TheAnimPlayer.Load(hash, 0, CAnimPlayer::MAIN, false));
    EXPECT_FALSE(gAnimLoader_InProgress);

    // An instance keeps the data.
    const int handle = TheAnimPlayer.CreateAnimInstance(hash, 2);
    // 0 is the answer for failure, so a real handle is never 0.
    ASSERT_NE(handle, 0);
    ASSERT_NE(TheAnimPlayer.FindAnimScene(handle), nullptr);
    // The 2 passed to CreateAnimInstance is the camera track and must reach the scene unchanged.
    EXPECT_EQ(TheAnimPlayer.FindAnimScene(handle)->GetCameraTrackNumber(), 2);
    EXPECT_EQ(TheAnimPlayer.FindAnimScene(handle + 1), nullptr);
    // Unload is refused as long as an instance uses the data. Stop with true as its second
    // argument removes the instance, which is what lets the later Unload succeed.
    EXPECT_FALSE(TheAnimPlayer.Unload(hash));
    EXPECT_TRUE(TheAnimPlayer.Play(handle));
    EXPECT_TRUE(TheAnimPlayer.FindAnimScene(handle)->IsPlaying());
    EXPECT_TRUE(TheAnimPlayer.Stop(handle, true));
    EXPECT_EQ(TheAnimPlayer.FindAnimScene(handle), nullptr);
    // The handle is stale now, so it must be looked up and refused rather than used.
    EXPECT_FALSE(TheAnimPlayer.Play(handle));

    // Every file leaves its chunk loaders before the block goes.
    EXPECT_TRUE(TheAnimPlayer.Unload(hash));
    EXPECT_EQ(CountSceneData(), before);
    // "ThreeC" comes from the last file, which does not carry the scene's hash. It would stay
    // behind if unloading stopped at the file that does.
    EXPECT_EQ(CAnimSceneData::FindAnimSceneData(bStringHash("ThreeC")), nullptr);
    EXPECT_EQ(gAnimLoader_ResourceFileList.CountElements(), 0);
    EXPECT_EQ(FindResourceFile(RESOURCE_FILE_NIS), nullptr);
    EXPECT_FALSE(TheAnimPlayer.Unload(hash));
}

// Track memory is asked for; small scenes stay on the main heap; sizes
// count each file rounded up to 16 bytes.
TEST_F(Player, WhereTheBlockComesFromAndWhatIsTooLarge) {
    Mount({{"SMALL.BUN", SceneBundle("Small", 20000)},
           {"LARGE.BUN", SceneBundle("Large", 20001)},
           {"HUGE.BUN", SceneBundle("Huge", 1100001)},
           {"MOST.BUN", SceneBundle("Most", 1100000)}},
          {{"Small", {"NIS\\SMALL.BUN"}},
           {"Large", {"NIS\\LARGE.BUN"}},
           {"Huge", {"NIS\\HUGE.BUN"}},
           {"Most", {"NIS\\MOST.BUN"}}});
    // The sizes sit on both sides of two limits. 20000 is a multiple of 16 and stays on the main
    // heap, while 20001 rounds up to 20016 and goes to the pool. 1100000 is also a multiple of 16
    // and is accepted; 1100001 becomes 1100016 and is refused.
    const struct {
        const char *scene;
        bool accepted;
        int pool;
    } cases[] = {
        {"Small", true, 0},
        {"Large", true, 1},
        {"Most", true, 1},
        {"Huge", false, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scene);
        const unsigned int hash = bStringHash(c.scene);
        ASSERT_EQ(TheAnimPlayer.Load(hash, 0, CAnimPlayer::TRACK, false), c.accepted);
        // A refused load must not leave the loader marked busy, or the next scene could not start.
        // The -1 in the table is not compared, because the loop moves on here.
        if (!c.accepted) {
            EXPECT_FALSE(gAnimLoader_InProgress);
            continue;
        }
        EXPECT_EQ(gAnimLoader_UsingMemoryPool, c.pool);
        ASSERT_TRUE(Finish());
        EXPECT_TRUE(TheAnimPlayer.IsLoaded(hash));
        // Unloading in each round frees the block before the next scene asks for one.
        EXPECT_TRUE(TheAnimPlayer.Unload(hash));
        EXPECT_FALSE(TheAnimPlayer.IsLoaded(hash));
    }
}

TEST_F(Player, WithoutADirectoryNothingLoads) {
    // Nothing is mounted in this test, so the directory pointer is null, provided that earlier
    // tests unloaded theirs. Each call below has to cope with that.
    EXPECT_EQ(TheAnimDirectory, nullptr);
    EXPECT_FALSE(TheAnimPlayer.Load(bStringHash("Any"), 0, CAnimPlayer::MAIN, false));
    EXPECT_FALSE(TheAnimPlayer.DoesSceneExist(bStringHash("Any")));
    EXPECT_EQ(TheAnimPlayer.CreateAnimInstance(bStringHash("Any"), 0), 0);
}

TEST(PlayerDoors, DoorsMoveFromStartToEndAndIgnoreOtherCars) {
    // The door state is global, so each car is first put at opening 0 and length 0. The arguments
    // after the index are the start, the length and the end.
    for (int i = 0; i < kNumCopCarDoors; ++i)
        CAnimPlayer::StartCopDoorAnim(i, 0.0f, 0.0f, 0.0f);
    // The zeros checked below hold only if 4 names no car: the call must be dropped without
    // touching a neighbour.
    CAnimPlayer::StartCopDoorAnim(4, 1.0f, 2.0f, 3.0f);
    for (int i = 0; i < kNumCopCarDoors; ++i) {
        EXPECT_EQ(gCopCarDoorAnim_AnimLength[i], 0.0f);
        EXPECT_EQ(NISCopCarDoorOpenAmount[i], 0.0f);
    }
    // Length 0: at the start opening at once, and idle.
    CAnimPlayer::StartCopDoorAnim(1, 0.5f, 0.0f, 1.0f);
    EXPECT_EQ(NISCopCarDoorOpenAmount[1], 0.5f);
    EXPECT_EQ(gCopCarDoorAnim_AnimLength[1], 0.0f);
    CAnimPlayer::StartCopDoorAnim(2, 0.0f, 2.0f, 1.0f);
    const struct {
        float dt, opening, length;
    } steps[] = {{0.5f, 0.25f, 2.0f}, {1.0f, 0.75f, 2.0f}, {0.5f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}};
    // Car 2 opens from 0 to 1 over 2 seconds: after 0.5 s it is at 0.25, after 1.5 s at 0.75 and
    // after 2 s at 1. The length then drops to 0, which marks it idle, and more time changes
    // nothing.
    for (const auto &s : steps) {
        // Without a global scene the player's update still moves the doors.
        ASSERT_EQ(TheAnimPlayer.GetGlobalScene(), nullptr);
        TheAnimPlayer.UpdateTime(s.dt);
        EXPECT_FLOAT_EQ(NISCopCarDoorOpenAmount[2], s.opening);
        EXPECT_EQ(gCopCarDoorAnim_AnimLength[2], s.length);
        // Car 1 is idle, so it keeps its start opening of 0.5 and does not jump to its end of 1.
        EXPECT_EQ(NISCopCarDoorOpenAmount[1], 0.5f);
    }
}

// Every request completes at once with one message; the player's update
// services the manager.
TEST(DriverAnimations, EveryRequestCompletesAtOnce) {
    EventTest::Start();
    Catch<MDriverNISComplete> gameplay("Gameplay");
    CAnimDriverManager::Enable();
    for (const char *name : {"", "DriverA", "IntroDriver"}) {
        // The message catcher keeps collecting through the loop, so each round compares with the
        // count before it.
        const size_t before = gameplay.mGot.size();
        CAnimDriverManager::TriggerAnim(name, 1, 0);
        // The completion is queued, so it reaches the catcher only at the Flush.
        EventSys::Flush(0);
        EXPECT_EQ(gameplay.mGot.size(), before + 1) << name;
        EXPECT_FALSE(CAnimDriverManager::mEnableCameraCut);
    }
    CAnimDriverManager::EndCameraCut();
    EventSys::Flush(0);
    // Three triggers and the EndCameraCut make four messages. The last one carries no scene name.
    EXPECT_EQ(gameplay.mGot.size(), 4u);
    EXPECT_EQ(gameplay.mGot.back().GetNISName(), nullptr);
    TheAnimPlayer.UpdateTime(0.1f);
    EXPECT_EQ(CAnimDriverManager::mAnimDriverDataStatus, 0);
    EXPECT_EQ(CAnimDriverManager::GetInGameScene(), nullptr);
    // The status is set by hand to look like finished loading, so that Disable has something to
    // reset.
    CAnimDriverManager::mAnimDriverDataStatus = CAnimDriverManager::kReady;
    CAnimDriverManager::Disable();
    EXPECT_EQ(CAnimDriverManager::mAnimDriverDataStatus, 0);
    EXPECT_FALSE(CAnimDriverManager::mEnable);
    CAnimDriverManager::mAnimDriverDataStatus = CAnimDriverManager::kLoading;
    CAnimDriverManager::Service(0.1f); // disabled: nothing changes
    EXPECT_EQ(CAnimDriverManager::mAnimDriverDataStatus, CAnimDriverManager::kLoading);
    // The status is static, so it is put back by hand for the tests that follow.
    CAnimDriverManager::mAnimDriverDataStatus = 0;
}

// ---- the cinematic activity ----

struct Activity : Player {
    void SetUp() override {
        // The events start before any activity exists, because the activity sends and receives
        // messages.
        EventTest::Start();
        Mount({{"INTRO.BUN", SceneBundle("IntroT")}}, {{"IntroT", {"NIS\\INTRO.BUN"}}});
        // This matches the step Tick passes, so normal ticks stay clear of the check that drops
        // long real-time steps.
        RealTimeElapsed = 1.0f / 30.0f;
    }
    void TearDown() override {
        // The order matters here. Release gives up the activity and Collect destroys it; Flush
        // then delivers what the destruction sent. The global scenes go next, since an instance
        // still using the data would make Unload refuse, and the directory goes last.
        if (INIS::mInstance)
            static_cast<NISActivity *>(INIS::mInstance)->Release();
        Sim::Activity::GetGC().Collect();
        EventSys::Flush(0);
        TheAnimPlayer.ResetGlobalAnims();
        TheAnimPlayer.Unload(bStringHash("IntroT"));
        SkipNISs = 0;
        Player::TearDown();
    }
    static NISActivity *Make() {
        Sim::IActivity *a = Sim::IActivity::CreateInstance(UCrc32(stringhash32("NISActivity")), Sim::Param());
        // Make gives null both when creation is refused, as it is while another activity lives,
        // and when the object has no INIS interface.
        INIS *nis = a ? a->QueryInterface<INIS>() : nullptr;
        return nis ? static_cast<NISActivity *>(nis) : nullptr;
    }
    // Services the loads (and the loader) until the state leaves `from`.
    static void LoadPast(NISActivity *nis, int from) {
        // The two calls take turns: ServiceLoads moves the activity on and the wait lets the
        // loader finish what was asked. After 200 rounds the loop gives up, so callers check the
        // state.
        for (int i = 0; i < 200 && nis->mState == from; ++i) {
            nis->ServiceLoads();
            WaitForResourceLoadingComplete();
        }
    }
    static void Tick(NISActivity *nis, int n = 1) {
        // The task is called directly with the activity's own handle, so a test decides exactly
        // how many ticks pass.
        for (int i = 0; i < n; ++i)
            nis->OnTask(nis->mUpdate, 1.0f / 30.0f);
    }
};

TEST_F(Activity, OneAtATime) {
    NISActivity *nis = Make();
    ASSERT_NE(nis, nullptr);
    // Creating the activity publishes it as the instance, and that is what makes the second Make
    // fail.
    EXPECT_EQ(INIS::mInstance, nis);
    EXPECT_EQ(Make(), nullptr);
    EXPECT_STREQ(nis->GetCacheName(), "NISActivity");
    EXPECT_EQ(nis->mDefault_MaxTicksPerTimestep, 4.0f);
    EXPECT_TRUE(nis->mStartPlayingNow);
}

// An intro: preloading, loading, loaded and settling, the matchup until the
// heads-up display is there, playing, done; the starter girl's start is
// announced at the release and the end at the destruction.
TEST_F(Activity, AnIntroRunsThroughItsStates) {
    // The catchers are made before the activity, so a message sent as early as its creation or
    // load would be counted.
    Catch<MNISLoaded> loaded("Gameplay");
    Catch<MNISFlagGirlStart> girl("Gameplay");
    Catch<MNISComplete> complete("Gameplay");
    NISActivity *nis = Make();
    ASSERT_NE(nis, nullptr);
    // Both globals are saved because the scene changes one and the test the other; the end of the
    // test checks that they are back.
    const float ticks = MaxTicksPerTimestep;
    const int precipitation = PrecipitationEnable;
    nis->Load(NIS::Intro, "IntroT", 0, true);
    std::vector<int> states{nis->mState};
    // A state is noted only when it differs from the last one, so states ends up as the path taken
    // and not as a list of ticks.
    auto note = [&] {
        if (states.back() != nis->mState)
            states.push_back(nis->mState);
    };
    EXPECT_TRUE(nis->mNonSkipableNIS) << "every scene but a replay";
    LoadPast(nis, NISACTIVITY_STATE_PRELOADING);
    note();
    LoadPast(nis, NISACTIVITY_STATE_LOADING);
    note();
    ASSERT_EQ(nis->mState, NISACTIVITY_STATE_LOADED);
    ASSERT_NE(nis->GetAnimScene(), nullptr);
    EXPECT_TRUE(nis->GetAnimScene()->IsPaused());
    // 30 ticks are still within the settling time and two more pass its end, so the change comes
    // after the 31 ticks are used up.
    Tick(nis, 30);
    EXPECT_EQ(nis->mState, NISACTIVITY_STATE_LOADED) << "settling for 31 ticks";
    Tick(nis, 2);
    note();
    ASSERT_EQ(nis->mState, NISACTIVITY_STATE_MATCHUP);
    EXPECT_FALSE(nis->SkipOverNIS());
    // The flag is cleared for one call to show that the matchup refuses a skip by itself, and is
    // then set again for the rest of the run.
    nis->mNonSkipableNIS = false;
    EXPECT_FALSE(nis->SkipOverNIS()) << "never in the matchup";
    nis->mNonSkipableNIS = true;
    Tick(nis);
    // A tick in the matchup must not move the scene, so it still stands at its first moment.
    EXPECT_EQ(nis->GetAnimScene()->GetTimeElapsed(), 0.0f);
    // The state changes during Send, which is why note is called before the next tick. The scene
    // goes back to loaded here, and the tick after that starts it playing.
    MNotifyHudLoaded().Send(EventSys::Hash32("Gameplay"));
    note();
    Tick(nis);
    note();
    ASSERT_EQ(nis->mState, NISACTIVITY_STATE_PLAYING);
    // The limit is raised while the scene plays and must return to the saved value at the end.
    EXPECT_EQ(MaxTicksPerTimestep, 15.0f);
    EventSys::Flush(0);
    EXPECT_EQ(loaded.mGot.size(), 1u);
    // A step longer than the tick's plus a quarter second is dropped.
    const float before = nis->GetAnimScene()->GetTimeElapsed();
    // The tick is 0.25 s, so 0.5 s of real time is just 0.25 s more than it, and that already adds
    // nothing. Below, 0.25 s of real time is taken whole.
    RealTimeElapsed = 0.5f;
    nis->UpdatePlaying(0.25f);
    EXPECT_EQ(nis->GetAnimScene()->GetTimeElapsed(), before);
    RealTimeElapsed = 0.25f;
    nis->UpdatePlaying(0.25f);
    EXPECT_FLOAT_EQ(nis->GetAnimScene()->GetTimeElapsed(), before + 0.25f);
    RealTimeElapsed = 1.0f / 30.0f;
    EXPECT_FALSE(nis->SkipOverNIS()) << "not skippable";
    // The value is changed in the middle of the scene, so finding the first value at the end
    // proves that the activity writes it back.
    PrecipitationEnable = precipitation + 1;
    // Collect stands last in the loop because it may destroy nis, which Tick and note still use.
    // The loop condition then sees the cleared instance and stops, and 100 rounds bound the wait.
    for (int i = 0; i < 100 && INIS::mInstance; ++i) {
        Tick(nis);
        note();
        Sim::Activity::GetGC().Collect();
    }
    EXPECT_EQ(INIS::mInstance, nullptr);
    // The path reads: preloading 1, loading 2, loaded 3, matchup 5, loaded 3 again, playing 6, and
    // 8 at the end.
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 5, 3, 6, 8}));
    EXPECT_EQ(MaxTicksPerTimestep, ticks);
    EXPECT_EQ(PrecipitationEnable, precipitation);
    // The last messages are still queued after the destruction, so they must be flushed before
    // they are counted.
    EventSys::Flush(0);
    EXPECT_EQ(girl.mGot.size(), 1u);
    // No starter girl: the scene does not stay, the end is announced.
    EXPECT_EQ(complete.mGot.size(), 1u);
    EXPECT_EQ(TheAnimPlayer.GetGlobalScene(), nullptr);
}

TEST_F(Activity, SkipNISsSkipsASkippableSceneOnItsFirstPlayingFrame) {
    NISActivity *nis = Make();
    ASSERT_NE(nis, nullptr);
    nis->Load(NIS::Career, "IntroT", 0, true);
    // This has to come after Load, which sets the flag again for every scene but a replay.
    nis->mNonSkipableNIS = false;
    LoadPast(nis, NISACTIVITY_STATE_PRELOADING);
    LoadPast(nis, NISACTIVITY_STATE_LOADING);
    ASSERT_EQ(nis->mState, NISACTIVITY_STATE_LOADED);
    SkipNISs = 1;
    // 31 ticks of settling and one more bring the scene to its first playing frame. No heads-up
    // display message is sent, so this type does not wait in a matchup.
    Tick(nis, 32);
    EXPECT_EQ(nis->mState, NISACTIVITY_STATE_DONE);
    EXPECT_TRUE(nis->HasSkipped());
}

// The finish camera's load asks the common one-shot object for its shutter
// at once; no other scene does, nor a finish camera that cannot load.
TEST_F(Activity, AFinishCameraLoadAsksForTheCameraShot) {
    struct Case {
        int type;
        const char *scene;
        size_t shots;
    } const cases[] = {
        {NIS::FinishCam, "IntroT", 1}, {NIS::Intro, "IntroT", 0}, {NIS::FinishCam, "Nowhere", 0}};
    for (const Case &c : cases) {
        // The catcher lives for one round, so its count starts at zero for each case.
        Catch<MMiscSound> sound("Snd");
        NISActivity *nis = Make();
        ASSERT_NE(nis, nullptr);
        nis->Load(c.type, c.scene, 0, true);
        // There is no Flush between the Load and this check, so the sound must have been asked for
        // during the call.
        ASSERT_EQ(sound.mGot.size(), c.shots) << c.type << " " << c.scene;
        for (const MMiscSound &m : sound.mGot)
            EXPECT_EQ(m.fSoundID, 2);
        // The activity has to be gone before the next round, because Make gives null while one
        // lives.
        nis->Release();
        Sim::Activity::GetGC().Collect();
        EventSys::Flush(0);
        TheAnimPlayer.ResetGlobalAnims();
        ASSERT_EQ(INIS::mInstance, nullptr);
    }
}

TEST_F(Activity, UnknownOrDisabledScenesEndQuietly) {
    for (const char *scene : {"Nowhere", "IntroT"}) {
        // The two rounds fail for different reasons: "Nowhere" is missing from the directory,
        // while "IntroT" is there but animations are switched off.
        AnimCfg_DisableAnimations = std::strcmp(scene, "IntroT") == 0;
        NISActivity *nis = Make();
        ASSERT_NE(nis, nullptr);
        nis->Load(NIS::Intro, scene, 0, true);
        EXPECT_EQ(nis->mState, NISACTIVITY_STATE_DONE) << scene;
        // The test does not call Release. A single tick in the done state must make the activity
        // give itself up, so that Collect can destroy it.
        Tick(nis);
        Sim::Activity::GetGC().Collect();
        EXPECT_EQ(INIS::mInstance, nullptr) << scene;
    }
    // The switch is global and would stop the scenes of later tests.
    AnimCfg_DisableAnimations = 0;
}

TEST_F(Activity, AvatarsAreNamedByIndex) {
    NISActivity *nis = Make();
    ASSERT_NE(nis, nullptr);
    const struct {
        int index;
        const char *name;
    } cases[] = {{0, "PLAYER"}, {1, "RIVAL"}, {2, "POLE"}, {3, "CAR1"}, {5, "CAR3"}};
    for (const auto &c : cases)
        EXPECT_STREQ(nis->GetAvatarName(c.index), c.name);
    EXPECT_EQ(nis->GetAvatarCount(), 3);
    bMatrix4 m{};
    // No scene has been loaded and no car added, so there is no matrix to give.
    EXPECT_FALSE(nis->GetAvatarMatrix(0, m, false));
}

// The scene's car slots: its race slots, then its preset slots; a hub scene
// has at least four, those beyond its lists or marked "opponent" taking hub
// opponents (none here: no car); without a current boss the boss slot keeps
// its car. A slot whose key names no vehicle makes no car.
TEST_F(Activity, SceneCarSlotsComeFromTheRaceAndPresetLists) {
    // The collector is declared before the vault that uses it, so it is destroyed after the vault.
    CountingGC gc;
    LoadedVault vault = Load(R"(
vault nis
type unsigned_int 4 u32
type char 1 u8
class nis
field RaceCar unsigned_int array
field PresetCar unsigned_int array
field OverrideBossCarIndex char array
collection nis cars_a
RaceCar 0x11 0xEEC2271A
PresetCar 0x33
OverrideBossCarIndex 1
collection nis hub_a
PresetCar 0x44 0x398E2CC3
)",
                             gc);
    ASSERT_TRUE(vault.mOk);
    NISActivity *nis = Make();
    ASSERT_NE(nis, nullptr);
    // In the lists above, 0xEEC2271A comes out as none and 0x398E2CC3 as opponent.
    const unsigned int none = NISActivity::kDefaultCar, opponent = NISActivity::kOpponentCar;
    // "cars_a" has two race slots and one preset slot, and as a hub scene it is filled up to four.
    // "hub_a" has two; as a hub scene its opponent slot finds no opponent and becomes none, while
    // as an intro it keeps the mark.
    const struct {
        const char *scene;
        int type;
        std::vector<unsigned int> slots;
    } cases[] = {
        {"cars_a", NIS::Intro, {0x11, none, 0x33}},
        {"cars_a", NIS::HUB, {0x11, none, 0x33, none}},
        {"hub_a", NIS::HUB, {0x44, none, none, none}},
        {"hub_a", NIS::Intro, {0x44, opponent}},
        {"missing", NIS::Intro, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(c.type));
        // Key and type are set by hand, so the choice of cars is tested without loading a scene.
        nis->mSceneKey = Attrib::StringToKey(c.scene);
        nis->mNISType = c.type;
        // The list starts with old values to show that ChooseSceneCars clears it, even for a scene
        // it does not find.
        std::vector<unsigned int> slots{1, 2, 3};
        nis->ChooseSceneCars(slots);
        EXPECT_EQ(slots, c.slots);
    }
    EXPECT_EQ(NISActivity::DetermineCarOverride(), 0u);
    // The preset slots name no vehicle: each is left empty, with a message.
    nis->mSceneKey = Attrib::StringToKey("cars_a");
    nis->mNISType = NIS::Intro;
    std::snprintf(nis->mNISNAME, sizeof nis->mNISNAME, "CarsA");
    // Cars are numbered from 1 in the messages, so slot 0 is "car 1" and slot 2 is "car 3". Slot 1
    // is none and must stay silent, as no vehicle was asked for there.
    const std::string said = CaughtPrints([&] { nis->PrepareVehicles(); });
    EXPECT_EQ(nis->GetGameCarCount(), 0);
    EXPECT_NE(said.find("\"CarsA\" car 1: no vehicle 00000011"), std::string::npos) << said;
    EXPECT_NE(said.find("\"CarsA\" car 3: no vehicle 00000033"), std::string::npos) << said;
    EXPECT_EQ(said.find("car 2:"), std::string::npos) << said;
    // The activity is destroyed before the vault whose data it reads is unloaded.
    nis->Release();
    Sim::Activity::GetGC().Collect();
    Unload(vault);
}

// The scene's scenery group shows only while the scene lives: its load
// shuts the track's groups and barriers and opens the scene's; the release
// opens the track's door again (group, scenery and barriers); the
// destruction hides the scene's group. A scene that is refused (not in the
// directory) leaves the track's groups alone.
TEST_F(Activity, ASceneShowsItsSceneryGroupOnlyWhileItLives) {
    CountingGC gc;
    LoadedVault vault = Load(R"(
vault nis
type char* 4 text
type bool 1 u8
class nis layout 12
field SelectionSet char* layout 0
field CollectionName char* layout 4
field EnableCrowd bool layout 8
collection nis introt
SelectionSet SCENERY_GROUP_INTRO_BANNER
)",
                             gc);
    ASSERT_TRUE(vault.mOk);
    ChunkWriter ow;
    WriteSceneryOverrides(ow, {{101, 0, 0}, {101, 1, 0}, {101, 2, 0}});
    ArenaChunk overrides(ow.Bytes());
    ChunkWriter gw;
    WriteSceneryGroups(gw, {{"SCENERY_GROUP_INTRO_BANNER", 6, {0}},
                            {"SCENERY_GROUP_RACE_BARRIERS", 7, {1}},
                            {"SCENERY_GROUP_DOOR", 8, {2}}});
    ArenaChunk groups(gw.Bytes());
    // The overrides go in first, because the groups name them by record: 0 for the banner, 1 for
    // the race barriers and 2 for the door. They are unloaded in the reverse order.
    ASSERT_EQ(LoaderScenery(overrides.Chunk()), 1);
    ASSERT_EQ(LoaderSceneryGroup(groups.Chunk()), 1);
    const unsigned int banner = bStringHash("SCENERY_GROUP_INTRO_BANNER"),
                       race = bStringHash("SCENERY_GROUP_RACE_BARRIERS"), door = bStringHash("SCENERY_GROUP_DOOR");
    TrackPathBarrier barriers[2] = {};
    barriers[0].GroupHash = race;
    barriers[1].GroupHash = door;
    barriers[0].Enabled = barriers[1].Enabled = 1;
    TheTrackPathManager.SetBarriers(barriers, 2);
    // Shown: no hidden or group-disabled bit on the group's instance.
    auto shown = [](int record) { return (GetSceneryOverrideInfo(record)->ExcludeFlags & 0x18u) == 0; };
    // The number of entries is counted, not just their presence, so a group listed twice would
    // fail the checks for 1.
    auto listed = [](unsigned int hash) {
        return std::count(std::begin(TheVisibleSectionManager.EnabledGroups),
                          std::end(TheVisibleSectionManager.EnabledGroups), hash);
    };
    // "IntroT" is in the directory and takes the track over. "IntroU" is not, so its load is
    // refused and the track must look untouched.
    for (const char *scene : {"IntroT", "IntroU"}) {
        SCOPED_TRACE(scene);
        const bool own = std::strcmp(scene, "IntroT") == 0;
        // Each round starts from the same picture, with the banner hidden and the race and door
        // groups and both barriers on, because the round before changed them.
        DisableSceneryGroup(banner);
        EnableSceneryGroup(race, false);
        EnableSceneryGroup(door, false);
        barriers[0].Enabled = barriers[1].Enabled = 1;
        ASSERT_FALSE(shown(0));
        ASSERT_TRUE(shown(1));
        NISActivity *nis = Make();
        ASSERT_NE(nis, nullptr);
        nis->Load(NIS::Ending, scene, 0, true);
        EXPECT_EQ(shown(0), own) << "the scene's group while it plays";
        EXPECT_EQ(shown(1), !own) << "the race's groups are shut for the scene";
        EXPECT_EQ(shown(2), !own);
        EXPECT_EQ(barriers[0].Enabled, own ? 0 : 1);
        EXPECT_EQ(listed(banner), own ? 1 : 0);
        // The table is indexed by the number the group was written with, which is 6 for the
        // banner.
        EXPECT_EQ(SceneryGroupEnabledTable[6] != 0, own);
        nis->Release();
        // The door is on in both rounds: reopened by the release after "IntroT", and never shut
        // for "IntroU".
        EXPECT_TRUE(shown(2)) << "the release shuts the door again";
        EXPECT_EQ(barriers[1].Enabled, 1);
        EXPECT_EQ(listed(door), 1);
        EXPECT_EQ(shown(0), own) << "the scene's group stays until the scene goes";
        // Release alone leaves the banner up. It is the destruction in Collect that hides it.
        Sim::Activity::GetGC().Collect();
        EventSys::Flush(0);
        ASSERT_EQ(INIS::mInstance, nullptr);
        EXPECT_FALSE(shown(0)) << "the scene's group goes with the scene";
        EXPECT_EQ(listed(banner), 0);
        EXPECT_EQ(SceneryGroupEnabledTable[6], 0);
        // After "IntroT" the race group stays off: the end of a scene restores the door but not
        // the race's groups.
        EXPECT_EQ(shown(1), !own) << "the race's own come back with the race's selection sets";
        TheVisibleSectionManager.DisableAllGroups();
    }
    // The manager was given a pointer to a local array, so it must let go of it before the test
    // returns.
    TheTrackPathManager.SetBarriers(nullptr, 0);
    UnloaderSceneryGroup(groups.Chunk());
    UnloaderScenery(overrides.Chunk());
    Unload(vault);
}

// A known group switches the crowds on for a scene with a crowd; an unknown
// name does nothing.
TEST_F(Activity, AKnownGroupSwitchesTheCrowdsOnForASceneWithACrowd) {
    NISActivity *nis = Make();
    ASSERT_NE(nis, nullptr);
    // The third name lacks the "SCENERY_GROUP_" part and matches no group, so the crowds stay off
    // although the scene has one.
    const struct {
        const char *name;
        bool crowd, active;
    } cases[] = {
        {"SCENERY_GROUP_CROWD_DEFAULT", true, true},
        {"SCENERY_GROUP_CROWD_DEFAULT", false, false},
        {"CROWD_DEFAULT", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.crowd ? " with a crowd" : ""));
        // The flag is cleared in each round, so true can only come from this round's call.
        TheCrowdManager.mAreCrowdsActive = false;
        nis->mUseCrowd = c.crowd;
        nis->EnableScenery(c.name);
        EXPECT_EQ(TheCrowdManager.mAreCrowdsActive, c.active);
    }
    // The flag is global and is left on for later tests.
    TheCrowdManager.mAreCrowdsActive = true;
    TheVisibleSectionManager.DisableAllGroups();
    nis->Release();
    Sim::Activity::GetGC().Collect();
}

// A hub scene's opponent slots take the hub's cast (its named opponent and
// the pool's): each slot past the scene's lists or marked "opponent" gets a
// preset ride of a different opponent; with more such slots than opponents
// the rest stay empty.
TEST_F(Activity, AHubScenesOpponentSlotsTakeTheHubsCast) {
    GameplayTest::GameplayData data(R"(
collection gameplay 0xED12C9AF
Children c_one c_two
collection gameplay c_named parent character
Template 0
TemplateBinding 4
DifficultyFilterTo 3
PresetRide ride_named
collection gameplay c_one parent character
Template 0
TemplateBinding 4
DifficultyFilterTo 3
PresetRide ride_one
collection gameplay c_two parent character
Template 0
TemplateBinding 4
DifficultyFilterTo 3
PresetRide ride_two
collection gameplay hub_day parent activity
Template 0
TemplateBinding 1
Opponents c_named
RivalAppearanceChance 0
)");
    data.Manager().BeginGameplay();
    CountingGC gc;
    LoadedVault vault = Load(R"(
vault nis
type unsigned_int 4 u32
class nis
field RaceCar unsigned_int array
field PresetCar unsigned_int array
collection nis hub_cast
PresetCar 0x44 0x398E2CC3
collection nis hub_wide
PresetCar 0x44 0x398E2CC3 0x398E2CC3 0x398E2CC3 0x398E2CC3
)",
                             gc);
    ASSERT_TRUE(vault.mOk);
    // The manager is set up after the gameplay data is in place, since the picker takes its
    // opponents from that data.
    GOpponentManager::Init();
    GOfflineOpponentPicker *picker = GOpponentManager::sOpponentManager->GetOfflinePicker();
    ASSERT_NE(picker, nullptr);
    picker->Clear();
    picker->SetupHubOpponents(data.Get<GActivity>("hub_day"));
    // The three are c_named, which hub_day lists itself, and c_one and c_two from the pool.
    ASSERT_EQ(GOpponentManager::sOpponentManager->GetHubOpponents().size(), 3u);
    const unsigned int none = NISActivity::kDefaultCar;
    std::vector<unsigned int> cast{Attrib::StringHash32("ride_named"), Attrib::StringHash32("ride_one"),
                                   Attrib::StringHash32("ride_two")};
    // "hub_wide" has four opponent slots for three opponents, so one stays none. "hub_cast" lists
    // a single one and gains two when it is filled up to four, which uses the cast exactly.
    std::vector<unsigned int> wide = cast;
    wide.push_back(none);
    std::sort(cast.begin(), cast.end());
    std::sort(wide.begin(), wide.end());
    NISActivity *nis = Make();
    ASSERT_NE(nis, nullptr);
    const struct {
        const char *scene;
        std::vector<unsigned int> rides; // the opponent slots', sorted
    } cases[] = {{"hub_cast", cast}, {"hub_wide", wide}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scene);
        nis->mSceneKey = Attrib::StringToKey(c.scene);
        nis->mNISType = NIS::HUB;
        std::vector<unsigned int> slots;
        nis->ChooseSceneCars(slots);
        ASSERT_EQ(slots.size(), c.rides.size() + 1);
        EXPECT_EQ(slots[0], 0x44u) << "the scene's own preset";
        std::vector<unsigned int> rides(slots.begin() + 1, slots.end());
        // The order in which opponents are handed out is not part of the test, so both sides are
        // sorted. An opponent used twice would still show up as a difference.
        std::sort(rides.begin(), rides.end());
        EXPECT_EQ(rides, c.rides);
    }
    // The activity goes first, then the opponents and their manager, and last the vault that the
    // scenes were read from.
    nis->Release();
    Sim::Activity::GetGC().Collect();
    picker->Clear();
    GOpponentManager::Shutdown();
    Unload(vault);
}

// A car of the race: attachable, and a ghost when asked.
struct RaceCar : UCOM::Object {
    struct Hook : IAttachable {
        explicit Hook(UCOM::Object *o) : IAttachable(o) {}
        bool Attach(UCOM::IUnknown *other) override {
            // Each attachment is recorded, duplicates included, so the size of the list shows
            // whether a car was attached more than once.
            to.push_back(other);
            return true;
        }
        bool Detach(UCOM::IUnknown *other) override {
            // Every copy of the pointer is removed, so one Detach undoes repeated attachments.
            to.erase(std::remove(to.begin(), to.end(), other), to.end());
            return true;
        }
        bool IsAttached(const UCOM::IUnknown *other) const override {
            return std::find(to.begin(), to.end(), other) != to.end();
        }
        void OnAttached(IAttachable *) override {}
        void OnDetached(IAttachable *) override {}
        const Sim::Attachments *GetAttachments() const override { return nullptr; }
        std::vector<const UCOM::IUnknown *> to;
    };
    struct Vehicle : Fakes::Vehicle {
        using Fakes::Vehicle::Vehicle;
        // The driver class is a plain field here, so a test can turn the car into a ghost without
        // another vehicle type.
        DriverClass GetDriverClass() const override { return driver; }
        DriverClass driver = DRIVER_RACER;
    };
    explicit RaceCar(Fakes::Log &log, DriverClass driver = DRIVER_RACER)
        : simable(this, log), vehicle(this, log, &simable), hook(this) {
        // The driver is set in the body because Vehicle inherits its constructors and they take no
        // driver class.
        vehicle.driver = driver;
    }
    // Members are built in this order: the vehicle receives the address of simable, so simable has
    // to come first.
    Fakes::Simable simable;
    Vehicle vehicle;
    Hook hook;
};

// Cars on channels: without a race every vehicle but a ghost takes the
// channel of its place in the list; a second car on a channel takes the
// first one's entry while the first stays attached; each car is readied
// for the scene (animating, at rest, headlights on) and is given back.
TEST_F(Activity, CarsTakeTheirChannelsAndASecondCarReplacesTheFirst) {
    Fakes::Log log;
    // The order of creation is the order in the vehicle list: a is first, the ghost second and b
    // third.
    RaceCar a(log), ghost(log, DRIVER_GHOST), b(log), late(log);
    late.vehicle.RemoveFromList(VEHICLE_ALL); // not in the race's list
    NISActivity *nis = Make();
    ASSERT_NE(nis, nullptr);
    nis->AddRaceCars(NIS::Intro, "IntroT");
    const UCrc32 car1(stringhash32("car1")), car2(stringhash32("car2")), car3(stringhash32("car3"));
    // The ghost is skipped but still uses up its place, so b is on "car3" and not on "car2".
    EXPECT_EQ(nis->GetGameCarCount(), 2);
    EXPECT_EQ(nis->GetCar(car1), &a.simable);
    EXPECT_EQ(nis->GetCar(car2), nullptr) << "the ghost's place stays empty";
    EXPECT_EQ(nis->GetCar(car3), &b.simable);
    // A car the scene uses must be kept, while for the ghost, which the scene left out, the
    // activity has no say.
    EXPECT_EQ(nis->OnQueryVehicleCache(&b.vehicle, nullptr), VCR_WANT);
    EXPECT_EQ(nis->OnQueryVehicleCache(&ghost.vehicle, nullptr), VCR_DONTCARE);
    // The log is shared by the cars, so it is emptied here; what is found below comes from adding
    // the late car.
    log.clear();
    ASSERT_NE(nis->AddCar(car1, &late.vehicle, false), nullptr);
    EXPECT_EQ(nis->GetCar(car1), &late.simable);
    // The count stays at 2 because the late car takes over the entry of "car1" instead of adding
    // one.
    EXPECT_EQ(nis->GetGameCarCount(), 2);
    EXPECT_TRUE(nis->IsAttached(&a.vehicle)) << "the first car stays attached";
    EXPECT_EQ(late.hook.to.size(), 1u);
    EXPECT_NE(std::find(log.begin(), log.end(), "SetAnimating(1)"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "GlareOn(" + std::to_string(uint32_t(VehicleFX::LIGHT_HEADLIGHTS)) + ")"),
              log.end());
    EXPECT_EQ(nis->AddCar(car2, nullptr, false), nullptr);
    // The log is emptied again so that the entries counted at the end come from the scene's end
    // alone. Their number, 2, matches the two filled channels.
    log.clear();
    nis->Release();
    Sim::Activity::GetGC().Collect();
    EXPECT_EQ(std::count(log.begin(), log.end(), "SetAnimating(0)"), 2) << "each car is given back";
}

} // namespace
