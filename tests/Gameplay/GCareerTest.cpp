// The career's records: a visit's progress, unlocks and their markers, the
// counts, and the career part read back with more stored race days than
// the game has.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "AttribSys/AttribHash.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Database/FEStats.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GMoviePlayer.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTier.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/Messages/MHubNotifyProgress.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "Lua/Torqueway/LuaCareerBinders.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Startup.hpp"
#include "Support/CareerGameDouble.hpp"
#include "Support/GameFakes.hpp"
#include "World/RaceStarter.hpp"
#include "Support/GameplaySupport.hpp"
#include "Support/MessageCatch.hpp"
#include "UCOM/UCOMFactory.hpp"

namespace {

using Attrib::StringToKey;

// Only day_1 has score thresholds. HubType 6 marks a career race day, so day_plain with type 2 is
// none. day_ce is in the tier but CE-only, and day_extra is a career race day in no tier. The
// tests count on these seven days and on the five listed in tier_four.
const char *kCareer = R"(
collection gameplay day_1
HubType 6
WinThreshold 100
DominateThreshold 200
RecordThreshold 300
collection gameplay day_2
HubType 6
collection gameplay day_3
HubType 6
collection gameplay day_4
HubType 6
collection gameplay day_ce
HubType 6
CEOnly 1
collection gameplay day_extra
HubType 6
IsDLC 1
collection gameplay day_plain
HubType 2
collection gameplay tier_four
Hubs day_1 day_2 day_3 day_4 day_ce
)";

// Runs the career records against a hand-filled CareerGame put in place of the global career game,
// so a test decides exactly which race days and tiers exist.
class Career : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        // The data has to be there before any race day or tier is added, because these read their
        // collections from it.
        mData = std::make_unique<GameplayTest::GameplayData>(kCareer);
        FEMarkerManager::Init();
        // Free repairs are held up to a limit: start each test with none.
        FEMarkerManager::sInstance->Default();
        for (const char *day : {"day_1", "day_2", "day_3", "day_4", "day_ce", "day_extra", "day_plain"})
            mGame.AddHub(StringToKey(day));
        mGame.AddTier(StringToKey("tier_four"));
        // Tiers that hand out markers when first opened; their collections need not exist.
        for (uint32_t key : {0xC48E4F03u, 0xE74EA27Bu})
            mGame.AddTier(key);
        // The tier links are set by hand here and must match the Hubs line of tier_four in
        // kCareer. day_extra and day_plain are left without a tier on purpose.
        for (const char *day : {"day_1", "day_2", "day_3", "day_4", "day_ce"})
            Hub(day).SetTier(mGame.GetTier(StringToKey("tier_four")));
        // GCareer::Init makes its records from the race days and tiers of the global career game,
        // so mGame must be filled and installed before it runs.
        GTorquewayGame::mObj = &mGame;
        GMoviePlayer::Initialize();
        GCareer::Init();
    }
    void TearDown() override {
        GameplayTest::ForgetCareer();
        mPlayers.clear();
        // The race days and tiers go before the data they read.
        mGame.Clear();
        mData.reset();
        EventSys::ClearQueues(-1);
    }
    // The lookup result is dereferenced without a check, so pass only names that SetUp has added.
    // The same holds for Tier.
    GHub &Hub(const char *name) { return *mGame.GetHub(StringToKey(name)); }
    GTier &Tier(uint32_t key) { return *mGame.GetTier(key); }
    int Markers(FEMarkerManager::ePossibleMarker kind) {
        return FEMarkerManager::sInstance->GetNumMarkers(kind);
    }

    std::unique_ptr<GameplayTest::GameplayData> mData;
    GameplayTest::CareerGame mGame;
    Fakes::Log mLog;
    UCOM::Object mObject;
    // Declared after mLog and mObject, which the players are built with, so that the players are
    // also destroyed before them.
    std::vector<std::unique_ptr<Fakes::Player>> mPlayers;
};

TEST_F(Career, AVisitsProgressCountsOnceAndFirstTimesOnlyOnce) {
    mPlayers.push_back(std::make_unique<Fakes::Player>(&mObject, mLog, true, 0));
    Catch<MHubNotifyProgress> progress(EventSys::Hash32("Gameplay"));
    GHub &day = Hub("day_1");
    GTier &tier = Tier(StringToKey("tier_four"));
    // 250 lies between the domination threshold of 200 and the record threshold of 300.
    day.AppendScore(0, 250); // won and dominated, no record
    // A win gives 4, and 32 as well when it is the first one. Domination brings 8 and 64. Together
    // that is 108. The race day remembers what it has already reported, so asking again in the
    // same visit yields 0.
    EXPECT_EQ(GCareer::UpdateData(&day), uint32_t{4 | 32 | 8 | 64});
    EXPECT_EQ(GCareer::UpdateData(&day), 0u) << "a second call in the visit";
    EXPECT_EQ(tier.GetHubWonCount(), 1u);
    EXPECT_EQ(tier.GetHubDominatedCount(), 1u);
    EXPECT_EQ(GCareer::GetHubSaveFromKey(day.GetCollectionKey())->mPoints, 250u);
    // The messages wait in a queue, so the catcher sees nothing until the flush. Both UpdateData
    // calls above sent one, including the call that returned 0.
    EventSys::Flush(0);
    EXPECT_EQ(progress.mGot.size(), 2u) << "a career race day tells of its progress each time";

    // A later visit won again: 4 without 32, the tier not counted again.
    GHub again(StringToKey("day_1"));
    // A new GHub with the same key is a new visit: it has reported nothing yet, but it shares the
    // stored record of day_1. Its score of 150 is over 100 and under 200, so it is a win without
    // domination, and the stored 250 is not lowered.
    again.SetTier(&tier);
    again.AppendScore(0, 150);
    EXPECT_EQ(GCareer::UpdateData(&again), 4u);
    EXPECT_EQ(tier.GetHubWonCount(), 1u);
    EXPECT_EQ(GCareer::GetHubSaveFromKey(day.GetCollectionKey())->mPoints, 250u) << "the best score stays";
    EXPECT_EQ(GCareer::UpdateData(static_cast<GHub *>(nullptr)), 0u);
}

