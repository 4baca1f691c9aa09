// Loading a bounds chunk in place (the checks of every collection and the
// pointer fix-ups) against copying the chunk's bytes, timed in the same run
// so the ratio is not spoilt by the machine's state.
#include "Nokra/bMemory.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "tests/Support/BoundsSupport.hpp"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Car-like collections: a root with a row of parts, each part with two
// children, and a ground mesh cloud; together `bytes` long or a little more.
std::vector<BoundsCollection> Collections(size_t bytes) {
    std::vector<BoundsCollection> out;
    size_t total = 8;
    // Sets are added until the running size reaches the request, so the last one may overshoot.
    // For 65536 bytes that is 25 sets, 8 + 25 * 2656 = 66408 by this count; a request of 8 or less
    // gives no set.
    for (int n = 0; total < bytes; ++n) {
        std::vector<BoundsNode> nodes = {MakeNode("", -1, 0x40)};
        for (int part = 0; part < 15; ++part) {
            // Index the part is about to take, which its two children then name as their parent.
            // Part 0 lands at 1 with children at 2 and 3, part 1 at 4, and so on to 46 nodes with
            // the root.
            const int at = static_cast<int>(nodes.size());
            nodes.push_back(MakeNode(("part" + std::to_string(part)).c_str(), 0, 0x4E, 0, 0.1f * part, 0));
            nodes.push_back(MakeNode("", at, 0x82, 0.1f, 0, 0, 0.2f, 0.2f, 0.2f));
            nodes.push_back(MakeNode("", at, 0x10));
        }
        BoundsCollection c = MakeCollection(("set" + std::to_string(n)).c_str(), nodes);
        // The root refers to cloud 0, which exists only once the next line has added it.
        c.mNodes[0].mCloud = 0;
        c.mClouds.emplace_back();
        for (int v = 0; v < 24; ++v)
            c.mClouds[0].push_back({0.1f * v, 0, 1, 1});
        // With 46 nodes and 24 cloud points a set counts 64 + 2208 + 384 = 2656 bytes. The sizes
        // must be read before c is moved into the result.
        total += 16 + 16 + 48 * c.mNodes.size() + 16 + 16 + 16 * c.mClouds[0].size();
        out.push_back(std::move(c));
    }
    return out;
}

double Ns(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::nano>(d).count();
}

// Measures the load twice over: the benchmark loop gives the absolute time, then a fixed number of
// hand-timed rounds gives the ratio to a copy. Loading rewrites the chunk in place, so both parts
// put the original bytes back after each load.
void BM_BoundsLoad(benchmark::State &state) {
    const std::vector<BoundsCollection> sets = Collections(static_cast<size_t>(state.range(0)));
    const std::vector<uint8_t> bytes = BoundsChunkBytes(sets, 0);
    uint8_t *chunk =
        static_cast<uint8_t *>(bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(64)));
    uint8_t *copy =
        static_cast<uint8_t *>(bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(64)));
    std::memcpy(chunk, bytes.data(), bytes.size());
    bChunk *c = reinterpret_cast<bChunk *>(chunk);
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoaderBounds(c));
        state.PauseTiming();
        // Unloading has to come before the bytes are restored, while the chunk is still in the
        // state the load left it in. Both steps are kept off the clock.
        UnloaderBounds(c);
        std::memcpy(chunk, bytes.data(), bytes.size()); // unresolved again
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["collections"] = static_cast<double>(sets.size());

    // Copies and loads taken in turn, each from an unresolved chunk.
    double copyNs = 0, loadNs = 0;
    const int rounds = 200;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        // The copy runs before the load, so it reads a chunk that is still unresolved, and the
        // load that follows starts from the same bytes.
        std::memcpy(copy, chunk, bytes.size());
        // Nothing reads the copy, so without this barrier the compiler could drop the memcpy and
        // the ratio would mean nothing.
        benchmark::ClobberMemory();
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(LoaderBounds(c));
        auto t2 = std::chrono::steady_clock::now();
        copyNs += Ns(t1 - t0);
        loadNs += Ns(t2 - t1);
        UnloaderBounds(c);
        std::memcpy(chunk, bytes.data(), bytes.size());
    }
    state.counters["copy_ns"] = copyNs / rounds;
    state.counters["load_ns"] = loadNs / rounds;
    // A quotient of the two totals; the number of rounds cancels out.
    state.counters["load_per_copy"] = loadNs / copyNs;
    bFree(copy);
    bFree(chunk);
}
BENCHMARK(BM_BoundsLoad)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void BM_BoundsCopy(benchmark::State &state) {
    // The collections are needed only to produce the bytes, and this happens before the loop, so
    // building them is not part of the copy's time.
    const std::vector<uint8_t> bytes = BoundsChunkBytes(Collections(static_cast<size_t>(state.range(0))), 0);
    uint8_t *chunk =
        static_cast<uint8_t *>(bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(64)));
    uint8_t *copy =
        static_cast<uint8_t *>(bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(64)));
    std::memcpy(chunk, bytes.data(), bytes.size());
    for (auto _ : state) {
        std::memcpy(copy, chunk, bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    bFree(copy);
    bFree(chunk);
}
BENCHMARK(BM_BoundsCopy)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

} // namespace
