// The gameplay manager: which activities start with gameplay, warps, the
// respawn point, restarts, and what gameplay leaves behind.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GMarker.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/Messages/MEnteringGameplay.hpp"
#include "Generated/Messages/MNotifyRoamStarted.hpp"
#include "Misc/Startup.hpp"
#include "Support/GameFakes.hpp"
#include "Support/GameplaySupport.hpp"
#include "Support/RaceSupport.hpp"
#include "Support/MessageCatch.hpp"
#include "World/TrackInfo.hpp"

namespace {

using Attrib::StringToKey;
using GameplayTest::GameplayData;

// Switches and the race database as a test leaves them: restored afterwards.
class GManagerTest : public ::testing::Test {
protected:
    // The four globals are copied before a test body can change them, and TearDown writes these
    // copies back. A test that changes another global has to add it to both methods.
    void SetUp() override {
        EventTest::Start();
        mSkipFE = SkipFE;
        mDebug = SkipFEEnableDebugActivity;
        mWorld = DebugStartWorldActivities;
        mTrack = TrackInfo::LoadedTrackInfo;
    }
    // GoogleTest runs this even when an ASSERT has ended the test body early, so the globals are
    // restored on that path too. It matters most for LoadedTrackInfo, which one test points at a
    // TrackInfo on its own stack; left in place, that pointer would dangle once the test returned.
    void TearDown() override {
        SkipFE = mSkipFE;
        SkipFEEnableDebugActivity = mDebug;
        DebugStartWorldActivities = mWorld;
        TrackInfo::LoadedTrackInfo = mTrack;
        EventSys::ClearQueues(-1);
    }
    int mSkipFE = 0, mDebug = 0, mWorld = 0;
    TrackInfo *mTrack = nullptr;
};

// Activities with every mix of the start switches.
const char *kActivities = R"(
collection gameplay plain parent activity
Template 0
TemplateBinding 1
collection gameplay auto parent activity
Template 0
TemplateBinding 1
AutoStart 1
collection gameplay auto_debug parent activity
Template 0
TemplateBinding 1
AutoStart 1
DebugActivity 1
collection gameplay auto_free_roam parent activity
Template 0
TemplateBinding 1
AutoStart 1
FreeRoamOnly 1
collection gameplay debug_only parent activity
Template 0
TemplateBinding 1
DebugActivity 1
)";

// A race of the database, to start with.
const char *kStartRace = R"(
collection gameplay start_race parent race
Template 0
TemplateBinding 1
EventID start_race
)";

// Collects the names of the running activities as a sorted list, so callers can compare it with a
// literal list whatever order the iterator visits them in. An activity without a name appears as
// "?", because building a std::string from a null pointer is undefined.
std::vector<std::string> Running() {
    std::vector<std::string> out;
    for (GObjectIterator<GActivity> it; it.IsValid(); it.Advance())
        if (it.GetInstance()->GetIsRunning())
            out.push_back(it.GetInstance()->Name() ? it.GetInstance()->Name() : "?");
    std::sort(out.begin(), out.end());
    return out;
}

