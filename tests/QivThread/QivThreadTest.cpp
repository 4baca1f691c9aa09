/*
 * Checks a recursive mutex, its deadlines and the thread clock, with kernel threads as the other
 * party. A Helper runs its body on a new thread; the body may set state to 1, Entry sets it to 2
 * once the body returns, and the test polls it through WaitState. Each test declares the Mutex
 * before its Helpers, so their destructors wait for the threads while the mutex still exists.
 */
#include "Host/kernel/Kernel.hpp"
#include "QivThread/QivMutex.hpp"
#include "QivThread/QivThread.hpp"

#include <gtest/gtest.h>

#include <atomic>

using Qiv::Thread::GetThreadTime;
using Qiv::Thread::kNoDeadline;
using Qiv::Thread::Mutex;
using Qiv::Thread::MutexParameters;
using Qiv::Thread::ThreadSleep;

namespace {

// Runs body on a kernel thread and waits for it to finish.
struct Helper {
    void (*body)(Helper *);
    Mutex *mutex;
    std::atomic<int> state{0};
    std::atomic<int> result{0};
    int holdMs = 0;
    int id = 0;

    static void Entry(void *p) {
        Helper *h = static_cast<Helper *>(p);
        h->body(h);
        // The thread is still running when it stores 2, so the destructor also polls for dormant
        // before it deletes the thread.
        h->state = 2;
    }
    void Start() {
        id = KernelCreateThread(Entry, 0x4000, 100);
        ASSERT_GT(id, 0);
        ASSERT_EQ(KernelStartThread(id, this), id);
    }
    // Up to about 20 s: a loaded machine can take seconds over the hammer.
    bool WaitState(int s) {
        for (int i = 0; i < 20000 && state < s; ++i)
            KernelDelayThreadUs(1000);
        return state >= s;
    }
    ~Helper() {
        // A thread that was never created, or that does not reach state 2 in time, is not deleted.
        if (id > 0 && WaitState(2)) {
            for (int i = 0; i < 2000; ++i) {
                int status = 0;
                KernelReferThreadStatus(id, &status, nullptr);
                if (status == KERNEL_THS_DORMANT)
                    break;
                KernelDelayThreadUs(1000);
            }
            KernelDeleteThread(id);
        }
    }
};

void HoldForAWhile(Helper *h) {
    h->mutex->Lock();
    h->state = 1;
    ThreadSleep(uint32_t(h->holdMs));
    // Set before Unlock, so whoever gets the mutex next is sure to read 1; set afterwards, the
    // check in DeadlinePassesWhileHeld could run first.
    h->result = 1; // about to let go
    h->mutex->Unlock();
}

TEST(QivThread, NullParametersWithoutDefaultsLeaveNoSemaphore) {
    Mutex plain(nullptr, false);
    EXPECT_FALSE(plain.Init(nullptr));
    MutexParameters parameters;
    EXPECT_TRUE(plain.Init(&parameters));
    EXPECT_EQ(plain.Lock(), 1);
    EXPECT_EQ(plain.Unlock(), 0);
}

TEST(QivThread, RecursiveLockCounts) {
    Mutex mutex;
    EXPECT_EQ(mutex.Lock(kNoDeadline), 1);
    // The caller already owns the mutex, so even an immediate deadline succeeds and only raises
    // the count.
    EXPECT_EQ(mutex.Lock(0), 2);
    EXPECT_EQ(mutex.Lock(GetThreadTime() + 5), 3);
    EXPECT_EQ(mutex.GetLockCount(), 3);
    EXPECT_EQ(mutex.Unlock(), 2);
    EXPECT_EQ(mutex.Unlock(), 1);
    EXPECT_EQ(mutex.Unlock(), 0);
    EXPECT_EQ(mutex.Unlock(), 0); // refused, stays 0
}

TEST(QivThread, ImmediateDeadlineOnAHeldMutex) {
    Mutex mutex;
    Helper h{HoldForAWhile, &mutex};
    h.holdMs = 100;
    h.Start();
    ASSERT_TRUE(h.WaitState(1));
    EXPECT_EQ(mutex.Lock(0), Mutex::kLockTimedOut);
    EXPECT_EQ(mutex.GetLockCount(), 1);
    ASSERT_TRUE(h.WaitState(2));
    EXPECT_EQ(mutex.Lock(0), 1);
    mutex.Unlock();
}

TEST(QivThread, DeadlinePassesWhileHeld) {
    Mutex mutex;
    Helper h{HoldForAWhile, &mutex};
    h.holdMs = 300;
    h.Start();
    ASSERT_TRUE(h.WaitState(1));
    uint32_t start = GetThreadTime();
    EXPECT_EQ(mutex.Lock(start + 5), Mutex::kLockTimedOut);
    // Unsigned subtraction keeps the elapsed time right even if the clock wraps between the two
    // readings.
    EXPECT_GE(GetThreadTime() - start, 5u);
    // Without a deadline the waiter gets it once the holder lets go.
    EXPECT_EQ(mutex.Lock(), 1);
    EXPECT_EQ(h.result.load(), 1);
    mutex.Unlock();
}

int gPlainCounter = 0;

void SharedHammer(Helper *h) {
    for (int i = 0; i < 20000; ++i) {
        h->mutex->Lock();
        // Read, pause and write are separate steps, so a second thread inside the lock would
        // overwrite an increment. The pause comes at i = 0, 256, ... 19968, 79 times a thread.
        int value = gPlainCounter;
        if ((i & 255) == 0)
            ThreadSleep(0);
        gPlainCounter = value + 1;
        h->mutex->Unlock();
    }
}

TEST(QivThread, ConcurrentIncrementsAreNotLost) {
    Mutex mutex;
    gPlainCounter = 0;
    Helper a{SharedHammer, &mutex}, b{SharedHammer, &mutex}, c{SharedHammer, &mutex};
    a.Start();
    b.Start();
    c.Start();
    ASSERT_TRUE(a.WaitState(2) && b.WaitState(2) && c.WaitState(2));
    mutex.Lock();
    EXPECT_EQ(gPlainCounter, 3 * 20000);
    mutex.Unlock();
}

TEST(QivThread, SleepAndClock) {
    uint32_t t0 = GetThreadTime();
    ThreadSleep(20);
    EXPECT_GE(GetThreadTime() - t0, 19u);
    ThreadSleep(0); // only gives way
    SUCCEED();
}

} // namespace
