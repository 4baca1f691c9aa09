#pragma once

// Kernel threads and binary signals of the core system library.

#include <atomic>
#include <cstdint>

constexpr uint32_t THREAD_SIGNATURE = 0x50533254; // "T2SP"
constexpr uint32_t SIGNAL_SIGNATURE = 0x4C474953; // "SIGL"

typedef void (*THREADENTRY)(void *param);

struct THREAD {
    uint32_t signature;
    int id;
};

struct THREADSTARTUPPARAM {
    int threadstarted;
    THREADENTRY entry;
    void *param;
};

// A null THREAD pointer names the main thread; this value names the caller.
#define THREAD_SELF (reinterpret_cast<THREAD *>(intptr_t(-1)))

extern THREAD s_Ps2MainThread;

void THREAD_init();
int THREAD_create(THREAD *thread, THREADENTRY entry, void *param, void *stack, int stacksize,
                  int relpriority);
void THREAD_destroy(THREAD *thread);
void THREAD_yield(int ms);
void THREAD_yieldticks(int ticks);
bool THREAD_iscurrent(THREAD *thread);
int THREAD_getpriority(THREAD *thread);
void THREAD_setpriority(THREAD *thread, int priority);
bool THREAD_waitexit(THREAD *thread, int timeoutTicks);

// Kernel priority for a relative priority -3..+3 (100 for anything else).
int THREAD_kernelpriority(int relpriority);

struct SIGNAL {
    uint32_t signature;
    int alarmset;
    int s;
};

int SIGNAL_create(SIGNAL *signal);
void SIGNAL_destroy(SIGNAL *signal);
void SIGNAL_set(SIGNAL *signal);
void SIGNAL_wait(SIGNAL *signal);

// A count of finished work that threads sleep on. A waiter reads the count,
// looks at its work and, if it must wait, sleeps only while the count is
// still what it read: a completion between the look and the sleep is never
// missed, and every waiter wakes at each advance. The sleep is on a kernel
// semaphore that the completing side signals.
struct EVENTCOUNT {
    std::atomic<uint32_t> count;
    std::atomic<int> waiters;
    std::atomic<int> s; // kernel semaphore, made on first use
};

uint32_t EVENTCOUNT_read(EVENTCOUNT *ec);
// Returns once the count differs from seen.
void EVENTCOUNT_wait(EVENTCOUNT *ec, uint32_t seen);
void EVENTCOUNT_advance(EVENTCOUNT *ec);
