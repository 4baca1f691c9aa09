/*
 * Runs the console kernel's threads, semaphores, alarms, timers and interrupt causes on top of
 * POSIX threads. Calls look up a slot in the fixed tables of one global state under KernelLock,
 * change it and wake whoever may wait for it; a blocked thread sleeps on its own slot's condition
 * and checks its state again after waking. One interrupt thread, started on first need, scans
 * timers, alarms and raised causes and calls their handlers with the kernel lock released but the
 * interrupt lock held. Where both locks are needed, the interrupt lock comes first; taking it
 * under KernelLock could deadlock.
 */
#include "Host/kernel/Kernel.hpp"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <csignal>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

// Everything lives in fixed tables guarded by one lock: host threads must not
// allocate through the game's pools, and the kernel keeps no heap either.

namespace {

constexpr int kMaxThreads = 256;
constexpr int kMaxSemas = 256;
constexpr int kMaxAlarms = 64;
constexpr int kMaxIntcHandlers = 32;
constexpr int kMinHostStack = 256 * 1024;
constexpr int64_t kNsPerSecond = 1000000000;

// One slot of the thread table; its id is the index plus 1, so 0 can mean no thread. A slot in use
// with `started` false is dormant: newly created, returned from its entry, or terminated. It can
// be started again.
struct HostThread {
    bool inUse;
    bool started; // has a host thread behind it
    bool waiting; // blocked in a kernel wait
    bool foreign; // not created through KernelCreateThread
    bool cancelled;
    int priority;
    int stackSize;
    // Wakeups not yet used up by a sleep: after two early wakeups the next two sleeps return at
    // once.
    int wakeups;
    uint32_t blocked; // kernel waits that put it to sleep
    uint32_t timed;   // sleeps for a time: delays and alarms it set
    // Rises when the slot is handed out and when its thread is terminated. A host thread keeps the
    // value it began with, and a mismatch tells it that the slot is no longer its own.
    uint32_t generation;
    // What its kernel wait is for: a semaphore (its id), an interrupt's
    // handlers, or neither (a sleep, a delay). Only what it waits for wakes it.
    int waitSema;
    bool waitIntc;
    KernelThreadEntry entry;
    void *arg;
    pthread_t handle;
};

struct HostSema {
    bool inUse;
    int count;
    int maxCount;
    int waiters;
    // Rises on creation and on deletion, so a waiter notices that its semaphore is gone even if
    // the slot was given out again before it woke.
    uint32_t generation;
};

struct HostAlarm {
    bool inUse;
    // Absolute time on the HostNow clock, in nanoseconds.
    int64_t due;
    KernelAlarmHandler handler;
    void *arg;
};

struct HostIntcHandler {
    bool inUse;
    int cause;
    KernelIntcHandler handler;
    void *arg;
};

// No counter ticks here: the count is worked out from the time since `countBase` and the rate that
// `mode` selects, so setting the count means moving the base.
struct HostTimer {
    uint32_t mode;
    uint32_t compare;
    int64_t countBase; // host time at which the count was 0
};

struct KernelState {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t changed = PTHREAD_COND_INITIALIZER; // for a waiter without a thread slot
    // One per thread slot, kept across the slot's reuse: a terminated
    // thread may still be leaving its wait.
    pthread_cond_t wake[kMaxThreads] = {};
    pthread_cond_t interrupt = PTHREAD_COND_INITIALIZER;  // the interrupt thread's schedule changed
    // Lies outside the kernel lock because handlers run while it is held and take the kernel lock
    // themselves.
    pthread_mutex_t intrLock = PTHREAD_MUTEX_INITIALIZER; // held while interrupts are masked
    bool ready = false;
    bool interruptThreadRunning = false;
    int64_t epoch = 0;
    HostThread threads[kMaxThreads]{};
    HostSema semas[kMaxSemas]{};
    HostAlarm alarms[kMaxAlarms]{};
    HostIntcHandler handlers[kMaxIntcHandlers]{};
    bool intcEnabled[32]{};
    uint32_t intcPending = 0;   // raised by devices, not yet taken
    uint32_t intcInService = 0; // taken, handlers still running
    HostTimer timers[2]{};
};

// Constant-initialised, so it is usable from any static constructor.
constinit KernelState gKernel;
pthread_once_t gKernelOnce = PTHREAD_ONCE_INIT;
pthread_key_t gForeignThreadKey;

// The calling host thread's own id and the generation it was given; 0 until it has a slot.
thread_local int tThreadId = 0;
thread_local uint32_t tThreadGeneration = 0;
thread_local bool tInterruptsMasked = false;
thread_local bool tInInterrupt = false;

int64_t HostNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

timespec ToTimespec(int64_t ns) {
    timespec ts;
    ts.tv_sec = time_t(ns / kNsPerSecond);
    ts.tv_nsec = long(ns % kNsPerSecond);
    return ts;
}

// Timed waits measure against the realtime clock by default, but the deadlines here come from
// HostNow. Without the monotonic clock attribute a deadline would be compared with the wrong clock
// and mean a different moment.
void InitCondition(pthread_cond_t *cond) {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(cond, &attr);
    pthread_condattr_destroy(&attr);
}

void ForeignThreadExit(void *p);

void KernelSetUp() {
    InitCondition(&gKernel.changed);
    InitCondition(&gKernel.interrupt);
    for (pthread_cond_t &c : gKernel.wake)
        InitCondition(&c);
    pthread_key_create(&gForeignThreadKey, ForeignThreadExit);
    gKernel.epoch = HostNow();
    gKernel.ready = true;
}

void EnsureKernel() {
    pthread_once(&gKernelOnce, KernelSetUp);
}

// Holds the kernel lock; also releases it when a cancelled thread unwinds.
class KernelLock {
public:
    KernelLock() {
        EnsureKernel();
        pthread_mutex_lock(&gKernel.lock);
    }
    ~KernelLock() { pthread_mutex_unlock(&gKernel.lock); }
    KernelLock(const KernelLock &) = delete;
    KernelLock &operator=(const KernelLock &) = delete;
};

HostThread *FindThread(int threadId) {
    if (threadId < 1 || threadId > kMaxThreads)
        return nullptr;
    HostThread *t = &gKernel.threads[threadId - 1];
    return t->inUse ? t : nullptr;
}

HostSema *FindSema(int semaId) {
    if (semaId < 1 || semaId > kMaxSemas)
        return nullptr;
    HostSema *s = &gKernel.semas[semaId - 1];
    return s->inUse ? s : nullptr;
}

// Takes the lowest free slot and clears what its last thread left, wakeups included, but carries
// the generation on, so a late host thread of the old owner does not match the new one. Returns -1
// when the table is full.
int AllocThreadLocked() {
    for (int i = 0; i < kMaxThreads; ++i) {
        HostThread &t = gKernel.threads[i];
        if (!t.inUse) {
            uint32_t generation = t.generation + 1;
            t = HostThread{};
            t.inUse = true;
            t.generation = generation;
            return i + 1;
        }
    }
    return -1;
}

// The start record travels in the argument itself so no memory is taken.
void *PackStart(int id, uint32_t generation) {
    // The generation fills the upper 32 bits and the id the lower 32, which needs 64-bit pointers:
    // id 5 with generation 2 becomes 0x0000000200000005. As ids start at 1 the value is not null,
    // and a thread key's destructor runs only for a value that is not null.
    return reinterpret_cast<void *>((uintptr_t(generation) << 32) | uintptr_t(uint32_t(id)));
}

// Gives a host thread that the kernel did not start a slot on its first call. With a full table it
// returns -1; such a thread can still wait, but on the shared `changed` condition.
int CurrentThreadLocked() {
    if (tThreadId == 0) {
        int id = AllocThreadLocked();
        if (id < 0)
            return -1;
        HostThread &t = gKernel.threads[id - 1];
        t.started = true;
        t.foreign = true;
        t.priority = 0;
        t.handle = pthread_self();
        tThreadId = id;
        tThreadGeneration = t.generation;
        // Its slot is freed when the host thread ends.
        pthread_setspecific(gForeignThreadKey, PackStart(id, t.generation));
    }
    return tThreadId;
}

// Runs as the thread key's destructor when a foreign host thread ends. The id and generation must
// both match before the slot is freed, or a later owner could lose it.
void ForeignThreadExit(void *p) {
    int id = int(uint32_t(reinterpret_cast<uintptr_t>(p)));
    uint32_t generation = uint32_t(reinterpret_cast<uintptr_t>(p) >> 32);
    KernelLock lock;
    HostThread *t = FindThread(id);
    if (t && t->foreign && t->generation == generation)
        t->inUse = false;
}

// A terminated thread leaves at its next kernel wait, so it never dies
// holding a lock of the game. Called with the kernel lock held.
void LeaveIfTerminatedLocked(int self) {
    if (self <= 0 || self > kMaxThreads)
        return;
    const HostThread &t = gKernel.threads[self - 1];
    // The slot may already belong to another thread, so `inUse` alone proves nothing; the
    // generation decides.
    if (!t.inUse || t.generation != tThreadGeneration) {
        tThreadId = 0;
        pthread_exit(nullptr); // unwinding releases the kernel lock
    }
}

// Waits for what the thread's wait is for (`sema`, `intc`) to change, or
// until `due`. The caller checks its condition again.
void WaitChangedLocked(int self, const int64_t *due, int sema = 0, bool intc = false) {
    // Checked before sleeping as well: a termination that came earlier has already sent its wake,
    // and the thread would sleep on with nothing left to wake it.
    LeaveIfTerminatedLocked(self);
    HostThread *t = FindThread(self);
    pthread_cond_t *cond = &gKernel.changed;
    if (t) {
        t->waiting = true;
        t->blocked++;
        t->waitSema = sema;
        t->waitIntc = intc;
        cond = &gKernel.wake[t - gKernel.threads];
    }
    if (due) {
        timespec ts = ToTimespec(*due);
        pthread_cond_timedwait(cond, &gKernel.lock, &ts);
    } else {
        pthread_cond_wait(cond, &gKernel.lock);
    }
    // Must come before the slot is touched again, since a terminated thread would otherwise clear
    // the wait flags of the slot's next owner.
    LeaveIfTerminatedLocked(self);
    // The lock was released during the wait, so the slot is looked up afresh.
    t = FindThread(self);
    if (t) {
        t->waiting = false;
        t->waitSema = 0;
        t->waitIntc = false;
    }
}

void WakeThreadLocked(const HostThread *t) {
    // Broadcast rather than signal: a terminated thread still leaving and the slot's new owner can
    // both be waiting on this condition, and a single signal might reach only the former.
    pthread_cond_broadcast(&gKernel.wake[t - gKernel.threads]);
}

// Wakes the waiting threads `which` picks (every one when it is null).
template <class Which> void WakeWaitersLocked(Which which) {
    for (const HostThread &t : gKernel.threads)
        if (t.inUse && t.waiting && which(t))
            WakeThreadLocked(&t);
    // A waiter without a slot has no record of what it waits for, so it is woken on each call and
    // sorts it out by checking its own condition.
    pthread_cond_broadcast(&gKernel.changed);
}

void WakeAllLocked() {
    WakeWaitersLocked([](const HostThread &) { return true; });
}

void *HostThreadBody(void *p) {
    int id = int(uint32_t(reinterpret_cast<uintptr_t>(p)));
    uint32_t generation = uint32_t(reinterpret_cast<uintptr_t>(p) >> 32);
    KernelThreadEntry entry = nullptr;
    void *arg = nullptr;
    // Host cancellation stays off; a thread is ended through its generation, at a kernel wait.
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    {
        KernelLock lock;
        HostThread &t = gKernel.threads[id - 1];
        if (!t.inUse || t.generation != generation)
            return nullptr; // terminated before it ran
        entry = t.entry;
        arg = t.arg;
        tThreadId = id;
        tThreadGeneration = generation;
    }
    entry(arg);
    {
        KernelLock lock;
        HostThread &t = gKernel.threads[id - 1];
        // Only the thread that still owns the slot marks it dormant. The slot stays in use until
        // it is deleted, so the same id can be started again.
        if (t.inUse && t.generation == generation) {
            t.started = false;
            t.waiting = false;
        }
        WakeAllLocked();
    }
    return nullptr;
}

// The low two mode bits choose the counting rate: 0 the bus clock, 1 a sixteenth of it, 2 a 256th,
// 3 the horizontal blanking rate.
int ClockRate(uint32_t mode) {
    switch (mode & 3) {
    case 0:
        return int(KERNEL_BUS_CLOCK);
    case 1:
        return int(KERNEL_BUS_CLOCK / 16);
    case 2:
        return int(KERNEL_BUS_CLOCK / 256);
    default:
        return int(KERNEL_HBLANK_RATE);
    }
}

int64_t CountsToNs(int64_t counts, uint32_t mode) {
    return counts * kNsPerSecond / ClockRate(mode);
}

// Both bits of 0x180 must be set and the timer's cause enabled. A mode of 0x80 alone gives a
// readable count but no interrupt.
bool TimerInterruptArmed(int timer) {
    const HostTimer &tm = gKernel.timers[timer];
    return (tm.mode & 0x180) == 0x180 && gKernel.intcEnabled[KERNEL_INTC_TIM0 + timer];
}

// Calls the handlers of a cause in slot order. Each slot is copied out under the lock just before
// its call, so a handler may add or remove handlers, itself included, and the slots after it are
// seen as they then stand.
void RunHandlers(int cause) {
    // Handlers are called without the kernel lock so they can use the kernel.
    for (int i = 0; i < kMaxIntcHandlers; ++i) {
        KernelIntcHandler handler = nullptr;
        void *arg = nullptr;
        {
            KernelLock lock;
            // Checked again here: the cause may have been switched off meanwhile.
            if (gKernel.handlers[i].inUse && gKernel.handlers[i].cause == cause &&
                gKernel.intcEnabled[cause]) {
                handler = gKernel.handlers[i].handler;
                arg = gKernel.handlers[i].arg;
            }
        }
        if (handler)
            handler(cause, arg);
    }
}

void *InterruptThreadBody(void *) {
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    // Marks this thread for good, so a handler's KernelEnableInterrupts does nothing and
    // KernelWaitIntcTaken does not wait for the very thread it runs on.
    tInInterrupt = true;
    for (;;) {
        int fireTimer = -1;
        int fireAlarm = -1;
        int fireCause = -1;
        KernelAlarmHandler alarmHandler = nullptr;
        void *alarmArg = nullptr;
        {
            KernelLock lock;
            // Looks for one event per pass, timers first, then alarms, then raised causes, and
            // sleeps only when none is due. The lock is held from the scan into the wait, so a
            // change signalled in between is not missed.
            for (;;) {
                int64_t now = HostNow();
                // With nothing due sooner the thread still looks again after a second.
                int64_t next = now + kNsPerSecond;
                for (int timer = 0; timer < 2 && fireTimer < 0; ++timer) {
                    if (!TimerInterruptArmed(timer))
                        continue;
                    HostTimer &tm = gKernel.timers[timer];
                    int64_t due = tm.countBase + CountsToNs(tm.compare & 0xFFFF, tm.mode);
                    if (due <= now) {
                        // The base moves on from its old value, not from `now`, so a late wake
                        // does not shift the later interrupts. With compare 1000 the next one
                        // comes 1000 counts on when mode bit 0x40 is set, and 65536 counts on when
                        // it is clear.
                        fireTimer = timer;
                        // Without a reset by the handler the counter runs on and wraps.
                        tm.countBase += (tm.mode & 0x40) ? CountsToNs(tm.compare & 0xFFFF, tm.mode)
                                                         : CountsToNs(65536, tm.mode);
                    } else if (due < next) {
                        next = due;
                    }
                }
                if (fireTimer >= 0)
                    break;
                for (int i = 0; i < kMaxAlarms; ++i) {
                    HostAlarm &a = gKernel.alarms[i];
                    if (!a.inUse)
                        continue;
                    if (a.due <= now) {
                        fireAlarm = i + 1;
                        alarmHandler = a.handler;
                        alarmArg = a.arg;
                        // An alarm fires once. Its slot is freed before the handler runs, so the
                        // handler can set a new alarm even when the table was full.
                        a.inUse = false;
                        break;
                    }
                    if (a.due < next)
                        next = a.due;
                }
                if (fireAlarm > 0)
                    break;
                for (int cause = 0; cause < 32; ++cause) {
                    // A cause whose handlers still run on a waiter is not
                    // taken twice: its end clearing the in-service bit would
                    // hide the second taking from those waiting for it.
                    if ((gKernel.intcPending >> cause & 1u) && gKernel.intcEnabled[cause] &&
                        !(gKernel.intcInService >> cause & 1u)) {
                        // A raise while the handlers run makes the cause
                        // pending again.
                        fireCause = cause;
                        gKernel.intcPending &= ~(1u << cause);
                        gKernel.intcInService |= 1u << cause;
                        break;
                    }
                }
                if (fireCause >= 0)
                    break;
                timespec ts = ToTimespec(next);
                pthread_cond_timedwait(&gKernel.interrupt, &gKernel.lock, &ts);
            }
        }
        // Waits here while some thread has interrupts masked. The kernel lock has been released by
        // now; holding it would stop the masking thread at its next kernel call, before it could
        // unmask.
        pthread_mutex_lock(&gKernel.intrLock);
        // Makes KernelDisableInterrupts in a handler return 0 instead of locking the mutex its own
        // thread already holds.
        tInterruptsMasked = true;
        if (fireTimer >= 0)
            RunHandlers(KERNEL_INTC_TIM0 + fireTimer);
        else if (alarmHandler)
            alarmHandler(fireAlarm, alarmArg);
        else if (fireCause >= 0)
            RunHandlers(fireCause);
        tInterruptsMasked = false;
        if (fireCause >= 0) {
            KernelLock lock;
            // Cleared only after the last handler has returned, since KernelIntcPending and
            // KernelWaitIntcTaken take this bit to mean that handlers are still running.
            gKernel.intcInService &= ~(1u << fireCause);
            WakeWaitersLocked([](const HostThread &t) { return t.waitIntc; });
        }
        pthread_mutex_unlock(&gKernel.intrLock);
    }
    return nullptr;
}

// The flag is set only if the thread could be created, so after a failure the next call that needs
// it tries again.
void EnsureInterruptThreadLocked() {
    if (gKernel.interruptThreadRunning)
        return;
    pthread_t handle;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (pthread_create(&handle, &attr, InterruptThreadBody, nullptr) == 0)
        gKernel.interruptThreadRunning = true;
    pthread_attr_destroy(&attr);
}

// Takes the first free slot and returns its index plus 1, or -1 with a null handler or a full
// table. The signal makes the interrupt thread scan again, as the new alarm may be due before the
// time it sleeps until.
int SetAlarmAt(int64_t due, KernelAlarmHandler handler, void *arg) {
    if (!handler)
        return -1;
    KernelLock lock;
    if (HostThread *t = FindThread(CurrentThreadLocked()))
        t->timed++;
    for (int i = 0; i < kMaxAlarms; ++i) {
        HostAlarm &a = gKernel.alarms[i];
        if (!a.inUse) {
            a = HostAlarm{true, due, handler, arg};
            EnsureInterruptThreadLocked();
            pthread_cond_signal(&gKernel.interrupt);
            return i + 1;
        }
    }
    return -1;
}

} // namespace

