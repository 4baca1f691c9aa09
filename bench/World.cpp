// The static world's queries on the sample track: ground height at random
// points (goal: at least 2 million per second), a ground position on its
// cached face (at least 100 million per second), 20 m segments against
// faces and barriers (at least 500,000 per second); and loading a 1 MiB
// collision pack (resolve and checks) against copying its bytes (goal: at
// most 4 times the copy).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Nokra/bMemory.hpp"
#include "tests/Support/WorldSupport.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "World/common/WWorldPos.hpp"

namespace {

// Times ground and segment queries on the sample track, and the loading of a generated collision
// pack. Each benchmark holds its own Track, so the world stays loaded until the function returns.
// Query inputs are made from fixed seeds before the loop and reused in turn, which keeps random
// number generation out of the figures. The pack benchmark takes the place of the track's section
// 1 and loads the original again before the world is destroyed.
std::string SourceDir() {
    std::string f = __FILE__;
    return f.substr(0, f.rfind("/bench/"));
}

struct Track {
    Track() {
        std::string error;
        world = std::make_unique<LoadedWorld>(SampleTrackWorld(SourceDir(), error));
    }
    std::unique_ptr<LoadedWorld> world;
};

std::vector<UMath::Vector3> Points(int n) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> xz(-190.0f, 190.0f), y(0.5f, 3.0f);
    std::vector<UMath::Vector3> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(xz(rng), y(rng), xz(rng));
    return out;
}

void BM_GetWorldHeightAtPoint(benchmark::State &state) {
    Track track;
    const std::vector<UMath::Vector3> pts = Points(4096);
    const WCollisionMgr mgr(0);
    size_t i = 0, found = 0;
    for (auto _ : state) {
        float h = 0.0f;
        UMath::Vector3 n;
        // The mask works because there are 4096 points, a power of two: query 4096 uses point 0
        // again.
        found += mgr.GetWorldHeightAtPoint(pts[i++ & 4095], h, &n);
        benchmark::DoNotOptimize(h);
    }
    // The share of queries that found ground; a low value would mean that the time is mostly that
    // of misses.
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetWorldHeightAtPoint);

void BM_WorldPosUpdateOnCachedFace(benchmark::State &state) {
    Track track;
    WWorldPos pos(0.025f);
    UMath::Vector4 plane(0, 0, 0, 0);
    // This first update, with false as its last argument, finds the face. The loop passes true and
    // relies on that face being there.
    pos.Update(UMath::Vector3(3, 1, 7), plane, true, nullptr, false);
    UMath::Vector3 p(3, 1, 7);
    for (auto _ : state) {
        // Only the height changes, so the point stays over the same face while the input differs
        // on each pass. Near 1.0 a float resolves about 0.00000012, so the step is not rounded
        // away.
        p.y += 0.000001f;
        benchmark::DoNotOptimize(pos.Update(p, plane, true, nullptr, true));
        benchmark::DoNotOptimize(plane);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorldPosUpdateOnCachedFace);

void BM_CheckHitWorld20m(benchmark::State &state) {
    Track track;
    const std::vector<UMath::Vector3> pts = Points(4096);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f), down(-0.3f, 0.1f);
    std::vector<UMath::Vector4> segs;
    for (const UMath::Vector3 &p : pts) {
        const float a = angle(rng), dy = down(rng);
        segs.emplace_back(p.x, p.y, p.z, 1.0f);
        // The horizontal length is 20 and the height changes by -6 to +2, so the steepest segment
        // measures about 20.9.
        segs.emplace_back(p.x + 20.0f * std::cos(a), p.y + 20.0f * dy, p.z + 20.0f * std::sin(a), 1.0f);
    }
    WCollisionMgr mgr(0);
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        WCollisionMgr::WorldCollisionInfo info;
        // Each segment takes two successive entries, start and end: query 5 passes the address of
        // entry 10 and uses 10 and 11.
        hits += mgr.CheckHitWorld(&segs[2 * (i++ & 4095)], info, 3);
        benchmark::DoNotOptimize(info);
    }
    // The average number of hits per query, which shows how much of the time goes to segments that
    // meet something.
    state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckHitWorld20m);

double Ns(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::nano>(d).count();
}

