// The cinematic activity's placed and camera-only scenes (moments on their
// markers, finish cameras, picture-in-picture), the arrest's wait, the
// pre-movie before the matchup, the event track reaching the announcer's
// event, skips by the controller and in time trials, and what the release
// takes down.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Animation/AnimBanks.hpp"
#include "Animation/AnimCtrl.hpp"
#include "Animation/AnimDirectory.hpp"
#include "Animation/AnimMomentScene.hpp"
#include "Animation/AnimPlayer.hpp"
#include "Animation/AnimScene.hpp"
#include "Animation/NISActivity.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/Messages/MFreezeCamera.hpp"
#include "Generated/Messages/MNISComplete.hpp"
#include "Generated/Messages/MNISFlagGirlStart.hpp"
#include "Generated/Messages/MNotifyExitMatchup.hpp"
#include "Generated/Messages/MNotifyHudLoaded.hpp"
#include "Generated/Messages/MNotifyMovieFinished.hpp"
#include "Generated/Messages/MNotifyMusicFlow.hpp"
#include "Database/DAL/DALPauseStates.hpp"
#include "Input/ActionID.hpp"
#include "Misc/Startup.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/Stream/SpeechManager.hpp"
#include "QivXSound/Stream/SpeechModule.hpp"
#include "Input/ActionQueue.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/SpaceNode.hpp"
#include "World/TrackInfo.hpp"
#include "AnimTestSupport.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "GameFile/GameFileTestSupport.hpp"
#include "Support/ArenaChunk.hpp"
#include "Support/FengRig.hpp"
#include "Support/GameFakes.hpp"
#include "Support/MessageCatch.hpp"
#include "eventsys/EventSequenceLoader.hpp"
#include "generated/Events/ELoadingScreenOn.hpp"
#include "generated/Events/ERefreshHud.hpp"
#include "Camera/Camera.hpp"
#include "Render/View.hpp"
#include "Misc/MainLoop.hpp"
#include "generated/Events/ENISSoundEvent.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "tests/ICE/ICEFakes.hpp"
#include "tests/ICE/ICESupport.hpp"
#include "tools/lib/AnimSceneWriter.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/SequenceDescription.hpp"

namespace {

// A scene container (with a starter girl when asked), and after it the
// scene's event track when one is given.
std::vector<uint8_t> SceneBundle(const std::string &scene, const std::vector<std::string> &track = {},
                                 bool girl = false) {
    // Only the scene's name, type and vanish frame are fixed here. The girl's skeleton hash has to
    // match a skeleton that is loaded when the scene is, which the fixture sees to with its
    // "FGirl3Askl" chunk.
    ChunkWriter w;
    AnimSceneSource s;
    s.Name = scene;
    s.Type = 4;
    s.VanishFrame = 30;
    if (girl) {
        AnimCharacterSource c;
        c.InstanceHash = bStringHash("girl");
        c.Skeleton = bStringHash("FGirl3Askl");
        c.AltTranslation = bStringHash("none");
        c.GroundGroup = 99;
        s.Entities = {AnimCharacterRecord(c)};
        s.Clips = {{bStringHash("girl"), 0, 0, 30}};
    }
    WriteAnimSceneContainer(w, s);
    if (!track.empty()) {
        std::vector<uint8_t> image;
        std::string error;
        // This function returns a value, so an ASSERT cannot be used; a bad description is
        // reported and the chunk is still written.
        EXPECT_TRUE(WriteSequenceDescription(track, image, error)) << error;
        w.AlignChunk(16);
        w.BeginChunk(BCHUNK_EVENT_SEQUENCE);
        // The chunk's data starts on a 16-byte boundary and the header of four words, the size and
        // three zeros, is exactly 16 bytes, so the image behind it is aligned as well.
        w.AlignData(16);
        for (uint32_t v : {static_cast<uint32_t>(image.size()), 0u, 0u, 0u})
            w.WriteU32(v);
        w.Write(image.data(), image.size());
        w.EndChunk();
    }
    return w.Bytes();
}

// Records of queue 0 of one event class.
template <class E> std::vector<E *> Queued() {
    // Walks the raw queue from the oldest record still held to the end of the newest. Records
    // differ in size, so each one's own fEventSize leads to the next, whether it matched or not.
    // The results point into the queue itself and are good only until it is flushed.
    std::vector<E *> out;
    EventSys::Internal::Queue &q = EventTest::Q(0);
    for (uint8_t *p = q.mDeletionPoint; p < q.mCreationPoint;) {
        auto *e = reinterpret_cast<EventSys::Event *>(p);
        if (e->GetEventName() == E::EventDefinition.Name)
            out.push_back(static_cast<E *>(e));
        p += e->fEventSize;
    }
    return out;
}

struct Cinematic : ::testing::Test {
    static bool Started() {
        AnimTest::Start();
        InitAnimCtrls();
        InitSpaceNodes();
        InitResourceLoader();
        return true;
    }
    // Members are initialized in the order they are declared, so this runs Started before the
    // skeleton below is loaded. Moving it under that member would load the skeleton before the
    // systems it needs are up.
    bool started = Started();
    AnimTest::LoadedChunk skeleton{BCHUNK_QIVGL_SKELETONS, AnimTest::ChainSkeleton(0x6611, 32, "FGirl3Askl"),
                                   LoaderQivGLSkeletons, UnloaderQivGLSkeletons};
    GameFileTest::Disc disc;
    std::unique_ptr<ArenaChunk> directory;
    // The moment scenes' marker table and one marker of theirs.
    CAnimCandidateData candidates{};
    TrackPositionMarker marker{};
    // The marker is a member of the fixture but is linked into a global list. This flag tells
    // whether it still has to be taken out before the fixture goes away.
    bool markerListed = false;
    Timer realTimer;

