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

// Arena offset of p, 0 for null or for a pointer outside the usable arena:
// offsets below the reserved bytes wrap past the size, so one unsigned
// comparison refuses null, the bottom and all past the end.
inline uint32_t bArenaOffset(const void *p) {
    const uintptr_t offset = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(bGetArenaBase());
    const uint32_t size = bArenaDetail::gSize.load(std::memory_order_relaxed);
    return offset - ARENA_RESERVED_BYTES < size - ARENA_RESERVED_BYTES ? static_cast<uint32_t>(offset) : 0;
}

// True if p lies in the usable part of the arena.
inline bool bArenaContains(const void *p) {
    return bArenaOffset(p) != 0;
}

template <class T> struct bPtr32 {
    uint32_t Offset;

    T *get() const {
        uint8_t *base = bGetArenaBase();
        // Null (0) and the reserved bottom wrap past the size; an offset past
        // the arena can only come from damaged data.
        const uint32_t size = bArenaDetail::gSize.load(std::memory_order_relaxed);
        if (Offset - ARENA_RESERVED_BYTES >= size - ARENA_RESERVED_BYTES)
            return nullptr;
        return reinterpret_cast<T *>(base + Offset);
    }

    void set(T *p) {
        if (!p) {
            Offset = 0;
            return;
        }
        // A pointer outside the arena has no offset; refuse it.
        const uint32_t offset = bArenaOffset(p);
        bAssert(offset != 0);
        Offset = offset;
    }

    explicit operator bool() const { return Offset != 0; }
    T *operator->() const { return get(); }
};

static_assert(sizeof(bPtr32<int>) == 4);
