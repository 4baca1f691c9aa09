#pragma once

// Stand-in for the console's EE kernel: threads, semaphores, alarms, the
// timer interrupts, interrupt masking and the cycle counter, on host threads.
// Calls that fail return a negative value, as the kernel does.

#include <cstdint>

// Thread states reported by KernelReferThreadStatus.
enum {
    KERNEL_THS_RUN = 0x01,
    KERNEL_THS_READY = 0x02,
    KERNEL_THS_WAIT = 0x04,
    KERNEL_THS_SUSPEND = 0x08,
    KERNEL_THS_DORMANT = 0x10,
};

// Interrupt causes that the stand-in raises.
enum {
    KERNEL_INTC_VBLANK_START = 2,
    KERNEL_INTC_VIF0 = 4,
    KERNEL_INTC_VIF1 = 5,
    KERNEL_INTC_TIM0 = 9,
    KERNEL_INTC_TIM1 = 10,
};

// Clock rates of the console that the stand-in reproduces.
constexpr uint32_t KERNEL_CPU_CLOCK = 294912000; // cycle counter rate
constexpr uint32_t KERNEL_BUS_CLOCK = 147456000; // timer and system time rate
constexpr uint32_t KERNEL_HBLANK_RATE = 15734;   // horizontal blanks per second
constexpr uint32_t KERNEL_MEMORY_SIZE = 32 * 1024 * 1024;

typedef void (*KernelThreadEntry)(void *arg);
typedef void (*KernelAlarmHandler)(int alarmId, void *arg);
typedef int (*KernelIntcHandler)(int cause, void *arg);

// Threads. Ids are small positive numbers; a thread not made by
// KernelCreateThread (the main thread) gets an id the first time it asks.
int KernelCreateThread(KernelThreadEntry entry, int stackSize, int priority);
int KernelStartThread(int threadId, void *arg);
int KernelDeleteThread(int threadId);    // dormant threads only
int KernelTerminateThread(int threadId); // another thread; it stops at its next kernel wait
void KernelExitDeleteThread();           // never returns
int KernelGetThreadId();
int KernelReferThreadStatus(int threadId, int *status, int *priority);
// How often the thread (0: the caller) went to sleep in a kernel wait, and
// how many of its sleeps were for a time (delays, and alarms it set to wake
// it): what tells a wait on completion from a poll.
int KernelReferThreadSleeps(int threadId, uint32_t *blocked, uint32_t *timed);
int KernelChangeThreadPriority(int threadId, int priority);
int KernelRotateThreadReadyQueue(int priority);
int KernelSleepThread();
int KernelWakeupThread(int threadId);
int KernelDelayThreadUs(uint32_t microseconds);

// Counting semaphores.
int KernelCreateSema(int initCount, int maxCount);
int KernelDeleteSema(int semaId);
int KernelSignalSema(int semaId); // fails when the count is at its maximum
int KernelWaitSema(int semaId);   // the id, or negative when the semaphore was deleted
int KernelPollSema(int semaId);
int KernelReferSemaStatus(int semaId, int *count, int *maxCount, int *waitThreads);

// One-shot alarms, run on the interrupt thread with interrupts masked.
int KernelSetAlarm(uint32_t hblanks, KernelAlarmHandler handler, void *arg);
int KernelSetTimerAlarm(uint64_t busCycles, KernelAlarmHandler handler, void *arg);
int KernelReleaseAlarm(int alarmId);

// Interrupt handlers and masking. KernelDisableInterrupts returns 1 when the
// caller had them enabled; handlers run with them disabled.
int KernelAddIntcHandler(int cause, KernelIntcHandler handler, void *arg);
int KernelRemoveIntcHandler(int cause, int handlerId);
int KernelEnableIntc(int cause);
int KernelDisableIntc(int cause);
// Raises a cause from a device: it stays pending until its handlers have run
// on the interrupt thread (at once when enabled, else when next enabled).
int KernelRaiseIntc(int cause);
bool KernelIntcPending(int cause);
// Waits until a raised cause has been taken and its handlers have returned;
// at once when the cause is not enabled. False after the timeout, or when
// called from a handler, which the interrupt thread cannot wait for.
bool KernelWaitIntcTaken(int cause, uint32_t timeoutUs);
int KernelDisableInterrupts();
void KernelEnableInterrupts();
bool KernelInInterrupt();

// EE timers 0 and 1: 16-bit counters. Mode bits 0-1 choose the clock (bus,
// bus/16, bus/256, horizontal blank), 0x40 clears the count on compare,
// 0x80 enables counting, 0x100 raises the interrupt on compare.
void KernelTimerSetMode(int timer, uint32_t mode);
void KernelTimerSetCount(int timer, uint32_t count);
void KernelTimerSetCompare(int timer, uint32_t compare);
uint32_t KernelTimerGetMode(int timer);
uint32_t KernelTimerGetCount(int timer);
uint32_t KernelTimerGetCompare(int timer);

// Time and machine.
uint32_t KernelGetCycleCount();      // wraps, KERNEL_CPU_CLOCK per second
uint64_t KernelGetTimerSystemTime(); // KERNEL_BUS_CLOCK per second since start
uint32_t KernelGetMemorySize();
bool KernelIsMappedAddress(const void *p);

// SIGINT and SIGTERM only record that the program is asked to stop; the
// main loop ends at its next pass. Installed before anything else (SDL
// leaves handlers that are already there alone).
void KernelCatchStopSignals();
// The signal that asked the program to stop, or 0.
int KernelGetStopSignal();

// Ends the program at once after flushing output; other threads may still
// hold locks, so no destructors run.
[[noreturn]] void KernelExitProgram(int status);
// With this set, a failing exit (status not 0) aborts instead, so that a
// harness watching for crashes (a fuzzer) sees the fatal stop.
void KernelSetFailureAborts(bool aborts);
