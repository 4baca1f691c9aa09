// The light bodies' box test over pairs of boxes, half of them apart (most
// found on the first axes, some only on the other box's) and half touching.
#include "Sim/common/OBB.hpp"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A 64-bit linear congruential generator that relies on unsigned wrap-around. The constant seed
// gives the same numbers in every run.
struct Rng {
    uint64_t s = 0x9E3779B97F4A7C15ull;
    float Next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        // The top 24 bits over 2 to the 24th: a float holds them exactly, so the result runs from
        // 0 up to 16777215/16777216 and does not reach 1.
        return static_cast<float>((s >> 40) & 0xFFFFFF) / 16777216.0f;
    }
};

// The rows are unit vectors at right angles, as the box test needs for its axes. Yaw and pitch of
// 0 give the identity.
UMath::Matrix4 Turn(float yaw, float pitch) {
    const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    UMath::Matrix4 m = UMath::Matrix4::kIdentity;
    m.v0 = UMath::Vector4(cy, 0, -sy, 0);
    m.v1 = UMath::Vector4(sy * sp, cp, cy * sp, 0);
    m.v2 = UMath::Vector4(sy * cp, -sp, cy * cp, 0);
    return m;
}

// Pair i lies at 2i and 2i + 1. The overlap count comes from the very test being timed, so it
// describes the mix and does not prove the test right.
std::vector<OBB> Boxes(int pairs, int &overlapping) {
    Rng r;
    std::vector<OBB> boxes(2 * static_cast<size_t>(pairs));
    overlapping = 0;
    for (int i = 0; i < pairs; ++i) {
        OBB &a = boxes[2 * i], &b = boxes[2 * i + 1];
        a.Reset(Turn(r.Next() * 6.28f, r.Next() - 0.5f), UMath::Vector3(0, 0, 0),
                UMath::Vector3(0.3f + r.Next(), 0.3f + r.Next(), 0.3f + r.Next()));
        // Distances from touching to well apart.
        const float d = 0.8f + 2.4f * r.Next();
        // The second centre lies d away on the ground plane, with d from 0.8 to just under 3.2, in
        // any direction.
        const float yaw = r.Next() * 6.28f;
        b.Reset(Turn(r.Next() * 6.28f, r.Next() - 0.5f),
                UMath::Vector3(d * std::cos(yaw), 0.3f * r.Next(), d * std::sin(yaw)),
                UMath::Vector3(0.3f + r.Next(), 0.3f + r.Next(), 0.3f + r.Next()));
        overlapping += a.CheckOBBOverlap(&b) ? 1 : 0;
    }
    return boxes;
}

void BM_CheckOBBOverlap(benchmark::State &state) {
    const int pairs = 1024;
    int overlapping = 0;
    std::vector<OBB> boxes = Boxes(pairs, overlapping);
    int hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < pairs; ++i)
            hits += boxes[2 * i].CheckOBBOverlap(&boxes[2 * i + 1]) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    // Counted in pairs, so the reported rate is box tests per second.
    state.SetItemsProcessed(state.iterations() * pairs);
    state.counters["overlapping"] = static_cast<double>(overlapping) / pairs;
}
BENCHMARK(BM_CheckOBBOverlap);

} // namespace
