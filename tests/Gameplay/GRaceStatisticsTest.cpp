// The race-score table: first unlocks, unlocks and completions, the best
// results a race keeps, track records, and the statistics keepers with the
// career's counters.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/VehicleDB.hpp"
#include "Database/FEStats.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceStatistics.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTier.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Gameplay/Torqueway/GTorquewayRaceStats.hpp"
#include "Misc/Startup.hpp"
#include "Support/DALSupport.hpp"
#include "Support/MessageCatch.hpp"
#include "Generated/Messages/MNotifyTrackRecordBroken.hpp"
#include "Support/GameFakes.hpp"
#include "Support/RaceSupport.hpp"
#include "Support/CareerGameDouble.hpp"
#include "eventsys/EventSys.hpp"

namespace {

using Flags = GRaceStatistics::ScoreFlags;
using FE::Stats::FEStats;

// Exercises the table of race results and the paths that fill it. GRaceStatistics keeps an array
// of records found by the hash of a race's EventID; a record is claimed when a new hash first
// needs one. The first tests set unlocks and completions and feed Update with a racer or an
// opponent. The later ones come in from outside: GStatsHelpers tells the living statistics
// keepers, GCareer counts races per mode, and GRaceDatabase passes on what the local player did.
// LocalRace supplies the event, status, racer and opponent these need.
const char *kRaces = R"(
collection gameplay plain_race parent race
Template 0
EventID plain
Variant 3
TrackRecord 500
collection gameplay qr_race parent race
Template 0
EventID qr
Variant 3
AvailableQR 1
collection gameplay online_race parent race
Template 0
EventID online
Variant 3
AvailableOnline 1
collection gameplay boss_race parent race
Template 0
EventID boss
Variant 3
BossRace 1
InitiallyUnlocked 1
NeverInQuickRace 1
collection gameplay never_race parent race
Template 0
EventID never
Variant 3
NeverInQuickRace 1
AvailableOnline 1
collection gameplay dday_race parent race
Template 0
EventID dday
Variant 3
AvailableQR 1
DDayRace 1
collection gameplay drag_race parent race
Template 0
EventID drag
Variant 6
NumHeats 3
collection gameplay speed_race parent race
Template 0
EventID speed
Variant 2
collection gameplay grip_hub
HubType 6
)";

// Takes the EventID, such as plain, and not the collection name plain_race that races.Race()
// wants.
uint32_t Hash(const char *eventId) {
    return Attrib::StringHash32(eventId);
}

// The record of a race as the table holds it, without making one.
const GRaceSaveInfo *Held(uint32_t hash) {
    // GetScoreInfo claims a free record for a hash it does not know, which would spoil a check
    // that a race has none; this search leaves the table as it is.
    const GRaceStatistics &s = *GRaceStatistics::Get();
    for (unsigned int i = 0; i < s.mRaceCount; ++i)
        if (s.mRaceScoreInfo[i].mRaceHash == hash)
            return &s.mRaceScoreInfo[i];
    return nullptr;
}

// With SkipFE set the statistics keepers are not told of anything, so each test runs with it at 0
// and the earlier value is put back afterwards.
class RaceStats : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        mSkipFE = SkipFE;
        SkipFE = 0;
    }
    void TearDown() override {
        SkipFE = mSkipFE;
        EventSys::ClearQueues(-1);
    }
    int mSkipFE = 0;
};

// One local human racing: a player driving a car in a race status (of
// `race`, when given), its racer record held by an opponent that is the
// fresh event's only one. Event and opponents go again with it.
struct LocalRace {
    // Fresh has already made the event and cleared the opponents when this body runs. The racer is
    // made from the car's simable, and only then are racer and event given the opponent, which the
    // manager creates.
    explicit LocalRace(const GRaceParameters *race = nullptr) {
        Fakes::Drive(Player, Car);
        if (race)
            Status.SetRaceParameters(race);
        Racer = Status.AddSimablePlayer(&Car.mSimable);
        Me = GOpponentManager::sOpponentManager->CreateLocalHuman("me", 1);
        Racer->SetOpponent(Me);
        GEvent::Get()->AddOpponent(Me);
    }
    // The event goes before the opponents added to it. Me is not deleted here, because the manager
    // made it and removes it. The status and the racer go after this body, with the members.
    ~LocalRace() {
        GEvent::Shutdown();
        GOpponentManager::sOpponentManager->RemoveAllOpponents();
    }
    // The opponents and the event come before the racers.
    struct Fresh {
        // Started is the first member, so this runs before any other is built. The opponents are
        // removed after Init so that the one made by LocalRace is alone.
        Fresh() {
            GOpponentManager::Init();
            GOpponentManager::sOpponentManager->RemoveAllOpponents();
            GEvent::Init();
        }
    } Started;
    // Has to stay above Car and Player, which are built with it.
    Fakes::Log Log;
    Fakes::Car Car{Log};
    Fakes::PlayerEntity Player{Log, true, 0};
    GRaceStatus Status;
    GRacerInfo *Racer = nullptr;
    GIOpponent *Me = nullptr;
};

