#pragma once
// Bus addresses of the DMA controller. Everything a DMA tag names lives in
// the memory arena, and a bus address is its arena offset (31 bits): the
// console's uncached mirror and physical mask both become ToBus. Every read
// through FromBus is bounded by the arena.

#include "Nokra/bPtr32.hpp"

#include <cstddef>
#include <cstdint>

namespace Host::Dma {

// The bus address of p; 0 (with an assertion) for a pointer outside the arena.
// Inline: the renderer asks it for every tag it writes.
uint32_t RefusedBusAddress(const void *p);
inline uint32_t ToBus(const void *p) {
    if (const uint32_t address = bArenaOffset(p))
        return address;
    return RefusedBusAddress(p);
}
// The arena's place and size read once (it never moves), for the walker's
// many look-ups in a run.
struct BusView {
    uint8_t *Base = bGetArenaBase();
    uint64_t Size = bArenaDetail::gSize.load(std::memory_order_relaxed);
    uint8_t *From(uint32_t address, size_t bytes) const {
        // Addresses in the reserved bottom wrap past the size.
        if (uint64_t(address) - ARENA_RESERVED_BYTES >= Size - ARENA_RESERVED_BYTES || bytes > Size - address)
            return nullptr;
        return Base + address;
    }
};
// The host pointer of [address, address + bytes), or null when any of it
// lies outside the arena. Inline: the walker asks it for every tag and its data.
inline uint8_t *FromBus(uint32_t address, size_t bytes) {
    return BusView().From(address, bytes);
}

// The scratchpad: 16 KiB that the SPR channels and tags with the SPR bit
// address by offset: the kernel's scratchpad, which the game uses too.
constexpr uint32_t SCRATCHPAD_SIZE = 16 * 1024;
uint8_t *Scratchpad();
// [offset, offset + bytes) of the scratchpad, or null past its end.
uint8_t *FromScratchpad(uint32_t offset, size_t bytes);

} // namespace Host::Dma
