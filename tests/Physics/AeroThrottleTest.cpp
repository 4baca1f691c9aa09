// Aerodynamics of the player's car and the throttle models by race style.

#include "AttribSys/VaultFixture.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Physics/Core/Aerodynamics.hpp"
#include "Physics/Core/Throttle.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace Physics::Core;

namespace {

// A car at 30 m/s along world x: its body turned a quarter turn about y.
Aerodynamics::State Cruising() {
    Aerodynamics::State s;
    // Gives a starting value to the members not set below, such as the slip angle, the wind and
    // the lift timer.
    Aerodynamics::InitState(s);
    // The rows are the body's axes in world space: body x points along world -z, y stays up and
    // body z, the nose, points along world x. v3 is the position.
    s.bodyMatrix.v0 = UMath::Vector4(0.0f, 0.0f, -1.0f, 0.0f);
    s.bodyMatrix.v1 = UMath::Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    s.bodyMatrix.v2 = UMath::Vector4(1.0f, 0.0f, 0.0f, 0.0f);
    s.bodyMatrix.v3 = UMath::Vector4(100.0f, 0.0f, 50.0f, 1.0f);
    s.linearVelocity = UMath::Vector3(30.0f, 0.0f, 0.0f);
    // The same motion as linearVelocity, seen from the body. The two must agree with the matrix,
    // so change all three together.
    s.carLocalVelocity = UMath::Vector3(0.0f, 0.0f, 30.0f);
    s.carSpeed = 30.0f;
    s.carBodyDimension = UMath::Vector3(1.8f, 1.3f, 4.5f);
    s.dragCoefficient = 0.4f;
    s.aeroCoefficient = 0.5f;
    s.aeroCoefficientMaxGroundEffect = 0.9f;
    s.aeroCoefficientMaxLift = -0.2f;
    s.aeroCoefficient90DegLoss = -0.8f;
    // A percentage of the way from the rear to the front centre: -1.5 + 3 * 0.5 = 0, the body's
    // origin.
    s.aeroCG = 50.0f;
    s.aeroFrontZ = 1.5f;
    s.aeroRearZ = -1.5f;
    // The three heights are equal, so the car starts at rest height with its plain coefficient of
    // 0.5.
    s.minHeightAtRest = 0.12f;
    s.bodyRideHeight = 0.12f;
    s.bodyRideHeightNoDownforce = 0.12f;
    s.frontToRearHeightRatio = 1.0f;
    // Percentages of the rest height of 0.12: full ground effect at 0.06 and full lift at 0.18.
    s.groundEffectHeightRatio = 50.0f;
    s.liftHeightRatio = 150.0f;
    s.groundEffect = 1.0f;
    s.gasInput = 1.0f;
    s.dT = 1.0f / 60.0f;
    return s;
}

// Turns the sign round, so that a positive answer presses the car down and a negative one lifts
// it. The state is const and the result fresh, so calls do not affect one another.
float DownForce(const Aerodynamics::State &s) {
    Aerodynamics::Result r;
    Aerodynamics::InitResultState(r);
    Aerodynamics::Compute(s, r);
    return -r.downForce.y;
}

TEST(Aerodynamics, DragAgainstTheMotion) {
    Aerodynamics::State s = Cruising();
    Aerodynamics::Result r;
    Aerodynamics::InitResultState(r);
    Aerodynamics::Compute(s, r);
    EXPECT_FLOAT_EQ(r.dragForce.x, -0.4f * 900.0f);
    EXPECT_EQ(r.dragForce.y, 0.0f);
    s.gasInput = 0.0f;
    // The same Result is used again. Drag is written anew, not added up: -720 here, not -360 -
    // 720.
    Aerodynamics::Compute(s, r);
    EXPECT_FLOAT_EQ(r.dragForce.x, -2.0f * 0.4f * 900.0f) << "doubled with the throttle closed";
    EXPECT_FLOAT_EQ(r.dragCenter.y, -0.1f) << "lowered off the throttle";
    s.gasInput = 1.0f;
    // Drafting of 0.3 takes 30 % off the drag: 0.7 * 360 = 252.
    s.draftingCoefficient = 0.3f;
    Aerodynamics::Compute(s, r);
    EXPECT_FLOAT_EQ(r.dragForce.x, -0.7f * 0.4f * 900.0f);
}

TEST(Aerodynamics, AirborneIsPushedStraightDown) {
    Aerodynamics::State s = Cruising();
    s.groundEffect = 0.0f;
    // With the nose up and the car still moving along world x, its underside faces the motion, and
    // width times length, 1.8 * 4.5, is the area that counts.
    s.bodyMatrix.v1 = UMath::Vector4(-1.0f, 0.0f, 0.0f, 0.0f); // nose to the sky
    s.bodyMatrix.v2 = UMath::Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    // Wind is set so that the zero wind force below shows it is ignored in the air.
    s.windVelocity = UMath::Vector3(5.0f, 0.0f, 0.0f);
    Aerodynamics::Result r;
    Aerodynamics::InitResultState(r);
    Aerodynamics::Compute(s, r);
    EXPECT_FLOAT_EQ(r.downForce.y, -3.0f * 900.0f);
    EXPECT_EQ(r.downForce.x, 0.0f);
    EXPECT_EQ(r.downForce.z, 0.0f);
    EXPECT_EQ(r.sideForce.x, 0.0f);
    EXPECT_EQ(r.windForce.x, 0.0f);
    // Tumbling drag on the face the body moves against: the underside.
    EXPECT_FLOAT_EQ(r.dragForce.x, -0.33f * 900.0f * 1.8f * 4.5f);
}

TEST(Aerodynamics, CoefficientByRideHeightAndSlip) {
    Aerodynamics::State s = Cruising();
    EXPECT_FLOAT_EQ(DownForce(s), 0.5f * 900.0f) << "inside the stable band";
    s.bodyRideHeight = 0.12f + 0.005f; // the band is 0.12 +- 0.006
    EXPECT_FLOAT_EQ(DownForce(s), 0.5f * 900.0f);
    s.bodyRideHeight = 0.06f; // full ground effect at 50 % of the rest height
    EXPECT_FLOAT_EQ(DownForce(s), 0.9f * 900.0f);
    s.bodyRideHeight = 0.18f; // full lift at 150 %
    EXPECT_FLOAT_EQ(DownForce(s), -0.2f * 900.0f);
    s.bodyRideHeight = 0.12f;
    // Slip is measured in whole turns, so 90 degrees is 0.25. Half-way there the loss is an
    // eighth, not a half: 0.5 - 0.1 = 0.4, a force of 360.
    s.slipAngle = 0.125f; // 45 degrees: an eighth of the 90-degree loss
    EXPECT_FLOAT_EQ(DownForce(s), (0.5f - 0.8f / 8.0f) * 900.0f);
    // 108 degrees the other way: the sign does not matter and the loss stops growing at 90
    // degrees, leaving 0.5 - 0.8 = -0.3.
    s.slipAngle = -0.3f;
    EXPECT_FLOAT_EQ(DownForce(s), (0.5f - 0.8f) * 900.0f);
    // Put back first, or the slip loss would mix with the effect of the nose height.
    s.slipAngle = 0.0f;
    s.frontToRearHeightRatio = 1.55f; // nose up: full lift
    EXPECT_FLOAT_EQ(DownForce(s), -0.2f * 900.0f);
}

TEST(Aerodynamics, HighSpeedStyleHoldsLift) {
    Aerodynamics::State s = Cruising();
    s.bodyRideHeight = 0.18f;
    Aerodynamics::Result r;
    Aerodynamics::InitResultState(r);
    Aerodynamics::Compute(s, r);
    EXPECT_FLOAT_EQ(r.liftTimer, 0.4f);
    s.bodyRideHeight = 0.12f;
    // The timer goes in through the state and comes out in the result, so a caller has to carry it
    // over between steps. 0.2 is half of the 0.4 set by full lift, so the coefficient is half 0.5
    // and half -0.2, which is 0.15.
    s.liftTimer = 0.2f;
    s.driver_style = static_cast<float>(STYLE_HIGH_SPEED);
    Aerodynamics::Compute(s, r);
    EXPECT_FLOAT_EQ(-r.downForce.y, (0.5f * 0.5f - 0.2f * 0.5f) * 900.0f) << "half-way through the fade";
    EXPECT_FLOAT_EQ(r.liftTimer, 0.2f - 1.0f / 60.0f);
    s.driver_style = static_cast<float>(STYLE_RACING);
    // A marker value: the racing style ignores the 0.2 still in the state and leaves the result's
    // timer alone.
    r.liftTimer = 9.0f;
    Aerodynamics::Compute(s, r);
    EXPECT_FLOAT_EQ(-r.downForce.y, 0.5f * 900.0f);
    EXPECT_EQ(r.liftTimer, 9.0f) << "kept when nothing sets it";
}

TEST(Aerodynamics, ForcesActAtTheirCentres) {
    Aerodynamics::State s = Cruising();
    s.slipAngle = 0.05f;
    s.windVelocity = UMath::Vector3(0.0f, 0.0f, 2.0f);
    Aerodynamics::Result r;
    Aerodynamics::InitResultState(r);
    Aerodynamics::Compute(s, r);
    // Body z is world x; the centre of gravity is at the body's origin.
    EXPECT_FLOAT_EQ(r.downCenter.x, 100.0f);
    // The wind acts 65 % of the way from rear to front: -1.5 + 1.95 = 0.45 ahead of the origin.
    EXPECT_FLOAT_EQ(r.windCenter.x, 100.0f + (-1.5f + 3.0f * 0.65f));
    EXPECT_FLOAT_EQ(r.windForce.z, 2.0f * 2.0f * 10.0f);
    EXPECT_NEAR(r.sideForce.z, 900.0f * 0.5f * std::sin(0.05f * 6.2831853f), 0.5f) << "body x is world -z";
    s.aeroCoefficient = -1.0f; // a lifting body
    // With the three coefficients equal, the ride height cannot change the outcome. Lift then acts
    // at 60 %, or 0.3 ahead, instead of at the 50 % of aeroCG.
    s.aeroCoefficientMaxGroundEffect = s.aeroCoefficientMaxLift = -1.0f;
    Aerodynamics::Compute(s, r);
    EXPECT_FLOAT_EQ(r.downCenter.x, 100.0f + (-1.5f + 3.0f * 0.6f)) << "lift acts at its own centre";
}

// The racing model's throttle-curve tables on a small disc of our own.
class Throttles : public ::testing::Test {
protected:
    // The two tables differ in their middle sample, 0.5 against 0.25, so a result shows whether
    // the curves were used.
    void SetUp() override {
        mVault = Load(R"(
vault t
type float 4
class table_data layout 416
field data float array max 100 layout 0
field argMin float layout 408
field argMax float layout 412
collection table_data 0xE3762E23
data 0 0.5 1
argMin 0
argMax 1
collection table_data 0x379B7231
data 0 0.25 1
argMin 0
argMax 1
)",
                      mGC);
        ASSERT_TRUE(mVault.mOk);
    }
    void TearDown() override { Unload(mVault); }

