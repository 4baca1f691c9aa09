// The simplified dynamometer: a point-mass car run against speed, distance
// and braking targets, its top speed, lateral grip and corner time.

#include "PhysicsTestSupport.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Physics/PhysicsInfo.hpp"

#include <cmath>
#include <gtest/gtest.h>

using Physics::Core::DistanceMap;
using Physics::Core::SimplifiedDynometer;
using Physics::Core::SpeedMap;
using PhysicsTest::TestCar;

namespace {

constexpr float kMph = 2.23699f;

class Dynometer : public ::testing::Test {
protected:
    void SetUp() override {
        mVault = Load("vault dyno\n" + PhysicsTest::VehicleClasses() + TestCar("base") +
                          // Torque rising from 100 lb-ft at 1000 rpm to 400 at 7000, and
                          // more grip than the engine can use.
                          TestCar("rising", R"(TORQUE 1000 7000 0 400 2 0 1 0.25 1 0 0
Mu0 10 10
)") +
                          // One gear straight through, flat 100 lb-ft, nothing against it:
                          // a constant force for the whole run.
                          TestCar("constant", R"(TORQUE 0 20000 0 100 2 0 1 1 1 0 0
IDLE 0
RED_LINE 20000
FINAL_GEAR 1
GEAR_RATIO -3 0 1
GEAR_EFFICIENCY 1 1 1
DRAG_COEFFICIENT 0
AERO_COEFFICIENT 0
MASS 1000
Mu0 100 100
)") + TestCar("nitrous", "NOS nos shot\n") +
                          TestCar("winged", R"(AERO_COEFFICIENT 100
MASS 1000
)") +
                          R"(
collection nos default
TORQUE_BOOST 1
NOS_CAPACITY 100
collection nos shot
TORQUE_BOOST 0.5
NOS_CAPACITY 100
)",
                      mGC);
        ASSERT_TRUE(mVault.mOk);
    }
    void TearDown() override { Unload(mVault); }
    static Attrib::Gen::vehicle Car(const char *name) {
        return Attrib::Gen::vehicle(Attrib::StringToKey(name));
    }

    CountingGC mGC;
    LoadedVault mVault;
};

TEST_F(Dynometer, FromRestTheFirstStepRunsInFirstGearFromIdle) {
    const Attrib::Gen::vehicle car = Car("rising");
    const SimplifiedDynometer dyno(car);
    EXPECT_EQ(dyno.GuessGear(0.0f), G_FIRST);
    EXPECT_FLOAT_EQ(dyno.GuessRPM(0.0f, G_FIRST), 900.0f);
    // A distance met within the first step records the speed after it: the
    // torque at idle (below the curve, 0.9 of the 100 lb-ft at 1000 rpm)
    // through first gear, without the grip limit.
    SpeedMap speeds;
    DistanceMap distances{{0.001f, {}}};
    dyno.ComputeTimeToReachSpeedsAndDistances(0.0f, speeds, distances, false, false);
    const float radius = (18.0f * 0.0254f + 2.0f * 0.275f * 0.35f) * 0.5f;
    const float force = 90.0f * 1.3558f * 3.3f * 3.6f / radius;
    EXPECT_EQ(distances[0.001f].time, 0.0f);
    EXPECT_NEAR(distances[0.001f].speed, force / 1400.0f * 0.125f * kMph, 1e-4f);
}

TEST_F(Dynometer, TopSpeedRunStepsOneSecondFromTheSecondStep) {
    const Attrib::Gen::vehicle car = Car("constant");
    const SimplifiedDynometer dyno(car);
    SpeedMap speeds;
    DistanceMap distances;
    const float top = dyno.ComputeTimeToReachSpeedsAndDistances(0.0f, speeds, distances, true, false);
    const float radius = Physics::Info::WheelDiameter(car, false) * 0.5f;
    const float a = 100.0f * 1.3558f / radius / 1000.0f;
    // 0.125 s, then one-second steps until 120 s.
    EXPECT_NEAR(top, a * (0.125f + 119.0f) * kMph, 0.02f);
}

