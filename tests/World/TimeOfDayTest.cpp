// Midday and sunset: the suffixes, the choice by time with and without the
// sunset marker on the disc, and the request every fifth minute of racing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "Misc/GameFlow.hpp"
#include "Misc/Timer.hpp"
#include "Misc/bFile.hpp"
#include "World/DynamicAds.hpp"
#include "World/TimeOfDay.hpp"
#include "GameFile/GameFileTestSupport.hpp"

namespace {

// The code under test keeps its state in globals, so this fixture saves or resets them around a
// test and gives it a host directory for the marker file. A test moves WorldTimeSeconds on and
// ticks: TickOverTimeOfday counts changes of minute and puts a request in desiredTOD, and
// ApplyTimeOfDayTickOver later makes that request the current time of day. Checking the two values
// separately shows which of the steps acted.
class TimeOfDay : public ::testing::Test {
protected:
    // The TRACKS directory must exist before WithSunset, since opening an output file does not
    // create directories. The reset keeps minutes counted by an earlier test from bringing the
    // fifth one forward.
    void SetUp() override {
        std::filesystem::create_directories(mHost.Path + "/TRACKS");
        ResetTimeOfDay();
        mState = TheGameFlowManager.CurrentGameFlowState;
        mTime = WorldTimeSeconds;
        TimeOfDaySwapEnable = 1;
    }
    void TearDown() override {
        ResetTimeOfDay();
        TheGameFlowManager.CurrentGameFlowState = mState;
        WorldTimeSeconds = mTime;
        TimeOfDaySwapEnable = 1;
    }
    // The stream is a temporary, so the file is written and closed before the next statement looks
    // for it.
    void WithSunset() const { std::ofstream(mHost.Path + "/TRACKS/L2RA_Sunset.BUN") << "sunset"; }
    // One whole minute further per call.
    void NextMinute() {
        // The first call gives 61 seconds, minute 1. The extra second keeps the time clear of the
        // boundary between two minutes.
        mMinute += 1.0f;
        WorldTimeSeconds = mMinute * 60.0f + 1.0f;
        TickOverTimeOfday();
    }
    GameFileTest::HostDirectory mHost;
    GameFlowState mState = GAMEFLOW_STATE_NONE;
    float mTime = 0.0f;
    float mMinute = 0.0f;
};

TEST(TimeOfDayNames, SuffixesAndPlatforms) {
    EXPECT_STREQ(GetTimeOfDaySuffix(eTOD_SUNSET), "_Sunset");
    EXPECT_STREQ(GetTimeOfDaySuffix(eTOD_MIDDAY), "");
    EXPECT_STREQ(GetTimeOfDaySuffix(eTOD_ERROR), "THIS_IS_NOT_A_TIME_OF_DAY_SUFFIX");
    EXPECT_STREQ(GetTimeOfDaySuffix(eTOD_NUM_TIMES_OF_DAY), "THIS_IS_NOT_A_TIME_OF_DAY_SUFFIX");
    // Case does not matter but the whole name must match: neither PSX nor XBOX360 passes.
    for (const char *p : {"PSX2", "psx2", "XBOX", "Xbox"})
        EXPECT_TRUE(NeedsSeperateTODStreamingFile(p)) << p;
    for (const char *p : {"PC", "PSX", "", "XBOX360"})
        EXPECT_FALSE(NeedsSeperateTODStreamingFile(p)) << p;
    EXPECT_FALSE(NeedsSeperateTODStreamingFile(nullptr));
}

TEST(TimeOfDayNames, AdvertisingDoesNothing) {
    DynamicAds::Create();
    ASSERT_NE(DynamicAds::mInstance, nullptr);
    DynamicAds *first = DynamicAds::mInstance;
    DynamicAds::Create();
    EXPECT_EQ(DynamicAds::mInstance, first);
    EXPECT_FALSE(DynamicAds::mInstance->IsRunning());
}

TEST_F(TimeOfDay, SetByTimeOnlyWithTheMarker) {
    // 0.9 is past the 0.8 where sunset begins, so only the missing marker keeps midday.
    SetCurrentTimeOfDay(0.9f);
    EXPECT_EQ(GetCurrentTimeOfDay(), eTOD_MIDDAY) << "no marker";
    WithSunset();
    struct Case {
        float time;
        eTimeOfDay before, after;
    } cases[] = {{0.8f, eTOD_MIDDAY, eTOD_SUNSET},
                 {0.79f, eTOD_SUNSET, eTOD_MIDDAY},
                 {-1.0f, eTOD_SUNSET, eTOD_SUNSET},
                 {0.0f, eTOD_SUNSET, eTOD_MIDDAY}};
    for (const Case &c : cases) {
        // The start is written directly so that the row with -1 can show that a negative time
        // leaves the lighting as it was.
        gTheTimeOfDay = c.before;
        SetCurrentTimeOfDay(c.time);
        EXPECT_EQ(GetCurrentTimeOfDay(), c.after) << c.time;
    }
}

// A request every fifth minute change while racing; none while one is
// pending; applied when the session data is cleared.
TEST_F(TimeOfDay, FifthMinuteOfRacingRequestsTheOtherLighting) {
    WithSunset();
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    // Minutes 1 to 4 make four changes, one short of a request.
    for (int i = 0; i < 4; ++i)
        NextMinute();
    EXPECT_EQ(desiredTOD, eTOD_MIDDAY);
    TickOverTimeOfday(); // the same minute again counts nothing
    EXPECT_EQ(desiredTOD, eTOD_MIDDAY);
    NextMinute();
    EXPECT_EQ(desiredTOD, eTOD_SUNSET);
    EXPECT_EQ(GetCurrentTimeOfDay(), eTOD_MIDDAY) << "only requested";
    // A second request here would have flipped the lighting back to midday.
    for (int i = 0; i < 5; ++i)
        NextMinute();
    EXPECT_EQ(desiredTOD, eTOD_SUNSET) << "pending: nothing further";
    ApplyTimeOfDayTickOver();
    EXPECT_EQ(GetCurrentTimeOfDay(), eTOD_SUNSET);
    // The request is for the opposite of the current lighting, so from sunset it is midday.
    for (int i = 0; i < 5; ++i)
        NextMinute();
    EXPECT_EQ(desiredTOD, eTOD_MIDDAY);
}

TEST_F(TimeOfDay, FifthMinuteOutsideRacingResetsTheCount) {
    WithSunset();
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    // The fifth change falls in the front end: it makes no request, and the count starts again
    // from nothing.
    for (int i = 0; i < 5; ++i)
        NextMinute();
    EXPECT_EQ(desiredTOD, eTOD_MIDDAY);
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    for (int i = 0; i < 4; ++i)
        NextMinute();
    EXPECT_EQ(desiredTOD, eTOD_MIDDAY) << "five further changes needed";
    NextMinute();
    EXPECT_EQ(desiredTOD, eTOD_SUNSET);
}

TEST_F(TimeOfDay, NothingWithoutMarkerOrWhenDisabled) {
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    for (int i = 0; i < 5; ++i)
        NextMinute();
    EXPECT_EQ(desiredTOD, eTOD_MIDDAY) << "no marker";
    WithSunset();
    TimeOfDaySwapEnable = 0;
    // Ten changes would include two fifth ones, so a request would have had its chance.
    for (int i = 0; i < 10; ++i)
        NextMinute();
    EXPECT_EQ(desiredTOD, eTOD_MIDDAY);
    // The request is made by hand because ticking makes none while disabled; this tests the switch
    // in the apply step by itself.
    desiredTOD = eTOD_SUNSET;
    ApplyTimeOfDayTickOver();
    EXPECT_EQ(GetCurrentTimeOfDay(), eTOD_MIDDAY) << "swap disabled";
}

// World time restarting from zero is a minute change when its minute differs.
TEST_F(TimeOfDay, RestartedWorldTimeCountsAsAChange) {
    WithSunset();
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    for (int i = 0; i < 4; ++i)
        NextMinute();
    // The clock goes from 241 seconds, minute 4, back to minute 0. The minutes are compared for
    // difference, not for growth, so this is the fifth change.
    WorldTimeSeconds = 0.0f;
    TickOverTimeOfday();
    EXPECT_EQ(desiredTOD, eTOD_SUNSET);
}

} // namespace
