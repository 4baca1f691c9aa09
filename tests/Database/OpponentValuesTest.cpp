// Opponent values over a race-day event: round scores and reasons, points,
// the cash reward by hub track type and place, the king flag and names.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALOpponent.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Misc/Startup.hpp"
#include "Support/DALSupport.hpp"
#include "Support/RaceSupport.hpp"
#include "Support/CareerGameDouble.hpp"

namespace {

// The event activity's key names the race the event runs.
const char *kEvent = R"(
collection gameplay big_race parent race
Template 0
Variant 3
NumHeats 1
CashValue 10000
collection gameplay small_race parent race
Template 0
Variant 3
NumHeats 1
CashValue 333
collection gameplay type1_hub
HubType 6
TrackType 1
collection gameplay type2_hub
HubType 6
TrackType 2
collection gameplay type3_hub
HubType 6
TrackType 3
)";

// Each test starts with four opponents, ids 1 to 4, whose final-round ranking equals their id. A
// place and an opponent id are therefore the same number in the expectations.
class OpponentValues : public ::testing::Test {
protected:
    void SetUp() override { Start("big_race"); }
    // The event runs the race.
    void Start(const char *race) {
        // A test may call Start again to change the race, so the previous event is taken down
        // first. On the first call mRaces is still null and TearDown returns at once.
        TearDown();
        EventTest::Start();
        // Saved only after TearDown has restored the switch. Saving earlier would make a second
        // Start remember the 0 set by the first one.
        mSkipFE = SkipFE;
        SkipFE = 0;
        mRaces = std::make_unique<RaceTest::RaceData>(std::string(kEvent) +
                                                      "collection gameplay 0x475305B7\nraces " + race + "\n");
        // The manager is initialised once and stays up between tests, as TearDown does not shut it
        // down.
        if (!gTheDALManager.mInited)
            gTheDALManager.Init();
        GOpponentManager::sOpponentManager->RemoveAllOpponents();
        GEvent::Init();
        for (unsigned int id = 1; id <= 4; ++id) {
            GIOpponent *o = GOpponentManager::sOpponentManager->CreateLocalAI(0, id, static_cast<int>(id));
            GEvent::Get()->AddOpponent(o);
            GEvent::HeatStats *final = GEvent::Get()->GetStat(o, DAL_OPPONENT_ROUND_FINAL);
            ASSERT_NE(final, nullptr);
            final->mRanking = static_cast<int>(id);
        }
    }
    void TearDown() override {
        // mRaces doubles as the sign that Start has run, which makes an extra TearDown harmless.
        if (!mRaces)
            return;
        // Opponents and event go while the race data they were set up from is still loaded; the
        // data is released after them.
        GOpponentManager::sOpponentManager->RemoveAllOpponents();
        GEvent::Shutdown();
        mRaces.reset();
        SkipFE = mSkipFE;
        mSkipFE = 0;
        EventSys::ClearQueues(-1);
    }
    // Reads one integer and checks the success flag. Starting from -99 lets a caller tell a read
    // that wrote 0 from one that left the output alone. i2 carries the round where a value needs
    // one.
    static int Int(int id, int opponent, bool expect = true, int i2 = -1) {
        int v = -99;
        EXPECT_EQ(gTheDALManager.GetInt(id, v, opponent, i2, -1), expect) << id << " of " << opponent;
        return v;
    }
    std::unique_ptr<RaceTest::RaceData> mRaces;
    int mSkipFE = 0;
    // The career game that stands at the race days the tests make.
    GameplayTest::StandAloneCareer mCareer;
};

// With 10000 at stake, the first hub type pays 60, 30, 10 and 0 percent by place, and the second
// pays 50, 30, 20 and 0.
TEST_F(OpponentValues, CashRewardsByTrackTypeAndPlace) {
    struct Case {
        const char *hub;
        int cash[4];
    };
    for (const Case &c :
         {Case{"type1_hub", {6000, 3000, 1000, 0}}, Case{"type2_hub", {5000, 3000, 2000, 0}}}) {
        GHub hub(Attrib::StringToKey(c.hub));
        mCareer.StandAt(&hub);
        for (int id = 1; id <= 4; ++id)
            EXPECT_EQ(Int(DAL_OPPONENT_CASH_REWARD, id), c.cash[id - 1]) << c.hub << " place " << id;
        // The hub is destroyed at the end of this iteration, so the career has to leave it first.
        mCareer.StandAt(nullptr);
    }
    {
        GHub hub(Attrib::StringToKey("type3_hub"));
        mCareer.StandAt(&hub);
        // The read fails but still writes 0; the -99 from Int does not survive.
        EXPECT_EQ(Int(DAL_OPPONENT_CASH_REWARD, 1, false), 0) << "no reward table for that track type";
        mCareer.StandAt(nullptr);
    }
    EXPECT_EQ(Int(DAL_OPPONENT_CASH_REWARD, 1, false), 0) << "no hub";
    // 333 pays 199 to the winner: 333 * 60 / 100 truncated.
    Start("small_race");
    GHub hub(Attrib::StringToKey("type1_hub"));
    mCareer.StandAt(&hub);
    EXPECT_EQ(Int(DAL_OPPONENT_CASH_REWARD, 1), 199);
    // Second place gets 333 * 30 / 100 = 99.9, truncated to 99.
    EXPECT_EQ(Int(DAL_OPPONENT_CASH_REWARD, 2), 99);
}

