// The drive line's pieces on small rings of gates built in code: the band
// solve against a dense solve, the optimiser's runs and step rule, the speed
// model and passes, the walk along the line, and the ring's sync with a
// cookie trail and the reference lines.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "AI/DriveLine/DriveLineOptimizer.hpp"
#include "AI/DriveLine/DriveLineSpeed.hpp"
#include "AI/DriveLine/DriveLineSync.hpp"

namespace {

using driveline::road_gate;
typedef driveline::math::vector_2<float> vec2;
typedef driveline::gate_vector<78> Ring;

road_gate Gate(vec2 position, vec2 direction, float left = -4.0f, float right = 4.0f, float cross = 0.0f) {
    road_gate g;
    g.position = position;
    g.direction = direction;
    g.left = g.leftline = g.leftborder = left;
    g.right = g.rightline = g.rightborder = right;
    g.cross = g.target = cross;
    g.curvatureweight = 1.0f;
    g.speedlimit = 3.4028235e+38f;
    return g;
}

// n gates every 3 m along +z (the lateral axis +x).
Ring Straight(int n, float cross = 0.0f) {
    Ring r;
    for (int i = 0; i < n; ++i)
        r.push_back(Gate(vec2(0.0f, 3.0f * static_cast<float>(i)), vec2(1.0f, 0.0f), -4.0f, 4.0f, cross));
    return r;
}

// n gates every `step` metres along a left-hand arc of radius R about the
// origin, starting at (R, 0) heading +y; the lateral axis points outwards.
Ring Arc(int n, float R, float step = 3.0f) {
    Ring r;
    for (int i = 0; i < n; ++i) {
        const float a = step * static_cast<float>(i + 1) / R;
        const vec2 out(std::cos(a), std::sin(a));
        r.push_back(Gate(out * R, out));
    }
    return r;
}

std::vector<double> DenseSolve(std::vector<std::vector<double>> a, std::vector<double> b) {
    const int n = static_cast<int>(b.size());
    for (int k = 0; k < n; ++k)
        for (int i = k + 1; i < n; ++i) {
            const double f = a[i][k] / a[k][k];
            for (int c = k; c < n; ++c)
                a[i][c] -= f * a[k][c];
            b[i] -= f * b[k];
        }
    std::vector<double> x(n);
    for (int i = n - 1; i >= 0; --i) {
        double v = b[i];
        for (int c = i + 1; c < n; ++c)
            v -= a[i][c] * x[c];
        x[i] = v / a[i][i];
    }
    return x;
}

TEST(DriveLineBand, TheBandSolveMatchesADenseSolveOfRandomPentadiagonalSystems) {
    std::mt19937 rng(82);
    std::uniform_real_distribution<float> off(-1.0f, 1.0f), diag(5.0f, 8.0f);
    typedef std::allocator<float> A;
    for (int n : {2, 3, 4, 5, 9, 30, 78}) {
        driveline::math::band_matrix<A> m{A()}, l{A()};
        m.resize(n, 5, 2);
        m.fill(0.0f);
        std::vector<std::vector<double>> dense(n, std::vector<double>(n, 0.0));
        std::vector<float> b(n);
        std::vector<double> bd(n);
        for (int r = 0; r < n; ++r) {
            for (int c = r - 2; c <= r + 2; ++c) {
                if (c < 0 || c >= n)
                    continue;
                const float v = c == r ? diag(rng) * (off(rng) < 0 ? -1.0f : 1.0f) : off(rng);
                m(r, c) = v;
                dense[r][c] = v;
            }
            b[r] = off(rng) * 10.0f;
            bd[r] = b[r];
        }
        driveline::math::band_decompose(m, l);
        driveline::math::band_backsub(m, l, b);
        const std::vector<double> x = DenseSolve(dense, bd);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(b[i], x[i], 1e-4) << "n " << n << " row " << i;
    }
}

TEST(DriveLineOptimizer, AStraightRoadWithNoPullStaysStraight) {
    Ring r = Straight(20);
    for (int pass = 0; pass < 5; ++pass)
        driveline::jyx_optimize_gates(r, 15, vec2(0.0f, -3.0f), vec2(0.0f, 1.0f), r[0].curvatureweight);
    for (std::size_t i = 0; i < r.size(); ++i)
        EXPECT_FLOAT_EQ(r[i].cross, 0.0f) << i;
}

TEST(DriveLineOptimizer, ABendIsCutInsideItsBoundsAndTheLinePullsTowardsATarget) {
    Ring r = Arc(30, 40.0f);
    for (int pass = 0; pass < 40; ++pass)
        driveline::jyx_optimize_gates(r, 20, vec2(40.0f, 0.0f), vec2(0.0f, 1.0f), r[0].curvatureweight);
    float inside = 0.0f;
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_TRUE(std::isfinite(r[i].cross));
        EXPECT_GE(r[i].cross, r[i].left);
        EXPECT_LE(r[i].cross, r[i].right);
        inside = std::min(inside, r[i].cross);
    }
    // The lateral axis points out of the bend: a straighter line lies inside.
    EXPECT_LT(inside, -0.5f);