TEST_F(RaceStats, FirstUnlocksFollowEachRacesAttributes) {
    RaceTest::RaceData races(kRaces);
    ASSERT_TRUE(GRaceStatistics::Exists());
    // The held column tells a race without a record from one whose flags are 0. NeverInQuickRace
    // costs a race its career unlock, so never keeps only the online one, and DDayRace leaves dday
    // without a record in spite of its AvailableQR.
    const struct {
        const char *race;
        bool held;
        uint32_t flags;
    } cases[] = {
        {"plain", true, Flags::kUnlocked_Career},
        {"qr", true, Flags::kUnlocked_QuickRace | Flags::kUnlocked_Career},
        {"online", true, Flags::kUnlocked_Online | Flags::kUnlocked_Career},
        {"boss", false, 0}, // the challenge unlock does not count for a boss
        {"never", true, Flags::kUnlocked_Online},
        {"dday", false, 0},
    };
    for (const auto &c : cases) {
        const GRaceSaveInfo *r = Held(Hash(c.race));
        ASSERT_EQ(r != nullptr, c.held) << c.race;
        if (r) {
            EXPECT_EQ(r->mFlags, c.flags) << c.race;
        }
    }
    // A reset zeroes everything else and gives the same unlocks again.
    GRaceStatistics &s = *GRaceStatistics::Get();
    s.GetScoreInfo(Hash("qr"))->mPoints = 7;
    // Completed first, so that the exact comparison of the flags after Reset shows the completion
    // gone as well as the unlock given back.
    s.SetComplete(Hash("plain"), GRace::kRaceContext_Career);
    s.Reset();
    EXPECT_EQ(s.GetBestScore(Hash("qr")), 0u);
    EXPECT_EQ(Held(Hash("plain"))->mFlags, uint32_t(Flags::kUnlocked_Career));
}

TEST_F(RaceStats, UnlocksAnswerPerContext) {
    RaceTest::RaceData races(kRaces);
    const uint32_t never = Hash("never"), boss = Hash("boss"), qr = Hash("qr");
    EXPECT_FALSE(GUnlockRace::IsUnlocked(boss, GRace::kRaceContext_Career));
    // boss had no record until now; unlocking makes one. Its NeverInQuickRace keeps the quick-race
    // flag out, so only the career context answers yes.
    GUnlockRace::Unlock(boss);
    EXPECT_EQ(Held(boss)->mFlags, uint32_t(Flags::kUnlocked_Career)) << "never in a quick race";
    EXPECT_TRUE(GUnlockRace::IsUnlocked(boss, GRace::kRaceContext_Career));
    EXPECT_FALSE(GUnlockRace::IsUnlocked(boss, GRace::kRaceContext_QuickRace));
    EXPECT_TRUE(GUnlockRace::IsUnlocked(never, GRace::kRaceContext_Online));
    EXPECT_TRUE(GUnlockRace::IsUnlocked(qr, GRace::kRaceContext_QuickRace));
    EXPECT_FALSE(GUnlockRace::IsUnlocked(qr, GRace::kRaceContext_TimeTrial)) << "never for time trials";
    EXPECT_FALSE(GUnlockSystem::IsUnlocked(qr, 1, GRace::kRaceContext_QuickRace)) << "only type 0";
    // A hash of no race is excluded and cannot be unlocked.
    const uint32_t nothing = Hash("no_such_race");
    // Excluded and locked are separate answers: a hash without a race is excluded outright, and
    // the attempt to unlock it below changes nothing.
    EXPECT_TRUE(GUnlockSystem::IsExcluded(nothing, 0, GRace::kRaceContext_QuickRace));
    GUnlockRace::Unlock(nothing);
    EXPECT_FALSE(GUnlockRace::IsUnlocked(nothing, GRace::kRaceContext_Career));
    EXPECT_FALSE(GRaceStatistics::Get()->CheckRaceScoreFlags(nothing, Flags::kUnlocked_Career));
}

