#pragma once
// 32-bit pointers for loaded data. Data images keep the console's 32-bit
// pointer fields; on the host such a field holds an offset from the base of
// the one memory arena that every numbered pool is carved from. Offset 0 is
// never a valid object (the arena's first bytes are reserved), so 0 = null.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Nokra/bDebug.hpp"

namespace bArenaDetail {
extern std::atomic<uint8_t *> gBase;
extern std::atomic<uint32_t> gSize;
} // namespace bArenaDetail

// Reserves the arena on first use (it may be needed before main by static
// constructors) and returns its base.
uint8_t *bReserveArena();

inline uint8_t *bGetArenaBase() {
    uint8_t *base = bArenaDetail::gBase.load(std::memory_order_acquire);
    return base ? base : bReserveArena();
}

// Arena size in bytes (below 2 GiB: pool sizes are signed 32-bit).
inline uint32_t bGetArenaSize() {
    bGetArenaBase();
    return bArenaDetail::gSize.load(std::memory_order_relaxed);
}

// Bytes at the bottom of the arena that never hold an object.
constexpr uint32_t ARENA_RESERVED_BYTES = 4096;

// True if p lies in the usable part of the arena.
inline bool bArenaContains(const void *p) {
    const uint8_t *base = bGetArenaBase();
    const uint8_t *q = static_cast<const uint8_t *>(p);
    return q >= base + ARENA_RESERVED_BYTES && q < base + bArenaDetail::gSize.load(std::memory_order_relaxed);
}

// Arena offset of p, 0 for null or for a pointer outside the arena.
inline uint32_t bArenaOffset(const void *p) {
    if (!p || !bArenaContains(p))
        return 0;
    return static_cast<uint32_t>(static_cast<const uint8_t *>(p) - bGetArenaBase());
}

template <class T> struct bPtr32 {
    uint32_t Offset;

    T *get() const {
        if (Offset == 0)
            return nullptr;
        // An offset past the arena can only come from damaged data.
        if (Offset < ARENA_RESERVED_BYTES || Offset >= bGetArenaSize())
            return nullptr;
        return reinterpret_cast<T *>(bGetArenaBase() + Offset);
    }

    void set(T *p) {
        if (!p) {
            Offset = 0;
            return;
        }
        // A pointer outside the arena has no offset; refuse it.
        if (!bAssert(bArenaContains(p))) {
            Offset = 0;
            return;
        }
        Offset = static_cast<uint32_t>(reinterpret_cast<const uint8_t *>(p) - bGetArenaBase());
    }

    explicit operator bool() const { return Offset != 0; }
    T *operator->() const { return get(); }
};

static_assert(sizeof(bPtr32<int>) == 4);
