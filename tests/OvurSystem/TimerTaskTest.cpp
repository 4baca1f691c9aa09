/*
 * Checks the timer, the table of periodic tasks, the print channels, the exit table, fatal stops
 * and the memory helpers. Much of this works on global tables, so the fixtures clear or swap the
 * entries they use, and the exit test puts the whole table back. The task tests count calls
 * against the library's tick counter, and the print tests read what a capturing device received.
 * Fatal stops end the process, so they run in the child processes of death tests.
 */
#include "Host/kernel/Kernel.hpp"
#include "ovurcore/system/Mem.hpp"
#include "ovurcore/system/Print.hpp"
#include "ovurcore/system/SyncTask.hpp"
#include "ovurcore/system/System.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ovurcore/system/Timer.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Each row gives the rate asked for, then the expected clock mode, the count per tick and the rate
// reached. Mode 2 counts 576000 a second, so 60 Hz needs 9600. For 195 Hz the count is rounded to
// 2954, and the rate reached, 194.99, is cut to 194.
TEST(OvurTimer, ClockChoiceKnownAnswers) {
    struct Row {
        uint32_t hz, mode, counts, achieved;
    } rows[] = {
        {0, 2, 5760, 100},    {100, 2, 5760, 100},   {60, 2, 9600, 60},      {195, 2, 2954, 194},
        {196, 1, 47020, 196}, {1000, 1, 9216, 1000}, {3150, 0, 46811, 3150}, {1, 2, 64000, 9},
    };
    for (const Row &row : rows) {
        OvurSystem::TimerClock clock = OvurSystem::TimerChooseClock(row.hz);
        EXPECT_EQ(clock.mode, row.mode) << row.hz;
        EXPECT_EQ(clock.countTicks, row.counts) << row.hz;
        EXPECT_EQ(clock.hz, row.achieved) << row.hz;
    }
}

// Each row is the lateness, the period and the next compare value. A tick 100 late is followed by
// 5760 - 100 = 5660, which keeps the average rate. An early tick, or one late by a whole period or
// more, gets a full period, so missed ticks are not made up.
TEST(OvurTimer, ALateTickShortensTheNextPeriodOrDropsTheLostTime) {
    const int rows[][3] = {{0, 5760, 5760},     {-30, 5760, 5760},  {100, 5760, 5660},
                           {5759, 5760, 1},     {5760, 5760, 5760}, {9000, 5760, 5760},
                           {70000, 5760, 5760}, {47019, 47020, 1},  {47020, 47020, 47020}};
    for (auto &row : rows)
        EXPECT_EQ(OvurSystem::TimerNextCompare(row[0], uint32_t(row[1])), uint32_t(row[2]))
            << row[0] << " late, period " << row[1];
}

// The blanks counted in a second pick the video mode. The limits themselves are excluded: 15701 is
// mode 1 but 15700 is not, and 28801 is mode 3 but 28800 is not. Anything outside the bands gives
// 0.
TEST(OvurTimer, VideoModesFromBlankCounts) {
    const int rows[][2] = {{15700, 0}, {15701, 1}, {15799, 1}, {15800, 0}, {15576, 2},
                           {15674, 2}, {28800, 0}, {28801, 3}, {31999, 3}, {0, 0}};
    for (auto &row : rows)
        EXPECT_EQ(OvurSystem::TimerVideoModeForHblanks(uint32_t(row[0])), row[1]) << row[0];
}

TEST(OvurTimer, InitTicksAtTheRateAndMeasuresBlanks) {
    EXPECT_EQ(TIMER_init(0), 100u);
    EXPECT_EQ(TIMER_init(60), 100u); // installed once
    EXPECT_EQ(TIMER_getfrequency(), 100u);
    EXPECT_EQ(TIMER_gethblankspersecond(), 15750u); // the host's blanks read as NTSC
    // Differences of the unsigned counter stay right even if it wraps during the wait.
    uint32_t t0 = TIMER_gettick();
    for (int i = 0; i < 2000 && TIMER_gettick() - t0 < 3; ++i)
        KernelDelayThreadUs(1000);
    EXPECT_GE(TIMER_gettick() - t0, 3u);
    TIMER_restore();
    KernelDisableInterrupts(); // waits out a tick in progress
    KernelEnableInterrupts();
    // Read after the interrupt pair above, so no tick can still be on its way when the stopped
    // value is taken.
    uint32_t stopped = TIMER_gettick();
    KernelDelayThreadUs(30000);
    EXPECT_EQ(TIMER_gettick(), stopped);
    // After a restore the timer can be installed again, and this also leaves it ticking after the
    // test.
    EXPECT_EQ(TIMER_init(100), 100u);
    bool registered = false;
    for (SYSTEMEXITFUNC f : exitfunctions)
        registered |= f == TIMER_restore;
    // Starting the timer must also put TIMER_restore into the exit table, so that it is stopped
    // when the program ends.
    EXPECT_TRUE(registered);
}