// The rows together give the start rules. AutoStart starts an activity with the world,
// FreeRoamOnly holds it back when a career race starts, and DebugActivity holds it back unless
// debug activities are switched on. A direct start leaves the world activities out unless they are
// asked for, so with debug on it runs only auto_debug and debug_only.
TEST_F(GManagerTest, ActivitiesStartByTheirSwitchesTheRaceAndTheRestartList) {
    // Names for the report: the activity's Name.
    std::string text = kActivities;
    // Running() reports activities by Name, which kActivities does not set, so a Name line is
    // inserted below each collection's header.
    for (const char *n : {"plain", "auto", "auto_debug", "auto_free_roam", "debug_only"}) {
        // The search text runs to the end of the header line, so "auto" cannot match the header of
        // "auto_debug". A header missing from kActivities would make find return npos, and replace
        // would then throw std::out_of_range.
        const std::string at = std::string("collection gameplay ") + n + " parent activity\n";
        text.replace(text.find(at), at.size(), at + "Name " + n + "\n");
    }
    // The running list has to be written in alphabetical order, since it is compared with the
    // sorted result of Running().
    const struct Case {
        const char *what;
        int skipFE, world, debug;
        int race; // the start-up race's context, or -1 for none
        std::vector<std::string> restart;
        std::vector<std::string> running;
    } cases[] = {
        {"free roam", 0, 0, 0, -1, {}, {"auto", "auto_free_roam"}},
        // A quick race runs alone; a career race in its world.
        {"a quick race starting", 0, 0, 0, GRace::kRaceContext_QuickRace, {}, {"start_race"}},
        {"a career race starting", 0, 0, 0, GRace::kRaceContext_Career, {}, {"auto", "start_race"}},
        {"restart list",
         0,
         0,
         0,
         -1,
         {"plain", "auto_debug"},
         {"auto", "auto_debug", "auto_free_roam", "plain"}},
        {"debug activities", 0, 0, 1, -1, {}, {"auto", "auto_debug", "auto_free_roam", "debug_only"}},
        {"direct start", 1, 0, 0, -1, {"plain"}, {}},
        {"direct start with world activities", 1, 1, 0, -1, {}, {"auto", "auto_free_roam"}},
        {"direct start with debug activities", 1, 0, 1, -1, {}, {"auto_debug", "debug_only"}},
    };
    // Each row sets the switches first and then builds its own data, so no activity or restart key
    // carries over from the row before.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SkipFE = c.skipFE;
        DebugStartWorldActivities = c.world;
        SkipFEEnableDebugActivity = c.debug;
        // kStartRace ends with a newline, so the appended text becomes one more attribute of
        // start_race, its last collection.
        RaceTest::RaceData data(text + kStartRace + "Name start_race\n");
        GManager &m = data.Manager();
        // The start-up race's activity is made for a race status.
        GRaceStatus *const kept = GRaceStatus::fObj;
        // Declared outside the branch so that the status lives through BeginGameplay and
        // EndGameplay. It stays null in the rows without a race, which run with whatever
        // GRaceStatus::fObj already held.
        std::unique_ptr<GRaceStatus> status;
        if (c.race >= 0) {
            status = std::make_unique<GRaceStatus>();
            GRaceDatabase &db = data.Database();
            // The custom race is handed over in three steps: allocate it, make it the start-up
            // race, then free it. The free does not destroy it while it is the start-up race;
            // ClearStartupRace further down ends it.
            GRaceCustom *custom = db.AllocCustomRace(data.Race("start_race"));
            ASSERT_NE(custom, nullptr);
            db.SetStartupRace(custom, static_cast<GRace::Context>(c.race));
            db.FreeCustomRace(custom);
        }
        // The keys must be added before BeginGameplay, which is what reads them. In the "direct
        // start" row, plain is added but no world activity starts, so nothing runs and the key is
        // still in the list afterwards.
        for (const std::string &r : c.restart)
            m.AddResartActivity(StringToKey(r.c_str()));
        m.BeginGameplay();
        EXPECT_EQ(Running(), c.running);
        // The list is used when world activities start, then emptied.
        EXPECT_EQ(m.mRestartActivityKeys.empty(),
                  (!c.skipFE && c.race != GRace::kRaceContext_QuickRace) || c.world || c.restart.empty());
        // The start-up race's activity goes with the race.
        data.Database().ClearStartupRace();
        m.EndGameplay();
        EXPECT_EQ(Running(), std::vector<std::string>{});
        // The status is destroyed before the old pointer goes back, so fObj ends the row with the
        // value it had at the start, whatever the destructor does to it.
        status.reset();
        GRaceStatus::fObj = kept;
    }
}

