/*
 * Creates, delays, inspects and ends kernel threads, and builds two ways of waiting on kernel
 * semaphores: a binary signal and an event count. Calls that take a THREAD pointer to look up
 * resolve it through ThreadId, so null and THREAD_SELF work there. THREAD_init has to run first,
 * on the main thread, because null resolves to the id it records. Delays are measured in
 * horizontal blanks, using the rate kept by the timer code.
 */
#include "ovurcore/system/Thread.hpp"

#include "Host/kernel/Kernel.hpp"
#include "Nokra/bDebug.hpp"
#include "ovurcore/system/Timer.hpp"

THREAD s_Ps2MainThread;

namespace {

int ThreadId(THREAD *thread) {
    if (thread == nullptr)
        return s_Ps2MainThread.id;
    if (thread == THREAD_SELF)
        return KernelGetThreadId();
    return thread->id;
}

// The start-up record with the semaphore its creator sleeps on.
struct Startup {
    THREADSTARTUPPARAM record;
    int started;
};

void ThreadEntryWrapper(void *p) {
    // Copy what we need before telling the creator: the record is on its stack.
    Startup *startup = static_cast<Startup *>(p);
    THREADENTRY entry = startup->record.entry;
    void *param = startup->record.param;
    int started = startup->started;
    __atomic_store_n(&startup->record.threadstarted, 1, __ATOMIC_RELEASE);
    if (started >= 0)
        KernelSignalSema(started);
    entry(param);
    KernelExitDeleteThread();
}

// The alarm argument is the sleeping thread's id packed into a pointer, not an address.
void YieldAlarm(int, void *arg) {
    KernelWakeupThread(int(reinterpret_cast<intptr_t>(arg)));
}

} // namespace

// Kernel numbers run the other way: +3 gives 97 and -3 gives 103.
int THREAD_kernelpriority(int relpriority) {
    if (relpriority < -3 || relpriority > 3)
        return 100;
    return 100 - relpriority;
}

void THREAD_init() {
    s_Ps2MainThread.signature = THREAD_SIGNATURE;
    s_Ps2MainThread.id = KernelGetThreadId();
    KernelChangeThreadPriority(s_Ps2MainThread.id, THREAD_kernelpriority(0));
}

// Returns 1 only after the new thread has copied its start-up record, which lives on this stack
// frame; returning earlier would leave that thread reading dead memory. The stack argument is
// ignored.
int THREAD_create(THREAD *thread, THREADENTRY entry, void *param, void *, int stacksize, int relpriority) {
    if (!bAssert(thread != nullptr && entry != nullptr))
        return 0;
    int id = KernelCreateThread(ThreadEntryWrapper, stacksize, THREAD_kernelpriority(relpriority));
    if (id < 0)
        return 0;
    // Filled in before the start, so the new thread can already use its own THREAD.
    thread->signature = THREAD_SIGNATURE;
    thread->id = id;
    // The new thread signals once it has copied the record; without a
    // semaphore the creator falls back to sleeping a millisecond at a time.
    Startup startup = {{0, entry, param}, KernelCreateSema(0, 1)};
    if (KernelStartThread(id, &startup) < 0) {
        if (startup.started >= 0)
            KernelDeleteSema(startup.started);
        KernelDeleteThread(id);
        thread->id = 0;
        return 0;
    }
    // The flag decides, not the semaphore. The acquire load pairs with the release store in
    // ThreadEntryWrapper, which comes after its copies.
    while (!__atomic_load_n(&startup.record.threadstarted, __ATOMIC_ACQUIRE)) {
        if (startup.started >= 0)
            KernelWaitSema(startup.started);
        else
            THREAD_yield(1);
    }
    if (startup.started >= 0)
        KernelDeleteSema(startup.started);
    return 1;
}

void THREAD_destroy(THREAD *thread) {
    int id = ThreadId(thread);
    int status = 0;
    if (KernelReferThreadStatus(id, &status, nullptr) < 0)
        return;
    // A dormant thread has already stopped, so it only needs deleting.
    if (status != KERNEL_THS_DORMANT)
        KernelTerminateThread(id);
    KernelDeleteThread(id);
}

// Turns milliseconds into blanks, rounding down: 10 ms at 15750 per second is 157. The product is
// 64-bit because a long delay would overflow 32 bits. Zero or negative times still sleep for the
// two-blank minimum.
void THREAD_yield(int ms) {
    uint32_t perSecond = TIMER_gethblankspersecond();
    if (perSecond == 0)
        perSecond = 15750; // not measured yet: sleep for about the time asked
    int64_t hblanks = ms > 0 ? int64_t(ms) * perSecond / 1000 : 0;
    if (hblanks < 2)
        hblanks = 2;
    int self = KernelGetThreadId();
    // Without an alarm nothing here would wake the thread, so it returns instead of sleeping.
    if (KernelSetAlarm(uint32_t(hblanks), YieldAlarm, reinterpret_cast<void *>(intptr_t(self))) < 0)
        return;
    KernelSleepThread();
}

