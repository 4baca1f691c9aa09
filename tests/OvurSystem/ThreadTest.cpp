/*
 * Checks thread creation, priorities, signals and the recursive mutex of the system layer against
 * the kernel beneath them. A test starts a worker with THREAD_create, hands it a probe on its own
 * stack and watches the atomics the worker sets. Where a worker has to be blocked, the test asks
 * the kernel until it reports KERNEL_THS_WAIT, since a plain delay would not prove it. Probes and
 * signals must outlive the workers that use them, so a worker has either finished or been
 * destroyed before its probe goes away.
 */
#include "Host/kernel/Kernel.hpp"
#include "ovurcore/system/OvurMutex.hpp"
#include "ovurcore/system/Thread.hpp"
#include "ovurcore/system/Timer.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Checks cond up to 2000 times with a delay of 1 ms, so a failure takes about two seconds or more.
// The last call catches a change made during the final delay.
template <class F> bool WaitFor(F cond) {
    for (int i = 0; i < 2000; ++i) {
        if (cond())
            return true;
        // The delay also gives the processor to the worker that cond is waiting for.
        KernelDelayThreadUs(1000);
    }
    return cond();
}

class OvurThreads : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so the main thread's handle is shared by all
    // of them.
    static void SetUpTestSuite() { THREAD_init(); }
};

TEST_F(OvurThreads, RelativePrioritiesMapToKernelPriorities) {
    // From -3 to 3 the kernel priority is 100 minus the relative one, so 2 gives 98 and a lower
    // kernel number is more urgent. Values outside that range map to the neutral 100.
    const int expected[][2] = {{-3, 103}, {-2, 102}, {-1, 101}, {0, 100}, {1, 99},
                               {2, 98},   {3, 97},   {4, 100},  {-4, 100}};
    for (auto &row : expected)
        EXPECT_EQ(THREAD_kernelpriority(row[0]), row[1]) << row[0];
}

TEST_F(OvurThreads, MainThreadHandle) {
    EXPECT_EQ(s_Ps2MainThread.signature, THREAD_SIGNATURE);
    // A null handle means the main thread and THREAD_SELF the calling one; here on the main thread
    // they are the same.
    EXPECT_TRUE(THREAD_iscurrent(nullptr));
    EXPECT_TRUE(THREAD_iscurrent(THREAD_SELF));
    EXPECT_TRUE(THREAD_iscurrent(&s_Ps2MainThread));
    EXPECT_EQ(THREAD_getpriority(nullptr), 0);
    THREAD_setpriority(nullptr, 2);
    EXPECT_EQ(THREAD_getpriority(nullptr), 2);
    THREAD_setpriority(nullptr, 40); // outside -3..+3: a kernel priority
    EXPECT_EQ(THREAD_getpriority(nullptr), 40);
    // Later tests run on this same thread and expect the neutral priority.
    THREAD_setpriority(nullptr, 0);
}

// What a worker reports back. The flags and the priority start at values the test does not expect,
// so a worker that never stores them makes the test fail.
struct ThreadProbe {
    std::atomic<int> ran{0};
    std::atomic<bool> wasMain{true};
    std::atomic<bool> sawSelf{false};
    std::atomic<int> priority{0};
    SIGNAL *hold = nullptr;
};

// Raises ran last, so a test that sees ran at 1 can rely on the other fields being stored.
void ProbeEntry(void *p) {
    ThreadProbe *probe = static_cast<ThreadProbe *>(p);
    probe->wasMain = THREAD_iscurrent(nullptr);
    probe->sawSelf = THREAD_iscurrent(THREAD_SELF);
    probe->priority = THREAD_getpriority(THREAD_SELF);
    if (probe->hold)
        SIGNAL_wait(probe->hold);
    probe->ran++;
}

TEST_F(OvurThreads, CreateRunsEntryAndTheThreadDeletesItself) {
    ThreadProbe probe;
    THREAD thread{};
    // The startup record is on this stack: by the time create returns the
    // thread has copied it.
    ASSERT_EQ(THREAD_create(&thread, ProbeEntry, &probe, nullptr, 0x2000, -2), 1);
    EXPECT_EQ(thread.signature, THREAD_SIGNATURE);
    // Still the main thread here: the handle belongs to the new thread, not to the caller.
    EXPECT_FALSE(THREAD_iscurrent(&thread));
    ASSERT_TRUE(WaitFor([&] { return probe.ran == 1; }));
    EXPECT_FALSE(probe.wasMain);
    EXPECT_TRUE(probe.sawSelf);
    // The relative priority survives the trip through the kernel, where -2 is held as 102.
    EXPECT_EQ(probe.priority, -2);
    // Gone rather than dormant once entry has returned.
    EXPECT_FALSE(THREAD_waitexit(&thread, 0));
}