// Neither plain nor debug_only has AutoStart and debug_only is a debug activity, so plain can run
// here only through the restart list. Three additions with one duplicate give two keys.
TEST_F(GManagerTest, RestartKeysAreKeptOnceAndCanBeTakenBack) {
    GameplayData data(kActivities);
    GManager &m = data.Manager();
    m.AddResartActivity(StringToKey("plain"));
    m.AddResartActivity(StringToKey("plain"));
    m.AddResartActivity(StringToKey("debug_only"));
    EXPECT_EQ(m.mRestartActivityKeys.size(), 2u);
    // Taken back before gameplay begins, so only the key of plain is left when the list is read.
    m.RemoveRestartActivity(StringToKey("debug_only"));
    m.BeginGameplay();
    EXPECT_TRUE(data.Get<GActivity>("plain")->GetIsRunning());
    EXPECT_FALSE(data.Get<GActivity>("debug_only")->GetIsRunning());
    m.EndGameplay();
    // The first session emptied the list, so a second one has no reason to start plain again.
    m.BeginGameplay();
    EXPECT_FALSE(data.Get<GActivity>("plain")->GetIsRunning()) << "once";
    m.EndGameplay();
}

// At namespace scope because the callbacks are lambdas without captures and have no other way to
// report that they ran.
int gCallbacks = 0;

// The callbacks add 1 and 10, so the total tells which of them ran and how often: 11 means once
// each, while 12 or 21 would mean that one ran twice.
TEST_F(GManagerTest, BeginningGameplayRunsTheRestartCallbacksOnceAndAnnouncesItself) {
    GameplayData data(kActivities);
    GManager &m = data.Manager();
    Catch<MEnteringGameplay> entering(EventSys::Hash32("Gameplay"));
    // Reset here because the counter outlives the test and would keep its total if the test were
    // repeated in the same process.
    gCallbacks = 0;
    m.AddRestartCallback([] { ++gCallbacks; });
    m.AddRestartCallback([] { gCallbacks += 10; });
    // A null callback must do no harm: BeginGameplay still has to run the other two and leave the
    // list empty.
    m.AddRestartCallback(nullptr);
    // Set by hand so that the check below can see BeginGameplay clear it; the wish to start from
    // the safe house holds for one start.
    m.mStartFreeRoamFromSafeHouse = true;
    m.BeginGameplay();
    EXPECT_EQ(gCallbacks, 11);
    EXPECT_TRUE(m.mRestartCallbackList.empty());
    EXPECT_FALSE(m.mStartFreeRoamFromSafeHouse);
    EXPECT_TRUE(entering.mGot.empty()) << "queued";
    // Messages are posted to a queue and reach the catcher only when it is flushed, hence the
    // empty list before this call and one message after it.
    EventSys::Flush(0);
    EXPECT_EQ(entering.mGot.size(), 1u);
    m.EndGameplay();
    m.BeginGameplay();
    EXPECT_EQ(gCallbacks, 11);
    m.EndGameplay();
}

// PreBeginGameplay is run with no request, with a hash that matches no race, and with a real one.
// A hash of zero stands for no request, and the request is cleared whether or not a race was
// found, so a failed one is not tried again at the next start.
TEST_F(GManagerTest, ARestartedRaceBecomesTheStartUpRaceOfTheCareer) {
    RaceTest::RaceData data(std::string(kActivities) + kStartRace);
    GManager &m = data.Manager();
    GRaceDatabase &db = data.Database();
    m.PreBeginGameplay();
    EXPECT_EQ(db.GetStartupRace(), nullptr) << "no restart asked";
    m.mRestartEventHash = 0x1234;
    m.PreBeginGameplay();
    EXPECT_EQ(db.GetStartupRace(), nullptr) << "no race with that hash";
    EXPECT_EQ(m.mRestartEventHash, 0u);
    // The request is the hash of the race's EventID, not its collection key. Both come from the
    // text "start_race" in this data, but through different functions, so the two values are not
    // interchangeable.
    m.mRestartEventHash = Attrib::StringHash32("start_race");
    m.PreBeginGameplay();
    ASSERT_NE(db.GetStartupRace(), nullptr);
    // The start-up race is a custom copy with a key of its own; its parent key leads back to the
    // race it was made from.
    EXPECT_EQ(db.GetStartupRace()->GetIndex()->mParentKey, StringToKey("start_race"));
    EXPECT_EQ(db.GetStartupRaceContext(), GRace::kRaceContext_Career);
    EXPECT_TRUE(db.GetStartupRace()->IsFreedByOwner()) << "the database owns it";
    EXPECT_EQ(m.mRestartEventHash, 0u);
}