// Only reserves and fills a slot; no host thread exists until KernelStartThread.
int KernelCreateThread(KernelThreadEntry entry, int stackSize, int priority) {
    if (!entry)
        return -1;
    KernelLock lock;
    int id = AllocThreadLocked();
    if (id < 0)
        return -1;
    HostThread &t = gKernel.threads[id - 1];
    t.entry = entry;
    t.priority = priority;
    t.stackSize = stackSize;
    return id;
}

int KernelStartThread(int threadId, void *arg) {
    KernelLock lock;
    HostThread *t = FindThread(threadId);
    if (!t || t->started || t->foreign)
        return -1;
    // The console stack is not used: host code needs more room than the game
    // gave its threads.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // The requested size counts only above the minimum: 64 KiB becomes 256 KiB, while 1 MiB stays
    // as it is.
    pthread_attr_setstacksize(&attr, size_t(t->stackSize > kMinHostStack ? t->stackSize : kMinHostStack));
    t->arg = arg;
    t->cancelled = false;
    // The kernel lock is held across the creation, so the new thread stops at its first KernelLock
    // until `handle` and `started` are set.
    int rc = pthread_create(&t->handle, &attr, HostThreadBody, PackStart(threadId, t->generation));
    pthread_attr_destroy(&attr);
    if (rc != 0)
        return -1;
    t->started = true;
    return threadId;
}