TEST(OvurTimer, VideoModeSetsBlankRate) {
    uint32_t saved = TIMER_gethblankspersecond();
    TIMER_setvideomode(2);
    EXPECT_EQ(TIMER_gethblankspersecond(), 15625u);
    TIMER_setvideomode(3);
    EXPECT_EQ(TIMER_gethblankspersecond(), 28800u);
    // An unknown mode leaves the rate as it was.
    TIMER_setvideomode(7);
    EXPECT_EQ(TIMER_gethblankspersecond(), 28800u);
    // Ends in mode 1, which is the 15750 blanks the start-up measurement gives on the host.
    TIMER_setvideomode(1);
    EXPECT_EQ(TIMER_gethblankspersecond(), 15750u);
    (void)saved;
}

// Starts each test with an empty task table and a zero count, so tasks left by an earlier test
// neither run nor take slots.
class OvurSyncTask : public ::testing::Test {
protected:
    void SetUp() override {
        THREAD_init();
        std::memset(systemtasksubs, 0, sizeof(systemtasksubs));
        calls = 0;
    }
    static int calls;
    // Static because the task table takes plain function pointers; the count is therefore static
    // as well.
    static void Count(void *, int) { calls++; }
    static void Other(void *, int) {}
};
int OvurSyncTask::calls = 0;

TEST_F(OvurSyncTask, EveryPassAndOncePerTick) {
    // A rate of -1 is stored as period 0, which means a call on every pass.
    SYSTEMTASKSUB *task = SYNCTASK_add(Count, -1, 0, nullptr);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->period, 0);
    for (int i = 0; i < 5; ++i)
        SYNCTASK_run();
    EXPECT_EQ(calls, 5);

    calls = 0;
    // A rate of 0 is stored as period 1, at most one call per tick.
    task = SYNCTASK_add(Count, 0, 0, nullptr); // same function: same slot
    EXPECT_EQ(task, &systemtasksubs[0]);
    EXPECT_EQ(task->period, 1);
    uint32_t before = OvurSystem::TimerLibTicks();
    for (int i = 0; i < 50; ++i)
        SYNCTASK_run();
    uint32_t after = OvurSystem::TimerLibTicks();
    EXPECT_GE(calls, 1);
    // 50 passes may fall within a single tick. The calls are bounded by the ticks that went by,
    // plus one for the tick already current at the start.
    EXPECT_LE(uint32_t(calls), after - before + 1);
    SYNCTASK_del(Count);
    EXPECT_EQ(systemtasksubs[0].function, nullptr);
}

TEST_F(OvurSyncTask, DelayedTaskWaitsAndFullTableRefuses) {
    // The delay of 1000000 puts the first call far beyond this test, so the pass below must not
    // call it.
    SYNCTASK_add(Count, 5, 1000000, nullptr);
    SYNCTASK_run();
    EXPECT_EQ(calls, 0);
    SYNCTASK_del(Count);

    // Fill with distinct functions through a table of lambdas.
    static void (*const fns[])(void *, int) = {
        [](void *, int) {}, [](void *, int) {}, [](void *, int) {}, [](void *, int) {},
        [](void *, int) {}, [](void *, int) {}, [](void *, int) {}, [](void *, int) {},
        [](void *, int) {}, [](void *, int) {}, [](void *, int) {}, [](void *, int) {},
        [](void *, int) {}, [](void *, int) {}, [](void *, int) {}, [](void *, int) {},
    };
    // Sixteen different functions fill the table. A seventeenth is refused with nullptr, while
    // adding a known function again still works because it takes over its own slot.
    for (auto fn : fns)
        EXPECT_NE(SYNCTASK_add(fn, 1, 0, nullptr), nullptr);
    EXPECT_EQ(SYNCTASK_add(Other, 1, 0, nullptr), nullptr);
    EXPECT_NE(SYNCTASK_add(fns[3], 2, 0, nullptr), nullptr); // reuse still works
}

