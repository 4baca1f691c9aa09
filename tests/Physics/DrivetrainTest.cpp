// Suspension, differentials, torque distribution and stability control.

#include "Physics/Core/Differential.hpp"
#include "Physics/Core/StabilityManagement.hpp"
#include "Physics/Core/Suspension.hpp"
#include "Physics/Core/Transmission.hpp"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace Physics::Core;

namespace {

// Four wheels on a flat road under a level body.
Suspension::State Level() {
    Suspension::State s;
    // Fields not set below stay zero, which switches off anti-roll, damper valving and road
    // penetration until a test sets them. The cast to void pointer keeps compilers from warning
    // about clearing a class type as raw bytes.
    std::memset(static_cast<void *>(&s), 0, sizeof(s));
    s.vehicleUpVector = UVector3(0.0f, 1.0f, 0.0f);
    s.vehicleForwardVector = UVector3(0.0f, 0.0f, 1.0f);
    for (int w = 0; w < 4; ++w) {
        s.groundNormal[w] = UVector3(0.0f, 1.0f, 0.0f);
        s.steeringNormal[w] = UVector3(0.0f, 0.0f, 1.0f);
        s.lateralNormal[w] = UVector3(1.0f, 0.0f, 0.0f);
        // This is the compression of the previous step. The new one is ride height plus
        // penetration, here 0.05 + 0, so nothing moves and the dampers add no force.
        s.compression[w] = 0.05f;
    }
    for (int a = 0; a < 2; ++a) {
        s.ride_height_specs[a] = 0.05f;
        s.travel_specs[a] = 0.15f;
        s.spring_specs[a] = 50000.0f;
        s.shock_specs[a] = 3000.0f;
        s.shock_ext_specs[a] = 4000.0f;
    }
    s.shockBlowout = 10.0f;
    s.time = 0.01f;
    s.mass = 1400.0f;
    return s;
}

TEST(Suspension, SpringsCarryTheCarAtRideHeight) {
    const Suspension::State s = Level();
    Suspension::Result r{};
    Suspension::Compute(s, r);
    EXPECT_EQ(r.numberOfWheelsOnGround, 4u);
    for (int w = 0; w < 4; ++w) {
        EXPECT_FLOAT_EQ(r.compression[w], 0.05f);
        EXPECT_FLOAT_EQ(r.springForce[w], 0.05f * 50000.0f);
        EXPECT_FLOAT_EQ(r.load[w], r.springForce[w]) << "upright wheel, full load";
    }
    EXPECT_FLOAT_EQ(r.bodyRideHeight, 0.01f) << "heights are at least 1 cm";
    EXPECT_FLOAT_EQ(r.frontToRearHeightRatio, 1.0f);
}

// Wheel 0 goes from fully extended to past its travel within one step, which exercises the travel
// clamp, the anti-roll bar and the damper limit together.
TEST(Suspension, TravelAntiRollAndBlownDampers) {
    Suspension::State s = Level();
    s.compression[0] = 0.0f; // fully extended, lands far beyond its travel
    s.penetration[0] = 0.2f;
    s.penetration[2] = 0.05f;
    s.compression[1] = 0.02f;
    s.sway_specs[0] = 10000.0f;
    // The limit scales with the car's weight: 1 * 1400 kg is about 13.7 kN. The damper would give
    // 15 m/s * 3000 = 45 kN, so it blows. With the 10 from Level() it would hold.
    s.shockBlowout = 1.0f;
    Suspension::Result r{};
    Suspension::Compute(s, r);
    // Ride height 0.05 plus penetration 0.2 makes 0.25, against a travel of 0.15. Wheel 2 reaches
    // just 0.10, so it does not add to the maximum.
    EXPECT_FLOAT_EQ(r.maxDelta, 0.25f - 0.15f) << "the overshoot before the clamp";
    EXPECT_FLOAT_EQ(r.compression[0], 0.15f);
    // The bar works on the previous compressions, 0 and 0.02, and not on the new 0.15 and 0.05,
    // which would give the opposite sign.
    EXPECT_FLOAT_EQ(r.sway_stiffness[0], -0.02f * 10000.0f);
    EXPECT_FLOAT_EQ(r.sway_stiffness[1], 0.02f * 10000.0f);
    // Wheel 0 compresses 0.15 m in 0.01 s: a damper force past the car's weight.
    EXPECT_FLOAT_EQ(r.springForce[0], 0.15f * 50000.0f - 200.0f);
    // A wheel off the road keeps the load it had.
    s.groundNormal[3] = UVector3(1.0f, 0.0f, 0.0f);
    // The result is also an input here: a wheel in the air must leave its load entry alone, so an
    // arbitrary value is planted to see that it survives.
    r.load[3] = 123.0f;
    Suspension::Compute(s, r);
    EXPECT_EQ(r.springForce[3], 0.0f);
    EXPECT_EQ(r.load[3], 123.0f);
    EXPECT_EQ(r.numberOfWheelsOnGround, 3u);
}

TEST(Suspension, DigressiveDamper) {
    Suspension::State s = Level();
    s.shock_valving[0] = 0.5f;
    s.shock_digression[0] = 0.5f;
    // The new compression is 0.05, so the wheel moves 0.01 m in 0.01 s.
    s.compression[0] = 0.04f; // compresses at 1 m/s, twice the valving speed
    s.penetration[0] = 0.0f;
    s.ride_height_specs[0] = 0.05f;
    Suspension::Result r{};
    Suspension::Compute(s, r);
    // At twice the valving speed the factor is about 0.707. It cuts the linear damper force of 1 *
    // 3000 N to about 2121 N, which adds to the 2500 N of the spring.
    EXPECT_FLOAT_EQ(r.digression[0], 0.5f * std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(r.springForce[0], 0.05f * 50000.0f + 0.5f * std::sqrt(2.0f) * 3000.0f);
    EXPECT_EQ(r.digression[1], 0.0f) << "no valving, no digression";
}

TEST(Differential, SplitsBySlip) {
    struct Case {
        float slip0, slip1, factor, share0, share1;
    } cases[] = {
        {0.2f, 0.1f, 1.0f, 0.449f, 0.894f}, // the one that slips more gets less; not normalised
        {0.2f, -0.1f, 1.0f, 0.0f, 1.0f},    //
        {0.2f, 0.1f, 0.0f, 0.5f, 0.5f},     // open
        {0.2f, 0.0005f, 1.0f, 0.5f, 0.5f},  // within 0.001 of zero
        {-0.0005f, 0.2f, 1.0f, 0.5f, 0.5f}, //
        {0.2f, 0.1f, 0.5f, 0.4745f, 0.697f},
    };
    for (const Case &c : cases) {
        // In order: two values left at zero, the slips, the road speeds, the traction flags, the
        // fixed split of output 0 and the locking factor.
        Differential::State s{{0, 0}, {c.slip0, c.slip1}, {10, 10}, {true, true}, 0.5f, c.factor};
        Differential::Result r;
        Differential::Compute(s, r);
        EXPECT_NEAR(r.torque_split[0], c.share0, 1e-3f) << c.slip0 << " " << c.slip1 << " " << c.factor;
        EXPECT_NEAR(r.torque_split[1], c.share1, 1e-3f) << c.slip0 << " " << c.slip1 << " " << c.factor;
    }
    // Outputs turning opposite ways, or one without traction, keep the fixed split.
    Differential::State s{{0, 0}, {0.2f, 0.1f}, {10, -10}, {true, true}, 0.3f, 1.0f};
    Differential::Result r;
    Differential::Compute(s, r);
    EXPECT_FLOAT_EQ(r.torque_split[0], 0.3f);
    EXPECT_FLOAT_EQ(r.torque_split[1], 0.7f);
    // The speeds agree again, so the lost traction alone must bring back the fixed split.
    s.road_speed[1] = 10.0f;
    s.has_traction[1] = false;
    Differential::Compute(s, r);
    EXPECT_FLOAT_EQ(r.torque_split[0], 0.3f);
}

// Four equal wheels rolling forward with grip, and open differentials since those fields stay
// zero. split is the front axle's share of the torque, so 0 means rear drive and 1 front drive.
Transmission::State Drivetrain(float split) {
    Transmission::State s;
    std::memset(static_cast<void *>(&s), 0, sizeof(s));
    for (int w = 0; w < 4; ++w) {
        s.isOnGround[w] = true;
        s.forwardVelocity[w] = 20.0f;
        s.angularVelocity[w] = 60.0f;
        s.idealTorque[w] = 1200.0f;
    }
    s.torqueSlipSlope0 = 0.3f;
    s.torqueSplit = split;
    s.driveTorque = 2000.0f;
    s.engineBrakingTorque = 100.0f;
    return s;
}

TEST(Transmission, RearDriveSendsNothingForward) {
    Transmission::State s = Drivetrain(0.0f);
    // Not initialised, so Compute has to write the entries checked below, zeros included.
    Transmission::Result r;
    Transmission::Compute(s, r);
    EXPECT_EQ(r.wheelDriveTorque[0], 0.0f);
    EXPECT_EQ(r.wheelDriveTorque[1], 0.0f);
    EXPECT_EQ(r.wheelEngineBrakingTorque[0], 0.0f);
    EXPECT_FLOAT_EQ(r.wheelDriveTorque[2], 1000.0f);
    EXPECT_FLOAT_EQ(r.wheelDriveTorque[3], 1000.0f);
    EXPECT_FLOAT_EQ(r.wheelEngineBrakingTorque[2], 50.0f) << "split between the wheels, not the axles";
    // A locked rear differential with equal slip: shares that do not sum to 1.
    s.differential[1] = 1.0f;
    Transmission::Compute(s, r);
    // With equal slip each locked output gets 1 / sqrt(2), about 0.707, so the two wheels together
    // receive 2828 of the 2000 put in.
    EXPECT_FLOAT_EQ(r.wheelDriveTorque[2], 2000.0f / std::sqrt(2.0f));
    // The engine braking torque is still 100 in the state, and r still holds the shares of the
    // call before; both must give way to zero.
    s.driveTorque = 0.0f;
    Transmission::Compute(s, r);
    EXPECT_EQ(r.wheelEngineBrakingTorque[2], 0.0f) << "no drive, nothing distributed";
}

TEST(Transmission, StabilityBiasAndTorqueSteer) {
    Transmission::State s = Drivetrain(0.5f);
    s.escTorqueBias[2] = 1.0f;
    Transmission::Result r;
    Transmission::Compute(s, r);
    // Half of 2000 goes to the rear axle. The bias moves wheel 3's 500 over to wheel 2 and leaves
    // the front axle as it was.
    EXPECT_FLOAT_EQ(r.wheelDriveTorque[2], 1000.0f) << "the whole rear axle to wheel 2";
    EXPECT_EQ(r.wheelDriveTorque[3], 0.0f);
    EXPECT_FLOAT_EQ(r.wheelDriveTorque[0], 500.0f);
    s.simulateTorqueSteer = true;
    s.slipRatio[0] = 2.0f;
    s.slipRatio[1] = 2.0f;
    Transmission::Compute(s, r);
    // Torque steer shifts a fifth from one front wheel to the other, 400 and 600, so the axle
    // still carries 1000.
    EXPECT_FLOAT_EQ(r.wheelDriveTorque[0], 500.0f * 0.8f);
    EXPECT_FLOAT_EQ(r.wheelDriveTorque[1], 500.0f * 1.2f);
}

// The centre differential sees each axle's mean road speed.
TEST(Transmission, CentreDifferentialUsesAxleRoadSpeeds) {
    Transmission::State s = Drivetrain(0.4f);
    // Index 2 is the centre differential; index 1, used above, is the rear one.
    s.differential[2] = 1.0f;
    s.idealTorque[0] = s.idealTorque[1] = 400.0f; // the front axle would slip more
    Transmission::Result r;
    Transmission::Compute(s, r);
    const float front = r.wheelDriveTorque[0] + r.wheelDriveTorque[1];
    const float rear = r.wheelDriveTorque[2] + r.wheelDriveTorque[3];
    // Front and rear are checked separately because the shares of a locking differential need not
    // add up to 1.
    EXPECT_LT(front / 2000.0f, 0.4f);
    EXPECT_GT(rear / 2000.0f, 0.6f);
    // The front axle rolling backwards: the fixed split.
    s.forwardVelocity[0] = s.forwardVelocity[1] = -1.0f;
    Transmission::Compute(s, r);
    EXPECT_FLOAT_EQ(r.wheelDriveTorque[0] + r.wheelDriveTorque[1], 0.4f * 2000.0f);
    EXPECT_FLOAT_EQ(r.wheelDriveTorque[2] + r.wheelDriveTorque[3], 0.6f * 2000.0f);
}

// A car at 25 m/s (90 km/h) yawing hard with no steering. Steering, understeer timer and torque
// split are zero from the initialiser.
StabilityManagement::State Sliding(int level) {
    StabilityManagement::State s{};
    s.speed = 25.0f;
    s.acceleration = 1.0f;
    s.time = 0.1f;
    s.slipAngle = 0.2f;
    s.level = level;
    s.yawRate = 1.0f;
    return s;
}

TEST(StabilityManagement, OversteerBrakesOneSide) {
    // Levels above 3 act like 3, and zero or negative levels leave the system off. Wheels 0 and 2
    // are the front and rear of one side.
    struct Case {
        int level;
        float front, rear;
    } cases[] = {{1, 0.4f, 0.75f}, {2, 0.5f, 0.8f}, {3, 0.85f, 0.6f},
                 {4, 0.85f, 0.6f}, {0, 0.0f, 0.0f}, {-1, 0.0f, 0.0f}};
    for (const Case &c : cases) {
        StabilityManagement::Result r;
        StabilityManagement::Compute(Sliding(c.level), r);
        EXPECT_EQ(r.isOn, c.front > 0.0f) << c.level;
        EXPECT_FLOAT_EQ(r.brakesAmount[0], c.front) << c.level;
        EXPECT_FLOAT_EQ(r.brakesAmount[2], c.rear) << c.level;
        EXPECT_EQ(r.brakesAmount[1], 0.0f) << c.level;
    }
    StabilityManagement::State s = Sliding(3);
    // The sign of the yaw rate picks the side, so the same amounts move to wheels 1 and 3.
    s.yawRate = -1.0f;
    StabilityManagement::Result r;
    StabilityManagement::Compute(s, r);
    EXPECT_FLOAT_EQ(r.brakesAmount[1], 0.85f);
    EXPECT_FLOAT_EQ(r.brakesAmount[3], 0.6f);
    // r still holds the braking from the call before, so the zero below shows that Compute clears
    // the old amounts when it stays off.
    s.speed = 39.0f / 3.6f;
    StabilityManagement::Compute(s, r);
    EXPECT_FALSE(r.isOn) << "never at 39 km/h";
    EXPECT_EQ(r.brakesAmount[1], 0.0f);
}

TEST(StabilityManagement, UndersteerAfterFullLockForAWhile) {
    StabilityManagement::State s = Sliding(3);
    // Small enough that the oversteer case does not take over from the understeer one.
    s.yawRate = 0.1f;
    s.steerInput = 1.0f;
    s.underSteerTimer = 0.8f;
    StabilityManagement::Result r;
    StabilityManagement::Compute(s, r);
    EXPECT_TRUE(r.isOn);
    // Understeer brakes one wheel and sends torque to the one diagonally opposite: brake on wheel
    // 1, drive on wheel 2 at the rear, where this car is driven.
    EXPECT_FLOAT_EQ(r.brakesAmount[1], 0.5f);
    EXPECT_FLOAT_EQ(r.torqueAmount[2], 1.0f);
    // The advanced timer, 0.8 + 0.1, goes to the result, while the state keeps 0.8. A caller has
    // to copy it back for time to add up; here the next calls start from 0.8 again.
    EXPECT_FLOAT_EQ(r.underSteerTimer, 0.9f);
    s.torqueSplit = 1.0f; // front drive
    s.steerInput = -1.0f;
    StabilityManagement::Compute(s, r);
    // With front drive and opposite lock the pair swaps: wheel 2 is braked and the torque goes to
    // wheel 1 on the driven axle.
    EXPECT_FLOAT_EQ(r.brakesAmount[2], 0.85f);
    EXPECT_FLOAT_EQ(r.torqueAmount[1], 1.0f);
    s.level = 1;
    StabilityManagement::Compute(s, r);
    EXPECT_FALSE(r.isOn) << "not at level 1";
    // One step takes this to 0.6, still short of the threshold, so the timer counts although
    // nothing is applied.
    s.underSteerTimer = 0.5f;
    s.level = 2;
    StabilityManagement::Compute(s, r);
    EXPECT_FALSE(r.isOn) << "not before 0.7 s at full lock";
    EXPECT_FLOAT_EQ(r.underSteerTimer, 0.6f);
    // Half lock does not merely pause the timer but resets it, so the time at full lock has to be
    // unbroken.
    s.steerInput = 0.5f;
    StabilityManagement::Compute(s, r);
    EXPECT_EQ(r.underSteerTimer, 0.0f);
}

} // namespace
