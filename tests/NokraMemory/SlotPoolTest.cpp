/*
 * Drives the slot pools and FastMem through their public calls and checks which addresses, counts
 * and slot numbers come back. The slot pool tests create a pool, exhaust it and watch what growth,
 * cleanup, flushing and freeing do to the chain of expansions and its free list. One test swaps
 * the backing memory pool for an override that refuses memory, and must put the pool back before
 * deleting what was carved from it. The FastMem tests read the allocator's behaviour from address
 * reuse: a freed piece returning for the next request shows that both sizes share a class.
 */
#include "PoolTestSupport.hpp"

#include "Nokra/FastMem.hpp"
#include "Nokra/bSlotPool.hpp"

#include <cstring>
#include <set>
#include <vector>

namespace {

// Eight slots grow by 8 / 4 + 1 = 3, so the ninth request leaves 11 slots with 2 free. Numbering
// runs on across the expansion: its first slot handed out is number 8, right after 0 to 7 of the
// first pool.
TEST(SlotPool, GrowsByAQuarterPlusOneWhenFull) {
    SlotPool *pool = bNewSlotPool(24, 8, "Grow", 0);
    ASSERT_NE(pool, nullptr);
    std::vector<void *> slots;
    for (int i = 0; i < 8; i++)
        slots.push_back(bOMalloc(pool));
    EXPECT_TRUE(bIsSlotPoolFull(pool));
    slots.push_back(bOMalloc(pool));
    ASSERT_NE(slots.back(), nullptr);
    EXPECT_EQ(bCountTotalSlots(pool), 11);
    EXPECT_EQ(bCountFreeSlots(pool), 2);
    EXPECT_EQ(bGetSlotNumber(pool, slots.back()), 8);
    std::set<void *> unique(slots.begin(), slots.end());
    EXPECT_EQ(unique.size(), slots.size());
    for (void *s : slots)
        bFree(pool, s);
    bDeleteSlotPool(pool);
}

// The plain bMalloc on a pool returns null once the pool is full, where bOMalloc would add an
// expansion. The result of bFree matches the number of slots still handed out: 1 after the first
// free, 0 after the second.
TEST(SlotPool, FastMallocNeverGrows) {
    SlotPool *pool = bNewSlotPool(16, 2, "Fast", 0);
    void *a = bMalloc(pool);
    void *b = bMalloc(pool);
    EXPECT_EQ(bMalloc(pool), nullptr);
    EXPECT_EQ(bCountTotalSlots(pool), 2);
    EXPECT_EQ(bFree(pool, a), 1);
    EXPECT_EQ(bFree(pool, b), 0);
    bDeleteSlotPool(pool);
}

TEST(SlotPool, ZeroFlagClearsSlots) {
    SlotPool *pool = bNewSlotPool(32, 4, "Zero", 0);
    uint8_t *s = static_cast<uint8_t *>(bOMalloc(pool));
    std::memset(s, 0xCD, 32);
    bFree(pool, s);
    uint8_t *again = static_cast<uint8_t *>(bOMalloc(pool));
    // The check below means something only if the slot that was dirtied comes back, so this relies
    // on the last freed slot being the first reused.
    ASSERT_EQ(again, s);
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(again[i], 0) << i;
    bDeleteSlotPool(pool);
}

TEST(SlotPool, ChainOfSlots) {
    SlotPool *pool = bNewSlotPool(16, 4, "Chain", 0);
    // Without the overflow flag a request for more slots than are free fails as a whole: none of
    // the 4 slots is taken when 5 are asked for.
    pool->ClearFlags(SLOTPOOL_FLAG_OVERFLOW_IF_FULL);
    EXPECT_EQ(pool->Malloc(5, nullptr), nullptr);
    EXPECT_EQ(bCountFreeSlots(pool), 4);
    EXPECT_EQ(pool->Malloc(0, nullptr), nullptr);
    void *last = nullptr;
    SlotPoolEntry *first = static_cast<SlotPoolEntry *>(pool->Malloc(3, &last));
    ASSERT_NE(first, nullptr);
    int n = 1;
    SlotPoolEntry *e = first;
    // Slots handed out together are linked through Next and end in null; the out parameter must
    // name the tail, so that a caller can append without walking the chain.
    while (e->Next) {
        e = e->Next;
        n++;
    }
    EXPECT_EQ(n, 3);
    EXPECT_EQ(e, last);
    EXPECT_EQ(bCountFreeSlots(pool), 1);

    pool->SetFlags(SLOTPOOL_FLAG_OVERFLOW_IF_FULL);
    // One slot is still free here, yet the pool grows by the full 4 asked for and not by the 3
    // lacking.
    void *more = pool->Malloc(4, nullptr);
    EXPECT_NE(more, nullptr);
    EXPECT_EQ(bCountTotalSlots(pool), 8); // grew by max(4, 4 / 4 + 1)
    bDeleteSlotPool(pool);
}

TEST(SlotPool, CleanupRemovesOnlyFreeExpansions) {
    SlotPool *pool = bNewSlotPool(16, 4, "Cleanup", 0);
    std::vector<void *> slots;
    for (int i = 0; i < 4 + 2 + 2; i++) // first pool, then two expansions of 2
        slots.push_back(bOMalloc(pool));
    EXPECT_EQ(bCountTotalSlots(pool), 8);
    // Free everything but one slot of the last expansion.
    for (int i = 0; i < 7; i++)
        bFree(pool, slots[i]);
    pool->CleanupExpandedSlotPools();
    // Slots 4 and 5 formed an expansion with nothing in use, so it goes, while the one holding
    // slots[7] stays. That slot now counts as 4 + 1 = 5: a slot number doesn't survive the removal
    // of an earlier expansion.
    EXPECT_EQ(bCountTotalSlots(pool), 6);
    EXPECT_EQ(bGetSlotNumber(pool, slots[7]), 5);
    EXPECT_EQ(bCountFreeSlots(pool), 5);
    bFree(pool, slots[7]);
    // The manager's cleanup reaches this pool without being given it, and with the last slot freed
    // the remaining expansion can go too.
    TheSlotPoolManager.CleanupExpandedSlotPools();
    EXPECT_EQ(bCountTotalSlots(pool), 4);
    EXPECT_EQ(pool->NextSlotPool, nullptr);
    // The free list holds exactly the first pool's slots.
    std::set<void *> seen;
    // An entry left over from a removed expansion would show up here as a slot whose number is -1.
    for (int i = 0; i < 4; i++)
        seen.insert(bOMalloc(pool));
    EXPECT_EQ(seen.size(), 4u);
    for (void *s : seen)
        EXPECT_NE(pool->GetSlotNumber(s), -1);
    bDeleteSlotPool(pool);
}

TEST(SlotPool, FlushFreesEveryExpansion) {
    SlotPool *pool = bNewSlotPool(16, 4, "Flush", 0);
    for (int i = 0; i < 9; i++)
        bOMalloc(pool);
    int total = bCountTotalSlots(pool);
    // A flush takes back every slot without single frees and keeps the expansions, so the free
    // count must equal the total read before it.
    bFlushSlotPool(pool);
    EXPECT_EQ(bCountFreeSlots(pool), total);
    std::set<void *> seen;
    for (int i = 0; i < total; i++)
        seen.insert(bMalloc(pool));
    EXPECT_EQ(seen.size(), static_cast<size_t>(total));
    EXPECT_EQ(seen.count(nullptr), 0u);
    EXPECT_EQ(bMalloc(pool), nullptr);
    bDeleteSlotPool(pool);
}

TEST(SlotPool, SlotNumbersAndAllocatedSlots) {
    SlotPool *pool = bNewSlotPool(12, 4, "Numbers", 0);
    void *a = bOMalloc(pool);
    void *b = bOMalloc(pool);
    void *c = bOMalloc(pool);
    bFree(pool, b);
    // GetSlot counts positions, free or not, while GetAllocatedSlot skips free ones: with b freed,
    // c is position 2 but allocated slot 1.
    EXPECT_EQ(pool->GetSlot(2), c);
    EXPECT_EQ(pool->GetSlot(4), nullptr);
    EXPECT_EQ(pool->GetAllocatedSlot(0), a);
    EXPECT_EQ(pool->GetAllocatedSlot(1), c);
    EXPECT_EQ(pool->GetAllocatedSlot(2), nullptr);
    int outside;
    EXPECT_EQ(bGetSlotNumber(pool, &outside), -1);
    EXPECT_EQ(bGetSlotNumber(nullptr, a), -1);
    bDeleteSlotPool(pool);
}

// Growth that cannot get memory fails cleanly and leaves the chain alone.
void *RefuseMalloc(void *, int, const char *, int, int) {
    return nullptr;
}
void NoFree(void *, void *) {}
int NoAmount(void *, int) {
    return 0;
}

TEST(SlotPool, FailedGrowthReturnsNullAndKeepsTheChain) {
    MemoryPoolOverrideInfo refuse{"Refuse", nullptr, 0, 0, RefuseMalloc, NoFree, NoAmount, NoAmount};
    TestPool t(4096, "SlotHome");
    SlotPool *pool = bNewSlotPool(16, 2, "NoGrowth", t.Number);
    ASSERT_NE(pool, nullptr);
    // From now on the pool's number hands out nothing.
    MemoryPool *saved = MemoryPools[t.Number];
    // The entry is emptied and the override installed only after the slot pool has its first two
    // slots, so just the growth is refused.
    MemoryPools[t.Number] = nullptr;
    bSetMemoryPoolOverrideInfo(t.Number, &refuse);
    void *a = bOMalloc(pool);
    void *b = bOMalloc(pool);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(bOMalloc(pool), nullptr);
    EXPECT_EQ(pool->Malloc(2, nullptr), nullptr);
    EXPECT_EQ(pool->NextSlotPool, nullptr);
    EXPECT_EQ(bCountTotalSlots(pool), 2);
    EXPECT_EQ(pool->NumAllocatedSlots, 2);
    // Both must be restored before the deletion, since the slot pool's memory came from the real
    // pool, which TestPool later closes by number.
    bSetMemoryPoolOverrideInfo(t.Number, nullptr);
    MemoryPools[t.Number] = saved;
    bDeleteSlotPool(pool);
}

// ---- FastMem ----

struct FastMemTest : testing::Test {
    // Each test gets a fresh fixture, so no pieces freed by an earlier test lie on the free lists.
    FastMem mem{nullptr, 8192, "TestFastMem", 4096, 0};
};

// Classes are 16 bytes apart. The piece freed for the first size returns for the second only if
// both round up alike: 17 and 32 do, 16 and 17 don't.
TEST_F(FastMemTest, SizeClasses) {
    struct Case {
        uint32_t a, b;
        bool same;
    } cases[] = {{1, 16, true}, {16, 17, false}, {17, 32, true}, {1009, 1024, true}, {1008, 1009, false}};
    for (const Case &c : cases) {
        void *p = mem.Alloc(c.a, "a");
        mem.Free(p, c.a);
        void *q = mem.Alloc(c.b, "b");
        EXPECT_EQ(p == q, c.same) << c.a << " " << c.b;
        mem.Free(q, c.b);
    }
}

// One byte above the largest class the request becomes an ordinary pool block, whose recorded size
// is the 1,025 asked for.
TEST_F(FastMemTest, LargeRequestsGoToThePools) {
    void *p = mem.Alloc(1025, "big");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(bGetMallocSize(p), 1025);
    mem.Free(p, 1025);
}

TEST_F(FastMemTest, FirstKilobytePieceIsAlignedAndLeavesAlignmentPieces) {
    uint8_t *p = static_cast<uint8_t *>(mem.Alloc(1024, "k"));
    EXPECT_EQ((p - mem.GetBlock()) % 128, 0);
    // The list index is the piece size / 16 - 1. The pieces of 16, 32 and 64 bytes fill the gap
    // from offset 16 up to 128.
    EXPECT_NE(mem.GetFreeListHead(0), nullptr); // 16
    EXPECT_NE(mem.GetFreeListHead(1), nullptr); // 32
    EXPECT_NE(mem.GetFreeListHead(3), nullptr); // 64
    // Without guards the pieces lie one after another; the sanitizer build's
    // guards move all but the first.
    if (FastMem::GUARD == 0) {
        EXPECT_EQ(static_cast<uint8_t *>(mem.GetFreeListHead(0)) - mem.GetBlock(), 16);
        EXPECT_EQ(static_cast<uint8_t *>(mem.GetFreeListHead(1)) - mem.GetBlock(), 32);
        EXPECT_EQ(static_cast<uint8_t *>(mem.GetFreeListHead(3)) - mem.GetBlock(), 64);
    } else {
        EXPECT_EQ(static_cast<uint8_t *>(mem.GetFreeListHead(0)) - mem.GetBlock(), 16);
        EXPECT_LT(static_cast<uint8_t *>(mem.GetFreeListHead(1)), p);
        EXPECT_LT(static_cast<uint8_t *>(mem.GetFreeListHead(3)), p);
    }
}

TEST_F(FastMemTest, MemoryIsZeroEvenWhenFreedDirty) {
    uint8_t *p = static_cast<uint8_t *>(mem.Alloc(100, "x"));
    std::memset(p, 0xFF, 100);
    mem.Free(p, 100);
    uint8_t *q = static_cast<uint8_t *>(mem.Alloc(100, "y"));
    ASSERT_EQ(p, q);
    for (int i = 0; i < 100; i++)
        EXPECT_EQ(q[i], 0) << i;
}

TEST_F(FastMemTest, GrowsPastItsFirstBlock) {
    std::set<void *> seen;
    for (int i = 0; i < 40; i++) {
        // Forty pieces of 512 bytes come to 20,480, well over the 8,192 of the first block.
        void *p = mem.Alloc(512, "grow");
        ASSERT_NE(p, nullptr);
        seen.insert(p);
    }
    EXPECT_EQ(seen.size(), 40u);
    // Deinit is called with all 40 pieces still handed out; they need not be freed first.
    mem.Deinit();
    EXPECT_FALSE(mem.IsInited());
}

TEST(FastMemStandalone, DonatedMemoryIsServedAndNeverFreed) {
    FastMem mem(nullptr, 0, "Donated", 0, 0);
    alignas(16) static uint8_t code[3000];
    mem.DonateExtra(code, sizeof code);
    // Cut into two 1,024-byte pieces and one of 944 (each with its guard in
    // the sanitizer build).
    EXPECT_EQ(mem.GetDonated(), 2992u - 3 * FastMem::GUARD);
    for (uint32_t size : {1024u, 1024u, 944u - 3 * FastMem::GUARD}) {
        uint8_t *p = static_cast<uint8_t *>(mem.Alloc(size, "d"));
        EXPECT_GE(p, code);
        EXPECT_LE(p + size, code + sizeof code);
    }
}

TEST(FastMemDeathTest, ExhaustionReportsAndStops) {
    // A death test matches only what the child writes to stderr, so stdout is redirected there
    // first. Ten pieces of 64 bytes can't fit in 256.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            FastMem mem(nullptr, 256, "Tiny", 0, 0);
            for (int i = 0; i < 10; i++)
                mem.Alloc(64, "t");
        },
        "Out of Fastmem memory\n");
}

} // namespace