    Ring s = Straight(20);
    s[8].target = 2.0f;
    s[8].targetweight = 1.0f;
    for (int pass = 0; pass < 40; ++pass)
        driveline::jyx_optimize_gates(s, 15, vec2(0.0f, -3.0f), vec2(0.0f, 1.0f), 1.0f);
    EXPECT_GT(s[8].cross, 0.5f);
    EXPECT_LT(s[8].cross, 2.0f);
}

TEST(DriveLineOptimizer, TheStepScalesTheWholeRunAndSnapsOntoABound) {
    struct Case {
        float room;   // of gate 0 to its right bound
        float moved0; // then gate 0's and gate 1's moves
        float moved1;
        bool onBound;
    };
    // Delta 3 and 1; s is the least of 0.5, room/3 and 0.2/3.
    const Case cases[] = {
        {1.0f, 0.2f, 0.2f / 3.0f, false},
        {0.15f, 0.15f, 0.05f, true},
        {0.1004f, 0.1004f, 0.1004f / 3.0f, true},
    };
    for (const Case &c : cases) {
        Ring r = Straight(2);
        r[0].right = c.room;
        const std::vector<float> delta = {3.0f, 1.0f};
        driveline::apply_solver_step(r, 0, delta);
        EXPECT_NEAR(r[0].cross, c.moved0, 1e-5f) << c.room;
        EXPECT_NEAR(r[1].cross, c.moved1, 1e-5f) << c.room;
        EXPECT_EQ(r[0].cross == r[0].right, c.onBound) << c.room;
    }
    // Within 1 mm of a bound after the step: exactly on it.
    Ring r = Straight(2);
    r[0].left = -0.0105f;
    const std::vector<float> delta = {-0.02f, 0.0f};
    driveline::apply_solver_step(r, 0, delta);
    EXPECT_EQ(r[0].cross, r[0].left);
}

TEST(DriveLineOptimizer, GatesAtABoundAreSweptAndFreeRunsSolved) {
    struct Case {
        std::vector<int> bound; // gates placed on their left bound
        int n;
        std::vector<std::pair<int, int>> swept, solved;
    };
    const Case cases[] = {
        {{}, 6, {}, {{0, 6}}},
        {{2}, 6, {{2, 3}}, {{0, 2}, {3, 6}}},
        // The free gate between two bound ones is swept.
        {{2, 4}, 8, {{2, 5}}, {{0, 2}, {5, 8}}},
        {{}, 1, {{0, 1}}, {}},
        {{0}, 5, {{0, 1}}, {{1, 5}}},
        // A single free gate at the end of the range.
        {{3}, 5, {{3, 4}, {4, 5}}, {{0, 3}}},
    };
    for (const Case &c : cases) {
        Ring r = Straight(10);
        for (int b : c.bound)
            r[b].cross = r[b].left;
        std::vector<std::pair<int, int>> swept, solved;
        auto stepper = [&](Ring &, const vec2 &, const vec2 &, int i, int j) { swept.emplace_back(i, j); };
        auto solver = [&](std::vector<float> &d, Ring &, const vec2 &, const vec2 &, float, int i, int j,
                          const std::allocator<float> &) {
            solved.emplace_back(i, j);
            d.assign(static_cast<std::size_t>(j - i), 0.0f);
            return true;
        };
        driveline::optimize_gates(r, c.n, vec2(0.0f, -3.0f), vec2(0.0f, 1.0f), 1.0f, stepper, solver,
                                  std::allocator<float>());
        EXPECT_EQ(swept, c.swept) << c.n;
        EXPECT_EQ(solved, c.solved) << c.n;
    }
}

