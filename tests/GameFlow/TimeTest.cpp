// Real and world time and the packed timer.

#include "Misc/Ridero.hpp"
#include "Misc/Timer.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {
class TimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRealTime();
        SetVideoMode(MODE_NTSC);
    }
};
} // namespace

TEST_F(TimeTest, ShortPassQuantisesAndCarriesItsError) {
    PrepareRealTimestep(0.0003f);
    EXPECT_EQ(RealTimeElapsedQuantized, 1);
    EXPECT_FLOAT_EQ(RealTimeElapsed, 1.0f / 3600.0f);
    EXPECT_NEAR(RealTimeElapsedError, 0.00005f, 1e-7f);
}

TEST_F(TimeTest, LongestStepDependsOnTheVideoMode) {
    PrepareRealTimestep(10.0f);
    // A ten-second pass is cut to four video frames: 4/60 s in NTSC and 4/50 = 0.08 s in PAL,
    // where 0.08 * 3600 gives 288.
    EXPECT_EQ(RealTimeElapsedQuantized, GetQuantizedRealTimeElapsed(4.0f / 60.0f));
    SetVideoMode(MODE_PAL);
    ResetRealTime();
    PrepareRealTimestep(10.0f);
    EXPECT_EQ(RealTimeElapsedQuantized, GetQuantizedRealTimeElapsed(0.08f));
    EXPECT_EQ(RealTimeElapsedQuantized, 288);
}

TEST_F(TimeTest, TinyStepsCountOneFrameButKeepTheFraction) {
    PrepareRealTimestep(0.001f);
    AdvanceRealTime();
    EXPECT_EQ(RealTimeFramesElapsed, 1);
    EXPECT_EQ(RealTimeFrames, 1);
    EXPECT_NEAR(RealTimeElapsedFrame, RealTimeElapsed, 1e-7f);
    EXPECT_EQ(RealLoopCounter, 1);
    EXPECT_EQ(RealTimer.PackedTime, 4);
}

TEST_F(TimeTest, WorldTimeAdvancesOncePerPreparedStep) {
    ResetWorldTime();
    int frames = WorldTimeFrames;
    // Without a prepared step AdvanceWorldTime does nothing. Below, 1/30 s adds two frames once,
    // and the second advance finds the step already used up.
    AdvanceWorldTime();
    EXPECT_EQ(WorldTimeFrames, frames);
    PrepareWorldTimestep(1.0f / 30.0f);
    PrepareWorldTimestep(1.0f); // only the first call counts
    AdvanceWorldTime();
    AdvanceWorldTime();
    EXPECT_EQ(WorldTimeFrames, frames + 2);
    EXPECT_EQ(WorldLoopCounter, 1);
}

TEST(Timer, FieldsAndFormatting) {
    Timer t;
    // The packed time holds 4000 units a second, so -362000 / 4000 = -90.5 s. An unset timer
    // prints as zero.
    t = Timer(-362000); // -90.5 s
    char text[32];
    t.PrintToString(text, sizeof(text), 0);
    EXPECT_STREQ(text, "-1:30.50");
    Timer unset(Timer::kUnset);
    unset.PrintToString(text, sizeof(text), 0);
    EXPECT_STREQ(text, "0:00.00");
    Timer h;
    h.SetTime(3725.25f);
    int hours, minutes, seconds, ms;
    h.GetHoursMinsSeconds(hours, minutes, seconds, ms);
    EXPECT_EQ(hours, 1);
    EXPECT_EQ(minutes, 2);
    EXPECT_EQ(seconds, 5);
    EXPECT_EQ(ms, 250);
}

TEST(Timer, CountDown) {
    Timer unset(Timer::kUnset);
    EXPECT_FALSE(unset.CountDown(1.0f));
    EXPECT_EQ(unset.PackedTime, Timer::kUnset);
    Timer t;
    t.SetTime(1.0f);
    // The result tells whether time is left: 4000 - 2000 = 2000 units remain here. Counting down
    // past the end stops at 0 instead of going negative.
    EXPECT_TRUE(t.CountDown(0.5f));
    EXPECT_EQ(t.PackedTime, 2000);
    EXPECT_FALSE(t.CountDown(2.0f));
    EXPECT_EQ(t.PackedTime, 0);
}
