// Engine memory: FEngMalloc, slot pools, the size-keyed data pool and the
// record block pools.
#include "FEngTestSupport.hpp"

#include "FEng/FEKeyTrack.hpp"
#include "FEng/FEList.hpp"

#include <cstdint>
#include <vector>

namespace {

// Each test drives one allocator through filling, overflow and release, and judges it by pool
// numbers, addresses and block counts. The slot and multi pools are locals, so their counts start
// at zero, while the node pools are static and shared, so those tests compare with a count taken
// at their start. The engine pool itself is made by the base fixture before a test body runs.
class FEPoolTest : public FEngTest {};

TEST_F(FEPoolTest, EngineBlocksComeFromTheEnginePoolSixteenAligned) {
    ASSERT_GT(FEngMemoryPoolNumber, 0);
    EXPECT_STREQ(MemoryPools[FEngMemoryPoolNumber]->pDebugName, "FEngMemoryPool");
    std::vector<void *> blocks;
    // Of these sizes only 64 is a multiple of 16, so the alignment check cannot pass merely
    // because the requests happen to be round.
    for (unsigned size : {1u, 3u, 4u, 15u, 17u, 33u, 63u, 64u, 100u, 1000u}) {
        void *p = FEngMalloc(size);
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
        EXPECT_EQ(bGetMallocPool(p), FEngMemoryPoolNumber) << size;
        // The blocks stay allocated through the loop, so each request is served while the earlier
        // ones still occupy the pool.
        blocks.push_back(p);
    }
    // A request the engine pool cannot hold falls back to pool 0.
    void *big = FEngMalloc(static_cast<unsigned>(FEngMemoryPoolSize) + 4096);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(bGetMallocPool(big), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % 16, 0u);
    bFree(big);
    for (void *p : blocks)
        bFree(p);
    // 0x80000000 is one more than a signed 32-bit integer can hold; such a request yields null
    // instead of falling back to pool 0.
    EXPECT_EQ(FEngMalloc(0x80000000u), nullptr);
}

TEST_F(FEPoolTest, SlotPoolGrowsAtTheHeadAndGivesEmptyBlocksBack) {
    // The inner scope destroys the pool before the closing comparison, so that check also covers
    // what the destructor gives back.
    int before = FEngPoolAllocations();
    {
        FESlotPool pool(12);
        std::vector<void *> first;
        // 32 slots fill one block exactly, which makes the 33rd allocation below the first to need
        // a second block.
        for (int i = 0; i < 32; ++i)
            first.push_back(pool.Alloc());
        ASSERT_EQ(pool.Slots.GetNumElements(), 1u);
        auto *older = static_cast<FESlotNode *>(pool.Slots.head);
        EXPECT_EQ(first[0], older->pData);
        // Slots are handed out in address order without gaps: slot 5 of 12 bytes starts at byte
        // 60.
        EXPECT_EQ(first[5], older->pData + 5 * 12);
        void *p33 = pool.Alloc();
        ASSERT_EQ(pool.Slots.GetNumElements(), 2u);
        auto *newer = static_cast<FESlotNode *>(pool.Slots.head);
        EXPECT_NE(newer, older);
        EXPECT_EQ(p33, newer->pData);
        // A freed slot of the older block: the newer one still serves first.
        EXPECT_TRUE(pool.Free(first[3]));
        void *p34 = pool.Alloc();
        EXPECT_EQ(p34, newer->pData + 12);
        // The address of a local lies in no block, so Free reports false and changes nothing.
        EXPECT_FALSE(pool.Free(&before));
        // Emptying the newer block deletes it; the next slot comes from the older.
        EXPECT_TRUE(pool.Free(p33));
        EXPECT_TRUE(pool.Free(p34));
        EXPECT_EQ(pool.Slots.GetNumElements(), 1u);
        // The older block was full except for the slot freed earlier, so exactly that address must
        // return. It also makes every entry of first live again, and the loop below frees each
        // once.
        EXPECT_EQ(pool.Alloc(), first[3]);
        for (void *p : first)
            pool.Free(p);
        EXPECT_EQ(pool.Slots.GetNumElements(), 0u);
        // The next allocation makes a fresh block.
        void *again = pool.Alloc();
        EXPECT_EQ(pool.Slots.GetNumElements(), 1u);
        pool.Free(again);
    }
    EXPECT_EQ(FEngPoolAllocations(), before);
}

TEST_F(FEPoolTest, MultiPoolKeepsOnePoolPerSizeWhileItHasBlocks) {
    FEMultiPool pool;
    EXPECT_EQ(pool.Alloc(0), nullptr);
    // 0x10000 is the first size that no longer fits 16 bits; like size 0 it gets null and creates
    // no pool.
    EXPECT_EQ(pool.Alloc(0x10000), nullptr);
    void *a = pool.Alloc(68);
    void *b = pool.Alloc(84);
    void *c = pool.Alloc(68);
    EXPECT_EQ(pool.GetNumPools(), 2u);
    // Both 68-byte requests share a pool and take neighbouring slots, although the 84-byte request
    // came between them.
    EXPECT_EQ(static_cast<uint8_t *>(c) - static_cast<uint8_t *>(a), 68);
    int unowned = 0;
    pool.Free(&unowned);
    pool.Free(nullptr);
    EXPECT_EQ(pool.GetNumPools(), 2u);
    // b is the only slot in use in the 84-byte pool, so that pool goes at once; the 68-byte pool
    // stays until both a and c are back.
    pool.Free(b);
    EXPECT_EQ(pool.GetNumPools(), 1u);
    pool.Free(a);
    pool.Free(c);
    EXPECT_EQ(pool.GetNumPools(), 0u);
}

TEST_F(FEPoolTest, RecordPoolBlocksOf256KeyNodes) {
    // The expected increases rely on no existing block having room left when the test starts.
    uint32_t blocks = FEKeyNode::NodePool.GetNumBlocks();
    std::vector<FEKeyNode *> keys;
    for (int i = 0; i < 256; ++i) {
        keys.push_back(new FEKeyNode());
        EXPECT_EQ(keys.back()->tTime, 0);
        // A nonzero time is written into each node, so the zero expected from a reused record has
        // to come from clearing it.
        keys.back()->tTime = i + 1;
    }
    EXPECT_EQ(FEKeyNode::NodePool.GetNumBlocks(), blocks + 1);
    keys.push_back(new FEKeyNode());
    EXPECT_EQ(FEKeyNode::NodePool.GetNumBlocks(), blocks + 2);
    // A returned record comes back zeroed, links at the marker.
    FEKeyNode *k = keys[10];
    delete k;
    keys[10] = new FEKeyNode();
    EXPECT_EQ(keys[10]->tTime, 0);
    EXPECT_EQ(keys[10]->next, FENodeMarker);
    for (FEKeyNode *key : keys)
        delete key;
    EXPECT_EQ(FEKeyNode::NodePool.GetNumBlocks(), blocks);
}

TEST_F(FEPoolTest, ScriptsAndResponsesHaveBlocksOf32And64) {
    uint32_t scripts = FEScript::NodePool.GetNumBlocks();
    uint32_t responses = FEMessageResponse::NodePool.GetNumBlocks();
    std::vector<FEScript *> s;
    std::vector<FEMessageResponse *> r;
    // 33 and 65 are each one more than a block holds, so both pools must open a second block for
    // the last record.
    for (int i = 0; i < 33; ++i)
        s.push_back(new FEScript());
    for (int i = 0; i < 65; ++i)
        r.push_back(new FEMessageResponse());
    EXPECT_EQ(FEScript::NodePool.GetNumBlocks(), scripts + 2);
    EXPECT_EQ(FEMessageResponse::NodePool.GetNumBlocks(), responses + 2);
    for (FEScript *x : s)
        delete x;
    for (FEMessageResponse *x : r)
        delete x;
    EXPECT_EQ(FEScript::NodePool.GetNumBlocks(), scripts);
    EXPECT_EQ(FEMessageResponse::NodePool.GetNumBlocks(), responses);
}

} // namespace