TEST(DriveLineOptimizer, NoGateMovesMoreThanATenthOfTwoMetresThroughTheSolver) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-3.5f, 3.5f);
    Ring r = Arc(40, 25.0f);
    for (std::size_t i = 0; i < r.size(); ++i) {
        r[i].target = u(rng);
        r[i].targetweight = i % 3 == 0 ? 0.5f : 0.0f;
    }
    auto none = [](Ring &, const vec2 &, const vec2 &, int, int) {};
    for (int pass = 0; pass < 20; ++pass) {
        std::vector<float> before;
        for (std::size_t i = 0; i < r.size(); ++i)
            before.push_back(r[i].cross);
        misc::singleton_ptr<AIHeap> heap;
        driveline::optimize_gates(r, 30, vec2(25.0f, 0.0f), vec2(0.0f, 1.0f), 1.0f, none,
                                  &driveline::mixed_solver<Ring, driveline::scratch_allocator<float>>,
                                  driveline::scratch_allocator<float>(heap->block));
        for (std::size_t i = 0; i < r.size(); ++i) {
            EXPECT_LE(std::fabs(r[i].cross - before[i]), 0.2f + 1e-6f) << pass << " " << i;
            EXPECT_GE(r[i].cross, r[i].left);
            EXPECT_LE(r[i].cross, r[i].right);
        }
    }
}

TEST(DriveLineOptimizer, NegativeWeightsAndCoincidingPointsLeaveGatesWhereTheyAre) {
    // A pull so negative that every denominator is below zero.
    Ring r = Arc(12, 30.0f);
    for (std::size_t i = 0; i < r.size(); ++i) {
        r[i].targetweight = -1000.0f;
        r[i].cross = 0.5f;
    }
    driveline::mixed_stepper(r, vec2(30.0f, 0.0f), vec2(0.0f, 1.0f), 0, 12);
    for (std::size_t i = 0; i < r.size(); ++i)
        EXPECT_EQ(r[i].cross, 0.5f) << i;

    // Two gates on one point, and the start on the first gate.
    Ring s = Straight(10);
    s[3].position = s[2].position;
    for (int pass = 0; pass < 5; ++pass)
        driveline::jyx_optimize_gates(s, 10, vec2(0.0f, 0.0f), vec2(0.0f, 1.0f), 1.0f);
    for (std::size_t i = 0; i < s.size(); ++i)
        EXPECT_TRUE(std::isfinite(s[i].cross)) << i;
}

TEST(DriveLineOptimizer, WithoutScratchTheStepperSweepsTheRun) {
    Ring full = Arc(20, 30.0f), starved = full, swept = full;
    driveline::jyx_optimize_gates(full, 15, vec2(30.0f, 0.0f), vec2(0.0f, 1.0f), 1.0f);
    {
        // A fresh heap with every byte of its block taken.
        misc::singleton_ptr<AIHeap> heap;
        ASSERT_EQ(misc::singleton_ptr<AIHeap>::references(), 1u);
        std::vector<void *> taken;
        while (void *p = heap->block.allocate(16))
            taken.push_back(p);
        driveline::jyx_optimize_gates(starved, 15, vec2(30.0f, 0.0f), vec2(0.0f, 1.0f), 1.0f);
        for (void *p : taken)
            heap->block.deallocate(p, 16);
    }
    driveline::mixed_stepper(swept, vec2(30.0f, 0.0f), vec2(0.0f, 1.0f), 0, 15);
    driveline::mixed_stepper(swept, vec2(30.0f, 0.0f), vec2(0.0f, 1.0f), 0, 15);
    bool differs = false;
    for (std::size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(starved[i].cross, swept[i].cross) << i;
        differs = differs || full[i].cross != starved[i].cross;
    }
    EXPECT_TRUE(differs);
}