TEST_F(RaceStats, ACompletionIsNewOncePerContext) {
    RaceTest::RaceData races(kRaces);
    GRaceStatistics &s = *GRaceStatistics::Get();
    const uint32_t h = Hash("plain");
    s.SetComplete(h, GRace::kRaceContext_Career);
    EXPECT_TRUE(s.CheckRaceScoreFlags(h, Flags::kNewly_Completed));
    // Cleared in between, since the flag left by the first completion would otherwise hide whether
    // the second one sets it.
    s.ClearNewlyCompleted(h);
    s.SetComplete(h, GRace::kRaceContext_Career);
    EXPECT_FALSE(s.CheckRaceScoreFlags(h, Flags::kNewly_Completed)) << "the second time is not new";
    EXPECT_TRUE(s.CheckRaceScoreFlags(h, Flags::kCompleted_ContextCareer));
    const uint32_t q = Hash("qr");
    s.SetComplete(q, GRace::kRaceContext_QuickRace);
    EXPECT_TRUE(s.CheckRaceScoreFlags(q, Flags::kNewly_Completed));
    // A quick-race completion leaves the career flag alone, which is why the career completion
    // below can still be new.
    EXPECT_FALSE(s.CheckRaceScoreFlags(q, Flags::kCompleted_ContextCareer));
    s.ClearNewlyCompleted(q);
    s.SetComplete(q, GRace::kRaceContext_Career);
    EXPECT_TRUE(s.CheckRaceScoreFlags(q, Flags::kNewly_Completed)) << "new again in the other context";
    EXPECT_TRUE(s.CheckRaceScoreFlags(q, Flags::kCompleted_ContextAny));
}

TEST_F(RaceStats, ARacerKeepsItsBestTimesAndSpeeds) {
    RaceTest::RaceData races(kRaces);
    GRaceStatistics &s = *GRaceStatistics::Get();
    const uint32_t h = Hash("plain");
    GRacerInfo r;
    r.mStats.mArbitrated.mTopSpeed = 123.456f;
    r.mStats.mArbitrated.mBestLapTime = 0.0f;
    r.SetRaceTime(0.0f);
    s.Update(h, &r);
    // Taken once and read after each Update below: a record is changed in place and does not move
    // within the table.
    const GRaceSaveInfo *rec = Held(h);
    EXPECT_EQ(rec->mTopSpeed.Raw(), 12345) << "hundredths, truncated";
    EXPECT_FLOAT_EQ(rec->mHighScores.mGripCircuitData.mBestTime, 0.0f);
    // A first real time replaces the 0.0; later slower times and 0.0 do not.
    const struct {
        // The first three are what the racer brings, the last three what the record then holds,
        // and the rows build on each other. Each figure is judged alone: in the fourth row the
        // time of 80 wins while its lap of 31 loses to 29. A top speed of 124.004 is cut to 12400
        // hundredths, no more than the 124.0 already kept. Times of 0 or less are not taken.
        float time, lap, top, best, bestLap, bestTop;
    } steps[] = {
        {90.0f, 30.0f, 100.0f, 90.0f, 30.0f, 123.45f}, {95.0f, 29.0f, 124.0f, 90.0f, 29.0f, 124.0f},
        {0.0f, 0.0f, 10.0f, 90.0f, 29.0f, 124.0f},     {80.0f, 31.0f, 124.004f, 80.0f, 29.0f, 124.0f},
        {85.0f, -1.0f, 0.0f, 80.0f, 29.0f, 124.0f}, // no lap run
    };
    for (const auto &c : steps) {
        r.SetRaceTime(c.time);
        r.mStats.mArbitrated.mBestLapTime = c.lap;
        r.mStats.mArbitrated.mTopSpeed = c.top;
        s.Update(h, &r);
        EXPECT_FLOAT_EQ(rec->mHighScores.mGripCircuitData.mBestTime, c.best) << c.time;
        EXPECT_FLOAT_EQ(rec->mHighScores.mGripCircuitData.mBestLapTime, c.bestLap) << c.time;
        EXPECT_FLOAT_EQ(static_cast<float>(rec->mTopSpeed), c.bestTop) << c.time;
    }
    // A drag race's own fields; a top-speed race's highest checkpoint.
    const uint32_t d = Hash("drag");
    r.SetRaceTime(12.5f);
    r.mStats.mLocal.mReactionTime = 0.4f;
    r.mStats.mLocal.mZeroToSixtyTime = 4.0f;
    s.Update(d, &r);
    // The race's variant picks the group of fields: plain, variant 3, fills mGripCircuitData, and
    // drag, variant 6, fills mDragDragData.
    EXPECT_FLOAT_EQ(Held(d)->mHighScores.mDragDragData.mBestTime, 12.5f);
    EXPECT_FLOAT_EQ(Held(d)->mHighScores.mDragDragData.mBestReactionTime, 0.4f);
    EXPECT_FLOAT_EQ(Held(d)->mHighScores.mDragDragData.mBestZeroSixtyTime, 4.0f);
    // A hash naming no race keeps the speeds only.
    const uint32_t none = Hash("no_such_race");
    r.mStats.mArbitrated.mTopSpeed = 50.0f;
    s.Update(none, &r);
    // 50 is 5000 hundredths. The update has claimed a record for this hash although no race goes
    // by it.
    EXPECT_EQ(Held(none)->mTopSpeed.Raw(), 5000);
    // The racer still carries the time of 12.5, but without a race there is nothing to say which
    // group of fields it belongs to, so it is dropped.
    EXPECT_FLOAT_EQ(Held(none)->mHighScores.mGripCircuitData.mBestTime, 0.0f);
}