TEST_F(Career, UnlockingGivesMarkersTheFirstTimeOnly) {
    // The marker manager lives for the run: count what this test adds.
    const int repairs = Markers(FEMarkerManager::MARKER_FREEREPAIR);
    const int totals = Markers(FEMarkerManager::MARKER_FREETOTALREPAIR);
    GTier &gift = Tier(0xC48E4F03u);
    GCareer::UnlockTier(&gift);
    EXPECT_TRUE(GCareer::IsTierUnlocked(&gift));
    // The first tier gives 3 free repairs and 1 free total repair. The second tier below raises
    // the total repairs to 3, so it adds 2 of them. Repeating an unlock gives nothing, which keeps
    // a script that unlocks twice from handing out markers twice.
    EXPECT_EQ(Markers(FEMarkerManager::MARKER_FREEREPAIR) - repairs, 3);
    EXPECT_EQ(Markers(FEMarkerManager::MARKER_FREETOTALREPAIR) - totals, 1);
    GCareer::UnlockTier(&gift);
    EXPECT_EQ(Markers(FEMarkerManager::MARKER_FREEREPAIR) - repairs, 3) << "already open";
    GCareer::UnlockTier(&Tier(0xE74EA27Bu));
    EXPECT_EQ(Markers(FEMarkerManager::MARKER_FREETOTALREPAIR) - totals, 3);

    // Race days: closed while their tier is, open once unlocked; a second unlock adds nothing.
    GTier &four = Tier(StringToKey("tier_four"));
    GHub &day = Hub("day_2");
    // The unlock is stored even though the tier is still locked. It takes effect once the tier
    // opens, without a second UnlockHub call, so a race day's own record and its tier both have to
    // be open.
    GCareer::UnlockHub(&day);
    EXPECT_FALSE(GCareer::IsHubUnlocked(&day)) << "its tier is locked";
    GCareer::UnlockTier(&four);
    EXPECT_TRUE(GCareer::IsHubUnlocked(&day));
    // The list is emptied first, so anything found in it afterwards would have come from the
    // repeated unlock.
    GCareer::ClearNewHubUnlocks();
    GCareer::UnlockHub(&day);
    EXPECT_TRUE(GCareer::GetNewHubUnlocks().empty());
    EXPECT_TRUE(GCareer::IsHubUnlocked(&Hub("day_plain"))) << "not a career race day";
    EXPECT_TRUE(GCareer::IsHubUnlocked(&Hub("day_extra"))) << "a career race day without tier";
    // An unknown key counts as closed, unlike a known race day without a tier, which counts as
    // open.
    EXPECT_FALSE(GCareer::IsHubUnlocked(StringToKey("no_such_day")));
}

TEST_F(Career, CEOnlyAndExtraRaceDaysDoNotCount) {
    const uint32_t four = StringToKey("tier_four");
    // Sets the flags straight in the stored record, passing by UpdateData and so the tier's own
    // counts. The record pointer is not checked, so the day must be one that SetUp added.
    auto dominate = [](const char *day) {
        GCareer::GetHubSaveFromKey(StringToKey(day))->mFlags |=
            GCareerItemSaveInfo::kFlag_Won | GCareerItemSaveInfo::kFlag_Dominated;
    };
    for (const char *day : {"day_1", "day_2", "day_3"})
        dominate(day);
    EXPECT_FALSE(GCareer::IsTierDominated(four));
    dominate("day_4");
    EXPECT_TRUE(GCareer::IsTierDominated(four)) << "day_ce is not dominated and does not count";
    EXPECT_FALSE(GCareer::IsTierDominated(StringToKey("no_such_tier")));
    // Of the seven days, day_ce (CE-only), day_extra (IsDLC) and day_plain (not a career day) are
    // left out, which leaves 4. The won and dominated counts use the same rule: flagging day_extra
    // does not raise them.
    EXPECT_EQ(GCareer::GetNumCareerHubs(), 4);
    dominate("day_extra");
    EXPECT_EQ(GCareer::GetNumWonHubs(), 4);
    EXPECT_EQ(GCareer::GetNumDominatedHubs(), 4);
    EXPECT_TRUE(GCareer::IsHubWon(StringToKey("day_1")));
    EXPECT_FALSE(GCareer::IsHubWon(StringToKey("no_such_day")));
}

