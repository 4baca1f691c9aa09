// bMalloc/bFree and FastMem against the C library's malloc/free on the same
// mixed pattern of sizes: a window of live blocks where each step frees one
// block at random and allocates a new one in its place.

#include "Nokra/FastMem.hpp"
#include "Nokra/bMemory.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int WINDOW = 1024;
constexpr int STEPS = 4096;

struct Pattern {
    std::vector<uint32_t> Sizes;
    std::vector<int> Slots;
    Pattern() {
        uint32_t x = 12345;
        auto next = [&x] {
            x = x * 1664525u + 1013904223u;
            return x >> 8;
        };
        for (int i = 0; i < WINDOW + STEPS; i++) {
            // Mostly small objects, some medium, a few up to 1 KiB.
            uint32_t r = next() % 100;
            uint32_t size = r < 70 ? 8 + next() % 56 : r < 95 ? 64 + next() % 192 : 256 + next() % 769;
            Sizes.push_back(size);
        }
        for (int i = 0; i < STEPS; i++)
            Slots.push_back(static_cast<int>(next() % WINDOW));
    }
};

const Pattern &ThePattern() {
    static Pattern p;
    return p;
}

template <class Alloc, class Free> void Run(benchmark::State &state, Alloc alloc, Free release) {
    const Pattern &p = ThePattern();
    std::vector<void *> live(WINDOW);
    std::vector<uint32_t> sizes(WINDOW);
    for (auto _ : state) {
        for (int i = 0; i < WINDOW; i++) {
            sizes[i] = p.Sizes[i];
            live[i] = alloc(sizes[i]);
        }
        for (int s = 0; s < STEPS; s++) {
            int k = p.Slots[s];
            release(live[k], sizes[k]);
            sizes[k] = p.Sizes[WINDOW + s];
            live[k] = alloc(sizes[k]);
            benchmark::DoNotOptimize(live[k]);
        }
        for (int i = 0; i < WINDOW; i++)
            release(live[i], sizes[i]);
    }
    state.SetItemsProcessed(state.iterations() * (WINDOW + STEPS));
}

void BM_GlibcMalloc(benchmark::State &state) {
    Run(
        state, [](uint32_t size) { return std::malloc(size); }, [](void *q, uint32_t) { std::free(q); });
}

void BM_bMalloc(benchmark::State &state) {
    Run(
        state, [](uint32_t size) { return bMalloc(static_cast<int>(size), 0); },
        [](void *q, uint32_t) { bFree(q); });
}

void BM_FastMem(benchmark::State &state) {
    static FastMem mem(nullptr, 1 << 20, "BenchFastMem", 64 * 1024, 0);
    Run(
        state, [](uint32_t size) { return mem.Alloc(size, "bench"); },
        [](void *q, uint32_t size) { mem.Free(q, size, "bench"); });
}

// The same sizes made and released per frame: a batch, then freed newest first.
template <class Alloc, class Free> void RunBatch(benchmark::State &state, Alloc alloc, Free release) {
    const Pattern &p = ThePattern();
    std::vector<void *> live(WINDOW);
    for (auto _ : state) {
        for (int i = 0; i < WINDOW; i++)
            live[i] = alloc(p.Sizes[i]);
        for (int i = WINDOW - 1; i >= 0; i--)
            release(live[i], p.Sizes[i]);
    }
    state.SetItemsProcessed(state.iterations() * WINDOW);
}

void BM_BatchGlibcMalloc(benchmark::State &state) {
    RunBatch(
        state, [](uint32_t size) { return std::malloc(size); }, [](void *q, uint32_t) { std::free(q); });
}

void BM_BatchbMalloc(benchmark::State &state) {
    RunBatch(
        state, [](uint32_t size) { return bMalloc(static_cast<int>(size), 0); },
        [](void *q, uint32_t) { bFree(q); });
}

void BM_BatchFastMem(benchmark::State &state) {
    static FastMem mem(nullptr, 1 << 20, "BenchFastMem", 64 * 1024, 0);
    RunBatch(
        state, [](uint32_t size) { return mem.Alloc(size, "bench"); },
        [](void *q, uint32_t size) { mem.Free(q, size, "bench"); });
}

// The same patterns once the process has a second thread, as the game
// always does: from here on the pools' lock takes its atomic operations
// (and the C library's arenas their locks). Registered last, since a
// process never becomes single-threaded again.
void StartSecondThread() {
    static std::thread *idle =
        new std::thread([] { std::this_thread::sleep_for(std::chrono::hours(24 * 365)); });
    (void)idle;
}

void BM_ThreadedGlibcMalloc(benchmark::State &state) {
    StartSecondThread();
    BM_GlibcMalloc(state);
}
void BM_ThreadedbMalloc(benchmark::State &state) {
    StartSecondThread();
    BM_bMalloc(state);
}
void BM_ThreadedBatchGlibcMalloc(benchmark::State &state) {
    StartSecondThread();
    BM_BatchGlibcMalloc(state);
}
void BM_ThreadedBatchbMalloc(benchmark::State &state) {
    StartSecondThread();
    BM_BatchbMalloc(state);
}

BENCHMARK(BM_GlibcMalloc);
BENCHMARK(BM_bMalloc);
BENCHMARK(BM_FastMem);
BENCHMARK(BM_BatchGlibcMalloc);
BENCHMARK(BM_BatchbMalloc);
BENCHMARK(BM_BatchFastMem);
BENCHMARK(BM_ThreadedGlibcMalloc);
BENCHMARK(BM_ThreadedbMalloc);
BENCHMARK(BM_ThreadedBatchGlibcMalloc);
BENCHMARK(BM_ThreadedBatchbMalloc);

} // namespace