int KernelDeleteThread(int threadId) {
    KernelLock lock;
    HostThread *t = FindThread(threadId);
    if (!t || threadId == tThreadId || t->foreign)
        return -1;
    // A running thread must be terminated first. One that returned from its entry is no longer
    // `started` and can be deleted directly.
    if (t->started && !t->cancelled)
        return -1;
    t->inUse = false;
    return threadId;
}

// Does not stop the host thread on the spot: it goes on running until it reaches a kernel wait.
// The slot is dormant at once and may be deleted or started again before that, as the old host
// thread no longer matches its generation.
int KernelTerminateThread(int threadId) {
    KernelLock lock;
    HostThread *t = FindThread(threadId);
    if (!t || threadId == tThreadId || t->foreign || !t->started)
        return -1;
    // The host thread sees the new generation at its next kernel wait and
    // leaves; its own exit path then no longer touches the slot.
    t->cancelled = true;
    t->generation++;
    WakeThreadLocked(t);
    t->started = false;
    t->waiting = false;
    return threadId;
}

// Ends the calling thread and frees its slot in one step. A foreign thread's slot is left to
// ForeignThreadExit, which pthread_exit triggers through the thread key.
void KernelExitDeleteThread() {
    {
        KernelLock lock;
        HostThread *t = FindThread(tThreadId);
        if (t && !t->foreign)
            t->inUse = false;
        WakeAllLocked();
    }
    tThreadId = 0;
    pthread_exit(nullptr);
}