TEST_F(OvurThreads, DestroyEndsAWaitingThread) {
    SIGNAL hold;
    ASSERT_EQ(SIGNAL_create(&hold), 1);
    ThreadProbe probe;
    probe.hold = &hold;
    THREAD thread{};
    ASSERT_EQ(THREAD_create(&thread, ProbeEntry, &probe, nullptr, 0x2000, 0), 1);
    // Destroying must hit a thread that is really blocked, so the test first waits until the
    // kernel reports it inside SIGNAL_wait.
    ASSERT_TRUE(WaitFor([&] {
        int status = 0;
        KernelReferThreadStatus(thread.id, &status, nullptr);
        return status == KERNEL_THS_WAIT;
    }));
    THREAD_destroy(&thread);
    // A negative result means the kernel no longer knows this id.
    EXPECT_LT(KernelReferThreadStatus(thread.id, nullptr, nullptr), 0);
    // If the thread had survived, this signal would wake it and ran would become 1 within the 20
    // ms that follow.
    SIGNAL_set(&hold);
    KernelDelayThreadUs(20000);
    EXPECT_EQ(probe.ran, 0);
    SIGNAL_destroy(&hold);
}

TEST_F(OvurThreads, YieldSleepsAtLeastTheTimeAsked) {
    uint64_t t0 = KernelGetTimerSystemTime();
    THREAD_yield(20);
    uint64_t elapsed = KernelGetTimerSystemTime() - t0;
    // KERNEL_BUS_CLOCK / 1000 is the number of timer ticks in a millisecond; 19 of the 20 asked
    // for are required, which leaves one for rounding.
    EXPECT_GE(elapsed, uint64_t(KERNEL_BUS_CLOCK) / 1000 * 19);
    t0 = KernelGetTimerSystemTime();
    THREAD_yield(0); // still two horizontal blanks
    // Only one full blank period is required, because the first of the two blanks may come right
    // after the call.
    EXPECT_GE(KernelGetTimerSystemTime() - t0, uint64_t(KERNEL_BUS_CLOCK) / KERNEL_HBLANK_RATE);
}

struct SignalProbe {
    SIGNAL signal;
    std::atomic<int> passed{0};
};

// Never returns, so a test that starts it has to destroy the thread.
void SignalWaiter(void *p) {
    SignalProbe *probe = static_cast<SignalProbe *>(p);
    for (;;) {
        SIGNAL_wait(&probe->signal);
        probe->passed++;
    }
}

TEST_F(OvurThreads, RepeatedSetsBeforeAWaitCountOnce) {
    SignalProbe probe;
    ASSERT_EQ(SIGNAL_create(&probe.signal), 1);
    // Both sets come before the worker exists; they must leave one pending signal, not two.
    SIGNAL_set(&probe.signal);
    SIGNAL_set(&probe.signal);
    THREAD thread{};
    ASSERT_EQ(THREAD_create(&thread, SignalWaiter, &probe, nullptr, 0x2000, 0), 1);
    ASSERT_TRUE(WaitFor([&] {
        int status = 0;
        KernelReferThreadStatus(thread.id, &status, nullptr);
        // Needs both conditions: passed alone could be seen before the worker has reached its
        // second wait.
        return probe.passed == 1 && status == KERNEL_THS_WAIT;
    }));
    KernelDelayThreadUs(20000);
    EXPECT_EQ(probe.passed, 1); // the second wait blocks
    SIGNAL_set(&probe.signal);
    EXPECT_TRUE(WaitFor([&] { return probe.passed == 2; }));
    // The worker is waiting on this signal, so it goes first and the signal after it.
    THREAD_destroy(&thread);
    SIGNAL_destroy(&probe.signal);
}

struct MutexProbe {
    OvurSystem::Mutex mutex;
    long counter = 0; // deliberately unprotected except by the mutex
    std::atomic<int> acquired{0};
    std::atomic<int> finished{0};
};