TEST_F(RaceStats, EventPointsBreakTheTrackRecordOrThePlayersOwn) {
    RaceTest::RaceData races(kRaces);
    GOpponentManager::Init();
    GOpponentManager::sOpponentManager->RemoveAllOpponents();
    GEvent::Init();
    GIOpponent *me = GOpponentManager::sOpponentManager->CreateLocalHuman("me", 1);
    GEvent::Get()->AddOpponent(me);
    GRaceStatistics &s = *GRaceStatistics::Get();
    const uint32_t h = Hash("plain"); // track record 500
    const struct {
        // The answer is 0 for no record, 1 when the track record falls and 2 when the player's own
        // does. 500 only equals the track record and breaks nothing; 501 beats it; 450 changes
        // nothing; 502 beats the 501, which already stood above the track record.
        int points, answer;
        uint32_t best;
    } cases[] = {{400, 0, 400}, {500, 0, 500}, {501, 1, 501}, {450, 0, 501}, {502, 2, 502}};
    for (const auto &c : cases) {
        // The three parts written below add up to c.points: for 400 they are 300, 60 and 40.
        GRacerInfo::GRacerPoints *p = GEvent::Get()->GetPoints(me);
        ASSERT_NE(p, nullptr);
        *p = {c.points - 100, 60, 40};
        EXPECT_EQ(s.Update(h, me), c.answer) << c.points;
        EXPECT_EQ(s.GetBestScore(h), c.best) << c.points;
    }
    EXPECT_TRUE(s.CheckRaceScoreFlags(h, Flags::kRecord_Broken));
    // An unknown race has no track record to compare with, and the answer is 0 although the points
    // are still 502.
    EXPECT_EQ(s.Update(Hash("no_such_race"), me), 0);
    GEvent::Shutdown();
    GOpponentManager::sOpponentManager->RemoveAllOpponents();
}

TEST_F(RaceStats, AFullTableGivesNoRecordAndAClearedRecordKeepsItsPlace) {
    RaceTest::RaceData races(kRaces);
    GRaceStatistics &s = *GRaceStatistics::Get();
    const uint32_t plain = Hash("plain");
    s.GetScoreInfo(plain)->mPoints = 9;
    s.SetComplete(plain, GRace::kRaceContext_Career);
    s.Reset(plain);
    ASSERT_NE(Held(plain), nullptr);
    // Clearing one record does not give its first unlock back, unlike the Reset without a hash,
    // after which plain holds kUnlocked_Career again.
    EXPECT_EQ(Held(plain)->mFlags, 0u);
    EXPECT_EQ(s.GetBestScore(plain), 0u);
    // Each new hash claims a free record until GetScoreInfo answers null. The table cannot take
    // more new hashes than it has records, so the assert ends the test if null never comes,
    // instead of looping on.
    for (uint32_t i = 1; s.GetScoreInfo(0x70000000u + i); ++i)
        ASSERT_LT(i, s.mRaceCount + 1);
    // Lies outside the range of hashes just used, so it is not one of those the loop has put into
    // the table.
    const uint32_t late = 0x6FFFFFFFu;
    EXPECT_EQ(s.GetScoreInfo(late), nullptr);
    // With no record to be had, the completion has to be dropped quietly, and the getters below
    // must cope with the null as well.
    s.SetComplete(late, GRace::kRaceContext_Career);
    EXPECT_FALSE(s.CheckRaceScoreFlags(late, Flags::kCompleted_ContextAny));
    EXPECT_EQ(s.GetBestScore(late), 0u);
    GRaceSaveInfo out{};
    EXPECT_FALSE(s.GetRaceData(late, out));
}