    void SetUp() override {
        EventTest::Start();
        // The real clock is global: it is kept here for TearDown to put back, then set to 4000
        // units, which is one second.
        realTimer = RealTimer;
        // The sound event with the value 7 is due 0.5 s after the track receives START.
        const std::vector<std::string> track = {"engine IntroT", "on START 3.0",
                                                "at 0.5 ENISSoundEvent int 7"};
        Mount({{"INTRO.BUN", SceneBundle("IntroT", track)}, {"GIRL.BUN", SceneBundle("IntroG", {}, true)}},
              {{"IntroT", {"NIS\\INTRO.BUN"}}, {"IntroG", {"NIS\\GIRL.BUN"}}});
        RealTimeElapsed = 1.0f / 30.0f;
        RealTimer = Timer(4000);
    }
    void TearDown() override {
        // A failed ASSERT can leave a test while its activity is still alive, so the teardown ends
        // whatever is there. The release comes before the collection, which is what clears the
        // instance, and both come before the scenes are unloaded.
        if (INIS::mInstance)
            static_cast<NISActivity *>(INIS::mInstance)->Release();
        Sim::Activity::GetGC().Collect();
        EventSys::Flush(0);
        TheAnimPlayer.ResetGlobalAnims();
        TheAnimPlayer.Unload(bStringHash("IntroT"));
        TheAnimPlayer.Unload(bStringHash("IntroG"));
        if (markerListed)
            TrackPositionMarkerList.Remove(&marker);
        if (TheAnimCandidateData == &candidates)
            TheAnimCandidateData = nullptr;
        Tweak_EnableNISMomements = 1;
        SkipNISs = 0;
        RealTimer = realTimer;
        // The directory goes last, after the scenes it lists, and only if Mount got as far as
        // creating it.
        if (directory)
            UnloaderAnimDirectoryData(AnimTest::ImageChunk(*directory));
    }
    void Mount(const std::vector<std::pair<std::string, std::vector<uint8_t>>> &files,
               const std::vector<AnimDirectoryScene> &scenes) {
        disc.WithArchive = false;
        for (const auto &[name, bytes] : files)
            disc.Iso.AddFile("NIS/" + name, bytes.data(), bytes.size());
        ASSERT_EQ(disc.Mount(), 1);
        ChunkWriter w;
        WriteAnimDirectory(w, scenes);
        // Kept in the fixture because the directory loaded from this chunk is used through the
        // whole test and TearDown unloads the same chunk.
        directory = std::make_unique<ArenaChunk>(w.Bytes());
        LoaderAnimDirectoryData(AnimTest::ImageChunk(*directory));
        ASSERT_NE(TheAnimDirectory, nullptr);
    }
    // A moment marker of the scene `distance` metres from the origin, facing
    // the way the scene is started.
    void PlaceMarker(float distance) {
        // Offers one candidate, moment 0 of IntroT, and a marker whose name is the one the game
        // derives for that moment. The angle 0x4000 is a quarter of a 16-bit turn and matches the
        // direction 0.25 the tests start with, so only the distance counts. The marker must be off
        // the list before this is called again, or it would be linked twice.
        candidates.mMomentAnimCount = 1;
        candidates.mMomentAnim[0] = {bStringHash("IntroT"), 0};
        TheAnimCandidateData = &candidates;
        marker.NameHash = bStringHash(CAnimCandidateData::GetMomentMarkerName(0));
        marker.Position = bVector3(distance, 0.0f, 0.0f);
        marker.Angle = 0x4000;
        TrackPositionMarkerList.AddTail(&marker);
        markerListed = true;
    }
    static NISActivity *Make() {
        // Goes through the activity factory by class name, as the simulation does, and gives null
        // when the class is not registered or has no INIS interface.
        Sim::IActivity *a = Sim::IActivity::CreateInstance(UCrc32(stringhash32("NISActivity")), Sim::Param());
        INIS *nis = a ? a->QueryInterface<INIS>() : nullptr;
        return nis ? static_cast<NISActivity *>(nis) : nullptr;
    }
    static void LoadPast(NISActivity *nis, int from) {
        // Stops as soon as the state changes, and after 200 rounds in any case, so a load that
        // hangs shows up in the caller's next check. The real clock is not moved here, which lets
        // a test hold time still while loads complete.
        for (int i = 0; i < 200 && nis->mState == from; ++i) {
            nis->ServiceLoads();
            WaitForResourceLoadingComplete();
        }
    }
    // Task steps, the real clock moving by the step each time.
    static void Tick(NISActivity *nis, int n = 1) {
        for (int i = 0; i < n && INIS::mInstance == nis; ++i) {
            // Real time counts 4000 units a second, and the 0.5 rounds to the nearest: a step of
            // 1/30 s adds 133 units, one of 0.1 s adds 400. The loop compares the live instance
            // before each step because a step may end the activity and nis must not be used after
            // that.
            RealTimer =
                Timer(RealTimer.GetPackedTime() + static_cast<int32_t>(RealTimeElapsed * 4000.0f + 0.5f));
            nis->OnTask(nis->mUpdate, 1.0f / 30.0f);
        }
    }
    static void Collect() {
        Sim::Activity::GetGC().Collect();
        EventSys::Flush(0);
    }
};

// Moments play on a close marker only; finish cameras and picture-in-picture
// shots are camera-only scenes that play at once.
TEST_F(Cinematic, PlacedAndCameraOnlyScenes) {
    // The marker faces the starting direction, so its score is the plain distance: 74.5 plays and
    // 75.0 is already refused, the limit itself being excluded. A refused or switched-off moment
    // is done at once. With no marker at all the scene falls back to the ordinary load, and an
    // arrest takes that load too but is moved onto its marker.
    struct Case {
        const char *what;
        int type;
        float markerDistance; // < 0: no marker
        int moments;          // Tweak_EnableNISMomements
        int state;
        bool momentScene, drawHud;
    } const cases[] = {
        {"moment on a close marker", NIS::Moment, 10.0f, 1, NISACTIVITY_STATE_PLAYING, true, false},
        {"moment scoring 75.0", NIS::Moment, 75.0f, 1, NISACTIVITY_STATE_DONE, false, false},
        {"moment just under 75", NIS::Moment, 74.5f, 1, NISACTIVITY_STATE_PLAYING, true, false},
        {"moment without a marker", NIS::Moment, -1.0f, 1, NISACTIVITY_STATE_PRELOADING, false, false},
        {"moments switched off", NIS::Moment, 10.0f, 0, NISACTIVITY_STATE_DONE, false, false},
        {"finish camera", NIS::FinishCam, -1.0f, 1, NISACTIVITY_STATE_PLAYING, true, false},
        {"picture in picture", NIS::PIP, -1.0f, 1, NISACTIVITY_STATE_PLAYING, true, true},
        {"arrest on its marker", NIS::Arrest, 10.0f, 1, NISACTIVITY_STATE_PRELOADING, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.markerDistance >= 0.0f)
            PlaceMarker(c.markerDistance);
        Tweak_EnableNISMomements = c.moments;
        NISActivity *nis = Make();
        ASSERT_NE(nis, nullptr);
        // The start location is given before the load because Load already compares it with the
        // marker and may be playing when it returns.
        nis->StartLocation(UMath::Vector3(0, 0, 0), 0.25f);
        nis->Load(c.type, "IntroT", 2, true);
        EXPECT_EQ(nis->mState, c.state);
        EXPECT_EQ(nis->mMomentScene != nullptr, c.momentScene);
        EXPECT_EQ(nis->GetDrawHud(), c.drawHud);
        if (c.momentScene) {
            ICEScene *scene = nis->GetScene();
            ASSERT_EQ(scene, nis->mMomentScene);
            EXPECT_EQ(scene->GetSceneHash(), bStringHash("IntroT"));
            EXPECT_EQ(scene->GetCameraTrackNumber(), 2);
            EXPECT_TRUE(scene->IsPlaying());
            EXPECT_TRUE(scene->IsControllingCamera());
            EXPECT_FALSE(scene->IsPaused());
        }
        if (c.markerDistance >= 0.0f && c.type != NIS::Moment) {
            // Placed on the marker (render x is simulation z).
            EXPECT_FLOAT_EQ(nis->GetStartLocation().z, c.markerDistance);
            EXPECT_FLOAT_EQ(nis->mNISDirection, 0.25f);
        }
        // Of all these scenes only the finish camera holds its sound back.
        EXPECT_EQ(nis->mbWaitingToStartAudioStream, c.type == NIS::FinishCam);
        nis->Release();
        Collect();
        ASSERT_EQ(INIS::mInstance, nullptr);
        // Taken off after each case so that the next one can place it anew. The candidate table
        // stays set, so the case without a marker really lacks only the marker.
        if (markerListed) {
            TrackPositionMarkerList.Remove(&marker);
            markerListed = false;
        }
    }
}

// A scene's camera starts where its take opens: an eye in world space as it
// stands, one in scene space placed with the scene, any other space the
// scene's own start; a camera-only scene lasts as long as its take.
TEST_F(Cinematic, TheCameraStartsWhereTheTakeOpens) {
    // The scene is found by one hash function and its camera set by the other. If they differed
    // for this name, the take would never be matched and the positions below would mean nothing.
    ASSERT_EQ(ICE::StringHash("IntroT"), bStringHash("IntroT"));
    struct Case {
        int space;
        UMath::Vector3 eye; // simulation coordinates
    } const cases[] = {
        {1, UMath::Vector3(0, 2, -3)}, {3, UMath::Vector3(0, 2, 7)}, {2, UMath::Vector3(0, 0, 10)}};
    // The take opens with the eye at -3 along render x, which is simulation z, and 2 up. World
    // space keeps it: z = -3. Scene space adds the scene's place: 10 - 3 = 7. The third space
    // ignores the eye and gives the start itself, (0, 0, 10).
    for (const Case &c : cases) {
        SCOPED_TRACE(c.space);
        icetest::Services services;
        services.scenes.mContext = eICE_GENERIC;
        icetake::Take take = icetest::MainTake(4, {-3, 9});
        take.Set("SPACE_EYE", {static_cast<double>(c.space)});
        take.Set("EYE_Z", {2, 2});
        icetest::LoadedCameras cameras({icetest::Set(icetest::kGenericSet, "IntroT", {take})});
        NISActivity *nis = Make();
        ASSERT_NE(nis, nullptr);
        // Ten metres ahead along render x, facing it.
        nis->StartLocation(UMath::Vector3(0, 0, 10), 0.25f);
        nis->Load(NIS::Career, "IntroT", 0, true);
        const UMath::Vector3 &eye = nis->GetStartCameraLocation();
        EXPECT_NEAR(eye.x, c.eye.x, 1e-4f);
        EXPECT_NEAR(eye.y, c.eye.y, 1e-4f);
        EXPECT_NEAR(eye.z, c.eye.z, 1e-4f);
        nis->Release();
        Collect();
        // Only one cinematic can exist at a time, so the first must be gone before the second is
        // made to check the length of 4 s.
        ASSERT_EQ(INIS::mInstance, nullptr);
        nis = Make();
        ASSERT_NE(nis, nullptr);
        nis->Load(NIS::PIP, "IntroT", 0, true);
        ASSERT_NE(nis->GetScene(), nullptr);
        EXPECT_FLOAT_EQ(nis->GetScene()->GetTimeTotalLength(), 4.0f);
        nis->Release();
        Collect();
    }
}

// The finish camera's own sound starts 0.5 s into the shot, with the music
// flow told; the shot's end freezes the camera and ends the activity.
TEST_F(Cinematic, AFinishCameraStartsItsSoundLateAndFreezesTheCameraAtItsEnd) {
    Catch<MNotifyMusicFlow> music("PostRaceFlow");
    Catch<MFreezeCamera> freeze("CameraMessagePort");
    NISActivity *nis = Make();
    ASSERT_NE(nis, nullptr);
    nis->Load(NIS::FinishCam, "IntroT", 0, true);
    ASSERT_EQ(nis->mState, NISACTIVITY_STATE_PLAYING);
    auto *moment = static_cast<CAnimMomentScene *>(nis->mMomentScene);
    // The total lies between the ninth and tenth steps of 0.1 s, so rounding in the summed steps
    // cannot decide when the shot ends.
    moment->mTotalTime = 0.95f;
    // Tick moves the clock by this amount, so five steps make the 0.5 s at which the sound is due.
    RealTimeElapsed = 0.1f;
    Tick(nis, 4);
    EXPECT_TRUE(nis->mbWaitingToStartAudioStream) << "0.4 s in";
    EXPECT_TRUE(music.mGot.empty());
    Tick(nis);
    EXPECT_FALSE(nis->mbWaitingToStartAudioStream) << "0.5 s in";
    ASSERT_EQ(music.mGot.size(), 1u);
    EXPECT_EQ(music.mGot[0].fPart, 32767);
    EXPECT_EQ(music.mGot[0].fMusicType, 0);
    EXPECT_FLOAT_EQ(moment->GetTimeElapsed(), 0.5f);
    // These five steps bring the count to ten, which is 1.0 s and past the total, yet the shot
    // still plays. The activity becomes done on the step after.
    Tick(nis, 5);
    EXPECT_EQ(nis->mState, NISACTIVITY_STATE_PLAYING);
    Tick(nis);
    EXPECT_EQ(nis->mState, NISACTIVITY_STATE_DONE);
    Collect();
    EXPECT_EQ(INIS::mInstance, nullptr);
    ASSERT_EQ(freeze.mGot.size(), 1u);
    EXPECT_TRUE(freeze.mGot[0].fIsFrozen);
    // The message sent at 0.5 s is still the only one: the end of the shot does not send it again.
    EXPECT_EQ(music.mGot.size(), 1u);
}

// An arrest waits two seconds of real time from its load however soon the
// rest is ready.
TEST_F(Cinematic, AnArrestIsNotReadyBeforeTwoSeconds) {
    NISActivity *nis = Make();
    ASSERT_NE(nis, nullptr);
    // Taken before the load, since the wait is measured from there. The clock is then set by hand
    // instead of ticked, so that each check has an exact age.
    const int32_t start = RealTimer.GetPackedTime();
    nis->Load(NIS::Arrest, "IntroT", 0, true);
    LoadPast(nis, NISACTIVITY_STATE_PRELOADING);
    for (float at : {0.0f, 1.0f, 1.99f}) {
        RealTimer = Timer(start + static_cast<int32_t>(at * 4000.0f));
        // Up to 200 rounds of servicing finish everything the scene has to load, so what still
        // holds it in the loading state is the clock. At 1.99 s, 7960 units, it waits; at 8000 it
        // is let through.
        LoadPast(nis, NISACTIVITY_STATE_LOADING);
        EXPECT_EQ(nis->mState, NISACTIVITY_STATE_LOADING) << at;
    }
    RealTimer = Timer(start + 8000);
    LoadPast(nis, NISACTIVITY_STATE_LOADING);
    EXPECT_EQ(nis->mState, NISACTIVITY_STATE_LOADED);
}

// An intro with a pre-movie plays the movie first, checks its readiness
// again and then shows the matchup.
TEST_F(Cinematic, AnIntrosPreMovieComesBeforeItsMatchup) {
    NISActivity *nis = Make();
    ASSERT_NE(nis, nullptr);
    nis->SetPreMovie("Attract");
    nis->Load(NIS::Intro, "IntroT", 0, true);
    std::vector<int> states{nis->mState};
    // Notes a state only when it differs from the last one noted. A state entered and left within
    // a single call to Tick or LoadPast goes unseen, so the calls are placed between the changes
    // of interest.
    auto note = [&] {
        if (states.back() != nis->mState)
            states.push_back(nis->mState);
    };
    LoadPast(nis, NISACTIVITY_STATE_PRELOADING);
    note();
    LoadPast(nis, NISACTIVITY_STATE_LOADING);
    note();
    // A loaded scene settles for a number of steps before it moves on, and 32 are enough. After
    // the movie a single step will do, because that count carries over.
    Tick(nis, 32);
    note();
    ASSERT_EQ(nis->mState, NISACTIVITY_STATE_PRE_MOVIE);
    EXPECT_TRUE(nis->InMovie());
    MNotifyMovieFinished().Send(EventSys::Hash32("Gameplay"));
    note();
    LoadPast(nis, NISACTIVITY_STATE_LOADING);
    note();
    Tick(nis);
    note();
    ASSERT_EQ(nis->mState, NISACTIVITY_STATE_MATCHUP) << "the settling count is not restarted";
    MNotifyHudLoaded().Send(EventSys::Hash32("Gameplay"));
    note();
    Tick(nis);
    note();
    // Read as preloading 1, loading 2, loaded 3 and pre-movie 4. The end of the movie sends it
    // back through 2 and 3, then comes the matchup 5. The loaded display returns it to 3, and the
    // next step takes it to 6.
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4, 2, 3, 5, 3, 6}));
}