// Adds 20000 to an unprotected counter with a separate read and write. If the mutex let two
// threads in, one of them would write back an old value and the sum would come out short.
void MutexHammer(void *p) {
    MutexProbe *probe = static_cast<MutexProbe *>(p);
    for (int i = 0; i < 20000; ++i) {
        probe->mutex.Lock();
        probe->mutex.Lock(); // recursive
        long value = probe->counter;
        // Every 256th round, 79 times in all, the thread steps aside between the read and the
        // write. 100 is the kernel priority of the relative 0 these threads are created with, so
        // the others get their turn.
        if ((i & 255) == 0)
            KernelRotateThreadReadyQueue(100); // widen the window for a lost update
        probe->counter = value + 1;
        probe->mutex.Unlock();
        probe->mutex.Unlock();
    }
    probe->finished++;
}

TEST_F(OvurThreads, MutexExcludesOtherThreads) {
    MutexProbe probe;
    ASSERT_TRUE(probe.mutex.Create());
    THREAD threads[4];
    for (THREAD &t : threads)
        ASSERT_EQ(THREAD_create(&t, MutexHammer, &probe, nullptr, 0x4000, 0), 1);
    // Gives the four threads about 20 seconds or more, so a deadlock fails the test instead of
    // hanging it.
    for (int i = 0; i < 20000 && probe.finished < 4; ++i)
        KernelDelayThreadUs(1000);
    ASSERT_EQ(probe.finished, 4);
    probe.mutex.Lock();
    // Four threads times 20000 rounds, 80000, with no update lost.
    EXPECT_EQ(probe.counter, 4 * 20000);
    probe.mutex.Unlock();
    EXPECT_EQ(probe.mutex.GetLockCount(), 0);
    probe.mutex.Destroy();
}

// Sets acquired only while it holds the mutex, so the flag shows when the lock was obtained.
void MutexTaker(void *p) {
    MutexProbe *probe = static_cast<MutexProbe *>(p);
    probe->mutex.Lock();
    probe->acquired = 1;
    probe->mutex.Unlock();
}

TEST_F(OvurThreads, RecursiveLockNeedsEveryUnlock) {
    MutexProbe probe;
    ASSERT_TRUE(probe.mutex.Create());
    probe.mutex.Lock();
    probe.mutex.Lock();
    EXPECT_EQ(probe.mutex.GetLockCount(), 2);
    THREAD thread{};
    ASSERT_EQ(THREAD_create(&thread, MutexTaker, &probe, nullptr, 0x2000, 0), 1);
    // Makes sure the taker is blocked on the mutex before the first unlock; otherwise acquired
    // could be 0 simply because it had not started.
    ASSERT_TRUE(WaitFor([&] {
        int status = 0;
        KernelReferThreadStatus(thread.id, &status, nullptr);
        return status == KERNEL_THS_WAIT;
    }));
    // Brings the count from 2 to 1, so the main thread still owns the mutex and the taker must
    // stay out.
    probe.mutex.Unlock();
    KernelDelayThreadUs(20000);
    EXPECT_EQ(probe.acquired, 0);
    probe.mutex.Unlock();
    EXPECT_TRUE(WaitFor([&] { return probe.acquired == 1; }));
    probe.mutex.Destroy();
}

TEST_F(OvurThreads, MutexWithoutSemaphoreStillExcludes) {
    // Never created: waiters poll, and the waiter count does not run away.
    MutexProbe probe;
    probe.mutex.Lock();
    THREAD thread{};
    ASSERT_EQ(THREAD_create(&thread, MutexTaker, &probe, nullptr, 0x2000, 0), 1);
    // Without a semaphore the taker may never show as waiting, so a fixed 30 ms stands in for the
    // status check of the test above.
    KernelDelayThreadUs(30000);
    EXPECT_EQ(probe.acquired, 0);
    probe.mutex.Unlock();
    EXPECT_TRUE(WaitFor([&] { return probe.acquired == 1; }));
    EXPECT_EQ(probe.mutex.GetLockCount(), 0);
}

TEST_F(OvurThreads, UnlockOfAFreeMutexIsRefused) {
    OvurSystem::Mutex mutex;
    ASSERT_TRUE(mutex.Create());
    // The count must stay at 0: if it fell to -1, the Lock below would bring it to 0 instead of 1.
    mutex.Unlock();
    EXPECT_EQ(mutex.GetLockCount(), 0);
    mutex.Lock();
    EXPECT_EQ(mutex.GetLockCount(), 1);
    mutex.Unlock();
    mutex.Destroy();
}

} // namespace
