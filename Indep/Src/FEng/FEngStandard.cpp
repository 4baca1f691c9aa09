#include "FEng/FEngStandard.hpp"

#include "Nokra/bMath.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bString.hpp"

#include <cmath>
#include <cstring>

int FEngMemoryPoolNumber = -1;
int FEngMemoryPoolNumber2 = -1;
void *pFEngMemoryPoolMemory = nullptr;
void *pFEngMemoryPoolMemory2 = nullptr;
// The console's 390,000 bytes held 32-bit records. Here every record
// carries 64-bit links and vtable pointers, which makes the engine's
// records about 1.75 times larger (an image with a three-track script
// takes 1,170 bytes); the pool keeps as much again in reserve. A request
// it cannot hold goes to pool 0.
int FEngMemoryPoolSize = 1536 * 1024;
int FEngMemoryPoolHighwaterWarning = 9999999;
int FEngMemoryPoolTracingEnabled = 0;

void InitFEngMemoryPool() {
    // 0: the engine shares pool 0; above 0: the pool exists already.
    if (FEngMemoryPoolNumber >= 0)
        return;
    FEngMemoryPoolNumber = bGetFreeMemoryPoolNum();
    if (FEngMemoryPoolNumber < 0) {
        // No pool number is free: the engine shares pool 0.
        FEngMemoryPoolNumber = 0;
        return;
    }
    if (!pFEngMemoryPoolMemory)
        pFEngMemoryPoolMemory = bMalloc(FEngMemoryPoolSize, bMemoryAlignmentFlags(128));
    bInitMemoryPool(FEngMemoryPoolNumber, pFEngMemoryPoolMemory, FEngMemoryPoolSize, "FEngMemoryPool");
    if (FEngMemoryPoolTracingEnabled)
        bSetMemoryPoolDebugTracing(FEngMemoryPoolNumber, true);
}

namespace {
// Room that the choice keeps in a pool, so it is not driven to its last bytes.
constexpr unsigned int POOL_HEADROOM = 64;

bool PoolCanServe(int pool, unsigned int size) {
    if (pool < 0 || !MemoryPools[pool & 31])
        return false;
    return size + POOL_HEADROOM < static_cast<unsigned int>(bLargestMalloc(pool));
}
} // namespace

void *FEngMalloc(unsigned int size) {
    // Far beyond anything the engine makes; the base library takes an int.
    if (size > 0x7FFF0000u)
        return nullptr;
    int pool = 0;
    // Pool 0 serves whatever the others cannot: with no second pool there
    // is nothing to ask it.
    if (FEngMemoryPoolNumber == 0 && FEngMemoryPoolNumber2 == -1)
        pool = 0;
    else if (PoolCanServe(FEngMemoryPoolNumber, size))
        pool = FEngMemoryPoolNumber;
    else if (PoolCanServe(FEngMemoryPoolNumber2, size))
        pool = FEngMemoryPoolNumber2;
    return bMalloc(static_cast<int>(size), (pool & 31) | bMemoryAlignmentFlags(16));
}

void *FEngMalloc(unsigned int size, const char *, int) {
    return FEngMalloc(size);
}

void FEngAllocated::operator delete(void *p) {
    bFree(p);
}

void FEngAllocated::operator delete[](void *p) {
    bFree(p);
}

void FEngMemCpy(void *dst, const void *src, unsigned int size) {
    if (size)
        std::memcpy(dst, src, size);
}

void FEngMemSet(void *dst, int value, unsigned int size) {
    if (size)
        std::memset(dst, value, size);
}

char *FEngStrCpy(char *dst, const char *src) {
    return std::strcpy(dst, src);
}

int FEngStrLen(const char *text) {
    return static_cast<int>(std::strlen(text));
}

int FEngStrICmp(const char *a, const char *b) {
    return bStrICmp(a, b);
}

float FEngAbs(float value) {
    return std::fabs(value);
}

float FEngSqrt(float value) {
    return std::sqrt(value);
}

float FEngSin(float radians) {
    return bSin(radians);
}

float FEngACos(float value) {
    unsigned short angle = static_cast<unsigned short>(16384 - bASin(value));
    return static_cast<float>(angle) * (6.2831855f / 65536.0f);
}

char *FEngStrDup(const char *text) {
    if (!text)
        return nullptr;
    unsigned int n = static_cast<unsigned int>(std::strlen(text)) + 1;
    char *copy = static_cast<char *>(FEngMalloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}
