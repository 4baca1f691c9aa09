// The road navigator: advancing with a cookie trail round a circle of four
// curved segments (goal: at least 10 million metres per second, and at most
// 3 times evaluating its three splines at the same steps, the reference
// below), and placing a navigator at random points and headings on a grid
// of about 10,000 segments (goal: at least 300,000 placements per second).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "World/WRoadNetwork/WRoadNav.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"
#include "tests/Support/WorldSupport.hpp"

namespace {

// A world of flat nothing under a road network.
class Roads {
public:
    Roads(const RoadNetworkDescription &roads, float half, float edge) {
        WRoadNetwork::Shutdown();
        WorldDescription w;
        const uint32_t cells = static_cast<uint32_t>(2.0f * half / edge);
        w.mMinX = w.mMinZ = -half;
        w.mEdge = edge;
        w.mRows = w.mCols = cells;
        w.mIslands.push_back(
            WorldIslandDesc{0, 0, 0, static_cast<uint16_t>(cells), static_cast<uint16_t>(cells)});
        w.mRoads = roads;
        mWorld = std::make_unique<LoadedWorld>(w);
        WRoadNetwork::Init();
    }
    ~Roads() {
        WRoadNetwork::Shutdown();
        mWorld.reset();
    }
    std::unique_ptr<LoadedWorld> mWorld;
};

RoadProfileDesc TwoLanes() {
    RoadProfileDesc p;
    p.mMiddle = 1;
    p.mLanes = {RoadLaneDesc{1, 4.0f, 2.0f}, RoadLaneDesc{1, 4.0f, 2.0f}};
    return p;
}

// A square grid of n x n nodes 20 m apart, every neighbour joined.
RoadNetworkDescription Grid(int n) {
    RoadNetworkDescription d;
    d.mProfiles.push_back(TwoLanes());
    const float origin = -10.0f * static_cast<float>(n - 1);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            d.mNodes.push_back(RoadNodeDesc{
                {origin + 20.0f * static_cast<float>(c), 0.0f, origin + 20.0f * static_cast<float>(r)}, 0});
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            RoadSegmentDesc s;
            s.mNode[0] = r * n + c;
            if (c + 1 < n) {
                s.mNode[1] = r * n + c + 1;
                d.mSegments.push_back(s);
            }
            if (r + 1 < n) {
                s.mNode[1] = (r + 1) * n + c;
                d.mSegments.push_back(s);
            }
        }
    return d;
}

void BM_IncNavPositionWithTrail(benchmark::State &state) {
    Roads roads(CircleRoads(), 200.0f, 20.0f);
    WRoadNavWithCookies nav;
    nav.SetNavType(WRoadNav::kTypeDirection);
    nav.InitAtSegment(0, 0.0f, UMath::Vector3(100, 0, 0), UMath::Vector3(0, 0, 1), true);
    const UMath::Vector3 none(0, 0, 0);
    for (auto _ : state) {
        nav.IncNavPosition(10.0f, none, 0.0f, false);
        benchmark::DoNotOptimize(nav.GetPosition());
    }
    if (!nav.IsValid() || nav.HitDeadEnd())
        state.SkipWithError("the navigator stopped");
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_IncNavPositionWithTrail);

// The reference: the navigator's three splines of a curved segment
// evaluated at the steps of 10 m of advance (about half a metre each).
void BM_ThreeSplinesAtTheSameSteps(benchmark::State &state) {
    Roads roads(CircleRoads(), 200.0f, 20.0f);
    WRoadNavWithCookies nav;
    nav.SetNavType(WRoadNav::kTypeDirection);
    nav.InitAtSegment(0, 0.0f, UMath::Vector3(100, 0, 0), UMath::Vector3(0, 0, 1), true);
    const float dt = 0.5f / nav.fRoadSplineLength;
    float t = 0.0f;
    UMath::Vector4 p;
    for (auto _ : state) {
        for (int k = 0; k < 20; ++k) {
            t = t + dt > 1.0f ? 0.0f : t + dt;
            nav.fRoadSpline.EvaluateSpline(t, p);
            benchmark::DoNotOptimize(p);
            nav.fLeftSpline.EvaluateSpline(t, p);
            benchmark::DoNotOptimize(p);
            nav.fRightSpline.EvaluateSpline(t, p);
            benchmark::DoNotOptimize(p);
        }
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_ThreeSplinesAtTheSameSteps);

void BM_InitAtPointOnAGridOf10000Segments(benchmark::State &state) {
    const RoadNetworkDescription grid = Grid(72);
    Roads roads(grid, 720.0f, 20.0f);
    if (WRoadNetwork::GetNumSegments() < 10000) {
        state.SkipWithError("no grid of roads");
        return;
    }
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> xz(-690.0f, 690.0f), heading(-1.0f, 1.0f);
    std::vector<UMath::Vector3> points, dirs;
    for (int i = 0; i < 4096; ++i) {
        points.emplace_back(xz(rng), 0.0f, xz(rng));
        dirs.emplace_back(heading(rng), 0.0f, heading(rng));
    }
    WRoadNav nav;
    nav.SetNavType(WRoadNav::kTypeDirection);
    size_t i = 0, valid = 0;
    for (auto _ : state) {
        nav.InitAtPoint(points[i & 4095], dirs[i & 4095], false, 1.0f);
        valid += nav.IsValid();
        ++i;
    }
    state.counters["valid"] = static_cast<double>(valid) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InitAtPointOnAGridOf10000Segments);

} // namespace