// Gameplay that begins without a race to start is free roaming: the race
// status drops what a race left and roaming is announced; with a start-up
// race the race status is left to it.
TEST_F(GManagerTest, WithoutAStartUpRaceGameplayBeginsRoaming) {
    RaceTest::RaceData data(std::string(kActivities) + kStartRace);
    GManager &m = data.Manager();
    GRaceDatabase &db = data.Database();
    // Read before the local status is constructed, so that fObj can be given its earlier value at
    // the end.
    GRaceStatus *kept = GRaceStatus::fObj;
    GRaceStatus status;
    Catch<MNotifyRoamStarted> roam(EventSys::Hash32("Gameplay"));
    const GRaceParameters *race = db.GetRaceFromKey(StringToKey("start_race"));
    ASSERT_NE(race, nullptr);
    // The round with a start-up race must come first. The catcher is not emptied between rounds,
    // so its count is 0 after the first and 1 after the second; the other way round, the earlier
    // message would still be counted.
    for (const bool startup : {true, false}) {
        if (startup) {
            GRaceCustom *custom = db.AllocCustomRace(race);
            db.SetStartupRace(custom, GRace::kRaceContext_QuickRace);
            db.FreeCustomRace(custom);
        } else {
            db.ClearStartupRace();
        }
        // Both rounds begin with the marks of a race, a racing mode and race parameters. Only then
        // does a roaming mode with null parameters show that BeginGameplay cleared them.
        status.mPlayMode = GRaceStatus::kPlayMode_Racing;
        status.SetRaceParameters(race);
        m.BeginGameplay();
        EventSys::Flush(0);
        EXPECT_EQ(status.GetPlayMode(),
                  startup ? GRaceStatus::kPlayMode_Racing : GRaceStatus::kPlayMode_Roaming)
            << startup;
        EXPECT_EQ(status.GetRaceParameters() != nullptr, startup) << startup;
        EXPECT_EQ(roam.mGot.size(), startup ? 0u : 1u) << startup;
        m.EndGameplay();
    }
    GRaceStatus::fObj = kept;
}

// Markers to warp to and to respawn at; the region's start marker is named
// as the sample track's region gives it.
const char *kMarkers = R"(
collection gameplay warp_point parent marker
Template 0
TemplateBinding 5
Position 30 20 0.5
Rotation 90
collection gameplay safehouse parent marker
Template 0
TemplateBinding 5
Position -12 40 1
Rotation 180
collection gameplay career_start_l6r_a parent marker
Template 0
TemplateBinding 5
Position 1 2 3
collection gameplay not_a_marker parent trigger
Template 0
TemplateBinding 6
)";