int reentries = 0;
// Runs the task list from inside a task. Without the busy mark on its slot the every-pass task
// would call itself without end.
void Reentering(void *, int) {
    reentries++;
    SYNCTASK_run(); // a wait inside a task runs the tasks again
}

TEST_F(OvurSyncTask, BusyTaskIsNotReentered) {
    reentries = 0;
    SYNCTASK_add(Reentering, -1, 0, nullptr);
    SYNCTASK_run();
    EXPECT_EQ(reentries, 1);
}

void RunFromThread(void *p) {
    // Called from a thread that is not the main one; done is set afterwards, so the test looks at
    // calls only once the pass is over.
    SYNCTASK_run();
    *static_cast<std::atomic<int> *>(p) = 1;
}

TEST_F(OvurSyncTask, OnlyTheMainThreadRunsTasks) {
    SYNCTASK_add(Count, -1, 0, nullptr);
    std::atomic<int> done{0};
    THREAD thread{};
    ASSERT_EQ(THREAD_create(&thread, RunFromThread, &done, nullptr, 0x2000, 0), 1);
    for (int i = 0; i < 2000 && !done; ++i)
        KernelDelayThreadUs(1000);
    EXPECT_EQ(done, 1);
    // The task is due on every pass, so a count of 0 shows that the pass from the other thread did
    // nothing.
    EXPECT_EQ(calls, 0);
}

std::string gPrinted;
// Puts the channel number before each text, so the tests can tell which channel it came through.
void Capture(int channel, const char *text) {
    gPrinted += std::to_string(channel) + ":" + text;
}

// Puts a capturing device in slot 1 for each test and restores the real one afterwards.
class OvurPrint : public ::testing::Test {
protected:
    void SetUp() override {
        gPrinted.clear();
        saved = PRINTdevicelist[1];
        PRINTdevicelist[1] = {"capture", Capture, 1};
    }
    void TearDown() override { PRINTdevicelist[1] = saved; }
    PRINTDEVICEINFO saved;
};

TEST_F(OvurPrint, OnlyEnabledChannelsReachDevices) {
    EXPECT_STREQ(PRINTchannellist[PRINT_MEM].name, "print_ch_memory");
    EXPECT_STREQ(PRINTchannellist[PRINT_QIVGLREND].name, "print_ch_qivglrend");
    EXPECT_EQ(PRINTchannellist[PRINT_QIVGLREND].library_channel, 1);
    PRINT_string(PRINT_ALERT, "a%d", 1);
    PRINT_string(PRINT_FILE, "b%d", 2);
    PRINT_string(PRINT_ALL, "c");
    PRINT_string(-1, "d");
    PRINT_string(PRINT_MAXCHANNELS, "e");
    PRINT_string(PRINT_USER_CHANNEL, "f");
    // Reads as "2:a1" followed by "0:c". The file and user channels are switched off, and -1 and
    // PRINT_MAXCHANNELS lie outside the table, so those four texts are dropped.
    EXPECT_EQ(gPrinted, "2:a10:c");
}

TEST_F(OvurPrint, LongTextIsCutAtTheBuffer) {
    std::string big(5000, 'x');
    PRINT_string(PRINT_ALL, "%s", big.c_str());
    // Two characters are the "0:" put in front by Capture; the text itself is cut to the buffer
    // less its terminator.
    EXPECT_EQ(gPrinted.size(), 2u + PRINT_BUFFERSIZE - 1);
}