jyx_acceleration_model Model() {
    ai_handling_stats s{2.25f, 150.0f, 100.0f, 1.0f, 1.2f, 0.0f, 0.0004f};
    return jyx_acceleration_model(s, 1.0f, 1.0f, 1.0f);
}

TEST(DriveLineSpeed, TheModelAnswersForBankingGripAndTheEngineFloor) {
    const jyx_acceleration_model m = Model();
    const float k = 0.02f;
    const float flat = m.get_maximum_speed(k, 0.0f, 0.0f, 1.0f);
    // Banking of the curvature's sign works against the car.
    EXPECT_LT(m.get_maximum_speed(k, 0.0f, 0.1f, 1.0f), flat);
    EXPECT_GT(m.get_maximum_speed(k, 0.0f, -0.1f, 1.0f), flat);
    EXPECT_LT(m.get_leftover_acceleration(k, 0.0f, 0.1f, 10.0f, 1.0f),
              m.get_leftover_acceleration(k, 0.0f, -0.1f, 10.0f, 1.0f));
    // Grip 0.2: one fifth of gravity.
    jyx_acceleration_model light = m;
    light.gravity = m.gravity * 0.2f;
    EXPECT_FLOAT_EQ(m.get_maximum_speed(k, 0.0f, 0.0f, 0.2f), light.get_maximum_speed(k, 0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(m.get_max_deceleration(k, 0.0f, 0.0f, 12.0f, 0.2f),
                    light.get_max_deceleration(k, 0.0f, 0.0f, 12.0f, 1.0f));
    // Below 50 km/h the engine term stays at its 50 km/h value.
    EXPECT_FLOAT_EQ(m.get_engine_acceleration(1.0f, false), 100.0f / 13.888889f);
    EXPECT_FLOAT_EQ(m.get_engine_acceleration(0.0f, true), 150.0f / 13.888889f);
    EXPECT_FLOAT_EQ(m.get_engine_acceleration(20.0f, false), 5.0f);
    // No lateral demand: the corner limit.
    EXPECT_EQ(m.get_maximum_speed(0.0f, 0.0f, 0.0f, 1.0f), 10000.0f);
}

TEST(DriveLineSpeed, OnAnArcThePlannedSpeedIsTheCornerSpeedOfHalfTheCurvature) {
    for (float R : {30.0f, 60.0f, 120.0f}) {
        Ring r = Arc(40, R);
        jyx_acceleration_model m = Model();
        m.enginefactor = m.nosenginefactor = 1e6f;
        float dist[80], curv[80], slope[80];
        const driveline::gate_point_source<78> src{r};
        driveline::calc_dist_curv_slope(src, vec2(R, 0.0f), vec2(0.0f, 1.0f), dist, curv, slope);
        const float k = 1.0f / (2.0f * R);
        EXPECT_NEAR(curv[20], k, k * 0.01f) << R;
        driveline::solve_speed(r, vec2(R, 0.0f), vec2(0.0f, 1.0f), 50.0f, 0.0f, false, m);
        const float ke = k + m.curvaturequadraticterm * k * k;
        const float expected = std::sqrt(m.gravity * m.cornerfactor / ke);
        EXPECT_NEAR(r[20].speed, expected, expected * 0.01f) << R;
    }
}

TEST(DriveLineSpeed, TheLastPointKeepsItsForwardSpeedAndOnePointGetsNone) {
    Ring r = Straight(10);
    r[9].speedlimit = 1.0f;
    r[5].speedlimit = 8.0f;
    driveline::solve_speed(r, vec2(0.0f, -3.0f), vec2(0.0f, 1.0f), 10.0f, 0.0f, false, Model());
    EXPECT_GT(r[9].speed, 1.0f);
    EXPECT_LE(r[5].speed, 8.0f);
    // Braking before the limit: slower approaching it.
    EXPECT_LT(r[4].speed, r[3].speed);
    EXPECT_GE(r[4].speed, r[5].speed);

    Ring one = Straight(1);
    one[0].speed = -5.0f;
    driveline::solve_speed(one, vec2(0.0f, -3.0f), vec2(0.0f, 1.0f), 10.0f, 0.0f, false, Model());
    EXPECT_EQ(one[0].speed, -5.0f);

    // The car standing on the first gate: finite speeds.
    Ring on = Straight(6);
    driveline::solve_speed(on, vec2(0.0f, 0.0f), vec2(0.0f, 1.0f), 0.0f, 0.0f, true, Model());
    for (std::size_t i = 0; i < on.size(); ++i)
        EXPECT_TRUE(std::isfinite(on[i].speed)) << i;
}

TEST(DriveLineSpeed, TheBestLineSourceHasNoLimitOrBankingAndWraps) {
    const std::vector<bVector2> points = {bVector2(0, 0), bVector2(0, 3), bVector2(0, 6)};
    const std::vector<float> heights = {1.0f, 2.0f, 3.0f};
    const best_line_point_source src{points, heights, 2, 3};
    EXPECT_EQ(src.get_speed_limit(0), 3.4028235e+38f);
    EXPECT_EQ(src.get_slant(1), 0.0f);
    EXPECT_EQ(src.get_point(1).y, 0.0f);
    EXPECT_EQ(src.get_height(2), 2.0f);
}

// A best line longer than the source's window: the stack form refuses it
// and writes nothing, working arrays sized for it plan every point.
TEST(DriveLineSpeed, ALineLongerThanTheWindowNeedsArraysSizedForIt) {
    const int n = 200;
    std::vector<bVector2> points;
    std::vector<float> heights;
    for (int i = 0; i < n; ++i) {
        points.push_back(bVector2(0.0f, 3.0f * static_cast<float>(i)));
        heights.push_back(0.0f);
    }
    ASSERT_GT(n, static_cast<int>(best_line_point_source::capacity));
    const best_line_point_source src{points, heights, 0, n};
    std::vector<float> speeds(points.size(), -1.0f);
    best_line_speed_sink sink{speeds, 0};
    const jyx_acceleration_model m = Model();
    driveline::solve_speed(src, sink, vec2(0.0f, 0.0f), vec2(0.0f, 1.0f), 0.0f, 0.0f, false, m);
    for (float v : speeds)
        ASSERT_EQ(v, -1.0f);

    driveline::speed_work<jyx_acceleration_model> work;
    work.reserve(n - 1);
    driveline::solve_speed(src, sink, vec2(0.0f, 0.0f), vec2(0.0f, 1.0f), 0.0f, 0.0f, false, m, work);
    EXPECT_EQ(speeds[0], -1.0f);
    work.reserve(n);
    driveline::solve_speed(src, sink, vec2(0.0f, 0.0f), vec2(0.0f, 1.0f), 0.0f, 0.0f, false, m, work);
    // From a standstill along a straight: the speed only grows.
    EXPECT_EQ(speeds[0], 0.0f);
    for (int i = 1; i < n; ++i)
        ASSERT_GE(speeds[i], speeds[i - 1]) << i;
    EXPECT_GT(speeds[n - 1], speeds[77]);

    // The same window of a short line plans the same either way.
    const best_line_point_source shortSrc{points, heights, 5, 40};
    std::vector<float> a(points.size(), 0.0f), b(points.size(), 0.0f);
    best_line_speed_sink sa{a, 5}, sb{b, 5};
    driveline::solve_speed(shortSrc, sa, vec2(0.0f, 15.0f), vec2(0.0f, 1.0f), 4.0f, 0.0f, false, m);
    driveline::solve_speed(shortSrc, sb, vec2(0.0f, 15.0f), vec2(0.0f, 1.0f), 4.0f, 0.0f, false, m, work);
    EXPECT_EQ(a, b);
}

TEST(DriveLineSpeed, AWalkEndsAtAGateWhenItsTimeDoes) {
    Ring r = Straight(3);
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i].speed = 10.0f;
    // 3 m at 10 m/s takes 0.3 s.
    unsigned int k = 1;
    UMath::Vector3 x(0.0f, 0.0f, 0.0f);
    float v = 10.0f;
    EXPECT_TRUE(driveline::walk_timestep_along_driveline(r, 0.3f, k, x, v));
    EXPECT_EQ(k, 1u);
    EXPECT_NEAR(x.z, 3.0f, 1e-4f);
    // Past the end: the last gate, false.
    EXPECT_FALSE(driveline::walk_timestep_along_driveline(r, 5.0f, k, x, v));
    EXPECT_EQ(k, 2u);
    EXPECT_FLOAT_EQ(x.z, 6.0f);
    // Standing still before a gate that plans a stop: no move.
    r[1].speed = 0.0f;
    k = 1;
    x = UMath::Vector3(0.0f, 0.0f, 0.0f);
    v = 0.0f;
    EXPECT_FALSE(driveline::walk_timestep_along_driveline(r, 1.0f, k, x, v));
    EXPECT_EQ(k, 1u);
    EXPECT_EQ(x.z, 0.0f);
}

// A trail of n cookies every 3 m along +z (numbered by their z / 3 from
// `first`), 4 m either side.
WRoadNav::Trail Trail(int n, int first = 0) {
    WRoadNav::Trail t;
    for (int i = 0; i < n; ++i) {
        NavCookie c{};
        const float z = 3.0f * static_cast<float>(first + i);
        c.Centre = UMath::Vector3(0.0f, 0.0f, z);
        c.Left = bVector2(-4.0f, z);
        c.Right = bVector2(4.0f, z);
        c.LeftOffset = -4.0f;
        c.RightOffset = 4.0f;
        t.AddNew(c);
    }
    return t;
}

TEST(DriveLineSync, TheRingFollowsTheTrail) {
    WRoadNav::Trail t = Trail(10);
    Ring r;
    driveline::copy_cookies_to_gates(r, t, 10);
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(r.start, 10u);

    driveline::copy_cookies_to_gates(r, t, 2);
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r[0].position.y, 6.0f);
    r[0].cross = 1.5f;
    r[5].cross = -1.0f;

    // Three new cookies: two passed gates dropped, three appended.
    WRoadNav::Trail more = Trail(13);
    EXPECT_EQ(driveline::sync_gates_to_cookies(r, more, 4), 3u);
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r[0].position.y, 12.0f);
    EXPECT_EQ(r[3].cross, -1.0f);
    EXPECT_EQ(r[8].position.y, 36.0f);

    // The trail moved on further than the ring holds: refilled.
    WRoadNav::Trail far = Trail(78, 100);
    EXPECT_EQ(driveline::sync_gates_to_cookies(r, far, 0), 78u);
    EXPECT_EQ(r.size(), 78u);
    EXPECT_EQ(r[0].position.y, 300.0f);
    EXPECT_EQ(r[77].position.y, 3.0f * 177.0f);
}

