/*
 * Checks ToBus and FromBus, the two translations between host pointers and bus addresses, against
 * the live arena. Two table tests probe both ends of the usable range, which runs from
 * ARENA_RESERVED_BYTES up to, but not including, the arena size. The last test stores a word
 * through a host pointer and reads it back through the translated address.
 */
#include "Host/dma/Bus.hpp"

#include "Nokra/bMemory.hpp"
#include "Nokra/bPtr32.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

uintptr_t Base() {
    return reinterpret_cast<uintptr_t>(bGetArenaBase());
}

// A bus address is an arena offset; anything outside the usable arena has none.
TEST(Bus, AddressOfAPointerAtTheEdges) {
    const uint64_t size = bGetArenaSize();
    struct Case {
        uint64_t Offset;
        bool Inside;
    };
    const Case cases[] = {
        {0, false},
        {ARENA_RESERVED_BYTES - 1, false},
        {ARENA_RESERVED_BYTES, true},
        {size - 16, true},
        {size - 1, true},
        {size, false},
        {size + 16, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Offset);
        // Zero can stand for "no address" because offset 0 lies in the reserved bytes and is never
        // a valid result.
        EXPECT_EQ(Host::Dma::ToBus(reinterpret_cast<const void *>(Base() + c.Offset)),
                  c.Inside ? c.Offset : 0u);
    }
    EXPECT_EQ(Host::Dma::ToBus(nullptr), 0u);
    EXPECT_EQ(Host::Dma::ToBus(reinterpret_cast<const void *>(Base() - 16)), 0u);
}

// A range is readable only when all of it lies in the usable arena.
TEST(Bus, RangesAtTheEdges) {
    const uint64_t size = bGetArenaSize();
    // With a 64-bit size_t this length makes address plus length wrap: size - 1 plus huge gives
    // size - 2, which a plain comparison of the end would accept.
    const size_t huge = std::numeric_limits<size_t>::max();
    struct Case {
        uint64_t Address;
        size_t Bytes;
        bool Readable;
    };
    const Case cases[] = {
        {ARENA_RESERVED_BYTES, 0, true},
        {ARENA_RESERVED_BYTES, 16, true},
        {ARENA_RESERVED_BYTES - 1, 1, false},
        {0, 0, false},
        {size - 16, 16, true},
        {size - 16, 17, false},
        {size - 1, 1, true},
        {size - 1, 0, true},
        {size - 1, 2, false},
        {size, 0, false},
        {size - 1, huge, false},
        {ARENA_RESERVED_BYTES, huge, false},
        {ARENA_RESERVED_BYTES, size - ARENA_RESERVED_BYTES, true},
        {ARENA_RESERVED_BYTES, size - ARENA_RESERVED_BYTES + 1, false},
        {0xFFFFFFFFu, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Address << " + " << c.Bytes);
        const uint8_t *p = Host::Dma::FromBus(static_cast<uint32_t>(c.Address), c.Bytes);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p), c.Readable ? Base() + c.Address : 0u);
    }
}

TEST(Bus, ObjectRoundTrips) {
    auto *words = static_cast<uint32_t *>(bMalloc(64, bMemoryAlignmentFlags(16)));
    ASSERT_NE(words, nullptr);
    std::memset(words, 0, 64);
    words[5] = 0xC0FFEEu;
    // Four words in is 16 bytes, so the address keeps the block's quadword alignment, and words[5]
    // lies 4 bytes past it.
    const uint32_t address = Host::Dma::ToBus(words + 4);
    EXPECT_EQ(address % 16, 0u);
    // 48 bytes are all that is left of the 64 from here.
    const uint8_t *back = Host::Dma::FromBus(address, 48);
    ASSERT_EQ(back, reinterpret_cast<const uint8_t *>(words + 4));
    uint32_t w;
    std::memcpy(&w, back + 4, 4);
    EXPECT_EQ(w, 0xC0FFEEu);
    bFree(words);
}

} // namespace
