// The script host's figures: a heap restore from a plain snapshot against a
// memcpy of the same pool, and table streams of 1,000 identifier keys with
// number, boolean and string values written (both passes) and read.
#include "Lua/Core/LuaRuntime.hpp"
#include "Lua/source/lua.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A runtime that offers no buffer to compress a snapshot into, so that ResetHeap can be compared
// with a straight copy. BM_ResetHeapPlain checks that the snapshot did stay plain.
class PlainSnapshotRuntime : public LuaRuntime {
public:
    using LuaRuntime::LuaRuntime;

protected:
    void *AllocateSnapshotCompressionBuffer(unsigned int) override { return nullptr; }
};

// A 100 KB pool nearly full, so that the snapshot is kept plain.
LuaRuntimeBase &FullPlainRuntime() {
    // The runtime is reached through mObj from here on, and BM_ResetHeapPlain ends it with
    // Shutdown.
    LuaRuntimeBase::Init(new PlainSnapshotRuntime(102400, 1024));
    LuaRuntimeBase &rt = *LuaRuntimeBase::mObj;
    // Stops once 2,048 bytes or fewer are free, so each 1,024-byte request is made with at least
    // twice its size in hand. The snapshot has to come after the filling, or it would hold a
    // nearly empty pool.
    while (rt.GetPoolSize() - rt.GetPoolUsed() > 2048)
        std::memset(rt.Realloc(nullptr, nullptr, 0, 1024, 0), 0x21, 1024);
    rt.TakeResetSnapshot();
    return rt;
}

void BM_ResetHeapPlain(benchmark::State &state) {
    LuaRuntimeBase &rt = FullPlainRuntime();
    if (rt.IsSnapshotCompressed())
        state.SkipWithError("snapshot compressed");
    for (auto _ : state) {
        rt.ResetHeap();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * rt.GetSnapshotSize());
    LuaRuntime::Shutdown();
}
BENCHMARK(BM_ResetHeapPlain);

void BM_MemcpyOfThePool(benchmark::State &state) {
    // The same 102,400 bytes as the pool in FullPlainRuntime. Change both together, or the two
    // rates no longer compare.
    std::vector<unsigned char> from(102400, 0x21), to(102400);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}
BENCHMARK(BM_MemcpyOfThePool);

// Keys "k" + letters of the index, values cycling through the three kinds.
void PushVariables(lua_State *L) {
    // The finished table is left on top of the stack for the caller to use or pop.
    lua_newtable(L);
    for (int i = 0; i < 1000; ++i) {
        // The bytes not listed are zero, so the key ends after six characters. The letters are the
        // index in base 26, lowest digit first: 27 gives "keybba". Three letters allow 17,576
        // keys, enough to keep 1,000 apart.
        char key[8] = {'k', 'e', 'y'};
        int n = i;
        for (int c = 3; c < 6; ++c, n /= 26)
            key[c] = static_cast<char>('a' + n % 26);
        lua_pushstring(L, key);
        switch (i % 3) {
        case 0:
            lua_pushnumber(L, static_cast<float>(i) * 1.5f);
            break;
        case 1:
            lua_pushboolean(L, i & 2);
            break;
        default:
            lua_pushstring(L, "a string value");
            break;
        }
        // Takes the value and the key off the stack and stores them in the table, which lies third
        // from the top.
        lua_rawset(L, -3);
    }
}

void BM_SerializeTable(benchmark::State &state) {
    LuaRuntime::Init(0x100000);
    lua_State *L = LuaRuntimeBase::mObj->GetState();
    PushVariables(L);
    // With a null buffer SerializeTable only returns the size, which is used here to make room for
    // the real pass. The loop times both passes, as a caller that does not know the size needs
    // them.
    std::vector<unsigned char> out(LuaRuntimeBase::SerializeTable(L, nullptr, false));
    for (auto _ : state) {
        const unsigned int n = LuaRuntimeBase::SerializeTable(L, nullptr, false);
        LuaRuntimeBase::SerializeTable(L, out.data(), false);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
    LuaRuntime::Shutdown();
}
BENCHMARK(BM_SerializeTable);

void BM_DeserializeTable(benchmark::State &state) {
    LuaRuntime::Init(0x100000);
    LuaRuntimeBase &rt = *LuaRuntimeBase::mObj;
    lua_State *L = rt.GetState();
    PushVariables(L);
    std::vector<unsigned char> in(LuaRuntimeBase::SerializeTable(L, nullptr, false));
    LuaRuntimeBase::SerializeTable(L, in.data(), false);
    // The source table is popped before the snapshot, so each reset returns to a stack without it.
    lua_pop(L, 1);
    rt.TakeResetSnapshot();
    for (auto _ : state) {
        if (LuaRuntimeBase::DeserializeTable(L, in.data(), static_cast<unsigned int>(in.size()), false) == 0)
            state.SkipWithError("stream refused");
        lua_pop(L, 1);
        // The reset drops what the last read allocated, so the pool does not fill up over many
        // iterations. It is kept out of the timing. L is used again afterwards, so the restore has
        // to bring the state back at the same address.
        state.PauseTiming();
        rt.ResetHeap();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
    LuaRuntime::Shutdown();
}
BENCHMARK(BM_DeserializeTable);

} // namespace