// A target beyond reach keeps the steps at 0.125 s, so the run stops within
// a step of its limit.
TEST_F(Dynometer, TopSpeedEndsAtTheFirstLimit) {
    enum Limit { kLimiter, kRedLine, kGearLimiter };
    struct Case {
        const char *changes;
        Limit limit;
    } cases[] = {
        {"SPEED_LIMITER 0 60\n", kLimiter},
        {"GEAR_RATIO -3 0 3.3 2.1\nRED_LINE 4000\n", kRedLine},
        // Tiny front wheels: the speedometer's mean wheel reaches its red
        // line before the slipping drive wheels do.
        {"GEAR_RATIO -3 0 3.3 2.1\nRED_LINE 4000\nRIM_SIZE 0 18\nSECTION_WIDTH 0 275\n", kGearLimiter},
    };
    for (const Case &c : cases) {
        CountingGC gc;
        LoadedVault lv = Load("vault top\n" + PhysicsTest::VehicleClasses() + TestCar("car", c.changes), gc);
        ASSERT_TRUE(lv.mOk);
        {
            const Attrib::Gen::vehicle car = Car("car");
            SpeedMap speeds{{300.0f, {}}};
            DistanceMap distances;
            const float top = SimplifiedDynometer(car).ComputeTimeToReachSpeedsAndDistances(
                0.0f, speeds, distances, true, false);
            const float redLine = 4000.0f * 0.104719765f * Physics::Info::WheelDiameter(car, false) * 0.5f /
                                  (1.13f * 2.1f * 3.6f);
            const float limit = c.limit == kLimiter   ? 60.0f
                                : c.limit == kRedLine ? redLine * kMph
                                                      : Physics::Info::MaximumSpeed(car) * kMph;
            EXPECT_GE(top, limit) << c.changes;
            EXPECT_LE(top, limit + 3.0f) << c.changes;
        }
        Unload(lv);
    }
}

TEST_F(Dynometer, TargetsReachedAtTheStartAreRecordedAtTimeZero) {
    const SimplifiedDynometer dyno(Car("base"));
    SpeedMap speeds{{60.0f, {}}, {100.0f, {}}};
    DistanceMap distances{{0.0f, {}}, {402.335f, {}}};
    dyno.ComputeTimeToReachSpeedsAndDistances(70.0f, speeds, distances, false, false);
    EXPECT_EQ(speeds[60.0f].time, 0.0f);
    EXPECT_GT(speeds[60.0f].distance, 0.0f) << "the distance at the end of the first step";
    EXPECT_EQ(distances[0.0f].time, 0.0f);
    EXPECT_GT(speeds[100.0f].time, 0.0f);
    EXPECT_GT(distances[402.335f].speed, 70.0f);
    // Braking past a target that is reached in the first step.
    SpeedMap stops{{0.0f, {}}, {90.0f, {}}};
    dyno.ComputeTimeToBrakeToSpeeds(60.0f, stops);
    EXPECT_EQ(stops[90.0f].time, 0.0f);
    EXPECT_GT(stops[0.0f].time, 1.0f);
}

TEST_F(Dynometer, NitrousOnlyWithAShotNamed) {
    auto sixty = [](const Attrib::Gen::vehicle &car, bool nos) {
        SpeedMap speeds{{100.0f, {}}};
        DistanceMap distances;
        SimplifiedDynometer(car).ComputeTimeToReachSpeedsAndDistances(0.0f, speeds, distances, false, nos);
        return speeds[100.0f].time;
    };
    // "base" names no nitrous: the default collection does not stand in.
    EXPECT_EQ(sixty(Car("base"), true), sixty(Car("base"), false));
    EXPECT_LT(sixty(Car("nitrous"), true), sixty(Car("nitrous"), false));
    EXPECT_EQ(sixty(Car("nitrous"), false), sixty(Car("base"), false));
}

