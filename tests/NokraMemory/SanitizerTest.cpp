// In the sanitizer build the allocators keep what is not handed out
// poisoned: touching freed or foreign bytes of the arena is reported.

#include "PoolTestSupport.hpp"

#include "Nokra/FastMem.hpp"
#include "Nokra/bSlotPool.hpp"

#include <cstdlib>
#include <cstring>

#if defined(TW_ASAN)

namespace {

void Touch(volatile uint8_t *p) {
    *p = static_cast<uint8_t>(*p + 1);
}

TEST(SanitizerDeathTest, ReadAfterFreeIsReported) {
    EXPECT_DEATH(
        {
            volatile uint8_t *p = static_cast<uint8_t *>(bMalloc(64, 0));
            p[0] = 1;
            bFree(const_cast<uint8_t *>(p));
            uint8_t c = p[10];
            (void)c;
        },
        "use-after-poison");
}

// The byte after the last one asked for is padding or the next block's
// header, whatever the size.
TEST(SanitizerDeathTest, WriteOnePastAMallocBlockIsReported) {
    for (int size : {1, 40, 41, 47, 100, 1024}) {
        for (int flags : {0, MEMORY_FLAG_TOP}) {
            EXPECT_DEATH(
                {
                    uint8_t *p = static_cast<uint8_t *>(bMalloc(size, flags));
                    p[size] = 7;
                },
                "use-after-poison")
                << size << " " << flags;
        }
    }
}

TEST(SanitizerDeathTest, ReadAfterFastMemFreeIsReported) {
    EXPECT_DEATH(
        {
            FastMem mem(nullptr, 64 * 1024, "Poisoned", 0, 0);
            volatile uint8_t *p = static_cast<uint8_t *>(mem.Alloc(48, "test"));
            mem.Free(const_cast<uint8_t *>(p), 48, "test");
            Touch(p + 20);
        },
        "use-after-poison");
}

TEST(SanitizerDeathTest, ReadOfAFreedSlotIsReported) {
    EXPECT_DEATH(
        {
            SlotPool *pool = bNewSlotPool(32, 8, "Poisoned", 0);
            volatile uint8_t *p = static_cast<uint8_t *>(bOMalloc(pool));
            bFree(pool, const_cast<uint8_t *>(p));
            Touch(p + 16);
        },
        "use-after-poison");
}

// One byte past a piece is reported even where the next piece is live
// and the size leaves no padding: each piece carved has a guard behind it.
TEST(SanitizerDeathTest, WriteOnePastAFastMemPieceIsReported) {
    for (uint32_t size : {16u, 32u, 48u, 100u, 1024u}) {
        EXPECT_DEATH(
            {
                FastMem mem(nullptr, 64 * 1024, "Guarded", 0, 0);
                uint8_t *p = static_cast<uint8_t *>(mem.Alloc(size, "test"));
                uint8_t *q = static_cast<uint8_t *>(mem.Alloc(size, "test"));
                q[0] = 1;
                Touch(p + size);
            },
            "use-after-poison")
            << size;
    }
}

TEST(SanitizerDeathTest, WriteOnePastADonatedPieceIsReported) {
    EXPECT_DEATH(
        {
            FastMem mem(nullptr, 0, "Donated", 0, 0);
            alignas(16) static uint8_t code[512];
            mem.DonateExtra(code, sizeof code);
            uint8_t *p = static_cast<uint8_t *>(mem.Alloc(512 - FastMem::GUARD, "test"));
            Touch(p + 512 - FastMem::GUARD);
        },
        "use-after-poison");
}

TEST(SanitizerDeathTest, WriteOnePastASlotIsReported) {
    // 20 and 41 leave a rounding tail in the slot: the first byte after the
    // size asked for is reported there too.
    for (int size : {8, 20, 32, 41, 48}) {
        EXPECT_DEATH(
            {
                SlotPool *pool = bNewSlotPool(size, 8, "Guarded", 0);
                uint8_t *p = static_cast<uint8_t *>(bOMalloc(pool));
                uint8_t *q = static_cast<uint8_t *>(bOMalloc(pool));
                q[0] = 1;
                Touch(p + size);
            },
            "use-after-poison")
            << size;
        // Slots handed out several at a time.
        EXPECT_DEATH(
            {
                SlotPool *pool = bNewSlotPool(size, 8, "Guarded", 0);
                void *last = nullptr;
                uint8_t *p = static_cast<uint8_t *>(pool->Malloc(3, &last));
                Touch(static_cast<uint8_t *>(last) + size);
                (void)p;
            },
            "use-after-poison")
            << size;
    }
}

// What is handed out is fit to use, to its last byte, and what is freed
// and handed out again too.
TEST(Sanitizer, AllocatedBytesAreUsable) {
    FastMem mem(nullptr, 64 * 1024, "Usable", 0, 0);
    SlotPool *pool = bNewSlotPool(24, 4, "Usable", 0);
    SlotPool *tails = bNewSlotPool(20, 4, "Tails", 0);
    for (int round = 0; round < 3; round++) {
        uint8_t *p = static_cast<uint8_t *>(bMalloc(41, 0));
        uint8_t *q = static_cast<uint8_t *>(mem.Alloc(33, "test"));
        uint8_t *s = static_cast<uint8_t *>(bOMalloc(pool));
        uint8_t *t = static_cast<uint8_t *>(bOMalloc(tails));
        EXPECT_EQ(__asan_region_is_poisoned(p, 41), nullptr);
        EXPECT_EQ(__asan_region_is_poisoned(q, 33), nullptr);
        EXPECT_EQ(__asan_region_is_poisoned(s, 24), nullptr);
        EXPECT_EQ(__asan_region_is_poisoned(t, 20), nullptr);
        EXPECT_TRUE(__asan_address_is_poisoned(t + 20));
        EXPECT_TRUE(__asan_address_is_poisoned(p - 1));
        EXPECT_TRUE(__asan_address_is_poisoned(p + 41));
        EXPECT_TRUE(__asan_address_is_poisoned(q + 33));
        bFree(p);
        mem.Free(q, 33, "test");
        bFree(pool, s);
        bFree(tails, t);
    }
    bDeleteSlotPool(pool);
    bDeleteSlotPool(tails);
}

// The leak checker looks into the arena: what the C library gave, known
// only to an object in the pools, is not a leak.
TEST(Sanitizer, ObjectsInTheArenaKeepWhatTheyPointAt) {
    void **holder = static_cast<void **>(bMalloc(sizeof(void *), 0));
    *holder = std::malloc(100);
    std::memset(*holder, 1, 100);
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    std::free(*holder);
    bFree(holder);
}

} // namespace

#endif
