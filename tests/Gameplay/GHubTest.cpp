// Race days: the event list of sequence hubs, thresholds, best results of a
// visit, time of day, and the resume record across a reset.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AttribSys/AttribHash.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/GameFakes.hpp"
#include "Support/GameplaySupport.hpp"
#include "UCOM/UCOMFactory.hpp"

namespace {

using Attrib::StringToKey;
using GameplayTest::GameplayData;

// GameplayData loads this text afresh for each test of the fixture, and tests reach a collection
// by hashing its name, so renaming one here must be matched in the tests. Hubs differ by what they
// leave out: sequence_hub has no thresholds, challenge_hub no races, sky_hub no track and no
// record holder, and nameless_holder has no RacerName.
const char *kHubs = R"(
collection gameplay race_a
collection gameplay race_b
collection gameplay race_c
collection gameplay event_x
collection gameplay sky_1
collection gameplay sky_2
collection gameplay sky_3
collection gameplay track_3skies
SunAndSky sky_1 sky_2 sky_3
collection gameplay holder
RacerName Rocco
collection gameplay nameless_holder
collection gameplay sequence_hub
ShowdownSequenceHub 1
Races race_a race_b race_c
Events event_x
collection gameplay plain_hub
HubType 6
WinThreshold 100
DominateThreshold 200
RecordThreshold 300
Races race_a race_b
Events event_x
Track track_3skies
RecordHolder holder
LocalizationTag 7
collection gameplay challenge_hub
ChallengeHub 1
WinThreshold 10
DominateThreshold 20
RecordHolder nameless_holder
collection gameplay sky_hub
SunAndSky sky_1 sky_2
)";

class Hubs : public ::testing::Test {
protected:
    void SetUp() override {
        mData = std::make_unique<GameplayData>(kHubs);
        // The flag is static, so it outlives a hub and a test; left set, it could make the next
        // test's Reset keep its scores.
        GHub::sDontResetScore = false;
    }
    void TearDown() override {
        // The players go before the data, the reverse of the order in which they were made.
        mPlayers.clear();
        mData.reset();
        GHub::sDontResetScore = false;
    }
    // Local users count for the thresholds.
    void Users(int n) {
        // Calls add up and count from 0 again: two calls of Users(1) leave two players, both built
        // with index 0.
        for (int i = 0; i < n; ++i)
            mPlayers.push_back(std::make_unique<Fakes::Player>(&mObject, mLog, true, i));
    }
    static GHub Hub(const char *name) { return GHub(StringToKey(name)); }

    std::unique_ptr<GameplayData> mData;
    Fakes::Log mLog;
    UCOM::Object mObject;
    // Declared after mLog and mObject, from which the players are built, so the players are
    // destroyed before them.
    std::vector<std::unique_ptr<Fakes::Player>> mPlayers;
};

TEST_F(Hubs, ASequenceHubOffersItsFirstUnwonRaceAlone) {
    GHub hub = Hub("sequence_hub");
    const uint32_t a = StringToKey("race_a"), b = StringToKey("race_b"), c = StringToKey("race_c");
    // Passing false asks for what is on offer now, true for the whole list. The count on offer
    // stays 1 while a race is unwon.
    EXPECT_EQ(hub.GetNumEvents(false), 1u);
    EXPECT_EQ(hub.GetEventKey(5, false), a);
    hub.SetRaceWon(a);
    // With a and b won, the first unwon race is c. Index 5 lies past the list and still gives c.
    hub.SetRaceWon(b);
    EXPECT_EQ(hub.GetNumEvents(false), 1u);
    EXPECT_EQ(hub.GetEventKey(5, false), c) << "the index is ignored";
    EXPECT_FALSE(hub.IsDominated());
    hub.SetRaceWon(c);
    EXPECT_EQ(hub.GetNumEvents(false), 0u);
    EXPECT_EQ(hub.GetEventKey(0, false), 0u);
    EXPECT_EQ(hub.GetNumEvents(true), 4u) << "three races and one event";
    EXPECT_EQ(hub.GetEventKey(3, true), StringToKey("event_x"));
    // No score was added here: in a sequence hub, winning all the races both wins and dominates
    // it.
    EXPECT_TRUE(hub.IsWon());
    EXPECT_TRUE(hub.IsDominated());
    EXPECT_FALSE(hub.IsRecordBeat()) << "a sequence hub has no record";
}

TEST_F(Hubs, TheEventListIsTheRacesThenTheEvents) {
    GHub hub = Hub("plain_hub");
    // Indices 3 and -1 lie just outside the three entries and answer key 0.
    const struct {
        int index;
        const char *key;
    } cases[] = {{0, "race_a"}, {1, "race_b"}, {2, "event_x"}, {3, nullptr}, {-1, nullptr}};
    for (const auto &c : cases)
        EXPECT_EQ(hub.GetEventKey(c.index, false), c.key ? StringToKey(c.key) : 0u) << c.index;
    EXPECT_EQ(hub.GetNumEvents(false), 3u);
    EXPECT_EQ(hub.GetEventIndex(StringToKey("event_x")), 2u);
    EXPECT_EQ(hub.GetEventIndex(StringToKey("race_b")), 1u);
    // 0 is also the index of race_a, so the answer alone does not tell an unknown key from the
    // first entry.
    EXPECT_EQ(hub.GetEventIndex(StringToKey("race_c")), 0u) << "unknown keys answer 0";
}

