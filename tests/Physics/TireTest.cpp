// The tyre: contact-patch force law, the per-wheel step and anti-lock braking.

#include "Interfaces/Simables/IVehicle.hpp"
#include "Physics/Core/ABS.hpp"
#include "Physics/Core/Tire.hpp"
#include "Physics/Core/TirePatch.hpp"
#include "TireSupport.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace Physics::Core;

namespace {

// Coefficients of a road tyre at a reference load of 1000.
TirePatch::State Patch() {
    // Starts from the shared coefficients and adds what a single step supplies. Tests change
    // single fields of the copy they get, so no test can disturb another.
    TirePatch::State p = RoadTirePatch();
    p.staticGrip = 1.0f;
    p.surfaceGripCoef = 1.0f;
    // Four times Fzt, so load and reference load can't be mistaken for each other in the expected
    // values.
    p.load = 4000.0f;
    p.mass = 1400.0f;
    p.time = 1.0f / 60.0f;
    // Well above the 0.5 m/s at which the bound on the lateral force ends. A test that wants the
    // bound lowers this.
    p.lateralSpeed = 5.0f;
    return p;
}

// A wheel rolling forward at 10 m/s on a flat road.
Tire::State Rolling() {
    Tire::State s;
    Tire::InitState(s);
    // Forward is +z and sideways is +x, so the velocity below has no sideways part.
    s.forwardNormal = UVector3(0.0f, 0.0f, 1.0f);
    s.lateralNormal = UVector3(1.0f, 0.0f, 0.0f);
    s.tireVelocity = UVector3(0.0f, 0.0f, 10.0f);
    s.radius = 0.32f;
    // Speed over radius, 10 / 0.32 = 31.25 rad/s: the tread keeps up with the road, so the wheel
    // starts without longitudinal slip.
    s.angularVelocity = 10.0f / 0.32f;
    s.load = 4000.0f;
    s.time = 1.0f / 60.0f;
    s.staticGrip = 1.0f;
    s.surfaceDriveGrip = 1.0f;
    s.slipSlope0 = 0.3f;
    // High enough to leave the torque ratio alone; the drive test lowers it to 0.2 to see the cap.
    s.throttleControlValue = 3.0f;
    s.carSpeed = 10.0f;
    s.gear = G_THIRD;
    s.clutchEngaged = true;
    // Far above the 31.25 rad/s of the rolling wheel, so the engine limit stays out of play until
    // a test lowers it.
    s.maxAngularVelocityFromEngine = 200.0f;
    return s;
}

TEST(TirePatch, ForcesFollowSlipAndCamber) {
    TirePatch::State p = Patch();
    TirePatch::Result r;
    p.slipAngle = 0.1f;
    p.slipRatio = 0.0f;
    TirePatch::Compute(p, r);
    EXPECT_EQ(r.longitudeForce, 0.0f) << "no slip, no longitudinal force";
    EXPECT_LT(r.lateralForce, -1000.0f) << "the lateral force opposes the slip angle";

    p.slipAngle = 0.0f;
    p.camber = 0.05f;
    p.slipRatio = 0.1f;
    TirePatch::Compute(p, r);
    const float r2 = 0.1f * 0.1f; // R = S at no slip angle
    // The friction factor is 1 - 0.124 x 0.1 = 0.9876. With no slip angle the lateral force is
    // camber thrust alone: -0.2 x 0.05 x 0.9876 x 4000, about -39.5.
    const float muPr = 1.0f * (1.0f - 0.124f * std::sqrt(r2));
    EXPECT_FLOAT_EQ(r.lateralForce, -0.2f * 0.05f * muPr * 4000.0f);
    EXPECT_GT(r.longitudeForce, 3000.0f);
    // Only the sign of the slip ratio changes, so the longitudinal force must mirror exactly. The
    // second result keeps the first one for the comparison.
    p.slipRatio = -0.1f;
    TirePatch::Result braking;
    TirePatch::Compute(p, braking);
    EXPECT_FLOAT_EQ(braking.longitudeForce, -r.longitudeForce);

    // A tyre whose contact length or stiffness divides by zero gives no force.
    struct Case {
        const char *what;
        // A pointer to member lets each row spoil one coefficient of an otherwise working tyre.
        float TirePatch::State::*field;
        float value;
    } degenerate[] = {{"Fzt", &TirePatch::State::Fzt, 0.0f},
                      {"Fzt", &TirePatch::State::Fzt, -10.0f},
                      {"Tw", &TirePatch::State::Tw, 0.0f},
                      {"Tp", &TirePatch::State::Tp, -5.0f},
                      {"A2", &TirePatch::State::A2, 0.0f}};
    for (const Case &c : degenerate) {
        TirePatch::State bad = p;
        // With a slip angle and a previous force set, zeros in the result come from the spoilt
        // coefficient and not from idle inputs.
        bad.slipAngle = 0.1f;
        bad.longitudinal_Fxo = 123.0f;
        bad.*c.field = c.value;
        // On the first row r still holds the driving force from above, so the zeros also show that
        // Compute writes its outputs when it gives up early.
        TirePatch::Compute(bad, r);
        EXPECT_EQ(r.longitudeForce, 0.0f) << c.what;
        EXPECT_EQ(r.lateralForce, 0.0f) << c.what;
        EXPECT_EQ(r.longitudinal_Fxo, 0.0f) << c.what << ": nothing carried over";
    }
}

TEST(TirePatch, PreviousForceShortensThePatch) {
    TirePatch::State p = Patch();
    p.slipRatio = 0.1f;
    p.slipAngle = 0.05f;
    // The lambda changes p itself, but sets the previous force on every call, so the order of the
    // calls below doesn't matter.
    auto force = [&](float fxo) {
        p.longitudinal_Fxo = fxo;
        TirePatch::Result r;
        TirePatch::Compute(p, r);
        return r.longitudeForce;
    };
    const float unshortened = force(0.0f);
    EXPECT_NE(force(800.0f), unshortened);
    // Fzt is 1000, so a previous force of 1500 is over the reference load and is taken as 0.8 x
    // 1000 = 800.
    EXPECT_EQ(force(1500.0f), force(800.0f)) << "1.5 x Fzt shortens as 0.8 x Fzt";
    // 6000 lies beyond 5 x 1000. Like a negative previous force, it counts as none.
    EXPECT_EQ(force(6000.0f), unshortened) << "beyond 5 x Fzt nothing shortens";
    EXPECT_EQ(force(-10.0f), unshortened);
}

TEST(TirePatch, LowSidewaysSpeedBoundsTheLateralForce) {
    TirePatch::State p = Patch();
    p.slipAngle = 0.3f;
    TirePatch::Result free;
    TirePatch::Compute(p, free);
    // Below 0.5 m/s the force may not exceed what stops the wheel's share of the mass in one step:
    // 0.25 x 1400 x 0.1 x 60 = 2100. The ASSERT makes sure the unbounded force is larger, or the
    // bound would not show.
    p.lateralSpeed = 0.1f;
    TirePatch::Result r;
    TirePatch::Compute(p, r);
    // A quarter of 1400 kg stopped from 0.1 m/s within 1/60 s.
    ASSERT_LT(free.lateralForce, -0.25f * 1400.0f * 0.1f * 60.0f);
    EXPECT_FLOAT_EQ(r.lateralForce, -0.25f * 1400.0f * 0.1f * 60.0f);
    p.lateralSpeed = 0.6f;
    TirePatch::Compute(p, r);
    EXPECT_EQ(r.lateralForce, free.lateralForce) << "from 0.5 m/s on, no bound";
}

TEST(TirePatch, SlipRatioFromTorqueRatio) {
    struct Case {
        // A torque ratio of 1 is the optimum and gives the slip 0.15. The sign of the ratio
        // carries over, and beyond the optimum the slip climbs towards 1.
        float torqueRatio, slip;
    } cases[] = {{1.0f, 0.15f}, {0.0f, 0.0f}, {-1.0f, -0.15f}, {3.0f, 0.990018f}, {10.0f, 0.999999f}};
    for (const Case &c : cases)
        EXPECT_NEAR(TirePatch::GetSlipRatioFromTorqueRatio(c.torqueRatio, 0.3f, 0.15f, 1.0f), c.slip, 1e-5f)
            << c.torqueRatio;
    // Below the optimum: a parabola with slope 0.15 - (0.5 - 0.3) / 2 at 0.
    EXPECT_NEAR(TirePatch::GetSlipRatioFromTorqueRatio(0.5f, 0.3f, 0.15f, 1.0f), 0.5f * (0.1f * 0.5f + 0.05f),
                1e-7f);
}

TEST(AntiBrakeLock, LevelsAndLimits) {
    struct Case {
        // Levels up to 1 leave the system off, and levels above 3 keep the share of level 3.
        int level;
        float share; // of the ideal torque; 0 when off
    } cases[] = {{-1, 0.0f}, {0, 0.0f}, {1, 0.0f}, {2, 0.86f}, {3, 0.70f}, {4, 0.70f}, {100, 0.70f}};
    for (const Case &c : cases) {
        AntiBrakeLockSystem::Result r;
        // The braces fill the input by position: ideal torque, brake ratio, level, speed.
        // Reordering those fields would break this without a compile error.
        AntiBrakeLockSystem::Compute({1000.0f, -0.9f, c.level, 10.0f}, r);
        EXPECT_EQ(r.isABSOn, c.share > 0.0f) << c.level;
        EXPECT_NEAR(r.brakeTorque, 1000.0f * c.share, 1e-3f) << c.level;
    }
    AntiBrakeLockSystem::Result r;
    // Same input as the level 2 row, apart from the speed of 0.1 instead of 10.
    AntiBrakeLockSystem::Compute({1000.0f, -0.9f, 2, 0.1f}, r);
    EXPECT_FALSE(r.isABSOn) << "not at walking pace";
}

TEST(Tire, OffTheGroundSpinsFreely) {
    Tire::State s = Rolling();
    s.load = -1.0f;
    s.driveTorque = 300.0f;
    s.brake = 0.5f;
    s.brakeSpec = 1000.0f;
    TirePatch::State p = Patch();
    TirePatch::State out = p;
    // A marker value: it survives only if Compute leaves the patch output untouched when the wheel
    // has no load.
    out.load = 77.0f;
    Tire::Result r;
    Tire::InitResultState(r);
    // Leftovers of an earlier step. The forces and the slip angle must be cleared, while the brake
    // torque is added to: 10 - 0.5 x 1000 = -490.
    r.brakeTorque = 10.0f;
    r.longitudeForce = 5.0f;
    r.slipAngle = 0.3f;
    Tire::Compute(s, p, r, &out);
    EXPECT_EQ(r.longitudeForce, 0.0f);
    EXPECT_EQ(r.lateralForce, 0.0f);
    EXPECT_EQ(r.slipAngle, 0.0f);
    // 31.25 + 300 x 0.1 / 60 = 31.75 rad/s: the drive torque acts in full, with no road force
    // against it.
    EXPECT_FLOAT_EQ(r.angularVelocity, s.angularVelocity + 300.0f * 0.1f / 60.0f);
    EXPECT_FLOAT_EQ(r.brakeTorque, 10.0f - 500.0f) << "a spinning wheel's brake adds against it";
    EXPECT_EQ(out.load, 77.0f) << "the patch state is left alone";
}

// Anti-lock at level 2, pedal fully pressed, a brake ratio of -0.9 at 10 m/s.
TEST(Tire, AntiLockReplacesTheServiceBrake) {
    Tire::State s = Rolling();
    const TirePatch::State p = Patch();
    // The ideal torque is an output of Compute, so a run without brakes fetches it first and the
    // brake is then sized from it.
    Tire::Result probe;
    Tire::InitResultState(probe);
    Tire::Compute(s, p, probe, nullptr);
    const float ideal = probe.idealTorque;
    ASSERT_GT(ideal, 100.0f);
    s.brake = 1.0f;
    s.brakeInput = 1.0f;
    // With the pedal at 1 this makes the brake ratio -0.9, the value the anti-lock test uses as
    // well.
    s.brakeSpec = 0.9f * ideal;
    s.engineBrakingTorque = 50.0f;
    s.antiBrakeLockSystemLevel = 2;
    Tire::Result r;
    Tire::InitResultState(r);
    Tire::Compute(s, p, r, nullptr);
    EXPECT_FLOAT_EQ(r.idealTorque, ideal);
    EXPECT_EQ(r.isABSOn, 1.0f);
    // Anti-lock allows 0.86 of the ideal torque, and the 50 of engine braking is taken off that
    // share.
    EXPECT_NEAR(r.brakeTorque, -(0.86f * ideal - 50.0f), 1e-2f);
    s.antiBrakeLockSystemLevel = 0;
    // r is not reset in between: on the ground the brake torque is replaced, whereas off the
    // ground it is added to.
    Tire::Compute(s, p, r, nullptr);
    EXPECT_EQ(r.isABSOn, 0.0f);
    EXPECT_NEAR(r.brakeTorque, -0.9f * ideal, 1e-2f);
}

TEST(Tire, BrakesHoldACarAtAStandstill) {
    Tire::State s = Rolling();
    s.brake = 0.8f;
    s.brakeSpec = 2000.0f;
    s.driveTorque = 100.0f;
    s.carSpeed = 0.5f;
    s.tireVelocity = UVector3(0.0f, 0.0f, 0.5f);
    s.angularVelocity = 0.5f / 0.32f;
    Tire::Result r;
    Tire::InitResultState(r);
    Tire::Compute(s, Patch(), r, nullptr);
    // The product is -5000, more than the 0.8 x 2000 = 1600 of pedal times brakeSpec. It scales
    // with the wheel speed of 0.5 / 0.32 rad/s, so it fades to zero as the car stops.
    EXPECT_FLOAT_EQ(r.brakeTorque, -0.8f * 4000.0f * 0.5f / 0.32f);
    EXPECT_LT(r.angularVelocity, s.angularVelocity) << "the drive is ignored";
    // At a full stop there is no motion to brake, so the torque must be zero and can't turn the
    // wheel backwards.
    s.tireVelocity = UVector3(0.0f, 0.0f, 0.0f);
    s.angularVelocity = 0.0f;
    Tire::Compute(s, Patch(), r, nullptr);
    EXPECT_EQ(r.brakeTorque, 0.0f);
}

TEST(Tire, DriveSpinsTheWheelAndPushesTheCar) {
    Tire::State s = Rolling();
    s.driveTorque = 800.0f;
    s.gasInput = 1.0f;
    s.longitudinal_Fxo = 300.0f;
    TirePatch::State p = Patch();
    // Receives the patch state that Compute filled in, which shows what the wheel passed down to
    // the force law.
    TirePatch::State used;
    Tire::Result r;
    Tire::InitResultState(r);
    Tire::Compute(s, p, r, &used);
    EXPECT_GT(r.angularVelocity, s.angularVelocity);
    EXPECT_GT(r.slipRatio, 0.0f);
    EXPECT_GT(r.longitudeForce, 0.0f);
    EXPECT_FLOAT_EQ(r.forwardVelocity, 10.0f);
    EXPECT_FLOAT_EQ(used.load, 4000.0f);
    EXPECT_EQ(used.longitudinal_Fxo, 300.0f) << "the patch shortens by the wheel's previous force";
    EXPECT_FLOAT_EQ(used.slipRatio, TirePatch::GetSlipRatioFromTorqueRatio(r.torqueRatio, 0.3f, 0.15f, 1.0f));
    EXPECT_GT(r.longitudinal_Fxo, 0.0f) << "fed back next step";
    // Throttle control caps the torque ratio.
    s.throttleControlValue = 0.2f;
    // A fresh result, so that r keeps the uncapped speed for the comparison.
    Tire::Result capped;
    Tire::InitResultState(capped);
    Tire::Compute(s, p, capped, nullptr);
    EXPECT_FLOAT_EQ(capped.torqueRatio, 0.2f);
    EXPECT_LT(capped.angularVelocity, r.angularVelocity);
}

TEST(Tire, EngineSpeedLimitsTheWheel) {
    Tire::State s = Rolling();
    s.driveTorque = 2000.0f;
    s.gasInput = 1.0f;
    s.time = 1.0f;
    // Just above the starting 31.25 rad/s. Over a step of a whole second the drive would carry the
    // wheel far past it.
    s.maxAngularVelocityFromEngine = 32.0f;
    Tire::Result r;
    Tire::InitResultState(r);
    Tire::Compute(s, Patch(), r, nullptr);
    EXPECT_FLOAT_EQ(r.angularVelocity, 32.0f);
    s.clutchEngaged = false;
    Tire::Compute(s, Patch(), r, nullptr);
    EXPECT_GT(r.angularVelocity, 32.0f) << "a free clutch sets no limit";
}

} // namespace
