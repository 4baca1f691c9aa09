// Racer values over a running race: who a racer number names, the gaps
// between racers, laps, speeds in both units and the speed-trap figures.

#include <gtest/gtest.h>

#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALRacer.hpp"
#include "Misc/DriftScoring.hpp"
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

// Two cars round one lap at 30 and 21.7 m/s: the gap is no value until both
// have done 1 %, then the times at the lower car's percent: the leader's
// last time in 37 % against the trailing car's now, at 37.9 % (the leader
// past 50).
TEST(RacerValues, TheTimeAheadComparesTheTimesAtTheTrailingCarsPercent) {
    HudRace::OvalRace race(GRace::kRaceType_Circuit_HeadsUp, 2, 1, 1);
    ASSERT_TRUE(race.Routed());
    const float length = race.Status().GetRaceLength();
    ASSERT_GT(length, HudRace::OvalRace::kLap);
    const float fast = 30.0f, slow = 21.7f;
    GRacerInfo &a = race.Racer(0), &b = race.Racer(1);
    float f = 99.0f;
    int ticks = 0;
    for (; b.mStats.mLocal.mPctRaceComplete < 1.0f; ++ticks) {
        ASSERT_LT(ticks, 60 * 60);
        EXPECT_FALSE(GetF(DAL_RACER_TIME_AHEAD, f, 0, 3)) << "under 1 %";
        EXPECT_EQ(f, 0.0f);
        race.Tick({fast, slow});
    }
    float leaderAt38 = 0.0f;
    while (b.mStats.mLocal.mPctRaceComplete < 37.9f) {
        race.Tick({fast, slow});
        if (leaderAt38 == 0.0f && a.mStats.mLocal.mPctRaceComplete >= 38.0f)
            leaderAt38 = a.GetRaceTime();
    }
    EXPECT_GT(a.mStats.mLocal.mPctRaceComplete, 50.0f);
    // The distance along the route, as the car drove it.
    EXPECT_NEAR(leaderAt38, 0.38f * length / fast, 0.2f);
    EXPECT_EQ(a.GetRanking(), 1);
    EXPECT_EQ(DALRacer::GetRacerInfo(3), &b) << "second place";
    ASSERT_TRUE(GetF(DAL_RACER_TIME_AHEAD, f, 0, 3));
    const float leaderIn37 = leaderAt38 - HudRace::OvalRace::kTick, now = b.GetRaceTime();
    EXPECT_NEAR(f, leaderIn37 - now, 1e-4f);
    EXPECT_LT(f, -1.5f) << "the leader was there well before";
    ASSERT_TRUE(GetF(DAL_RACER_TIME_AHEAD, f, 3, 2));
    EXPECT_NEAR(f, now - leaderIn37, 1e-4f) << "and the other way round";
}

