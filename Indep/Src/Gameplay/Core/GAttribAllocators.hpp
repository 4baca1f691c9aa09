#pragma once
// The attribute allocators of the gameplay vaults: one measures what a vault's
// attribute objects take while every vault is loaded once at start-up, one
// serves a streamed vault from exactly that much room in its slot.

#include <cstddef>
#include <cstdint>

#include "AttribSys/AttribAlloc.hpp"

class LoggingAttribAllocator : public IAttribAllocator {
public:
    static uint32_t Round(std::size_t size) { return static_cast<uint32_t>((size + 15) & ~std::size_t(15)); }

    // The allocators live in the small-block allocator.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    uint32_t mAllocCount = 0;
    uint32_t mAllocBytes = 0;
    uint32_t mFreeCount = 0;
    uint32_t mFreeBytes = 0;

protected:
    void CountAlloc(uint32_t bytes) {
        ++mAllocCount;
        mAllocBytes += bytes;
    }
    void CountFree(uint32_t bytes) {
        ++mFreeCount;
        mFreeBytes += bytes;
    }
};

// Serves from a numbered memory pool and counts.
class PreloadingAttribAllocator : public LoggingAttribAllocator {
public:
    explicit PreloadingAttribAllocator(int poolNum) : mPoolNum(poolNum) {}
    void *Allocate(std::size_t size, const char *name) override;
    void Free(void *block, std::size_t size, const char *name) override;
    std::size_t AmountFree() override;

    int mPoolNum;
};

// Bumps through one region and never reuses what is freed.
class BlockLoadingAttribAllocator : public LoggingAttribAllocator {
public:
    BlockLoadingAttribAllocator(void *region, uint32_t bytes);
    // Null (counted as refused) when the request would pass the region's end.
    void *Allocate(std::size_t size, const char *name) override;
    void Free(void *block, std::size_t size, const char *name) override;
    std::size_t AmountFree() override { return mAvailBytes; }

    uint8_t *mAllocPtr;
    uint32_t mAvailBytes;
    uint8_t *mRegionEnd;
    uint32_t mRefused = 0;
};