int KernelGetThreadId() {
    KernelLock lock;
    return CurrentThreadLocked();
}

int KernelReferThreadStatus(int threadId, int *status, int *priority) {
    KernelLock lock;
    HostThread *t = FindThread(threadId);
    if (!t)
        return -1;
    // Only the caller itself is reported as running; another started thread is waiting or ready,
    // whatever the host is doing with it. An id of 0 does not stand for the caller here and gives
    // -1.
    int s = KERNEL_THS_DORMANT;
    if (t->started)
        s = t->waiting ? KERNEL_THS_WAIT : (threadId == tThreadId ? KERNEL_THS_RUN : KERNEL_THS_READY);
    if (status)
        *status = s;
    if (priority)
        *priority = t->priority;
    return threadId;
}

// Reports how often a thread was put to sleep by a kernel wait and how often it set a delay or an
// alarm. Both only count up from the slot's allocation, so a caller compares two readings. An id
// of 0 means the caller.
int KernelReferThreadSleeps(int threadId, uint32_t *blocked, uint32_t *timed) {
    KernelLock lock;
    if (threadId == 0)
        threadId = CurrentThreadLocked();
    HostThread *t = FindThread(threadId);
    if (!t)
        return -1;
    if (blocked)
        *blocked = t->blocked;
    if (timed)
        *timed = t->timed;
    return threadId;
}