// Works on the real exit table, so it is saved first and copied back at the end.
TEST(OvurSystem, ExitTableIgnoresDuplicatesAndOverflow) {
    SYSTEMEXITFUNC saved[SYSTEM_MAXEXITFUNCTIONS];
    std::memcpy(saved, exitfunctions, sizeof(saved));
    std::memset(exitfunctions, 0, sizeof(exitfunctions));
    static void (*const a)() = [] {};
    SYSTEM_addexit(a);
    SYSTEM_addexit(a);
    EXPECT_EQ(exitfunctions[0], a);
    EXPECT_EQ(exitfunctions[1], nullptr);
    // Fills the other slots with made-up nonzero addresses. They are only compared and must never
    // be called, so they may not stay in the table.
    for (int i = 1; i < SYSTEM_MAXEXITFUNCTIONS; ++i)
        exitfunctions[i] = reinterpret_cast<SYSTEMEXITFUNC>(intptr_t(0x1000 + i));
    // With no free slot the call must leave the table as it is and overwrite nothing.
    SYSTEM_addexit(TIMER_restore); // table full
    for (SYSTEMEXITFUNC f : exitfunctions)
        EXPECT_NE(f, TIMER_restore);
    std::memcpy(exitfunctions, saved, sizeof(saved));
}

TEST(OvurSystemDeathTest, AbortPrintsOnTheAlertChannelAndExits) {
    // The threadsafe style starts the test program anew for the child instead of going on from a
    // bare fork, which matters in a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The debugger console is standard output; the death test watches stderr.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            OVUR_abortmessage("disc %s %d", "gone", 7);
        },
        ::testing::ExitedWithCode(1), "ERROR: disc gone 7");
    // A null message still prints the prefix and exits with code 1.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            OVUR_abortmessage(nullptr);
        },
        ::testing::ExitedWithCode(1), "ERROR: ");
}

// A harness that watches for crashes (a fuzzer) asks for fatal stops to
// abort; an ordinary end of the program still exits.
TEST(OvurSystemDeathTest, AFatalStopAbortsWhenAskedTo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The setting is made inside the child, so the test process itself keeps its normal way of
    // ending.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            KernelSetFailureAborts(true);
            OVUR_abortmessage("disc %s", "gone");
        },
        ::testing::KilledBySignal(SIGABRT), "ERROR: disc gone");
    // With the same setting an ordinary KernelExitProgram still ends with its own code, here 0,
    // and not with a signal.
    EXPECT_EXIT(
        {
            KernelSetFailureAborts(true);
            std::fputs("ended\n", stderr);
            KernelExitProgram(0);
        },
        ::testing::ExitedWithCode(0), "ended");
}

// Surrounds each target with 0xEE bytes, so a write before or after the range asked for is seen.
TEST(OvurMem, CopyFillAndClear) {
    unsigned char src[301], dst[310];
    for (int i = 0; i < 301; ++i)
        src[i] = static_cast<unsigned char>(i * 7);
    // Lengths of zero, one, just below and at 32, and longer ones that leave a remainder.
    for (size_t n : {size_t(0), size_t(1), size_t(31), size_t(32), size_t(97), size_t(300)}) {
        // In the second round the target is moved by 3 and the source by 1, so the two are aligned
        // differently. The longest copy then ends at dst[302], and the guard byte at 303 is still
        // inside the array.
        for (size_t off : {size_t(0), size_t(3)}) {
            std::memset(dst, 0xEE, sizeof(dst));
            MEM_copy(dst + off, src + (off ? 1 : 0), n);
            EXPECT_EQ(std::memcmp(dst + off, src + (off ? 1 : 0), n), 0);
            EXPECT_EQ(dst[off + n], 0xEE);
            if (off) {
                EXPECT_EQ(dst[off - 1], 0xEE);
            }
        }
    }
    std::memset(dst, 0xEE, sizeof(dst));
    // Starts at an odd address and covers dst[1] to dst[200], leaving one guard byte on each side.
    MEM_fill(dst + 1, 0x5A5A5A5A, 200);
    EXPECT_EQ(dst[0], 0xEE);
    EXPECT_EQ(dst[1], 0x5A);
    EXPECT_EQ(dst[200], 0x5A);
    EXPECT_EQ(dst[201], 0xEE);
    // Clears dst[5] to dst[14] inside the filled range, so dst[15] must still hold 0x5A.
    MEM_clear(dst + 5, 10);
    EXPECT_EQ(dst[5], 0);
    EXPECT_EQ(dst[14], 0);
    EXPECT_EQ(dst[15], 0x5A);
}

} // namespace
