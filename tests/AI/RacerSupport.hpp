#pragma once
// Computer racers under test: a driver that runs its goal after each think
// (as the racing driver kinds do), point-mass cars on the oval, a circuit
// race whose records the cars are in, and hand-laid gates.

#include <memory>
#include <string>

#include "AI/common/AIGoal.hpp"
#include "AI/common/mistakes/AIMistakeContainer.hpp"
#include "AI/common/tactics/AIStrategy.hpp"
#include "AIVehicleSupport.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"

namespace RacerTest {

using PointMass::Car;

class RaceDriver : public AIVehicle {
public:
    explicit RaceDriver(const BehaviorParams &bp) : AIVehicle(bp, 1.0f, 0.0f, Sim::TASK_FRAME_VARIABLE) {}
    static Behavior *Construct(const BehaviorParams &bp) { return new RaceDriver(bp); }
    void Update(float dT) override {
        AIVehicle::Update(dT);
        if (AIGoal *goal = GetGoal())
            goal->Update(dT);
    }
    void SetGlue(float g) { mGlueFactor = g; }
    void SetAvoidance(bool on) { mIsAvoidable = on; }
    void SetTopSpeed(float v) { mTopSpeed = v; }
    // Scales the engine the speed plan reads (the handling figures follow on the next plan).
    void ScaleTorque(float f) { mMaxTorque *= f; }
    // The predicted contacts, for a test to lay by hand (and empty again
    // before the driver goes, as it owns what it holds).
    AI::CollisionVector &Contacts() { return mCollisionInfos; }
};

// Straight gates along +z from z0, 3 m apart, the road from x -4 to 4.
inline void LayStraight(driveline::gate_vector<78> &gates, float z0, int n, float speed) {
    gates.clear();
    for (int i = 0; i < n; ++i) {
        driveline::road_gate g;
        g.position = driveline::math::vector_2<float>(0.0f, z0 + 3.0f * static_cast<float>(i));
        g.direction = driveline::math::vector_2<float>(1.0f, 0.0f);
        g.left = g.leftborder = -4.0f;
        g.right = g.rightborder = 4.0f;
        g.leftline = -3.0f;
        g.rightline = 3.0f;
        g.speed = speed;
        g.speedlimit = 1e9f;
        gates.push_back(g);
    }
}

inline std::string RacerVault() {
    std::string v = AITest::DrivingVault();
    auto set = [&](const std::string &collection, const std::string &lines) {
        const std::string head = collection + "\n";
        const std::size_t at = v.find(head);
        if (at == std::string::npos)
            return false;
        std::size_t end = v.find("collection ", at + head.size());
        v.replace(at, end - at, head + lines);
        return true;
    };
    bool ok =
        set("collection mistakes griprace_intermediate", "ObstacleAvoidanceSkill 3\n") &&
        set("collection mistakes griprace_rookie", "ObstacleAvoidanceSkill 0.5\nLateBrakeProbability 1\n") &&
        set("collection aggression griprace_intermediate",
            "CornerAggression 1\nBrakeAggression 1\nPassingDistance 1\nPassingAggression 1\n") &&
        set("collection aggression griprace_aggressive",
            "CornerAggression 2\nBrakeAggression 1\nPassingDistance 1\nPassingAggression 1\n");
    if (!ok)
        return "";
    return v + "collection nos default\nNOS_NUM_STAGES 2\nNOS_CAPACITY 2\n";
}

class RacerFixture : public ChassisTest::ChassisFixture {
protected:
    std::string Vault() const override { return RacerVault(); }
    std::string RoadLines() const override { return OvalRoads(); }
    void SetUp() override {
        ChassisTest::ChassisFixture::SetUp();
        ASSERT_FALSE(RacerVault().empty());
        InRace(GRace::kRaceType_Circuit_HeadsUp);
    }
    void TearDown() override {
        GRaceStatus::fObj = nullptr;
        ChassisTest::ChassisFixture::TearDown();
    }
    void InRace(int type) {
        mRace.Set(type, GRace::kRaceVariant_Invalid);
        mStatus.mRaceParms = &mRace.mRace;
        GRaceStatus::fObj = &mStatus;
    }
    // A racer in the race, on its gates along the oval.
    RaceDriver *Racer(Car &car, GRacerInfo::State state = GRacerInfo::kState_Racing) {
        RaceDriver *ai = static_cast<RaceDriver *>(car.driver_);
        if (!ai)
            return nullptr;
        GRacerInfo *r = mStatus.AddSimablePlayer(car.thing);
        if (r)
            r->SetState(state);
        ai->SetController("AIVehicleControllerPid");
        ai->ResetDriveToNav(SELECT_VALID_LANE);
        ai->GetDriveToNav()->SetNavType(WRoadNav::kTypeDirection);
        ai->UpdateNavPos(200.0f, UMath::Vector3(0.0f, 0.0f, 1.0f), 0.0f);
        ai->EnableObstacleAvoidance();
        ai->SetAvoidance(true);
        ai->SetAvoidableRadius(200.0f);
        return ai;
    }
    void Ticks(int n, std::initializer_list<Car *> cars) {
        for (int i = 0; i < n; ++i) {
            Frame(Sim::kTickDuration);
            for (Car *c : cars)
                c->Drive(Sim::kTickDuration);
        }
    }

    AITest::Race mRace;
    AITest::RaceStatus mStatus;
    Behavior::Prototype mDriver{UCrc32("RaceTestDriver"), &RaceDriver::Construct};
};

} // namespace RacerTest