// Each refusal is tried with the earlier obstacles removed, so that one cause at a time is left:
// no race status, then racing, then a key that names no marker, then a warp already under way.
TEST_F(GManagerTest, WarpsAreRefusedWithoutFreeRoamDuringAWarpOrWithoutAMarker) {
    GameplayData data(kMarkers);
    GManager &m = data.Manager();
    m.BeginGameplay();
    const uint32_t point = StringToKey("warp_point");
    EXPECT_FALSE(m.WarpToMarker(point, false)) << "no race status";
    // Made only after the first refusal, which depends on there being no race status at all.
    auto race = std::make_unique<GRaceStatus>();
    race->mPlayMode = GRaceStatus::kPlayMode_Racing;
    EXPECT_FALSE(m.WarpToMarker(point, false)) << "racing";
    race->mPlayMode = GRaceStatus::kPlayMode_Roaming;
    // not_a_marker is a collection that exists but is a trigger, while nowhere names nothing; both
    // are refused, and neither leaves mWarping set.
    EXPECT_FALSE(m.WarpToMarker(StringToKey("not_a_marker"), false));
    EXPECT_FALSE(m.WarpToMarker(StringToKey("nowhere"), false));
    EXPECT_FALSE(m.mWarping);
    Fakes::Log log;
    Fakes::Car car(log);
    Fakes::PlayerEntity me(log, true, 0);
    // The player is put in a fake car because completing the warp acts on the player's car, and
    // the fake writes what it is asked to do into the log.
    Fakes::Drive(me, car);
    ASSERT_TRUE(m.WarpToMarker(point, true));
    EXPECT_TRUE(m.mWarping);
    EXPECT_TRUE(m.mWarpStartPursuit);
    EXPECT_EQ(m.mWarpTargetMarker, point);
    // This call differs from the running warp in both target and pursuit flag, so the two checks
    // below would notice if a refused call had overwritten either.
    EXPECT_FALSE(m.WarpToMarker(StringToKey("safehouse"), false)) << "a warp is under way";
    EXPECT_EQ(m.mWarpTargetMarker, point);
    EXPECT_TRUE(m.mWarpStartPursuit);
    // The world is in: the car is placed and woken; a warp into a pursuit stays a warp.
    log.clear();
    // The log was cleared just before, so "Activate" can come only from this call.
    m.NotifyWorldService();
    EXPECT_EQ(log, Fakes::Log{"Activate"});
    EXPECT_EQ(m.mWarpTargetMarker, 0u);
    EXPECT_TRUE(m.mWarping);
    // Ended by hand, since the next WarpToMarker would be refused while this is set. The warp that
    // follows asks for no pursuit, and for it NotifyWorldService clears the flag itself.
    m.mWarping = false;
    ASSERT_TRUE(m.WarpToMarker(StringToKey("safehouse"), false));
    m.NotifyWorldService();
    EXPECT_FALSE(m.mWarping);
    m.EndGameplay();
}

// The order of choice is the override marker, then the safe house if roaming is to start there,
// then the remembered marker, then the region's start. A key that names no collection is passed
// over at each step.
TEST_F(GManagerTest, TheRespawnMarkerFallsBackToTheRegionsStart) {
    GameplayData data(kMarkers);
    GManager &m = data.Manager();
    // Zeroed and on the stack; it stands in for the loaded track until the pointer is set to null
    // further down.
    TrackInfo track{};
    std::strcpy(track.RegionName, "L6R_A");
    TrackInfo::LoadedTrackInfo = &track;
    const uint32_t safehouse = StringToKey("safehouse"), point = StringToKey("warp_point");
    // The region name is in upper case and the collection's name in lower case, so the key has to
    // be made from the lowered text. The ASSERT below confirms that both spellings give one key.
    const uint32_t start = Attrib::StringToLowerCaseKey("career_start_L6R_A");
    ASSERT_EQ(start, StringToKey("career_start_l6r_a"));
    // Nothing chosen: the region's start, remembered.
    EXPECT_EQ(m.GetRespawnMarker(), start);
    EXPECT_EQ(m.mFreeRoamStartMarker, start);
    m.mFreeRoamFromSafeHouseStartMarker = safehouse;
    m.mStartFreeRoamFromSafeHouse = true;
    // The region's start is still remembered from the calls above, so this answer shows that the
    // safe house goes before it.
    EXPECT_EQ(m.GetRespawnMarker(), safehouse);
    m.mOverrideFreeRoamStartMarker = point;
    EXPECT_EQ(m.GetRespawnMarker(), point);
    // A chosen marker that names no collection gives the region's start too.
    m.mOverrideFreeRoamStartMarker = StringToKey("gone");
    m.mFreeRoamFromSafeHouseStartMarker = StringToKey("gone");
    m.mFreeRoamStartMarker = 0;
    // Both chosen markers are dead keys and the remembered one is zero, so the answer has to be
    // built again from the region name.
    EXPECT_EQ(m.GetRespawnMarker(), start);
    // Without a track the name has no region.
    TrackInfo::LoadedTrackInfo = nullptr;
    m.mStartFreeRoamFromSafeHouse = false;
    m.mFreeRoamStartMarker = StringToKey("gone");
    // The override still holds the dead key from above. The result is the key of the bare prefix,
    // which no collection in kMarkers has, so a caller can be given a key without a marker behind
    // it.
    EXPECT_EQ(m.GetRespawnMarker(), Attrib::StringToLowerCaseKey("career_start_"));
}