int KernelChangeThreadPriority(int threadId, int priority) {
    KernelLock lock;
    if (threadId == 0)
        threadId = CurrentThreadLocked();
    HostThread *t = FindThread(threadId);
    if (!t)
        return -1;
    int old = t->priority;
    t->priority = priority; // recorded only; the host schedules its threads
    return old;
}

int KernelRotateThreadReadyQueue(int) {
    sched_yield();
    return 0;
}

int KernelSleepThread() {
    KernelLock lock;
    int self = CurrentThreadLocked();
    HostThread *t = FindThread(self);
    if (!t)
        return -1;
    // The loop is needed because a wake alone proves nothing: conditions can wake spuriously, and
    // WakeAllLocked reaches sleepers too. Only a counted wakeup ends the sleep.
    while ((t = FindThread(self)) != nullptr && t->wakeups == 0)
        WaitChangedLocked(self, nullptr);
    if (t)
        t->wakeups--;
    return self;
}

int KernelWakeupThread(int threadId) {
    KernelLock lock;
    HostThread *t = FindThread(threadId);
    if (!t)
        return -1;
    // Counted even when the thread is not asleep, so a wakeup that comes just before the sleep is
    // not lost.
    t->wakeups++;
    WakeThreadLocked(t);
    return threadId;
}

