// The game's script heap: one pool from main memory, exact-size reuse of
// released blocks, emergency blocks past the pool, nothing left behind.

#include "Lua/Core/LuaRuntime.hpp"
#include "Lua/source/lua.hpp"
#include "Nokra/bMemory.hpp"

#include <gtest/gtest.h>

namespace {

int LiveBlocks() {
    static void *live[4096];
    return bMemoryGetAllocations(0, live, 4096);
}

struct RuntimeHeap : ::testing::Test {
    void TearDown() override { LuaRuntime::Shutdown(); }
    static LuaRuntimeBase &Open(unsigned int size) {
        LuaRuntime::Init(size);
        return *LuaRuntimeBase::mObj;
    }
};

TEST_F(RuntimeHeap, StateLivesInThePoolAndReleasedBlocksServeTheirOwnSize) {
    LuaRuntimeBase &rt = Open(0x19000);
    ASSERT_NE(rt.GetState(), nullptr);
    EXPECT_TRUE(rt.InPool(rt.GetState()));
    EXPECT_GT(rt.GetPoolUsed(), 0u);
    EXPECT_EQ(rt.GetPoolUsed() % 8, 0u);

    struct Case {
        unsigned int size, again, other;
    };
    // Same granule count reuses the block; a different one takes new memory.
    for (Case c : {Case{20, 17, 25}, Case{200, 193, 201}}) {
        void *a = rt.Realloc(nullptr, nullptr, 0, c.size, 0);
        ASSERT_TRUE(rt.InPool(a)) << c.size;
        rt.Realloc(nullptr, a, c.size, 0, 0);
        const unsigned int mark = rt.GetPoolUsed();
        EXPECT_EQ(rt.Realloc(nullptr, nullptr, 0, c.again, 0), a) << c.size;
        EXPECT_EQ(rt.GetPoolUsed(), mark);
        void *b = rt.Realloc(nullptr, nullptr, 0, c.other, 0);
        EXPECT_NE(b, a);
        EXPECT_GT(rt.GetPoolUsed(), mark);
    }
    // Growing copies what the block held.
    auto *p = static_cast<unsigned char *>(rt.Realloc(nullptr, nullptr, 0, 12, 0));
    for (int i = 0; i < 12; ++i)
        p[i] = static_cast<unsigned char>(i + 1);
    auto *q = static_cast<unsigned char *>(rt.Realloc(nullptr, p, 12, 64, 0));
    ASSERT_NE(q, p);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(q[i], i + 1);
    EXPECT_FALSE(rt.NeedsHeapReset());
}

TEST_F(RuntimeHeap, AFullPoolAsksForAResetAndOverflowsIntoMainMemory) {
    const int before = LiveBlocks();
    LuaRuntimeBase &rt = Open(0x8000);
    ASSERT_NE(rt.GetState(), nullptr);
    void *last = nullptr;
    while (!rt.NeedsHeapReset())
        last = rt.Realloc(nullptr, nullptr, 0, 256, 0);
    EXPECT_LT(rt.GetPoolSize() - rt.GetPoolUsed(), 0x3000u);
    EXPECT_TRUE(rt.InPool(last));
    void *outside = nullptr;
    while (!outside) {
        void *b = rt.Realloc(nullptr, nullptr, 0, 1024, 0);
        ASSERT_NE(b, nullptr);
        if (!rt.InPool(b))
            outside = b;
    }
    const int with_emergency = LiveBlocks();
    rt.Realloc(nullptr, outside, 1024, 0, 0);
    EXPECT_EQ(LiveBlocks(), with_emergency - 1);
    // Closing the runtime gives every block back, emergency ones included.
    rt.Realloc(nullptr, nullptr, 0, 4096, 0);
    LuaRuntime::Shutdown();
    EXPECT_EQ(LiveBlocks(), before);
}

#if defined(TW_ASAN)
// The pool is poisoned but for what it hands out: a byte past a block is
// reported even when the next block is live, and so is a freed block.
TEST(RuntimeHeapDeathTest, AnOverrunOfAScriptBlockIsReported) {
    for (unsigned int size : {8u, 20u, 200u}) {
        EXPECT_DEATH(
            {
                LuaRuntime::Init(0x19000);
                LuaRuntimeBase &rt = *LuaRuntimeBase::mObj;
                auto *a = static_cast<volatile unsigned char *>(rt.Realloc(nullptr, nullptr, 0, size, 0));
                auto *b = static_cast<unsigned char *>(rt.Realloc(nullptr, nullptr, 0, size, 0));
                b[0] = 1;
                a[size] = 1;
            },
            "use-after-poison")
            << size;
    }
    EXPECT_DEATH(
        {
            LuaRuntime::Init(0x19000);
            LuaRuntimeBase &rt = *LuaRuntimeBase::mObj;
            auto *a = static_cast<volatile unsigned char *>(rt.Realloc(nullptr, nullptr, 0, 24, 0));
            rt.Realloc(nullptr, const_cast<unsigned char *>(a), 24, 0, 0);
            a[4] = 1;
        },
        "use-after-poison");
}
#endif

} // namespace
