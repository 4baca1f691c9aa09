// The engine-curve and drivetrain formulas, and the vehicle queries that
// read them from a car's attributes.

#include "PhysicsTestSupport.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Physics/PhysicsInfo.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace Physics::Info;
using PhysicsTest::MakeCurve;

namespace {

// Straight lines through the knots: second derivatives of zero.
Curve Line(float xMin, float xMax, float yMax, float y0, float y1) {
    // Knot heights are fractions of the range from 0 to yMax, so the torques are divided by yMax
    // here and the curve scales them back: 200 with a yMax of 400 is stored as 0.5. yMax must not
    // be zero.
    return MakeCurve(xMin, xMax, 0.0f, yMax, {0.0f, 1.0f}, {y0 / yMax, y1 / yMax}, {0.0f, 0.0f});
}

TEST(EngineCurve, TorqueBelowTheCurveAndBoost) {
    const Curve c = Line(1000.0f, 7000.0f, 400.0f, 200.0f, 300.0f);
    // Below the curve's first speed the torque falls in proportion to rpm: 500 gives half of the
    // 200 at 1000, and standstill gives 0. Inside the curve, 4000 is halfway from 1000 to 7000,
    // hence 250.
    EXPECT_FLOAT_EQ(Torque(c, 500.0f), 0.5f * Torque(c, 1000.0f));
    EXPECT_FLOAT_EQ(Torque(c, 1000.0f), 200.0f);
    EXPECT_EQ(Torque(c, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(Torque(c, 4000.0f), 250.0f);
    // The boost rises in a straight line from 0.1 at lo to 0.5 at hi, so 4000 rpm, halfway, gives
    // 0.1 + 0.5 * 0.4 = 0.3. Beyond either end it is clamped. When lo equals hi there is no span
    // to divide by, and the low boost is expected even at 9000 rpm.
    struct Case {
        float lo, hi, rpm, boost;
    } cases[] = {{1000, 7000, 500, 0.1f},  {1000, 7000, 1000, 0.1f}, {1000, 7000, 4000, 0.3f},
                 {1000, 7000, 7000, 0.5f}, {1000, 7000, 9000, 0.5f}, {3000, 3000, 3000, 0.1f},
                 {3000, 3000, 9000, 0.1f}};
    for (const Case &k : cases)
        EXPECT_FLOAT_EQ(InductionBoost(k.lo, k.hi, 0.1f, 0.5f, k.rpm), k.boost)
            << k.lo << " " << k.hi << " " << k.rpm;
}

TEST(EngineCurve, MaximaOverTheCurve) {
    const Curve flat = Line(1000.0f, 7000.0f, 400.0f, 200.0f, 200.0f);
    float rpm = 0.0f;
    // Every speed ties on a flat curve, so the reported rpm shows that a later equal sample does
    // not replace an earlier one.
    EXPECT_FLOAT_EQ(MaxTorque(flat, 1500.0f, 6500.0f, rpm), 200.0f);
    EXPECT_FLOAT_EQ(rpm, 1500.0f) << "the first sample, clamped to idle";
    // The third and fourth arguments are the torques at knot heights 0 and 1, so the middle knot
    // is 300 at 2000 rpm. The search below runs from 0 to 9000, past both ends of the curve, and
    // must still find that peak.
    const Curve hump = MakeCurve(1000.0f, 3000.0f, 100.0f, 300.0f, {0.0f, 0.5f, 1.0f}, {0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(MaxTorque(hump, 0.0f, 9000.0f, rpm), 300.0f, 1e-3f);
    EXPECT_NEAR(rpm, 2000.0f, 1e-2f);
    // Boost from 0 at idle to 1 at the red line doubles the torque at the top.
    const Curve rising = Line(1000.0f, 3000.0f, 400.0f, 100.0f, 300.0f);
    // At 2900 rpm the torque is 100 + 0.95 * 200 = 290 and the boost 0.95, which gives 290 * 1.95
    // = 565.5. The curve climbs on to 3000, yet the peak is expected at 2900: the red line itself
    // is not sampled.
    EXPECT_NEAR(MaxInductedTorque(rising, 1000.0f, 3000.0f, 0.0f, 1.0f, rpm), 290.0f * 1.95f, 1e-2f);
    EXPECT_NEAR(rpm, 2900.0f, 1e-2f);
    EXPECT_NEAR(MaxInductedPower(rising, 1000.0f, 3000.0f, 0.0f, 0.0f, rpm), 290.0f * 2900.0f / 5252.0f,
                0.01f);
    const Curve none;
    // rpm still holds 2900 from the call before, so the check after this one proves that the
    // output is written even when there is no power to report.
    EXPECT_EQ(MaxInductedPower(none, 1000.0f, 3000.0f, 0.0f, 0.0f, rpm), 0.0f);
    EXPECT_EQ(rpm, 1000.0f) << "nothing sampled: the start speed, clamped";
}

TEST(EngineCurve, ShiftPoints) {
    const float ratios[] = {-3.0f, 0.0f, 3.0f, 2.1f, 1.5f};
    float up[6], down[6];
    // Flat torque: the next gear never gives more at the wheels.
    const Curve flat = Line(1000.0f, 7000.0f, 400.0f, 200.0f, 200.0f);
    ASSERT_TRUE(ShiftPoints(flat, 1000.0f, 7000.0f, ratios, 5, 0.0f, 0.0f, up, down, 6));
    // Entries are indexed by gear, with reverse and neutral at 0 and 1. The top gear, at 4, gets
    // the red line, and the unused slot 5 stays 0.
    const float expectedUp[6] = {0, 0, 6900, 6900, 7000, 0};
    // A downshift point comes from the upshift into that gear. Leaving first at 6900 lands in
    // second at 6900 * 2.1 / 3 = 4830 rpm, and 0.85 of that is 4105.5. The margin keeps the box
    // from dropping back right after an upshift.
    const float expectedDown[6] = {0, 0, 0, 6900 * 2.1f / 3.0f * 0.85f, 6900 * 1.5f / 2.1f * 0.85f, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(up[i], expectedUp[i]) << i;
        EXPECT_FLOAT_EQ(down[i], expectedDown[i]) << i;
    }
    // Falling torque, 300 at 1000 to 100 at 7000: first to second shifts past 5882 rpm.
    const Curve falling = Line(1000.0f, 7000.0f, 300.0f, 300.0f, 100.0f);
    // Torque here is 300 - (rpm - 1000) / 30. Wheel torque in first, 3 * T(r), falls to that in
    // second, 2.1 * T(0.7 r), at r = 5882, and the next step of 100 rpm is 5900. With a count of 4
    // the 1.5 ratio is ignored, so index 3 becomes the top gear.
    ASSERT_TRUE(ShiftPoints(falling, 1000.0f, 7000.0f, ratios, 4, 0.0f, 0.0f, up, down, 6));
    EXPECT_FLOAT_EQ(up[2], 5900.0f);
    EXPECT_FLOAT_EQ(up[3], 7000.0f);
    // Five ratios do not fit in outputs of four entries, so the call is refused. up[2] held 5900
    // from the call before, which makes the 0 below meaningful.
    EXPECT_FALSE(ShiftPoints(flat, 1000.0f, 7000.0f, ratios, 5, 0.0f, 0.0f, up, down, 4));
    EXPECT_EQ(up[2], 0.0f) << "cleared even when refused";
    EXPECT_FALSE(ShiftPoints(flat, 1000.0f, 7000.0f, ratios, 0, 0.0f, 0.0f, up, down, 6));
}

TEST(EngineCurve, WheelsAndRoadSpeed) {
    // The rim is in metres, the section width in millimetres and the aspect ratio in percent; the
    // sidewall counts twice: 2 * 0.245 * 0.4 = 0.196.
    EXPECT_FLOAT_EQ(WheelDiameter(18.0f * 0.0254f, 245.0f, 40.0f), 0.4572f + 0.196f);
    const float ratios[] = {-3.0f, 0.0f, 3.0f, 2.0f};
    // Second gear turns the wheels at 6000 / (2 * 4) = 750 rpm, or 78.5 rad/s. The two diameters
    // sum to 1.2, and a quarter of that is the mean radius, 0.3 m, so the speed is about 23.6 m/s.
    // The 5000 is red line minus idle and cancels at the red line.
    const float speed = 6000.0f * 5000.0f / (8.0f * 5000.0f) * 0.10471976f * 1.2f * 0.25f;
    EXPECT_FLOAT_EQ(Speedometer(ratios, 4, 4.0f, 1000.0f, 6000.0f, 0.0f, 0.6f, 0.6f, G_SECOND, 6000.0f),
                    speed);
    // A non-zero limit caps the 23.6 m/s at 20, while the 0 in the other calls means no limit.
    EXPECT_FLOAT_EQ(Speedometer(ratios, 4, 4.0f, 1000.0f, 6000.0f, 20.0f, 0.6f, 0.6f, G_SECOND, 6000.0f),
                    20.0f);
    EXPECT_EQ(Speedometer(ratios, 4, 4.0f, 1000.0f, 6000.0f, 0.0f, 0.6f, 0.6f, G_NEUTRAL, 6000.0f), 0.0f);
    EXPECT_EQ(Speedometer(ratios, 4, 4.0f, 1000.0f, 6000.0f, 0.0f, 0.6f, 0.6f, G_THIRD, 6000.0f), 0.0f)
        << "a gear beyond the ratios";
    // Idle equal to the red line leaves no rev range to scale by, and the answer is 0.
    EXPECT_EQ(Speedometer(ratios, 4, 4.0f, 6000.0f, 6000.0f, 0.0f, 0.6f, 0.6f, G_SECOND, 6000.0f), 0.0f);
}

// A car on a small disc of our own.
class VehicleQueries : public ::testing::Test {
protected:
    // Each car lacks something on purpose: "rising" has no forward gear and no mass, "long" has no
    // mass and more ratios than are used, and "flat" is complete enough for the speed, tyre and
    // aerodynamic checks. Paired values are front then rear.
    void SetUp() override {
        mVault = Load("vault q\n" + PhysicsTest::VehicleClasses() + R"(
collection vehicle rising
TORQUE 1000 3000 0 400 2 0 1 0.25 0.75 0 0
IDLE 1000
RED_LINE 3000
GEAR_RATIO -3 0
collection vehicle flat
TORQUE 1000 7000 0 400 2 0 1 0.5 0.5 0 0
IDLE 1000
RED_LINE 6000
MASS 1000
DRAG_COEFFICIENT 4
FINAL_GEAR 4
GEAR_RATIO -3 0 3 2 1 0.7
GEAR_EFFICIENCY 1 1 1 1 1 1
SPEED_LIMITER 200 100
RIM_SIZE 15 0
SECTION_WIDTH 200 500
ASPECT_RATIO 50 60
FLYWHEEL_MASS 10
AERO_COEFFICIENT 0.5
Fzt 1000 1100
Tw 8 9
Tp 30 32
Ka 0.05 0.06
A0 1068 1100
A1 11.3 11.5
A2 2442 2500
CSvsFZ 17 18
C1 1 1.1
C2 0.34 0.35
C3 0.57 0.58
C4 0.32 0.33
Kmu 0.124 0.13
collection vehicle long
TORQUE 1000 7000 0 400 2 0 1 0.5 0.5 0 0
IDLE 1000
RED_LINE 6000
FINAL_GEAR 4
GEAR_RATIO -3 0 4 3.5 3 2.5 2 1.8 1.6 1.4 1.2 1 0.9 0.8
RIM_SIZE 15 15
)",
                      mGC);
        // A failed assertion here skips the test body, but TearDown still runs and unloads
        // whatever Load returned.
        ASSERT_TRUE(mVault.mOk);
    }
    void TearDown() override { Unload(mVault); }
    // A name with no collection in the vault, such as "missing", may be passed too; the tests use
    // it to reach the fallback results.
    static Attrib::Gen::vehicle Car(const char *name) {
        return Attrib::Gen::vehicle(Attrib::StringToKey(name));
    }

    // Declared before mVault, so it is destroyed after the vault that was loaded with it.
    CountingGC mGC;
    LoadedVault mVault;
};

TEST_F(VehicleQueries, GearsAndSpeeds) {
    const Attrib::Gen::vehicle rising = Car("rising");
    EXPECT_EQ(NumFowardGears(rising), 0u);
    EXPECT_EQ(MaximumSpeed(rising), 0.0f);
    const Attrib::Gen::vehicle flat = Car("flat");
    EXPECT_EQ(NumFowardGears(flat), 4u);
    EXPECT_FLOAT_EQ(WheelDiameter(flat, true), 15.0f * 0.0254f + 2.0f * 0.2f * 0.5f);
    EXPECT_FLOAT_EQ(WheelDiameter(flat, false), 0.6f);
    // Fourth gear at the red line gives about 66.3 m/s, so the limiter decides: 100 * 0.44703 =
    // 44.7. First gear reaches about 15.5 m/s, below it.
    const float top = 6000.0f / (0.7f * 4.0f) * 0.10471976f * (WheelDiameter(flat, true) + 0.6f) * 0.25f;
    EXPECT_FLOAT_EQ(MaximumSpeed(flat), std::fmin(top, 100.0f * 0.44703f)) << "the last limiter, in mph";
    EXPECT_FLOAT_EQ(MaximumSpeed(flat, G_FIRST),
                    6000.0f / 12.0f * 0.10471976f * (WheelDiameter(flat, true) + 0.6f) * 0.25f);
    EXPECT_FLOAT_EQ(EngineInertia(flat, true), 0.5f);
    EXPECT_FLOAT_EQ(EngineInertia(flat, false), 0.175f);
    // Fourteen ratios: only reverse, neutral and ten forward gears count.
    const Attrib::Gen::vehicle lengthy = Car("long");
    EXPECT_EQ(NumFowardGears(lengthy), 10u);
    EXPECT_GT(MaximumSpeed(lengthy), MaximumSpeed(lengthy, G_FIRST));
    // Gear 13 has a ratio in the vault, 0.8, but lies past the twelve entries that count, so it
    // reads as no speed.
    EXPECT_EQ(Speedometer(lengthy, 6000.0f, static_cast<GearID>(13)), 0.0f);
    float up[12], down[12];
    EXPECT_TRUE(ShiftPoints(lengthy, up, down, 12));
    EXPECT_FLOAT_EQ(up[11], 6000.0f) << "the tenth forward gear is the top one";
}

TEST_F(VehicleQueries, AverageBoostedTorque) {
    const Attrib::Gen::vehicle rising = Car("rising");
    float rpm = 0.0f;
    EXPECT_FLOAT_EQ(MaxInductedTorque(rising, rpm), 290.0f);
    EXPECT_FLOAT_EQ(rpm, 2900.0f);
    // From the peak only the sample at 2900 rpm counts; below it a converter
    // ratio of up to 2 lifts the low end.
    EXPECT_FLOAT_EQ(AvgInductedTorque(rising, true), 290.0f);
    // The samples run from 1000 to 2900 in steps of 100. A converter ratio falling evenly from 2
    // at 1000 rpm to 1 at the peak raises their plain mean of 195 to 275: the first sample counts
    // as 100 * 2, the last as 290 * 1.
    EXPECT_NEAR(AvgInductedTorque(rising, false), 275.0f, 1e-3f);
    EXPECT_EQ(AvgInductedTorque(Car("missing"), false), 0.0f);
}

// Third gear cannot pull against the drag at its red line.
TEST_F(VehicleQueries, AccelerationTable) {
    float top = -1.0f;
    float table[5] = {9, 9, 9, 9, 9};
    ASSERT_TRUE(ComputeAccelerationTable(Car("flat"), top, table, 5));
    // The red line is about 23.2 m/s in second gear and 46.4 in third, so the car runs out of pull
    // partway through third. The table accordingly ends at 0.
    EXPECT_NEAR(top, 26.3632f, 1e-3f) << "between the second and third red-line speeds";
    const float expected[5] = {20.7058f, 20.7058f, 20.7058f, 16.3254f, 0.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(table[i], expected[i], 1e-3f) << i;
    // The sentinels 7 and -1 are checked once, after all four refusals, so none of them may write
    // to the table or to the top speed.
    float untouched[3] = {7, 7, 7};
    top = -1.0f;
    EXPECT_FALSE(ComputeAccelerationTable(Car("rising"), top, untouched, 3)) << "no forward gear";
    EXPECT_FALSE(ComputeAccelerationTable(Car("flat"), top, untouched, 1));
    EXPECT_FALSE(ComputeAccelerationTable(Car("flat"), top, nullptr, 3));
    EXPECT_FALSE(ComputeAccelerationTable(Car("long"), top, untouched, 3)) << "no mass";
    EXPECT_EQ(untouched[0], 7.0f);
    EXPECT_EQ(top, -1.0f);
}

TEST_F(VehicleQueries, TyreCoefficientsPerAxle) {
    Physics::Core::TirePatch::State front, rear;
    Physics::Core::TirePatch::InitState(front);
    Physics::Core::TirePatch::InitState(rear);
    // Set before PrepareTirePatch so that the check on load can tell whether it overwrites more
    // than the coefficients.
    front.load = rear.load = 5.0f;
    // The last argument is a wheel, not an axle: wheel 0 reads the first value of each pair, wheel
    // 3 the second.
    PrepareTirePatch(Car("flat"), front, 0);
    PrepareTirePatch(Car("flat"), rear, 3);
    EXPECT_EQ(front.Fzt, 1000.0f);
    EXPECT_EQ(rear.Fzt, 1100.0f);
    EXPECT_FLOAT_EQ(front.Kmu, 0.124f);
    EXPECT_FLOAT_EQ(rear.Kmu, 0.13f);
    EXPECT_FLOAT_EQ(rear.Tw, 9.0f);
    EXPECT_FLOAT_EQ(rear.C4, 0.33f);
    EXPECT_EQ(rear.load, 5.0f) << "the caller's part is left";
    EXPECT_FALSE(HasRunflatTires(Car("flat")));
}

TEST_F(VehicleQueries, Aerodynamics) {
    const Attrib::Gen::vehicle flat = Car("flat");
    // Coefficient times speed squared: 0.5 * 20 * 20 = 200. The side force below has the same size
    // at this angle, with the sign opposite to the slip.
    EXPECT_FLOAT_EQ(AerodynamicDownforce(flat, 20.0f), 200.0f);
    EXPECT_NEAR(AerodynamicSideForceAtAngle(flat, 20.0f, 0.25f), -200.0f, 1e-3f);
    // Filled by position, so the values must follow the order of the struct's fields.
    AerodynamicState s{0.5f,  0.9f, -0.2f, -0.8f, 50.0f, 150.0f, 0.14f, 0.12f,
                       20.0f, 0.0f, 0.12f, 0.12f, 1.0f,  0,      1.0f};
    EXPECT_FLOAT_EQ(AerodynamicDownforceAtAngle(s), 200.0f);
    s.body_ride_height = 0.06f; // full ground effect at half the lower ride height
    EXPECT_FLOAT_EQ(AerodynamicDownforceAtAngle(s), 0.9f * 400.0f);
    s.body_ride_height = 0.12f;
    // Slip beyond 0.25 changes nothing more. The coefficient there is 0.5 - 0.8 = -0.3, so the
    // downforce turns into 120 of lift.
    s.slipAngle = 0.3f;
    const float beyond = AerodynamicDownforceAtAngle(s);
    s.slipAngle = 0.25f;
    EXPECT_FLOAT_EQ(AerodynamicDownforceAtAngle(s), beyond);
    EXPECT_FLOAT_EQ(beyond, (0.5f - 0.8f) * 400.0f);
    s.ground_effect = 0.0f;
    s.body_ride_height = 5.0f;
    EXPECT_FLOAT_EQ(AerodynamicDownforceAtAngle(s), 3.0f * 400.0f);
}

TEST_F(VehicleQueries, BoostWindowAndDynoPower) {
    const UMath::Vector3 w = GetCurrentBoostWindow(Car("missing"), 0.5f);
    EXPECT_FLOAT_EQ(w.x, 0.07f);
    EXPECT_FLOAT_EQ(w.y, 0.675f);
    EXPECT_FLOAT_EQ(GetCurrentBoostWindow(Car("missing"), 0.0f).x, 0.12f);
    EXPECT_FLOAT_EQ(GetCurrentBoostWindow(Car("missing"), 1.0f).y, 0.5f);
    float rpm = 0.0f;
    EXPECT_NEAR(GetFudgedHorsePower(400.0f, 6000.0f, 350.0f, 6500.0f, 7000.0f, 7500.0f, rpm), 467.644f,
                1e-2f);
    EXPECT_FLOAT_EQ(rpm, 6500.0f);
    // The peak at 6500 lies above the 6000 passed as both last speeds, so the reported rpm is
    // pulled down to 5746. In the call before, 6500 was low enough to be kept.
    EXPECT_FLOAT_EQ(GetFudgedHorsePower(300.0f, 4000.0f, 350.0f, 6500.0f, 6000.0f, 6000.0f, rpm), 350.0f);
    EXPECT_FLOAT_EQ(rpm, 6000.0f * 0.98f - 134.0f);
}

} // namespace