int KernelDelayThreadUs(uint32_t microseconds) {
    KernelLock lock;
    int self = CurrentThreadLocked();
    if (HostThread *t = FindThread(self))
        t->timed++;
    // The deadline is fixed once, so being woken early does not lengthen the delay. A wakeup that
    // arrives meanwhile stays counted for a later sleep, and a delay of 0 returns without waiting.
    int64_t due = HostNow() + int64_t(microseconds) * 1000;
    while (HostNow() < due)
        WaitChangedLocked(self, &due);
    return 0;
}

int KernelCreateSema(int initCount, int maxCount) {
    if (maxCount < 1 || initCount < 0 || initCount > maxCount)
        return -1;
    KernelLock lock;
    for (int i = 0; i < kMaxSemas; ++i) {
        HostSema &s = gKernel.semas[i];
        if (!s.inUse) {
            s = HostSema{true, initCount, maxCount, 0, s.generation + 1};
            return i + 1;
        }
    }
    return -1;
}

int KernelDeleteSema(int semaId) {
    KernelLock lock;
    HostSema *s = FindSema(semaId);
    if (!s)
        return -1;
    s->inUse = false;
    // Waiters see the changed generation and return -1, instead of taking a count from a semaphore
    // created later in this slot.
    s->generation++;
    WakeWaitersLocked([semaId](const HostThread &t) { return t.waitSema == semaId; });
    return semaId;
}

int KernelSignalSema(int semaId) {
    KernelLock lock;
    HostSema *s = FindSema(semaId);
    // A semaphore at its maximum refuses the signal and stays as it is.
    if (!s || s->count >= s->maxCount)
        return -1;
    s->count++;
    // Wakes each waiter of this semaphore though only one count was added: the first to get the
    // lock takes it, and the others find 0 and sleep again.
    if (s->waiters > 0)
        WakeWaitersLocked([semaId](const HostThread &t) { return t.waitSema == semaId; });
    return semaId;
}

int KernelWaitSema(int semaId) {
    KernelLock lock;
    int self = CurrentThreadLocked();
    HostSema *s = FindSema(semaId);
    if (!s)
        return -1;
    // Counts the waiter for as long as it waits, also when it is terminated.
    struct Waiter {
        HostSema *s;
        uint32_t generation;
        explicit Waiter(HostSema *sema) : s(sema), generation(sema->generation) { s->waiters++; }
        // Declared after the lock, so it is destroyed first and the counter changes under the
        // lock, also when a terminated thread unwinds. After a deletion the generation differs and
        // the counter, perhaps a new semaphore's, is left alone.
        ~Waiter() {
            if (s->generation == generation)
                s->waiters--;
        }
    } waiter(s);
    while (s->inUse && s->generation == waiter.generation && s->count == 0)
        WaitChangedLocked(self, nullptr, semaId);
    if (!s->inUse || s->generation != waiter.generation)
        return -1;
    s->count--;
    return semaId;
}

int KernelPollSema(int semaId) {
    KernelLock lock;
    HostSema *s = FindSema(semaId);
    if (!s || s->count == 0)
        return -1;
    s->count--;
    return semaId;
}

int KernelReferSemaStatus(int semaId, int *count, int *maxCount, int *waitThreads) {
    KernelLock lock;
    HostSema *s = FindSema(semaId);
    if (!s)
        return -1;
    if (count)
        *count = s->count;
    if (maxCount)
        *maxCount = s->maxCount;
    if (waitThreads)
        *waitThreads = s->waiters;
    return semaId;
}

int KernelSetAlarm(uint32_t hblanks, KernelAlarmHandler handler, void *arg) {
    EnsureKernel();
    // The largest count, about 4.3e9, times 1e9 gives about 4.3e18, which still fits in int64_t.
    return SetAlarmAt(HostNow() + int64_t(hblanks) * kNsPerSecond / KERNEL_HBLANK_RATE, handler, arg);
}

int KernelSetTimerAlarm(uint64_t busCycles, KernelAlarmHandler handler, void *arg) {
    EnsureKernel();
    // Longer than a day is no alarm anyone waits for; keeps the sum in range.
    if (busCycles > uint64_t(KERNEL_BUS_CLOCK) * 86400)
        return -1;
    // Dividing by the bus clock in whole megahertz gives microseconds; multiplying by 1000 first
    // turns that into nanoseconds without losing the fraction.
    return SetAlarmAt(HostNow() + int64_t(busCycles) * 1000 / (KERNEL_BUS_CLOCK / 1000000), handler, arg);
}

int KernelReleaseAlarm(int alarmId) {
    KernelLock lock;
    if (alarmId < 1 || alarmId > kMaxAlarms || !gKernel.alarms[alarmId - 1].inUse)
        return -1;
    // No signal is needed: at worst the interrupt thread wakes at the old time, finds nothing due
    // and sleeps again.
    gKernel.alarms[alarmId - 1].inUse = false;
    return alarmId;
}

// Registers the handler only; it is not called until the cause is also enabled.
int KernelAddIntcHandler(int cause, KernelIntcHandler handler, void *arg) {
    if (!handler || cause < 0 || cause >= 32)
        return -1;
    KernelLock lock;
    for (int i = 0; i < kMaxIntcHandlers; ++i) {
        HostIntcHandler &h = gKernel.handlers[i];
        if (!h.inUse) {
            h = HostIntcHandler{true, cause, handler, arg};
            return i + 1;
        }
    }
    return -1;
}

