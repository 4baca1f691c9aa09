/*
 * Keeps a recursive lock as a depth count and an owner id, which Lock and Unlock change with
 * interrupts off. The semaphore is not the lock itself: threads without a deadline park on it, and
 * the Unlock that brings the depth to 0 signals it for one of them.
 */
#include "QivThread/QivMutex.hpp"

#include "Host/kernel/Kernel.hpp"
#include "Nokra/bDebug.hpp"
#include "QivThread/QivThread.hpp"

namespace Qiv {
namespace Thread {

// The -1 tells Init there is no old semaphore to delete. With null parameters and useDefaults
// false, none is created until Init is called.
Mutex::Mutex(const MutexParameters *parameters, bool useDefaults) : mData{-1, 0, 0, 0} {
    if (parameters == nullptr && useDefaults) {
        MutexParameters defaults;
        Init(&defaults);
    } else if (parameters) {
        Init(parameters);
    }
}

Mutex::~Mutex() {
    if (mData.mSemaphore >= 0)
        KernelDeleteSema(mData.mSemaphore);
}

// Resets owner, depth and waiters, so no thread may hold or wait for the mutex during the call.
bool Mutex::Init(const MutexParameters *parameters) {
    if (!parameters)
        return false;
    if (mData.mSemaphore >= 0)
        KernelDeleteSema(mData.mSemaphore);
    mData.mnThreadId = 0;
    mData.mnLockCount = 0;
    mData.mnWaitCount = 0;
    mData.mSemaphore = KernelCreateSema(0, 10000);
    return mData.mSemaphore >= 0;
}

int Mutex::Lock(uint32_t deadline) {
    int self = KernelGetThreadId();
    int wasEnabled = KernelDisableInterrupts();
    // The owner only goes deeper: its second Lock returns 2 and needs two Unlocks.
    if (mData.mnLockCount != 0 && mData.mnThreadId == self) {
        int count = ++mData.mnLockCount;
        if (wasEnabled)
            KernelEnableInterrupts();
        return count;
    }
    if (deadline == kNoDeadline) {
        // Tested again after each wake, as another thread can take the lock between the signal and
        // this thread running.
        while (mData.mnLockCount != 0) {
            mData.mnWaitCount++;
            KernelEnableInterrupts();
            bool parked = KernelWaitSema(mData.mSemaphore) >= 0;
            KernelDisableInterrupts();
            if (!parked && mData.mnWaitCount > 0) {
                // Not created: nobody will signal, so poll instead of counting up.
                mData.mnWaitCount--;
                KernelEnableInterrupts();
                KernelDelayThreadUs(1000);
                KernelDisableInterrupts();
            }
        }
    } else if (deadline == 0) {
        // Deadline 0 tries once and never waits.
        if (mData.mnLockCount != 0) {
            if (wasEnabled)
                KernelEnableInterrupts();
            return kLockTimedOut;
        }
    } else {
        // Waiters with a deadline poll instead of parking on the semaphore.
        while (mData.mnLockCount != 0 && GetThreadTime() < deadline) {
            KernelEnableInterrupts();
            ThreadSleep(1);
            KernelDisableInterrupts();
        }
        if (mData.mnLockCount != 0) {
            if (wasEnabled)
                KernelEnableInterrupts();
            return kLockTimedOut;
        }
    }
    // Interrupts have been off since the count was seen to be 0, so no other thread can claim the
    // lock in between.
    mData.mnThreadId = self;
    mData.mnLockCount = 1;
    if (wasEnabled)
        KernelEnableInterrupts();
    return 1;
}

int Mutex::Unlock() {
    int wasEnabled = KernelDisableInterrupts();
    // An unlock without a lock would leave the count negative for good.
    if (!bAssert(mData.mnLockCount > 0)) {
        if (wasEnabled)
            KernelEnableInterrupts();
        return 0;
    }
    int count = --mData.mnLockCount;
    if (count == 0 && mData.mnWaitCount > 0) {
        // The waiter is taken off here, not by itself on waking, so each signal matches one
        // counted waiter.
        mData.mnWaitCount--;
        KernelEnableInterrupts();
        KernelSignalSema(mData.mSemaphore);
        if (!wasEnabled)
            KernelDisableInterrupts();
        return count;
    }
    if (wasEnabled)
        KernelEnableInterrupts();
    return count;
}

} // namespace Thread
} // namespace Qiv