TEST_F(Hubs, ThresholdsAreBeatenOnlyWhenExceeded) {
    Users(1);
    struct Case {
        uint32_t score;
        bool won, dominated, record;
    };
    // Thresholds of 100, 200 and 300 are tried at their value and one above: 100 does not win, 101
    // does.
    const Case cases[] = {
        {100, false, false, false}, {101, true, false, false}, {200, true, false, false},
        {201, true, true, false},   {300, true, true, false},  {301, true, true, true},
    };
    for (const Case &c : cases) {
        // A new hub for each case, so that scores from earlier cases cannot count.
        GHub hub = Hub("plain_hub");
        hub.AppendScore(0, static_cast<int>(c.score));
        EXPECT_EQ(hub.IsWon(), c.won) << c.score;
        EXPECT_EQ(hub.IsDominated(), c.dominated) << c.score;
        EXPECT_EQ(hub.IsRecordBeat(), c.record) << c.score;
    }
    // A challenge hub is never won by score, but is dominated by it.
    GHub challenge = Hub("challenge_hub");
    // 50 is above both of this hub's thresholds, 10 and 20, and still only dominates.
    challenge.AppendScore(0, 50);
    EXPECT_FALSE(challenge.IsWon());
    EXPECT_TRUE(challenge.IsDominated());
    EXPECT_TRUE(challenge.GetExitAfterRewards());
}

TEST_F(Hubs, OnlyLocalUsersScoreAndOnlyTwoIndicesAct) {
    GHub hub = Hub("plain_hub");
    // The score is stored although nobody plays. It starts to count once two local users exist, as
    // index 1 is the second user.
    hub.AppendScore(1, 500);
    EXPECT_FALSE(hub.IsWon()) << "no local user plays";
    Users(1);
    EXPECT_FALSE(hub.IsWon()) << "user 1 is not playing";
    Users(1);
    EXPECT_TRUE(hub.IsWon());
    // Only indices 0 and 1 have a score. Others are dropped on writing and read back as 0.
    for (int user : {-1, 2, 7})
        hub.AppendScore(user, 1000);
    EXPECT_EQ(hub.GetScore(0), 0u);
    EXPECT_EQ(hub.GetScore(1), 500u);
    EXPECT_EQ(hub.GetScore(2), 0u);
}

TEST_F(Hubs, TheBestScoreOfAnEventIsKept) {
    GHub hub = Hub("plain_hub");
    const uint32_t e = 0x1234;
    EXPECT_FALSE(hub.IsEventRaced(e));
    // Score and ranking are replaced as a pair: 500 with 2 stays when 400 with 1 arrives, and
    // gives way to 500 with 3.
    hub.SetEventData(e, 500, 2);
    hub.SetEventData(e, 400, 1);
    EXPECT_EQ(hub.GetEventScore(e), 500);
    EXPECT_EQ(hub.GetEventRanking(e), 2u) << "a lower score keeps the ranking";
    hub.SetEventData(e, 500, 3);
    EXPECT_EQ(hub.GetEventRanking(e), 3u) << "an equal score replaces it";
    EXPECT_TRUE(hub.IsEventRaced(e));
    EXPECT_EQ(hub.GetEventScore(0x99), 0);
}

TEST_F(Hubs, WonRacesFillEightSlotsOnce) {
    GHub hub = Hub("plain_hub");
    // Setting each key twice shows that repeats take no slot; otherwise the eight slots would hold
    // 1 1 2 2 3 3 4 4. Keys 9 and 10 find the list full.
    for (uint32_t k = 1; k <= 10; ++k) {
        hub.SetRaceWon(k);
        hub.SetRaceWon(k);
    }
    GActiveHubSaveData record{};
    hub.Save(record);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(record.mWonEvents[i], i + 1);
    EXPECT_FALSE(hub.HasRaceBeenWon(9)) << "a full list ignores further wins";
    // The list is full, but of keys that are not this hub's races, so race_a and race_b still
    // count as unwon.
    EXPECT_FALSE(hub.HaveAllRacesBeenWon());
    EXPECT_TRUE(Hub("challenge_hub").HaveAllRacesBeenWon()) << "no races: all won";
}

TEST_F(Hubs, TimeOfDayStartsAtZeroThenHoldsTheLastEntry) {
    struct Case {
        const char *hub;
        std::vector<int> seen;
    };
    const Case cases[] = {
        {"plain_hub", {0, 1, 2, 2}},     // the track's three
        {"sky_hub", {0, 1, 1, 1}},       // its own two
        {"challenge_hub", {0, 0, 0, 0}}, // none: unchanged
    };
    for (const Case &c : cases) {
        GHub hub = Hub(c.hub);
        EXPECT_EQ(hub.GetCurrentSunAndSky(), -1);
        std::vector<int> seen;
        // From -1 the first update goes to 0 even for a hub without entries. Later ones step up to
        // the last index and stay: three entries give 0, 1, 2, 2.
        for (size_t i = 0; i < c.seen.size(); ++i) {
            hub.UpdateSunAndSky();
            seen.push_back(hub.GetCurrentSunAndSky());
        }
        EXPECT_EQ(seen, c.seen) << c.hub;
        hub.Reset();
        EXPECT_EQ(hub.GetCurrentSunAndSky(), -1);
    }
}