// A keeper that writes down what it was told.
struct Keeper : UCOM::Object, IGameplayStats {
    // Passing itself to IGameplayStats is all the registration there is: a keeper hears the
    // updates from the moment it is built.
    Keeper(std::vector<int> &log, int id) : UCOM::Object(1), IGameplayStats(this), mLog(log), mId(id) {}
    // Puts keeper and moment into one number: keeper 2 told of type 1 writes 21.
    void UpdateStats(StatsUpdateType type) override { mLog.push_back(mId * 10 + type); }
    std::vector<int> &mLog;
    int mId;
};

TEST_F(RaceStats, KeepersHearEachMomentInOrderButNotWithSkipFE) {
    std::vector<int> log;
    Keeper a(log, 1), b(log, 2);
    GStatsHelpers::UpdatePreRaceStats();
    GStatsHelpers::UpdatePostRaceStats();
    GStatsHelpers::UpdatePostHubEventStats();
    // The types are 0 before a race, 1 after it and 2 after a hub event. Within each moment the
    // keeper made first is told first.
    EXPECT_EQ(log, (std::vector<int>{10, 20, 11, 21, 12, 22}));
    log.clear();
    SkipFE = 1;
    GStatsHelpers::UpdatePostRaceStats();
    EXPECT_TRUE(log.empty());
}

TEST_F(RaceStats, TheCareerCountsADragEventOnceInItsLastHeatByTheTotals) {
    RaceTest::RaceData races(kRaces);
    FEStats::CreateInstance();
    FEStats &stats = *FEStats::sInstance;
    // The statistics instance outlives the test, so both sets are put to their defaults here, to
    // keep earlier counts out, and again at the end.
    stats.DefaultData(0);
    stats.DefaultData(1);
    LocalRace race(races.Race("drag_race"));
    GRaceStatus &status = race.Status;
    GIOpponent *me = race.Me;
    GEvent &event = *GEvent::Get();
    // Three heats, as the NumHeats of drag_race says.
    event.SetHeats(3, true);
    event.Reset();
    GHub hub(Attrib::StringToKey("grip_hub"));
    // The career game's own statistics keeper counts.
    GameplayTest::StandAloneCareer career(&hub);
    using namespace FE::Stats;
    // Each heat's own column says second place while the total column says first. Only the last
    // heat may count the event, and it has to take the win from the totals; reading the heat's
    // column would give no win.
    for (int heat = 0; heat < 3; ++heat) {
        ASSERT_TRUE(event.IsValidHeat());
        event.GetStat(me, heat)->mRanking = 2; // every heat lost...
        event.GetStat(me, heat)->mRaceTime = 10.0f;
        event.GetStat(me, GEvent::kTotalColumn)->mRanking = 1; // ...the event won
        event.GetStat(me, GEvent::kTotalColumn)->mRaceTime = 30.0f;
        GStatsHelpers::UpdatePostRaceStats();
        EXPECT_FLOAT_EQ(stats.GetStat(CAREER_DRAG_RACES), heat == 2 ? 1.0f : 0.0f) << heat;
    }
    // Three heats make one game, not three.
    EXPECT_FLOAT_EQ(stats.GetStat(NUMBER_OF_CAREER_GAMES), 1.0f);
    EXPECT_FLOAT_EQ(stats.GetStat(CAREER_DRAG_WINS), 1.0f);
    EXPECT_FLOAT_EQ(stats.GetStat(NUMBER_OF_CAREER_WINS), 1.0f);
    // The first two heats each add their own 10 seconds, and the last adds the 30 of the total
    // column, which makes 50.
    EXPECT_FLOAT_EQ(stats.GetStat(TIME_IN_CAREER), 10.0f + 10.0f + 30.0f);
    // A speed race counts every race; a totalled car is counted too.
    status.SetRaceParameters(races.Race("speed_race"));
    event.GetStat(me, GEvent::kTotalColumn)->mRanking = 2;
    // A damage level of 3 is what the counters take for a totalled car.
    me->SetDamageLevel(3.0f);
    GStatsHelpers::UpdatePostRaceStats();
    EXPECT_FLOAT_EQ(stats.GetStat(CAREER_SPEED_RACES), 1.0f);
    // The total column was set to second place above, so the race is counted without a win.
    EXPECT_FLOAT_EQ(stats.GetStat(CAREER_SPEED_WINS), 0.0f);
    EXPECT_FLOAT_EQ(stats.GetStat(CAREER_TOTALLED_COUNT), 1.0f);
    EXPECT_FLOAT_EQ(stats.GetStat(NUMBER_OF_CAREER_GAMES), 2.0f);
    // Away from a career race day nothing is counted.
    career.StandAt(nullptr);
    GStatsHelpers::UpdatePostRaceStats();
    EXPECT_FLOAT_EQ(stats.GetStat(NUMBER_OF_CAREER_GAMES), 2.0f);
    stats.DefaultData(0);
    stats.DefaultData(1);
}

