/*
 * Exercises the host kernel from the test's own thread: threads, semaphores, counted wakeups,
 * alarms, interrupt causes, timers and clocks. Much of the work happens elsewhere, in entries and
 * handlers that report back through namespace-level atomics or through a record on the test's
 * stack passed as their argument. Tests therefore poll with WaitFor for what should happen, and
 * use a fixed delay to show that something does not. A test resets the counters it uses before it
 * starts the thread or adds the handler that changes them.
 */
#include "Host/kernel/Kernel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <pthread.h>

namespace {

// Polls cond for up to two seconds; the kernel has no timed waits of its own.
template <class F> bool WaitFor(F cond) {
    // 2000 polls with a delay of 1000 microseconds between them make the two seconds; slow
    // conditions or late wakeups stretch that.
    for (int i = 0; i < 2000; ++i) {
        if (cond())
            return true;
        KernelDelayThreadUs(1000);
    }
    // One last look, so a condition that came true during the final delay still counts.
    return cond();
}

std::atomic<int> gRuns{0};
std::atomic<int> gLastArg{0};

void CountingEntry(void *arg) {
    // The argument is an integer in pointer form. It is stored before gRuns goes up, so a test
    // that has seen the new count can read gLastArg.
    gLastArg = int(reinterpret_cast<intptr_t>(arg));
    gRuns++;
}

TEST(Kernel, ThreadRunsAndBecomesDormant) {
    gRuns = 0;
    int id = KernelCreateThread(CountingEntry, 0x4000, 100);
    ASSERT_GT(id, 0);
    int status = 0, priority = 0;
    ASSERT_GE(KernelReferThreadStatus(id, &status, &priority), 0);
    EXPECT_EQ(status, KERNEL_THS_DORMANT);
    EXPECT_EQ(priority, 100);
    ASSERT_EQ(KernelStartThread(id, reinterpret_cast<void *>(intptr_t(42))), id);
    // Dormant alone would prove nothing, since the thread was dormant before its start too. The
    // count shows that the entry ran, the status that the thread has ended and may be started
    // again.
    EXPECT_TRUE(WaitFor([&] {
        KernelReferThreadStatus(id, &status, nullptr);
        return status == KERNEL_THS_DORMANT && gRuns == 1;
    }));
    EXPECT_EQ(gLastArg, 42);
    // A dormant thread can run again, then be deleted.
    ASSERT_EQ(KernelStartThread(id, nullptr), id);
    EXPECT_TRUE(WaitFor([&] {
        KernelReferThreadStatus(id, &status, nullptr);
        return status == KERNEL_THS_DORMANT && gRuns == 2;
    }));
    EXPECT_EQ(KernelDeleteThread(id), id);
    EXPECT_LT(KernelReferThreadStatus(id, &status, nullptr), 0);
}

TEST(Kernel, RefusesBadThreadCalls) {
    EXPECT_LT(KernelCreateThread(nullptr, 0, 100), 0);
    EXPECT_LT(KernelStartThread(0, nullptr), 0);
    EXPECT_LT(KernelStartThread(100000, nullptr), 0);
    // A thread can neither delete nor terminate itself through these calls; both are refused for
    // the caller's own id.
    EXPECT_LT(KernelDeleteThread(KernelGetThreadId()), 0);
    EXPECT_LT(KernelTerminateThread(KernelGetThreadId()), 0);
    EXPECT_LT(KernelReferThreadStatus(-1, nullptr, nullptr), 0);
}

TEST(Kernel, CallerIsRunningWithStableId) {
    int id = KernelGetThreadId();
    EXPECT_GT(id, 0);
    EXPECT_EQ(KernelGetThreadId(), id);
    int status = 0;
    ASSERT_GE(KernelReferThreadStatus(id, &status, nullptr), 0);
    EXPECT_EQ(status, KERNEL_THS_RUN);
    // The call returns the previous priority, which is put back at the end so that later tests on
    // this thread run as before.
    int old = KernelChangeThreadPriority(id, 97);
    int priority = 0;
    KernelReferThreadStatus(id, nullptr, &priority);
    EXPECT_EQ(priority, 97);
    KernelChangeThreadPriority(id, old);
}

// Runs on a plain pthread that the kernel did not create. The int it writes to belongs to the
// caller, who must keep it alive until the join.
void *ForeignBody(void *p) {
    *static_cast<int *>(p) = KernelGetThreadId();
    return nullptr;
}

TEST(Kernel, ThreadsFromOutsideGetAnIdUntilTheyEnd) {
    // Ours first: an id freed when its thread ends may be given out again.
    const int self = KernelGetThreadId();
    int id = 0;
    pthread_t handle;
    ASSERT_EQ(pthread_create(&handle, nullptr, ForeignBody, &id), 0);
    // The join makes the write to id visible here and guarantees the thread has ended, so the
    // status query below must find its id gone.
    pthread_join(handle, nullptr);
    EXPECT_GT(id, 0);
    EXPECT_NE(id, self);
    EXPECT_LT(KernelReferThreadStatus(id, nullptr, nullptr), 0);
}

TEST(Kernel, SemaphoreCountsToItsMaximum) {
    // Starts at 1 with a maximum of 2. The signal brings it to 2 and the next is refused; the wait
    // and the first poll take it to 0, so the second poll fails instead of blocking.
    int s = KernelCreateSema(1, 2);
    ASSERT_GT(s, 0);
    EXPECT_EQ(KernelSignalSema(s), s);
    EXPECT_LT(KernelSignalSema(s), 0); // already at the maximum
    // The waiter count starts at -1 so that a 0 afterwards shows the call really wrote it.
    int count = 0, maxCount = 0, waiters = -1;
    KernelReferSemaStatus(s, &count, &maxCount, &waiters);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(maxCount, 2);
    EXPECT_EQ(waiters, 0);
    EXPECT_EQ(KernelWaitSema(s), s);
    EXPECT_EQ(KernelPollSema(s), s);
    EXPECT_LT(KernelPollSema(s), 0);
    EXPECT_EQ(KernelDeleteSema(s), s);
    EXPECT_LT(KernelSignalSema(s), 0);
    // An initial count above the maximum is refused, and so is a maximum of 0.
    EXPECT_LT(KernelCreateSema(3, 2), 0);
    EXPECT_LT(KernelCreateSema(0, 0), 0);
}

// Shared between a test and its waiting thread. The sema field must be set before the thread
// starts, and the record must outlive the thread's use of it.
struct WaitRecord {
    int sema;
    std::atomic<int> result{0};
    std::atomic<int> done{0};
};

// The result is stored before done is set, so a test that sees done equal to 1 can rely on the
// result.
void WaitingEntry(void *p) {
    WaitRecord *r = static_cast<WaitRecord *>(p);
    r->result = KernelWaitSema(r->sema);
    r->done = 1;
}

TEST(Kernel, WaitBlocksUntilSignalledAndDeleteReleases) {
    WaitRecord r;
    r.sema = KernelCreateSema(0, 1);
    int id = KernelCreateThread(WaitingEntry, 0, 100);
    ASSERT_EQ(KernelStartThread(id, &r), id);
    int status = 0;
    ASSERT_TRUE(WaitFor([&] {
        KernelReferThreadStatus(id, &status, nullptr);
        return status == KERNEL_THS_WAIT;
    }));
    EXPECT_EQ(r.done, 0);
    KernelSignalSema(r.sema);
    ASSERT_TRUE(WaitFor([&] { return r.done == 1; }));
    EXPECT_EQ(r.result, r.sema);

    // Without this reset the next wait for done would pass at once on the value left by the first
    // run.
    r.done = 0;
    KernelStartThread(id, &r);
    // Deleting before the thread is counted as a waiter would test a wait on a missing semaphore,
    // not the release of a blocked one.
    ASSERT_TRUE(WaitFor([&] {
        int waiters = 0;
        KernelReferSemaStatus(r.sema, nullptr, nullptr, &waiters);
        return waiters == 1;
    }));
    KernelDeleteSema(r.sema);
    ASSERT_TRUE(WaitFor([&] { return r.done == 1; }));
    EXPECT_LT(r.result, 0);
    // done is set while the entry is still running, so the thread is given time to become dormant
    // before it is deleted.
    WaitFor([&] {
        KernelReferThreadStatus(id, &status, nullptr);
        return status == KERNEL_THS_DORMANT;
    });
    KernelDeleteThread(id);
}

TEST(Kernel, TerminateStopsAWaitingThread) {
    WaitRecord r;
    r.sema = KernelCreateSema(0, 1);
    int id = KernelCreateThread(WaitingEntry, 0, 100);
    ASSERT_EQ(KernelStartThread(id, &r), id);
    ASSERT_TRUE(WaitFor([&] {
        int waiters = 0;
        KernelReferSemaStatus(r.sema, nullptr, nullptr, &waiters);
        return waiters == 1;
    }));
    EXPECT_EQ(KernelTerminateThread(id), id);
    // The status is read once without polling: the thread must already be dormant when the
    // terminate call returns.
    int status = 0;
    KernelReferThreadStatus(id, &status, nullptr);
    EXPECT_EQ(status, KERNEL_THS_DORMANT);
    EXPECT_EQ(KernelDeleteThread(id), id);
    // The waiter count may drop a little later, so it is polled. It starts at 1 each time so that
    // a query that writes nothing cannot pass for 0.
    EXPECT_TRUE(WaitFor([&] {
        int waiters = 1;
        KernelReferSemaStatus(r.sema, nullptr, nullptr, &waiters);
        return waiters == 0;
    }));
    // The signal finds nobody: the terminated thread never returns from its wait.
    KernelSignalSema(r.sema);
    KernelDelayThreadUs(20000);
    EXPECT_EQ(r.done, 0);
    KernelDeleteSema(r.sema);
}

std::atomic<int> gSleeps{0};

// Wakes itself twice, then sleeps three times: two sleeps use the wakeups,
// the third waits for one more.
void SleeperEntry(void *) {
    int self = KernelGetThreadId();
    KernelWakeupThread(self);
    KernelWakeupThread(self);
    for (int i = 0; i < 3; ++i) {
        KernelSleepThread();
        gSleeps++;
    }
}

TEST(Kernel, WakeupsAreCounted) {
    gSleeps = 0;
    int id = KernelCreateThread(SleeperEntry, 0x4000, 100);
    ASSERT_GT(id, 0);
    ASSERT_EQ(KernelStartThread(id, nullptr), id);
    // The test thread watches: a sleep that does not return fails the test
    // instead of hanging it, and the sleeper is woken to end.
    EXPECT_TRUE(WaitFor([] { return gSleeps == 2; })) << gSleeps;
    int status = 0;
    // Tests the wait bit rather than equality, so a status that combines waiting with another
    // state is accepted too.
    EXPECT_TRUE(WaitFor([&] {
        KernelReferThreadStatus(id, &status, nullptr);
        return (status & KERNEL_THS_WAIT) != 0;
    }));
    KernelDelayThreadUs(20000);
    EXPECT_EQ(gSleeps, 2) << "the third sleep has no wakeup left";
    // Supplies the wakeups still missing: one if two sleeps returned, three if none did. The
    // sleeper can then end and be deleted even after a failed check.
    for (int i = gSleeps; i < 3; ++i)
        KernelWakeupThread(id);
    EXPECT_TRUE(WaitFor([&] {
        KernelReferThreadStatus(id, &status, nullptr);
        return status == KERNEL_THS_DORMANT && gSleeps == 3;
    }));
    EXPECT_EQ(KernelDeleteThread(id), id);
}

struct AlarmRecord {
    std::atomic<int> fired{0};
    std::atomic<bool> masked{false};
};

void AlarmEntry(int, void *p) {
    AlarmRecord *r = static_cast<AlarmRecord *>(p);
    // KernelDisableInterrupts returns 0 when interrupts were already masked, so masked becomes
    // true only if the alarm ran in interrupt context with the mask already held.
    r->masked = KernelInInterrupt() && KernelDisableInterrupts() == 0;
    r->fired++;
}

TEST(Kernel, AlarmsFireOnceMaskedAndCanBeReleased) {
    AlarmRecord a, b, c;
    ASSERT_GT(KernelSetAlarm(32, AlarmEntry, &a), 0);
    ASSERT_GT(KernelSetTimerAlarm(KERNEL_BUS_CLOCK / 500, AlarmEntry, &b), 0);
    // Ten seconds' worth of blanks, well beyond the two seconds WaitFor allows, so this alarm
    // should still be pending when it is released.
    int late = KernelSetAlarm(KERNEL_HBLANK_RATE * 10, AlarmEntry, &c);
    ASSERT_GT(late, 0);
    EXPECT_TRUE(WaitFor([&] { return a.fired == 1 && b.fired == 1; }));
    EXPECT_TRUE(a.masked);
    EXPECT_EQ(KernelReleaseAlarm(late), late);
    EXPECT_LT(KernelReleaseAlarm(late), 0);
    EXPECT_LT(KernelSetAlarm(10, nullptr, nullptr), 0);
    KernelDelayThreadUs(20000);
    EXPECT_EQ(a.fired, 1);
    EXPECT_EQ(c.fired, 0);
}

std::atomic<int> gTimerInterrupts{0};

int TimerHandler(int cause, void *) {
    if (cause == KERNEL_INTC_TIM1)
        gTimerInterrupts++;
    return 0;
}

TEST(Kernel, TimerInterruptIsExcludedWhileMasked) {
    gTimerInterrupts = 0;
    int h = KernelAddIntcHandler(KERNEL_INTC_TIM1, TimerHandler, nullptr);
    ASSERT_GT(h, 0);
    KernelTimerSetCompare(1, 5760); // 100 Hz on bus / 256
    KernelTimerSetCount(1, 0);
    KernelTimerSetMode(1, 0x2 | 0x40 | 0x180);
    KernelEnableIntc(KERNEL_INTC_TIM1);
    ASSERT_TRUE(WaitFor([] { return gTimerInterrupts >= 3; }));

    // Returns 1 because this call did the masking; the nested call below changes nothing and
    // returns 0.
    ASSERT_EQ(KernelDisableInterrupts(), 1);
    EXPECT_EQ(KernelDisableInterrupts(), 0); // nested: already masked
    int seen = gTimerInterrupts;
    // At 100 Hz about five interrupts fall into these 50 milliseconds, so an unchanged count shows
    // the mask holding them back.
    KernelDelayThreadUs(50000);
    EXPECT_EQ(gTimerInterrupts, seen);
    // One enable undoes both disables: the mask is a flag, not a nesting count, and interrupts
    // must resume after this call.
    KernelEnableInterrupts();
    EXPECT_TRUE(WaitFor([&] { return gTimerInterrupts > seen; }));

    EXPECT_EQ(KernelDisableIntc(KERNEL_INTC_TIM1), 1);
    // Handlers run masked: once we hold the mask, none is still running.
    KernelDisableInterrupts();
    KernelEnableInterrupts();
    seen = gTimerInterrupts;
    KernelDelayThreadUs(50000);
    EXPECT_EQ(gTimerInterrupts, seen);
    EXPECT_EQ(KernelRemoveIntcHandler(KERNEL_INTC_TIM1, h), 0);
    EXPECT_LT(KernelRemoveIntcHandler(KERNEL_INTC_TIM1, h), 0);
    KernelTimerSetMode(1, 0);
}

std::atomic<int> gDeviceInterrupts{0};

int DeviceHandler(int cause, void *) {
    // The first call raises the cause again from inside the handler.
    if (gDeviceInterrupts++ == 0)
        KernelRaiseIntc(cause);
    return 0;
}

TEST(Kernel, ARaisedCauseWaitsForItsEnableAndIsTakenOncePerRaise) {
    gDeviceInterrupts = 0;
    int h = KernelAddIntcHandler(KERNEL_INTC_VIF0, DeviceHandler, nullptr);
    ASSERT_GT(h, 0);
    // The cause must be disabled first so that the raises below stay pending instead of being
    // taken at once.
    KernelDisableIntc(KERNEL_INTC_VIF0);
    EXPECT_EQ(KernelRaiseIntc(KERNEL_INTC_VIF0), 0);
    EXPECT_EQ(KernelRaiseIntc(KERNEL_INTC_VIF0), 0); // still one interrupt
    KernelDelayThreadUs(20000);
    EXPECT_EQ(gDeviceInterrupts, 0);
    EXPECT_TRUE(KernelIntcPending(KERNEL_INTC_VIF0));
    KernelEnableIntc(KERNEL_INTC_VIF0);
    ASSERT_TRUE(WaitFor([] { return !KernelIntcPending(KERNEL_INTC_VIF0); }));
    // The two raises made while disabled merge into one run; that run raises the cause again,
    // which gives the second. Two is therefore the final count.
    EXPECT_EQ(gDeviceInterrupts, 2);
    KernelDelayThreadUs(20000);
    EXPECT_EQ(gDeviceInterrupts, 2);
    EXPECT_LT(KernelRaiseIntc(32), 0);
    KernelDisableIntc(KERNEL_INTC_VIF0);
    EXPECT_EQ(KernelRemoveIntcHandler(KERNEL_INTC_VIF0, h), 0);
}

std::atomic<bool> gBlockerRunning{false};
std::atomic<int> gRaisedAgainRuns{0};

// Occupies the interrupt thread for 50 milliseconds, long enough for the test thread to raise VIF0
// and start waiting on it.
int BlockingHandler(int, void *) {
    gBlockerRunning = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
}

int RaisesAgainAndLingers(int cause, void *) {
    if (gRaisedAgainRuns++ == 0) {
        KernelRaiseIntc(cause);
        // Time for the interrupt thread to notice the new raise.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

TEST(Kernel, AWaiterRunningTheHandlersWaitsForARaiseMadeInsideThem) {
    gBlockerRunning = false;
    gRaisedAgainRuns = 0;
    int blocker = KernelAddIntcHandler(KERNEL_INTC_VIF1, BlockingHandler, nullptr);
    int device = KernelAddIntcHandler(KERNEL_INTC_VIF0, RaisesAgainAndLingers, nullptr);
    ASSERT_GT(blocker, 0);
    ASSERT_GT(device, 0);
    KernelEnableIntc(KERNEL_INTC_VIF1);
    KernelEnableIntc(KERNEL_INTC_VIF0);
    // The interrupt thread is kept busy, so this thread takes VIF0 itself.
    KernelRaiseIntc(KERNEL_INTC_VIF1);
    ASSERT_TRUE(WaitFor([] { return gBlockerRunning.load(); }));
    KernelRaiseIntc(KERNEL_INTC_VIF0);
    EXPECT_TRUE(KernelWaitIntcTaken(KERNEL_INTC_VIF0, 2000000));
    // The wait may not return after the first run, because that run raised the cause again; it
    // must also cover the second.
    EXPECT_EQ(gRaisedAgainRuns, 2);
    EXPECT_FALSE(KernelIntcPending(KERNEL_INTC_VIF0));
    KernelDisableIntc(KERNEL_INTC_VIF0);
    KernelDisableIntc(KERNEL_INTC_VIF1);
    EXPECT_EQ(KernelRemoveIntcHandler(KERNEL_INTC_VIF0, device), 0);
    EXPECT_EQ(KernelRemoveIntcHandler(KERNEL_INTC_VIF1, blocker), 0);
}

TEST(Kernel, TimerCountsWithItsClock) {
    KernelTimerSetMode(0, 0x83); // horizontal blanks
    KernelTimerSetCount(0, 100);
    uint32_t first = KernelTimerGetCount(0);
    EXPECT_GE(first, 100u);
    KernelDelayThreadUs(10000);
    uint32_t second = KernelTimerGetCount(0);
    // 10000 microseconds are a hundredth of a second, hence a hundredth of the per-second blank
    // rate; one less allows for a partly elapsed blank.
    EXPECT_GE(second, first + KERNEL_HBLANK_RATE / 100 - 1);
    EXPECT_EQ(KernelTimerGetMode(0), 0x83u);
    KernelTimerSetMode(0, 0);
    EXPECT_EQ(KernelTimerGetCount(0), 0u); // stopped
    EXPECT_EQ(KernelTimerGetCount(5), 0u);
}

TEST(Kernel, ClocksAdvance) {
    uint64_t t0 = KernelGetTimerSystemTime();
    uint32_t c0 = KernelGetCycleCount();
    // The delay may overrun, so only lower bounds are checked. The cycle counter is 32 bits wide,
    // and the unsigned difference stays right across one wrap.
    KernelDelayThreadUs(10000);
    uint64_t t1 = KernelGetTimerSystemTime();
    uint32_t c1 = KernelGetCycleCount();
    EXPECT_GE(t1 - t0, uint64_t(KERNEL_BUS_CLOCK / 100));
    EXPECT_GE(c1 - c0, KERNEL_CPU_CLOCK / 100);
    EXPECT_EQ(KernelGetMemorySize(), 32u * 1024 * 1024);
}

} // namespace