TEST_F(Hubs, AResumeSurvivesOneReset) {
    GHub hub = Hub("plain_hub");
    hub.AppendScore(0, 150);
    hub.SetEventData(7, 90, 1);
    hub.SetRaceWon(StringToKey("race_a"));
    hub.IncrementEventCount();
    hub.SetPracticeMode(true);
    GActiveHubSaveData record{};
    hub.Save(record);
    EXPECT_EQ(record.mExitAfterRewards, 0u);

    GHub resumed = Hub("plain_hub");
    // The order matters: Load fills the hub, ApplyResumeSettings prepares for the reset, and the
    // first Reset then keeps the loaded state. It also leaves the static flag false, so the second
    // Reset clears everything checked below.
    resumed.Load(record);
    resumed.ApplyResumeSettings(record);
    resumed.Reset();
    EXPECT_EQ(resumed.GetScore(0), 150u);
    EXPECT_EQ(resumed.GetEventScore(7), 90);
    EXPECT_TRUE(resumed.HasRaceBeenWon(StringToKey("race_a")));
    EXPECT_EQ(resumed.GetEventCount(), 1u);
    EXPECT_TRUE(resumed.GetPracticeMode());
    EXPECT_FALSE(GHub::sDontResetScore);
    resumed.Reset();
    EXPECT_EQ(resumed.GetScore(0), 0u);
    EXPECT_FALSE(resumed.IsEventRaced(7));
    EXPECT_FALSE(resumed.HasRaceBeenWon(StringToKey("race_a")));
    EXPECT_FALSE(resumed.GetPracticeMode());
}

TEST_F(Hubs, TenEventsSaveTheEightSmallestHashes) {
    GHub hub = Hub("plain_hub");
    // Ten events for eight slots, given out of order: 900 and 1000 are dropped and the rest are
    // saved in ascending order.
    const uint32_t hashes[] = {900, 50, 700, 10, 300, 1000, 20, 800, 40, 600};
    for (uint32_t h : hashes)
        hub.SetEventData(h, static_cast<int>(h * 2), static_cast<int>(h % 7));
    GActiveHubSaveData record;
    // The fill pattern shows which fields Save leaves alone.
    std::memset(&record, 0xAB, sizeof(record));
    hub.Save(record);
    const uint32_t expected[] = {10, 20, 40, 50, 300, 600, 700, 800};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(record.mCompletedEventHash[i], expected[i]);
        // Score and ranking are computed from the hash, so an entry parted from its hash would
        // show: 300 must come with 600 and 6.
        EXPECT_EQ(record.mCompletedEventScores[i], expected[i] * 2);
        EXPECT_EQ(record.mCompletedEventRankings[i], expected[i] % 7);
    }
    EXPECT_EQ(record.mCurrentHub, 0xABABABABu) << "left for the career to write";
    // Loading stops at the first empty hash.
    record.mCompletedEventHash[3] = 0;
    GHub loaded = Hub("plain_hub");
    loaded.Load(record);
    // Slot 3 held 50. Hash 40 in slot 2 is before the gap and is loaded; 300 in slot 4 is behind
    // it and is not.
    EXPECT_TRUE(loaded.IsEventRaced(40));
    EXPECT_FALSE(loaded.IsEventRaced(300));
}

TEST_F(Hubs, NamesAndTheRecordHolder) {
    GHub hub = Hub("plain_hub");
    EXPECT_TRUE(hub.IsCareerHub());
    EXPECT_FALSE(hub.IsCustomHub());
    // The tag 7 is padded to three digits in the name.
    EXPECT_EQ(hub.GetLocalizationNameHash(), bStringHash("HUB_NAME_007"));
    EXPECT_EQ(hub.GetRecordHolder(), static_cast<int>(bStringHash("Rocco")));
    // -1 answers both for a holder without a name and, on the next line, for a hub without a
    // holder.
    EXPECT_EQ(Hub("challenge_hub").GetRecordHolder(), -1) << "a holder without a name";
    EXPECT_EQ(Hub("sky_hub").GetRecordHolder(), -1);
    EXPECT_FALSE(hub.IsDDayHub());
    EXPECT_TRUE(GHub(0x605EDDD2u).IsDDayHub());
}

TEST(GHubFigures, DifficultyPercents) {
    // Values outside 0 to 3 answer 0.95, the same as difficulty 1.
    const struct {
        int difficulty;
        float percent;
    } cases[] = {{0, 0.9f}, {1, 0.95f}, {2, 1.05f}, {3, 1.1f}, {4, 0.95f}, {-1, 0.95f}};
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(GHub::GetDifficultyPercent(c.difficulty), c.percent) << c.difficulty;
}

} // namespace
