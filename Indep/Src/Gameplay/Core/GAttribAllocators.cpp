/*
 * Allocates attribute storage in multiples of 16 bytes, from a memory pool or by advancing through
 * a fixed region, and keeps running totals. Callers must pass Free the size they allocated, since
 * no block records its own.
 */
#include "Gameplay/Core/GAttribAllocators.hpp"

#include "Nokra/FastMem.hpp"
#include "Nokra/bMemory.hpp"

void *LoggingAttribAllocator::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "LoggingAttribAllocator");
}

void LoggingAttribAllocator::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "LoggingAttribAllocator");
}

void *PreloadingAttribAllocator::Allocate(std::size_t size, const char *) {
    // The upper limit keeps the rounded size within an int: 0x7FFFFFF0 stays as it is, but one
    // byte more would round up to 0x80000000.
    if (size == 0 || size > 0x7FFFFFF0u)
        return nullptr;
    const uint32_t bytes = Round(size);
    CountAlloc(bytes);
    return bMalloc(static_cast<int>(bytes), mPoolNum);
}

void PreloadingAttribAllocator::Free(void *block, std::size_t size, const char *) {
    if (!block)
        return;
    CountFree(Round(size));
    bFree(block);
}

std::size_t PreloadingAttribAllocator::AmountFree() {
    const int n = bCountFreeMemory(mPoolNum);
    // A negative count is reported as zero, as the unsigned result would turn it into a huge one.
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// A null region gets zero bytes, so Allocate refuses every request.
BlockLoadingAttribAllocator::BlockLoadingAttribAllocator(void *region, uint32_t bytes)
    : mAllocPtr(static_cast<uint8_t *>(region)), mAvailBytes(region ? bytes : 0),
      mRegionEnd(static_cast<uint8_t *>(region) + (region ? bytes : 0)) {}

void *BlockLoadingAttribAllocator::Allocate(std::size_t size, const char *) {
    if (size == 0 || size > 0x7FFFFFF0u)
        return nullptr;
    const uint32_t bytes = Round(size);
    // Counted before the bounds test, so the totals include refused requests.
    CountAlloc(bytes);
    // Freed bytes are counted back but never handed out again, so the end of
    // the region, not the count, bounds what is served.
    if (!mAllocPtr || bytes > static_cast<std::size_t>(mRegionEnd - mAllocPtr)) {
        ++mRefused;
        return nullptr;
    }
    void *p = mAllocPtr;
    mAllocPtr += bytes;
    mAvailBytes = mAvailBytes > bytes ? mAvailBytes - bytes : 0;
    return p;
}

void BlockLoadingAttribAllocator::Free(void *block, std::size_t size, const char *) {
    if (!block)
        return;
    const uint32_t bytes = Round(size);
    CountFree(bytes);
    mAvailBytes += bytes;
}
