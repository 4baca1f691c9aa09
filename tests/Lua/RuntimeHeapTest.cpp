// The game's script heap: one pool from main memory, exact-size reuse of
// released blocks, emergency blocks past the pool, nothing left behind.

#include "Lua/Core/LuaRuntime.hpp"
#include "Lua/source/lib/lauxlib.hpp"
#include "Lua/source/lua.hpp"
#include "Nokra/bMemory.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Only the count matters; the pointers are overwritten by each call. Static storage keeps the
// array of 4096 pointers off the stack. Results are useful only when compared with another count.
int LiveBlocks() {
    static void *live[4096];
    return bMemoryGetAllocations(0, live, 4096);
}

struct RuntimeHeap : ::testing::Test {
    // Runs even when a failed ASSERT leaves a test early, so one test's runtime does not stay open
    // for the next. Some tests have already shut down by then, so Shutdown must accept having
    // nothing to close.
    void TearDown() override { LuaRuntime::Shutdown(); }
    // The reference is to the single global runtime and must not be used after Shutdown.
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

    // Blocks are counted in granules of 8 bytes. 20 and 17 both need three and 25 needs four; 200
    // and 193 need 25 and 201 needs 26.
    struct Case {
        unsigned int size, again, other;
    };
    // Same granule count reuses the block; a different one takes new memory.
    for (Case c : {Case{20, 17, 25}, Case{200, 193, 201}}) {
        // Realloc does all three jobs: a null block with old size 0 allocates, a new size of 0
        // releases, and two sizes resize.
        void *a = rt.Realloc(nullptr, nullptr, 0, c.size, 0);
        ASSERT_TRUE(rt.InPool(a)) << c.size;
        rt.Realloc(nullptr, a, c.size, 0, 0);
        // Taken after the release. Reuse leaves the figure unchanged, so it measures how far the
        // pool has been cut up, not how many bytes are live.
        const unsigned int mark = rt.GetPoolUsed();
        EXPECT_EQ(rt.Realloc(nullptr, nullptr, 0, c.again, 0), a) << c.size;
        EXPECT_EQ(rt.GetPoolUsed(), mark);
        void *b = rt.Realloc(nullptr, nullptr, 0, c.other, 0);
        EXPECT_NE(b, a);
        EXPECT_GT(rt.GetPoolUsed(), mark);
    }
    // Growing copies what the block held.
    auto *p = static_cast<unsigned char *>(rt.Realloc(nullptr, nullptr, 0, 12, 0));
    // The values run from 1 to 12, so memory that was merely zeroed cannot pass for a copy.
    for (int i = 0; i < 12; ++i)
        p[i] = static_cast<unsigned char>(i + 1);
    auto *q = static_cast<unsigned char *>(rt.Realloc(nullptr, p, 12, 64, 0));
    ASSERT_NE(q, p);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(q[i], i + 1);
    EXPECT_FALSE(rt.NeedsHeapReset());
}

TEST_F(RuntimeHeap, AFullPoolAsksForAResetAndOverflowsIntoMainMemory) {
    // Counted before the runtime opens, so the last check covers the pool as well as the blocks
    // past it.
    const int before = LiveBlocks();
    LuaRuntimeBase &rt = Open(0x8000);
    ASSERT_NE(rt.GetState(), nullptr);
    void *last = nullptr;
    while (!rt.NeedsHeapReset())
        last = rt.Realloc(nullptr, nullptr, 0, 256, 0);
    // The reset is requested while the pool can still serve: under 0x3000 bytes are left, and the
    // last block came from inside.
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
    // A block past the pool goes back to main memory as soon as it is released, so the count drops
    // by one at once.
    rt.Realloc(nullptr, outside, 1024, 0, 0);
    EXPECT_EQ(LiveBlocks(), with_emergency - 1);
    // Closing the runtime gives every block back, emergency ones included.
    rt.Realloc(nullptr, nullptr, 0, 4096, 0);
    // The 4096-byte block above is still unreleased here, so closing the runtime has to clean up
    // after its users.
    LuaRuntime::Shutdown();
    EXPECT_EQ(LiveBlocks(), before);
}

// Fills the pool with blocks of `size` until it refuses or spills.
void *FillPool(LuaRuntimeBase &rt, unsigned int size) {
    void *last = nullptr;
    for (;;) {
        void *b = rt.Realloc(nullptr, nullptr, 0, size, 0);
        // Null means the request was refused; otherwise this is the first block outside the pool,
        // still allocated when it is returned.
        if (!b || !rt.InPool(b))
            return b;
        last = b;
    }
    return last;
}

