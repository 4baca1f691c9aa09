// The track pool's allocator: a Malloc and Free pair on a pool holding 40
// nodes (goal: at least 5 million pairs per second) and on a full 192-node
// pool; the zone lookup through its per-type cache, a car's point
// moving along a row of zones; and the drivable section under a car moving
// along a row of 100 section boundaries (goal: at least 2 million a second);
// and the scripted lap of the generated sample region read from a disc
// image by the queued reader: each frame's streamer time (zone switching,
// memory pass, activation; the wait for the frame's reads excluded), goal
// at most 1 ms, with the time of a copy of the largest section beside it.
// Five filler methods planned on a full 192-node pool (goal: 100 us). And
// scenery culling over the zones streamed in round the lap.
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
#include "Camera/Camera.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Render/View.hpp"
#include "World/Scenery.hpp"
#include "World/WorldRender.hpp"
#include "tools/lib/ModelPicture.hpp"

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

// The generated sample region on a disc image, its region chunks loaded and
// its scripted lap, made once for the benchmarks that stream it.
struct SampleRegion {
    trackw::TrackDescription Track;
    trackgen::Region Region;
    std::vector<trackgen::LapStep> Lap;
    std::string Error;
};

SampleRegion *TheSampleRegion() {
    static SampleRegion *loaded = [] {
        auto *r = new SampleRegion;
        const char *root = std::getenv("TW_SOURCE_DIR");
        if (!trackgen::GenerateRegionFromFile(std::string(root ? root : ".") + "/data/tracks/L6R_A.txt",
                                              r->Region, r->Error, &r->Track)) {
            r->Error = "set TW_SOURCE_DIR to the source tree: " + r->Error;
            return r;
        }
        static BenchSupport::DiscImage disc("lap", {{"TRACKS/STREAML6R_A.BUN", r->Region.Stream}});
        if (!disc.Ok()) {
            r->Error = "the disc image cannot be mounted";
            return r;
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
        // The region's own chunks stay loaded for the program.
        ChunkWriter w;
        trackgen::WriteRegionChunks(w, r->Region);
        const std::vector<uint8_t> &bytes = w.Bytes();
        void *block = bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(64));
        std::memcpy(block, bytes.data(), bytes.size());
        bChunkWalker walker(block, static_cast<int>(bytes.size()));
        while (bChunk *c = walker.Next())
            if (bChunkLoader *l = bChunkLoader::FindLoader(c->GetID()))
                l->GetLoaderFunction()(c);
        r->Lap = trackgen::ScriptedLap(r->Track);
        if (r->Lap.empty())
            r->Error = "the sample track has no scripted lap";
        return r;
    }();
    return loaded;
}

void ScriptedLapFrames(benchmark::State &state) {
    SampleRegion *sample = TheSampleRegion();
    if (!sample->Error.empty()) {
        state.SkipWithError(sample->Error.c_str());
        return;
    }
    const trackgen::Region &region = sample->Region;
    TrackStreamer &t = TheTrackStreamer;
    std::vector<double> frames;
    double longestRead = 0;
    int highWater = 0;
    using Clock = std::chrono::steady_clock;
    const std::vector<trackgen::LapStep> &lap = sample->Lap;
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

// Scenery culling of the player view over what the streamer loaded at eight
// points round the lap: at each, the zone streamed in, a chase camera a few
// metres up looking along the road, the view's matrices and clipping planes
// made from it as a frame makes them, then the culling timed (instances
// tested a second, to set beside bench_Scenery's placed section).
void CullingFullZones(benchmark::State &state) {
    SampleRegion *sample = TheSampleRegion();
    if (!sample->Error.empty()) {
        state.SkipWithError(sample->Error.c_str());
        return;
    }
    ModelPicture::Start();
    epInitViews();
    eAllocateFrameMallocBuffers(8u << 20, 0);
    TrackStreamer &t = TheTrackStreamer;
    View *view = View::GetView(EVIEW_PLAYER1);
    Camera camera;
    Camera *saved = view->pCamera;
    view->pCamera = &camera;
    view->H = 4000.0f;
    const std::vector<trackgen::LapStep> &lap = sample->Lap;
    constexpr int kPoints = 8, kCulls = 50;
    int64_t tested = 0, drawn = 0, visible = 0, zoneSections = 0, zoneInstances = 0;
    for (auto _ : state) {
        for (int p = 0; p < kPoints; ++p) {
            state.PauseTiming();
            const trackgen::LapStep &step = lap[lap.size() * static_cast<size_t>(p) / kPoints];
            t.InitRegion("TRACKS\\STREAML6R_A.BUN", false);
            bVector3 at(step.At.x, step.At.y, step.Height);
            t.SetStreamingPosition(0, &at);
            t.BlockUntilLoadingComplete();
            CameraParams &key = camera.GetCurrentKey();
            const bVector3 eye(at.x - 6.0f * step.Heading.x, at.y - 6.0f * step.Heading.y, at.z + 3.0f);
            const bVector3 ahead(at.x + 60.0f * step.Heading.x, at.y + 60.0f * step.Heading.y, at.z);
            eCreateLookAtMatrix(&key.Matrix, eye, ahead, bVector3(0.0f, 0.0f, 1.0f));
            key.Position = eye;
            key.Direction = bVector3(step.Heading.x, step.Heading.y, 0.0f);
            key.NearZ = 0.5f, key.FarZ = 1000.0f, key.FieldOfView = 0x4000;
            eSwapFrameMallocBuffers();
            view->PlatInfo->CalculateViewMatricies(view, key.NearZ, key.FarZ, key.FarZ);
            {
                GrandSceneryCullInfo cull;
                cull.Init();
                cull.SetupSceneryCullInfo(view, 0);
                int numbers[128];
                const int n = cull.WhatSectionsShouldWeDraw(numbers, 128, cull.SceneryCullInfos[0]);
                zoneSections += n;
                for (int i = 0; i < n; ++i)
                    if (const ScenerySectionHeader *h = GetScenerySectionHeader(numbers[i]))
                        zoneInstances += h->NumSceneryInstances;
            }
            state.ResumeTiming();
            for (int i = 0; i < kCulls; ++i) {
                GrandSceneryCullInfo cull;
                cull.Init();
                cull.SetupSceneryCullInfo(view, 0);
                cull.DoCulling();
                tested += cull.SceneryCullInfos[0].DebugObjectsInView;
                drawn += cull.pCurrentDrawInfo - cull.pFirstDrawInfo;
                visible += cull.SceneryCullInfos[0].DebugObjectsVisibleInView;
                benchmark::DoNotOptimize(cull.pCurrentDrawInfo);
            }
            state.PauseTiming();
            t.CloseRegion();
            state.ResumeTiming();
        }
    }
    view->pCamera = saved;
    if (drawn == 0)
        state.SkipWithError("nothing was drawn");
    const double culls = static_cast<double>(state.iterations()) * kPoints * kCulls;
    state.counters["instances/s"] = benchmark::Counter(static_cast<double>(tested), benchmark::Counter::kIsRate);
    state.counters["instances_per_cull"] = static_cast<double>(tested) / culls;
    state.counters["drawn_per_cull"] = static_cast<double>(drawn) / culls;
    state.counters["visible_per_cull"] = static_cast<double>(visible) / culls;
    const double zones = static_cast<double>(state.iterations()) * kPoints;
    state.counters["zone_sections"] = static_cast<double>(zoneSections) / zones;
    state.counters["zone_instances"] = static_cast<double>(zoneInstances) / zones;
}
BENCHMARK(CullingFullZones)->Iterations(2)->Unit(benchmark::kMillisecond);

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