TEST(DriveLineSync, ATrailStartingJustBeforeTheRingKeepsItAndNeverOverrunsIt) {
    WRoadNav::Trail t = Trail(10);
    Ring r;
    driveline::copy_cookies_to_gates(r, t, 2);
    r[0].cross = 2.0f;
    // One cookie more, asked from one before the ring's start.
    WRoadNav::Trail more = Trail(11);
    EXPECT_EQ(driveline::sync_gates_to_cookies(r, more, 1), 1u);
    EXPECT_EQ(r.size(), 9u);
    EXPECT_EQ(r[0].cross, 2.0f);
    EXPECT_EQ(r[8].position.y, 30.0f);

    // Skipping every cookie from two before the ring: nothing to append.
    Ring s;
    WRoadNav::Trail five = Trail(5);
    driveline::copy_cookies_to_gates(s, five, 5);
    s.start = (s.start + 2) % 78;
    EXPECT_EQ(driveline::sync_gates_to_cookies(s, five, 5), 0u);
    EXPECT_LE(s.size(), 78u);
}

TEST(DriveLineSync, TheOldLineIsCarriedOntoNewGatesByPosition) {
    Ring old = Straight(5, 1.0f);
    for (std::size_t i = 0; i < old.size(); ++i)
        old[i].speed = static_cast<float>(i);
    Ring fresh;
    for (float z : {-3.0f, 1.5f, 4.5f, 20.0f})
        fresh.push_back(Gate(vec2(0.5f, z), vec2(1.0f, 0.0f)));
    driveline::sync_old_to_new_gates(old, fresh);
    // Behind the old ring: old gate 0 projected; between: blended; beyond: the last.
    EXPECT_FLOAT_EQ(fresh[0].cross, 0.5f);
    EXPECT_FLOAT_EQ(fresh[0].speed, 0.0f);
    EXPECT_FLOAT_EQ(fresh[1].cross, 0.5f);
    EXPECT_FLOAT_EQ(fresh[1].speed, 0.5f);
    EXPECT_FLOAT_EQ(fresh[2].speed, 1.5f);
    EXPECT_FLOAT_EQ(fresh[3].speed, 4.0f);
}

