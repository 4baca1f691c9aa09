// The heads-up display's racer commands over a running race: split points
// and gaps, lap messages, the leaderboard's target time, time texts, the
// distance flasher's buffer, the launch message, staging levels, the
// matchup's order and the input switch.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Database/DAL/DALRacer.hpp"
#include "Database/DAL/DALRacerCommands.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Generated/Messages/MDragLaunch.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/HudRaceSupport.hpp"
#include "Support/LanguageSupport.hpp"
#include "Support/MessageCatch.hpp"
#include "eventsys/EventSys.hpp"

namespace {

using namespace DALRacerCommands;

// Setup picks the split the car is heading for, and a bound belongs to the split it ends: 20.0 %
// still gives 20, while 20.1 % gives 40. Past the 80 % split a fresh bind wraps to 20.
TEST(RacerCommands, SplitPointsAtTheirBoundsAndNoGapsOutsideTheGroup) {
    HudRace::Race race(GRace::kRaceType_Circuit_HeadsUp, 3);
    GRacerInfo &me = race.Racer(0);
    struct Case {
        float lapPercent, split;
    };
    for (const Case &c : {Case{0.0f, 20.0f}, Case{20.0f, 20.0f}, Case{20.1f, 40.0f}, Case{80.0f, 80.0f},
                          Case{95.0f, 20.0f}}) {
        me.mStats.mLocal.mPctLapComplete = c.lapPercent;
        // A new command for each case, so the split comes from this Setup alone and not from the
        // case before.
        SplitTimeCmd split;
        split.Setup(race.Player(0), 0);
        EXPECT_EQ(split.GetCurrentSplit(), c.split) << c.lapPercent;
    }

    // Crossing a split and a lap in the same update: the lap wins.
    me.mStats.mLocal.mPctLapComplete = 10.0f;
    // Bound at 10 %, so the pending split is 20. The jump to 25 % then passes it in the same
    // update that raises the lap count.
    SplitTimeCmd split;
    split.Setup(race.Player(0), 0);
    me.mStats.mLocal.mPctLapComplete = 25.0f;
    me.mStats.mArbitrated.mLapsCompleted = 1;
    // Both others in another group: no gaps, no message.
    race.Racer(1).mStats.mLocal.mRacerGroup = 1;
    race.Racer(2).mStats.mLocal.mRacerGroup = 1;
    split.Execute();
    // By the table above 25 % would give 40. Getting 20 shows that the new lap restarted the
    // splits instead of stepping to the next one.
    EXPECT_EQ(split.GetCurrentSplit(), 20.0f);
    EXPECT_EQ(split.GetCarAheadTime(), 0.0f);
    EXPECT_EQ(split.GetSplitString(), 0u);

    // Resetting with no message posted must leave the string at zero.
    split.ResetSplitString();
    EXPECT_EQ(split.GetSplitString(), 0u);
}

// Three cars round two laps of the oval at 30, 25 and 20 m/s, the command
// run each tick for the middle one: its split points step through the lap
// (the last at the line) and start again with the next; each split it crosses gaps the car ahead
// and the one behind by the times at its percent, and the race keeps the
// places at its splits.
TEST(RacerCommands, SplitsFollowTheCarRoundTheLapAndGapTheCarsAroundIt) {
    HudRace::OvalRace race(GRace::kRaceType_Circuit_HeadsUp, 3, 1, 2);
    ASSERT_TRUE(race.Routed());
    // Racer 0, the player, drives the middle speed.
    const float mine = 25.0f, ahead = 30.0f, behind = 20.0f;
    SplitTimeCmd split;
    split.Setup(race.Player(0), 0);
    // The list starts with the split chosen by Setup, because the loop records changes only and
    // would miss the first 20.
    std::vector<float> points{split.GetCurrentSplit()};
    int messages = 0;
    while (race.Racer(0).mStats.mLocal.mPctRaceComplete < 99.0f) {
        // Ends the test if the race percent stops rising: the race is two laps, so four laps of
        // travel means the loop condition will not be met.
        ASSERT_LT(race.Along(0), 4.0f * HudRace::OvalRace::kLap);
        // Speeds go in racer order, so racer 1 is the car ahead and racer 2 the one behind.
        race.Tick({mine, ahead, behind});
        split.Execute();
        if (split.GetCurrentSplit() != points.back())
            points.push_back(split.GetCurrentSplit());
        if (split.GetSplitString() == 0u)
            continue;
        ++messages;
        // Gaps: within 3 % the distance at 30 m/s or more; further apart at
        // the whole percent p the trailing car is in, its time now against
        // the leading one's on leaving p (at p + 1 % of the race).
        const float length = race.Status().GetRaceLength();
        const auto gap = [&](int lead, int trail, float leadSpeed, float trailSpeed) {
            const float a = race.Racer(lead).mStats.mLocal.mPctRaceComplete;
            const float b = race.Racer(trail).mStats.mLocal.mPctRaceComplete;
            // The percents are cut to whole numbers before they are compared. 40.9 and 38.1 count
            // as 2 apart and use the distance, while 41.0 and 38.9 count as 3 and use the times.
            // No trailing car here is faster than 30 m/s, so the divisor stays 30: 1.5 % of 1000 m
            // is 15 m, or 0.5 s.
            if (std::abs(static_cast<int>(a) - static_cast<int>(b)) < 3)
                return (a - b) * 0.01f * length / (trailSpeed > 30.0f ? trailSpeed : 30.0f);
            // With a 1000 m race, the trailing car at 38.4 % and 20 m/s is at 19.2 s. A leader at
            // 25 m/s left percent 38 at 39 %, after 15.6 s, so the gap is 3.6 s. It is positive
            // when the leader was there first.
            return b * 0.01f * length / trailSpeed - (std::floor(b) + 1.0f) * 0.01f * length / leadSpeed;
        };
        EXPECT_NEAR(split.GetCarAheadTime(), gap(1, 0, ahead, mine), 0.1f) << race.Along(0);
        // The lambda gives a positive gap for leader and trailer in that order. The command
        // reports the car behind as negative, hence the minus sign.
        EXPECT_NEAR(split.GetCarBehindTime(), -gap(0, 2, mine, behind), 0.1f) << race.Along(0);
        EXPECT_GT(split.GetCarAheadTime(), 0.0f);
        EXPECT_LT(split.GetCarBehindTime(), 0.0f);
        // Cleared after the checks, so that a non-zero string on a later tick stands for a new
        // crossing and is not counted twice.
        split.ResetSplitString();
    }
    // The run stops at 99 % of the race, before the second finish line, so the list ends on 100
    // and not on another 20.
    EXPECT_EQ(points,
              (std::vector<float>{20.0f, 40.0f, 60.0f, 80.0f, 100.0f, 20.0f, 40.0f, 60.0f, 80.0f, 100.0f}));
    // The gap checks run only when a message is posted. This lower bound keeps the test from
    // passing without having compared any gaps.
    EXPECT_GE(messages, 6);
    int place = 0;
    // The third argument is the racer and the fourth the split, counted from 0 for the 20 % point.
    // The middle car has one car ahead throughout, so each split holds place 2.
    for (int s = 0; s < 4; ++s) {
        ASSERT_TRUE(gTheDALManager.GetInt(DAL_RACER_SPLIT_POSITION, place, 0, s, -1)) << s;
        EXPECT_EQ(place, 2) << "split " << s;
    }
}

TEST(RacerCommands, TheLastLapPostsNoLapMessage) {
    HudRace::Race race(GRace::kRaceType_Circuit_HeadsUp, 1, 1, 3);
    GRacerInfo &me = race.Racer(0);
    // One command lives through all four steps, so each expected hash also depends on the steps
    // before it.
    LapTimeCmd lap;
    lap.Setup(race.Player(0), 0);
    struct Step {
        int laps;
        float last, best;
        uint32_t message;
    };
    // Laps 1 and 2 each post a message. The third step changes the time to 70 s but not the lap
    // count, so the hash stays. The fourth completes lap 3 of 3, and the hash of lap 2 still
    // stands.
    for (const Step &s : {Step{1, 61.0f, 61.0f, 0xAC0A3717u}, Step{2, 59.0f, 59.0f, 0xDC6CCFE0u},
                          Step{2, 70.0f, 59.0f, 0xDC6CCFE0u}, Step{3, 58.0f, 58.0f, 0xDC6CCFE0u}}) {
        me.mStats.mArbitrated.mLapsCompleted = s.laps;
        me.mStats.mLocal.mLastLapTime = s.last;
        me.mStats.mArbitrated.mBestLapTime = s.best;
        lap.Execute();
        EXPECT_EQ(lap.GetStringHash(), s.message) << s.laps;
    }
    // A slower lap than the best.
    LapTimeCmd again;
    // The lap count is set before Setup so that the command starts from one lap. The later rise to
    // 2 is then the single new lap it sees.
    me.mStats.mArbitrated.mLapsCompleted = 1;
    again.Setup(race.Player(0), 0);
    me.mStats.mArbitrated.mLapsCompleted = 2;
    // The best lap is still the 58 s left by the last step above, which makes 70 s the slower one.
    me.mStats.mLocal.mLastLapTime = 70.0f;
    again.Execute();
    EXPECT_EQ(again.GetStringHash(), 0xBF64ACCEu);
    // Two of three laps are done, so the lap now being driven is the last.
    EXPECT_TRUE(again.IsFinalLap());
    const std::string text = again.GetMessageStr();
    EXPECT_EQ(again.GetScriptHash(), 0xA2B7D07Cu);
    EXPECT_NE(text.find("1:10.00"), std::string::npos) << text;
}

TEST(RacerCommands, TimeTextsAndTheLeaderboardsTargetTime) {
    struct Case {
        float seconds;
        const char *text;
    };
    IStatPrintable printer;
    char text[40];
    // Under an hour the text is minutes, seconds and hundredths. From 3600 s on it turns to hours,
    // minutes and seconds and drops the hundredths.
    for (const Case &c : {Case{3599.99f, "59:59.99"}, Case{3600.0f, "1:00:00"}, Case{61.5f, "1:01.50"}}) {
        printer.Print(text, sizeof(text), c.seconds, IStatPrintable::kPrintType_Time);
        EXPECT_STREQ(text, c.text) << c.seconds;
    }
    printer.Print(text, sizeof(text), 12.6f, IStatPrintable::kPrintType_Score);
    EXPECT_STREQ(text, "13");
    // The buffer still holds "13", so an empty result shows that this type writes a terminator and
    // does not merely leave the text alone.
    printer.Print(text, sizeof(text), 0.0f, IStatPrintable::kPrintType_Off);
    EXPECT_STREQ(text, "");

    HudRace::Race race(GRace::kRaceType_Circuit_HeadsUp, 2);
    // The opponent manager is reached through a static pointer and outlives the race object, so it
    // is emptied before and after use.
    GOpponentManager::sOpponentManager->RemoveAllOpponents();
    GIOpponent *target = GOpponentManager::sOpponentManager->CreateLocalAI(0, 7, 1);
    target->SetDynamicTargetTime(100.0f);
    race.Racer(0).SetOpponent(target);
    race.Racer(0).mStats.mLocal.mPctRaceComplete = 50.0f;
    LeaderboardCmd board;
    EXPECT_STREQ(board.GetPosition(0), " ");
    board.SetupNewRaceMode(race.Player(0), 0);
    EXPECT_STREQ(board.GetTargetTime(), "-----");
    EXPECT_EQ(board.GetColorScript(0), 0xEC2DD763u);
    EXPECT_EQ(board.GetColorScript(1), 0x6EBBFB68u);
    struct Target {
        float raceTime;
        const char *text;
        bool ahead;
    };
    // Half the race against a target of 100 s makes 50 s the time to beat. 48.5 s is 1.5 s under
    // it and reads "-0:01.50". A dead heat takes the plus sign and does not count as ahead.
    for (const Target &t : {Target{48.5f, "-0:01.50", true}, Target{50.0f, "+0:00.00", false},
                            Target{52.25f, "+0:02.25", false}}) {
        race.Racer(0).SetRaceTime(t.raceTime);
        board.Execute();
        EXPECT_STREQ(board.GetTargetTime(), t.text) << t.raceTime;
        EXPECT_EQ(board.IsAheadOfTargetTime(), t.ahead);
    }
    EXPECT_STREQ(board.GetRacerScore(0), "-----") << "the player's own row";
    // A row past the end gives a null pointer, not dashes or an empty string, so callers must
    // check before they print it.
    EXPECT_EQ(board.GetRacerScore(4), nullptr);
    EXPECT_STREQ(board.GetRacerName(1), "Racer1");
    EXPECT_EQ(board.GetLeaderboardIndex(1), 1);
    GOpponentManager::sOpponentManager->RemoveAllOpponents();
}

TEST(RacerCommands, ALongDistanceMessageStaysInsideTheFlashersText) {
    // 89 letters and a space make 90 characters. The number "1,000" adds five, which gives the 95
    // checked below and puts the digits at offset 90.
    const std::string pattern = std::string(89, 'x') + " {0:f.0}";
    TestSupport::LanguageTable texts({{0x773768F4u, pattern}});
    HudRace::Race race(GRace::kRaceType_TopSpeed_HeadsUp, 1);
    DALTest::SetInt(INT_DISTANCE_UNITS, 1);
    race.Racer(0).mStats.mLocal.mDistToNextCheckpoint = 1000.0f;
    race.Racer(0).mStats.mLocal.mCheckpointsHitThisLap = 1;
    RaceInformationCmd info;
    // The flasher text is static and shared by all instances, so it is cleared to keep an earlier
    // run's text out of the length check.
    std::memset(RaceInformationCmd::sFlasherText, 0, sizeof(RaceInformationCmd::sFlasherText));
    info.Setup(race.Player(0), 0);
    info.Execute();
    EXPECT_TRUE(info.mCheckpointFlasherPlaying);
    EXPECT_EQ(std::strlen(info.mDistanceMessage), 95u);
    EXPECT_EQ(std::string(info.mDistanceMessage).substr(90), "1,000");
    // The text fills the buffer up to the last byte, which is kept for the terminator.
    EXPECT_EQ(std::strlen(RaceInformationCmd::sFlasherText), sizeof(RaceInformationCmd::sFlasherText) - 1);
    EXPECT_EQ(RaceInformationCmd::sFlasherText[0], '\n');
    // The same band flashes once; leaving it re-arms.
    info.mCheckpointFlasherPlaying = true;
    race.Racer(0).mStats.mLocal.mDistToNextCheckpoint = 700.0f;
    info.Execute();
    EXPECT_FALSE(info.mCheckpointFlasherPlaying);
    EXPECT_EQ(info.GetPrimaryScoreHeader(), kEmptyText);
    EXPECT_EQ(info.GetSecondaryScoreHeader(), 0xC0EC87F3u);
    DALTest::ClearInt(INT_DISTANCE_UNITS);
    // Events left in the queues would otherwise reach the next test that flushes them.
    EventSys::ClearQueues(-1);
}

TEST(RacerCommands, TheLaunchIsPostedOnceAndStagingLevelsOncePerRise) {
    HudRace::Race race(GRace::kRaceType_Drag_HeadsUp, 2);
    DALTest::SetInt(INT_DISTANCE_UNITS, 0);
    // The catcher has to exist before the first Execute, so that it is listening when the launch
    // is posted.
    Catch<MDragLaunch> launches(EventSys::Hash32("Frontend"));
    // The race time at binding decides the launch state: 0.3 s counts as launching, while the 4.0
    // s used further down does not.
    race.Racer(0).SetRaceTime(0.3f);
    TachCmd tach;
    tach.SetupNewRaceMode(race.Player(0), 0);
    EXPECT_TRUE(tach.IsLaunching());
    EXPECT_TRUE(tach.IsDragRace());
    // Speeds in m/s: 2.2 and 2.9 mph hold the launch window; 3.1 posts.
    for (float speed : {1.0f, 1.3f}) {
        race.Car(0).mVehicle.mSpeed = speed;
        tach.Execute();
        EXPECT_EQ(tach.mMinPerfectShiftRPM, 4000.0f);
        EXPECT_EQ(tach.mMaxPerfectShiftRPM, 4500.0f);
    }
    // 1.4 m/s is about 3.1 mph and ends the launch. The two faster speeds must add nothing to the
    // count.
    for (float speed : {1.4f, 5.0f, 9.0f}) {
        race.Car(0).mVehicle.mSpeed = speed;
        tach.Execute();
    }
    // Posted messages wait in a queue, so they must be flushed before the catcher's count means
    // anything.
    EventSys::Flush(0);
    EXPECT_EQ(launches.mGot.size(), 1u);
    EXPECT_FALSE(tach.IsLaunching());
    // Bound again later in the race: no launch to post.
    race.Racer(0).SetRaceTime(4.0f);
    tach.SetupNewRaceMode(race.Player(0), 0);
    EXPECT_FALSE(tach.IsLaunching());
    DALTest::ClearInt(INT_DISTANCE_UNITS);

    StagingTachCmd staging;
    staging.mLastGripPercentFlashed = 0.2f;
    staging.mCurBoost = 1.0f;
    EXPECT_EQ(staging.GetStagingMessage(), 0xB05AE747u);
    // The field keeps the level that was reported, 0.99, and not the boost of 1.0. The second call
    // finds no higher level to report.
    EXPECT_EQ(staging.mLastGripPercentFlashed, 0.99f);
    EXPECT_EQ(staging.GetStagingMessage(), 0u) << "the lower levels are not reported";
    staging.mLastGripPercentFlashed = 0.3f;
    staging.mCurBoost = 0.6f;
    EXPECT_EQ(staging.GetStagingMessage(), 0xA6B0DB66u);
    EXPECT_EQ(staging.GetStagingMessage(), 0u);

    DragRaceExtraStats stats;
    stats.SetupNewRaceMode(race.Player(0), 0);
    race.Racer(0).mStats.mLocal.mReactionTime = 0.25f;
    stats.Execute();
    EXPECT_EQ(stats.GetIsTimerSet(0), 1.0f);
    stats.mStats[1] = Timer(Timer::kUnset);
    EXPECT_EQ(stats.GetIsTimerSet(1), 0.0f);
    // Index 6 lies past the last timer and reads as not set. Index 5 is the last with a header of
    // its own.
    EXPECT_EQ(stats.GetIsTimerSet(6), 0.0f);
    EXPECT_EQ(DragRaceExtraStats::GetHeader(5), 0xDFDD8346u);
    EXPECT_EQ(DragRaceExtraStats::GetHeader(6), kEmptyText);
    char text[16];
    stats.GetTimeString(text, sizeof(text), 0);
    EXPECT_STREQ(text, "0:00.25");
}

TEST(RacerCommands, MatchupRowsKeepTheirOrderWhenEqual) {
    HudRace::Race race(GRace::kRaceType_Circuit_HeadsUp, 4);
    // Only the divided table sorts by group: group 0 holds racers 1 and 3, group 1 holds 0 and 2.
    // Within a group the racer order must survive, so an unstable sort could swap rows here.
    const unsigned int groups[] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
        race.Racer(i).mStats.mLocal.mRacerGroup = groups[i];
    struct Case {
        FEEventMatchup::eEventTableType type;
        int order[4];
    };
    for (const Case &c : {Case{FEEventMatchup::eMode_SingleLine, {0, 1, 2, 3}},
                          Case{FEEventMatchup::eMode_Divided, {1, 3, 0, 2}},
                          Case{FEEventMatchup::eMode_DoubleLine, {0, 1, 2, 3}}}) {
        PreRaceMatchupInfo matchup(c.type);
        matchup.Execute();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(matchup.GetRacer(i), &race.Racer(c.order[i])) << c.type << " row " << i;
        EXPECT_EQ(matchup.GetBluePrintType(), BLUEPRINT_GRIP);
        EXPECT_EQ(matchup.GetRacerName(8), nullptr);
        EXPECT_EQ(matchup.GetRacerHorsePower(8), 0.0f);
        EXPECT_FALSE(matchup.IsValidIndex(8));
        EXPECT_FALSE(matchup.IsPlayer(8));
        // 0 is also the type of a valid row that is not the local player's, so the type alone
        // cannot tell a bad index.
        EXPECT_EQ(matchup.GetRacerType(8), 0);
    }
    PreRaceMatchupInfo matchup(FEEventMatchup::eMode_SingleLine);
    matchup.Execute();
    EXPECT_EQ(matchup.GetRacerType(0), 1) << "the first local player's row";
    EXPECT_TRUE(matchup.IsPlayer(0));
    EXPECT_EQ(matchup.GetRacerType(1), 0);
    EXPECT_STREQ(matchup.GetRacerName(2), "Racer2");
}

TEST(RacerCommands, BlockingTheInputTakesTheControlsAway) {
    HudRace::Race race(GRace::kRaceType_Circuit_HeadsUp, 1);
    TogglePlayerCarInput toggle;
    toggle.mbSetting = true;
    toggle.Execute();
    EXPECT_EQ(race.Car(0).mControls.mGas, 0.0f);
    EXPECT_EQ(race.Car(0).mControls.mBrake, 0.0f);
    // Stops the test here if nothing was logged, since calling back on an empty vector is
    // undefined.
    ASSERT_FALSE(race.mLog.empty());
    EXPECT_EQ(race.mLog.back(), "BlockInput(1)");
    // A non-zero gas set while the input is blocked would show it if unblocking cleared the
    // controls too.
    race.Car(0).mControls.mGas = 0.7f;
    toggle.mbSetting = false;
    toggle.Execute();
    EXPECT_EQ(race.Car(0).mControls.mGas, 0.7f) << "giving the input back leaves the controls";
    EXPECT_EQ(race.mLog.back(), "BlockInput(0)");

    TweakableFlashers flashers;
    // Scripts are found by their index in this table. Checking entries at the start, in the middle
    // and far down catches an insertion that shifts the later ones.
    EXPECT_EQ(flashers.mScripts[0], bStringHash("DAMAGE_HEAVY"));
    EXPECT_EQ(flashers.mScripts[5], bStringHash("GO"));
    EXPECT_EQ(flashers.mScripts[17], bStringHash("NEWSCRIPT10"));
}

} // namespace
