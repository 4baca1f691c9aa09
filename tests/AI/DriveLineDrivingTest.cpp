// The drive line on the AI car: its gates kept from the navigator on the
// oval, the optimised window, the line offsets, the PID controls on the
// point-mass car, and a closed loop of three laps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>

#include "AI/DriveLine/DriveLineSpeed.hpp"
#include "AI/common/AIVehicleController.hpp"
#include "AIVehicleSupport.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Nokra/bMath.hpp"
#include "World/WRoadNetwork/WPathFinder.hpp"
#include "World/WRoadNetwork/WRaceLine.hpp"

namespace {

using namespace AITest;
using PointMass::Car;

class Driver : public AIVehicle {
public:
    explicit Driver(const BehaviorParams &bp) : AIVehicle(bp, 1.0f, 0.0f, Sim::TASK_FRAME_VARIABLE) {}
    static Behavior *Construct(const BehaviorParams &bp) { return new Driver(bp); }
    void Update(float dT) override {
        AIVehicle::Update(dT);
        if (decide)
            decide(*this);
    }
    WRoadNav *Nav() const { return mDriveToNav; }
    void SetDynamic(int n) { mDynamicGateCount = n; }
    std::function<void(Driver &)> decide;
};

class DriveLineDriving : public AIFixture {
protected:
    std::string Vault() const override { return DrivingVault(); }
    void SetUp() override {
        AIFixture::SetUp();
        ASSERT_NE(Vault().find("SteeringPID_P 1"), std::string::npos);
    }
    Driver *Brain(Car &c) { return static_cast<Driver *>(c.driver_); }
    AIVehicleControlSteeringPid *Steering(AIVehicle &ai) {
        for (AIVehicleControl *c : ai.GetController()->GetControls())
            if (c->GetHash() == stringhash32("AIVehicleControlSteeringPid"))
                return static_cast<AIVehicleControlSteeringPid *>(c);
        return nullptr;
    }
    AIVehicleControlThrottlePid *Throttle(AIVehicle &ai) {
        for (AIVehicleControl *c : ai.GetController()->GetControls())
            if (c->GetHash() == stringhash32("AIVehicleControlThrottlePid"))
                return static_cast<AIVehicleControlThrottlePid *>(c);
        return nullptr;
    }
    // A racer on the oval's first straight, its gates laid 200 m ahead.
    Driver *Racer(Car &car) {
        Driver *ai = Brain(car);
        if (!ai)
            return nullptr;
        ai->SetController("AIVehicleControllerPid");
        ai->ResetDriveToNav(SELECT_VALID_LANE);
        ai->Nav()->SetNavType(WRoadNav::kTypeDirection);
        ai->UpdateNavPos(200.0f, UMath::Vector3(0.0f, 0.0f, 1.0f), 0.0f);
        return ai;
    }
    Behavior::Prototype mDriver{UCrc32("DriveLineDriver"), &Driver::Construct};
};

TEST_F(DriveLineDriving, TheGatesFollowTheNavigatorAndTheWindowTheCarsOffset) {
    Car car("DriveLineDriver", DRIVER_RACER, STYLE_RACING, "car", UMath::Vector3(2.0f, 0.0f, -50.0f));
    Driver *ai = Racer(car);
    ASSERT_NE(ai, nullptr);
    auto &gates = ai->GetDriveGates();
    ASSERT_GT(gates.size(), 40u);
    // On its line at the first gate: 5 gates optimised.
    EXPECT_EQ(ai->GetDynamicGateCount(), 5);
    // Flat road: measured slants of 1e-10, never 0.
    EXPECT_EQ(gates[0].roadslant, 1e-10f);
    for (std::size_t i = 0; i < gates.size(); ++i) {
        EXPECT_GE(gates[i].cross, gates[i].left);
        EXPECT_LE(gates[i].cross, gates[i].right);
        EXPECT_TRUE(std::isfinite(gates[i].speed));
    }
    // All gates new: the line is the car's own measured fraction, not the middle.
    car.body->mPosition = UMath::Vector3(0.5f, 0.0f, -50.0f);
    gates.clear();
    ai->UpdateNavPos(200.0f, UMath::Vector3(0.0f, 0.0f, 1.0f), 0.0f);
    ASSERT_GT(gates.size(), 40u);
    const float m = ai->MeasureLineOffset();
    EXPECT_GT(std::fabs(m - 0.5f), 0.05f);
    const auto &g = gates[2];
    EXPECT_NEAR(g.target, g.leftline + m * (g.rightline - g.leftline), 1e-3f);
    // 2 m or more off its line: 15.
    const auto &g0 = gates[0];
    const driveline::math::vector_2<float> off = g0.at(g0.leftline - 2.5f);
    car.body->mPosition = UMath::Vector3(off.x, 0.0f, off.y);
    ai->UpdateNavPos(200.0f, UMath::Vector3(0.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(ai->GetDynamicGateCount(), 15);
}

TEST_F(DriveLineDriving, TheLineOffsetsAndTheWindowSize) {
    Car car("DriveLineDriver", DRIVER_RACER, STYLE_RACING, "car", UMath::Vector3(0.0f, 0.0f, -50.0f));
    Driver *ai = Racer(car);
    ASSERT_NE(ai, nullptr);
    auto &gates = ai->GetDriveGates();
    ASSERT_GT(gates.size(), 40u);
    // A line outside the gate's span stores the nearer limit.
    ai->CopyLineToGates(-3.0f, 0, 4, true, false);
    EXPECT_EQ(gates[2].cross, gates[2].left);
    ai->CopyLineToGates(4.0f, 0, 4, false, true);
    EXPECT_EQ(gates[3].target, gates[3].right);
    ai->CopyLineToGates(0.25f, 5, 5, true, true);
    // The window grows to count + 10, never past the gates.
    ai->SetDynamic(8);
    ai->SetDynamicGateCount(3);
    EXPECT_EQ(ai->GetDynamicGateCount(), 13);
    gates.count = 10;
    ai->SetDynamic(8);
    ai->SetDynamicGateCount(3);
    EXPECT_EQ(ai->GetDynamicGateCount(), 9);
}

TEST_F(DriveLineDriving, PidSteeringStopsForFinishedDragRacersAndSetsTractionInGripRaces) {
    InRace(GRace::kRaceType_Drag_HeadsUp);
    Car car("DriveLineDriver", DRIVER_RACER, STYLE_RACING, "car", UMath::Vector3(0.0f, 0.0f, -50.0f));
    GRacerInfo *racer = mStatus.AddSimablePlayer(car.thing);
    ASSERT_NE(racer, nullptr);
    Driver *ai = Racer(car);
    ASSERT_NE(ai, nullptr);
    AIVehicleControlSteeringPid *steer = Steering(*ai);
    ASSERT_NE(steer, nullptr);
    car.SetSpeed(10.0f);
    car.Face(0.3f, 1.0f);
    ai->DoDriving(AIVehicle::kDriveSteering);

    struct Case {
        int type;
        int finish;
        bool steers;
    };
    for (const Case &c : {Case{GRace::kRaceType_Drag_HeadsUp, GRacerInfo::kReason_Completed, false},
                          Case{GRace::kRaceType_Drag_HeadsUp, 0, true},
                          Case{GRace::kRaceType_Circuit_HeadsUp, GRacerInfo::kReason_Completed, true}}) {
        mRace.Set(c.type, GRace::kRaceVariant_Invalid);
        racer->mStats.mArbitrated.mFinishReason = c.finish;
        car.input->SetControlSteering(0.7f);
        steer->Update(1.0f / 60.0f);
        EXPECT_EQ(car.input->GetControlSteering() != 0.0f, c.steers) << c.type << " " << c.finish;
    }
    // Traction control by how hard a grip racer steers.
    mRace.Set(GRace::kRaceType_Circuit_HeadsUp, GRace::kRaceVariant_Invalid);
    racer->mStats.mArbitrated.mFinishReason = 0;
    struct Level {
        float steering;
        int level;
    };
    // The PID's answer once its record has settled on one heading.
    auto steerAt = [&](float face) {
        car.Face(face, 1.0f);
        car.SetSpeed(10.0f);
        for (int i = 0; i < 30; ++i)
            steer->Update(1.0f / 60.0f);
        return car.input->GetControlSteering();
    };
    for (const Level &l : {Level{0.05f, 1}, Level{0.12f, 2}, Level{0.2f, 3}, Level{0.5f, 4}}) {
        float best = 0.0f, bestOut = 10.0f;
        for (float face = -0.6f; face <= 0.6f; face += 0.005f) {
            const float out = std::fabs(steerAt(face));
            if (std::fabs(out - l.steering) < std::fabs(bestOut - l.steering)) {
                bestOut = out;
                best = face;
            }
        }
        EXPECT_NEAR(std::fabs(steerAt(best)), l.steering, 0.01f);
        EXPECT_EQ(car.vehicle->tractionControl, l.level) << l.steering;
    }
    // No wheel angle to steer by: 0.
    car.chassis->maxSteering = 0.0f;
    car.Face(0.5f, 1.0f);
    steer->Update(1.0f / 60.0f);
    EXPECT_EQ(car.input->GetControlSteering(), 0.0f);
}

TEST_F(DriveLineDriving, PidThrottleBrakesForAStopAndIsProportionalWhenSlow) {
    Car car("DriveLineDriver", DRIVER_RACER, STYLE_RACING, "car", UMath::Vector3(0.0f, 0.0f, -50.0f));
    Driver *ai = Racer(car);
    ASSERT_NE(ai, nullptr);
    AIVehicleControlThrottlePid *gas = Throttle(*ai);
    ASSERT_NE(gas, nullptr);
    ai->SetCanStart(true);
    ai->DoDriving(AIVehicle::kDriveGasBrake);
    // Desired 0: full demand to brake, the brake written at 0.8.
    car.SetSpeed(12.0f);
    ai->SetDriveSpeed(0.0f);
    gas->Update(1.0f / 60.0f);
    EXPECT_EQ(gas->GetThrottleBrake(), -1.0f);
    EXPECT_EQ(car.input->GetControlBrake(), 0.8f);
    EXPECT_EQ(car.input->GetControlGas(), 0.0f);
    // Below 10 m/s the speed controller is proportional with -1.
    car.SetSpeed(5.0f);
    ai->SetDriveSpeed(8.0f);
    gas->Update(1.0f / 60.0f);
    EXPECT_EQ(gas->GetSpeedController().GetCoefficient(eP_TERM), -1.0f);
    EXPECT_EQ(gas->GetSpeedController().GetCoefficient(eI_TERM), 0.0f);
    EXPECT_EQ(gas->GetSpeedController().GetCoefficient(eD_TERM), 0.0f);
    EXPECT_GT(car.input->GetControlGas(), 0.0f);
    EXPECT_EQ(car.input->GetControlBrake(), 0.0f);
    // Reversing at 2 m/s brakes; slower than wanted gives 0.8.
    car.box->gear = G_REVERSE;
    car.SetSpeed(2.0f);
    gas->Update(1.0f / 60.0f);
    EXPECT_EQ(gas->GetThrottleBrake(), -1.0f);
    car.SetSpeed(0.5f);
    gas->Update(1.0f / 60.0f);
    EXPECT_EQ(gas->GetThrottleBrake(), 0.8f);
}

TEST_F(DriveLineDriving, ManualShiftingChancesGrowByOneAPoint) {
    Car car("DriveLineDriver", DRIVER_RACER, STYLE_RACING, "car", UMath::Vector3(0.0f, 0.0f, -50.0f));
    Driver *ai = Racer(car);
    ASSERT_NE(ai, nullptr);
    AIVehicleControlThrottlePid *gas = Throttle(*ai);
    ASSERT_NE(gas, nullptr);
    // 150 rpm below the up-shift point: 12 % at the first check, 13 % at the second.
    int first = 0, second = 0;
    for (int trial = 0; trial < 300; ++trial) {
        gas->Reset();
        car.box->gear = G_FIRST;
        car.engine->mRPM = car.box->shiftPoint - 150.0f;
        gas->SetLastCheckRPM(0.0f);
        const int before = car.box->shifts;
        gas->DoManualAIShifting();
        if (car.box->shifts != before) {
            EXPECT_EQ(gas->GetTotalThreshold(), 12.0);
            ++first;
            continue;
        }
        EXPECT_EQ(gas->GetNumTimesChecked(), 1u);
        car.engine->mRPM += 1.0f;
        gas->DoManualAIShifting();
        if (car.box->shifts != before) {
            EXPECT_EQ(gas->GetTotalThreshold(), 13.0);
            ++second;
        }
    }
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    EXPECT_LT(first, 100);
}

TEST_F(DriveLineDriving, TheTestCarLapsTheOvalThreeTimesOnItsGates) {
    Car car("DriveLineDriver", DRIVER_RACER, STYLE_RACING, "car", UMath::Vector3(2.0f, 0.0f, -50.0f));
    Driver *ai = Racer(car);
    ASSERT_NE(ai, nullptr);
    ai->SetCanStart(true);
    // Brakes a little stronger and pulls a little weaker than the plan, so that it can follow the plan.
    car.brakeRate = 12.0f;
    car.gasRate = 3.0f;
    const float lap = 2.0f * (100.0f + 3.14159265f * 50.0f);
    float along = 0.0f, worstOff = 0.0f, worstOver = -1e9f;
    bool inside = true, finite = true;
    std::vector<float> lapTimes;
    float lapStart = 0.0f, time = 0.0f, plannedTime = 0.0f;
    const char *csvPath = std::getenv("TW_DRIVELINE_CSV");
    std::ofstream csv;
    if (csvPath)
        csv.open(csvPath);
    if (csv)
        csv << "t,x,z,cross_x,cross_z,left_x,left_z,right_x,right_z,speed,planned\n";
    ai->decide = [&](Driver &me) {
        me.UpdateNavPos(200.0f, UMath::Vector3(0.0f, 0.0f, 1.0f), 0.0f);
        const auto &gates = me.GetDriveGates();
        if (gates.size() < 3)
            return;
        // Aimed two gates ahead at the planned speed of the next two.
        const driveline::road_gate &g = gates[2];
        const auto p = g.get_cross();
        me.SetDriveTarget(UMath::Vector3(p.x, g.height, p.y));
        me.SetDriveSpeed(std::min(gates[1].speed, gates[2].speed));
        me.DoDriving(AIVehicle::kDriveSteering | AIVehicle::kDriveGasBrake);
    };
    const float dt = Sim::kTickDuration;
    for (int i = 0; i < 60 * 150 && lapTimes.size() < 3; ++i) {
        Ticks(1, {&car});
        time += dt;
        const UMath::Vector3 x = car.body->mPosition;
        float best = along, bestD = 1e9f;
        for (float s = along; s < along + 6.0f; s += 0.1f) {
            const UMath::Vector3 q = Oval(s);
            const float d = (q.x - x.x) * (q.x - x.x) + (q.z - x.z) * (q.z - x.z);
            if (d < bestD) {
                bestD = d;
                best = s;
            }
        }
        along = best;
        worstOff = std::max(worstOff, std::sqrt(bestD));
        if (along >= lap * static_cast<float>(lapTimes.size() + 1)) {
            lapTimes.push_back(time - lapStart);
            lapStart = time;
        }
        const auto &gates = ai->GetDriveGates();
        if (gates.size() >= 2) {
            const driveline::road_gate &g = gates[0];
            // The car stays between the gates' limits (the road is 8 m wide).
            const float lateral = (x.x - g.position.x) * g.direction.x + (x.z - g.position.y) * g.direction.y;
            inside = inside && lateral >= g.left - 1.0f && lateral <= g.right + 1.0f;
            const float over = car.body->GetSpeed() - std::max(g.speed, gates[1].speed);
            worstOver = std::max(worstOver, over);
            // The plan's time over the distance driven this tick.
            const float v = std::max(0.5f, std::min(g.speed, gates[1].speed));
            if (lapTimes.size() >= 1)
                plannedTime += car.body->GetSpeed() * dt / v;
            if (csv) {
                const auto c = g.get_cross(), l = g.get_left(), r = g.get_right();
                csv << time << "," << x.x << "," << x.z << "," << c.x << "," << c.y << "," << l.x << ","
                    << l.y << "," << r.x << "," << r.y << "," << car.body->GetSpeed() << "," << g.speed
                    << "\n";
            }
        }
        for (float v :
             {car.input->GetControlSteering(), car.input->GetControlGas(), car.input->GetControlBrake()})
            finite = finite && std::isfinite(v);
    }
    ASSERT_EQ(lapTimes.size(), 3u) << "along " << along;
    EXPECT_TRUE(finite);
    EXPECT_TRUE(inside);
    EXPECT_LT(worstOff, 5.0f);
    EXPECT_LT(worstOver, 1.0f);
    // Flying laps take about as long as each other, as the plan says and as the estimate.
    EXPECT_NEAR(lapTimes[2], lapTimes[1], lapTimes[1] * 0.05f);
    EXPECT_NEAR(lapTimes[1] + lapTimes[2], plannedTime, plannedTime * 0.05f);
    const UMath::Vector3 points[] = {{2.0f, 0.0f, -40.0f}, {-102.0f, 0.0f, 0.0f}, {2.0f, 0.0f, -40.0f}};
    const UMath::Vector3 dirs[] = {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}};
    float first = 0.0f, later = 0.0f;
    std::vector<float> sectors;
    // The estimate searches its paths at once.
    std::unique_ptr<Sim::IActivity> finder(PathFinder::Construct(Sim::Param()));
    ASSERT_NE(PathFinder::pInstance, nullptr);
    EstimateLapTimes(ai->GetHandlingStats(), points, dirs, 3, true, nullptr, 0, first, later, sectors);
    EXPECT_NEAR(lapTimes[1], later, later * 0.05f);
    printf("laps %.2f %.2f %.2f s, planned %.2f s for the last two; worst %.2f m off the road centre, %.2f "
           "m/s over\n",
           lapTimes[0], lapTimes[1], lapTimes[2], plannedTime, worstOff, worstOver);
}

} // namespace

namespace {

TEST_F(DriveLineDriving, AnEstimateThatNeverMeetsItsLapLineStopsAfterFourLaps) {
    std::unique_ptr<Sim::IActivity> finder(PathFinder::Construct(Sim::Param()));
    ASSERT_NE(PathFinder::pInstance, nullptr);
    const ai_handling_stats stats{2.25f, 46.0f, 46.0f, 0.55f, 0.8f, 0.0f, 0.0f};
    // The start faces against the drive: no gate ever crosses a lap line there.
    const UMath::Vector3 points[] = {{2.0f, 0.0f, -40.0f}, {-102.0f, 0.0f, 0.0f}, {2.0f, 0.0f, -40.0f}};
    const UMath::Vector3 dirs[] = {{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}};
    float first = -1.0f, later = -1.0f;
    std::vector<float> sectors(3, 5.0f);
    const trigger_info none[6] = {};
    EstimateLapTimes(stats, points, dirs, 3, true, none, 6, first, later, sectors);
    // About four laps of about 20 s went into the first lap's time.
    EXPECT_GT(first, 60.0f);
    EXPECT_LT(first, 120.0f);
    EXPECT_EQ(later, 0.0f);
    // More than four sectors are held to four, all 0 while none is current.
    EXPECT_EQ(sectors, std::vector<float>(4, 0.0f));
    // Fewer than two checkpoints: nothing.
    EstimateLapTimes(stats, points, dirs, 1, true, nullptr, 0, first, later, sectors);
    EXPECT_EQ(first, 0.0f);
    EXPECT_TRUE(sectors.empty());
}

} // namespace

namespace {

TEST_F(DriveLineDriving, ARaceWithoutCheckpointsRunsFromItsStartToItsFinish) {
    UMath::Vector3 points[kMaxRaceCheckpoints], dirs[kMaxRaceCheckpoints];
    trigger_info sectors[kMaxRaceSectors];
    int count = -1, numSectors = -1;
    // No race: nothing.
    EXPECT_FALSE(GetRaceCheckpoints(points, dirs, count, sectors, numSectors));
    EXPECT_EQ(count, 0);
    for (bool looping : {false, true}) {
        RaceTest::SummaryRace race(looping ? GRaceIndexData::kFlag_LoopingRace : 0u);
        AITest::RaceStatus status;
        status.mRaceParms = &race.mRace;
        GRaceStatus::fObj = &status;
        EXPECT_EQ(GetRaceCheckpoints(points, dirs, count, sectors, numSectors), looping);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(numSectors, 0);
        GRaceStatus::fObj = nullptr;
    }
}

} // namespace

TEST_F(DriveLineDriving, PidThrottleLetsGoOfTheBrakeSoonAfterAOneUpdateDipInTheDriveSpeed) {
    Car car("DriveLineDriver", DRIVER_RACER, STYLE_RACING, "car", UMath::Vector3(0.0f, 0.0f, -50.0f));
    Driver *ai = Racer(car);
    ASSERT_NE(ai, nullptr);
    AIVehicleControlThrottlePid *gas = Throttle(*ai);
    ASSERT_NE(gas, nullptr);
    ai->SetCanStart(true);
    ai->DoDriving(AIVehicle::kDriveGasBrake);
    // Away from a slow start (proportional with -1 there), then cruising at 33 m/s
    // until the plan wants 23 m/s for one update and 33.5 again after it.
    const int dip = 200;
    int braked = 0, lastBrake = -1, fullGas = -1;
    for (int i = 0; i < 260; ++i) {
        car.SetSpeed(i < 100 ? 5.0f : 33.0f + 0.3f * std::sin(static_cast<float>(i) * 0.2f));
        ai->SetDriveSpeed(i < 100 ? 8.0f : i == dip ? 23.0f : 33.5f);
        gas->Update(1.0f / 60.0f);
        if (i < dip)
            continue;
        if (car.input->GetControlBrake() > 0.0f) {
            ++braked;
            lastBrake = i;
        }
        if (fullGas < 0 && car.input->GetControlGas() == 1.0f)
            fullGas = i;
    }
    EXPECT_EQ(car.input->GetControlBrake(), 0.0f);
    EXPECT_GT(braked, 0) << "the dip is answered";
    // The demand climbs back at the proportional rate: the brake is off within a tenth of a second.
    EXPECT_LE(lastBrake - dip, 6);
    EXPECT_GT(fullGas, lastBrake);
    EXPECT_LE(fullGas - dip, 12);
}