// The override is set for every row because it is the first choice of GetRespawnMarker, which
// makes the test independent of any loaded track.
TEST_F(GManagerTest, TheRespawnLocationIsTheMarkersPlaceInSimulationAxes) {
    GameplayData data(kMarkers);
    GManager &m = data.Manager();
    const struct {
        const char *marker;
        float x, y, z; // world Position
        float rotation;
    } cases[] = {
        {"warp_point", 30, 20, 0.5f, 90}, {"safehouse", -12, 40, 1, 180}, {"career_start_l6r_a", 1, 2, 3, 0}};
    for (const auto &c : cases) {
        m.mOverrideFreeRoamStartMarker = StringToKey(c.marker);
        UMath::Vector3 p, d;
        // For warp_point the world position (30, 20, 0.5) comes out as (-20, 0.5, 30).
        m.GetRespawnLocation(p, d);
        // (x, y, z) of the world is (-y, z, x) here; (0, 0, 1) turned by -rotation.
        EXPECT_FLOAT_EQ(p.x, -c.y) << c.marker;
        EXPECT_FLOAT_EQ(p.y, c.z) << c.marker;
        EXPECT_FLOAT_EQ(p.z, c.x) << c.marker;
        // Degrees become radians with the sign reversed. A rotation of 90 gives a quarter turn
        // back and the direction (-1, 0, 0), 180 gives (0, 0, -1), and career_start_l6r_a, which
        // has no Rotation, gives (0, 0, 1).
        const float turn = -c.rotation / 360.0f * 6.2831853f;
        // Within the maths library's sine and cosine, which are approximations.
        EXPECT_NEAR(d.x, std::sin(turn), 5e-3f) << c.marker;
        // The turn is about the vertical axis, so y takes no part in the sine and cosine error and
        // gets a tighter bound.
        EXPECT_NEAR(d.y, 0.0f, 1e-6f) << c.marker;
        EXPECT_NEAR(d.z, std::cos(turn), 5e-3f) << c.marker;
    }
}

TEST_F(GManagerTest, EndingGameplayDropsSessionStateKeepsPersistentStateAndResetsTheTable) {
    GameplayData data(kMarkers);
    GManager &m = data.Manager();
    m.BeginGameplay();
    ASSERT_TRUE(m.GetInGameplay());
    // The last argument decides the block's lifetime: block 1 is persistent and outlives
    // EndGameplay, block 2 belongs to the session and does not.
    void *persistent = m.AllocObjectStateBlock(1, 8, true);
    ASSERT_NE(m.AllocObjectStateBlock(2, 8, false), nullptr);
    std::memset(persistent, 0x5A, 8);
    ASSERT_TRUE(m.SetTimer("race", 3.0f));
    m.EndGameplay();
    EXPECT_FALSE(m.GetInGameplay());
    EXPECT_EQ(m.mWorstHashCollision, 0u);
    EXPECT_EQ(m.GetObjectStateBlock(2), nullptr);
    ASSERT_NE(m.GetObjectStateBlock(1), nullptr);
    // The last of the eight bytes is read, so the pattern must have survived to the end of the
    // block.
    EXPECT_EQ(static_cast<uint8_t *>(m.GetObjectStateBlock(1))[7], 0x5A);
    float left = 0;
    EXPECT_TRUE(m.GetTimerTimeRemaining("race", &left)) << "timers outlive the session";
    // Resetting everything empties both kinds and the timers.
    m.mFreeRoamStartMarker = 5;
    // Goes further than EndGameplay, which left the persistent block and the timer standing; the
    // remembered roam marker is set back to zero as well.
    m.ResetAllGameplayData();
    EXPECT_EQ(m.GetObjectStateBlock(1), nullptr);
    EXPECT_FALSE(m.GetTimerTimeRemaining("race", &left));
    EXPECT_EQ(m.mFreeRoamStartMarker, 0u);
}

} // namespace