TEST(DriveLineSync, TheReferenceLinesCrossTheGates) {
    road_gate g = Gate(vec2(0.0f, 0.0f), vec2(1.0f, 0.0f));
    struct Case {
        std::vector<bVector2> line;
        bool loop;
        int cursor;
        bool found;
        float x;
    };
    const std::vector<bVector2> around = {bVector2(2, 3), bVector2(30, 3), bVector2(30, -3), bVector2(2, -3)};
    const Case cases[] = {
        // Straight through at x = 1.
        {{bVector2(1, -6), bVector2(1, -3), bVector2(1, 3), bVector2(1, 6)}, false, 1, true, 1.0f},
        // 1 m beyond the span still counts.
        {{bVector2(5, -3), bVector2(5, 3)}, false, 1, true, 5.0f},
        // 3 m and 5 m beyond: the least overshoot.
        {{bVector2(7, -3), bVector2(7, 3), bVector2(9, 9), bVector2(9, -9)}, true, 1, true, 7.0f},
        // The closing segment of an open line is never tested.
        {around, false, 3, true, 30.0f},
        {around, true, 3, true, 2.0f},
        {{bVector2(0, 0)}, false, 0, false, 0.0f},
    };
    for (const Case &c : cases) {
        float x = -1.0f;
        int cursor = c.cursor;
        EXPECT_EQ(driveline::intersect_drive_line_with_gate(x, g, c.line, cursor, c.loop), c.found) << c.x;
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_GE(cursor, 0);
    }

    // Keep: the offsets stay, clamped into the span, the best line recomputed.
    Ring r = Straight(2);
    r[0].leftline = -6.0f;
    r[0].rightline = 2.0f;
    const std::vector<bVector2> left = {bVector2(-1, -9), bVector2(-1, 9)},
                                right = {bVector2(3, -9), bVector2(3, 9)};
    int lc = 0, rc = 0;
    driveline::copy_lines_to_gates(r, 0, 1, left, right, lc, rc, false, true);
    EXPECT_EQ(r[0].leftline, -4.0f);
    EXPECT_EQ(r[0].rightline, 2.0f);
    EXPECT_EQ(r[0].bestline, -1.0f);
    driveline::copy_lines_to_gates(r, 0, 2, left, right, lc, rc, false, false);
    EXPECT_FLOAT_EQ(r[1].leftline, -1.0f);
    EXPECT_FLOAT_EQ(r[1].rightline, 3.0f);
    EXPECT_FLOAT_EQ(r[1].bestline, 1.0f);
}

} // namespace
