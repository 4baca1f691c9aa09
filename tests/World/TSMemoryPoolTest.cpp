// The track pool's allocator on a block of its own, installed on a free
// pool number: placement, splitting and merging of nodes, the node store's
// limit and the base library's hooks with alignment offsets.

#include <gtest/gtest.h>

#include <memory>

#include "Nokra/bMemory.hpp"
#include "Nokra/bPtr32.hpp"
#include "World/TSMemoryPool.hpp"

namespace {

// Each test builds a TSMemoryPool over a block of its own, under a pool number that was free, and
// checks its nodes after a few allocations. Malloc gives integer addresses, with 0 for failure,
// while Free takes a pointer, hence the arena base added to the address. Sizes are written as
// multiples of 128, the unit of the pool, so the expected positions can be counted in units from
// Base. One test goes through bMalloc and bFree instead, which reach the same pool by its number.
struct Pool {
    explicit Pool(int size) {
        Number = bGetFreeMemoryPoolNum();
        Block = bMalloc(size, 0x2000);
        P = std::make_unique<TSMemoryPool>(Block, size, "Test Track Pool", Number);
    }
    // The pool must go before the block it was built over, so the reset cannot be left to the
    // member's own destructor, which runs after this body.
    ~Pool() {
        P.reset();
        bFree(Block);
    }
    int Base() const { return P->GetBottomAddress(); }
    int Number;
    void *Block;
    std::unique_ptr<TSMemoryPool> P;
};

// Free and allocated nodes both count, so a hole adds one just as a block does.
int CountNodes(TSMemoryPool &p) {
    int n = 0;
    for (TSMemoryNode *node = p.GetNextNode(true, nullptr); node; node = p.GetNextNode(true, node))
        ++n;
    return n;
}

} // namespace

TEST(TSMemoryPool, ABlockIsWholeUnitsAndKeepsTheSizeAskedFor) {
    ASSERT_GE(bGetFreeMemoryPoolNum(), 0);
    Pool pool(16 * 128);
    TSMemoryPool &p = *pool.P;
    // The last two arguments choose best fit and the top end; the top is the lowest address.
    const int a = p.Malloc(1, nullptr, "one", false, true);
    ASSERT_EQ(a, pool.Base());
    TSMemoryNode *n = p.FindNode(a);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Size, 128);
    EXPECT_EQ(n->DParams.LoadedSize, 1);
    EXPECT_STREQ(n->DebugName, "one");
    EXPECT_EQ(p.GetAmountFree(), 15 * 128);
    // From the bottom end: the highest addresses.
    const int b = p.Malloc(200, nullptr, "two", false, false);
    // 200 bytes round up to two units, so the block takes units 14 and 15 of 16 and leaves 13
    // between the two blocks.
    EXPECT_EQ(b, pool.Base() + 14 * 128);
    EXPECT_EQ(p.GetLargestFreeBlock(), 13 * 128);
    EXPECT_EQ(p.Malloc(14 * 128, nullptr, "big", false, false), 0);
    // Only the start of a node finds it: a + 128 starts the hole, a + 64 lies inside a block, and
    // the pool's end starts nothing.
    EXPECT_EQ(p.FindNode(a + 128)->IsFree(), true);
    EXPECT_EQ(p.FindNode(a + 64), nullptr);
    EXPECT_EQ(p.FindNode(pool.Base() + 16 * 128), nullptr);
}

TEST(TSMemoryPool, FreeingBetweenTwoHolesLeavesOneAndRecyclesTwoNodes) {
    Pool pool(8 * 128);
    TSMemoryPool &p = *pool.P;
    int a[4];
    for (int &x : a)
        x = p.Malloc(128, nullptr, "x", false, true);
    p.Free(bGetArenaBase() + a[0]);
    p.Free(bGetArenaBase() + a[2]);
    // There are five nodes now: hole, a[1], hole, a[3] and the free rest. Freeing a[1] joins the
    // first three into one, so two go back to the store.
    const int unused = p.GetNumUnusedNodes();
    const int nodes = CountNodes(p);
    p.Free(bGetArenaBase() + a[1]);
    EXPECT_EQ(p.GetNumUnusedNodes(), unused + 2);
    EXPECT_EQ(CountNodes(p), nodes - 2);
    TSMemoryNode *first = p.GetNextNode(true, nullptr);
    EXPECT_TRUE(first->IsFree());
    EXPECT_EQ(first->Size, 3 * 128);
    EXPECT_EQ(p.GetNextFreeNode(true, first)->Address, a[3] + 128);
    // The search from the bottom end passes over the free rest and meets a[3], the one block left.
    EXPECT_EQ(p.GetNextAllocatedNode(false, nullptr)->Address, a[3]);
    // An address that starts no block is ignored.
    p.Free(bGetArenaBase() + a[3] + 128);
    EXPECT_EQ(p.GetAmountFree(), 7 * 128);
}

