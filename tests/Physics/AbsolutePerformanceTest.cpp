// The absolute performance figures of a car and their levels.

#include "PhysicsTestSupport.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Physics/PhysicsInfo.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace Physics;
using namespace Physics::Info;
using PhysicsTest::TestCar;

namespace {

// Loads a small vault of cars before each test and compares the figures that
// AbsolutePerformanceStats::Fetch fills into one table with those that ComputeSinglePerformance
// works out one at a time. The table is indexed by ePerformanceType, and some entries are also
// checked against the underlying runs or against values worked out by hand from the car's
// attributes. Levels come from the performanceRanges of the grip collection in the same vault.
// Init has to follow both the loading and the unloading of the fixture's vault.
class AbsolutePerformance : public ::testing::Test {
protected:
    void SetUp() override {
        // The second argument of TestCar changes fields of the base car. performanceRanges holds
        // triples of figure type, low bound and high bound: 10 100 200 is the top speed, 1 3 8 the
        // time from 0 to 60 mph, and 11 1 1 the lateral grip at 30, a range without width.
        mVault =
            Load("vault perf\n" + PhysicsTest::VehicleClasses() + TestCar("base") +
                     // Flat out at 120 mph: never 150.
                     TestCar("slow", "SPEED_LIMITER 0 120\n") +
                     // Limited to 90 mph.
                     TestCar("crawler", "SPEED_LIMITER 0 90\n") +
                     TestCar("shorttoe", "TOE 0.1 0 0.2 0 0.3 0 0.4 9\n") + TestCar("notoe", "TOE\n") + R"(
collection performance_stats grip
blueprint 0
performanceRanges 10 100 200 1 3 8 11 1 1
)",
                 mGC);
        ASSERT_TRUE(mVault.mOk);
        Init();
    }
    void TearDown() override {
        Unload(mVault);
        // Run again once the vault is gone, so that the next test does not start from the state
        // set up for this one.
        Init();
    }
    // Finds the car by the hash of its name, so the vault that holds it must be loaded at the
    // time.
    static Attrib::Gen::vehicle Car(const char *name) {
        return Attrib::Gen::vehicle(Attrib::StringToKey(name));
    }

    // Declared ahead of the vault that is loaded with it, so it is destroyed after it.
    CountingGC mGC;
    LoadedVault mVault;
};