TEST_F(Career, ModeCountersAndAResetKeepingKeys) {
    GCareer::CountModeRace(1, true);
    GCareer::CountModeRace(3, false);
    GCareer::CountModeRace(3, true);
    // Mode 7 has no record, so this race must vanish without touching another mode's count.
    // Reading a mode without a record, such as 0 or 5, gives 0.
    GCareer::CountModeRace(7, true);
    const struct {
        int mode;
        uint32_t races, wins;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 0, 0}, {3, 2, 1}, {4, 0, 0}, {5, 0, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(GCareer::GetNumModeRaces(c.mode), c.races) << c.mode;
        EXPECT_EQ(GCareer::GetNumModeRacesWon(c.mode), c.wins) << c.mode;
    }
    // Drag is the third record: grip, drift, drag, speed.
    EXPECT_EQ(GCareer::sCareerSaveInfo.mModeRecords[2].mNumRaces, 2u);
    // Both days get the same flags, so the difference after the reset comes only from the kind of
    // race day: the reset empties career race days and leaves the others as they were.
    GCareer::GetHubSaveFromKey(StringToKey("day_plain"))->mFlags = 6;
    GCareer::GetHubSaveFromKey(StringToKey("day_1"))->mFlags = 6;
    GCareer::ResetCareerData();
    EXPECT_EQ(GCareer::GetNumModeRaces(3), 0u);
    EXPECT_EQ(GCareer::GetHubSaveFromKey(StringToKey("day_1"))->mFlags, 0u);
    EXPECT_EQ(GCareer::GetHubSaveFromKey(StringToKey("day_plain"))->mFlags, 6u) << "not a career race day";
}

TEST_F(Career, MoreStoredRaceDaysThanTheGameHasStillReachTheBlocksAfterThem) {
    // A career written with 40 race days, read into one with 7.
    const size_t kept = GCareer::sHubData.size();
    ASSERT_EQ(kept, 7u);
    // A copy of the real seven records. It supplies their keys for the enlarged list and puts the
    // list back before reading.
    const std::vector<GCareerItemSaveInfo> mine = GCareer::sHubData;
    GCareer::sHubData.resize(40);
    // The first 7 records keep keys the game knows, and the other 33 get keys from 1007 to 1039
    // that it does not. Each record's points equal its index, so the last one kept must read back
    // as 6.
    for (size_t i = 0; i < 40; ++i)
        GCareer::sHubData[i] =
            GCareerItemSaveInfo{i < kept ? mine[i].mCollection : 1000u + uint32_t(i), 2, uint32_t(i)};
    // The queued movie and the drift count are stored behind the race days. They come back right
    // only if the reader steps over the 33 records it has no place for.
    GMoviePlayer::Get()->Queue("FMV09_Nitrocide");
    mGame.mDriftTrackRecordCount = 6;
    std::vector<uint8_t> part(3072);
    uint8_t *p = part.data();
    uint32_t written = 0;
    ASSERT_TRUE(GCareer::SerializeCareerData(p, part.data(), 3072, written));
    // Everything just written is set back to its earlier state, so the values checked below can
    // only come from the stored bytes.
    GCareer::sHubData = mine;
    mGame.mDriftTrackRecordCount = 0;
    GMoviePlayer::Get()->Reset();
    const uint8_t *q = part.data();
    ASSERT_TRUE(GCareer::DeserializeCareerData(q, 3072));
    // The reader moves q forward as it goes. Ending exactly at the written size shows that the
    // surplus records were passed over in full and that no later block was missed.
    EXPECT_EQ(static_cast<uint32_t>(q - part.data()), written);
    ASSERT_EQ(GCareer::sHubData.size(), kept);
    EXPECT_EQ(GCareer::sHubData[6].mPoints, 6u);
    EXPECT_STREQ(GMoviePlayer::Get()->GetSlot(0), "FMV09_Nitrocide");
    EXPECT_EQ(mGame.mDriftTrackRecordCount, 6u);
    // The tier records read back into the tiers' counts.
    EXPECT_EQ(Tier(StringToKey("tier_four")).GetHubWonCount(), 0u);
}

TEST_F(Career, APartThatRunsPastItsBudgetFailsAndLeavesTheCareerReset) {
    GCareer::GetHubSaveFromKey(StringToKey("day_1"))->mPoints = 77;
    std::vector<uint8_t> part(3072);
    uint8_t *p = part.data();
    uint32_t written = 0;
    ASSERT_TRUE(GCareer::SerializeCareerData(p, part.data(), 3072, written));
    // The cursor is set back to the start within the call, since the first write used it too. A
    // budget of written - 1 must make the write fail instead of running over the end.
    EXPECT_FALSE(GCareer::SerializeCareerData(p = part.data(), part.data(), written - 1, written))
        << "one byte short";
    // Offset 224 is where this part holds its tier count. 200 tiers do not fit in 3072 bytes, and
    // 0xFFFFFFFF also covers a count so large that multiplying it by a record size would wrap in
    // 32 bits. The offset depends on the blocks before it, so a change to the stored layout moves
    // it.
    const struct { uint32_t at, value; } damages[] = {{224, 200}, {224, 0xFFFFFFFFu}};
    for (const auto &d : damages) {
        std::vector<uint8_t> bad = part;
        std::memcpy(bad.data() + d.at, &d.value, 4);
        // Set again in each pass, because the failed read of the previous pass has reset it to 0.
        // Without this the reset check would hold even if nothing was reset.
        GCareer::GetHubSaveFromKey(StringToKey("day_1"))->mPoints = 77;
        const uint8_t *q = bad.data();
        const char *problem = nullptr;
        EXPECT_FALSE(GCareer::CheckCareerData(q, 3072, problem));
        EXPECT_STREQ(problem, "the tier count runs past the career data");
        EXPECT_FALSE(GCareer::DeserializeCareerData(q, 3072)) << d.value;
        // A failed read leaves the cursor at the start of the part, so the caller cannot mistake
        // it for partly consumed data.
        EXPECT_EQ(q, bad.data());
        EXPECT_EQ(GCareer::GetHubSaveFromKey(StringToKey("day_1"))->mPoints, 0u) << "reset";
    }
    // Starts from the undamaged part and alters only its first byte, which belongs to the magic,
    // so nothing else can be the cause of the refusal.
    std::vector<uint8_t> other = part;
    other[0] = 7;
    const uint8_t *q = other.data();
    EXPECT_FALSE(GCareer::DeserializeCareerData(q, 3072)) << "another magic";
}

} // namespace