TEST_F(RaceStats, AFinishedCareerRaceCountsInItsModesRecord) {
    RaceTest::RaceData races(kRaces);
    GCareer::ResetCareerData();
    GOpponentManager::Init();
    GEvent::Init();
    GEvent &event = *GEvent::Get();
    const uint32_t drag = Attrib::StringToKey("drag_race");
    event.StartEventFromKey(drag, false);
    // There is no race status with a local player yet, so the race is counted for its mode but
    // nobody has won it.
    GCareer::CareerRaceFinished();
    EXPECT_EQ(GCareer::GetNumModeRaces(GRace::kRaceMode_Drag), 1u);
    EXPECT_EQ(GCareer::GetNumModeRacesWon(GRace::kRaceMode_Drag), 0u);
    // A local player who finished first wins it.
    Fakes::Log log;
    Fakes::Car car(log);
    Fakes::PlayerEntity player(log, true, 0);
    Fakes::Drive(player, car);
    GRaceStatus status;
    GRacerInfo *r = status.AddSimablePlayer(&car.mSimable);
    // Finishing and ranking first are both set before the race is reported, and together they make
    // the win.
    r->SetFinishReason(GRacerInfo::kReason_Completed);
    r->SetRanking(1);
    GCareer::CareerRaceFinished();
    EXPECT_EQ(GCareer::GetNumModeRaces(GRace::kRaceMode_Drag), 2u);
    EXPECT_EQ(GCareer::GetNumModeRacesWon(GRace::kRaceMode_Drag), 1u);
    // Each mode has its own count; two drag races leave grip at 0.
    EXPECT_EQ(GCareer::GetNumModeRaces(GRace::kRaceMode_Grip), 0u);
    // Emptied before the last call, so that a count of 0 afterwards shows that nothing was added.
    GCareer::ResetCareerData();
    GEvent::Shutdown();
    // Without an event nothing is counted.
    GCareer::CareerRaceFinished();
    EXPECT_EQ(GCareer::GetNumModeRaces(GRace::kRaceMode_Drag), 0u);
}