TEST_F(AbsolutePerformance, FetchMatchesTheSingleFigures) {
    const Attrib::Gen::vehicle car = Car("base");
    AbsolutePerformanceStats stats;
    ASSERT_TRUE(stats.Fetch(car));
    const float *f = stats.performanceTypeMap;
    // One standing start gives entries 0, 1 and 7 to 9; each single query
    // runs its own with the same car.
    for (ePerformanceType t :
         {PERFORMANCE_SIMPLE_TIME_0_TO_100_MPH, PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH,
          PERFORMANCE_SIMPLE_TIME_QUARTER_MILE, PERFORMANCE_SIMPLE_SPEED_QUARTER_MILE_MPH,
          PERFORMANCE_SIMPLE_TIME_60_FEET, PERFORMANCE_SIMPLE_TIME_100_TO_0_MPH,
          PERFORMANCE_SIMPLE_TIME_60_TO_0_MPH, PERFORMANCE_SIMPLE_DISTANCE_60_TO_0_MPH,
          PERFORMANCE_SIMPLE_DISTANCE_100_TO_0_MPH, PERFORMANCE_SIMPLE_MAX_GS_60_MPH,
          PERFORMANCE_SIMPLE_TIME_CORNER_200M_40M_300M, PERFORMANCE_SIMPLE_HORSEPOWER,
          PERFORMANCE_SIMPLE_HORSEPOWERRPM, PERFORMANCE_SIMPLE_PEAKTORQUE, PERFORMANCE_SIMPLE_PEAKTORQUERPM,
          PERFORMANCE_SIMPLE_WEIGHT_TO_POWER_RATIO})
        EXPECT_EQ(f[t], ComputeSinglePerformance(car, t, false, BLUEPRINT_GRIP))
            << GetNameForPerformanceType(t);
    EXPECT_GT(f[PERFORMANCE_SIMPLE_TIME_0_TO_100_MPH], f[PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH]);
    EXPECT_GT(f[PERFORMANCE_SIMPLE_DISTANCE_100_TO_0_MPH], f[PERFORMANCE_SIMPLE_DISTANCE_60_TO_0_MPH]);
    // Times, not the distances of the same runs.
    float distance = 0.0f, time = 0.0f;
    // The run hands back both its distance and its time through references. The time must equal
    // Fetch's entry exactly, since both come from the same calculation on the same car.
    ComputeTimeToReachSpeed(car, 0.0f, 60.0f, distance, time);
    EXPECT_EQ(f[PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH], time);
    EXPECT_NE(time, distance);
    // From 70 mph the run toward 150 keeps its short steps up to the red
    // line in top gear (128 mph); from 100 mph it takes one-second steps and
    // stops at most one step (2 m/s^2 there) later.
    const float top = ComputeTopSpeed(car);
    EXPECT_NEAR(f[PERFORMANCE_SIMPLE_TOPSPEED], 128.5f, 1.0f);
    EXPECT_GE(top, f[PERFORMANCE_SIMPLE_TOPSPEED]);
    EXPECT_LE(top, f[PERFORMANCE_SIMPLE_TOPSPEED] + 2.5f * 2.23699f);
    // Lateral grip at keys of 30, 60 and 100, read as m/s.
    EXPECT_NEAR(f[PERFORMANCE_SIMPLE_MAX_GS_30_MPH],
                1.05f * (1400.0f * 9.81f + 0.3f * 900.0f) / 1400.0f / 9.81f, 1e-5f);
    EXPECT_EQ(f[PERFORMANCE_SIMPLE_MAX_GS_100_MPH], ComputeMaxLateralGs(car, 100.0f));
    // Engine and mass: 300 lb-ft flat; the peak power at the curve's last
    // sample (6700 rpm), its engine speed held to the red line.
    EXPECT_FLOAT_EQ(f[PERFORMANCE_SIMPLE_PEAKTORQUE], 300.0f);
    // 300 * 6700 * 0.00019040366 is about 382.7 horsepower.
    EXPECT_NEAR(f[PERFORMANCE_SIMPLE_HORSEPOWER], 300.0f * 6700.0f * 0.00019040366f, 0.05f);
    EXPECT_EQ(f[PERFORMANCE_SIMPLE_HORSEPOWERRPM], 6500.0f);
    EXPECT_EQ(f[PERFORMANCE_SIMPLE_WEIGHT], 1400.0f);
    // About 1400 / 382.7 = 3.66, mass over power, so a lower figure means a quicker car.
    EXPECT_FLOAT_EQ(f[PERFORMANCE_SIMPLE_WEIGHT_TO_POWER_RATIO], 1400.0f / f[PERFORMANCE_SIMPLE_HORSEPOWER]);
    // Fetch leaves the complex figures at 0; the range includes PERFORMANCE_COMPLEX_LAST.
    for (int t = PERFORMANCE_COMPLEX_START; t <= PERFORMANCE_COMPLEX_LAST; ++t)
        EXPECT_EQ(f[t], 0.0f) << t;
}