namespace {

// Membership follows the parent, not the fields: not_a_day has HubType 6 like the others but no
// parent "hub", so the game must not pick it up. day_loose is a race day that no tier lists, and
// tier_later lists none.
const char *kGame = R"(
collection gameplay hub
collection gameplay tier
collection gameplay day_a parent hub
HubType 6
InitiallyUnlocked 1
collection gameplay day_b parent hub
HubType 6
collection gameplay day_loose parent hub
HubType 6
collection gameplay not_a_day
HubType 6
collection gameplay tier_first parent tier
InitiallyUnlocked 1
Hubs day_a day_b
collection gameplay tier_later parent tier
)";

TEST(CareerGame, RaceDaysAndTiersComeFromTheClassAndTheRecordsFollowThem) {
    EventTest::Start();
    GameplayTest::GameplayData data(kGame);
    // This test builds the real career game instead of the double, so an object left installed by
    // an earlier test would spoil it.
    ASSERT_EQ(GTorquewayGame::mObj, nullptr);
    GTorquewayGame::Init();
    GTorquewayGame *game = GTorquewayGame::mObj;
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->GetHubCount(), 3);
    ASSERT_EQ(game->GetTierCount(), 2);
    std::vector<uint32_t> days;
    for (int i = 0; i < game->GetHubCount(); ++i)
        days.push_back(game->GetHubFromIndex(i)->GetCollectionKey());
    std::vector<uint32_t> expected = {StringToKey("day_a"), StringToKey("day_b"), StringToKey("day_loose")};
    // Both lists are sorted because the test does not depend on the order in which the game finds
    // its collections.
    std::sort(days.begin(), days.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(days, expected) << "every collection below \"hub\", nothing else";
    // There are three race days, so 3 is the first index past the end. Indexes out of range and
    // unknown keys answer with null, and a race day's key does not find a tier.
    EXPECT_EQ(game->GetHubFromIndex(3), nullptr);
    EXPECT_EQ(game->GetHubFromIndex(-1), nullptr);
    EXPECT_EQ(game->GetHub(StringToKey("not_a_day")), nullptr);
    GTier *first = game->GetTier(StringToKey("tier_first"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(game->GetHub(StringToKey("day_a"))->GetTier(), first);
    EXPECT_EQ(game->GetHub(StringToKey("day_loose"))->GetTier(), nullptr);
    EXPECT_EQ(game->GetTier(StringToKey("day_a")), nullptr);

    // The records: one per race day and tier; the initially open tier opens its initial day.
    GCareer::Init();
    // Three race days and two tiers give as many records. day_a is open because it and its tier
    // are both marked InitiallyUnlocked. day_b lacks the mark and stays closed although its tier
    // is open.
    EXPECT_EQ(GCareer::sHubData.size(), 3u);
    EXPECT_EQ(GCareer::sTierData.size(), 2u);
    EXPECT_TRUE(GCareer::IsTierUnlocked(StringToKey("tier_first")));
    EXPECT_FALSE(GCareer::IsTierUnlocked(StringToKey("tier_later")));
    EXPECT_TRUE(GCareer::IsHubUnlocked(StringToKey("day_a")));
    EXPECT_FALSE(GCareer::IsHubUnlocked(StringToKey("day_b")));
    EXPECT_TRUE(GCareer::IsHubUnlocked(StringToKey("day_loose"))) << "no tier";
    // The unlock-all setting opens every tier and race day, locked or not.
    AllContentUnlocked = 1;
    // Both answers are taken into locals so that the global setting is back at 0 before anything
    // is checked. The setting only changes the answers, not the records, which is why day_b is
    // closed again below.
    const bool allTier = GCareer::IsTierUnlocked(StringToKey("tier_later"));
    const bool allDay = GCareer::IsHubUnlocked(StringToKey("day_b"));
    AllContentUnlocked = 0;
    EXPECT_TRUE(allTier);
    EXPECT_TRUE(allDay);
    EXPECT_FALSE(GCareer::IsHubUnlocked(StringToKey("day_b"))) << "closed again";
    // The movie player asks the career game whether a career movie may play.
    GMoviePlayer movies;
    // With no unlocks or movies changed in between, the current race day alone turns the answer:
    // true while one is set, false without one.
    game->SetCurrentHub(game->GetHub(StringToKey("day_b")));
    EXPECT_TRUE(movies.ShouldPlayCareerMovie());
    game->SetCurrentHub(nullptr);
    EXPECT_FALSE(movies.ShouldPlayCareerMovie());
    GTorquewayGame::Shutdown();
    EXPECT_EQ(GTorquewayGame::mObj, nullptr);
    // The movie player keeps this procedure in static state. Clearing it stops later tests from
    // asking a career game that has been shut down.
    GMoviePlayer::SetPlayCareerMovieProc(nullptr);
    GCareer::sHubData.clear();
    GCareer::sTierData.clear();
    GCareer::ClearNewHubUnlocks();
    EventSys::ClearQueues(-1);
}

} // namespace

namespace {

// The numeric collection names are the fixed keys the career code looks for, and they must agree
// with the constants below. The track number the game uses is the TrackRegion plus 1000, so 6000
// becomes 7000 and 6001 becomes 7001.
const char *kDDay = R"(
collection gameplay hub
collection gameplay tier
collection gameplay track_dday
TrackRegion 6000
collection gameplay track_first
TrackRegion 6001
collection gameplay 0x605EDDD2 parent hub
HubType 6
Track track_dday
collection gameplay 0x055DB9CA parent hub
HubType 6
Track track_first
RespawnMarker spot
collection gameplay spot
collection gameplay 0x7ACAB1AF parent tier
Hubs 0x605EDDD2
collection gameplay 0x446F3129 parent tier
Hubs 0x055DB9CA
)";

constexpr uint32_t kDDayHub = 0x605EDDD2u, kDDayTier = 0x7ACAB1AFu, kDDayRace = 0x8B1671F4u;
constexpr uint32_t kFirstHub = 0x055DB9CAu, kFirstTier = 0x446F3129u;

// Runs the real career game over kDDay. The game flow state, the track number and the intro
// setting are globals that the tests change, so SetUp saves them and TearDown puts them back.
class DDay : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        mData = std::make_unique<GameplayTest::GameplayData>(kDDay);
        GTorquewayGame::Init();
        GCareer::Init();
        mSavedSkip = SkipCareerIntro;
        mSavedState = TheGameFlowManager.CurrentGameFlowState;
        mSavedTrack = TheRaceParameters.TrackNumber;
        // Tests start in the front end, because SetCurrentHub acts differently in game: there it
        // may reload the track.
        TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    }
    void TearDown() override {
        SkipCareerIntro = mSavedSkip;
        TheGameFlowManager.CurrentGameFlowState = mSavedState;
        TheRaceParameters.TrackNumber = mSavedTrack;
        // The career game goes before mData is released, since its race days and tiers read from
        // that data.
        GTorquewayGame::Shutdown();
        GMoviePlayer::SetPlayCareerMovieProc(nullptr);
        GCareer::sHubData.clear();
        GCareer::sTierData.clear();
        GCareer::ResetCareerData();
        mData.reset();
        EventSys::ClearQueues(-1);
    }
    GTorquewayGame &Game() { return *GTorquewayGame::mObj; }
    // The list belongs to the manager in the test data, so it is read afresh through a reference.
    // The overload with a key searches it.
    const std::vector<uint32_t> &Restarts() { return mData->Manager().mRestartActivityKeys; }
    bool Restarts(uint32_t key) {
        return std::find(Restarts().begin(), Restarts().end(), key) != Restarts().end();
    }

    std::unique_ptr<GameplayTest::GameplayData> mData;
    int mSavedSkip = 0;
    GameFlowState mSavedState = GAMEFLOW_STATE_NONE;
    int32_t mSavedTrack = 0;
};