// A pack of about 1 MiB: instances of 20-vertex strips and four barriers.
WorldPack BigPack() {
    WorldPack pack;
    pack.mSection = 1;
    for (int i = 0; i < 1500; ++i) {
        WorldInstance inst;
        // The instances form rows of 40, spaced 5 apart: instance 41 stands at x = 5, z = 5.
        inst.mPos[0] = static_cast<float>(i % 40) * 5.0f;
        inst.mPos[2] = static_cast<float>(i / 40) * 5.0f;
        inst.mSurfaces = {"asphalt", "concrete"};
        for (int s = 0; s < 4; ++s) {
            WorldStrip strip;
            // An index into the two surface names above, so the strips alternate between them.
            strip.mSurface = static_cast<uint8_t>(s & 1);
            for (int v = 0; v < 20; ++v) {
                // The integer division makes pairs that zigzag along x. In strip 0, vertices 0 and
                // 1 are at x = -2 with z = -1 and 1, and vertex 2 moves on to x = -1.5. Each
                // further strip lies 0.1 higher and 0.1 further along z.
                strip.mVerts.push_back(static_cast<float>(v / 2) * 0.5f - 2.0f);
                strip.mVerts.push_back(0.1f * static_cast<float>(s));
                strip.mVerts.push_back(static_cast<float>(v % 2) * 2.0f - 1.0f +
                                       static_cast<float>(s) * 0.1f);
            }
            inst.mStrips.push_back(strip);
        }
        for (int b = 0; b < 4; ++b) {
            // The four barriers join end to end along x, from -2 to 2.
            WorldBarrier bar;
            bar.mP0[0] = -2.0f + static_cast<float>(b);
            bar.mP1[0] = -1.0f + static_cast<float>(b);
            bar.mP1[1] = 2.0f;
            inst.mBarriers.push_back(bar);
        }
        pack.mInstances.push_back(inst);
    }
    return pack;
}

void BM_PackLoadAgainstCopy(benchmark::State &state) {
    Track track;
    std::string error;
    const std::vector<uint8_t> bytes = WorldPackChunk(BigPack(), error);
    uint8_t *chunk =
        static_cast<uint8_t *>(bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(64)));
    uint8_t *copy =
        static_cast<uint8_t *>(bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(64)));
    // The track's own section 1 makes way.
    LoadedWorld::Unload(track.world->Chunk(3));
    // The pack must be taken, or the figure times a refusal.
    std::memcpy(chunk, bytes.data(), bytes.size());
    LoaderWCollisionPack(reinterpret_cast<bChunk *>(chunk));
    if (!WCollisionAssets::Pack(1))
        state.SkipWithError("the pack was refused");
    // The trial pack is unloaded so that the first timed load finds section 1 empty, as the later
    // ones do.
    UnloaderWCollisionPack(reinterpret_cast<bChunk *>(chunk));
    double load = 0, memcpyNs = 0;
    for (auto _ : state) {
        // Loading resolves the pack in place, so each pass needs the original bytes back first.
        // This copy lies before t0 and is not counted.
        std::memcpy(chunk, bytes.data(), bytes.size());
        auto t0 = std::chrono::steady_clock::now();
        LoaderWCollisionPack(reinterpret_cast<bChunk *>(chunk));
        auto t1 = std::chrono::steady_clock::now();
        // The copy is timed right after the load and on the same number of bytes, so a busy
        // machine slows both alike.
        std::memcpy(copy, bytes.data(), bytes.size());
        auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(copy[bytes.size() / 2]);
        load += Ns(t1 - t0);
        memcpyNs += Ns(t2 - t1);
        // Unloading is needed before the next load but is not part of the comparison. The
        // library's own time still includes both copies, so the load/copy counter is the figure to
        // read.
        state.PauseTiming();
        UnloaderWCollisionPack(reinterpret_cast<bChunk *>(chunk));
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    // The ratio uses the sums over all passes, which evens out clock noise; a zero copy time gives
    // 0 instead of a division by zero.
    state.counters["load/copy"] = memcpyNs > 0 ? load / memcpyNs : 0.0;
    // Puts the track's own section back, so the world is complete again when its destructor runs.
    LoadedWorld::Load(track.world->Chunk(3));
    bFree(chunk);
    bFree(copy);
}
BENCHMARK(BM_PackLoadAgainstCopy)->Iterations(200);

} // namespace
