#pragma once
// A numbered pool carved from the main pool for one test, closed after it.

#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct TestPool {
    int Number = -1;
    void *Memory = nullptr;
    MemoryPool *Pool = nullptr;

    TestPool(int size, const char *name) {
        Memory = bMalloc(size, 0);
        Number = bGetFreeMemoryPoolNum();
        bInitMemoryPool(Number, Memory, size, name);
        Pool = MemoryPools[Number];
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
    int FreeBlocks() const { return Pool->FreeBlockList.CountElements(); }
};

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
