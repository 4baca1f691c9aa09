// The track pool's allocator: a Malloc and Free pair on a pool holding 40
// nodes (goal: at least 5 million pairs per second) and on a full 192-node
// pool; the zone lookup through its per-type cache, a car's point
// moving along a row of zones; and the drivable section under a car moving
// along a row of 100 section boundaries (goal: at least 2 million a second);
// and the scripted lap of the generated sample region read from a disc
// image by the queued reader: each frame's streamer time (zone switching,
// memory pass, activation; the wait for the frame's reads excluded), goal
// at most 1 ms, with the time of a copy of the largest section beside it.
// Five filler methods planned on a full 192-node pool (goal: 100 us).
// Run with TW_SOURCE_DIR set to the source tree (the track description).
#include <benchmark/benchmark.h>

#include "World/World.hpp"

#include <cstring>
#include <memory>
#include <vector>

#include "Nokra/bMemory.hpp"
#include "Nokra/bPtr32.hpp"
#include "World/TSMemoryPool.hpp"
#include "World/TrackPath.hpp"
#include "World/VisibleSection.hpp"
#include "Nokra/bChunk.hpp"
#include "tools/lib/TrackGen.hpp"
#include "tools/lib/TrackWriter.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolid.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/ResourceFile.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Render/LightMaterial.hpp"
#include "World/TrackStreamer.hpp"
#include "support/BenchDisc.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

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