void THREAD_yieldticks(int ticks) {
    uint32_t hz = TIMER_getfrequency();
    if (!bAssert(hz != 0))
        return;
    // Rounds down to whole milliseconds: 3 ticks at 100 Hz give 30 ms, while 1 tick at 3000 Hz
    // gives 0 and so the minimum sleep.
    THREAD_yield(int(int64_t(ticks) * 1000 / hz));
}

bool THREAD_iscurrent(THREAD *thread) {
    if (thread == THREAD_SELF)
        return true;
    return ThreadId(thread) == KernelGetThreadId();
}

// Undoes the relative mapping for 97 to 103 and returns other kernel priorities as they are. A
// failed query gives 0, the same as normal priority.
int THREAD_getpriority(THREAD *thread) {
    int priority = 0;
    if (KernelReferThreadStatus(ThreadId(thread), nullptr, &priority) < 0)
        return 0;
    if (priority >= 97 && priority <= 103)
        return 100 - priority;
    return priority;
}

// Values from -3 to 3 are relative; others go to the kernel unchanged, whereas THREAD_create turns
// them into 100.
void THREAD_setpriority(THREAD *thread, int priority) {
    int kernel = (priority >= -3 && priority <= 3) ? 100 - priority : priority;
    KernelChangeThreadPriority(ThreadId(thread), kernel);
}

bool THREAD_waitexit(THREAD *thread, int timeoutTicks) {
    int id = ThreadId(thread);
    uint32_t start = TIMER_gettick();
    for (;;) {
        int status = 0;
        if (KernelReferThreadStatus(id, &status, nullptr) < 0)
            return false;
        if (status == KERNEL_THS_DORMANT)
            return true;
        // A timeout of 0 means no limit. Unsigned subtraction stays right across a wrap: from
        // 0xFFFFFFF0 to 0x10 is 32 ticks.
        if (timeoutTicks != 0 && TIMER_gettick() - start >= uint32_t(timeoutTicks))
            return false;
        THREAD_yield(1);
    }
}

int SIGNAL_create(SIGNAL *signal) {
    if (!bAssert(signal != nullptr))
        return 0;
    signal->signature = SIGNAL_SIGNATURE;
    signal->alarmset = 0;
    // Starts unset with a maximum of one, so a set made before the wait is remembered once.
    signal->s = KernelCreateSema(0, 1);
    return signal->s >= 0 ? 1 : 0;
}

void SIGNAL_destroy(SIGNAL *signal) {
    if (signal && signal->s >= 0) {
        KernelDeleteSema(signal->s);
        // Marks it as gone, so a second destroy does nothing.
        signal->s = -1;
    }
}

void SIGNAL_set(SIGNAL *signal) {
    int count = 0;
    int maxCount = 0;
    // A set that is not yet consumed is not counted twice.
    if (KernelReferSemaStatus(signal->s, &count, &maxCount, nullptr) >= 0 && count < maxCount)
        KernelSignalSema(signal->s);
}

void SIGNAL_wait(SIGNAL *signal) {
    KernelWaitSema(signal->s);
}

namespace {

// Creates the semaphore on first use. Zero means not made yet, so only positive ids are accepted.
// If two threads race, the exchange lets one id in; the loser deletes its own and returns the
// winner's, which the failed exchange left in expected.
int EventSemaphore(EVENTCOUNT *ec) {
    int s = ec->s.load(std::memory_order_acquire);
    if (s > 0)
        return s;
    int made = KernelCreateSema(0, 0x3FFFFFFF);
    if (made <= 0)
        return -1;
    int expected = 0;
    if (ec->s.compare_exchange_strong(expected, made, std::memory_order_acq_rel))
        return made;
    KernelDeleteSema(made); // another thread made it first
    return expected;
}

} // namespace

uint32_t EVENTCOUNT_read(EVENTCOUNT *ec) {
    return ec->count.load(std::memory_order_seq_cst);
}

void EVENTCOUNT_wait(EVENTCOUNT *ec, uint32_t seen) {
    int s = EventSemaphore(ec);
    if (!bAssert(s > 0))
        return;
    // Counted before the count is looked at again, so an advance either
    // is seen here or sees this waiter and signals it.
    ec->waiters.fetch_add(1, std::memory_order_seq_cst);
    // Checked again after each wake, because a signal left over from an earlier advance can end
    // the wait while the count is still the one seen.
    while (ec->count.load(std::memory_order_seq_cst) == seen)
        KernelWaitSema(s);
    ec->waiters.fetch_sub(1, std::memory_order_seq_cst);
}

void EVENTCOUNT_advance(EVENTCOUNT *ec) {
    // The count must go up before the waiters are read; in the other order, a thread could
    // register and sleep on the old count without being signalled.
    ec->count.fetch_add(1, std::memory_order_seq_cst);
    int n = ec->waiters.load(std::memory_order_seq_cst);
    if (n <= 0)
        return;
    int s = EventSemaphore(ec);
    for (int i = 0; i < n; i++)
        KernelSignalSema(s);
}