TEST_F(OpponentValues, RoundsPointsReasonsAndNames) {
    GIOpponent *o = GOpponentManager::sOpponentManager->Find(2);
    GEvent::HeatStats *round = GEvent::Get()->GetStat(o, 1);
    ASSERT_NE(round, nullptr);
    round->mResult = 41.5f;
    round->mReason = GRacerInfo::kReason_Totalled;
    GEvent::Points *points = GEvent::Get()->GetPoints(o);
    ASSERT_NE(points, nullptr);
    *points = GEvent::Points{100, 20, 5};

    float score = -1.0f;
    EXPECT_TRUE(gTheDALManager.GetFloat(DAL_OPPONENT_ROUND_SCORE, score, 2, 1, -1));
    EXPECT_EQ(score, 41.5f);
    score = -1.0f;
    EXPECT_FALSE(gTheDALManager.GetFloat(DAL_OPPONENT_ROUND_SCORE, score, 2, 4, -1)) << "round 4";
    // A failed score read leaves the output as it was, unlike the failed cash reward, which writes
    // 0.
    EXPECT_EQ(score, -1.0f);
    EXPECT_FALSE(gTheDALManager.GetFloat(DAL_OPPONENT_ROUND_SCORE, score, 9, 1, -1)) << "no such opponent";

    EXPECT_EQ(Int(DAL_OPPONENT_POSITION, 2), 2);
    // The total is the sum of the three parts set above: 100 + 20 + 5.
    EXPECT_EQ(Int(DAL_OPPONENT_TOTAL_POINTS, 2), 125);
    EXPECT_EQ(Int(DAL_OPPONENT_RANKING_POINTS, 2), 100);
    EXPECT_EQ(Int(DAL_OPPONENT_DAMAGE_POINTS, 2), 20);
    EXPECT_EQ(Int(DAL_OPPONENT_TIME_POINTS, 2), 5);
    EXPECT_EQ(Int(DAL_OPPONENT_FINISH_REASON, 2, true, 1), GRacerInfo::kReason_Totalled);
    EXPECT_EQ(Int(DAL_OPPONENT_IS_KING, 2), 0) << "no king in the event";

    char text[16];
    EXPECT_TRUE(gTheDALManager.GetString(DAL_OPPONENT_FINISH_REASON_STRING, text, sizeof(text), 2, 1, -1));
    round->mReason = GRacerInfo::kReason_Completed;
    // A completed race has no reason text: the call answers false, yet it overwrites the buffer
    // with "ERROR".
    EXPECT_FALSE(gTheDALManager.GetString(DAL_OPPONENT_FINISH_REASON_STRING, text, sizeof(text), 2, 1, -1));
    EXPECT_STREQ(text, "ERROR");
    char name[64] = "unset";
    EXPECT_TRUE(gTheDALManager.GetString(DAL_OPPONENT_NAME, name, sizeof(name), 2, -1, -1));
    EXPECT_STREQ(name, o->GetOpponentName());

    // Straight from the switches the event's rounds are not shown.
    SkipFE = 1;
    EXPECT_FALSE(gTheDALManager.GetFloat(DAL_OPPONENT_ROUND_SCORE, score, 2, 1, -1));
    EXPECT_EQ(Int(DAL_OPPONENT_FINISH_REASON, 2, false, 1), 0);
    // Switched back so that the next failure comes from the missing event and not from SkipFE.
    // TearDown shuts the event down again, so Shutdown must accept being called twice.
    SkipFE = 0;
    GEvent::Shutdown();
    EXPECT_EQ(Int(DAL_OPPONENT_POSITION, 2, false), -99) << "no event";
}

} // namespace
