// The script machine's speed: a numeric for loop (instructions per second,
// and its time against the same float loop compiled natively, measured in
// the same run), array-part reads and writes, calls of a bound host
// function, and loading with verification of a 64 KiB chunk.
#include "Lua/source/lib/lauxlib.hpp"
#include "tools/lib/LuaAssembler.hpp"
#include "tools/lib/LuaHeap.hpp"

#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <string>

namespace {

// Rates come from the thread's processor time, so that a loaded machine
// still gives comparable figures.
double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

luasm::Function Parsed(const std::string &text) {
    luasm::Function f;
    luasm::WriteOptions options;
    std::string error;
    if (!luasm::Parse(text, f, options, error)) {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        std::abort();
    }
    return f;
}

struct Script {
    LuaHeap heap;
    lua_State *L;
    luasm::Bytes image;
    explicit Script(const luasm::Function &f) : L(heap.Open()), image(luasm::Write(f)) {}
    ~Script() { heap.Close(L); }
    // Loads and runs the chunk; false on any failure.
    bool Run() {
        if (luaL_loadbuffer(L, reinterpret_cast<const char *>(image.data()), image.size(), "=bench") != 0 ||
            lua_pcall(L, 0, 1, 0) != 0)
            return false;
        lua_settop(L, 0);
        return true;
    }
};

constexpr int kLoopCount = 10000000;

// local s = 0; for i = 1, N do s = s + i end; return s
std::string ForLoop(int n) {
    return "function\n maxstack 4\n const 0\n const 1\n const " + std::to_string(n) +
           "\n LOADK 0 K0\n LOADK 1 K1\n LOADK 2 K2\n LOADK 3 K1\n SUB 1 1 3\n JMP +1\n ADD 0 0 1\n"
           " FORLOOP 1 -2\n RETURN 0 2\nend\n";
}

float NativeLoop(int n) {
    float s = 0;
    volatile float opaque = static_cast<float>(n);
    float limit = opaque;
    for (float i = 1; i <= limit; i += 1)
        s += i;
    return s;
}

void BM_ForLoop(benchmark::State &state) {
    Script script(Parsed(ForLoop(kLoopCount)));
    double t0 = ThreadSeconds();
    for (auto _ : state)
        if (!script.Run())
            state.SkipWithError("the loop failed");
    double each = (ThreadSeconds() - t0) / static_cast<double>(state.iterations());
    // Two instructions per iteration (ADD, FORLOOP) and seven around them.
    double instructions = 2.0 * kLoopCount + 7;
    state.counters["instructions_per_s"] = instructions / each;
    double n0 = ThreadSeconds();
    float sum = NativeLoop(kLoopCount);
    double native = ThreadSeconds() - n0;
    benchmark::DoNotOptimize(sum);
    state.counters["vs_native"] = each / native;
}

void BM_ArrayReadWrite(benchmark::State &state) {
    // for j = 1, 1000 do for i = 1, 1024 do t[i] = i; x = t[i] end end
    constexpr int kOuter = 1000;
    luasm::Function f = Parsed(R"(
function
  maxstack 8
  const 1
  const 1000
  const 1024
  NEWTABLE 0 81 0
  LOADK 1 K0
  LOADK 2 K1
  LOADK 3 K0
  SUB 1 1 3
  JMP outerL
outerB:
  LOADK 4 K0
  LOADK 5 K2
  LOADK 6 K0
  SUB 4 4 6
  JMP innerL
innerB:
  SETTABLE 0 4 4
  GETTABLE 7 0 4
innerL:
  FORLOOP 4 innerB
outerL:
  FORLOOP 1 outerB
  RETURN 7 2
end)");
    Script script(f);
    double t0 = ThreadSeconds();
    for (auto _ : state)
        if (!script.Run())
            state.SkipWithError("the loop failed");
    double each = (ThreadSeconds() - t0) / static_cast<double>(state.iterations());
    state.counters["accesses_per_s"] = 2.0 * 1024 * kOuter / each;
}

int HostFunction(lua_State *L) {
    benchmark::DoNotOptimize(lua_tonumber(L, 1));
    return 0;
}

void BM_HostCalls(benchmark::State &state) {
    // local f = hostf; for i = 1, N do f(i) end
    constexpr int kCalls = 1000000;
    luasm::Function f =
        Parsed("function\n maxstack 8\n const \"hostf\"\n const 1\n const " + std::to_string(kCalls) +
               "\n GETGLOBAL 0 K0\n LOADK 1 K1\n LOADK 2 K2\n LOADK 3 K1\n SUB 1 1 3\n JMP L\n"
               "B:\n MOVE 5 0\n MOVE 6 1\n CALL 5 2 1\nL:\n FORLOOP 1 B\n RETURN 0 1\nend\n");
    Script script(f);
    lua_pushstring(script.L, "hostf");
    lua_pushcfunction(script.L, HostFunction);
    lua_settable(script.L, LUA_GLOBALSINDEX);
    double t0 = ThreadSeconds();
    for (auto _ : state)
        if (!script.Run())
            state.SkipWithError("the loop failed");
    double each = (ThreadSeconds() - t0) / static_cast<double>(state.iterations());
    state.counters["calls_per_s"] = kCalls / each;
}

// A chunk of at least 64 KiB laid out like compiled handlers: inner
// functions with line tables, locals, string and number constants.
luasm::Bytes LargeChunk() {
    luasm::Function main;
    main.source = "=Handler";
    main.maxStack = 10;
    for (int p = 0; p < 8; p++) {
        luasm::Function g;
        g.maxStack = 10;
        g.lineDefined = p + 1;
        for (int i = 0; i < 40; i++) {
            g.K("field_" + std::to_string(p) + "_" + std::to_string(i));
            g.K(static_cast<float>(i) * 0.5f);
        }
        for (int i = 0; i < 8; i++)
            g.locals.push_back(luasm::Local{"local" + std::to_string(i), 0, 900});
        for (int i = 0; i < 240; i++) {
            int k = (i * 2) % 80;
            g.At(i / 4 + 1)
                .ABx(OP_LOADK, i % 8, k + 1)
                .ABC(OP_ADD, 8, i % 8, luasm::Function::RK(k + 1))
                .ABC(OP_GETTABLE, 9, 9, luasm::Function::RK(k))
                .ABC(OP_MOVE, i % 8, 8, 0);
        }
        main.inner.push_back(g);
        main.ABx(OP_CLOSURE, p, p);
    }
    luasm::Bytes image = luasm::Write(main);
    if (image.size() < 65536) {
        std::fprintf(stderr, "bench: the chunk is %zu bytes\n", image.size());
        std::abort();
    }
    return image;
}

void BM_LoadAndVerify(benchmark::State &state) {
    luasm::Bytes image = LargeChunk();
    auto *heap = new LuaHeap();
    lua_State *L = heap->Open();
    int loads = 0;
    for (auto _ : state) {
        if (luaL_loadbuffer(L, reinterpret_cast<const char *>(image.data()), image.size(), "=Handler") != 0) {
            state.SkipWithError("the chunk does not load");
            break;
        }
        lua_settop(L, 0);
        // Nothing is collected: start a fresh heap now and then.
        if (++loads == 256) {
            state.PauseTiming();
            heap->Close(L);
            delete heap;
            heap = new LuaHeap();
            L = heap->Open();
            loads = 0;
            state.ResumeTiming();
        }
    }
    heap->Close(L);
    delete heap;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image.size()));
    state.counters["chunk_bytes"] = static_cast<double>(image.size());
}

} // namespace

BENCHMARK(BM_ForLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayReadWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndVerify)->Unit(benchmark::kMicrosecond);