    CountingGC mGC;
    LoadedVault mVault;
};

// Filled by position, so the order must follow the members of ThrottleInputs. The fixed values are
// no nitrous, a downshift long past and full traction.
ThrottleInputs Pedal(float gas, int gear, float speed) {
    return ThrottleInputs{false, gas, gear, speed, 5.0f, 1.0f};
}

TEST_F(Throttles, DragAndDriftModels) {
    ThrottleDrag drag;
    for (float gas : {0.0f, 0.2f, 0.35f, 0.999f, 1.0f})
        EXPECT_EQ(drag.CalcThrottle(Pedal(gas, G_SECOND, 5.0f), 1.0f / 60.0f, true), gas);
    ThrottleDrift drift;
    ThrottleInputs in = Pedal(0.2f, G_SECOND, 5.0f);
    // Shortly after a downshift the drift model raises the pedal from 0.2 to 0.6; at 0.25 the
    // boost is over.
    in.timeSinceDownshift = 0.1f;
    EXPECT_FLOAT_EQ(drift.CalcThrottle(in, 1.0f / 60.0f, true), 0.6f);
    in.gear = G_FIRST;
    EXPECT_FLOAT_EQ(drift.CalcThrottle(in, 1.0f / 60.0f, true), 0.2f) << "not into first gear";
    in.gear = G_THIRD;
    in.timeSinceDownshift = 0.25f;
    EXPECT_FLOAT_EQ(drift.CalcThrottle(in, 1.0f / 60.0f, true), 0.2f);
}