TEST_F(DDay, ANewCareerOpensOnDDayAndItsEndOpensTheFirstTierOnce) {
    SkipCareerIntro = 0;
    Game().StartNewCareer();
    ASSERT_NE(Game().GetCurrentHub(), nullptr);
    EXPECT_EQ(Game().GetCurrentHub()->GetCollectionKey(), kDDayHub);
    EXPECT_EQ(Game().GetCurrentTier()->GetCollectionKey(), kDDayTier);
    EXPECT_EQ(TheRaceParameters.TrackNumber, 7000);
    EXPECT_EQ(Game().GetCurrentHub()->GetRequestedEventKey(), kDDayRace);
    // This holds for the start of a career only. When SetCurrentHub picks the same race day in the
    // front end, it does join the list, as the reload test further down expects.
    EXPECT_FALSE(Restarts(kDDayHub)) << "the D-Day race day does not join the restart list";
    EXPECT_FALSE(GTorquewayGame::sDDayFlowDone);
    EXPECT_FALSE(GCareer::CanResumeCareer());

    Game().DDayFlowDone();
    EXPECT_TRUE(GTorquewayGame::sDDayFlowDone);
    EXPECT_TRUE(GCareer::CanResumeCareer());
    EXPECT_EQ(Game().GetCurrentTier()->GetCollectionKey(), kFirstTier);
    EXPECT_EQ(Game().GetCurrentHub()->GetCollectionKey(), kFirstHub);
    EXPECT_TRUE(GCareer::IsTierUnlocked(kFirstTier));
    EXPECT_TRUE(GCareer::IsHubUnlocked(kFirstHub));
    // Exactly one entry: opening the first tier reports its race day as new, and the D-Day race
    // day is not reported.
    EXPECT_EQ(GCareer::GetNewHubUnlocks(), std::vector<uint32_t>{kFirstHub});
    EXPECT_TRUE(Restarts(kFirstHub)) << "in the front end the race day joins the restart list";
    EXPECT_EQ(mData->Manager().mOverrideFreeRoamStartMarker, StringToKey("spot"));
    EXPECT_EQ(TheRaceParameters.TrackNumber, 7001);
    // Once per career: a second call changes nothing.
    GCareer::ClearNewHubUnlocks();
    // With no race day set, a second DDayFlowDone that did its work again would show up as a
    // current race day. Dropping the race day also clears the start marker that "spot" had set.
    Game().SetCurrentHub(nullptr);
    Game().DDayFlowDone();
    EXPECT_EQ(Game().GetCurrentHub(), nullptr);
    EXPECT_TRUE(GCareer::GetNewHubUnlocks().empty());
    EXPECT_EQ(mData->Manager().mOverrideFreeRoamStartMarker, 0u);
}

