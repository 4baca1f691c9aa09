// The script heap's allocator figures, the snapshot and its restores, and
// restores held back while a delivery is open.

#include "Lua/Core/LuaRuntime.hpp"
#include "Lua/source/lua.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSanitize.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The restored bytes, free blocks and guards included (the sanitizer build
// keeps those poisoned; the next restore poisons them again).
std::vector<unsigned char> SnapshotBytes(const LuaRuntimeBase &rt) {
    // The copy reads free blocks and guards as well, so the whole range is unpoisoned first. The
    // vector owns its bytes, and a later restore can't change what was taken here.
    bUnpoisonMemory(rt.GetPool(), rt.GetSnapshotSize());
    return {rt.GetPool(), rt.GetPool() + rt.GetSnapshotSize()};
}

// Open puts the runtime in the static mObj and returns a reference to it, which is valid only
// until TearDown shuts the runtime down.
struct RuntimeReset : ::testing::Test {
    void TearDown() override { LuaRuntime::Shutdown(); }
    static LuaRuntimeBase &Open(unsigned int size = 0x19000, unsigned int reserve = 0x3000) {
        LuaRuntime::Init(size, reserve);
        return *LuaRuntimeBase::mObj;
    }
    // A null block with old size 0 makes Realloc allocate. Put is the reverse, with new size 0 to
    // release, and it passes the size of the request that last handed out the block.
    static void *Get(LuaRuntimeBase &rt, unsigned int size) {
        return rt.Realloc(nullptr, nullptr, 0, size, 0);
    }
    static void Put(LuaRuntimeBase &rt, void *block, unsigned int size) {
        rt.Realloc(nullptr, block, size, 0, 0);
    }
    static void SetGlobal(lua_State *L, const char *name, float value) {
        lua_pushstring(L, name);
        lua_pushnumber(L, value);
        lua_settable(L, LUA_GLOBALSINDEX);
    }
    // A name that was never bound gives LUA_TNIL. The type is read before the pop, and the stack
    // ends at its old height.
    static int GlobalType(lua_State *L, const char *name) {
        lua_pushstring(L, name);
        lua_gettable(L, LUA_GLOBALSINDEX);
        const int t = lua_type(L, -1);
        lua_pop(L, 1);
        return t;
    }
};

TEST_F(RuntimeReset, RequestsTakeWholeGranulesFromChainsOrTheExactSizeMap) {
    LuaRuntimeBase &rt = Open();
    // 100 bytes are 13 granules: a 104-byte request reuses the block, 105 does not.
    void *a = Get(rt, 100);
    Put(rt, a, 100);
    EXPECT_EQ(Get(rt, 104), a);
    Put(rt, a, 104);
    EXPECT_NE(Get(rt, 105), a);
    // 97 / 8 is 12.1, which rounds up to 13 granules, so this takes the block that the 105-byte
    // request (14 granules) passed over.
    EXPECT_EQ(Get(rt, 97), a);

    // 16 granules and more go to the map, by exact count only.
    const size_t chains = rt.GetNumLargeFreeChains();
    // 136 bytes are 17 granules and 128 are 16. The free 17-granule block is not split for the
    // smaller request, so the chain count stays the same there.
    void *big = Get(rt, 136);
    Put(rt, big, 136);
    EXPECT_EQ(rt.GetNumLargeFreeChains(), chains + 1);
    void *b = Get(rt, 128);
    EXPECT_NE(b, big);
    EXPECT_EQ(rt.GetNumLargeFreeChains(), chains + 1);
    Put(rt, b, 128);
    EXPECT_EQ(rt.GetNumLargeFreeChains(), chains + 2);
    // 121 / 8 is 15.1, which rounds up to 16 granules, the exact count of the block released as
    // 128 bytes.
    EXPECT_EQ(Get(rt, 121), b);
    EXPECT_EQ(rt.GetNumLargeFreeChains(), chains + 1);
    EXPECT_EQ(Get(rt, 136), big);
    EXPECT_EQ(rt.GetNumLargeFreeChains(), chains);
}