TEST_F(AbsolutePerformance, ChassisFiguresFromTheAttributes) {
    AbsolutePerformanceStats stats;
    stats.Fetch(Car("base"));
    const float *f = stats.performanceTypeMap;
    struct Case {
        ePerformanceType type;
        float value;
    } cases[] = {{PERFORMANCE_SIMPLE_DOWNFORCE, 0.3f},
                 {PERFORMANCE_SIMPLE_DRAG, 0.4f},
                 {PERFORMANCE_SIMPLE_FRONT_TOE_30_MPH, 0.2f},
                 {PERFORMANCE_SIMPLE_FRONT_TOE_60_MPH, 0.4f},
                 {PERFORMANCE_SIMPLE_FRONT_TOE_100_MPH, 0.4f},
                 {PERFORMANCE_SIMPLE_CASTER, 6.0f},
                 {PERFORMANCE_SIMPLE_FRONT_WEIGHT_BIAS, 0.5f},
                 {PERFORMANCE_SIMPLE_EBRAKE, 800.0f},
                 {PERFORMANCE_SIMPLE_STEERING_ALIGNMENT_TORQUE, 1.0f},
                 {PERFORMANCE_SIMPLE_AERO_CG, 50.0f},
                 {PERFORMANCE_SIMPLE_ROLL_CENTER, 0.1f},
                 {PERFORMANCE_SIMPLE_SPRING_STIFFNESS, 850.0f},
                 {PERFORMANCE_SIMPLE_SWAYBAR_STIFFNESS, 350.0f},
                 {PERFORMANCE_SIMPLE_SHOCK_DIGRESSION, 1.3f},
                 {PERFORMANCE_SIMPLE_SHOCK_VALVING, 0.55f}};
    for (const Case &c : cases) {
        EXPECT_FLOAT_EQ(f[c.type], c.value) << GetNameForPerformanceType(c.type);
        // The single query reads the attribute without a Fetch before it and must agree with the
        // table.
        EXPECT_FLOAT_EQ(ComputeSinglePerformance(Car("base"), c.type, false, BLUEPRINT_GRIP), c.value);
    }
    // Four toe elements: the 100 mph figure takes the last, element 3.
    EXPECT_EQ(ComputeSinglePerformance(Car("shorttoe"), PERFORMANCE_SIMPLE_FRONT_TOE_100_MPH, false,
                                       BLUEPRINT_GRIP),
              0.4f);
    // An empty toe array has no last element to fall back on, so the figure is 0.
    EXPECT_EQ(
        ComputeSinglePerformance(Car("notoe"), PERFORMANCE_SIMPLE_FRONT_TOE_30_MPH, false, BLUEPRINT_GRIP),
        0.0f);
}

TEST_F(AbsolutePerformance, CarsThatFallShort) {
    AbsolutePerformanceStats slow;
    EXPECT_TRUE(slow.Fetch(Car("slow")));
    // The car passes 100 mph, so Fetch succeeds, but it never gets to 150. The table then holds 50
    // where the single query answers 0, which is why this type is not in the list of matching
    // figures above.
    EXPECT_EQ(slow.performanceTypeMap[PERFORMANCE_SIMPLE_TIME_70_TO_150_MPH], 50.0f);
    EXPECT_EQ(
        ComputeSinglePerformance(Car("slow"), PERFORMANCE_SIMPLE_TIME_70_TO_150_MPH, false, BLUEPRINT_GRIP),
        0.0f);
    EXPECT_NEAR(slow.performanceTypeMap[PERFORMANCE_SIMPLE_TOPSPEED], 120.0f, 3.0f);

    AbsolutePerformanceStats crawler;
    // A car that cannot reach 100 mph makes Fetch return false, yet the table is still filled as
    // far as the car can go.
    EXPECT_FALSE(crawler.Fetch(Car("crawler")));
    const float *f = crawler.performanceTypeMap;
    EXPECT_EQ(f[PERFORMANCE_SIMPLE_TIME_0_TO_100_MPH], 0.0f);
    EXPECT_GT(f[PERFORMANCE_SIMPLE_TOPSPEED], 0.0f);
    EXPECT_LT(f[PERFORMANCE_SIMPLE_TOPSPEED], 100.0f);
    EXPECT_GT(f[PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH], 0.0f) << "the other figures are filled";
    // Braking from 100 mph is worked out from that speed directly, so it has a distance even for a
    // car that cannot get there.
    EXPECT_GT(f[PERFORMANCE_SIMPLE_DISTANCE_100_TO_0_MPH], 0.0f);
    EXPECT_EQ(f[PERFORMANCE_SIMPLE_WEIGHT], 1400.0f);
}