// An intro's starter girl outlives the activity as the player's global
// scene: the race start is announced, the end is not.
TEST_F(Cinematic, AnIntrosStarterGirlIsLeftToTheRaceStart) {
    Catch<MNISFlagGirlStart> girl("Gameplay");
    Catch<MNISComplete> complete("Gameplay");
    NISActivity *nis = Make();
    ASSERT_NE(nis, nullptr);
    nis->Load(NIS::Intro, "IntroG", 0, true);
    LoadPast(nis, NISACTIVITY_STATE_PRELOADING);
    LoadPast(nis, NISACTIVITY_STATE_LOADING);
    ASSERT_EQ(nis->mState, NISACTIVITY_STATE_LOADED);
    ASSERT_NE(nis->GetAnimScene(), nullptr);
    ASSERT_TRUE(nis->GetAnimScene()->FlagGirlExists());
    // Remembered now because the activity will be gone when it is compared with the player's
    // global scene at the end.
    CAnimScene *scene = nis->GetAnimScene();
    Tick(nis, 32);
    ASSERT_EQ(nis->mState, NISACTIVITY_STATE_MATCHUP);
    MNotifyHudLoaded().Send(EventSys::Hash32("Gameplay"));
    // Each round steps once and then collects, so the activity vanishes in the round it finishes.
    // The loop looks at the instance before nis is used again, and its limit of 100 keeps a scene
    // that never ends from hanging the test.
    for (int i = 0; i < 100 && INIS::mInstance; ++i) {
        Tick(nis);
        Collect();
    }
    EXPECT_EQ(INIS::mInstance, nullptr);
    EXPECT_EQ(girl.mGot.size(), 1u);
    EXPECT_TRUE(complete.mGot.empty());
    EXPECT_EQ(TheAnimPlayer.GetGlobalScene(), scene);
}