// After every race, whatever the race day, the career car's active
// blueprint keeps the race's figures: speeds in miles per hour, the wheelie
// in feet, a totalled car never winning.
TEST_F(RaceStats, TheCareerCarsActiveBlueprintKeepsEachRacesFigures) {
    RaceTest::RaceData races(kRaces);
    // An owned car with its customisation record, its second blueprint active.
    FEPlayerCarDB &stable = DALTest::EnsureProfile().GetCarStable();
    // The profile may be shared with other tests, so the stable is emptied before the car is made
    // and again at the end.
    stable.DeleteAllCars();
    FECarRecord *owned = stable.CreateNewCarRecord();
    FECustomizationRecord *record = stable.CreateNewCustomizationRecord();
    ASSERT_NE(owned, nullptr);
    ASSERT_NE(record, nullptr);
    // The car refers to its customisation by handle, and the figures hang on that record:
    // mBlueprintStats is indexed by mActiveBlueprint, here 1.
    owned->Customization = record->Handle;
    owned->FilterBits = FE_CAR_FILTER_LIST_CUSTOMIZABLE | FE_CAR_FILTER_REGION_ALL;
    record->mActiveBlueprint = 1;
    const uint32_t handle = owned->Handle;
    // Points into the record itself, so the checks below see each update as it is made.
    const FEBlueprintStats *records = record->mBlueprintStats;

    LocalRace race(races.Race("drag_race"));
    GRaceStatus &status = race.Status;
    GRacerInfo *r = race.Racer;
    GIOpponent *me = race.Me;
    GEvent &event = *GEvent::Get();
    // With a single heat the first race already completes the event.
    event.SetHeats(1, true);
    event.Reset();
    ASSERT_TRUE(event.IsValidHeat());
    // Hears the updates merely by living. No hub and no career game are made in this test, which
    // shows that these figures do not depend on the kind of race day.
    GTorquewayRaceStats keeper;
    // The win is read from the heat's own column; the total column is left unset, unlike in the
    // career counters' test.
    event.GetStat(me, 0)->mRanking = 1;
    r->mStats.mLocal.mSixtyFeetTime = 2.1f;
    r->mStats.mLocal.mQuarterMileTime = 12.5f;
    r->mStats.mArbitrated.mTopSpeed = 50.0f;
    r->mStats.mArbitrated.mDragWheelieDistance = 10.0f;

    GStatsHelpers::UpdatePostRaceStats();
    EXPECT_EQ(records[1].NumRaces, 0) << "no career car yet";
    // The blueprint is found through this stored handle. Until it is set the update has no car to
    // credit, so the race reported above is not made up for later.
    DALTest::SetInt(DAL_CAREER_CAR, static_cast<int>(handle));
    GStatsHelpers::UpdatePostRaceStats();
    EXPECT_EQ(records[0].NumRaces, 0) << "only the active blueprint";
    EXPECT_EQ(records[1].NumRaces, 1);
    EXPECT_EQ(records[1].NumWins, 1);
    // A drag race fills four slots: sixty-feet time, quarter-mile time, top speed and wheelie. The
    // times are kept as they are, while the speed of 50 becomes about 111.85 and the wheelie of 10
    // becomes 32.808.
    EXPECT_FLOAT_EQ(records[1].Content[0], 2.1f);
    EXPECT_FLOAT_EQ(records[1].Content[1], 12.5f);
    EXPECT_FLOAT_EQ(records[1].Content[2], 50.0f * 2.23699f);
    EXPECT_FLOAT_EQ(records[1].Content[3], 10.0f * 3.2808f);

    // A speed race won by a totalled car: counted, totalled, not won.
    status.SetRaceParameters(races.Race("speed_race"));
    // The ranking of 1 set earlier still stands, so the damage alone is what keeps this race from
    // being a win.
    me->SetDamageLevel(3.0f);
    r->mStats.mArbitrated.mTopSpeed = 80.0f;
    GStatsHelpers::UpdatePostRaceStats();
    EXPECT_EQ(records[1].NumRaces, 2);
    EXPECT_EQ(records[1].NumWins, 1);
    EXPECT_EQ(records[1].NumTotaled, 1);
    // This slot held the drag race's 2.1; for a speed race it is the top speed, 80 * 2.23699, or
    // about 178.96.
    EXPECT_FLOAT_EQ(records[1].Content[0], 80.0f * 2.23699f) << "the highest top speed";

    // The career car is cleared before the car it names is deleted, so that no later test finds a
    // handle without its car.
    DALTest::ClearInt(DAL_CAREER_CAR);
    stable.DeleteAllCars();
    stable.DeleteAllCustomizations();
}

} // namespace

namespace {
// A progression object that counts its refreshes.
struct CountedProgression : GProgressionActivityWrapper {
    CountedProgression() : GProgressionActivityWrapper(Attrib::StringToKey("grip_hub")) {}
    // Only counts and does not call the base class, so a refresh shows up here and does nothing
    // else.
    void RefreshProgress() override { ++mRefreshes; }
    int mRefreshes = 0;
};
} // namespace