TEST_F(AbsolutePerformance, LevelsOfFigures) {
    const Attrib::Gen::vehicle car = Car("base");
    // A level is the place of the figure in its range, not clamped: (250 - 100) / 100 = 1.5 and
    // (50 - 100) / 100 = -0.5. For times less is better, so the range runs backwards: (8 - 2) / (8
    // - 3) = 1.2. A range without width or a type without a range gives 0.
    struct Case {
        float figure;
        ePerformanceType type;
        float level;
    } cases[] = {
        {150.0f, PERFORMANCE_SIMPLE_TOPSPEED, 0.5f},       {250.0f, PERFORMANCE_SIMPLE_TOPSPEED, 1.5f},
        {50.0f, PERFORMANCE_SIMPLE_TOPSPEED, -0.5f},       {3.0f, PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH, 1.0f},
        {8.0f, PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH, 0.0f}, {2.0f, PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH, 1.2f},
        {1.0f, PERFORMANCE_SIMPLE_MAX_GS_30_MPH, 0.0f}, // a range of no width
        {1.0f, PERFORMANCE_SIMPLE_CASTER, 0.0f},        // no range
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(GetPerformanceLevelFromAbsolute(c.figure, c.type, BLUEPRINT_GRIP), c.level)
            << GetNameForPerformanceType(c.type) << " " << c.figure;
    const float top = ComputeSinglePerformance(car, PERFORMANCE_SIMPLE_TOPSPEED, false, BLUEPRINT_GRIP);
    // With true as the third argument the same figure comes back as its level.
    EXPECT_FLOAT_EQ(ComputeSinglePerformance(car, PERFORMANCE_SIMPLE_TOPSPEED, true, BLUEPRINT_GRIP),
                    (top - 100.0f) / 100.0f);
    EXPECT_EQ(ComputeSinglePerformance(car, PERFORMANCE_COMPLEX_SPEED_CHALLENGE, false, BLUEPRINT_GRIP),
              0.0f);
    EXPECT_EQ(ComputeSinglePerformance(car, PERFORMANCE_SIMPLE_TOPSPEED, true, BLUEPRINT_DRAG), 0.0f)
        << "no drag ranges";
}

// Data that divides by zero: no red line, wheels of no size, no mass, no
// torque curve. Every figure stays finite; what cannot move records nothing.
TEST_F(AbsolutePerformance, DegenerateCarsGiveFiniteFigures) {
    // A field name with no values after it leaves an empty array, as for TORQUE and GEAR_RATIO.
    // IDLE 6500 equals the red line, so the engine has no range of speeds between them.
    const char *const changes[] = {
        "RED_LINE 0\n",      "RIM_SIZE 0 0\nSECTION_WIDTH 0 0\n",
        "MASS 0\n",          "TORQUE\n",
        "IDLE 6500\n",       "TENSOR_SCALE 0 0 0 0\n",
        "Mu0\nGEAR_RATIO\n",
    };
    for (const char *c : changes) {
        // Each bad car gets a vault of its own, loaded beside the fixture's, which still supplies
        // the ranges for the levels asked for below.
        CountingGC gc;
        LoadedVault lv = Load("vault bad\n" + PhysicsTest::VehicleClasses() + TestCar("bad", c), gc);
        ASSERT_TRUE(lv.mOk) << c;
        {
            // This inner block ends before Unload(lv), so the stats and the car handles are gone
            // by the time the vault is.
            AbsolutePerformanceStats stats;
            stats.Fetch(Car("bad"));
            for (int t = PERFORMANCE_SIMPLE_START; t <= PERFORMANCE_SIMPLE_LAST; ++t) {
                // isfinite rejects both infinities and NaN, the two results a division by zero can
                // leave.
                EXPECT_TRUE(std::isfinite(stats.performanceTypeMap[t]))
                    << c << GetNameForPerformanceType(static_cast<ePerformanceType>(t));
                EXPECT_TRUE(std::isfinite(ComputeSinglePerformance(
                    Car("bad"), static_cast<ePerformanceType>(t), true, BLUEPRINT_GRIP)));
            }
        }
        Unload(lv);
    }
    // Without power the weight has no ratio to it.
    CountingGC gc;
    // The name "bad" can be used again because the loop unloaded its last vault.
    LoadedVault lv = Load("vault bad\n" + PhysicsTest::VehicleClasses() + TestCar("bad", "TORQUE\n"), gc);
    ASSERT_TRUE(lv.mOk);
    // The answer is 0 rather than 1400 divided by a power of 0.
    EXPECT_EQ(
        ComputeSinglePerformance(Car("bad"), PERFORMANCE_SIMPLE_WEIGHT_TO_POWER_RATIO, false, BLUEPRINT_GRIP),
        0.0f);
    AbsolutePerformanceStats stats;
    stats.Fetch(Car("bad"));
    EXPECT_EQ(stats.performanceTypeMap[PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH], 0.0f) << "no torque, no start";
    Unload(lv);
}

} // namespace