TEST_F(Dynometer, CriticalSpeedWhenDownforceOutgrowsTheWeight) {
    const SimplifiedDynometer dyno(Car("winged"));
    // 40 m radius: 1000 kg is less than R x mu x 100.
    const float v = dyno.GetCriticalSpeedAt(0.025f);
    ASSERT_TRUE(std::isfinite(v));
    // One-step estimates: first with a friction of 1 (row from m/s), then
    // with the friction of that row.
    const float r = 40.0f;
    const float u1 = std::sqrt(r * 9.81f);
    const float v1 = std::sqrt(r * (u1 * u1 * 100.0f / 1000.0f + 1.0f) * 9.81f);
    ASSERT_GE(v1 * 0.05f, 2.0f) << "the last grip row";
    const float mu = (1.05f + 1.05f) * 0.5f;
    const float u2 = std::sqrt(mu * r * 9.81f);
    EXPECT_NEAR(v, std::sqrt((u2 * u2 * 100.0f / 1000.0f * mu + mu) * r * 9.81f), 1e-3f);
    // An ordinary car: the speed at which the grip holds the circle.
    const SimplifiedDynometer base(Car("base"));
    const float vb = base.GetCriticalSpeedAt(0.025f);
    EXPECT_NEAR(1400.0f * vb * vb / r, (1.1f + 1.1f) * 0.5f * (1400.0f * 9.81f + 0.3f * vb * vb), 5.0f);
}

TEST_F(Dynometer, TangentialForceOnceTheCornerTakesAllTheGrip) {
    const SimplifiedDynometer dyno(Car("base"));
    const float v = 30.0f;
    EXPECT_EQ(dyno.ComputeTangentialForce(v, 1.0f, false), 0.0f);
    EXPECT_FLOAT_EQ(dyno.ComputeTangentialForce(v, 1.0f, true), 0.4f * v * v);
    EXPECT_GT(dyno.ComputeTangentialForce(v, 0.0f, false), 0.0f);
    EXPECT_GT(dyno.ComputeTangentialForce(v, 0.0f, true), 0.4f * v * v);
    // The corner: braking approach plus the exit.
    const float t = dyno.ComputeMinimumTimeToRaceAcrossPath(0.005f, 0.025f, 0.0033333334f, 200.0f, 500.0f);
    const float apex = dyno.GetCriticalSpeedAt(0.025f);
    EXPECT_GT(t, 0.0f);
    EXPECT_LT(t, 500.0f / apex) << "faster than holding the apex speed";
}

TEST_F(Dynometer, LateralGripPerSpeedRow) {
    const SimplifiedDynometer dyno(Car("base"));
    // Keys are m/s: 30 m/s is the third row (67 mph), 10 m/s the second.
    std::map<float, float> gs{{10.0f, 0.0f}, {30.0f, 0.0f}};
    dyno.ComputeMaxLateralGs(30.0f, gs);
    EXPECT_NEAR(gs[10.0f], 1.08f * (1400.0f * 9.81f + 0.3f * 100.0f) / 1400.0f / 9.81f, 1e-5f);
    EXPECT_NEAR(gs[30.0f], 1.05f * (1400.0f * 9.81f + 0.3f * 900.0f) / 1400.0f / 9.81f, 1e-5f);
}

// Without Mu0 rows a car has no grip: not the bytes in front of the table.
TEST_F(Dynometer, NoGripRowsMeanNoGrip) {
    CountingGC gc;
    LoadedVault lv = Load("vault nogrip\n" + PhysicsTest::VehicleClasses() + R"(
collection vehicle bare
TENSOR_SCALE 1 1 1 0
TORQUE 1000 7000 0 400 2 0 1 0.75 0.75 0 0
RIM_SIZE 18 18
SECTION_WIDTH 245 275
ASPECT_RATIO 40 35
BRAKES 600 450
RED_LINE 6500
IDLE 900
MASS 1400
FINAL_GEAR 3.6
DRAG_COEFFICIENT 0.4
YAW_SPEED 1 1 1
GEAR_RATIO -3 0 4 3.5 3 2.5 2 1.8 1.6 1.4 1.2 1
GEAR_EFFICIENCY 1 1 1 1 1 1 1 1 1 1 1 1
)",
                          gc);
    ASSERT_TRUE(lv.mOk);
    {
        const SimplifiedDynometer dyno(Car("bare"));
        std::map<float, float> gs{{10.0f, 1.0f}};
        dyno.ComputeMaxLateralGs(10.0f, gs);
        EXPECT_EQ(gs[10.0f], 0.0f);
        EXPECT_EQ(dyno.ComputeTangentialForce(10.0f, 0.0f, false), 0.0f);
        SpeedMap speeds{{60.0f, {}}};
        DistanceMap distances;
        dyno.ComputeTimeToReachSpeedsAndDistances(0.0f, speeds, distances, false, false);
        EXPECT_EQ(speeds[60.0f].time, 0.0f) << "never reached";
    }
    Unload(lv);
}

} // namespace