int KernelRemoveIntcHandler(int cause, int handlerId) {
    KernelLock lock;
    if (handlerId < 1 || handlerId > kMaxIntcHandlers)
        return -1;
    HostIntcHandler &h = gKernel.handlers[handlerId - 1];
    if (!h.inUse || h.cause != cause)
        return -1;
    h.inUse = false;
    return 0;
}

int KernelEnableIntc(int cause) {
    if (cause < 0 || cause >= 32)
        return -1;
    KernelLock lock;
    int was = gKernel.intcEnabled[cause];
    // A cause raised while it was disabled is still pending, so the signal lets the interrupt
    // thread take it now.
    gKernel.intcEnabled[cause] = true;
    EnsureInterruptThreadLocked();
    pthread_cond_signal(&gKernel.interrupt);
    return was ? 0 : 1;
}

int KernelDisableIntc(int cause) {
    if (cause < 0 || cause >= 32)
        return -1;
    KernelLock lock;
    int was = gKernel.intcEnabled[cause];
    gKernel.intcEnabled[cause] = false;
    return was ? 1 : 0;
}

int KernelRaiseIntc(int cause) {
    if (cause < 0 || cause >= 32)
        return -1;
    KernelLock lock;
    // One bit per cause, so raises are not counted: raising cause 3 twice before it is taken sets
    // 0x8 once and runs its handlers once.
    gKernel.intcPending |= 1u << cause;
    EnsureInterruptThreadLocked();
    pthread_cond_signal(&gKernel.interrupt);
    return 0;
}

bool KernelIntcPending(int cause) {
    if (cause < 0 || cause >= 32)
        return false;
    KernelLock lock;
    // Pending until its handlers have returned, so a device can tell that
    // the interrupt was taken.
    return ((gKernel.intcPending | gKernel.intcInService) >> cause & 1u) != 0;
}

// Returns true once the cause is neither pending nor in service, or is disabled, and false on
// timeout or inside a handler. A timeout of 0 only checks. The deadline is not looked at while
// this thread runs the handlers itself.
bool KernelWaitIntcTaken(int cause, uint32_t timeoutUs) {
    if (cause < 0 || cause >= 32)
        return true;
    const uint32_t bit = 1u << cause;
    const int64_t due = HostNow() + int64_t(timeoutUs) * 1000;
    for (;;) {
        {
            KernelLock lock;
            const int self = CurrentThreadLocked();
            if (!gKernel.intcEnabled[cause] || !((gKernel.intcPending | gKernel.intcInService) & bit))
                return true;
            // A handler cannot wait for the interrupt thread it runs on.
            if (tInInterrupt || HostNow() >= due)
                return false;
            // Sleeps when it cannot take the cause: a masked thread already holds the interrupt
            // lock and would block on itself, and a cause in service is being handled by another
            // thread.
            if (tInterruptsMasked || !(gKernel.intcPending & bit) || (gKernel.intcInService & bit)) {
                // The handlers' end wakes the threads waiting for one.
                WaitChangedLocked(self, &due, 0, true);
                continue;
            }
            // Not taken yet: the waiter runs the handlers itself, as the
            // interrupt thread would, rather than wait for it to be scheduled.
            gKernel.intcPending &= ~bit;
            // Moved from pending to in service under one hold of the lock, so the interrupt thread
            // cannot take the same raise as well.
            gKernel.intcInService |= bit;
        }
        pthread_mutex_lock(&gKernel.intrLock);
        tInInterrupt = true;
        tInterruptsMasked = true;
        RunHandlers(cause);
        tInterruptsMasked = false;
        tInInterrupt = false;
        {
            KernelLock lock;
            gKernel.intcInService &= ~bit;
            WakeWaitersLocked([](const HostThread &t) { return t.waitIntc; });
            // Raised again while it ran: the interrupt thread may take it now.
            if (gKernel.intcPending & bit)
                pthread_cond_signal(&gKernel.interrupt);
        }
        pthread_mutex_unlock(&gKernel.intrLock);
    }
}

// Holds back handlers by keeping the interrupt lock, which also shuts out other threads that want
// to mask. Returns 1 if this call did the masking and 0 if it was already done. Calls do not nest:
// after two disables a single enable unmasks.
int KernelDisableInterrupts() {
    EnsureKernel();
    if (tInterruptsMasked)
        return 0;
    pthread_mutex_lock(&gKernel.intrLock);
    tInterruptsMasked = true;
    return 1;
}

void KernelEnableInterrupts() {
    // Handlers run masked until they return.
    if (!tInterruptsMasked || tInInterrupt)
        return;
    // The flag is this thread's own, so only the thread that took the lock gets here to release
    // it.
    tInterruptsMasked = false;
    pthread_mutex_unlock(&gKernel.intrLock);
}

bool KernelInInterrupt() {
    return tInInterrupt;
}

