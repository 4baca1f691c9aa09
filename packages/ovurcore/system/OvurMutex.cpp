/*
 * Takes, nests and releases the lock by editing owner, lock count and wait count in short
 * stretches with interrupts masked. A thread that finds the lock held counts itself as waiting and
 * sleeps; the last unlock takes one waiter off the count and signals. Ownership is not handed
 * over, so the woken thread competes for the lock again.
 */
#include "ovurcore/system/OvurMutex.hpp"

#include "Host/kernel/Kernel.hpp"
#include "Nokra/bDebug.hpp"

namespace OvurSystem {

Mutex::Mutex() : mData{-1, 0, 0, 0} {}

bool Mutex::Create() {
    mData.mnThreadId = 0;
    mData.mnLockCount = 0;
    mData.mnWaitCount = 0;
    mData.mSemaphore = KernelCreateSema(0, 257);
    return mData.mSemaphore >= 0;
}

void Mutex::Destroy() {
    if (mData.mSemaphore >= 0)
        KernelDeleteSema(mData.mSemaphore);
    mData.mSemaphore = -1;
}

void Mutex::Lock() {
    int self = KernelGetThreadId();
    int wasEnabled = KernelDisableInterrupts();
    if (mData.mnLockCount != 0 && mData.mnThreadId == self) {
        mData.mnLockCount++;
        if (wasEnabled)
            KernelEnableInterrupts();
        return;
    }
    // A loop, because another thread can take the lock between the signal and this thread running.
    while (mData.mnLockCount != 0) {
        mData.mnWaitCount++;
        // An unlock that comes in before the wait starts is not lost: its signal stays in the
        // semaphore.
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
    mData.mnThreadId = self;
    mData.mnLockCount = 1;
    if (wasEnabled)
        KernelEnableInterrupts();
}

void Mutex::Unlock() {
    int wasEnabled = KernelDisableInterrupts();
    // An unlock without a lock would leave the count negative for good.
    if (!bAssert(mData.mnLockCount > 0)) {
        if (wasEnabled)
            KernelEnableInterrupts();
        return;
    }
    mData.mnLockCount--;
    if (mData.mnLockCount == 0 && mData.mnWaitCount > 0) {
        // Subtracted here on the waiter's behalf, so a second unlock before that waiter runs does
        // not signal for it again.
        mData.mnWaitCount--;
        KernelEnableInterrupts();
        KernelSignalSema(mData.mSemaphore);
        if (!wasEnabled)
            KernelDisableInterrupts();
        return;
    }
    if (wasEnabled)
        KernelEnableInterrupts();
}

} // namespace OvurSystem