TEST_F(DDay, SkippingTheIntroGoesStraightToTheFirstTier) {
    SkipCareerIntro = 1;
    FE::Stats::FEStats::CreateInstance();
    // The statistics are put back to their defaults first, so the 1.0 read below has to come from
    // StartNewCareer.
    FE::Stats::FEStats::sInstance->DefaultData(1);
    Game().StartNewCareer();
    EXPECT_TRUE(GTorquewayGame::sDDayFlowDone);
    EXPECT_EQ(FE::Stats::FEStats::sInstance->GetStat(FE::Stats::CAREER_STARTED), 1.0f)
        << "the player records hear the flow is done";
    FE::Stats::FEStats::sInstance->DefaultData(1);
    ASSERT_NE(Game().GetCurrentHub(), nullptr);
    EXPECT_EQ(Game().GetCurrentHub()->GetCollectionKey(), kFirstHub);
    EXPECT_TRUE(GCareer::IsHubUnlocked(kFirstHub));
    // Skipping the intro passes over the D-Day race day without ever unlocking it.
    EXPECT_FALSE(GCareer::IsHubUnlocked(kDDayHub));
    // A new career again runs the flow again.
    SkipCareerIntro = 0;
    // sDDayFlowDone is static and still true from the skipped intro. StartNewCareer has to clear
    // it, or the D-Day flow would count as done already.
    Game().StartNewCareer();
    EXPECT_FALSE(GTorquewayGame::sDDayFlowDone);
    EXPECT_EQ(Game().GetCurrentHub()->GetCollectionKey(), kDDayHub);
}

TEST_F(DDay, AnEliteTierOpensOnceAndOnlyInACareerRace) {
    GMoviePlayer::Initialize();
    GMoviePlayer::Get()->Reset();
    GTier *elite = Game().GetTier(kFirstTier);
    ASSERT_NE(elite, nullptr);
    // The activity carries the first tier's key, and that key decides which tier is opened. The
    // number passed beside it picks the organisation, and with it the flag and the movie.
    GActivity instance(kFirstTier);
    Game().UnlockEliteOrgTier(1, &instance);
    EXPECT_FALSE(GCareer::IsTierUnlocked(elite)) << "no race running";
    {
        // A race counts as running while this object lives, so the inner block sets how long that
        // is. The context decides the rest: a quick race opens nothing and a career race does.
        GRaceStatus status;
        status.SetRaceContext(GRace::kRaceContext_QuickRace);
        Game().UnlockEliteOrgTier(1, &instance);
        EXPECT_FALSE(GCareer::IsTierUnlocked(elite)) << "not a career race";
        status.SetRaceContext(GRace::kRaceContext_Career);
        Game().UnlockEliteOrgTier(7, &instance);
        EXPECT_EQ(Game().mEliteOrgUnlockFlags, 0u) << "no such organisation";
        Game().UnlockEliteOrgTier(1, &instance);
        EXPECT_TRUE(GCareer::IsTierUnlocked(elite));
        EXPECT_EQ(Game().mEliteOrgUnlockFlags, 1u);
        EXPECT_TRUE(GMoviePlayer::Get()->IsQueued("FMV07_Geffect"));
        // The queue is emptied so that a movie found afterwards must come from the repeated call.
        GMoviePlayer::Get()->Reset();
        Game().UnlockEliteOrgTier(1, &instance);
        EXPECT_FALSE(GMoviePlayer::Get()->IsQueued("FMV07_Geffect")) << "once";
        Game().UnlockEliteOrgTier(2, &instance);
        // Organisation 1 has flag 1 and organisation 2 has flag 8, so together they give 9 and the
        // flag does not follow from the number by a simple shift. The tier is already open here,
        // yet the second movie is queued: "once" is kept for each organisation, not for each tier.
        EXPECT_EQ(Game().mEliteOrgUnlockFlags, 1u | 8u);
        EXPECT_TRUE(GMoviePlayer::Get()->IsQueued("FMV09_Nitrocide"));
    }
}

TEST_F(DDay, TheCareersNewCareerEmptiesTheRecordsAndTheMovieQueue) {
    SkipCareerIntro = 1;
    GMoviePlayer::Initialize();
    GMoviePlayer::Get()->Queue("Leftover");
    GCareer::UnlockHub(Game().GetHub(kDDayHub));
    GCareer::GetHubSaveFromKey(kDDayHub)->mPoints = 99;
    // Goes through GCareer, which empties the stored records and the movie queue as well as
    // starting the flow. The other tests call the game's own StartNewCareer.
    GCareer::StartNewCareer();
    EXPECT_EQ(GCareer::GetHubSaveFromKey(kDDayHub)->mPoints, 0u);
    EXPECT_FALSE(GMoviePlayer::Get()->IsQueued("Leftover"));
    ASSERT_NE(Game().GetCurrentHub(), nullptr);
    EXPECT_EQ(Game().GetCurrentHub()->GetCollectionKey(), kFirstHub) << "the intro skipped";
    EXPECT_FALSE(GCareer::CanResumeCareer()) << "nothing to resume until it is saved";
}

