// The drive line: one optimiser call over 15 of 78 gates on a bend (goal:
// at least 500,000 calls per second), the speed plan over 78 gates (goal:
// at least 300,000 per second), and one navigation update of a racer's
// gates as its car drives round a circle: the navigator advanced, the ring
// synced with its trail, the new gates' lines laid, 15 gates optimised and
// the speeds planned (goal: at most 10 us; 20 cars at most 1.2 % of a
// 1/60 s tick, 200 us).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "AI/DriveLine/DriveLineOptimizer.hpp"
#include "AI/DriveLine/DriveLineSpeed.hpp"
#include "AI/DriveLine/DriveLineSync.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"
#include "tests/Support/WorldSupport.hpp"

namespace {

typedef driveline::math::vector_2<float> vec2;
typedef driveline::gate_vector<78> Ring;

// 78 gates every 3 m round a left bend of radius 60.
Ring Bend() {
    Ring r;
    for (int i = 0; i < 78; ++i) {
        const float a = 3.0f * static_cast<float>(i + 1) / 60.0f;
        driveline::road_gate g;
        g.direction = vec2(std::cos(a), std::sin(a));
        g.position = g.direction * 60.0f;
        g.left = g.leftline = -4.0f;
        g.right = g.rightline = 4.0f;
        g.curvatureweight = 1.0f;
        g.speedlimit = 3.4028235e+38f;
        r.push_back(g);
    }
    return r;
}

jyx_acceleration_model Model() {
    const ai_handling_stats s{2.25f, 150.0f, 100.0f, 0.55f, 0.8f, 0.0001f, 0.0003f};
    return jyx_acceleration_model(s, 1.0f, 1.0f, 1.0f);
}

void BM_jyx_optimize_gates(benchmark::State &state) {
    misc::singleton_ptr<AIHeap> heap;
    const Ring start = Bend();
    Ring r = start;
    int n = 0;
    for (auto _ : state) {
        // The line converges; start again now and then so that the work stays the same.
        if (++n == 64) {
            r = start;
            n = 0;
        }
        driveline::jyx_optimize_gates(r, 15, vec2(60.0f, 0.0f), vec2(0.0f, 1.0f), 1.0f);
        benchmark::DoNotOptimize(r.gates[3].cross);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_jyx_optimize_gates);

void BM_solve_speed(benchmark::State &state) {
    Ring r = Bend();
    const jyx_acceleration_model m = Model();
    for (auto _ : state) {
        driveline::solve_speed(r, vec2(60.0f, 0.0f), vec2(0.0f, 1.0f), 20.0f, 0.0f, false, m);
        benchmark::DoNotOptimize(r.gates[40].speed);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_solve_speed);

void BM_UpdateNavPos(benchmark::State &state) {
    WRoadNetwork::Shutdown();
    WorldDescription w;
    w.mMinX = w.mMinZ = -200.0f;
    w.mEdge = 20.0f;
    w.mRows = w.mCols = 20;
    w.mIslands.push_back(WorldIslandDesc{0, 0, 0, 20, 20});
    w.mRoads = CircleRoads();
    auto world = std::make_unique<LoadedWorld>(w);
    WRoadNetwork::Init();
    {
        misc::singleton_ptr<AIHeap> heap;
        WRoadNavWithCookies nav;
        nav.SetNavType(WRoadNav::kTypeDirection);
        nav.InitAtSegment(0, 0.0f, UMath::Vector3(100, 0, 0), UMath::Vector3(0, 0, 1), true);
        nav.IncNavPosition(200.0f, UMath::Vector3(0, 0, 0), 0.0f, false);
        Ring gates;
        driveline::copy_cookies_to_gates(gates, *nav.GetCookieTrail(), 0);
        const std::vector<bVector2> left, right;
        int lc = 0, rc = 0;
        const jyx_acceleration_model m = Model();
        const UMath::Vector3 none(0, 0, 0);
        for (auto _ : state) {
            // The car moves on about a tick at 60 m/s: one new cookie.
            nav.IncNavPosition(1.0f, none, 0.0f, false);
            const int added =
                static_cast<int>(driveline::sync_gates_to_cookies(gates, *nav.GetCookieTrail(), 0));
            const int count = static_cast<int>(gates.size());
            driveline::copy_lines_to_gates(gates, count - added, count, left, right, lc, rc, true, false);
            const vec2 start = gates[0].get_cross() - gates[0].get_forward() * 1.5f;
            driveline::jyx_optimize_gates(gates, 15, start, gates[0].get_forward(), 1.0f);
            driveline::solve_speed(gates, start, gates[0].get_forward(), 20.0f, 0.0f, false, m);
            benchmark::DoNotOptimize(gates[1].speed);
        }
        state.SetItemsProcessed(state.iterations());
    }
    WRoadNetwork::Shutdown();
    world.reset();
}
BENCHMARK(BM_UpdateNavPos);

} // namespace