TEST_F(RuntimeHeap, ASnapshotIsRefusedWhenTheStateSpilledOrLeavesLessThanTheReserve) {
    struct Case {
        unsigned int pool, reserve, bytes; // bytes allocated before the snapshot
        bool taken;
    };
    // Only the first case leaves room. A reserve of 0x7000 leaves 0x1000 of the pool, which the
    // blocks alone would fill; 0x9000 bytes exceed the whole pool and spill; 0x7400 bytes leave
    // 0xC00, less than the reserve of 0x1000.
    for (Case c : {Case{0x8000, 0x1000, 0x1000, true}, Case{0x8000, 0x7000, 0x1000, false},
                   Case{0x8000, 0x1000, 0x9000, false}, Case{0x8000, 0x1000, 0x7400, false}}) {
        LuaRuntime::Init(c.pool, c.reserve);
        LuaRuntimeBase &fresh = *LuaRuntimeBase::mObj;
        for (unsigned int n = 0; n < c.bytes; n += 256)
            ASSERT_NE(fresh.Realloc(nullptr, nullptr, 0, 256, 0), nullptr);
        // Read before the snapshot is tried, since it must predict the outcome: the snapshot is
        // taken exactly when this size fits the current pool.
        const unsigned int need = fresh.GetRequiredPoolSize();
        EXPECT_EQ(fresh.TakeResetSnapshot(), c.taken) << c.pool << "/" << c.reserve << "/" << c.bytes;
        EXPECT_EQ(fresh.HasResetSnapshot(), c.taken);
        EXPECT_EQ(need <= c.pool, c.taken) << need;
        LuaRuntime::Shutdown();
        if (c.taken)
            continue;
        // The size asked for holds the same state with the reserve.
        LuaRuntime::Init(need, c.reserve);
        LuaRuntimeBase &enough = *LuaRuntimeBase::mObj;
        for (unsigned int n = 0; n < c.bytes; n += 256)
            ASSERT_TRUE(enough.InPool(enough.Realloc(nullptr, nullptr, 0, 256, 0))) << need;
        EXPECT_TRUE(enough.TakeResetSnapshot()) << need;
        LuaRuntime::Shutdown();
    }
}

TEST_F(RuntimeHeap, WithoutASnapshotARestoreKeepsTheBlocksPastThePool) {
    LuaRuntimeBase &rt = Open(0x8000);
    auto *outside = static_cast<unsigned char *>(FillPool(rt, 512));
    ASSERT_NE(outside, nullptr);
    ASSERT_FALSE(rt.InPool(outside));
    // A known pattern shows whether the resets below disturb the block.
    std::memset(outside, 0x5A, 512);
    EXPECT_FALSE(rt.TakeResetSnapshot());
    // Done twice to show that a reset without a snapshot changes nothing, neither the first time
    // nor on repetition, and is not counted.
    rt.ResetHeap();
    rt.ResetHeap();
    EXPECT_EQ(rt.GetResetCount(), 0u);
    EXPECT_EQ(rt.GetNumEmergencyBlocks(), 1u) << "still the state's";
    EXPECT_EQ(outside[511], 0x5A);
    lua_State *L = rt.GetState();
    lua_pushstring(L, "still usable");
    EXPECT_STREQ(lua_tostring(L, -1), "still usable");
}

// A pool with nothing past it: once full, every request is refused.
class NoSpareMemory : public LuaRuntimeBase {
public:
    using LuaRuntimeBase::LuaRuntimeBase;

protected:
    void *AllocateMemoryPool(unsigned int size) override { return bMalloc(static_cast<int>(size), 0); }
    // Returning null here turns a full pool into a plain refusal, which the state must report as a
    // memory error.
    void *AllocateEmergencyMemory(unsigned int) override { return nullptr; }
    void *AllocateSnapshotCompressionBuffer(unsigned int size) override {
        return bMalloc(static_cast<int>(size), 0x40);
    }
    void *AllocateSnapshotBuffer(unsigned int size) override { return bMalloc(static_cast<int>(size), 0); }
};

// The message has to be built as a new string, so with the memory used up the error fails while it
// is being made.
int RaiseFormattedError(lua_State *L) {
    return luaL_error(L, "failure %d in %s", 7, "a text the state has never seen");
}

// Expects its own function as argument 1. It pushes it twice, once to call and once to pass on, so
// every level finds the same layout until growing the stack needs memory.
int RecurseForever(lua_State *L) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 1);
    lua_call(L, 1, 0);
    return 0;
}

TEST_F(RuntimeHeap, RunningOutOfMemoryWhileMakingAnErrorRaisesTheMemoryError) {
    struct Case {
        const char *name;
        lua_CFunction body;
    };
    for (Case c :
         {Case{"formatted error", &RaiseFormattedError}, Case{"endless recursion", &RecurseForever}}) {
        LuaRuntimeBase::Init(new NoSpareMemory(0x8000));
        LuaRuntimeBase &rt = *LuaRuntimeBase::mObj;
        lua_State *L = rt.GetState();
        ASSERT_NE(L, nullptr);
        // Function and argument are pushed before the pool is filled, because creating the closure
        // takes memory itself.
        lua_pushcclosure(L, c.body, 0);
        lua_pushvalue(L, -1);
        // Counts the function and its argument. The protected call removes both and leaves one
        // error message, hence `top - 1` afterwards.
        const int top = lua_gettop(L);
        // Large blocks take most of the pool, then smaller ones use up the remainder until even 8
        // bytes are refused.
        for (unsigned int size : {256u, 64u, 8u})
            while (rt.Realloc(nullptr, nullptr, 0, size, 0))
                ;
        EXPECT_EQ(lua_pcall(L, 1, 0, 0), LUA_ERRMEM) << c.name;
        EXPECT_EQ(lua_gettop(L), top - 1) << c.name;
        EXPECT_STREQ(lua_tostring(L, -1), "not enough memory") << c.name;
        LuaRuntime::Shutdown();
    }
}

#if defined(TW_ASAN)
// The pool is poisoned but for what it hands out: a byte past a block is
// reported even when the next block is live, and so is a freed block.
TEST(RuntimeHeapDeathTest, AnOverrunOfAScriptBlockIsReported) {
    // EXPECT_DEATH runs its block in a child process, so the parent has no runtime to close. The
    // size 20 is rounded up to 24 in the pool, which makes a[20] padding inside the block's last
    // granule; that write must be reported too. `volatile` keeps the compiler from dropping the
    // store.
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