TEST_F(DDay, TrackRecordsCountOnlyWithARaceDay) {
    Game().IncTrackRecordsBroken(1);
    EXPECT_EQ(Game().GetTrackRecordCount(1), 0u) << "no race day";
    Game().SetCurrentHub(Game().GetHub(kFirstHub));
    // Mode 1 comes twice, 2 and 3 once and 4 three times, which gives the expected 2, 1, 1 and 3.
    // Modes 0 and 9 have no count, and must neither be stored nor disturb the others.
    for (int mode : {1, 1, 2, 3, 4, 4, 4, 0, 9})
        Game().IncTrackRecordsBroken(mode);
    const uint32_t expected[] = {0, 2, 1, 1, 3, 0};
    for (int mode = 0; mode <= 5; ++mode)
        EXPECT_EQ(Game().GetTrackRecordCount(mode), expected[mode]) << mode;
}

TEST_F(DDay, InGameTheSameTrackRunsTheRaceDaysActivityWithoutAReload) {
    Game().SetCurrentHub(Game().GetHub(kFirstHub));
    // The race day was set in the front end, so the track number is already 7001 and the race day
    // is on the restart list. From here on the rules for being in game apply.
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    Game().SetCurrentHub(nullptr);
    // The result says whether the track is being reloaded. Setting null did not change the track
    // number, so coming back to the same race day finds its track in place.
    EXPECT_FALSE(Game().SetCurrentHub(Game().GetHub(kFirstHub))) << "the track stays: no reload";
    EXPECT_FALSE(Restarts(kFirstHub)) << "left the list with the null race day, not added in game";
    EXPECT_EQ(Game().GetCurrentTier()->GetCollectionKey(), kFirstTier);
}

// A change of race day reloads the track only in game and only for another
// track; in the front end the race day only joins the restart list.
TEST_F(DDay, ARaceDayOnAnotherTrackReloadsItInGameOnly) {
    SkipCareerIntro = 0;
    Game().StartNewCareer(); // the D-Day race day, on track 7000
    struct Case {
        GameFlowState state;
        uint32_t hub;
        bool reloads;
        int32_t track;
    } cases[] = {
        {GAMEFLOW_STATE_IN_FRONTEND, kFirstHub, false, 7001},
        {GAMEFLOW_STATE_IN_FRONTEND, kDDayHub, false, 7000},
        {GAMEFLOW_STATE_RACING, kFirstHub, true, 7001},
        {GAMEFLOW_STATE_RACING, kFirstHub, false, 7001},
    };
    for (const Case &c : cases) {
        TheGameFlowManager.CurrentGameFlowState = c.state;
        // The pending function is cleared before each step, so a "LoadingRegion" seen afterwards
        // was set by this step and not by an earlier row.
        TheGameFlowManager.pSingleFunction = nullptr;
        TheGameFlowManager.pSingleFunctionName = nullptr;
        const char *what = c.state == GAMEFLOW_STATE_RACING ? "in game" : "in the front end";
        EXPECT_EQ(Game().SetCurrentHub(Game().GetHub(c.hub)), c.reloads) << what << " " << c.track;
        EXPECT_EQ(Game().GetCurrentHub(), Game().GetHub(c.hub));
        EXPECT_EQ(GTorquewayGame::CurrentHub(), Game().GetHub(c.hub)) << "one current race day";
        EXPECT_EQ(TheRaceParameters.TrackNumber, c.track);
        // The name is tested for null first because a std::string must not be built from a null
        // pointer.
        EXPECT_EQ(TheGameFlowManager.pSingleFunctionName != nullptr &&
                      std::string(TheGameFlowManager.pSingleFunctionName) == "LoadingRegion",
                  c.reloads)
            << what << " " << c.track;
        // A race day joins the list in the front end, or in game along with a reload. In the last
        // row it was on the list from the row before, so the expected false means that setting it
        // again took it off and did not add it back.
        EXPECT_EQ(Restarts(c.hub), c.state == GAMEFLOW_STATE_IN_FRONTEND || c.reloads)
            << what << " " << c.track;
    }
    // The flow manager is global, so a pending region load left here would still be set after the
    // test.
    TheGameFlowManager.pSingleFunction = nullptr;
    TheGameFlowManager.pSingleFunctionName = nullptr;
}

} // namespace