// The race database records the first local player's result of a career
// race and his points in a career event: a quick race, or a race status
// without its race, records nothing; points above the track record on a
// career race day count a broken record once, announce it and mark the
// race day; every recorded completion refreshes the progression.
TEST_F(RaceStats, TheRaceDatabaseRecordsOnlyCareerResults) {
    RaceTest::RaceData races(kRaces);
    GRaceDatabase &db = races.Database();
    // Made without a race: the test sets the race and its context itself, in each combination it
    // needs.
    LocalRace race;
    GRaceStatus &status = race.Status;
    GRacerInfo *r = race.Racer;
    GIOpponent *me = race.Me;
    // LocalRace does not tie the opponent to its player, so that is done here before the database
    // is asked to record anything for him.
    me->QueryInterface<GILocalHumanOpponent>()->SetPlayer(&race.Player.mPlayer);
    GEvent &event = *GEvent::Get();
    event.StartEventFromKey(Attrib::StringToKey("plain_race"), false);
    GHub hub(Attrib::StringToKey("grip_hub"));
    GameplayTest::StandAloneCareer career(&hub);
    CountedProgression progression;
    Catch<MNotifyTrackRecordBroken> broken(EventSys::Hash32("Gameplay"));
    GRaceStatistics &s = *GRaceStatistics::Get();
    const uint32_t h = Hash("plain"); // track record 500
    r->mStats.mArbitrated.mTopSpeed = 40.0f;
    GRacerInfo::GRacerPoints *p = event.GetPoints(me);
    ASSERT_NE(p, nullptr);
    *p = {401, 60, 40}; // 501
    // GetScoreInfo makes sure of a record, and the copy freezes it as it stands. Comparing all its
    // bytes later catches a change to any field, be it points, speed or flags.
    const GRaceSaveInfo empty = *s.GetScoreInfo(h);
    auto unchanged = [&] { return std::memcmp(s.GetScoreInfo(h), &empty, sizeof empty) == 0; };

    status.SetRaceContext(GRace::kRaceContext_QuickRace);
    status.SetRaceParameters(races.Race("plain_race"));
    db.UpdateRaceScore(true);
    db.UpdateEventScore(true);
    EXPECT_TRUE(unchanged()) << "a quick race";
    status.SetRaceContext(GRace::kRaceContext_Career);
    status.SetRaceParameters(nullptr);
    // The index of the first free record, which is recognised by a race hash of 0. A result
    // written without a race could not be found by hash, so this record is watched instead.
    const unsigned int used = [&] {
        unsigned int n = 0;
        while (n < s.mRaceCount && s.mRaceScoreInfo[n].mRaceHash)
            ++n;
        return n;
    }();
    db.UpdateRaceScore(true);
    // A full table would put the index past the end, so the comparison below needs at least one
    // free record.
    ASSERT_LT(used, s.mRaceCount);
    const GRaceSaveInfo zero = {};
    EXPECT_EQ(std::memcmp(&s.mRaceScoreInfo[used], &zero, sizeof zero), 0)
        << "the first free record stays free";
    // Announcements wait in the queue until it is flushed; without this an empty mGot would prove
    // nothing.
    EventSys::Flush(0);
    EXPECT_EQ(progression.mRefreshes, 0);
    EXPECT_TRUE(broken.mGot.empty());

    // The career race: its speed and completion.
    status.SetRaceParameters(races.Race("plain_race"));
    db.UpdateRaceScore(false);
    // 40 is 4000 hundredths. The argument false still records the speed and holds back only the
    // completion.
    EXPECT_EQ(s.GetScoreInfo(h)->mTopSpeed.Raw(), 4000);
    EXPECT_FALSE(s.CheckRaceScoreFlags(h, Flags::kCompleted_ContextAny)) << "not complete";
    db.UpdateRaceScore(true);
    EXPECT_TRUE(s.CheckRaceScoreFlags(h, Flags::kCompleted_ContextCareer));
    EXPECT_TRUE(s.CheckRaceScoreFlags(h, Flags::kNewly_Completed));
    // Of the two calls only the one with true refreshed the progression.
    EXPECT_EQ(progression.mRefreshes, 1);
    // The career event: the points break the track record.
    db.UpdateEventScore(true);
    EventSys::Flush(0);
    // 401 + 60 + 40 = 501, one more than the track record.
    EXPECT_EQ(s.GetBestScore(h), 501u);
    ASSERT_EQ(broken.mGot.size(), 1u);
    // plain_race has variant 3, which belongs to the grip mode; the message and the career's
    // counter both follow from that.
    EXPECT_EQ(broken.mGot[0].fRaceMode, GRace::kRaceMode_Grip);
    EXPECT_EQ(career.mGripTrackRecordCount, 1u);
    EXPECT_TRUE(hub.HasTrackRecordBeenBroken());
    // An event reported as complete refreshes the progression a second time, after the race itself
    // did so once.
    EXPECT_EQ(progression.mRefreshes, 2);
    // Fewer points break nothing; away from a career race day a better
    // score is kept but not announced.
    *p = {300, 0, 0};
    db.UpdateEventScore(false);
    *p = {600, 0, 0};
    career.StandAt(nullptr);
    db.UpdateEventScore(false);
    EventSys::Flush(0);
    EXPECT_EQ(s.GetBestScore(h), 600u);
    EXPECT_EQ(broken.mGot.size(), 1u);
    EXPECT_EQ(career.mGripTrackRecordCount, 1u);
    // Both later calls passed false, so neither the lower score nor the better one refreshed
    // anything.
    EXPECT_EQ(progression.mRefreshes, 2);
}