// Playing starts the scene's event track with "START": its sound event
// reaches queue 0 at its time, with the activity's handle for the GLOBAL
// system; the track goes with the scene.
TEST_F(Cinematic, TheEventTrackFiresTheSoundEventWhileTheScenePlays) {
    EXPECT_EQ(EventSys::Hash32("GLOBAL").Value, 0x8DA18577u);
    // The track's engine is named by the event system's hash and the scene by the other one; the
    // track is found only while both agree.
    EXPECT_EQ(EventSys::Hash32("IntroT").Value, stringhash32("IntroT"));
    NISActivity *nis = Make();
    ASSERT_NE(nis, nullptr);
    nis->Load(NIS::Career, "IntroT", 0, true);
    LoadPast(nis, NISACTIVITY_STATE_PRELOADING);
    LoadPast(nis, NISACTIVITY_STATE_LOADING);
    ASSERT_EQ(nis->mState, NISACTIVITY_STATE_LOADED);
    // Clears out what loading has queued and restarts the sequencer at the present time, so the
    // count below concerns this track alone.
    EventSys::Flush(0);
    EventSequencer::Reset(Sim::GetTime());
    Tick(nis, 32);
    ASSERT_EQ(nis->mState, NISACTIVITY_STATE_PLAYING);
    EventSequencer::IEngine *track = nis->GetSequencer();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetContext(), nis);
    EXPECT_TRUE(Queued<ENISSoundEvent>().empty());
    // The simulation clock is not advanced; the sequencer is simply told a later time. At 0.4 s
    // nothing is due, and at exactly 0.5 s the event goes out.
    EventSequencer::Update(Sim::GetTime() + 0.4f);
    EXPECT_TRUE(Queued<ENISSoundEvent>().empty()) << "0.4 s";
    EventSequencer::Update(Sim::GetTime() + 0.5f);
    std::vector<ENISSoundEvent *> sound = Queued<ENISSoundEvent>();
    ASSERT_EQ(sound.size(), 1u);
    EXPECT_EQ(sound[0]->fSpeechEventID, 7);
    EventSys::Flush(0);

    EventSys::DynamicData data{};
    EventSequencer::System *global = track->FindSystem(EventSys::Hash32("GLOBAL").Value);
    ASSERT_NE(global, nullptr);
    // The handle is filled in for the track's GLOBAL system, and a null system is refused instead
    // of being looked into.
    EXPECT_TRUE(nis->GetDynamicData(global, &data));
    EXPECT_EQ(data.fhActivity, nis->GetInstanceHandle());
    EXPECT_FALSE(nis->GetDynamicData(nullptr, &data));
    // Counted while the track is alive, so the drop by exactly one after the release shows that
    // this track and no other went with the scene.
    const int instances = EventSequencer::GetInstanceCount();
    nis->Release();
    Collect();
    EXPECT_EQ(EventSequencer::GetInstanceCount(), instances - 1);
}

