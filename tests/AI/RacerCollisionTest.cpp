// Predicted contacts between racers and what they do to the gates: the
// contact test, the prediction's records, the per-update levels, gate cuts,
// braking behind and the taper of cut limits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AI/common/AICollisionInfo.hpp"
#include "AI/common/AIHeap.hpp"
#include "Generated/AttribSys/mistakes.hpp"
#include "RacerSupport.hpp"

namespace {

using namespace RacerTest;
using vec2 = driveline::math::vector_2<float>;

// The record keeps only a pointer to `gates`, so the vector has to outlive it. `dimension` holds
// half sizes: 0.9 to each side and 2.2 to each end, which the expected values in the tests below
// build on. The heading is fixed along +z, so a larger z means further ahead.
AIVehicleFutureInfo At(driveline::gate_vector<78> &gates, float x, float z, float speed) {
    AIVehicleFutureInfo f{};
    f.position = vec2(x, z);
    f.forward = vec2(0.0f, 1.0f);
    f.gates = &gates;
    f.gates_idx = 0;
    f.speed = speed;
    f.dimension = vec2(0.9f, 2.2f);
    return f;
}

// The expected range is half open. With a margin of 0.5 it runs from 0.5 up to, but not including,
// 2 * 2.2 + 2 * 0.5 = 5.4 m. A car closer than the margin is no contact for this test, even though
// the bodies overlap.
TEST(RacerContact, TheCarAheadIsAContactFromTheMarginToTwiceTheLengthsAndMargins) {
    driveline::gate_vector<78> gates;
    LayStraight(gates, -10.0f, 20, 20.0f);
    // Has to match the half length that At() writes into `dimension`, or the expected limit is
    // wrong.
    const float L = 2.2f;
    for (float margin : {0.0f, 0.5f, 1.0f}) {
        const float limit = 2.0f * L + 2.0f * margin;
        // The distances sit on and just beside both ends of the range, because a `<` turned into
        // `<=` would show only there. With margin 0 the first three fall together on d = 0, which
        // is expected to be a contact.
        for (float d :
             {0.0f, margin * 0.5f, margin, margin + 0.01f, 2.0f, limit - 0.01f, limit, limit + 0.5f}) {
            // Runs once with the other car faster (0 against 30) and once with this one faster (30
            // against 0). `expected` does not depend on it: the contact test is about positions,
            // not about who is closing.
            for (float speeds : {0.0f, 30.0f}) {
                const AIVehicleFutureInfo me = At(gates, 0.0f, 0.0f, speeds);
                // The 0.5 m sideways shift is well below the two half widths together, 1.8 m, so
                // only the distance along the road decides.
                const AIVehicleFutureInfo him = At(gates, 0.5f, d, 30.0f - speeds);
                const bool expected = margin <= d && d < limit;
                EXPECT_EQ(DetectCarCollision(me, him, 0.1f, margin, 0.0f), expected)
                    << "margin " << margin << " d " << d << " speeds " << speeds;
            }
        }
    }
    // More than 15 m apart: never.
    const AIVehicleFutureInfo me = At(gates, 0.0f, 0.0f, 0.0f), far = At(gates, 0.0f, 15.5f, 0.0f);
    // The third argument goes up from 0.1 to 10 here and the answer still has to be false.
    EXPECT_FALSE(DetectCarCollision(me, far, 10.0f, 0.5f, 0.0f));
}

TEST(RacerContact, TheTimeOfHitAddsTheMinimumDistanceToTheGap) {
    const UMath::Vector3 me(0.0f, 0.0f, 0.0f), him(0.0f, 0.0f, 10.0f), fwd(0.0f, 0.0f, 1.0f);
    // A negative start value can't be a result of the calls below, so a changed time is told apart
    // from an untouched one.
    float t = -1.0f;
    ASSERT_TRUE(AI::Math::GetTimeOfHit(me, him, UMath::Vector3(0.0f, 0.0f, 20.0f),
                                       UMath::Vector3(0.0f, 0.0f, 15.0f), fwd, 4.4f, t));
    // The cars close at 20 - 15 = 5 m/s over the 10 m gap plus the minimum distance of 4.4 m: 14.4
    // / 5 = 2.88 s. Subtracting the minimum distance would give 1.12 s instead.
    EXPECT_FLOAT_EQ(t, (10.0f + 4.4f) / 5.0f);
    // No closing speed: false and the time untouched.
    t = -1.0f;
    // Equal speeds would mean a division by zero. Callers have to look at the return value before
    // they use `t`.
    EXPECT_FALSE(AI::Math::GetTimeOfHit(me, him, UMath::Vector3(0.0f, 0.0f, 5.0f),
                                        UMath::Vector3(0.0f, 0.0f, 5.0f), fwd, 4.4f, t));
    EXPECT_EQ(t, -1.0f);
}

TEST(RacerContact, CutsKeepTheBorderAtWeightZeroAndTheMarginAtOne) {
    driveline::gate_vector<78> gates;
    LayStraight(gates, 0.0f, 3, 20.0f);
    const AIVehicleFutureInfo him = At(gates, 1.0f, 0.0f, 10.0f);
    float l, r;
    // The car's centre is at x = 1 and its half width is 0.9, so it covers 0.1 to 1.9 across the
    // gate.
    GetVehicleProjectionOnGate(gates[0], him, l, r);
    EXPECT_FLOAT_EQ(l, 0.1f);
    EXPECT_FLOAT_EQ(r, 1.9f);
    EXPECT_FLOAT_EQ(GetProjectedHalfWidthOnGate(gates[0], him), 0.9f);
    // Widened and held to the borders.
    GetAvoidableProjectionOnGate(gates[0], him, 3.0f, l, r);
    // 0.1 - 3 = -2.9 still lies on the road, while 1.9 + 3 = 4.9 is past the border and is held at
    // 4.
    EXPECT_FLOAT_EQ(l, -2.9f);
    EXPECT_FLOAT_EQ(r, 4.0f);
    struct Case {
        bool left;
        float weight;
        float wantLeft, wantRight;
    };
    const float m = 0.5f;
    // Passing on the left moves the right limit, and the other way round; the limit on the passing
    // side stays at its border. The weight blends from the border to the full cut: at 0.5 the
    // right limit goes from 4 halfway to 0.1 - 0.5 = -0.4, which is 1.8.
    for (const Case &c :
         {Case{true, 0.0f, -4.0f, 4.0f}, Case{true, 1.0f, -4.0f, 0.1f - m}, Case{false, 0.0f, -4.0f, 4.0f},
          Case{false, 1.0f, 1.9f + m, 4.0f}, Case{true, 0.5f, -4.0f, 4.0f + 0.5f * ((0.1f - m) - 4.0f)}}) {
        // GatesCutter changes the gate it is given, so each case works on a fresh copy and no cut
        // carries over into the next case.
        driveline::road_gate g = gates[0];
        EXPECT_TRUE(GatesCutter(g, him, m, c.left, c.weight));
        EXPECT_FLOAT_EQ(g.left, c.wantLeft) << c.left << " " << c.weight;
        EXPECT_FLOAT_EQ(g.right, c.wantRight) << c.left << " " << c.weight;
    }
    // A car across the whole road never crosses the limits over each other.
    driveline::road_gate g = gates[0];
    AIVehicleFutureInfo wide = him;
    wide.dimension = vec2(6.0f, 2.2f);
    // The car now covers -5 to 7, so the full cut would put the right limit at -5.5, beyond the
    // left border at -4. The limits have to meet in a slot of no width instead, because later
    // steps count on left <= right.
    GatesCutter(g, wide, m, true, 1.0f);
    EXPECT_EQ(g.right, g.left);
}

// The last argument is what comes back when there is no crossing. -7 lies outside the borders, so
// it can't be mistaken for a real one.
TEST(RacerContact, ARayMeetsTheGateOnlyWhenItRunsForwardsAndEndsBeforeIt) {
    driveline::gate_vector<78> gates;
    LayStraight(gates, 10.0f, 1, 20.0f);
    // The single gate lies across the road at z = 10.
    driveline::road_gate &g = gates[0];
    // From (0, 0) towards (2, 20): crosses z = 10 at x = 1... only when it ends past the line it is refused.
    EXPECT_FLOAT_EQ(RayGateIntersection(g, vec2(0.0f, 0.0f), vec2(0.5f, 5.0f), -7.0f), 1.0f);
    EXPECT_EQ(RayGateIntersection(g, vec2(0.0f, 0.0f), vec2(2.0f, 20.0f), -7.0f), -7.0f);
    // Here z falls from 5 to 0, so the ray runs away from the gate and the fallback value comes
    // back.
    EXPECT_EQ(RayGateIntersection(g, vec2(0.0f, 5.0f), vec2(0.5f, 0.0f), -7.0f), -7.0f);
    float t = 0.0f;
    EXPECT_FALSE(RayRayIntersection(vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(2, 0), t));
}

class RacerGates : public RacerFixture {};

// Negative glue leaves the levels at 1, and glue of 0.5 lowers the three of them together to
// 0.725. The aggressive level raises braking alone, to 1.05, and leaves cornering where it was.
TEST_F(RacerGates, TheLevelsComeFromTheGlueAndCrosswiseFromTheAggression) {
    Car car("RaceTestDriver", DRIVER_RACER, STYLE_RACING, "car", UMath::Vector3(0.0f, 0.0f, -50.0f));
    RaceDriver *ai = Racer(car);
    ASSERT_NE(ai, nullptr);
    struct Case {
        float glue;
        GRace::AI_AggressionLevel level;
        float base, brake, corner;
    };
    for (const Case &c : {Case{-0.5f, GRace::kAggression_Intermediate, 1.0f, 1.0f, 1.0f},
                          Case{0.5f, GRace::kAggression_Intermediate, 0.725f, 0.725f, 0.725f},
                          Case{0.0f, GRace::kAggression_Aggressive, 1.0f, 1.05f, 1.0f}}) {
        ai->SetAggressionLevel(c.level);
        ai->SetGlue(c.glue);
        // The levels are worked out in this call, so both setters have to come before it.
        ai->CleanUpGateVector();
        EXPECT_FLOAT_EQ(ai->GetSpeedLevel(), c.base) << c.glue;
        EXPECT_FLOAT_EQ(ai->GetBrakeAggression(), c.brake) << c.glue;
        EXPECT_FLOAT_EQ(ai->GetCornerAggression(), c.corner) << c.glue;
        EXPECT_FLOAT_EQ(ai->GetObstacleAvoidanceSafetyMargin(), 0.5f);
        EXPECT_FLOAT_EQ(ai->GetTargetLineOffsetForce(), 0.01f);
    }
    // Every gate back on its borders, its target on its line, no speed limit before the finish.
    const auto &gates = ai->GetDriveGates();
    // Without this an empty window would pass the loop below without checking a single gate.
    ASSERT_GT(gates.size(), 10u);
    for (std::size_t i = 0; i < gates.size(); ++i) {
        EXPECT_EQ(gates[i].left, gates[i].leftborder);
        EXPECT_EQ(gates[i].target, gates[i].cross);
        // FLT_MAX stands for no limit.
        EXPECT_EQ(gates[i].speedlimit, FLT_MAX);
    }
    // After the finish the limits fall off at 4 m/s2 from the present speed to 22.2 m/s.
    mStatus.GetRacerInfo(car.thing)->mStats.mArbitrated.mFinishReason = GRacerInfo::kReason_Completed;
    // The finish reason is what switches to the slowing down. The speed has to be set before the
    // clean-up as well, since the limits start from it.
    car.SetSpeed(40.0f);
    ai->CleanUpGateVector();
    EXPECT_FLOAT_EQ(ai->GetSpeedLevel(), 1.0f);
    EXPECT_FLOAT_EQ(ai->GetBrakeAggression(), 0.5f);
    float last = 40.0f;
    for (std::size_t i = 0; i < gates.size(); ++i) {
        // The limits may not rise from one gate to the next; the small tolerance is for rounding.
        EXPECT_LE(gates[i].speedlimit, last + 1e-3f);
        EXPECT_GE(gates[i].speedlimit, 22.2222f - 1e-3f);
        last = gates[i].speedlimit;
    }
    // Slowing from 40 to 22.2 m/s at 4 m/s2 takes (1600 - 494) / 8, about 138 m. The window has to
    // reach beyond that for its last gate to stand on the floor.
    EXPECT_FLOAT_EQ(gates[gates.size() - 1].speedlimit, 22.2222f);
}

// The distance sets how far before the car's own gate the limits begin. From gate 10, a distance
// of 10 steps back to 7, 8 and 9; from gate 2 the same step stops at gate 0, where a plain
// subtraction would run below the first index.
TEST_F(RacerGates, BrakingBehindLimitsThreeGatesFromTheBackstepNeverPastTheWindow) {
    Car car("RaceTestDriver", DRIVER_RACER, STYLE_RACING, "car", UMath::Vector3(0.0f, 0.0f, -50.0f));
    RaceDriver *ai = Racer(car);
    ASSERT_NE(ai, nullptr);
    auto &gates = ai->GetDriveGates();
    struct Case {
        unsigned int at;
        float distance;
        std::vector<std::size_t> limited;
    };
    for (const Case &c : {Case{2, 10.0f, {0, 1, 2}}, Case{10, 10.0f, {7, 8, 9}}, Case{10, 0.0f, {10, 11, 12}},
                          // Beside or behind: no step back, not a gate past the window.
                          Case{10, -9.0f, {10, 11, 12}}, Case{0, -30.0f, {0, 1, 2}}}) {
        // Laid anew for each case, because limits from the case before would be counted too.
        LayStraight(gates, -50.0f, 40, 30.0f);
        driveline::gate_vector<78> hisGates;
        // The two records stay 50 m apart in each case, so the differing results come from the
        // distance argument alone. The other car's gate vector is left empty: the limits go into
        // this car's gates.
        AIVehicleFutureInfo me = At(gates, 0.0f, -50.0f, 30.0f), him = At(hisGates, 0.0f, 0.0f, 12.0f);
        me.gates_idx = c.at;
        ai->BrakeBehind(me, him, 0.0f, c.distance, 1.0f, 0.0f);
        // Only gates at exactly 12, the other car's speed, count as limited.
        std::vector<std::size_t> limited;
        for (std::size_t i = 0; i < gates.size(); ++i)
            if (gates[i].speedlimit == 12.0f)
                limited.push_back(i);
        EXPECT_EQ(limited, c.limited) << c.at << " " << c.distance;
    }
}

// The expected ramps divide by 11 because ten gates are changed between a cut and the first gate
// back at its border. With the cut at gate 8, gate 9 has 2 + 2/11 = 2.18 and gate 19 is at the
// border of 4 again.
TEST_F(RacerGates, CutLimitsRampOverAtMostTenGates) {
    Car car("RaceTestDriver", DRIVER_RACER, STYLE_RACING, "car", UMath::Vector3(0.0f, 0.0f, -50.0f));
    RaceDriver *ai = Racer(car);
    ASSERT_NE(ai, nullptr);
    auto &gates = ai->GetDriveGates();
    LayStraight(gates, -50.0f, 40, 30.0f);
    // Two cut gates five apart blend linearly; one alone ramps back to the border by j + 11.
    // Into a cut likewise: from the border ten gates before it, or from the car's own gate.
    gates[3].right = 1.0f;
    // The gap to gate 3 is shorter than a full ramp, so the limits run straight from one cut to
    // the other: 1.2, 1.4, 1.6 and 1.8, with no return to the border in between.
    gates[8].right = 2.0f;
    gates[20].left = -1.0f;
    ai->SmoothCutGates();
    for (int m = 4; m < 8; ++m) {
        EXPECT_FLOAT_EQ(gates[m].right, 1.0f + (2.0f - 1.0f) * (m - 3) / 5.0f) << m;
    }
    for (int m = 9; m < 19; ++m) {
        EXPECT_FLOAT_EQ(gates[m].right, 2.0f + (4.0f - 2.0f) * (m - 8) / 11.0f) << m;
    }
    EXPECT_EQ(gates[19].right, 4.0f);
    // The car's own gate is not narrowed. Gate 3 leaves just three steps to go from 4 to 1, so
    // gates 1 and 2 get 3 and 2.
    EXPECT_EQ(gates[0].right, 4.0f);
    for (int m = 1; m < 3; ++m) {
        EXPECT_FLOAT_EQ(gates[m].right, 4.0f + (1.0f - 4.0f) * m / 3.0f) << m;
    }
    for (int m = 21; m < 31; ++m) {
        EXPECT_FLOAT_EQ(gates[m].left, -1.0f + (-4.0f + 1.0f) * (m - 20) / 11.0f) << m;
    }
    // Gate 9 is eleven before the cut at 20 and still on its border; gate 10 is the first to move,
    // to -4 + 3/11 = -3.73.
    EXPECT_EQ(gates[9].left, -4.0f);
    for (int m = 10; m < 20; ++m) {
        EXPECT_FLOAT_EQ(gates[m].left, -4.0f + (-1.0f + 4.0f) * (m - 9) / 11.0f) << m;
    }
    // No two neighbouring gates differ by more than a tenth of the deepest cut, 3 m.
    for (std::size_t i = 1; i < gates.size(); ++i) {
        EXPECT_LE(std::fabs(gates[i].left - gates[i - 1].left), 0.3f + 1e-5f) << i;
        // The right side is allowed a full metre because of the short ramp from gate 0 into the
        // cut at gate 3, which takes 3 m in three steps.
        EXPECT_LE(std::fabs(gates[i].right - gates[i - 1].right), 1.0f + 1e-5f) << i;
    }
}

// The ramp adds a share of the cut's depth to each gate's own border instead of blending between
// two fixed positions. With a border that moves outwards, a blend from gate 9 would give other
// values.
TEST_F(RacerGates, ARampIntoACutFollowsEachGatesBorderAndLeavesTheSlotOpen) {
    Car car("RaceTestDriver", DRIVER_RACER, STYLE_RACING, "car", UMath::Vector3(0.0f, 0.0f, -50.0f));
    RaceDriver *ai = Racer(car);
    ASSERT_NE(ai, nullptr);
    auto &gates = ai->GetDriveGates();
    LayStraight(gates, -50.0f, 40, 30.0f);
    // The road widens to the left before the cut, where the right limit is cut already.
    for (int m = 10; m < 20; ++m) {
        gates[m].left = gates[m].leftborder = -4.0f - 0.2f * static_cast<float>(m - 9);
        gates[m].right = -2.0f;
    }
    // The depth is measured at the cut gate: from its border at -4 to 1, hence the 5 in the
    // formula below.
    gates[20].left = 1.0f;
    gates[20].right = 1.5f;
    ai->SmoothCutGates();
    int clamped = 0;
    for (int m = 10; m < 20; ++m) {
        const float alpha = static_cast<float>(m - 9) / 11.0f;
        // At gate 16 the ramp gives -5.4 + 35/11 = -2.22, still left of the right limit at -2. At
        // gate 17 it gives -5.6 + 40/11 = -1.96 and has to be held at -2, as at gates 18 and 19.
        clamped += gates[m].leftborder + 5.0f * alpha > gates[m].right ? 1 : 0;
        // Never outside the gate's own border and never across its other limit.
        EXPECT_FLOAT_EQ(gates[m].left, std::min(gates[m].leftborder + 5.0f * alpha, gates[m].right)) << m;
        EXPECT_GE(gates[m].left, gates[m].leftborder) << m;
        EXPECT_LE(gates[m].left, gates[m].right) << m;
    }
    // Three of the ten gates are held, so both the free ramp and the held one are really tested.
    EXPECT_GT(clamped, 0);
    EXPECT_LT(clamped, 10);
}

class RacerPrediction : public RacerFixture {
protected:
    // The cars go first, while what the base fixture is about to take down still stands.
    void TearDown() override {
        me.reset();
        him.reset();
        RacerFixture::TearDown();
    }
    // Two racers on the first straight, the second `ahead` metres ahead.
    void Pair(float ahead, float mySpeed, float hisSpeed) {
        // The old cars are destroyed and the racers cleared before new ones are made. `a` and `b`
        // are plain pointers that keep nothing alive, so after a reset of the cars they may not be
        // used until Pair() has set them again.
        me.reset();
        him.reset();
        mStatus.ClearRacers();
        me = std::make_unique<Car>("RaceTestDriver", DRIVER_RACER, STYLE_RACING, "car",
                                   UMath::Vector3(0.0f, 0.0f, -50.0f));
        him = std::make_unique<Car>("RaceTestDriver", DRIVER_RACER, STYLE_RACING, "car",
                                    UMath::Vector3(0.0f, 0.0f, -50.0f + ahead));
        me->SetSpeed(mySpeed);
        him->SetSpeed(hisSpeed);
        // Racer() may give null, which the loop below allows for; the tests check the pointers
        // before they use them.
        a = Racer(*me);
        b = Racer(*him);
        // Each plans to hold its speed.
        for (auto [ai, v] : {std::pair{a, mySpeed}, std::pair{b, hisSpeed}})
            if (ai)
                for (std::size_t i = 0; i < ai->GetDriveGates().size(); ++i)
                    ai->GetDriveGates()[i].speed = v;
        // Run only after positions and speeds are set, because this fills the neighbour lists that
        // the prediction goes through.
        AIAvoidable::UpdateAllAvoidables(0.25f);
        AIAvoidable::UpdateAllAvoidables(0.25f);
    }
    std::unique_ptr<Car> me, him;
    RaceDriver *a = nullptr, *b = nullptr;
};

TEST_F(RacerPrediction, ARecordLivesWhileThePredictionConfirmsIt) {
    Pair(12.0f, 25.0f, 10.0f);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(a->GetAvoidableNeighbors().size(), 1u);
    const float dt = 1.0f / 60.0f;
    a->DetectPossibleCollisions(0.1f, dt);
    ASSERT_EQ(a->GetCollisionInfos()->size(), 1u);
    // Kept to show that the second pass updates the same record. Once the record is dropped
    // further down, the pointer may not be read any more.
    const AI::CollisionInfo *c = a->GetCollisionInfos()->front();
    EXPECT_EQ(c->his_info.ai, static_cast<IVehicleAI *>(b));
    EXPECT_EQ(c->passing, AI::IGNORE_VEHICLE);
    EXPECT_EQ(c->weight, 1.0f);
    EXPECT_EQ(c->collision_duration, 0.0f);
    EXPECT_NEAR(c->current_distance, 12.0f, 1e-3f);
    EXPECT_GE(c->collision_end_time, c->collision_start_time);
    EXPECT_GE(c->time_of_hit, c->collision_start_time);
    EXPECT_EQ(c->time_since_collision, 0.0f);
    // Circuit: both gaps room (1.2) or closed (0.2).
    for (float gap : {c->gap_left, c->gap_right}) {
        EXPECT_TRUE(gap == 1.2f || gap == 0.2f) << gap;
    }
    // Confirmed again: one step's duration, the same record.
    a->DetectPossibleCollisions(0.1f, dt);
    ASSERT_EQ(a->GetCollisionInfos()->size(), 1u);
    EXPECT_EQ(a->GetCollisionInfos()->front(), c);
    // The first pass leaves the duration at 0 and only a confirming pass adds its step, so two
    // passes give one dt, not two.
    EXPECT_FLOAT_EQ(c->collision_duration, dt);
    // The other car gone far ahead: not confirmed, dropped at once.
    him->body->mPosition = UMath::Vector3(0.0f, 0.0f, 40.0f);
    a->DetectPossibleCollisions(0.1f, dt);
    EXPECT_TRUE(a->GetCollisionInfos()->empty());
    // A car not racing keeps nothing.
    him->body->mPosition = UMath::Vector3(0.0f, 0.0f, -38.0f);
    a->DetectPossibleCollisions(0.1f, dt);
    EXPECT_EQ(a->GetCollisionInfos()->size(), 1u);
    mStatus.GetRacerInfo(me->thing)->SetState(GRacerInfo::kState_Countdown);
    a->DetectPossibleCollisions(0.1f, dt);
    EXPECT_TRUE(a->GetCollisionInfos()->empty());
}

TEST_F(RacerPrediction, TheHorizonFollowsTheSkillAndPointToPointRacesAlwaysHaveRoom) {
    // 40 m behind at 20 m/s more: reached after about 2 s.
    struct Case {
        GRace::AI_MistakeLevel level;
        float ahead;
        bool found;
    };
    // The cars close at 20 m/s. 36 m takes about 1.8 s centre to centre, inside the 2 s of the
    // intermediate level but far beyond the rookie's 0.5 s; 8 m takes 0.4 s and is found by the
    // rookie too.
    for (const Case &c :
         {Case{GRace::kMistake_Intermediate, 36.0f, true}, Case{GRace::kMistake_Rookie, 36.0f, false},
          Case{GRace::kMistake_Rookie, 8.0f, true}}) {
        Pair(c.ahead, 30.0f, 10.0f);
        ASSERT_NE(a, nullptr);
        // Pair() has just made a new driver, so the level has to be set after it and before the
        // prediction.
        a->SetMistakeLevel(c.level);
        a->DetectPossibleCollisions(0.1f, 1.0f / 60.0f);
        EXPECT_EQ(a->GetCollisionInfos()->empty(), !c.found) << c.level << " " << c.ahead;
        if (!a->GetCollisionInfos()->empty()) {
            EXPECT_LE(a->GetCollisionInfos()->front()->collision_start_time,
                      c.level == GRace::kMistake_Rookie ? 0.5f : 2.0f);
        }
        me.reset();
        him.reset();
    }
    // The race type is set before the cars are made, here and for the circuit race below.
    InRace(GRace::kRaceType_P2P);
    Pair(6.0f, 20.0f, 10.0f);
    ASSERT_NE(a, nullptr);
    // Squeeze the other car against the left border of every gate.
    him->body->mPosition = UMath::Vector3(-3.5f, 0.0f, -44.0f);
    a->DetectPossibleCollisions(0.1f, 1.0f / 60.0f);
    ASSERT_FALSE(a->GetCollisionInfos()->empty());
    // The left side would be closed in a circuit race, but here both sides count as room.
    EXPECT_EQ(a->GetCollisionInfos()->front()->gap_left, 1.2f);
    EXPECT_EQ(a->GetCollisionInfos()->front()->gap_right, 1.2f);
    // The same in a circuit race closes that side.
    me.reset();
    him.reset();
    InRace(GRace::kRaceType_Circuit_HeadsUp);
    Pair(6.0f, 20.0f, 10.0f);
    him->body->mPosition = UMath::Vector3(-3.5f, 0.0f, -44.0f);
    a->DetectPossibleCollisions(0.1f, 1.0f / 60.0f);
    ASSERT_FALSE(a->GetCollisionInfos()->empty());
    EXPECT_EQ(a->GetCollisionInfos()->front()->gap_left, 0.2f);
}

// A failed allocation has to mean simply no record in the list, not a null entry or a half-written
// one.
TEST_F(RacerPrediction, AFullHeapGivesNoRecordAndWritesNothingPastIt) {
    Pair(12.0f, 25.0f, 10.0f);
    ASSERT_NE(a, nullptr);
    misc::singleton_ptr<AIHeap> heap;
    ASSERT_NE(heap.get(), nullptr);
    std::vector<void *> taken;
    // Takes blocks of exactly one record's size until none is left, so the next record can't be
    // placed.
    while (void *p = heap->block.allocate(sizeof(AI::CollisionInfo)))
        taken.push_back(p);
    ASSERT_FALSE(taken.empty());
    a->DetectPossibleCollisions(0.1f, 1.0f / 60.0f);
    EXPECT_TRUE(a->GetCollisionInfos()->empty());
    // With one block given back the same prediction succeeds, which proves that the full heap was
    // the reason for the empty list. The block leaves `taken` too, or it would be freed twice at
    // the end.
    heap->block.deallocate(taken.back(), sizeof(AI::CollisionInfo));
    taken.pop_back();
    a->DetectPossibleCollisions(0.1f, 1.0f / 60.0f);
    EXPECT_EQ(a->GetCollisionInfos()->size(), 1u);
    // The record made in the freed block is let go before the test hands back the blocks it still
    // holds.
    a->ClearCollisions();
    for (void *p : taken)
        heap->block.deallocate(p, sizeof(AI::CollisionInfo));
}

TEST_F(RacerPrediction, PassingCutsTheGatesWhereTheContactIsPredicted) {
    Pair(10.0f, 25.0f, 10.0f);
    ASSERT_NE(a, nullptr);
    // The gates have to be back on their borders before the prediction and the cuts work with
    // them.
    a->CleanUpGateVector();
    a->DetectPossibleCollisions(0.1f, 1.0f / 60.0f);
    ASSERT_EQ(a->GetCollisionInfos()->size(), 1u);
    AI::CollisionInfo *c = a->GetCollisionInfos()->front();
    for (AI::Passing p : {AI::LEFT, AI::RIGHT, AI::BRAKE}) {
        // HandleCollisions narrows the gates in place. Without a new clean-up the cuts from LEFT
        // would still be there when RIGHT is checked.
        a->CleanUpGateVector();
        // The choice is written straight into the record, so only the handling is tested and not
        // how a side is chosen.
        c->passing = p;
        c->weight = 1.0f;
        a->HandleCollisions(0.1f);
        const auto &gates = a->GetDriveGates();
        bool cutL = false, cutR = false, limited = false;
        for (std::size_t i = 0; i < gates.size(); ++i) {
            cutL = cutL || gates[i].left != gates[i].leftborder;
            cutR = cutR || gates[i].right != gates[i].rightborder;
            limited = limited || gates[i].speedlimit <= 10.0f + 1e-3f;
            EXPECT_LE(gates[i].left, gates[i].right);
        }
        // Passing on the left takes room away on the right and the other way round, and neither
        // limits the speed. Braking leaves both sides open and holds the car to the other's 10
        // m/s.
        EXPECT_EQ(cutR, p == AI::LEFT) << p;
        EXPECT_EQ(cutL, p == AI::RIGHT) << p;
        EXPECT_EQ(limited, p == AI::BRAKE) << p;
    }
}

} // namespace
