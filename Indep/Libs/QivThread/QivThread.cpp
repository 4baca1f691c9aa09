/*
 * Derives a millisecond clock and sleep from the kernel's cycle timer, using a one-shot alarm to
 * wake the sleeper.
 */
#include "QivThread/QivThread.hpp"

#include "Host/kernel/Kernel.hpp"

namespace Qiv {
namespace Thread {

namespace {
constexpr uint32_t kCyclesPerMs = 147456;

void WakeAlarm(int, void *arg) {
    KernelWakeupThread(int(reinterpret_cast<intptr_t>(arg)));
}
} // namespace

uint32_t GetThreadTime() {
    return uint32_t(KernelGetTimerSystemTime() / kCyclesPerMs);
}

void ThreadSleep(uint32_t ms) {
    // Zero only yields to threads of the same priority.
    if (ms == 0) {
        int priority = 0;
        KernelReferThreadStatus(KernelGetThreadId(), nullptr, &priority);
        KernelRotateThreadReadyQueue(priority);
        return;
    }
    int self = KernelGetThreadId();
    // Widened first, since 32 bits would overflow from 29128 ms. Without an alarm nothing would
    // wake the thread, so failure returns at once.
    if (KernelSetTimerAlarm(uint64_t(ms) * kCyclesPerMs, WakeAlarm,
                            reinterpret_cast<void *>(intptr_t(self))) < 0)
        return;
    KernelSleepThread();
}

} // namespace Thread
} // namespace Qiv
