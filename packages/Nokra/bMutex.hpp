#pragma once

// The base library's mutex: a recursive core-library mutex in fixed storage.

#include <cstdint>

class bMutex {
public:
    bMutex() : MutexMemory{} {}
    ~bMutex() = default;
    bMutex(const bMutex &) = delete;
    bMutex &operator=(const bMutex &) = delete;

    void Create();
    void Destroy();
    void Lock();
    void Unlock();

private:
    uint32_t MutexMemory[12];
};

static_assert(sizeof(bMutex) == 48);
