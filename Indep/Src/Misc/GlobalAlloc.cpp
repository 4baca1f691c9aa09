// The program-wide new and delete: every object allocation goes to the
// base library's pools, so all game memory lives in the arena (in the
// sanitizer build too, where the pools tell the sanitizer what is live).

#include "Misc/GlobalAlloc.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"

namespace {

// The flags word holds alignments up to this; larger ones are made by hand.
constexpr std::size_t MAX_FLAG_ALIGNMENT = 4096;
constexpr std::size_t DEFAULT_ALIGNMENT = 16;

// Pool sizes are signed 32-bit; anything larger cannot be served.
constexpr std::size_t MAX_REQUEST = 0x7FFFFFFF - 2 * MAX_FLAG_ALIGNMENT;

void *TooLarge(std::size_t size, bool mayFail) {
    if (mayFail)
        return nullptr;
    EnableReleasePrintf = 1;
    bReleasePrintf("ERROR:  Out of memory allocating %lu bytes\n", static_cast<unsigned long>(size));
    std::fflush(nullptr);
    std::abort();
}

void *AllocateFlags(std::size_t size, int flags) {
    if (size > MAX_REQUEST)
        return TooLarge(size, false);
    return bMalloc(static_cast<int>(size), flags);
}

void *Allocate(std::size_t size, bool mayFail) {
    if (size > MAX_REQUEST)
        return TooLarge(size, mayFail);
    return bMalloc(static_cast<int>(size), 0);
}

void *AllocateAligned(std::size_t size, std::size_t alignment, bool mayFail) {
    if (size > MAX_REQUEST)
        return TooLarge(size, mayFail);
    if (alignment <= DEFAULT_ALIGNMENT)
        return bMalloc(static_cast<int>(size), 0);
    if (alignment <= MAX_FLAG_ALIGNMENT)
        return bMalloc(static_cast<int>(size), bMemoryAlignmentFlags(static_cast<int>(alignment)));
    // Over-allocate and keep the pool's pointer just below the aligned one.
    if (size > MAX_REQUEST - alignment || alignment > MAX_REQUEST)
        return TooLarge(size, mayFail);
    uint8_t *raw = static_cast<uint8_t *>(bMalloc(static_cast<int>(size + alignment), 0));
    if (!raw)
        return nullptr;
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + alignment) & ~(alignment - 1);
    reinterpret_cast<void **>(aligned)[-1] = raw;
    return reinterpret_cast<void *>(aligned);
}

void Release(void *p) {
    bFree(p);
}

void ReleaseAligned(void *p, std::size_t alignment) {
    if (p && alignment > MAX_FLAG_ALIGNMENT)
        p = static_cast<void **>(p)[-1];
    bFree(p);
}

} // namespace

void *operator new(std::size_t size) {
    return Allocate(size, false);
}
void *operator new[](std::size_t size) {
    return Allocate(size, false);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    return Allocate(size, true);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
    return Allocate(size, true);
}

void *operator new(std::size_t size, std::align_val_t al) {
    return AllocateAligned(size, static_cast<std::size_t>(al), false);
}
void *operator new[](std::size_t size, std::align_val_t al) {
    return AllocateAligned(size, static_cast<std::size_t>(al), false);
}
void *operator new(std::size_t size, std::align_val_t al, const std::nothrow_t &) noexcept {
    return AllocateAligned(size, static_cast<std::size_t>(al), true);
}
void *operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t &) noexcept {
    return AllocateAligned(size, static_cast<std::size_t>(al), true);
}

void *operator new(std::size_t size, int flags) {
    return AllocateFlags(size, flags);
}
void *operator new[](std::size_t size, int flags) {
    return AllocateFlags(size, flags);
}

void operator delete(void *p) noexcept {
    Release(p);
}
void operator delete[](void *p) noexcept {
    Release(p);
}
void operator delete(void *p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void *p, std::size_t) noexcept {
    Release(p);
}
void operator delete(void *p, const std::nothrow_t &) noexcept {
    Release(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept {
    Release(p);
}
void operator delete(void *p, int) noexcept {
    Release(p);
}
void operator delete[](void *p, int) noexcept {
    Release(p);
}

void operator delete(void *p, std::align_val_t al) noexcept {
    ReleaseAligned(p, static_cast<std::size_t>(al));
}
void operator delete[](void *p, std::align_val_t al) noexcept {
    ReleaseAligned(p, static_cast<std::size_t>(al));
}
void operator delete(void *p, std::size_t, std::align_val_t al) noexcept {
    ReleaseAligned(p, static_cast<std::size_t>(al));
}
void operator delete[](void *p, std::size_t, std::align_val_t al) noexcept {
    ReleaseAligned(p, static_cast<std::size_t>(al));
}
void operator delete(void *p, std::align_val_t al, const std::nothrow_t &) noexcept {
    ReleaseAligned(p, static_cast<std::size_t>(al));
}
void operator delete[](void *p, std::align_val_t al, const std::nothrow_t &) noexcept {
    ReleaseAligned(p, static_cast<std::size_t>(al));
}