TEST_F(RuntimeReset, TheLowWaterMarkRequestsARestoreWhileTheBlockStillComesFromThePool) {
    LuaRuntimeBase &rt = Open(102400, 12288);
    ASSERT_FALSE(rt.NeedsHeapReset());
    for (;;) {
        // Checked before each request, so the flag can only be raised by the request that carries
        // use past the mark.
        ASSERT_FALSE(rt.NeedsHeapReset()) << rt.GetPoolUsed();
        void *block = Get(rt, 200);
        ASSERT_TRUE(rt.InPool(block));
        // 90112 is 102400 - 12288, the pool size less the reserve. Use of exactly 90112 does not
        // count as past the mark.
        if (rt.GetPoolUsed() > 90112u) {
            EXPECT_TRUE(rt.NeedsHeapReset());
            break;
        }
    }
}

TEST_F(RuntimeReset, EmergencyBlocksGoBackWhenReleasedAndAtARestore) {
    LuaRuntimeBase &rt = Open(0x8000);
    rt.TakeResetSnapshot();
    // Measured after the snapshot, so it is the space behind the restored part of the pool.
    const unsigned int room = rt.GetPoolSize() - rt.GetPoolUsed();
    void *outside = Get(rt, room);
    ASSERT_NE(outside, nullptr);
    EXPECT_FALSE(rt.InPool(outside));
    EXPECT_EQ(rt.GetNumEmergencyBlocks(), 1u);
    EXPECT_TRUE(rt.NeedsHeapReset());
    Put(rt, outside, room);
    EXPECT_EQ(rt.GetNumEmergencyBlocks(), 0u);
    // These two blocks are deliberately not released, so only the restore can bring the count back
    // to 0.
    Get(rt, room);
    Get(rt, room + 8);
    EXPECT_EQ(rt.GetNumEmergencyBlocks(), 2u);
    rt.ResetHeap();
    EXPECT_EQ(rt.GetNumEmergencyBlocks(), 0u);
    EXPECT_FALSE(rt.NeedsHeapReset());
}

TEST_F(RuntimeReset, ARestoreWaitsForTheOutermostDelivery) {
    LuaRuntimeBase &rt = Open();
    rt.TakeResetSnapshot();
    const unsigned int snap = rt.GetPoolUsed();
    // Moves use past the snapshot, so that a restore that has not run yet can be told from one
    // that has.
    Get(rt, 4000);
    rt.BeginDelivery();
    rt.BeginDelivery();
    rt.ResetHeapWhenSafe();
    EXPECT_TRUE(rt.NeedsHeapReset());
    EXPECT_EQ(rt.GetResetCount(), 0u);
    // A direct ResetHeap is held back in the same way as ResetHeapWhenSafe while the depth is 2.
    rt.ResetHeap();
    EXPECT_EQ(rt.GetResetCount(), 0u);
    rt.EndDelivery();
    EXPECT_EQ(rt.GetResetCount(), 0u);
    EXPECT_GT(rt.GetPoolUsed(), snap);
    // This brings the depth from 1 to 0 and runs the restore. The two requests made meanwhile
    // result in one restore, not two.
    rt.EndDelivery();
    EXPECT_EQ(rt.GetResetCount(), 1u);
    EXPECT_EQ(rt.GetPoolUsed(), snap);
    EXPECT_EQ(rt.GetDeliveryDepth(), 0);
    // With no delivery open it happens at once.
    Get(rt, 64);
    rt.ResetHeapWhenSafe();
    EXPECT_EQ(rt.GetResetCount(), 2u);
}

