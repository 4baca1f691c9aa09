// Allocations placed at an exact address, as a pool's compaction needs.
#include "PoolTestSupport.hpp"

namespace {

constexpr int kAlign128 = 0x2000;

TEST(MallocAt, LandsExactlyWhereAskedOrNowhere) {
    TestPool pool(64 * 1024, "MallocAt");
    bSetMemoryPoolTopDirection(pool.Number, true);
    const int f = pool.Number | kAlign128;
    // Three blocks from the bottom; the middle one goes, leaving a hole.
    void *a = bMalloc(1000, f), *b = bMalloc(3000, f), *c = bMalloc(1000, f);
    ASSERT_TRUE(a && b && c);
    ASSERT_LT(a, b);
    ASSERT_LT(b, c);
    bFree(b);
    const int freeBefore = bCountFreeMemory(pool.Number);

    struct Case {
        const char *what;
        void *at;
        int size;
        bool lands;
    };
    uint8_t *hole = static_cast<uint8_t *>(b);
    const Case cases[] = {
        {"the start of the hole", hole, 3000, true},
        {"a smaller block at the hole's start", hole, 100, true},
        {"inside the hole, whole free blocks either side", hole + 1024, 1000, true},
        {"overlapping the next block", hole, 3000 + 1024, false},
        {"on an allocated block", a, 16, false},
        {"off the requested alignment", hole + 64, 16, false},
        {"outside the pool", pool.End() + 4096, 16, false},
        {"null", nullptr, 16, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        void *p = bMallocAt(k.at, k.size, f);
        if (!k.lands) {
            EXPECT_EQ(p, nullptr);
            EXPECT_EQ(bCountFreeMemory(pool.Number), freeBefore);
            continue;
        }
        ASSERT_EQ(p, k.at);
        EXPECT_EQ(bGetMallocSize(p), k.size);
        EXPECT_EQ(bGetMallocPool(p), pool.Number);
        EXPECT_LT(bCountFreeMemory(pool.Number), freeBefore);
        EXPECT_TRUE(bVerifyPoolIntegrity(pool.Number));
        bFree(p);
        EXPECT_EQ(bCountFreeMemory(pool.Number), freeBefore);
        EXPECT_TRUE(bVerifyPoolIntegrity(pool.Number));
    }
    bFree(a);
    bFree(c);
}

TEST(MallocAt, ABlockSlidesDownIntoTheHoleBelowIt) {
    TestPool pool(64 * 1024, "MallocAtSlide");
    bSetMemoryPoolTopDirection(pool.Number, true);
    const int f = pool.Number | kAlign128;
    void *a = bMalloc(512, f), *b = bMalloc(1520, f);
    ASSERT_LT(a, b);
    // The lowest free address once a is gone, then b freed and taken again there.
    bFree(a);
    // Freed small blocks wait in the pool's cache until given back.
    pool.Pool->ReturnCachedBlocks();
    void *probe = bMalloc(1, f);
    bFree(probe);
    ASSERT_EQ(probe, a);
    bFree(b);
    EXPECT_EQ(bMallocAt(probe, 1520, f), probe);
    EXPECT_TRUE(bVerifyPoolIntegrity(pool.Number));
    bFree(probe);
}

} // namespace
