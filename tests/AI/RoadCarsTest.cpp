// The road's other cars on the oval (bends of 50 m radius): a traffic car
// started at a speed cruises in its lane, slows for the bend and stops
// behind a car standing in its way; a pursuit car runs its target down and
// stops when the pursuit ends; and the speed plan along the road.
#include <gtest/gtest.h>

#include <cmath>

#include "AI/actions/AIActionRoad.hpp"
#include "AI/common/AIRegistration.hpp"
#include "AI/common/AITarget.hpp"
#include "AIVehicleSupport.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"

namespace {

using namespace AITest;
using PointMass::Car;

class RoadCars : public AIFixture {
protected:
    float Flat(const UMath::Vector3 &a, const UMath::Vector3 &b) { return std::hypot(a.x - b.x, a.z - b.z); }
};

TEST_F(RoadCars, TheirManagersGoalsAndActionsAreRegistered) {
    for (const AIRegistration::Name &n : AIRegistration::kRoadNames)
        EXPECT_TRUE(AIRegistration::IsBuilt(n.mName)) << n.mName;
    for (const char *name : {"AITrafficManager", "AICopManager", "AIParkedCarSpawner"}) {
        bool found = false;
        for (auto *p = Sim::ActivityFactory::mHead; p && !found; p = p->mTail)
            found = p->mSignature == UCrc32(stringhash32(name)) && p->mConstructor;
        EXPECT_TRUE(found) << name;
    }
}

TEST_F(RoadCars, ThePlanSlowsForABendAheadAsBrakingAllows) {
    WRoadNav like;
    like.SetNavType(WRoadNav::kTypeDirection);
    const UMath::Vector3 along(0.0f, 0.0f, 1.0f);
    // The bend's speed with the plan's grip, and from how far the plan sees
    // a bend: the point where its curvature is first measured is at most a
    // step into it.
    const float bend = std::sqrt(AIRoad::kCorneringGrip * 50.0f);
    auto from = [&](float metres) { return std::sqrt(bend * bend + 2.0f * AIRoad::kBraking * metres); };
    // On the first straight 40 m before its end (z = 50), facing along it.
    const float plan = AIRoad::PlanSpeed(like, UMath::Vector3(2.0f, 0.0f, 10.0f), along, 100.0f);
    EXPECT_LE(plan, from(40.0f + 1.5f * AIRoad::kPlanStep));
    EXPECT_GE(plan, from(40.0f) - 0.5f);
    // In the bend no faster than its own speed allows a step on.
    const UMath::Vector3 inBend =
        UMath::Vector3(-50.0f + 52.0f * std::cos(0.6f), 0.0f, 50.0f + 52.0f * std::sin(0.6f));
    const float round =
        AIRoad::PlanSpeed(like, inBend, UMath::Vector3(-std::sin(0.6f), 0.0f, std::cos(0.6f)), 100.0f);
    EXPECT_LE(round, from(AIRoad::kPlanStep) + 0.5f);
    // A limit below the plan holds; further back the plan allows more.
    EXPECT_EQ(AIRoad::PlanSpeed(like, UMath::Vector3(2.0f, 0.0f, 10.0f), along, 10.0f), 10.0f);
    EXPECT_GT(AIRoad::PlanSpeed(like, UMath::Vector3(2.0f, 0.0f, -40.0f), along, 100.0f), plan);
    // Off every road, no limit from it.
    EXPECT_EQ(AIRoad::PlanSpeed(like, UMath::Vector3(900.0f, 0.0f, 900.0f), along, 30.0f), 30.0f);
}

TEST_F(RoadCars, ATrafficCarCruisesInItsLaneAndSlowsForTheBend) {
    Car car("AIVehicleTraffic", DRIVER_TRAFFIC, STYLE_TRAFFIC, "car", UMath::Vector3(2.0f, 0.0f, -45.0f));
    ITrafficAI *traffic = car.thing->Find<ITrafficAI>();
    ASSERT_NE(traffic, nullptr);
    traffic->StartDriving(32.0f);
    EXPECT_TRUE(car.brain->IsCurrentGoal(UCrc32(stringhash32("AIGoalTraffic"))));
    EXPECT_EQ(car.brain->GetActionName(), UCrc32(stringhash32("AIActionTraffic")));
    float straightTop = 0.0f, bendTop = 0.0f, widest = 0.0f;
    for (int i = 0; i < 8 * 60; ++i) {
        Ticks(1, {&car});
        const UMath::Vector3 &p = car.body->mPosition;
        const float v = car.body->GetSpeed();
        if (p.z < 30.0f && p.x > -10.0f) {
            straightTop = std::max(straightTop, v);
            widest = std::max(widest, std::fabs(p.x - 2.0f));
        }
        // Half way round the bend (its top at z = 100).
        if (p.z > 80.0f)
            bendTop = std::max(bendTop, v);
    }
    // It holds its speed on the straight, in the lane 2 m right of the centre line.
    EXPECT_NEAR(straightTop, 32.0f, 1.5f);
    EXPECT_LT(widest, 1.0f);
    // Round the bend no faster than its grip allows a plan's step on (and
    // the 2.5 m/s the simple controller coasts above a wanted speed).
    ASSERT_GT(bendTop, 0.0f) << "the car never reached the bend";
    const float bend = std::sqrt(AIRoad::kCorneringGrip * 50.0f);
    EXPECT_LE(bendTop, std::sqrt(bend * bend + 2.0f * AIRoad::kBraking * AIRoad::kPlanStep) + 3.0f);
    EXPECT_LT(bendTop, 28.0f);
}

TEST_F(RoadCars, ATrafficCarStopsBehindACarStandingInItsLane) {
    Car car("AIVehicleTraffic", DRIVER_TRAFFIC, STYLE_TRAFFIC, "car", UMath::Vector3(2.0f, 0.0f, -45.0f));
    Car standing("", DRIVER_NONE, STYLE_NONE, "car", UMath::Vector3(2.0f, 0.0f, 0.0f));
    car.thing->Find<ITrafficAI>()->StartDriving(14.0f);
    float closest = 1e9f;
    for (int i = 0; i < 10 * 60; ++i) {
        Ticks(1, {&car});
        closest = std::min(closest, Flat(car.body->mPosition, standing.body->mPosition));
    }
    EXPECT_LT(car.body->GetSpeed(), 0.5f);
    EXPECT_GE(closest, 5.0f);
    EXPECT_LT(Flat(car.body->mPosition, standing.body->mPosition), 12.0f);
}

TEST_F(RoadCars, APursuitCarRunsItsTargetDownAndStopsWhenThePursuitEnds) {
    Car cop("AIVehicleCopCar", DRIVER_COP, STYLE_TRAFFIC, "car", UMath::Vector3(2.0f, 0.0f, -45.0f));
    Car target("", DRIVER_HUMAN, STYLE_NONE, "car", UMath::Vector3(2.0f, 0.0f, 20.0f));
    IPursuitAI *pursuit = cop.thing->Find<IPursuitAI>();
    ASSERT_NE(pursuit, nullptr);
    // Every car of the game is a target the AI may take (the vehicle does this).
    ASSERT_TRUE(AITarget::Register(target.thing));
    pursuit->StartPursuit(nullptr, target.thing);
    EXPECT_TRUE(pursuit->GetInPursuit());
    EXPECT_TRUE(cop.brain->IsCurrentGoal(UCrc32(stringhash32("AIGoalPursuit"))));
    int reached = -1;
    float fastestClose = 0.0f;
    for (int i = 0; i < 12 * 60; ++i) {
        Ticks(1, {&cop});
        const float d = Flat(cop.body->mPosition, target.body->mPosition);
        if (d < AIActionPursuit::kReach && reached < 0)
            reached = i;
        if (reached >= 0 && i > reached + 60)
            fastestClose = std::max(fastestClose, cop.body->GetSpeed());
    }
    ASSERT_GE(reached, 0) << "the pursuit car never came within reach";
    // Once close it closes in on a standing car at a walking pace or so.
    EXPECT_LE(fastestClose, 4.0f + 1.0f);
    EXPECT_LT(Flat(cop.body->mPosition, target.body->mPosition), 10.0f);
    pursuit->EndPursuit();
    Ticks(3 * 60, {&cop});
    EXPECT_LT(cop.body->GetSpeed(), 0.5f);
    AITarget::UnRegister(target.thing);
}

} // namespace