TEST_F(RuntimeReset, TwoRestoresGiveTheSameBytesAndKeepWhatWasBoundBeforeTheSnapshot) {
    LuaRuntimeBase &rt = Open();
    lua_State *L = rt.GetState();
    SetGlobal(L, "before", 1.0f);
    rt.TakeResetSnapshot();
    EXPECT_TRUE(rt.IsSnapshotCompressed());
    const unsigned int snap = rt.GetSnapshotSize();
    EXPECT_EQ(snap, rt.GetPoolUsed());

    SetGlobal(L, "after", 2.0f);
    std::memset(Get(rt, 500), 0x5A, 500);
    rt.ResetHeap();
    EXPECT_EQ(rt.GetPoolUsed(), snap);
    // Copied before the GlobalType calls, because pushing a name can create a string in the pool
    // and change its bytes.
    std::vector<unsigned char> first = SnapshotBytes(rt);
    EXPECT_EQ(GlobalType(L, "before"), LUA_TNUMBER);
    EXPECT_EQ(GlobalType(L, "after"), LUA_TNIL);

    // A different global from the first round, so the two restores have different changes to undo
    // and must still agree byte for byte.
    SetGlobal(L, "again", 3.0f);
    rt.ResetHeap();
    EXPECT_EQ(rt.GetPoolUsed(), snap);
    std::vector<unsigned char> second = SnapshotBytes(rt);
    EXPECT_EQ(first, second);
    EXPECT_EQ(GlobalType(L, "again"), LUA_TNIL);
    EXPECT_EQ(rt.GetResetCount(), 2u);
}

// A runtime with no memory to compress into keeps a plain copy.
class PlainSnapshotRuntime : public LuaRuntime {
public:
    using LuaRuntime::LuaRuntime;

protected:
    void *AllocateSnapshotCompressionBuffer(unsigned int) override { return nullptr; }
};

// The fill loop ends when the free room is at most twice the used bytes plus 24. With a pool size
// of 32768 that is at 10915 used bytes: 21853 are left, and the limit is 21854.
TEST_F(RuntimeReset, APlainSnapshotRestoresLikeACompressedOne) {
    LuaRuntimeBase::Init(new PlainSnapshotRuntime(0x8000));
    LuaRuntimeBase &rt = *LuaRuntimeBase::mObj;
    // Leave less room behind the mark than a compressed copy could need.
    while (rt.GetPoolSize() - rt.GetPoolUsed() > 2 * rt.GetPoolUsed() + 24)
        std::memset(Get(rt, 256), 0x33, 256);
    SetGlobal(rt.GetState(), "kept", 4.0f);
    rt.TakeResetSnapshot();
    ASSERT_TRUE(rt.HasResetSnapshot());
    EXPECT_FALSE(rt.IsSnapshotCompressed());
    // Taken straight after the snapshot, so the restore is compared with the live pool as it was
    // and not with another restore.
    std::vector<unsigned char> taken = SnapshotBytes(rt);
    SetGlobal(rt.GetState(), "gone", 5.0f);
    rt.ResetHeap();
    EXPECT_EQ(SnapshotBytes(rt), taken);
    EXPECT_EQ(GlobalType(rt.GetState(), "kept"), LUA_TNUMBER);
    EXPECT_EQ(GlobalType(rt.GetState(), "gone"), LUA_TNIL);
}

TEST_F(RuntimeReset, ARestoreWithoutASnapshotIsSkipped) {
    LuaRuntimeBase &rt = Open();
    SetGlobal(rt.GetState(), "x", 1.0f);
    const unsigned int mark = rt.GetPoolUsed();
    rt.ResetHeap();
    EXPECT_EQ(rt.GetResetCount(), 0u);
    EXPECT_EQ(rt.GetPoolUsed(), mark);
    EXPECT_EQ(GlobalType(rt.GetState(), "x"), LUA_TNUMBER);
    EXPECT_FALSE(rt.NeedsHeapReset());
}

TEST(RuntimeDiagnostics, TypeNames) {
    // In the order of Lua's type tags, from LUA_TNIL at 0 to LUA_TTHREAD at 8. The lookup is
    // static, so no runtime is opened.
    const char *expected[] = {"NIL", "BOOL", "LUD", "NUMBER", "STRING", "TABLE", "FUNC", "UD", "THREAD"};
    for (int t = 0; t < 9; ++t)
        EXPECT_STREQ(LuaRuntimeBase::GetLuaTypeName(t), expected[t]) << t;
    // -1 is LUA_TNONE, and 9 is one past the last tag.
    EXPECT_STREQ(LuaRuntimeBase::GetLuaTypeName(-1), "(?)");
    EXPECT_STREQ(LuaRuntimeBase::GetLuaTypeName(9), "(?)");
}

} // namespace
