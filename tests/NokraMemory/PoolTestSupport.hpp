#pragma once
// A numbered pool carved from the main pool for one test, closed after it.

#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSanitize.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct TestPool {
    int Number = -1;
    void *Memory = nullptr;
    MemoryPool *Pool = nullptr;

    // With fill the pool keeps its free memory filled with the debugging
    // pattern whatever the build's default.
    TestPool(int size, const char *name, bool fill = false) {
        Memory = bMalloc(size, 0);
        Number = bGetFreeMemoryPoolNum();
        bInitMemoryPool(Number, Memory, size, name);
        Pool = MemoryPools[Number];
        if (fill)
            bSetMemoryPoolDebugFill(Number, true);
    }
    ~TestPool() {
        bMemorySetOverflowPoolNumber(Number, -1);
        bSetMemoryPoolTopDirection(Number, false);
        bCloseMemoryPool(Number);
        bFree(Memory);
    }
    uint8_t *Start() const { return Pool->InitialAddress; }
    uint8_t *End() const { return Pool->InitialAddress + Pool->InitialSize; }
    intptr_t Offset(const void *p) const { return static_cast<const uint8_t *>(p) - Start(); }
    // Free blocks once the cached small blocks are back on the list.
    int FreeBlocks() const {
        Pool->ReturnCachedBlocks();
        return Pool->CountFreeBlocks();
    }
};

// Free memory, headers and padding are poisoned in the sanitizer build:
// tests that damage them on purpose, or look at them, go through these.
template <class T> TW_NO_SANITIZE_ADDRESS inline T PeekPoolMemory(const T *at) {
    return *at;
}
template <class T> TW_NO_SANITIZE_ADDRESS inline void StompPoolMemory(T *at, T value) {
    *at = value;
}
inline void StompFreeByte(uint8_t *at, uint8_t value) {
    StompPoolMemory(at, value);
}

// Diagnostics go through release printing, which is off until enabled.
struct ReleasePrintCapture {
    int Saved = EnableReleasePrintf;
    ReleasePrintCapture() {
        EnableReleasePrintf = 1;
        testing::internal::CaptureStdout();
    }
    std::string Text() { return testing::internal::GetCapturedStdout(); }
    ~ReleasePrintCapture() { EnableReleasePrintf = Saved; }
};
