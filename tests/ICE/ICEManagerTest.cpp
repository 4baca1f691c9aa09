/*
 * Runs TheICEManager on camera sets that are built in memory, loaded, and then found by group name
 * and take index. The playback tests share an order: Services, then LoadedCameras, then a request
 * or an active scene, then ChooseCameraPlaybackTrack, then Update frame by frame. Generic takes
 * advance by the time passed to Update, scaled by the mover, while scene takes follow the scene's
 * own clock. The later tests unload sets that are in use and load payloads with damaged bytes,
 * checking what is refused and what still loads.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ICEFakes.hpp"
#include "ICESupport.hpp"
#include "Sequencer/PrintCapture.hpp"

namespace {

using namespace icetest;
using icetake::Take;

// Builds a take that strings sub-takes together, one interval per entry in numbers. For n
// intervals, bounds needs the n - 1 inner boundaries as fractions of the length, and contains and
// starts need n entries each. With length 4, bounds {0.5f} and numbers {0, 1}, take 0 has the
// first half and take 1 the second.
Take Assembly(float length, std::vector<float> bounds, std::vector<double> numbers,
              std::vector<double> contains, std::vector<double> starts) {
    Take a;
    a.Length = length;
    const int n = static_cast<int>(numbers.size());
    a.SetChannel(eICE_CHANNEL_ASSEMBLY, n, n + 1, bounds, {});
    a.Set("TAKE_NUMBER", numbers);
    a.Set("CONTAINS_SUBTAKE", contains);
    a.Set("TAKE_START", starts);
    return a;
}

// Three takes are stored but only one camera is available, and index 0 reaches the assembly
// although it was stored last. The boundary 0.5 is kept in 16 bits as 32768 of 65535, so the
// expected length is a hair over 2.
TEST(ICEManager, AssembliesComeFirst) {
    Services s;
    LoadedCameras cams(
        {Set(kGenericSet, "PAIR", {MainTake(2), MainTake(3), Assembly(4, {0.5f}, {0, 1}, {1, 1}, {0, 0})})});
    const unsigned int h = ICE::StringHash("PAIR");
    EXPECT_EQ(TheICEManager.GetNumberOfAvailableCameras(eICE_GENERIC, h), 1);
    TheICEManager.SetGenericCameraToPlay("PAIR", 0, eICE_GENERIC);
    ASSERT_TRUE(TheICEManager.ChooseCameraPlaybackTrack());
    EXPECT_TRUE(TheICEManager.GetCameraTake()->pTakeData->IsAssembly());
    TheICEManager.ReleaseCameraTake();
    // The last interval of an assembly that opens on a sub-take is not counted.
    EXPECT_FLOAT_EQ(TheICEManager.GetCameraLength(eICE_GENERIC, h, 0), 4.0f * 32768.0f / 65535.0f);
    // A take index past the end gives length 0, and an unknown group gives a count of 0.
    EXPECT_EQ(TheICEManager.GetCameraLength(eICE_GENERIC, h, 5), 0.0f);
    EXPECT_EQ(TheICEManager.GetNumberOfAvailableCameras(eICE_GENERIC, ICE::StringHash("NONE")), 0);
}

// Four seconds at 60 frames a second last 240 frames at scale 1 and 240 / 0.5 = 480 at scale 0.5.
TEST(ICEManager, GenericTakeEndsOnSimulationTimeScaledByTheMover) {
    Services s;
    LoadedCameras cams({Set(kGenericSet, "FOUR", {MainTake(4)})});
    FakeCamera *camera = new FakeCamera;
    ICECameraMover mover(1, new FakeAnchor, nullptr, camera);
    // Registered before a track is chosen, because choosing hands the take to the mover, as the
    // check on mTakePtr shows.
    TheICEManager.Register(&mover);
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        TheICEManager.SetGenericCameraToPlay("FOUR", 0, eICE_GENERIC);
        ASSERT_TRUE(TheICEManager.ChooseCameraPlaybackTrack());
        ASSERT_EQ(mover.mTakePtr, TheICEManager.GetCameraTake());
        int frames = 0;
        while (TheICEManager.IsGenericCameraPlaying() && frames < 1000) {
            // Written by hand because this loop does not run the mover's own frame update.
            mover.mSimTime = scale;
            TheICEManager.Update(1.0f / 60.0f);
            ++frames;
        }
        EXPECT_NEAR(frames, 240.0f / scale, 1.0f);
        // Lets the second pass choose the take afresh and play it from the start.
        TheICEManager.ReleaseCameraTake();
    }
    // The mover is a local that dies before s, and Services does not unregister it, so the
    // manager's pointer has to be cleared here.
    TheICEManager.Register(static_cast<ICECameraMover *>(nullptr));
}

TEST(ICEManager, TimeScaleFiftyIsHalfSpeed) {
    Services s;
    Take t = MainTake(4);
    t.Span(eICE_CHANNEL_TIME);
    // The same value at both keys holds the speed constant over the whole take.
    t.Set("TIME_SCALE", {50, 50});
    LoadedCameras cams({Set(kGenericSet, "HALF", {t})});
    ICECameraMover mover(1, new FakeAnchor, nullptr, new FakeCamera);
    TheICEManager.Register(&mover);
    TheICEManager.SetGenericCameraToPlay("HALF", 0, eICE_GENERIC);
    ASSERT_TRUE(TheICEManager.ChooseCameraPlaybackTrack());
    int frames = 0;
    // Nothing here writes mSimTime, so the half speed has to come from the take: 240 frames at
    // full speed become 480. The cap of 1000 ends the loop if the take never finishes.
    while (TheICEManager.IsGenericCameraPlaying() && frames < 1000) {
        TheICEManager.Update(1.0f / 60.0f);
        mover.UpdateFrameBegin(1.0f / 60.0f);
        ++frames;
    }
    EXPECT_NEAR(frames, 480, 2);
    TheICEManager.ReleaseCameraTake();
    TheICEManager.Register(static_cast<ICECameraMover *>(nullptr));
}

TEST(ICEManager, SceneTakeFollowsTheScenesClock) {
    Services s;
    const unsigned int scene = ICE::StringHash("SCENE_X");
    LoadedCameras cams({Set(kProtoSet, "SCENE_X", {MainTake(2, {0, 10})})});
    // Declared after s and therefore destroyed before it, which is why mActive is cleared at the
    // end of the test.
    FakeScene playing;
    playing.mHash = scene;
    s.scenes.mActive = &playing;
    s.scenes.mContext = eICE_NISProto;
    ASSERT_TRUE(TheICEManager.ChooseCameraPlaybackTrack());
    // A quarter of the way through a two-second take that runs from 0 to 10 gives 2.5. The 1/60
    // passed to Update adds nothing to it.
    playing.mElapsed = 0.5f;
    TheICEManager.Update(1.0f / 60.0f);
    EXPECT_NEAR(TheICEManager.GetCameraTake()->Values[eICE_KEY_EYE_X].Float, 2.5f, 1e-3f);
    TheICEManager.Update(1.0f / 60.0f); // the clock held: so does the camera
    EXPECT_NEAR(TheICEManager.GetCameraTake()->Values[eICE_KEY_EYE_X].Float, 2.5f, 1e-3f);
    EXPECT_EQ(playing.mFinished, 0);
    // Reaching the take's length, not a number of frames, is what reports the camera as finished.
    playing.mElapsed = 2.0f;
    TheICEManager.Update(1.0f / 60.0f);
    EXPECT_EQ(playing.mFinished, 1);
    s.scenes.mActive = nullptr;
}

// The boundary at 2/3 of three seconds falls at 2 s, where the two-second take hands over to the
// one-second take. A clock at 1.0 is still in interval 0, and 2.01 has crossed into interval 1.
TEST(ICEManager, SceneAssemblyMovesTheClockToTheNextSubTake) {
    Services s;
    LoadedCameras cams({Set(kProtoSet, "SCENE_A",
                            {MainTake(2), MainTake(1), Assembly(3, {2.0f / 3.0f}, {0, 1}, {1, 1}, {0, 0})})});
    FakeScene playing;
    playing.mHash = ICE::StringHash("SCENE_A");
    s.scenes.mActive = &playing;
    s.scenes.mContext = eICE_NISProto;
    ASSERT_TRUE(TheICEManager.ChooseCameraPlaybackTrack());
    playing.mElapsed = 1.0f;
    TheICEManager.Update(1.0f / 60.0f);
    EXPECT_EQ(TheICEManager.GetCameraTake()->Channels[eICE_CHANNEL_ASSEMBLY].nCurrentInterval, 0);
    playing.mElapsed = 2.01f;
    // Taken just before the crossing, so the check counts only the effects reset caused by the
    // change of sub-take.
    const int resets = s.world.mResets;
    TheICEManager.Update(1.0f / 60.0f);
    EXPECT_EQ(TheICEManager.GetCameraTake()->Channels[eICE_CHANNEL_ASSEMBLY].nCurrentInterval, 1);
    ASSERT_FALSE(playing.mSetTimes.empty());
    EXPECT_LT(playing.mSetTimes.back(), 0.1f); // the second sub-take from its start
    EXPECT_EQ(s.world.mResets, resets + 1);
    s.scenes.mActive = nullptr;
}

// The intervals pair eye and look spaces as 1 with 0, 0 with 2, and 0 with 0. With a world that
// reports no hit, the whole take asks about a single segment, so the other intervals are passed
// over.
TEST(ICEManager, TopologyCheckAsksOnlyForPlayerSpaceIntervals) {
    Services s;
    Take t;
    t.Length = 3;
    t.SetChannel(eICE_CHANNEL_MAIN, 3, 4, {0.3f, 0.6f}, {1});
    t.Set("SPACE_EYE", {1, 0, 0});
    t.Set("SPACE_LOOK", {0, 2, 0});
    LoadedCameras cams({Set(kProtoSet, "SCENE_T", {t})});
    s.scenes.mContext = eICE_NISProto;
    s.world.mCollide = false;
    EXPECT_FALSE(TheICEManager.IsNisCameraViolatingTopology(ICE::StringHash("SCENE_T"), 0));
    EXPECT_EQ(s.world.mSegments, 1);
    s.world.mCollide = true;
    EXPECT_TRUE(TheICEManager.IsNisCameraViolatingTopology(ICE::StringHash("SCENE_T"), 0));
    // Take 1 does not exist, so the answer is false even though the world now reports a hit.
    EXPECT_FALSE(TheICEManager.IsNisCameraViolatingTopology(ICE::StringHash("SCENE_T"), 1));
}

// The eye comes from the first key, -3 and not 9, together with the space of the first interval.
// Index 1 is past the only take, so that call fails.
TEST(ICEManager, EyeAtTimeZero) {
    Services s;
    Take t = MainTake(1, {-3, 9});
    t.Set("SPACE_EYE", {2});
    LoadedCameras cams({Set(kGenericSet, "EYE", {t})});
    ICE::Vector3 eye{};
    int space = -1;
    ASSERT_TRUE(TheICEManager.GetCameraEyeAtTimeZero(eICE_GENERIC, ICE::StringHash("EYE"), 0, &eye, &space));
    EXPECT_EQ(eye.x, -3.0f);
    EXPECT_EQ(space, 2);
    EXPECT_FALSE(TheICEManager.GetCameraEyeAtTimeZero(eICE_GENERIC, ICE::StringHash("EYE"), 1, &eye, &space));
}

// Resolve creates a group for each scene hash the scene manager lists, with no set loaded.
// Unloading a set clears the context's whole group list, so the resolved group goes along with the
// loaded one.
TEST(ICEManager, UnloadingASetEmptiesTheGroupsResolveAdded) {
    Services s;
    s.scenes.mScenes = {ICE::StringHash("RESOLVED")};
    s.scenes.mContext = eICE_NISCrash;
    TheICEManager.Resolve();
    ASSERT_NE(TheICEContextManager.GetCameraGroup(eICE_NISCrash, ICE::StringHash("RESOLVED")), nullptr);
    {
        // The inner scope unloads the set when cams is destroyed, while s is still alive.
        LoadedCameras cams({Set(0x80000004u, "LOADED", {MainTake(1)})});
        EXPECT_NE(TheICEContextManager.GetCameraGroup(eICE_NISCrash, ICE::StringHash("LOADED")), nullptr);
    }
    EXPECT_EQ(TheICEContextManager.GetCameraGroup(eICE_NISCrash, ICE::StringHash("RESOLVED")), nullptr);
    EXPECT_EQ(TheICEContextManager.GetCameraGroup(eICE_NISCrash, ICE::StringHash("LOADED")), nullptr);
    EXPECT_EQ(TheICEContextManager.GetContextByID(eICE_NISCrash)->mNumGroups, 0);
}

TEST(ICEManager, UnloadingThePlayingTakeReleasesIt) {
    // Held by pointer so that the set can be unloaded in the middle of playback.
    Services s;
    auto *cams = new LoadedCameras({Set(kGenericSet, "GONE", {MainTake(2)})});
    TheICEManager.SetGenericCameraToPlay("GONE", 0, eICE_GENERIC);
    ASSERT_TRUE(TheICEManager.ChooseCameraPlaybackTrack());
    delete cams;
    EXPECT_EQ(TheICEManager.GetCameraTake(), nullptr);
    // The playback object outlives the set, but its pointer into the unloaded data must be null.
    // The Update that follows has to cope with having no take.
    EXPECT_EQ(TheICEManager.mPlaybackTake->pTakeData, nullptr);
    TheICEManager.Update(1.0f / 60.0f);
}

// A zero-length take loads, but choosing it reports failure and leaves no current take.
TEST(ICEManager, ZeroLengthTakesAreAttachedButNotPlayed) {
    Services s;
    LoadedCameras cams({Set(kGenericSet, "ZERO", {MainTake(0)})});
    TheICEManager.SetGenericCameraToPlay("ZERO", 0, eICE_GENERIC);
    EXPECT_FALSE(TheICEManager.ChooseCameraPlaybackTrack());
    EXPECT_EQ(TheICEManager.GetCameraTake(), nullptr);
}

// The flag is stored as 1 in the payload and must read 0 after loading, whatever the data said.
TEST(ICEManager, StoredAllocatedFlagIsIgnored) {
    Services s;
    Take t = MainTake(1);
    t.Allocated = 1;
    LoadedCameras cams({Set(kGenericSet, "ALLOC", {t})});
    const ICEGroup *g = TheICEContextManager.GetCameraGroup(eICE_GENERIC, ICE::StringHash("ALLOC"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetTake(0)->Allocated, 0u);
}

// One fault per case: the bad group is refused with one message naming it,
// the good group beside it still loads.
TEST(ICEManager, DamagedChunksRefuseOnlyTheBadGroup) {
    Services s;
    // The bytes are little-endian. At offset 22, {1, 0} sets the key count to 1 and {0xFF, 0x7F}
    // sets it to 32767, far more than the record holds. The boundary bytes read as 0xF0FF and then
    // 0x1000, which descends, and {0, 0, 0xC0, 0x7F} is 0x7FC00000, a float NaN.
    struct Case {
        const char *name;
        size_t offset; // inside the bad take, from its first byte
        std::vector<uint8_t> bytes;
        const char *message;
    };
    // The bad take: MAIN with 3 intervals and 4 keys; header at 92, key index at 92, boundaries at 94.
    const Case cases[] = {
        {"one key", 22, {1, 0}, "1 key(s)"},
        {"key index past the keys", 92, {3, 0}, "starts at key 3 of 4"},
        {"boundaries descending", 94, {0xFF, 0xF0, 0x00, 0x10}, "starts before"},
        {"more data than the record", 22, {0xFF, 0x7F}, "run past its group record"},
        {"length not a number", 12, {0, 0, 0xC0, 0x7F}, "not a number"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Take bad;
        bad.SetChannel(eICE_CHANNEL_MAIN, 3, 4, {0.3f, 0.6f}, {1});
        // The damaged take comes second in its group, so the message has to name take 1. GOOD
        // follows BAD, which shows that loading continues past a refused group.
        icetake::CameraSet set = Set(kGenericSet, "BAD", {MainTake(1), bad});
        set.Groups.push_back(icetake::Group{ICE::StringHash("GOOD"), {MainTake(1)}});
        // Starts empty, because the payload must be written and damaged before LoadBytes sees it.
        LoadedCameras cams;
        std::string error;
        ASSERT_TRUE(icetake::WriteCameraPayload({set}, cams.Bytes(), error)) << error;
        // wrapper 8, set 8, record 16, first take
        std::vector<uint8_t> first;
        // Encoded separately only to learn its size, which gives the position of the bad take
        // behind it.
        ASSERT_TRUE(icetake::EncodeTake(MainTake(1), first, error));
        const size_t badAt = 8 + 8 + 16 + first.size();
        for (size_t i = 0; i < c.bytes.size(); ++i)
            cams.Bytes()[badAt + c.offset + i] = c.bytes[i];
        // Must exist before LoadBytes, or the message would be printed without being caught.
        PrintCapture capture;
        cams.LoadBytes();
        const std::string text = capture.Get();
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_NE(text.find("group 0x" +
                            [] {
                                // Eight hex digits and the terminator.
                                char h[9];
                                std::snprintf(h, sizeof(h), "%08X", ICE::StringHash("BAD"));
                                return std::string(h);
                            }() +
                            ", take 1"),
                  std::string::npos)
            << text;
        // The first newline is also the last character, so exactly one line was printed.
        EXPECT_EQ(text.find('\n'), text.size() - 1) << text; // one message
        EXPECT_EQ(TheICEContextManager.GetCameraGroup(eICE_GENERIC, ICE::StringHash("BAD")), nullptr);
        EXPECT_NE(TheICEContextManager.GetCameraGroup(eICE_GENERIC, ICE::StringHash("GOOD")), nullptr);
    }
}

TEST(ICEManager, DamagedContainersStopTheWalkWithAMessage) {
    Services s;
    // The offsets follow from the headers: 8 bytes for the wrapper, 8 for the set and 16 for the
    // record. So 4 is the wrapper's size, 8 + 4 = 12 the set's, 16 + 4 = 20 the record's, and 16 +
    // 12 = 28 the take count.
    struct Case {
        const char *name;
        size_t offset;
        uint32_t value;
        const char *message;
    } cases[] = {
        {"wrapper larger than the chunk", 4, 0x100000, "do not fit"},
        {"set larger than the wrapper", 12, 0x100000, "runs past the chunk"},
        {"record larger than the set", 20, 0x100000, "does not fit"},
        {"more takes than room", 28, 1000, "more takes than"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoadedCameras cams;
        std::string error;
        ASSERT_TRUE(
            icetake::WriteCameraPayload({Set(kGenericSet, "WALK", {MainTake(1)})}, cams.Bytes(), error));
        std::memcpy(cams.Bytes().data() + c.offset, &c.value, 4);
        PrintCapture capture;
        cams.LoadBytes();
        EXPECT_NE(capture.Get().find(c.message), std::string::npos) << capture.Get();
        EXPECT_EQ(TheICEContextManager.GetCameraGroup(eICE_GENERIC, ICE::StringHash("WALK")), nullptr);
    }
}

// The unknown set is placed first, so finding EVEN proves the loader stepped over it to the next
// one.
TEST(ICEManager, UnknownSetsAreSkipped) {
    Services s;
    LoadedCameras cams({Set(0x12345678u, "ODD", {MainTake(1)}), Set(kGenericSet, "EVEN", {MainTake(1)})});
    EXPECT_NE(TheICEContextManager.GetCameraGroup(eICE_GENERIC, ICE::StringHash("EVEN")), nullptr);
    // Looks under a range of context ids to show that ODD was not filed somewhere else instead.
    for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 1000})
        EXPECT_EQ(TheICEContextManager.GetCameraGroup(id, ICE::StringHash("ODD")), nullptr);
}

} // namespace