TEST(TSMemoryPool, BestFitTakesTheFirstSmallestHoleAtItsHighEnd) {
    Pool pool(12 * 128);
    TSMemoryPool &p = *pool.P;
    // Holes of 256, 128 and 128 between blocks.
    int walls[3];
    p.Malloc(256, nullptr, "hole", false, true);
    walls[0] = p.Malloc(128, nullptr, "w", false, true);
    const int h2 = p.Malloc(128, nullptr, "hole", false, true);
    walls[1] = p.Malloc(128, nullptr, "w", false, true);
    const int h3 = p.Malloc(128, nullptr, "hole", false, true);
    // Six units are taken so far and this takes five, so the twelfth stays free as one more hole
    // of 128.
    walls[2] = p.Malloc(12 * 128 - 7 * 128, nullptr, "w", false, true);
    p.Free(bGetArenaBase() + pool.Base());
    p.Free(bGetArenaBase() + h2);
    p.Free(bGetArenaBase() + h3);
    (void)walls;
    // 100 bytes need one unit, and three holes fit exactly. The lowest one wins although the
    // bottom end was asked for.
    EXPECT_EQ(p.Malloc(100, nullptr, "fit", true, false), h2);
    // Placement by address: the hole containing it.
    EXPECT_EQ(p.Malloc(128, nullptr, "at", false, false, pool.Base() + 128), pool.Base() + 128);
    // The same address is now taken, so this fails even though other holes would be large enough.
    EXPECT_EQ(p.Malloc(128, nullptr, "at", false, false, pool.Base() + 128), 0);
}

TEST(TSMemoryPool, AMallocNeedingA193rdNodeFails) {
    // 400 units are more than there are nodes, so the loop ends for want of a node and not of
    // memory.
    Pool pool(400 * 128);
    TSMemoryPool &p = *pool.P;
    int made = 0;
    while (p.Malloc(128, nullptr, "n", false, true))
        ++made;
    // One node per block from the top; the free rest keeps the last one.
    EXPECT_EQ(made, TSMemoryPool::kNumNodes - 1);
    EXPECT_EQ(p.GetNumUnusedNodes(), 0);
    EXPECT_GT(p.GetAmountFree(), 0);
    EXPECT_EQ(CountNodes(p), TSMemoryPool::kNumNodes);
    // Filling the whole rest needs no node.
    EXPECT_NE(p.Malloc(p.GetAmountFree(), nullptr, "rest", false, true), 0);
    EXPECT_EQ(p.GetAmountFree(), 0);
}

TEST(TSMemoryPool, TheBaseLibraryReachesThePoolWithAlignmentOffsets) {
    Pool pool(64 * 128);
    TSMemoryPool &p = *pool.P;
    struct Case {
        int offset, pad;
    };
    // The pad is the offset rounded up to whole units: 16 gives 128 and 200 gives 256.
    for (Case c : {Case{0, 0}, Case{16, 128}, Case{128, 128}, Case{200, 256}, Case{4096, 4096}}) {
        const int before = p.GetAmountFree();
        void *q = bMalloc(1000, pool.Number | bMemoryAlignmentOffsetFlags(c.offset));
        ASSERT_NE(q, nullptr) << c.offset;
        const uintptr_t at = reinterpret_cast<uintptr_t>(q);
        EXPECT_EQ((at + c.offset) % 128, 0u) << c.offset;
        // The pointer lies less than one unit into its block, so rounding it down finds the node.
        // For offset 200 it is 256 - 200 = 56 bytes in.
        TSMemoryNode *n = p.FindNode(bGetArenaBase() + (bArenaOffset(q) & ~127u));
        ASSERT_NE(n, nullptr) << c.offset;
        // For offset 200 this is 1256 rounded up to 1280, which leaves room for 1000 bytes from
        // byte 56.
        EXPECT_EQ(n->Size, (1000 + c.pad + 127) & ~127) << c.offset;
        EXPECT_GE(q, n->GetAddress(false, 0)) << c.offset;
        EXPECT_LE(static_cast<uint8_t *>(q) + 1000, n->GetAddress(true, 0)) << c.offset;
        EXPECT_STREQ(n->DebugName, "");
        EXPECT_EQ(bCountFreeMemory(pool.Number), p.GetAmountFree());
        bFree(q);
        EXPECT_EQ(p.GetAmountFree(), before) << c.offset;
    }
    EXPECT_EQ(bLargestMalloc(pool.Number), 64 * 128);
}

TEST(TSMemoryPool, DebugNamesTakeOnePrefix) {
    struct Case {
        const char *name, *prefix, *expected;
    };
    // A prefix already there is replaced, even by one of another length, and not stacked.
    const Case cases[] = {{"Car", "[U]", "[U] Car"},
                          {"[U] Car", "[UL]", "[UL] Car"},
                          {"[UL] Car", "[UD]", "[UD] Car"},
                          {"A very long name that will not fit", "[U]", "[U] A very long name that will "}};
    for (const Case &c : cases) {
        char name[32];
        // The long name is first cut to 31 characters here; the four of the prefix and its space
        // then push out the last four, "not ".
        std::snprintf(name, sizeof(name), "%s", c.name);
        PrefixDebugName(name, sizeof(name), c.prefix);
        EXPECT_STREQ(name, c.expected);
    }
}