// A five-lap race: the line counts each lap (the grid's run up to it opens
// the first), the current lap holds at five at the end; the top speed of a
// launch to 40 m/s in both units, single precision.
TEST(RacerValues, LapsAndTopSpeedsComeFromTheCarsRun) {
    HudRace::OvalRace race(GRace::kRaceType_Circuit_HeadsUp, 2, 1, 5);
    ASSERT_TRUE(race.Routed());
    DALTest::SetInt(INT_NUM_LAPS, 5);
    GRacerInfo &a = race.Racer(0);
    // Up the first straight to 40 m/s at 20 m/s², then 30.
    for (int t = 1; t <= 150; ++t)
        race.Tick({t < 120 ? static_cast<float>(t) / 3.0f : 40.0f, 25.0f});
    float f = 0.0f;
    EXPECT_TRUE(GetF(DAL_RACER_TOP_SPEED_RAW, f, 0));
    EXPECT_EQ(f, 40.0f);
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
    int v = 0, last = 0;
    while (race.Along(0) - HudRace::OvalRace::kGrid < 20.0f + 5.0f * HudRace::OvalRace::kLap + 10.0f) {
        race.Tick({30.0f, 25.0f});
        ASSERT_TRUE(GetI(DAL_RACER_CURR_LAP_NUM, v, 0));
        EXPECT_LE(v, 5);
        EXPECT_GE(v, last);
        last = v;
        EXPECT_LE(a.mStats.mLocal.mPctRaceComplete, 100.0f);
    }
    EXPECT_EQ(v, 5);
    EXPECT_EQ(a.GetLapsCompleted(), 6) << "the run-up and five laps";
    EXPECT_TRUE(GetI(DAL_RACER_LAPS_COMPLETED, v, 0));
    EXPECT_EQ(v, 6);
    EXPECT_FLOAT_EQ(a.mStats.mLocal.mPctRaceComplete, 100.0f);
    EXPECT_NEAR(a.mStats.mLocal.mLastLapTime, HudRace::OvalRace::kLap / 30.0f, 0.05f);
    EXPECT_TRUE(GetF(DAL_RACER_TOP_SPEED_RAW, f, 0));
    EXPECT_EQ(f, 40.0f) << "the launch stays the top";
    DALTest::ClearInt(INT_NUM_LAPS);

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

// A top-speed race of three cars through two traps on the oval, each trap
// taking the car's speed in km/h into its record and its total as the
// trap's script does: the leader of the totals has 0 behind, the others
// their shortfall; the traps passed are the lap; no traps, no average.
TEST(RacerValues, SpeedTrapsOnTheRunMakeTheLeaderAndTheLap) {
    HudRace::OvalRace race(GRace::kRaceType_TopSpeed_HeadsUp, 3);
    ASSERT_TRUE(race.Routed());
    Units metric(true);
    const float traps[2] = {60.0f, 300.0f}; // along from the grid
    const float speeds[2][3] = {{30.0f, 25.0f, 32.0f}, {35.0f, 26.0f, 31.0f}};
    float totals[3] = {};
    int passed[3] = {};
    for (int t = 0; t < 60 * 30 && passed[1] < 2; ++t) {
        float v[3];
        for (int i = 0; i < 3; ++i) {
            const float along = race.Along(i) - HudRace::OvalRace::kGrid;
            v[i] = speeds[along < traps[0] + 5.0f ? 0 : 1][i];
        }
        race.Tick({v[0], v[1], v[2]});
        for (int i = 0; i < 3; ++i) {
            const int n = passed[i];
            if (n < 2 && race.Along(i) - HudRace::OvalRace::kGrid >= traps[n]) {
                const float mps = race.Car(i).mVehicle.GetSpeed(), kph = mps * 3.6f;
                race.Racer(i).NotifySpeedTrapTriggered(n, mps);
                race.Racer(i).AddToPointTotal(kph);
                totals[i] += kph;
                ++passed[i];
            }
        }
    }
    ASSERT_EQ(passed[0] + passed[1] + passed[2], 6);
    race.Status().CalculateRankings();
    EXPECT_EQ(race.Racer(0).GetRanking(), 1) << "the best total leads";
    float f = -1.0f;
    EXPECT_TRUE(GetF(FLT_RACER_SPEEDTRAP_TOTAL_SPEED_BEHIND, f, 0));
    EXPECT_EQ(f, 0.0f) << "the trap leader";
    EXPECT_TRUE(GetF(FLT_RACER_SPEEDTRAP_TOTAL_SPEED_BEHIND, f, 3));
    EXPECT_FLOAT_EQ(f, totals[2] - totals[0]);
    EXPECT_FLOAT_EQ(totals[0], (30.0f + 35.0f) * 3.6f);
    EXPECT_TRUE(GetF(FLT_RACER_SPEEDTRAP_SPEED, f, 0, 1));
    EXPECT_NEAR(f, 35.0f * 3.6f, 1e-3f) << "km/h by way of mph";
    EXPECT_FALSE(GetF(FLT_RACER_SPEEDTRAP_SPEED, f, 0, 2)) << "no speed at that trap";

    // In a speed-trap event the lap is the traps passed.
    DALTest::SetInt(INT_EVENT_TYPE, DAL_EVENT_TYPE_SPEEDTRAP);
    DALTest::SetInt(INT_NUM_LAPS, 4);
    int v = 0;
    EXPECT_TRUE(GetI(DAL_RACER_CURR_LAP_NUM, v, 0));
    EXPECT_EQ(v, 2);
    EXPECT_TRUE(GetF(FLT_RACER_SPEEDTRAP_AVERAGE_SPEED, f, 0));
    EXPECT_FLOAT_EQ(f, totals[0] / 4.0f);
    // No traps: no average, and no division.
    DALTest::SetInt(INT_NUM_LAPS, 0);
    f = 5.0f;
    EXPECT_FALSE(GetF(FLT_RACER_SPEEDTRAP_AVERAGE_SPEED, f, 0));
    EXPECT_EQ(f, 0.0f);
    DALTest::ClearInt(INT_NUM_LAPS);
    DALTest::ClearInt(INT_EVENT_TYPE);
}

// A one-lap drift race: the player's car slides through both bends at
// 20 m/s and runs straight between them; the other car never slides. Each
// bend is one drift, the longest as long as a bend takes, and the total is
// the race's own score of the slides.
TEST(RacerValues, DriftValuesComeFromTheSlidesOfTheRun) {
    HudRace::OvalRace race(GRace::kRaceType_Drift_Solo_HeadsUp, 2, 2, 1);
    ASSERT_TRUE(race.Routed());
    DALTest::SetInt(INT_EVENT_TYPE, DAL_EVENT_TYPE_DRIFT);
    const int savedMax = DriftScoring::GetMaxScore();
    DriftScoring::SetMaxScoreForSection(0, 3000); // scaled points are the points
    // The bends, along the centre line, a metre in from each end.
    const float bends[2][2] = {{101.0f, 256.0f}, {358.0f, 513.0f}};
    auto sliding = [&](float along) {
        const float s = std::fmod(along, HudRace::OvalRace::kLap);
        return (s > bends[0][0] && s < bends[0][1]) || (s > bends[1][0] && s < bends[1][1]);
    };
    int v = -1;
    while (race.Racer(0).mStats.mLocal.mPctRaceComplete < 100.0f) {
        ASSERT_LT(race.Along(0), 3.0f * HudRace::OvalRace::kLap);
        race.Car(0).mVehicle.mSlip = sliding(race.Along(0)) ? 0.2f : 0.0f;
        race.Tick({20.0f});
        if (race.Along(0) < bends[0][0]) {
            ASSERT_TRUE(GetI(DAL_RACER_DRIFT_NUM_DRIFTS, v, 0));
            EXPECT_EQ(v, 0) << "the first straight";
        }
    }
    // The last slide ends its chain after the pad's timeout.
    for (int t = 0; t < 120; ++t)
        race.Tick({20.0f});
    ASSERT_TRUE(GetI(DAL_RACER_DRIFT_NUM_DRIFTS, v, 0));
    EXPECT_EQ(v, 2);
    float f = 0.0f;
    ASSERT_TRUE(GetF(DAL_RACER_DRIFT_LONGEST_TIME, f, 0));
    EXPECT_NEAR(f, (bends[0][1] - bends[0][0]) / 20.0f, 0.05f);
    int highest = 0, total = 0;
    ASSERT_TRUE(GetI(DAL_RACER_DRIFT_HIGHEST, highest, 0));
    ASSERT_TRUE(GetI(DAL_RACER_DRIFT_TOTAL_POINTS, total, 0));
    EXPECT_GT(highest, 0);
    EXPECT_GE(total, highest);
    EXPECT_EQ(total, static_cast<int>(race.Racer(0).mStats.mArbitrated.mPointTotal));
    ASSERT_TRUE(GetI(DAL_RACER_DRIFT_NUM_DRIFTS, v, 1));
    EXPECT_EQ(v, 0) << "the second player never slid";
    ASSERT_TRUE(GetI(DAL_RACER_DRIFT_TOTAL_POINTS, v, 1));
    EXPECT_LT(v, highest) << "no slide scored";
    DriftScoring::SetMaxScoreForSection(0, savedMax);
    DALTest::ClearInt(INT_EVENT_TYPE);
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