void KernelTimerSetMode(int timer, uint32_t mode) {
    if (timer < 0 || timer > 1)
        return;
    KernelLock lock;
    HostTimer &tm = gKernel.timers[timer];
    // Keep the count where it is when only the clock changes.
    int64_t now = HostNow();
    // A timer whose old mode was 0 starts from 0. Otherwise the count is worked out at the old
    // rate, then the base is placed so that the new rate gives the same count.
    int64_t counts = tm.mode ? (now - tm.countBase) * ClockRate(tm.mode) / kNsPerSecond : 0;
    tm.mode = mode & 0x3FF;
    tm.countBase = now - CountsToNs(counts & 0xFFFF, tm.mode);
    pthread_cond_signal(&gKernel.interrupt);
}

void KernelTimerSetCount(int timer, uint32_t count) {
    if (timer < 0 || timer > 1)
        return;
    KernelLock lock;
    HostTimer &tm = gKernel.timers[timer];
    tm.countBase = HostNow() - CountsToNs(count & 0xFFFF, tm.mode);
    pthread_cond_signal(&gKernel.interrupt);
}

void KernelTimerSetCompare(int timer, uint32_t compare) {
    if (timer < 0 || timer > 1)
        return;
    KernelLock lock;
    gKernel.timers[timer].compare = compare & 0xFFFF;
    pthread_cond_signal(&gKernel.interrupt);
}

uint32_t KernelTimerGetMode(int timer) {
    if (timer < 0 || timer > 1)
        return 0;
    KernelLock lock;
    return gKernel.timers[timer].mode;
}

uint32_t KernelTimerGetCount(int timer) {
    if (timer < 0 || timer > 1)
        return 0;
    KernelLock lock;
    const HostTimer &tm = gKernel.timers[timer];
    if (!(tm.mode & 0x80))
        return 0;
    // The base can lie ahead of the present after a compare interrupt, and the mask puts that
    // right: with compare 1000 read at count 1005, the base has moved on 65536, the difference is
    // -64531, and its low 16 bits are 1005 again.
    int64_t counts = (HostNow() - tm.countBase) * ClockRate(tm.mode) / kNsPerSecond;
    return uint32_t(counts) & 0xFFFF;
}

uint32_t KernelTimerGetCompare(int timer) {
    if (timer < 0 || timer > 1)
        return 0;
    KernelLock lock;
    return gKernel.timers[timer].compare;
}

uint32_t KernelGetCycleCount() {
    EnsureKernel();
    // Time since set-up times the clock rate outgrows 64 bits in a long run, hence the 128-bit
    // product. The result is cut to 32 bits and wraps, so callers should use unsigned differences.
    unsigned __int128 ns = uint64_t(HostNow() - gKernel.epoch);
    return uint32_t(ns * KERNEL_CPU_CLOCK / kNsPerSecond);
}

uint64_t KernelGetTimerSystemTime() {
    EnsureKernel();
    unsigned __int128 ns = uint64_t(HostNow() - gKernel.epoch);
    return uint64_t(ns * KERNEL_BUS_CLOCK / kNsPerSecond);
}

uint32_t KernelGetMemorySize() {
    return KERNEL_MEMORY_SIZE;
}

bool KernelIsMappedAddress(const void *p) {
    static const uintptr_t pageSize = uintptr_t(sysconf(_SC_PAGESIZE));
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    // The first pages are never mapped; nothing valid lives there.
    if (address < 0x10000)
        return false;
    unsigned char resident = 0;
    // mincore fails for an unmapped page, so success is the answer and `resident` is not used. It
    // wants a page-aligned address: with 4096-byte pages 0x12345 becomes 0x12000. Only the page
    // holding `p` is checked, not what follows it or whether it may be written.
    return mincore(reinterpret_cast<void *>(address & ~(pageSize - 1)), 1, &resident) == 0;
}

namespace {
// The handler does nothing but store here, as little else is allowed in a signal handler; the
// program has to poll KernelGetStopSignal.
volatile sig_atomic_t gStopSignal = 0;

void CatchStopSignal(int signo) {
    gStopSignal = signo;
}
} // namespace

void KernelCatchStopSignals() {
    struct sigaction action;
    sigemptyset(&action.sa_mask);
    // Lets interrupted system calls resume where the system supports it, instead of failing with
    // EINTR all over the program.
    action.sa_flags = SA_RESTART;
    action.sa_handler = CatchStopSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int KernelGetStopSignal() {
    // 0 until a signal was caught, then the number of the latest one.
    return gStopSignal;
}

namespace {
std::atomic<bool> gFailureAborts{false};
} // namespace

void KernelSetFailureAborts(bool aborts) {
    gFailureAborts = aborts;
}

void KernelExitProgram(int status) {
    // _exit skips the stdio flush, the atexit functions and the static destructors, so buffered
    // output must be written here or it is lost.
    fflush(nullptr);
    // With the switch on, a failure ends in SIGABRT, which a debugger or a core dump can catch;
    // status 0 still exits normally.
    if (status != 0 && gFailureAborts)
        abort();
    _exit(status);
}