void ScriptedLapFrames(benchmark::State &state) {
    const char *root = std::getenv("TW_SOURCE_DIR");
    trackw::TrackDescription track;
    trackgen::Region region;
    std::string error;
    if (!trackgen::GenerateRegionFromFile(std::string(root ? root : ".") + "/data/tracks/L6R_A.txt", region,
                                          error, &track)) {
        state.SkipWithError(("set TW_SOURCE_DIR to the source tree: " + error).c_str());
        return;
    }
    static BenchSupport::DiscImage disc("lap", {{"TRACKS/STREAML6R_A.BUN", region.Stream}});
    if (!disc.Ok()) {
        state.SkipWithError("the disc image cannot be mounted");
        return;
    }
    eInitModels();
    eInitTextures();
    eInitSolids();
    elInit();
    if (!eAnimTextureSlotPool)
        eAnimTextureSlotPool = bNewSlotPool(8, 256, "eAnimTextureSlotPool", 0);
    InitQueuedFiles();
    InitResourceLoader();
    InitTrackLoaders();
    TrackStreamer &t = TheTrackStreamer;
    if (!t.GetMemoryPool())
        t.InitMemoryPool(8 << 20);
    ChunkWriter w;
    trackgen::WriteRegionChunks(w, region);
    const std::vector<uint8_t> &bytes = w.Bytes();
    void *block = bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(64));
    std::memcpy(block, bytes.data(), bytes.size());
    std::vector<bChunk *> loaded;
    bChunkWalker walker(block, static_cast<int>(bytes.size()));
    while (bChunk *c = walker.Next())
        if (bChunkLoader *l = bChunkLoader::FindLoader(c->GetID()); l && l->GetLoaderFunction()(c))
            loaded.push_back(c);
    std::vector<double> frames;
    double longestRead = 0;
    int highWater = 0;
    using Clock = std::chrono::steady_clock;
    const std::vector<trackgen::LapStep> lap = trackgen::ScriptedLap(track);
    for (auto _ : state) {
        t.InitRegion("TRACKS\\STREAML6R_A.BUN", false);
        bVector3 at(lap[0].At.x, lap[0].At.y, 0);
        t.SetStreamingPosition(0, &at);
        t.BlockUntilLoadingComplete();
        for (const trackgen::LapStep &step : lap) {
            at = bVector3(step.At.x, step.At.y, 0);
            const bVector3 dir(step.Heading.x, step.Heading.y, 0), vel(60 * dir.x, 60 * dir.y, 0);
            const Clock::time_point start = Clock::now();
            t.PredictStreamingPosition(0, &at, &vel, &dir, true);
            t.ServiceGameState();
            t.ServiceNonGameState();
            ServiceQueuedFiles();
            frames.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            // The frame's reads land while it is drawn (not counted in its
            // time, but the longest wait on them is the read a zone switch waits on).
            const Clock::time_point read = Clock::now();
            BlockWhileQueuedFileBusy();
            longestRead =
                std::max(longestRead, std::chrono::duration<double, std::milli>(Clock::now() - read).count());
            const TSMemoryPool *pool = t.GetMemoryPool();
            highWater = std::max(highWater, pool->GetTotalSize() - pool->GetAmountFree());
        }
        t.CloseRegion();
    }
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
        bChunkLoader::FindLoader((*it)->GetID())->GetUnloaderFunction()(*it);
    bFree(block);
    int largest = 0;
    for (const trackw::Section &s : region.Sections)
        largest = std::max(largest, s.Size);
    std::vector<uint8_t> from(static_cast<size_t>(largest), 1), to(static_cast<size_t>(largest));
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < 100; ++i) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    const double copy = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / 100;
    std::sort(frames.begin(), frames.end());
    if (frames.empty())
        return;
    state.counters["p50_us"] = frames[frames.size() / 2];
    state.counters["p99_us"] = frames[frames.size() * 99 / 100];
    state.counters["max_us"] = frames.back();
    state.counters["largest_copy_us"] = copy;
    state.counters["max_over_copy"] = copy > 0 ? frames.back() / copy : 0;
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["longest_read_ms"] = longestRead;
    state.counters["pool_high_water_KB"] = highWater / 1024.0;
    state.counters["stream_KB"] = static_cast<double>(region.Stream.size()) / 1024.0;
}
// Five filler methods (2 to 6) planned on a full 192-node pool of movable
// blocks with a hole after each (goal: at most 100 us for the five).
void PlanFillerMethodsOnAFullPool(benchmark::State &state) {
    TrackStreamer &t = TheTrackStreamer;
    const bool own = !t.GetMemoryPool();
    if (own)
        t.InitMemoryPool(1 << 20);
    TSMemoryPool &pool = *t.GetMemoryPool();
    std::vector<int> blocks;
    const TSMemoryNode::DefragParams movable = {false, true, nullptr, 1024, nullptr};
    while (pool.GetNumUnusedNodes() > 1) {
        const int a = pool.Malloc(1024, &movable, "movable", false, true);
        if (!a)
            break;
        blocks.push_back(a);
    }
    for (size_t i = 0; i < blocks.size(); i += 2)
        pool.Free(bGetArenaBase() + blocks[i]);
    HoleMovement moves[TrackStreamer::kMaxHoleMovements];
    int planned = 0;
    for (auto _ : state) {
        // As hole filling tries them: each later method pruned by the least amount so far.
        int least = 0x7FFFFFFF;
        for (int m = 2; m <= 6; ++m) {
            int amount = 0;
            if (t.BuildHoleMovements(moves, TrackStreamer::kMaxHoleMovements, m, pool.GetAmountFree(),
                                     &amount, least) > 0) {
                ++planned;
                least = amount < least ? amount : least;
            }
        }
    }
    state.counters["nodes"] = TSMemoryPool::kNumNodes - pool.GetNumUnusedNodes();
    state.counters["methods_planning_moves"] =
        static_cast<double>(planned) / static_cast<double>(state.iterations());
    for (size_t i = 1; i < blocks.size(); i += 2)
        pool.Free(bGetArenaBase() + blocks[i]);
    if (own)
        t.CloseMemoryPool();
}
BENCHMARK(PlanFillerMethodsOnAFullPool)->Unit(benchmark::kMicrosecond);

BENCHMARK(ScriptedLapFrames)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The world service of a main-loop pass with the streamer idle and nothing
// to do for the debug tools (goal: at most 20 microseconds).
void WorldServiceStreamerIdle(benchmark::State &state) {
    for (auto _ : state)
        World_Service();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WorldServiceStreamerIdle)->Unit(benchmark::kMicrosecond);

} // namespace