// The skip button skips only a playing scene; a time trial skips a
// skippable scene on its first playing frame, as SkipNISs does.
TEST_F(Cinematic, SkipsByTheButtonAndInTimeTrials) {
    struct Case {
        const char *what;
        bool button;
        int buttonState;
        bool timeTrial, skipNISs, skippable;
        bool skipped;
    } const cases[] = {
        {"button while playing", true, NISACTIVITY_STATE_PLAYING, false, false, true, true},
        {"button while loaded", true, NISACTIVITY_STATE_LOADED, false, false, true, false},
        {"time trial", false, 0, true, false, true, true},
        {"time trial, not skippable", false, 0, true, false, false, false},
        {"SkipNISs", false, 0, false, true, true, true},
        {"quick race", false, 0, false, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        struct RunningRace : GRaceStatus {
        } race;
        race.SetRaceContext(c.timeTrial ? GRace::kRaceContext_TimeTrial : GRace::kRaceContext_QuickRace);
        // The race is a local object put in the place of the global one. The saved pointer has to
        // be restored before the case ends and race goes out of scope.
        GRaceStatus *saved = GRaceStatus::fObj;
        GRaceStatus::fObj = &race;
        SkipNISs = c.skipNISs;
        UCOM::Object owner(2);
        Fakes::Log log;
        Fakes::Player player(&owner, log, true, 0);
        player.mControllerPort = 0;
        NISActivity *nis = Make();
        ASSERT_NE(nis, nullptr);
        nis->Load(NIS::Career, "IntroT", 0, true);
        nis->mNonSkipableNIS = !c.skippable;
        LoadPast(nis, NISACTIVITY_STATE_PRELOADING);
        LoadPast(nis, NISACTIVITY_STATE_LOADING);
        ASSERT_EQ(nis->mState, NISACTIVITY_STATE_LOADED);
        if (c.button) {
            // This first call gives the activity its player and with it the action queue that the
            // press is put into. The second call reads the queue.
            nis->JoyHandle(&player);
            // With 0 steps the scene stays loaded; 32 bring it to playing.
            Tick(nis, c.buttonState == NISACTIVITY_STATE_PLAYING ? 32 : 0);
            ASSERT_EQ(nis->mState, c.buttonState);
            ActionData skip(HUDACTION_SKIPNIS, 1.0f, 0);
            ASSERT_TRUE(nis->mActionQ->ReceiveAction(skip, false));
            nis->JoyHandle(&player);
            // The press is consumed in either state. One made too early is dropped, not saved up
            // to skip the scene once it plays.
            EXPECT_TRUE(nis->mActionQ->IsEmpty());
        } else {
            // No button is pressed here, so a skip can come only from the race being a time trial
            // or from SkipNISs, and the scene's own refusal overrides the time trial.
            Tick(nis, 32);
        }
        EXPECT_EQ(nis->HasSkipped(), c.skipped);
        EXPECT_EQ(nis->mState == NISACTIVITY_STATE_DONE, c.skipped);
        nis->Release();
        Collect();
        GRaceStatus::fObj = saved;
        SkipNISs = 0;
        ASSERT_EQ(INIS::mInstance, nullptr);
    }
}

// The release pops one controlling package, the scene's flasher card when
// it is up (left up, it would keep the race's pad), and only once however
// often it is asked; the heads-up display, pushed without control, stays
// either way.
TEST_F(Cinematic, TheReleaseNeverPopsTheHeadsUpDisplay) {
    struct Case {
        const char *what;
        bool menu, flashers;
        std::vector<std::string> controlling;
    } const cases[] = {
        {"only the display", false, false, {}},
        {"two screens in control", true, false, {"Menu.fng"}},
        {"a screen under the flashers", true, true, {"Menu.fng"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FengRig::Bridge rig;
        rig.Blank({"HUD_SingleRace.fng", "Menu.fng", "Menu2.fng", "HUD_NISflashers.fng"});
        // Pushed without control, the display is not among the packages that the release may pop.
        rig.mEng.PushNoControlPackage("HUD_SingleRace.fng", 102, 0);
        if (c.menu)
            rig.mEng.QueuePackagePush("Menu.fng", 0);
        if (c.menu && !c.flashers)
            rig.mEng.QueuePackagePush("Menu2.fng", 0);
        if (c.flashers)
            rig.mEng.QueuePackagePush("HUD_NISflashers.fng", 0);
        // Pushes are only queued until the interface is serviced, so this has to run before the
        // scene is loaded for the screens to be up.
        rig.Service();
        Catch<MNISFlagGirlStart> girl("Gameplay");
        NISActivity *nis = Make();
        ASSERT_NE(nis, nullptr);
        nis->Load(NIS::Intro, "IntroT", 0, true);
        nis->Release();
        // In the case of two screens the first release takes Menu2. If this second one popped as
        // well, Menu would go too and the list would come out empty.
        nis->Release();
        rig.Service();
        EXPECT_TRUE(rig.mEng.IsPackagePushed("HUD_SingleRace.fng"));
        EXPECT_EQ(rig.Controlling(), c.controlling);
        Collect();
        EXPECT_EQ(girl.mGot.size(), 1u) << "an intro's release starts the countdown once";
        rig.Clear();
    }
}

// A scene that puts up the loading screen first gives the interface one pass
// (a push it had queued is on before the screen), and puts the screen up
// only while the game is not paused; a camera-only scene does neither.
TEST_F(Cinematic, ALoadingScreenSceneServicesTheInterfaceAndSparesAPausedGame) {
    struct Case {
        const char *what;
        int type;
        bool paused;
        size_t screens;
        bool serviced;
    } const cases[] = {
        {"an intro", NIS::Intro, false, 1, true},
        {"an intro while paused", NIS::Intro, true, 0, true},
        {"a hub scene", NIS::HUB, false, 1, true},
        {"picture-in-picture", NIS::PIP, false, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FengRig::Bridge rig;
        rig.Blank({"Waiting.fng"});
        // Left in the queue on purpose: it can be up after Load only if Load itself has serviced
        // the interface.
        rig.mEng.QueuePackagePush("Waiting.fng", 0);
        DALPauseStates::mPauseRequest = c.paused ? 1 : 0;
        // Empties the queue so that the screens counted after Load are Load's own.
        EventSys::Flush(0);
        NISActivity *nis = Make();
        ASSERT_NE(nis, nullptr);
        nis->Load(c.type, "IntroT", 0, true);
        // Collected before the release, because Collect flushes the queue these pointers lead
        // into. The pause request is taken back right after, ahead of any check that could leave
        // the test.
        const std::vector<ELoadingScreenOn *> screens = Queued<ELoadingScreenOn>();
        DALPauseStates::mPauseRequest = 0;
        ASSERT_EQ(screens.size(), c.screens);
        for (const ELoadingScreenOn *e : screens)
            EXPECT_EQ(e->fLoadingState, LoadingMonitor::eLOADING_NIS);
        EXPECT_EQ(rig.mEng.IsPackagePushed("Waiting.fng"), c.serviced);
        nis->Release();
        Collect();
        TheAnimPlayer.ResetGlobalAnims();
        ASSERT_EQ(INIS::mInstance, nullptr);
        rig.Clear();
    }
}

// A skip lets the announcer's module go of what it was saying (its stream,
// its samples, its event), through the sound's button-through of the
// scene's stream; a refused skip leaves it speaking, so does a skip with the
// cut-scene audio off, and a skip without game speech still skips.
TEST_F(Cinematic, ASkipReleasesTheAnnouncersLine) {
    struct Case {
        const char *what;
        bool speech, skippable, nisAudio;
        bool released;
    } const cases[] = {
        {"skipped", true, true, true, true},
        {"not skippable", true, false, true, false},
        {"cut-scene audio off", true, true, false, false},
        {"no game speech", false, true, true, false},
    };
    const int savedNISAudio = IsNISAudioEnabled;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QivXSound sound;
        IsNISAudioEnabled = c.nisAudio ? 1 : 0;
        // Modules of an earlier case are torn down first, so the case without speech really finds
        // no announcer and the others start with a new one.
        Speech::Manager::Destroy();
        if (c.speech)
            Speech::Manager::Init(Speech::SPEECH_GAME_MODE);
        auto *announcer =
            static_cast<Speech::GameSpeech *>(Speech::Manager::GetSpeechModule(Speech::PA_SPEECH_MODULE));
        ASSERT_EQ(announcer != nullptr, c.speech);
        if (announcer) {
            // Makes the announcer look busy with a line. Both marks are gone after a release, so
            // each can tell afterwards whether the skip reached the module.
            announcer->m_flags |= Speech::GameSpeech::kFlag_StreamBusy;
            announcer->mRequestTime = 1234;
        }
        NISActivity *nis = Make();
        ASSERT_NE(nis, nullptr);
        nis->Load(NIS::Career, "IntroT", 0, true);
        nis->mNonSkipableNIS = !c.skippable;
        // The result follows from whether the scene may be skipped and nothing else: with the
        // audio off or no announcer present it is still true, although no line is released.
        EXPECT_EQ(nis->SkipOverNIS(), c.skippable);
        if (announcer) {
            EXPECT_EQ((announcer->m_flags & Speech::GameSpeech::kFlag_StreamBusy) == 0, c.released);
            EXPECT_EQ(announcer->mRequestTime == 0, c.released);
        }
        nis->Release();
        Collect();
        ASSERT_EQ(INIS::mInstance, nullptr);
    }
    IsNISAudioEnabled = savedNISAudio;
    Speech::Manager::Destroy();
}

// Leaving the matchup turns the first player's camera to black (the scene's
// take fades it back), only while the matchup shows; without a camera
// mover the exit goes on as before.
TEST_F(Cinematic, TheMatchupGoesOutToBlack) {
    for (const bool withMover : {true, false}) {
        SCOPED_TRACE(withMover ? "a camera mover" : "no camera mover");
        Camera camera;
        // A colour other than black with a zero fade amount, so that a change to either is
        // visible.
        camera.SetFadeColor(0.5f, 0.25f, 0.75f, 0.0f);
        CameraMover mover(EVIEW_NONE, CM_NONE_TYPE);
        mover.pCamera = &camera;
        if (withMover) {
            ASSERT_TRUE(View::sViews[EVIEW_PLAYER1].AttachGameCameraMover(&mover));
        }
        NISActivity *nis = Make();
        ASSERT_NE(nis, nullptr);
        nis->Load(NIS::Intro, "IntroT", 0, true);
        LoadPast(nis, NISACTIVITY_STATE_PRELOADING);
        LoadPast(nis, NISACTIVITY_STATE_LOADING);
        ASSERT_EQ(nis->mState, NISACTIVITY_STATE_LOADED);
        gFramesToSkip = 0;
        // Sent while the scene is merely loaded, this must change neither the fade nor the frame
        // count.
        MNotifyExitMatchup().Send(EventSys::Hash32("Gameplay"));
        EXPECT_EQ(camera.GetFadeColor()->w, 0.0f) << "not in the matchup yet";
        EXPECT_EQ(gFramesToSkip, 0);
        Tick(nis, 32);
        ASSERT_EQ(nis->mState, NISACTIVITY_STATE_MATCHUP);
        MNotifyExitMatchup().Send(EventSys::Hash32("Gameplay"));
        // Checked with and without a mover: the two skipped frames and the display refresh below
        // belong to leaving the matchup, and only the black fade needs a camera.
        EXPECT_EQ(gFramesToSkip, 2);
        const bVector4 fade = *camera.GetFadeColor();
        if (withMover) {
            EXPECT_EQ(fade.x, 0.0f);
            EXPECT_EQ(fade.y, 0.0f);
            EXPECT_EQ(fade.z, 0.0f);
            EXPECT_EQ(fade.w, 1.0f);
        } else {
            EXPECT_EQ(fade.w, 0.0f);
        }
        EXPECT_EQ(Queued<ERefreshHud>().size(), 1u);
        gFramesToSkip = 0;
        // The mover is a local object while the view lives on, so it must be detached before the
        // case ends.
        if (withMover)
            View::sViews[EVIEW_PLAYER1].UnattachGameCameraMover(&mover);
        nis->Release();
        Collect();
        ASSERT_EQ(INIS::mInstance, nullptr);
    }
}

} // namespace
