// Racer values over a running race: who a racer number names, the gaps
// between racers, laps, speeds in both units and the speed-trap figures.

#include <gtest/gtest.h>

#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALRacer.hpp"
#include "Support/HudRaceSupport.hpp"

namespace {

bool GetF(int id, float &out, int racer, int i2 = -1) {
    return gTheDALManager.GetFloat(id, out, racer, i2, -1);
}
bool GetI(int id, int &out, int racer, int i2 = -1) {
    return gTheDALManager.GetInt(id, out, racer, i2, -1);
}

struct Units {
    explicit Units(bool metric) { DALTest::SetInt(INT_DISTANCE_UNITS, metric ? 1 : 0); }
    ~Units() { DALTest::ClearInt(INT_DISTANCE_UNITS); }
};

TEST(RacerValues, RacerNumbersResolveByPlayersPlacesAndDragRounds) {
    int v = 0;
    EXPECT_FALSE(GetI(DAL_RACER_POSITION, v, 0)) << "no race";
    {
        // One local player: number 1 is number 0.
        HudRace::Race race(GRace::kRaceType_Circuit_HeadsUp, 3);
        race.Rank({2, 3, 1});
        EXPECT_EQ(DALRacer::GetRacerInfo(0), &race.Racer(0));
        EXPECT_EQ(DALRacer::GetRacerInfo(1), &race.Racer(0));
        struct Case {
            int number, index;
        };
        for (const Case &c : {Case{2, 2}, Case{3, 0}, Case{4, 1}}) {
            EXPECT_EQ(DALRacer::GetRacerInfo(c.number), &race.Racer(c.index)) << c.number;
            EXPECT_EQ(DALRacer::GetRaceStatusRacerIndex(c.number), c.index);
        }
        for (int none : {5, 6, -1})
            EXPECT_EQ(DALRacer::GetRacerInfo(none), nullptr) << none;
        v = -7;
        EXPECT_FALSE(GetI(DAL_RACER_POSITION, v, 5));
        EXPECT_EQ(v, -7) << "untouched for a place no one holds";
        EXPECT_TRUE(GetI(DAL_RACER_POSITION, v, 4));
        EXPECT_EQ(v, 3);
    }
    {
        HudRace::Race race(GRace::kRaceType_Circuit_HeadsUp, 3, 2);
        EXPECT_EQ(DALRacer::GetRacerInfo(1), &race.Racer(1)) << "split screen: the second player";
    }
    {
        // A best-round drag race: the opponent in slot 1, no places.
        HudRace::Race race(GRace::kRaceType_Drag_HeadsUp, 2);
        EXPECT_EQ(DALRacer::GetRacerInfo(0), &race.Racer(0));
        EXPECT_EQ(DALRacer::GetRacerInfo(1), &race.Racer(1));
        for (int place = 2; place <= 5; ++place)
            EXPECT_EQ(DALRacer::GetRacerInfo(place), nullptr) << place;
    }
}

TEST(RacerValues, GapsLapsSpeedsAndTraps) {
    HudRace::Race race(GRace::kRaceType_Circuit_HeadsUp, 2, 1, 5);
    GRacerInfo &a = race.Racer(0), &b = race.Racer(1);
    for (int p = 0; p < 100; ++p) {
        a.mStats.mLocal.mPercentTimes[p] = 2.0f * static_cast<float>(p);
        b.mStats.mLocal.mPercentTimes[p] = 2.5f * static_cast<float>(p);
    }
    float f = 0.0f;
    // Time ahead: {a's percent, b's percent, answer, value}.
    struct Gap {
        float pa, pb;
        bool ok;
        float value;
    };
    for (const Gap &g : {Gap{0.5f, 50.0f, false, 0.0f}, Gap{52.4f, 37.9f, true, 74.0f - 92.5f},
                         Gap{100.0f, 100.0f, true, 198.0f - 247.5f}}) {
        a.mStats.mLocal.mPctRaceComplete = g.pa;
        b.mStats.mLocal.mPctRaceComplete = g.pb;
        f = 99.0f;
        EXPECT_EQ(GetF(DAL_RACER_TIME_AHEAD, f, 0, 3), g.ok) << g.pa;
        EXPECT_FLOAT_EQ(f, g.value) << g.pa;
    }

    // Laps: five of five, the current lap holds at five.
    a.mStats.mArbitrated.mLapsCompleted = 5;
    int v = 0;
    EXPECT_TRUE(GetI(DAL_RACER_CURR_LAP_NUM, v, 0));
    EXPECT_EQ(v, 5);
    a.mStats.mArbitrated.mLapsCompleted = 2;
    EXPECT_TRUE(GetI(DAL_RACER_CURR_LAP_NUM, v, 0));
    EXPECT_EQ(v, 3);

    // 40 m/s in both units, single precision.
    a.mStats.mArbitrated.mTopSpeed = 40.0f;
    {
        Units imperial(false);
        EXPECT_TRUE(GetF(DAL_RACER_TOP_SPEED, f, 0));
        EXPECT_EQ(f, 40.0f * 2.23699f);
        EXPECT_NEAR(f, 89.4796f, 1e-4f);
    }
    {
        Units metric(true);
        EXPECT_TRUE(GetF(DAL_RACER_TOP_SPEED, f, 0));
        EXPECT_EQ(f, 40.0f * 2.23699f * 1.60931f);
        EXPECT_NEAR(f, 144.0004f, 1e-3f);
    }
    EXPECT_TRUE(GetF(DAL_RACER_TOP_SPEED_RAW, f, 0));
    EXPECT_EQ(f, 40.0f);

    // The race is only read.
    EXPECT_FALSE(gTheDALManager.SetFloat(DAL_RACER_TOP_SPEED_RAW, 1.0f, 0, -1, -1));
    EXPECT_FALSE(gTheDALManager.SetInt(DAL_RACER_POSITION, 1, 0, -1, -1));
    EXPECT_EQ(a.mStats.mArbitrated.mTopSpeed, 40.0f);

    // Finish flags from the reason bits.
    a.SetFinishReason(GRacerInfo::kReason_Totalled);
    for (int id : {DAL_RACER_IS_CRASHING, DAL_RACER_IS_FINISHED}) {
        EXPECT_TRUE(GetI(id, v, 0));
        EXPECT_EQ(v, 1) << id;
    }
    EXPECT_TRUE(GetI(DAL_RACER_IS_BUSTED, v, 0));
    EXPECT_EQ(v, 0);
    char name[6];
    EXPECT_TRUE(gTheDALManager.GetString(DAL_RACER_NAME, name, sizeof(name), 3, -1, -1));
    EXPECT_STREQ(name, "Racer");
}

TEST(RacerValues, SpeedTrapsLeadersAndAverages) {
    HudRace::Race race(GRace::kRaceType_TopSpeed_HeadsUp, 3);
    race.Racer(0).mStats.mArbitrated.mPointTotal = 300.0f;
    race.Racer(1).mStats.mArbitrated.mPointTotal = 250.0f;
    race.Racer(2).mStats.mArbitrated.mPointTotal = 320.0f;
    race.Rank({2, 3, 1});
    Units metric(true);
    float f = -1.0f;
    EXPECT_TRUE(GetF(FLT_RACER_SPEEDTRAP_TOTAL_SPEED_BEHIND, f, 2));
    EXPECT_EQ(f, 0.0f) << "the trap leader";
    EXPECT_TRUE(GetF(FLT_RACER_SPEEDTRAP_TOTAL_SPEED_BEHIND, f, 0));
    EXPECT_EQ(f, -20.0f);

    // Laps completed count traps; in a speed-trap event the lap is the traps passed.
    race.Racer(0).mStats.mLocal.mSpeedTrapsCrossed = 2;
    DALTest::SetInt(INT_EVENT_TYPE, DAL_EVENT_TYPE_SPEEDTRAP);
    DALTest::SetInt(INT_NUM_LAPS, 4);
    int v = 0;
    EXPECT_TRUE(GetI(DAL_RACER_CURR_LAP_NUM, v, 0));
    EXPECT_EQ(v, 2);
    EXPECT_TRUE(GetF(FLT_RACER_SPEEDTRAP_AVERAGE_SPEED, f, 0));
    EXPECT_EQ(f, 75.0f);
    // No traps: no average, and no division.
    DALTest::SetInt(INT_NUM_LAPS, 0);
    f = 5.0f;
    EXPECT_FALSE(GetF(FLT_RACER_SPEEDTRAP_AVERAGE_SPEED, f, 0));
    EXPECT_EQ(f, 0.0f);
    DALTest::ClearInt(INT_NUM_LAPS);
    DALTest::ClearInt(INT_EVENT_TYPE);

    // Trap values only in top-speed races.
    race.Racer(0).mStats.mLocal.mSpeedTrapSpeed[1] = 50.0f;
    EXPECT_TRUE(GetF(FLT_RACER_SPEEDTRAP_SPEED, f, 0, 1));
    EXPECT_FALSE(GetF(FLT_RACER_SPEEDTRAP_SPEED, f, 0, 2)) << "no speed at that trap";
}

TEST(RacerValues, DriftEventsAnswerTheirConstantRowsWithoutARacer) {
    HudRace::Race race(GRace::kRaceType_Circuit_HeadsUp, 1);
    DALTest::SetInt(INT_EVENT_TYPE, DAL_EVENT_TYPE_DRIFT);
    float f = -1.0f;
    int v = -1;
    EXPECT_TRUE(GetF(DAL_RACER_DRAFT_TIME, f, 5));
    EXPECT_EQ(f, 0.0f);
    EXPECT_TRUE(GetI(DAL_RACER_TOTAL_SECTOR_POINTS, v, 5));
    EXPECT_EQ(v, -1);
    EXPECT_FALSE(GetI(DAL_RACER_DRIFT_NUM_DRIFTS, v, 5));
    EXPECT_EQ(v, -1);
    EXPECT_FALSE(GetF(DAL_RACER_TOP_SPEED, f, 5)) << "a row of the racer itself";
    DALTest::ClearInt(INT_EVENT_TYPE);
    EXPECT_FALSE(GetF(DAL_RACER_DRAFT_TIME, f, 5)) << "outside drift events the racer must resolve";
}

} // namespace