namespace {

// The value a script reading the global `name` gets, left on the stack.
void Read(lua_State *L, const char *name) {
    // The lookup expects the name on top of the stack and adds one result above it, giving name,
    // value. The insert and pop below leave just the value, so each Read grows the stack by one.
    lua_pushstring(L, name);
    // A failed ASSERT returns from this helper only. The calling test goes on, with the name still
    // on the stack.
    ASSERT_EQ(LuaBindery::DoCustomLookup(L), 1) << name;
    // Keep the value only: swap it under the name, drop the name.
    lua_insert(L, -2);
    lua_pop(L, 1);
}

// receiver:method(args...) with results left on the stack.
template <class... P> int CallMethod(lua_State *L, int results, const char *method, P... pushers) {
    // The receiver must be on top. With r the receiver and m the method, the stack goes from r to
    // r r, then r r name, r r m and r m r. The original r stays beneath the results, so several
    // calls can follow one Read as long as their results are popped.
    lua_pushvalue(L, -1);
    lua_pushstring(L, method);
    lua_gettable(L, -2);
    lua_insert(L, -2);
    (pushers(), ...);
    // The argument count is the receiver plus one for each pusher, so every pusher has to push
    // exactly one value; the fold above runs them from left to right. The result is 0 on success,
    // otherwise an error code with the message on the stack.
    return lua_pcall(L, 1 + static_cast<int>(sizeof...(P)), results, 0);
}

TEST_F(DDay, ScriptsSeeTheCurrentRaceDayAndTierWhenTheyReadThem) {
    // The runtime is a single global object, so none may be left over. The bindery comes after it
    // because binding needs the runtime's Lua state.
    ASSERT_EQ(LuaRuntimeBase::mObj, nullptr);
    LuaRuntime::Init(0x40000);
    lua_State *L = LuaRuntimeBase::mObj->GetState();
    LuaBindery::Init();
    LuaBindery::fObj->BindToGameCode(L);

    Read(L, "GHub");
    // No race day is current yet, so the lookup gives nil instead of failing. The value is worked
    // out at each read, which is why no new binding is needed once a race day is set.
    EXPECT_TRUE(lua_isnil(L, -1)) << "no race day yet";
    Read(L, "GTier");
    EXPECT_TRUE(lua_isnil(L, -1));
    Read(L, "GRaceParameters");
    EXPECT_TRUE(lua_isnil(L, -1)) << "no race";
    lua_settop(L, 0);

    GHub *first = Game().GetHub(kFirstHub);
    Game().SetCurrentHub(first);
    Read(L, "GHub");
    EXPECT_EQ(LuaBind::ToObject<GHub>(L, -1), first);
    ASSERT_EQ(CallMethod(L, 1, "IsCareer"), 0);
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
    ASSERT_EQ(CallMethod(L, 0, "SetSelectedEventIndex", [&] { lua_pushnumber(L, 3); }), 0);
    // The call made by the script reaches the game's own race day object, not a copy.
    EXPECT_EQ(first->GetSelectedEventIndex(), 3u);
    lua_settop(L, 0);
    Game().SetCurrentHub(Game().GetHub(kDDayHub));
    // The global has to be read again after the change. A value fetched earlier still refers to
    // the earlier race day.
    Read(L, "GHub");
    EXPECT_EQ(LuaBind::ToObject<GHub>(L, -1), Game().GetHub(kDDayHub)) << "the new race day";
    lua_settop(L, 0);

    Read(L, "GTier");
    // GTier follows the current race day, which is now the D-Day one, so it gives that race day's
    // tier.
    ASSERT_EQ(LuaBind::ToObject<GTier>(L, -1), Game().GetTier(kDDayTier));
    ASSERT_EQ(CallMethod(L, 1, "GetHubWonThreshold"), 0);
    EXPECT_EQ(lua_tonumber(L, -1), 0.0f) << "the database's default";
    lua_pop(L, 1);
    ASSERT_EQ(CallMethod(L, 0, "IncrementHubWon"), 0);
    EXPECT_EQ(Game().GetTier(kDDayTier)->GetHubWonCount(), 1u);
    lua_settop(L, 0);

    // The career game itself, captured when bound.
    lua_pushstring(L, "TorquewayGame");
    // Read from the plain global table, unlike GHub and GTier. It keeps the object present at
    // binding time, so the career game has to exist before BindToGameCode, as SetUp ensures.
    lua_gettable(L, LUA_GLOBALSINDEX);
    EXPECT_EQ(LuaBind::ToObject<GTorquewayGame>(L, -1), GTorquewayGame::mObj);
    // This counts because a race day is set, and the script must see the same count that the C++
    // side changed.
    Game().IncTrackRecordsBroken(3);
    ASSERT_EQ(CallMethod(L, 1, "GetTrackRecordCount", [&] { lua_pushnumber(L, 3); }), 0);
    EXPECT_EQ(lua_tonumber(L, -1), 1.0f);
    lua_settop(L, 0);

    // The visit's progress and its cinematic flags.
    Read(L, "GHub");
    ASSERT_EQ(CallMethod(L, 1, "Unlock", [&] { lua_pushboolean(L, 0); }), 0);
    EXPECT_FALSE(lua_toboolean(L, -1)) << "nothing dominated";
    lua_pop(L, 1);
    // A race of the event from free roam: with no event running nothing starts.
    ASSERT_EQ(CallMethod(L, 0, "StartRace", [&] { lua_pushnumber(L, 0); }), 0);
    // Reaching this line with the call above returning 0 is all that is asked of StartRace here:
    // no script error. The flag set now must be seen by the separate call that follows.
    ASSERT_EQ(CallMethod(L, 0, "SetDoneIntroNIS"), 0);
    ASSERT_EQ(CallMethod(L, 1, "HasDoneIntroNIS"), 0);
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_settop(L, 0);
    // The bindery is bound into the runtime's Lua state, so it shuts down while that state still
    // exists.
    LuaBindery::Shutdown();
    LuaRuntime::Shutdown();
}

} // namespace
