// The chassis base and the simplified chassis on a flat ground fixture:
// the tick's state, sleep, steering geometry, centre of gravity, grip
// scales, aerodynamics, drafting, and the computer car's wheels.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ChassisSupport.hpp"
#include "Generated/Messages/MNotifyCollision.hpp"
#include "Physics/Core/Aerodynamics.hpp"
#include "Physics/Drafter.hpp"
#include "Physics/behaviors/ChassisHuman.hpp"
#include "Physics/behaviors/ChassisSpline.hpp"
#include "Sim/SimTestSupport.hpp"
#include "Sim/common/Sim.hpp"
#include "eventsys/Zodeze.hpp"

namespace ChassisTest {
namespace {

using State = Chassis::State;

// Value initialisation leaves speed, throttle, hand brake and flags at zero, so this state is a
// car standing on a full foot brake. Tests change the one or two fields they are about.
State Resting() {
    State s{};
    s.matrix = UMath::Matrix4::kIdentity;
    s.brake_input = 1.0f;
    return s;
}

// The controls ask for the opposite of what is expected, full throttle and no brakes, so the
// result can come only from the damage or the wreck. The two cases differ in flags: a wreck sets
// IS_DESTROYED, a blown engine sets none.
TEST_F(ChassisFixture, StateOfABlownEngineOrAWreckBrakesWhateverTheControls) {
    struct Case {
        const char *what;
        bool blown, destroyed;
        int flags;
    } const cases[] = {{"blown engine", true, false, 0}, {"destroyed", false, true, State::IS_DESTROYED}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Car car;
        car.controls->gas = 1.0f;
        car.controls->brake = 0.0f;
        car.controls->hand = 0.0f;
        car.damage->blown = c.blown;
        car.vehicle->destroyed = c.destroyed;
        State s;
        // ComputeState fills the caller's state and also keeps a copy that GetState returns; both
        // are checked.
        car.chassis->ComputeState(Car::kDt, s);
        EXPECT_EQ(s.gas_input, 0.0f);
        EXPECT_EQ(s.brake_input, 1.0f);
        EXPECT_EQ(s.ebrake_input, 1.0f);
        EXPECT_EQ(s.flags, c.flags);
        EXPECT_EQ(car.chassis->GetState().brake_input, 1.0f) << "the copy kept for readers";
    }
}

// Gearbox fields must fall back to neutral values, and inputs out of range are limited: gas 3
// becomes 1 and steering -2 becomes -1, while the hand brake passes through at 2.5.
TEST_F(ChassisFixture, StateWithoutEngineOrGearboxAndSlipBelowWalkingPace) {
    Car car(false);
    car.box.reset();
    car.controls->gas = 3.0f;
    car.controls->steer = -2.0f;
    car.controls->hand = 2.5f;
    // The forward speed of 0.9 is just under the limit of 1 m/s. Without that limit the sideways
    // 0.5 would give atan(0.5 / 0.9), about 29 degrees or 0.081 turns, instead of zero.
    car.body->mVelocity = UMath::Vector3(0.5f, 0.0f, 0.9f);
    State s;
    car.chassis->ComputeState(Car::kDt, s);
    EXPECT_EQ(s.nos_boost, 1.0f);
    EXPECT_EQ(s.gear, G_NEUTRAL);
    EXPECT_EQ(s.torque_split, 0.0f);
    EXPECT_EQ(s.drive_torque, 0.0f);
    EXPECT_EQ(s.engine_braking_torque, 0.0f);
    EXPECT_EQ(s.perfect_launch_error, 0.0f);
    EXPECT_EQ(s.clutch_engaged, 0.0f) << "no gearbox, no clutch engaged";
    EXPECT_EQ(s.slipangle, 0.0f) << "below 1 m/s forward";
    EXPECT_EQ(s.gas_input, 1.0f);
    EXPECT_EQ(s.steer_input, -1.0f);
    EXPECT_EQ(s.ebrake_input, 2.5f) << "the hand brake as given";
    EXPECT_EQ(s.abs_level, 2);

    // Equal sideways and forward speed is 45 degrees, and 45 / 360 = 0.125 turns.
    car.body->mVelocity = UMath::Vector3(2.0f, 0.0f, 2.0f);
    car.chassis->ComputeState(Car::kDt, s);
    EXPECT_NEAR(s.slipangle, 0.125f, 1e-6f) << "45 degrees, in turns";
}

// The expected numbers are those the Gearbox class hands out, plus the torque set here, so a
// mixed-up field would show.
TEST_F(ChassisFixture, StateReadsTheGearbox) {
    Car car;
    car.box->torque = 300.0f;
    State s;
    car.chassis->ComputeState(Car::kDt, s);
    EXPECT_EQ(s.gear, G_FIRST);
    EXPECT_EQ(s.torque_split, 0.25f);
    EXPECT_EQ(s.clutch_engaged, 1.0f);
    EXPECT_EQ(s.drive_torque, 300.0f);
    EXPECT_EQ(s.engine_braking_torque, 7.0f);
    EXPECT_EQ(s.perfect_launch_error, 0.125f);
}

// Sleep needs a car at rest, off the throttle and held by either brake. Rows after the first two
// break one condition at a time. The car is settled beforehand so that its four wheels are known
// to stand on the ground.
TEST_F(ChassisFixture, SleepOnlyWhenRestingOnTheBrakes) {
    Car car;
    car.Settle();
    ASSERT_EQ(car.chassis->GetNumWheelsOnGround(), 4);
    struct Case {
        const char *what;
        float speed, gas, brake, hand;
        int flags;
        Chassis::SleepState expected;
    } const cases[] = {
        {"resting on the brake", 0.0f, 0.0f, 1.0f, 0.0f, 0, Chassis::SS_ALL},
        {"on the hand brake", 0.0f, 0.0f, 0.0f, 1.0f, 0, Chassis::SS_ALL},
        {"at 0.6 m/s", 0.6f, 0.0f, 1.0f, 0.0f, 0, Chassis::SS_NONE},
        {"a touch of throttle", 0.0f, 0.01f, 1.0f, 0.0f, 0, Chassis::SS_NONE},
        {"no brake", 0.0f, 0.0f, 0.0f, 0.0f, 0, Chassis::SS_NONE},
        {"staging", 0.0f, 0.0f, 1.0f, 0.0f, State::IS_STAGING, Chassis::SS_NONE},
    };
    for (const Case &c : cases) {
        State s = Resting();
        s.speed = c.speed;
        s.gas_input = c.gas;
        s.brake_input = c.brake;
        s.ebrake_input = c.hand;
        s.flags = c.flags;
        EXPECT_EQ(car.chassis->DoSleep(s), c.expected) << c.what;
    }
    State s = Resting();
    // The state passed in is still the one that slept above; the collision is read from the body,
    // not from the state.
    car.body->mCollided = true;
    EXPECT_EQ(car.chassis->DoSleep(s), Chassis::SS_NONE) << "a collision";
}

// A turn of 0.05 is 18 degrees or 0.3142 radians, which the wheel on the inside of the bend gets
// in full. The outer one follows a circle wider by the track: 2.6 / (2.6 / 0.3142 + 1.5) = 0.2660.
// A negative turn swaps the sides and the signs.
TEST(ChassisGeometry, AckermannGivesTheInnerWheelTheFullAngle) {
    const State s = Resting();
    struct Case {
        float turn, left, right;
    } const cases[] = {
        {0.05f, 0.2660f, 0.3142f},
        {-0.05f, -0.3142f, -0.2660f},
        {0.0f, 0.0f, 0.0f},
    };
    for (const Case &c : cases) {
        // Each result holds the wheel's angle in w, in radians, and its heading as sine in x and
        // cosine in z.
        UMath::Vector4 left, right;
        const float a = Chassis::ComputeAckerman(c.turn, s, 2.6f, 1.5f, &left, &right, 0.0f);
        EXPECT_NEAR(a, c.turn * 6.2831855f, 1e-5f);
        EXPECT_NEAR(left.w, c.left, 1e-4f) << c.turn;
        EXPECT_NEAR(right.w, c.right, 1e-4f) << c.turn;
        EXPECT_NEAR(left.x, std::sin(left.w), 1e-6f) << "the heading turns with the angle";
        EXPECT_NEAR(right.z, std::cos(right.w), 1e-6f);
    }
    UMath::Vector4 left, right;
    // 0.75 of a turn to the right is the same direction as 0.25 to the left, so the result is a
    // quarter turn with a negative sign, about -1.571 radians.
    const float wrapped = Chassis::ComputeAckerman(0.75f, s, 2.6f, 1.5f, &left, &right, 0.0f);
    EXPECT_NEAR(wrapped, -0.25f * 6.2831855f, 1e-5f) << "above half a turn wraps to the other side";
    EXPECT_LT(left.w, 0.0f);
    // With no steering the toe remains on its own. The left wheel turns right by 2 degrees, 0.0349
    // radians, and the right wheel turns left by as much, so they point towards each other.
    Chassis::ComputeAckerman(0.0f, s, 2.6f, 1.5f, &left, &right, 2.0f);
    EXPECT_NEAR(left.w, 2.0f * 0.017453f, 1e-6f) << "toe in degrees";
    EXPECT_NEAR(right.w, -2.0f * 0.017453f, 1e-6f);
}

// The rows at 71 and 200 agree, so the scales stop growing at high speed. In reverse the slip
// limit and the traction are the same at 0 and 40, while the lateral grip still follows speed,
// from 0.62475 to 0.714.
TEST(ChassisGeometry, SpeedScales) {
    State s = Resting();
    struct Case {
        float speed;
        short gear;
        float slip, grip, traction;
    } const cases[] = {
        {0.0f, G_FIRST, 0.5f, 0.62475f, 0.68175f}, {71.0f, G_FIRST, 1.5f, 0.714f, 0.75f},
        {200.0f, G_FIRST, 1.5f, 0.714f, 0.75f},    {40.0f, G_REVERSE, 71.0f, 0.714f, 1.0f},
        {0.0f, G_REVERSE, 71.0f, 0.62475f, 1.0f},
    };
    for (const Case &c : cases) {
        s.speed = c.speed;
        s.gear = c.gear;
        EXPECT_NEAR(Chassis::ComputeMaxSlip(s), c.slip, 1e-5f) << c.speed;
        EXPECT_NEAR(Chassis::ComputeLateralGripScale(s), c.grip, 1e-5f) << c.speed;
        EXPECT_NEAR(Chassis::ComputeTractionScale(s), c.traction, 1e-5f) << c.speed;
    }
}

// The appended line replaces SPRING_PROGRESSION 2 2 of the base car, which makes spring force
// proportional to compression.
class NoProgression : public ChassisFixture {
    std::string VaultChanges() const override { return "SPRING_PROGRESSION 0 0\n"; }
};

TEST_F(NoProgression, GuessCompressionOfALinearSpring) {
    Car car;
    // Wheel 0 is a front wheel with stiffness 450. A quarter of the load rests on it: 9810 / 4 =
    // 2452.5, divided by k of about 78807, gives a compression of roughly 0.031.
    const float k = 450.0f * 175.1268f;
    EXPECT_NEAR(car.chassis->GuessCompression(0, -9810.0f), 9810.0f / (4.0f * k), 1e-7f);
    // A positive force points up and cannot press the spring, so the answer is zero rather than a
    // negative compression.
    EXPECT_EQ(car.chassis->GuessCompression(0, 100.0f), 0.0f) << "not downward";
}

// With a progression of 2 the spring pushes k * 2 * x * x + k * x. The check puts the answer back
// into that equation instead of repeating the solution. For wheel 2, k is about 70051 and the
// quarter load 3000, so x is about 0.0397, less than the 0.0428 of a linear spring.
TEST_F(ChassisFixture, GuessCompressionSolvesTheProgressiveSpring) {
    Car car;
    const float x = car.chassis->GuessCompression(2, -12000.0f);
    const float k = 400.0f * 175.1268f;
    EXPECT_NEAR(k * 2.0f * x * x + k * x, 3000.0f, 0.05f);
    EXPECT_EQ(car.chassis->GuessCompression(2, 0.0f), 0.0f);
}

// Zero stiffness leaves nothing to divide the load by, so this guards the case where the spring
// formula has no finite answer.
class NoSpring : public ChassisFixture {
    std::string VaultChanges() const override { return "SPRING_STIFFNESS 0 0\n"; }
};

TEST_F(NoSpring, GuessCompressionWithoutSpringIsZero) {
    Car car;
    EXPECT_EQ(car.chassis->GuessCompression(0, -9810.0f), 0.0f);
}

// The first argument of SetCOG shifts the front share of the weight in per cent, but only with
// wheels on the ground. In the air the shift of 20 is ignored and the centre sits midway between
// axles at 1.3 and -1.3, at zero.
TEST_F(ChassisFixture, CentreOfGravityMidWheelBaseInTheAir) {
    Car car(true, UMath::Vector3(0.0f, 50.0f, 0.0f));
    car.chassis->Reset();
    ASSERT_EQ(car.chassis->GetNumWheelsOnGround(), 0);
    car.chassis->SetCOG(Resting(), 20.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(car.body->mCOG.z, 1.3f - 1.3f, 1e-6f) << "front share 0.5 whatever the bias";

    // Moved back by hand to the starting height; Settle then resets the chassis and lets the
    // wheels find the ground again.
    car.body->mPosition = UMath::Vector3(0.0f, 0.6f, 0.0f);
    car.Settle();
    car.chassis->SetCOG(Resting(), 10.0f, 0.0f, 0.0f, 0.0f);
    // The front share is 0.5 + 0.1 = 0.6, so z is -1.3 + 2.6 * 0.6 = 0.26, ahead of the middle.
    EXPECT_NEAR(car.body->mCOG.z, -1.3f + 2.6f * 0.6f, 1e-5f) << "50 + 10 per cent at the front";
    // The height is -(0.5 + 0.1016) + 0.00254 = -0.59906, where 0.5 is the body's mDimension.y and
    // 4 the ride height of the vault.
    EXPECT_NEAR(car.body->mCOG.y, -(0.5f + 4.0f * 0.0254f) + 0.1f * 0.0254f, 1e-6f);
}

// Each pair is the level set and the level read back. Values outside 0 to 3 are pulled to the
// nearer end: 7 gives 3 and -2 gives 0. A new chassis starts at 2.
TEST_F(ChassisFixture, AntiLockLevelsStayFromOffToTheMost) {
    Car car;
    EXPECT_EQ(car.chassis->GetAntiBrakeLockLevel(), 2);
    const int cases[][2] = {{1, 1}, {3, 3}, {7, 3}, {-2, 0}, {0, 0}};
    for (const auto &c : cases) {
        car.chassis->SetAntiBrakeLockLevel(c[0]);
        EXPECT_EQ(car.chassis->GetAntiBrakeLockLevel(), c[1]) << c[0];
    }
}

TEST_F(ChassisFixture, DriveshaftTwistOnlyForRearDrivenPlayersOrDrag) {
    Car car;
    // No engine: no throttle, nothing to twist.
    EXPECT_EQ(car.chassis->GetDriveshaftTorqueEffect(), 0.0f);
    car.vehicle->driver = DRIVER_RACER;
    EXPECT_EQ(car.chassis->GetDriveshaftTorqueEffect(), 0.0f);
}

class FourWheelDrive : public ChassisFixture {
    std::string VaultChanges() const override { return "TORQUE_SPLIT 0.5\n"; }
};

TEST_F(FourWheelDrive, NoDriveshaftTwist) {
    Car car;
    car.vehicle->driver = DRIVER_HUMAN;
    EXPECT_EQ(car.chassis->GetDriveshaftTorqueEffect(), 0.0f);
}

// Aerodynamics.

TEST_F(ChassisFixture, AerodynamicsSwitchedOffAppliesNothing) {
    Car car;
    State s = Resting();
    s.linear_vel = UMath::Vector3(0.0f, 0.0f, 40.0f);
    // With the identity matrix the local and world velocities are the same vector, so both can be
    // set from one value.
    s.local_vel = s.linear_vel;
    s.speed = 40.0f;
    s.mass = 1400.0f;
    s.ground_effect = 1.0f;
    car.chassis->SetWindCondition(10.0f, 10.0f, 0.0f);
    // The switch is global, so it is put back straight after the call; left on, it would silence
    // the aerodynamics of later tests in the same run. The second call has the same arguments and
    // shows that the switch alone held the forces back.
    Tweak_DisableAerodynamics = 1;
    car.chassis->DoAerodynamics(s, 1, 1, 1.3f, -1.3f, nullptr, 10, 1);
    Tweak_DisableAerodynamics = 0;
    EXPECT_EQ(car.body->mPointForces, 0);
    car.chassis->DoAerodynamics(s, 1, 1, 1.3f, -1.3f, nullptr, 10, 1);
    EXPECT_GE(car.body->mPointForces, 3) << "drag, side force and downforce";
    EXPECT_LT(car.body->mForce.z, 0.0f) << "drag against the motion";
}

// Zeroing the three coefficients removes the downforce and its ground effect and lift parts, and
// leaves the drag.
class NoDownforce : public ChassisFixture {
    std::string VaultChanges() const override {
        return "AERO_COEFFICIENT 0\nAERO_COEFFICIENT_MAX_GROUND_EFFECT 0\nAERO_COEFFICIENT_MAX_LIFT 0\n";
    }
};

TEST_F(NoDownforce, NoWindWithoutDownforceOrSideForce) {
    Car car;
    State s = Resting();
    s.linear_vel = UMath::Vector3(0.0f, 0.0f, 40.0f);
    s.local_vel = s.linear_vel;
    s.speed = 40.0f;
    s.mass = 1400.0f;
    s.ground_effect = 1.0f;
    // Wind is set even so, which makes the exact count of one meaningful: with no downforce and no
    // side force, the wind must not add a force of its own.
    car.chassis->SetWindCondition(10.0f, 10.0f, 0.0f);
    car.chassis->DoAerodynamics(s, 1, 1, 1.3f, -1.3f, nullptr, 10, 1);
    EXPECT_EQ(car.body->mPointForces, 1) << "only the drag";
}

TEST_F(ChassisFixture, AirborneAeroForcesActAtTheCentreOfGravity) {
    Car car;
    State s = Resting();
    s.linear_vel = UMath::Vector3(0.0f, -5.0f, 40.0f);
    s.local_vel = s.linear_vel;
    s.speed = UVector3(s.linear_vel).Magnitude();
    s.mass = 1400.0f;
    // Zero ground effect stands for a car clear of the ground, where the forces act at s.cog
    // instead of at the axles.
    s.ground_effect = 0.0f;
    s.matrix.v1 = UMath::Vector4(0, 1, 0, 0);
    s.cog = UMath::Vector3(0.0f, -0.2f, 0.3f);
    // A precondition: the expected point holds with this tweak at zero.
    ASSERT_EQ(Tweak_PlaneDynamics, 0.0f);
    car.chassis->DoAerodynamics(s, 1, 1, 1.3f, -1.3f, nullptr, 10, 1);
    // mLastPoint remembers the latest force alone. At least two are needed so that it shows the
    // downforce and not the drag applied before it.
    ASSERT_GE(car.body->mPointForces, 2);
    EXPECT_NEAR(car.body->mLastPoint.z, 0.3f, 1e-6f) << "the downforce point";
    EXPECT_NEAR(car.body->mLastPoint.y, -0.2f, 1e-6f);
}

// Drafting.

class Drafting : public ChassisFixture {
protected:
    // Places a car at z moving along +z at the speed and refreshes its state.
    static void Place(Car &car, float z, float speed) {
        // Moves the body directly and then recomputes the state, since the drafting pass works
        // from the chassis' state. The chassis does not tick, so no suspension or tyre force
        // disturbs the placement.
        car.body->mPosition = UMath::Vector3(0.0f, 0.6f, z);
        car.body->mVelocity = UMath::Vector3(0.0f, 0.0f, speed);
        State s;
        car.chassis->ComputeState(Car::kDt, s);
    }
    static void Settle(int n = 60) {
        // A cone follows its car over several passes rather than jumping behind it, so the default
        // of 60 passes gives it one second to line up.
        for (int i = 0; i < n; ++i)
            UpdateDrafters(Car::kDt);
    }
};

TEST_F(Drafting, OnTheAxisAtTheApexFullDraftAndTheLeaderIsDrafted) {
    Car leader, follower;
    Place(leader, 0.0f, 60.0f);
    Place(follower, -10.0f, 60.0f); // the draft cone's apex lies 10 m ahead of the leader's rear offset
    Settle();
    const DraftZone &zone = leader.chassis->GetDraftZone();
    // The follower is placed on the settled cone's axis using the cone's own numbers, so the test
    // holds if the cone's size changes. The second placement is the one that counts.
    Place(follower, zone.GetDraftCone().center.z - 0.0001f, 60.0f);
    Place(follower, zone.GetDraftCone().center.z - zone.GetDraftCone().mOffsetOfConeCenter, 60.0f);
    // A step of zero seconds measures the new places without letting any time pass.
    UpdateDrafters(0.0f);
    const SituationInDraftZone &s = follower.chassis->GetSituationInDraftZone(*leader.chassis);
    ASSERT_TRUE(s.inDraftZone);
    // The draft runs from 0.1 * 2 = 0.2 at the edge of the cone to 0.1 * 10 = 1 on its axis. A
    // quarter of the way out it is 0.1 * (2 + 8 * 0.75) = 0.8.
    EXPECT_NEAR(s.draftValue, 0.1f * (2.0f + 8.0f * (1.0f - s.normalizedDistanceToCenter)), 1e-5f);
    EXPECT_NEAR(follower.chassis->GetDraftingValue(), s.draftValue > 1.0f ? 1.0f : s.draftValue, 1e-6f);
    EXPECT_TRUE(follower.chassis->IsDrafting());
    // The leader's own gain is a tenth of its follower's draft, so a full draft of 1 gives it 0.1.
    EXPECT_NEAR(leader.chassis->GetDraftedValue(), 0.1f * s.draftValue, 1e-6f);
    EXPECT_TRUE(leader.chassis->IsBeingDrafted());

    // At the far end or the edge nothing.
    Place(follower, zone.GetDraftCone().center.z - zone.GetDraftCone().radius - 1.0f, 60.0f);
    UpdateDrafters(0.0f);
    EXPECT_FALSE(follower.chassis->GetSituationInDraftZone(*leader.chassis).inDraftZone);
    EXPECT_EQ(follower.chassis->GetDraftingValueInDraftedZone(leader.thing->GetInstanceHandle()), 0.0f);
}

TEST_F(Drafting, AfterFiveSecondsInAConeTheDraftLingers) {
    Car leader, follower;
    Place(leader, 0.0f, 60.0f);
    Place(follower, -20.0f, 60.0f);
    Settle();
    ASSERT_TRUE(follower.chassis->GetSituationInDraftZone(*leader.chassis).inDraftZone);
    // Six more seconds follow the one in Settle, yet the timer reads 5: it stops there, and
    // reaching it is what earns the lingering draft.
    for (int i = 0; i < 6 * 60; ++i)
        UpdateDrafters(Car::kDt);
    EXPECT_NEAR(follower.chassis->GetSituationInDraftZone(*leader.chassis).timeInDraftZone, 5.0f, 1e-5f);
    // 200 m ahead of the leader the follower is far out of the cone, so any draft left from here
    // on is the lingering one.
    Place(follower, 200.0f, 60.0f);
    // Ticks add up from row to row: 1, 240, 270 and 300 passes after leaving. The draft holds at 1
    // for four seconds, then fades evenly over one more, so it is 0.5 at 4.5 seconds and gone at
    // 5.
    struct Check {
        int ticks;
        float coefficient;
    } const checks[] = {{1, 1.0f}, {4 * 60 - 1, 1.0f}, {30, 0.5f}, {30, 0.0f}};
    for (const Check &c : checks) {
        for (int i = 0; i < c.ticks; ++i)
            UpdateDrafters(Car::kDt);
        EXPECT_NEAR(follower.chassis->GetDraftingValue(), c.coefficient, 0.02f) << c.ticks;
    }
}

TEST_F(Drafting, TwentyCarsAllDraftAndAGoneCarLeavesNoSituation) {
    std::vector<std::unique_ptr<Car>> cars;
    for (int i = 0; i < 20; ++i) {
        cars.push_back(std::make_unique<Car>());
        // Cars stand 15 m apart with the first in front, so cars[1] is directly behind cars[0].
        Place(*cars.back(), -15.0f * static_cast<float>(i), 50.0f);
    }
    EXPECT_EQ(IDrafter::Count(DRAFTABLE_ALL), 20u) << "room for every chassis";
    Settle(30);
    for (const auto &car : cars)
        EXPECT_EQ(car->chassis->GetSituationCount(), 19u);
    EXPECT_GT(cars[1]->chassis->GetDraftingValue(), 0.0f) << "the second car drafts the first";
    // Destroying the Car releases its chassis and kills its object; the remaining 19 cars must
    // then drop the situation they held about it, which leaves 18.
    cars.erase(cars.begin() + 5);
    Frame(Sim::kTickDuration); // the killed object goes at the next tick
    UpdateDrafters(Car::kDt);
    EXPECT_EQ(IDrafter::Count(DRAFTABLE_ALL), 19u);
    for (const auto &car : cars)
        EXPECT_EQ(car->chassis->GetSituationCount(), 18u);
}

TEST_F(Drafting, AFollowerMeasuresTheConeOfTheLeadersNewChassis) {
    Car leader, follower;
    Place(leader, 0.0f, 60.0f);
    Place(follower, -20.0f, 60.0f);
    Settle();
    ASSERT_TRUE(follower.chassis->GetSituationInDraftZone(*leader.chassis).inDraftZone);
    // Copied by value because the chassis that owns this cone is released next.
    const UMath::Vector3 settled = leader.chassis->GetDraftZone().GetDraftCone().direction;

    // A pass while the car is without a drafter, then a new chassis; a car
    // far away takes what the old one left.
    leader.thing->ReleaseBehavior(UCrc32(BEHAVIOR_MECHANIC_SUSPENSION));
    UpdateDrafters(Car::kDt);
    Car elsewhere(true, UMath::Vector3(500.0f, 0.6f, 500.0f));

    // A new chassis starts with its cone pointing sideways, not behind the car.
    leader.chassis = static_cast<ChassisSimple *>(leader.thing->LoadBehavior(
        UCrc32(BEHAVIOR_MECHANIC_SUSPENSION), UCrc32("ChassisSimple"), SuspensionParams()));
    ASSERT_NE(leader.chassis, nullptr);
    Place(leader, 0.0f, 60.0f);
    UpdateDrafters(Car::kDt);
    const Cone &cone = leader.chassis->GetDraftZone().GetDraftCone();
    // A large difference from the settled direction proves that the cone measured below belongs to
    // the new chassis.
    EXPECT_GT(std::fabs(cone.direction.x - settled.x), 0.5f);
    float rho, theta;
    // The expected answers are worked out from the new cone's own geometry, so the comparison
    // holds whether the follower happens to lie inside it or not. A situation still tied to the
    // old cone would differ.
    cone.GetCylindricalCoordinates(follower.chassis->GetState().GetPosition(), rho, theta);
    const SituationInDraftZone &s = follower.chassis->GetSituationInDraftZone(*leader.chassis);
    EXPECT_EQ(follower.chassis->GetSituationCount(), 2u) << "the leader and the car far away";
    EXPECT_EQ(s.inDraftZone, cone.IsInside(rho, theta));
    EXPECT_EQ(s.distanceToDraftZone, cone.GetApproximatedDistance(rho, theta));
}

TEST_F(Drafting, AnUnknownCarHasTheStartSituation) {
    Car a, b;
    // No drafting pass has run, so neither car knows the other. The answer describes a car far
    // away and at the very edge, which yields no draft.
    const SituationInDraftZone &s = a.chassis->GetSituationInDraftZone(*b.chassis);
    EXPECT_FALSE(s.inDraftZone);
    EXPECT_EQ(s.distanceToDraftZone, 1000.0f);
    EXPECT_EQ(s.alignmentAngle, 1.0f);
    EXPECT_EQ(s.normalizedDistanceToCenter, 1.0f);
    // A null drafter means that nobody follows, and the drafted value stays at zero.
    a.chassis->UpdateDrafted(nullptr, Car::kDt);
    EXPECT_EQ(a.chassis->GetDraftedValue(), 0.0f);
}

// The simplified chassis on the ground.

TEST_F(ChassisFixture, ParkedOnTheHandBrakeSleepsAfterThreeSecondsAndWakesOnTheThrottle) {
    Car car;
    car.Settle();
    car.controls->hand = 1.0f;
    // 170 ticks are 2.83 seconds, just short of the limit; the 40 that follow bring it to 3.5.
    car.Tick(60 * 3 - 10);
    EXPECT_LT(car.chassis->GetSleepTime(), 3.0f) << "not yet";
    car.Tick(40);
    EXPECT_GT(car.chassis->GetSleepTime(), 3.0f);
    // The Resolve count is the sign of sleep: it stands still while the chassis skips its wheels,
    // and Car::Tick then leaves the body where it is.
    const int resolves = car.body->mResolves;
    car.Tick(5);
    EXPECT_EQ(car.body->mResolves, resolves) << "asleep: no wheel work";
    car.controls->hand = 0.0f;
    car.controls->gas = 1.0f;
    car.Tick(1);
    EXPECT_GT(car.body->mResolves, resolves) << "awake on the next tick";
    EXPECT_EQ(car.chassis->GetSleepTime(), 0.0f);
}

TEST_F(ChassisFixture, SteeringRangeWidensUnderBraking) {
    Car car;
    car.Settle();
    struct Case {
        float gas, brake;
        float degrees;
    } const cases[] = {{1.0f, 0.0f, 45.0f}, {0.0f, 1.0f, 60.0f}, {0.5f, 0.0f, 52.5f}};
    // The three results fit 60 - 15 * gas, so half throttle without any brake gives 52.5 degrees.
    // The chassis answers in turns, hence the factor of 360: 0.125 turns are 45 degrees.
    for (const Case &c : cases) {
        car.controls->gas = c.gas;
        car.controls->brake = c.brake;
        car.Tick();
        EXPECT_NEAR(car.chassis->GetMaxSteering() * 360.0f, c.degrees, 1e-4f) << c.gas << " " << c.brake;
    }
}

TEST_F(ChassisFixture, RideOfTheCentreOfGravityByWheelsOnTheGround) {
    Car car;
    car.Settle();
    // The chassis is run without the body's step, so the height stays put and mCOG shows the pass
    // alone.
    car.chassis->OnTaskSimulate(Car::kDt);
    const float two = car.body->mCOG.y;
    // Four wheels down add 2: 2 - (0.5 + 0.1524) + 0.00254 = 1.35014.
    EXPECT_NEAR(two, 2.0f - (0.5f + (4.0f + 2.0f) * 0.0254f) + 0.1f * 0.0254f, 1e-5f) << "extra ride 2";
    car.body->mPosition.y += 50.0f;
    car.chassis->OnTaskSimulate(Car::kDt); // the count of this pass shows in the next
    car.chassis->OnTaskSimulate(Car::kDt);
    ASSERT_EQ(car.chassis->GetNumWheelsOnGround(), 0);
    // With no wheel down the extra is -10, giving -10 - 0.6016 + 0.00254 = -10.59906.
    EXPECT_NEAR(car.body->mCOG.y, -10.0f - (0.5f + 4.0f * 0.0254f) + 0.1f * 0.0254f, 1e-5f)
        << "extra ride -10";
}

TEST_F(ChassisFixture, TorqueSplitZeroDrivesTheRear) {
    Car car;
    car.Settle();
    car.box->torque = 400.0f;
    car.controls->gas = 1.0f;
    // Tyres 0 and 1 are the front pair, 2 and 3 the rear. The rear axle gets the whole 400 and
    // halves it between its wheels. The split of 0.25 that Gearbox reports is not what decides
    // here, as it would leave 50 on each front wheel.
    car.chassis->OnTaskSimulate(Car::kDt);
    EXPECT_EQ(car.chassis->GetTire(0).mAppliedTorque, 0.0f);
    EXPECT_EQ(car.chassis->GetTire(1).mAppliedTorque, 0.0f);
    EXPECT_EQ(car.chassis->GetTire(2).mAppliedTorque, 200.0f);
    EXPECT_EQ(car.chassis->GetTire(3).mAppliedTorque, 200.0f);
}

// The opposite end of the split from the base car: the same torque of 400 now goes to tyres 0 and
// 1, 200 each.
class FrontDrive : public ChassisFixture {
    std::string VaultChanges() const override { return "TORQUE_SPLIT 1\n"; }
};

TEST_F(FrontDrive, TorqueSplitOneDrivesTheFront) {
    Car car;
    car.Settle();
    car.box->torque = 400.0f;
    car.controls->gas = 1.0f;
    car.chassis->OnTaskSimulate(Car::kDt);
    EXPECT_EQ(car.chassis->GetTire(0).mAppliedTorque, 200.0f);
    EXPECT_EQ(car.chassis->GetTire(1).mAppliedTorque, 200.0f);
    EXPECT_EQ(car.chassis->GetTire(2).mAppliedTorque, 0.0f);
    EXPECT_EQ(car.chassis->GetTire(3).mAppliedTorque, 0.0f);
}

// Side 1 puts the wall on the right, with a normal of about (-0.707, 0, -0.707); side 0 is a wall
// straight ahead. The contact lies 2.1 in front of the body's position, just inside its
// mDimension.z of 2.2.
Sim::Collision::Info WallAhead(const Car &car, float side) {
    Sim::Collision::Info info{};
    info.type = Sim::Collision::WORLD;
    info.objA = car.thing->GetInstanceHandle();
    // A wall ahead and to one side, its normal back towards the car.
    info.normal = UVector3(-side, 0.0f, -1.0f).Normalize();
    info.position = UVector3(car.body->mPosition) + UMath::Vector3(0.0f, 0.0f, 2.1f);
    info.closingVel = {};
    return info;
}

TEST_F(ChassisFixture, AWallHitSteersAwayOnlyWhenSteeringAway) {
    struct Case {
        const char *what;
        float steer;
        bool yaw;
    } const cases[] = {{"steering away", -1.0f, true}, {"steering towards", 1.0f, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Car car;
        car.Settle();
        car.body->mVelocity = UMath::Vector3(0.0f, 0.0f, 5.0f);
        car.chassis->OnCollision(WallAhead(car, 1.0f)); // wall ahead on the right
        // A wall on the right leaves a negative value, the direction in which the car may be
        // turned away.
        EXPECT_LT(car.chassis->GetAgainstWall(), 0.0f);
        car.controls->gas = 1.0f;
        car.controls->steer = c.steer;
        // Spin is cleared after the collision, so any yaw seen below comes from DoWallSteer.
        car.body->mSpin = UMath::Vector3(0, 0, 0);
        State s;
        car.chassis->ComputeState(Car::kDt, s);
        car.chassis->DoWallSteer(s);
        if (c.yaw)
            EXPECT_LT(car.body->mSpin.y, 0.0f) << "yaw to the left, the free side";
        else
            EXPECT_EQ(car.body->mSpin.y, 0.0f);
    }
}

TEST_F(ChassisFixture, EachCollisionTellsGameplay) {
    // Static so that the handler, a lambda without captures, can reach it. Static data outlives
    // the test, which is why it is cleared before use.
    static std::vector<MNotifyCollision> heard;
    heard.clear();
    Zodeze::HHANDLER h = Zodeze::Handler::StaticHandler<MNotifyCollision>([](const MNotifyCollision &m) {
                             heard.push_back(m);
                         })._AddToPort("Gameplay");
    Car car, other;
    Sim::Collision::Info info = WallAhead(car, 0.0f);
    info.type = Sim::Collision::OBJECT;
    info.objB = other.thing->GetInstanceHandle();
    car.chassis->OnCollision(info);
    // The handler is removed before the assertions, because a failed ASSERT returns at once and
    // would leave it listening to later tests.
    Zodeze::Handler::Destroy(h);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].GetType(), Sim::Collision::OBJECT);
    EXPECT_EQ(heard[0].GetObjA(), car.thing->GetInstanceHandle());
    EXPECT_EQ(heard[0].GetObjB(), other.thing->GetInstanceHandle());
    EXPECT_EQ(car.chassis->GetAgainstWall(), 0.0f) << "no wall for an object";
}

TEST_F(ChassisFixture, ALockedRearWheelSlides) {
    Car car;
    car.Settle();
    car.body->mVelocity = UMath::Vector3(0.0f, 0.0f, 15.0f);
    // The wheels first roll at the road's speed, so the slip measured afterwards comes from the
    // hand brake and not from wheels that were never spun up.
    car.chassis->MatchSpeed(15.0f);
    car.controls->hand = 1.0f;
    car.Tick(2);
    for (unsigned int w : {2u, 3u}) {
        const ChassisSimple::Tire &t = car.chassis->GetTire(w);
        EXPECT_TRUE(t.mBrakeLocked);
        EXPECT_EQ(t.mAV, 0.0f) << "no spin";
        EXPECT_LT(t.mLongitudeForce, 0.0f) << "slides against the motion";
        // Slip is the length of the sliding velocity, along and across the wheel together.
        const float slip = std::sqrt(t.mSlip * t.mSlip + t.mLateralSpeed * t.mLateralSpeed);
        ASSERT_GT(slip, 1.0f);
        // Friction acts against the whole slide, so the force along the wheel is its mSlip / slip
        // share. The wide tolerance of 60 per cent leaves room for the cornering drag taken off
        // afterwards.
        EXPECT_NEAR(t.mLongitudeForce, t.mSlip * 1.08f * t.mTractionBoost * t.mLoad / (1.5f * slip),
                    std::fabs(t.mLongitudeForce) * 0.6f)
            << "sliding friction, before the cornering drag";
    }
    EXPECT_FALSE(car.chassis->GetTire(0).mBrakeLocked) << "the hand brake holds the rear only";
}

TEST_F(ChassisFixture, TouchingDownHalvesTheYawRateOnce) {
    Car car;
    car.Settle();
    // One tick in the air makes the wheel count zero; without it the next contact would not be a
    // landing.
    car.body->mPosition.y += 0.3f;
    car.Tick(1);
    ASSERT_EQ(car.chassis->GetNumWheelsOnGround(), 0);
    car.body->mPosition.y -= 0.3f;
    // That tick also let gravity act on the body, so the velocity is cleared before the yaw rate
    // of 2 is set.
    car.body->mVelocity = UMath::Vector3(0, 0, 0);
    car.body->mSpin = UMath::Vector3(0.0f, 2.0f, 0.0f);
    // Run without integrating, so tyre torques gathered in the pass cannot alter the spin, and the
    // drop from 2 to 1 is the landing's alone. In the second pass the wheels were already down and
    // nothing more is taken off.
    car.chassis->OnTaskSimulate(Car::kDt);
    EXPECT_GT(car.chassis->GetNumWheelsOnGround(), 0);
    EXPECT_NEAR(car.body->mSpin.y, 1.0f, 1e-5f);
    car.chassis->OnTaskSimulate(Car::kDt);
    EXPECT_NEAR(car.body->mSpin.y, 1.0f, 1e-5f) << "once";
}

TEST_F(ChassisFixture, MatchSpeedAndWheelAnswers) {
    Car car;
    car.Settle();
    // Rolling at 20 without slip means that angular velocity times radius is 20 for each wheel,
    // and the slip ratio is zero.
    car.chassis->MatchSpeed(20.0f);
    for (unsigned int w = 0; w < 4; ++w) {
        EXPECT_NEAR(car.chassis->GetWheelAngularVelocity(static_cast<int>(w)) *
                        car.chassis->GetWheelRadius(w),
                    20.0f, 1e-4f);
        EXPECT_NEAR(car.chassis->GetWheelSlipRatio(w), 0.0f, 1e-5f);
        EXPECT_TRUE(car.chassis->IsWheelOnGround(w));
    }
    EXPECT_EQ(car.chassis->GetNumWheels(), 4);
    EXPECT_EQ(car.chassis->GetWheelSteer(2), 0.0f);
    // Half the track of 1.5 to the left for wheel 0; wheel 3 lies one wheel base behind the front
    // axle.
    EXPECT_EQ(car.chassis->GetWheelLocalPos(0).x, -0.75f);
    EXPECT_EQ(car.chassis->GetWheelLocalPos(3).z, 1.3f - 2.6f);
    // The casts matter: each interface base may have its own address inside the chassis, so the
    // pointers are compared as the same interface type.
    EXPECT_EQ(static_cast<IChassis *>(car.chassis), car.thing->Find<IChassis>()) << "found by name";
    EXPECT_EQ(static_cast<IDrafter *>(car.chassis), car.thing->Find<IDrafter>());
}

// Each chassis kind is made only from a suspension parameter block and says
// which kind refused anything else.
TEST(ChassisKinds, AParameterBlockOfAnotherTypeIsRefusedByName) {
    const struct {
        const char *kind;
        Behavior *(*construct)(const BehaviorParams &);
    } kinds[] = {{"ChassisSimple", &ChassisSimple::Construct},
                 {"ChassisSpline", &ChassisSpline::Construct},
                 {"ChassisHuman", &ChassisHuman::Construct}};
    const Sim::Param other(UCrc32("RBComplexParams"), nullptr);
    // The signature stays ChassisSimple for the three kinds, so the name in each message has to
    // come from the kind that refused and not from the parameters.
    const UCrc32 sig(kinds[0].kind), mechanic(BEHAVIOR_MECHANIC_SUSPENSION);
    for (const auto &k : kinds) {
        // A fresh capture for each kind, so one kind's message cannot satisfy the check for the
        // next.
        SimTest::PrintCapture print;
        // The owner is null, so the refusal has to come before anything reaches for the owner.
        const BehaviorParams bp{other, nullptr, sig, mechanic};
        EXPECT_EQ(k.construct(bp), nullptr) << k.kind;
        EXPECT_TRUE(
            print.Has(std::string("Physics: ") + k.kind + " refused: its parameter block is of another type"))
            << k.kind << ": " << print.sText;
    }
}

// The simplified kinds' tyre slip: the rim's speed against the road's,
// its sign following the road's direction, and no division by a still road.
TEST(SimplifiedTires, SlipRatioFollowsTheRoadsDirection) {
    // SlipRatio accepts any type with these three fields, so no real tyre or chassis is needed.
    struct Tire {
        float mAV, mRadius, mRoadSpeed;
    };
    struct Case {
        // The rim's speed is mAV * mRadius. For the first row it is 11 against a road speed of 10,
        // so (11 - 10) / 10 = 0.1. Backwards, (-11 + 10) / -10 is 0.1 again, so a positive ratio
        // means a wheel spinning faster than the road in either direction. In the last row the rim
        // moves at 1e-6 over a still road; the result of -1 shows a divisor of -1e-6 used in place
        // of zero.
        Tire t;
        float ratio;
    } cases[] = {
        {{22.0f, 0.5f, 10.0f}, 0.1f},    // spinning forwards faster than the road
        {{18.0f, 0.5f, 10.0f}, -0.1f},   // locking up forwards
        {{-22.0f, 0.5f, -10.0f}, 0.1f},  // spinning backwards faster than the road
        {{-18.0f, 0.5f, -10.0f}, -0.1f}, // locking up backwards
        {{0.0f, 0.5f, 0.0f}, 0.0f},      // standing
        {{2e-6f, 0.5f, 0.0f}, -1.0f},    // creeping on a still road: over the least speed
    };
    for (const Case &c : cases)
        EXPECT_NEAR(SuspensionSimple::SlipRatio(c.t), c.ratio, 1e-5f) << c.t.mAV << " " << c.t.mRoadSpeed;
}

} // namespace
} // namespace ChassisTest
