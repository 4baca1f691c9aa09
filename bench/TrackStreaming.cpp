// The track pool's allocator: a Malloc and Free pair on a pool holding 40
// nodes (goal: at least 5 million pairs per second) and on a full 192-node
// pool; the zone lookup through its per-type cache, a car's point
// moving along a row of zones; and the drivable section under a car moving
// along a row of 100 section boundaries (goal: at least 2 million a second).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Nokra/bMemory.hpp"
#include "Nokra/bPtr32.hpp"
#include "World/TSMemoryPool.hpp"
#include "World/TrackPath.hpp"
#include "World/VisibleSection.hpp"
#include "Nokra/bChunk.hpp"
#include "tools/lib/TrackWriter.hpp"

namespace {

void MallocFreePairs(benchmark::State &state) {
    const int nodes = static_cast<int>(state.range(0));
    const int size = 1024 * 128;
    void *block = bMalloc(size, 0x2000);
    auto pool = std::make_unique<TSMemoryPool>(block, size, "Bench Track Pool", bGetFreeMemoryPoolNum());
    // Blocks with holes between them until the pool holds `nodes` nodes (one left for the pair).
    std::vector<int> blocks;
    while (TSMemoryPool::kNumNodes - pool->GetNumUnusedNodes() < nodes - 2) {
        const int a = pool->Malloc(256, nullptr, "wall", false, true);
        if (!a)
            break;
        blocks.push_back(a);
    }
    for (size_t i = 0; i + 1 < blocks.size(); i += 2)
        pool->Free(bGetArenaBase() + blocks[i]);
    for (auto _ : state) {
        const int a = pool->Malloc(300, nullptr, "pair", true, false);
        benchmark::DoNotOptimize(a);
        pool->Free(bGetArenaBase() + a);
    }
    state.counters["nodes"] = TSMemoryPool::kNumNodes - pool->GetNumUnusedNodes();
    state.SetItemsProcessed(state.iterations());
    pool.reset();
    bFree(block);
}
BENCHMARK(MallocFreePairs)->Arg(40)->Arg(192);

void FindZoneAlongARow(benchmark::State &state) {
    std::vector<trackw::Zone> zones;
    for (int i = 0; i < 200; ++i) {
        trackw::Zone z;
        z.Type = TRACK_PATH_ZONE_STREAMER_PREDICTION;
        const float x = i * 20.0f;
        z.Points = {{x, -10}, {x + 20, -10}, {x + 20, 10}, {x, 10}};
        zones.push_back(z);
    }
    std::vector<uint8_t> run;
    for (const trackw::Zone &z : zones) {
        const std::vector<uint8_t> r = trackw::ZoneRecord(z);
        run.insert(run.end(), r.begin(), r.end());
    }
    void *bytes = bMalloc(static_cast<int>(run.size()), bMemoryAlignmentFlags(16));
    std::memcpy(bytes, run.data(), run.size());
    TrackPathManager m;
    m.SetZones(static_cast<TrackPathZone *>(bytes), static_cast<int>(run.size()));
    float x = 0;
    for (auto _ : state) {
        x += 1.0f; // 60 m/s at 60 frames a second
        if (x >= 4000)
            x = 0;
        bVector2 p(x, 0);
        benchmark::DoNotOptimize(m.FindZone(&p, TRACK_PATH_ZONE_STREAMER_PREDICTION, nullptr));
    }
    state.SetItemsProcessed(state.iterations());
    m.Clear();
    bFree(bytes);
}
BENCHMARK(FindZoneAlongARow);

void FindDrivableSectionAlongARow(benchmark::State &state) {
    trackw::VisibleSections v;
    for (int i = 0; i < 100; ++i) {
        trackw::VisibleBoundary b;
        b.Section = 101 + (i / 9) * 100 + i % 9; // A1..A9, B1..B9, ...
        const float x = i * 40.0f;
        b.Points = {{x, -10}, {x + 40, -10}, {x + 40, 10}, {x + 20, 14}, {x, 10}};
        v.Boundaries.push_back(b);
        v.Drivables.push_back({b.Section, {b.Section}});
    }
    ChunkWriter w;
    trackw::WriteVisibleSections(w, v);
    const std::vector<uint8_t> &bytes = w.Bytes();
    void *block = bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(64));
    std::memcpy(block, bytes.data(), bytes.size());
    bChunkWalker walker(block, static_cast<int>(bytes.size()));
    bChunk *chunk = nullptr;
    while (bChunk *c = walker.Next())
        if (c->GetID() == BCHUNK_VISIBLE_SECTIONS)
            chunk = c;
    VisibleSectionManager &m = TheVisibleSectionManager;
    m.Loader(chunk);
    float x = 0;
    for (auto _ : state) {
        x += 1.0f; // 60 m/s at 60 frames a second
        if (x >= 4000)
            x = 0;
        const bVector3 p(x, 0, 0);
        benchmark::DoNotOptimize(m.FindDrivableSection(&p));
    }
    state.SetItemsProcessed(state.iterations());
    m.Unloader(chunk);
    bFree(block);
}
BENCHMARK(FindDrivableSectionAlongARow);

} // namespace