TEST_F(Throttles, RacingCurvesInTheLowGears) {
    ThrottleRacing racing;
    // First and second gear both come out 0.25 above the pedal here, while third gear passes it
    // through.
    EXPECT_FLOAT_EQ(racing.CalcThrottle(Pedal(0.5f, G_FIRST, 5.0f), 0.1f, true), 0.75f);
    EXPECT_FLOAT_EQ(racing.CalcThrottle(Pedal(0.6f, G_SECOND, 5.0f), 0.1f, true), 0.85f);
    EXPECT_FLOAT_EQ(racing.CalcThrottle(Pedal(0.6f, G_THIRD, 5.0f), 0.1f, true), 0.6f);
}

TEST_F(Throttles, RacingHoldsTheSpeedTakenOnEntering) {
    // The object remembers the held speed between calls, so the calls below depend on their order.
    ThrottleRacing racing;
    const float dT = 1.0f / 60.0f;
    // At 30 m/s in third gear with full grip: the pedal at 0.35 holds 30 m/s.
    EXPECT_FLOAT_EQ(racing.CalcThrottle(Pedal(0.35f, G_THIRD, 30.0f), dT, true), 0.0f);
    EXPECT_GT(racing.CalcThrottle(Pedal(0.35f, G_THIRD, 29.5f), dT, true), 0.35f)
        << "too slow: more throttle";
    EXPECT_LT(racing.CalcThrottle(Pedal(0.35f, G_THIRD, 31.0f), dT, true), 0.35f) << "too fast: less";
    // 29 is still measured against the 30 taken on entering, not against the speed of the call
    // before.
    EXPECT_GT(racing.CalcThrottle(Pedal(0.35f, G_THIRD, 29.0f), dT, true), 0.35f);
    // Nitrous leaves the band; on entering again the new speed is held.
    ThrottleInputs nos = Pedal(0.35f, G_THIRD, 29.0f);
    nos.isNosBeingUsed = true;
    EXPECT_FLOAT_EQ(racing.CalcThrottle(nos, dT, true), 0.35f);
    // The same input as before the nitrous, which then gave more than 0.35. Now 29 is itself the
    // held speed, so there is no shortfall to make up.
    EXPECT_LT(racing.CalcThrottle(Pedal(0.35f, G_THIRD, 29.0f), dT, true), 0.35f);
    // Below 13 m/s the pedal passes straight through.
    ThrottleRacing slow;
    EXPECT_FLOAT_EQ(slow.CalcThrottle(Pedal(0.35f, G_THIRD, 10.0f), dT, true), 0.35f);
    // The drop from 10 to 9 brings no extra throttle, so no speed was taken to hold.
    EXPECT_FLOAT_EQ(slow.CalcThrottle(Pedal(0.35f, G_THIRD, 9.0f), dT, true), 0.35f);
    // Losing grip leaves the band too.
    ThrottleInputs sliding = Pedal(0.35f, G_THIRD, 25.0f);
    // At 25 the car is well under the held 29, so staying in the band would have raised the
    // throttle above the pedal.
    sliding.averageTraction = 0.9f;
    EXPECT_FLOAT_EQ(racing.CalcThrottle(sliding, dT, true), 0.35f);
}

} // namespace
