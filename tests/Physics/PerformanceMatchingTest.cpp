// Matching an opponent's car to a target performance, comparing the upgraded
// cars of two rides, and the performance bars of a ride's parts.

#include "PhysicsTestSupport.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Generated/AttribSys/forced_induction.hpp"
#include "Generated/AttribSys/nos.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Physics/CorrectedPerformance.hpp"
#include "Physics/PerformanceMatching.hpp"
#include "Physics/PerformanceTables.hpp"
#include "Physics/PhysicsUpgradesNew.hpp"
#include "World/RideInfo.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Refactor::Physics::Upgrades;
using namespace Physics;
using Attrib::StringToKey;
using Attrib::Gen::pvehicle;
using Attrib::Gen::vehicle;
using Physics::Info::CorrectedPerformance;
using Physics::Info::PerformanceMatching;
using PhysicsTest::TestCar;

namespace {

// Runs the matching code against a small vault written as text. Each ride lists an active car
// followed by stock and high-end references, and MatchPerformance must put a car that meets a
// target into slot 0 of the ride instance it is given. The fixture loads the text, rebuilds the
// global performance tables from it and afterwards checks that the memory figure is back where it
// was and the loaded data is unchanged. Warnings go through the print sink into gTexts, which
// tests clear before they count.
std::vector<std::string> gTexts;

void Collect(bool, const char *text) {
    gTexts.push_back(text);
}

// Slot 0 is the active car; then come four pairs, stock in the odd slots 1 to 7 and high-end in
// the even slots 2 to 8, nine references in all.
std::string Ride(const std::string &name, const std::string &active, const std::string &stock,
                 const std::string &high) {
    std::string s = "collection pvehicle " + name + "\nvehicle vehicle " + active;
    for (int i = 0; i < 4; ++i)
        s += " vehicle " + stock + " vehicle " + high;
    return s + "\n";
}

// The caster blends in a straight line and is the headline (grip) alone;
// weight over power does not.
const char *const kTables = R"(
collection performance_stats grip
blueprint 0
performanceRanges 20 0 1 35 1 6 0 5 20 34 800 1600 36 0 1
collection performance_merit_functions grip
ComplexPerformance 36
PerformanceWeights 20 0 1
collection nos shot
NOS_CAPACITY 5
collection physics_upgrade_set mass
PhysicsUpgrades vehicle MASS 0 -1 1
collection part_physics lighter
UpgradeDescriptions physics_upgrade_set mass 1
InfluenceOnFEPerformanceBars 41 0.5 44 0.1
collection part_physics stronger
InfluenceOnFEPerformanceBars 41 0.3
collection car_part lighter
physics part_physics lighter
collection car_part stronger
physics part_physics stronger
collection car_part empty
physics part_physics nothing
collection pvehicle 0x35138539
vehicle vehicle stock vehicle stock vehicle high
)";

// Stock and high-end casters are 0.2 and 0.8 while the active car has 0.5, so a caster read from a
// blend shows the weight used and that the active car's own figure played no part. "holes" names a
// car that has no collection, and "bare" has no reference cars at all.
std::string Cars() {
    return TestCar("stock", "CASTER 0.2\n") +
           TestCar("high", "CASTER 0.8\nMASS 1000\nTORQUE 1000 7000 0 600 2 0 1 0.75 0.75 0 0\n") +
           TestCar("mild", "CASTER 0.8\nMASS 1350\nTORQUE 1000 7000 0 420 2 0 1 0.75 0.75 0 0\n") +
           TestCar("active", "CASTER 0.5\nNOS nos shot\n") + Ride("strong", "active", "stock", "high") +
           Ride("gentle", "active", "stock", "mild") + Ride("holes", "active", "missing", "high") +
           "collection pvehicle bare\nvehicle vehicle active\n";
}

class PerformanceMatchingTest : public ::testing::Test {
protected:
    void SetUp() override {
        gTexts.clear();
        mPrevious = SetConditionalPrintSink(Collect);
        ASSERT_TRUE(mVault.Load("vault matching\n" + PhysicsTest::VehicleClasses() + Cars() + kTables, mGC));
        ::Physics::Info::Init();
        // Room is reserved before the memory figure is read, so whatever the reservation takes
        // belongs to the baseline that TearDown compares with.
        for (Attrib::Key cls : {vehicle::ClassKey(), pvehicle::ClassKey(), Attrib::Gen::nos::ClassKey(),
                                Attrib::Gen::forced_induction::ClassKey()})
            Attrib::Database::Get().GetClass(cls)->Reserve(16);
        mMemory = Attrib::gCurrMemory;
    }
    // Garbage is collected before the memory check, because collections dropped by the test are
    // freed there. Init runs after the unload so that the global tables don't keep ranges from
    // this vault, and the sink is put back last.
    void TearDown() override {
        Attrib::Database::Get().CollectGarbage();
        EXPECT_EQ(Attrib::gCurrMemory, mMemory) << "what the operations made is freed";
        EXPECT_TRUE(mVault.Unchanged()) << "nothing is written into the loaded data";
        Unload(mVault.lv);
        ::Physics::Info::Init();
        SetConditionalPrintSink(mPrevious);
    }
    static pvehicle Car(const char *name) { return pvehicle(StringToKey(name)); }
    static vehicle Physics(const char *name) { return vehicle(StringToKey(name)); }
    static vehicle Active(const pvehicle &car) { return vehicle(car.vehicle(0)); }
    // Measures the car afresh on each call, so after MatchPerformance it gives the level of the
    // new car in slot 0.
    static float Level(const pvehicle &car, ePerformanceType t) {
        return CorrectedPerformance(car, BLUEPRINT_GRIP).performanceLevels.performanceTypeMap[t];
    }
    static DBCarPart Part(const char *name, uint16_t kit = 0) {
        DBCarPart p{};
        p.isValid = 1;
        p.kitNum = kit;
        p.partAttributes.set(const_cast<Attrib::Collection *>(
            Attrib::FindCollection(StringToKey("car_part"), StringToKey(name))));
        return p;
    }

    CountingGC mGC;
    PhysicsTest::KeptVault mVault;
    int64_t mMemory = 0;
    ConditionalPrintSink mPrevious = nullptr;
};

TEST_F(PerformanceMatchingTest, AnEstimateBeyondTheHighEndCarGivesTheHighEndCar) {
    pvehicle car = Car("strong");
    // Level 0.98 is 1.3 of the way from the stock car (0.2) to the high-end car (0.8).
    ASSERT_TRUE(
        MatchPerformance(car, PerformanceMatching{PERFORMANCE_SIMPLE_CASTER, 1, 0.98f}, BLUEPRINT_GRIP));
    EXPECT_TRUE(car.IsDynamic());
    // Comparing collection pointers shows that the ride refers to the high-end car itself, not to
    // a blend with equal values.
    EXPECT_EQ(Active(car).GetConstCollection(), Physics("high").GetConstCollection());
    EXPECT_EQ(Car("strong").vehicle(0).GetCollectionKey(), StringToKey("active")) << "the stored car stays";
    // Level -0.5 is (-0.5 - 0.2) / 0.6, about -1.17 of the way, so the weight stops at the stock
    // end.
    pvehicle below = Car("strong");
    ASSERT_TRUE(
        MatchPerformance(below, PerformanceMatching{PERFORMANCE_SIMPLE_CASTER, 1, -0.5f}, BLUEPRINT_GRIP));
    EXPECT_EQ(Active(below).GetConstCollection(), Physics("stock").GetConstCollection());
}

TEST_F(PerformanceMatchingTest, AFirstBlendWithinOnePercentIsKept) {
    // Weight over power of a blend toward a high-end car not far off is
    // nearly straight: the estimate stands, as the caster, blended in a
    // straight line, shows.
    pvehicle car = Car("gentle");
    const CorrectedPerformance before(car, BLUEPRINT_GRIP);
    const float s = before.stockMeasuredPerformance.performanceLevels.performanceTypeMap[35];
    const float h = before.highendMeasuredPerformance.performanceLevels.performanceTypeMap[35];
    // The middle member tells how to read the value: 1 for a level, as here, 0 for an absolute
    // figure. A target 0.4 of the way from stock to high-end makes the first estimate 0.4.
    const PerformanceMatching m{PERFORMANCE_SIMPLE_WEIGHT_TO_POWER_RATIO, 1, s + 0.4f * (h - s)};
    ASSERT_TRUE(MatchPerformance(car, m, BLUEPRINT_GRIP));
    const float level = Level(car, PERFORMANCE_SIMPLE_WEIGHT_TO_POWER_RATIO);
    EXPECT_NEAR(level, m.performanceValue, 0.01f * m.performanceValue);
    EXPECT_NE(level, m.performanceValue) << "not straight, so not met exactly";
    // The caster reveals the weight: 0.2 + 0.4 * 0.6 = 0.44. Had a correction followed the
    // estimate, the caster would have moved away from this.
    EXPECT_FLOAT_EQ(Active(car).CASTER(), 0.2f + 0.4f * 0.6f);
}

TEST_F(PerformanceMatchingTest, AbsoluteTargetsAreCorrectedOnTheLevelScale) {
    for (ePerformanceType t :
         {PERFORMANCE_SIMPLE_WEIGHT_TO_POWER_RATIO, PERFORMANCE_SIMPLE_TIME_0_TO_100_MPH}) {
        pvehicle car = Car("strong");
        const CorrectedPerformance before(car, BLUEPRINT_GRIP);
        const float s = before.stockMeasuredPerformance.absolutePerformanceStats.performanceTypeMap[t];
        const float h = before.highendMeasuredPerformance.absolutePerformanceStats.performanceTypeMap[t];
        ASSERT_GT(s, h) << "a smaller-is-better figure";
        const PerformanceMatching m{t, 0, 0.5f * (s + h)};
        // The target is absolute but the miss is measured in levels, so it is converted once here.
        const float target =
            ::Physics::Info::GetPerformanceLevelFromAbsolute(m.performanceValue, t, BLUEPRINT_GRIP);
        // What the estimate alone gives.
        const float w = ::Physics::Info::GetPerformanceBlendingToMatch(car, m, BLUEPRINT_GRIP);
        // The target is the midpoint of the two absolute figures, hence a weight of one half.
        EXPECT_NEAR(w, 0.5f, 1e-5f) << t;
        pvehicle estimate = Car("strong");
        {
            const vehicle blend =
                DoPerformanceMatching(Active(estimate), Physics("stock"), Physics("high"), w);
            // Rebuilds by hand the ride that the estimate alone would give. The instance gets a
            // collection of its own, so the stored ride is not written to.
            estimate.Modify(estimate.GenerateUniqueKey("estimate"), 0);
            estimate.Add(pvehicle::vehicle_Key(), 9);
            for (unsigned int i = 0; i < 9; ++i)
                estimate.Set_vehicle(i, Car("strong").vehicle(i));
            Attrib::RefSpec r(vehicle::ClassKey(), Attrib::GetCollectionKey(blend.GetConstCollection()));
            r.GetCollection();
            // Slot 0 is set after the loop, which copies all nine stored references; the other way
            // round, the active car would replace the blend.
            estimate.Set_vehicle(0, r);
        }
        const float missed = std::fabs(Level(estimate, t) - target);
        // Guards the check below: a miss within one percent would be kept as it is, and there
        // would be no correction to measure.
        ASSERT_GT(missed, 0.01f * target) << t << ": the estimate alone is off";
        ASSERT_TRUE(MatchPerformance(car, m, BLUEPRINT_GRIP));
        EXPECT_LT(std::fabs(Level(car, t) - target), 0.5f * missed) << t;
    }
}

TEST_F(PerformanceMatchingTest, WeightsZeroAndOneShareTheReferenceCars) {
    const vehicle active = Physics("active");
    const vehicle stock = DoPerformanceMatching(active, Physics("stock"), Physics("high"), 0.0f);
    const vehicle high = DoPerformanceMatching(active, Physics("stock"), Physics("high"), 1.0f);
    EXPECT_EQ(stock.GetConstCollection(), Physics("stock").GetConstCollection());
    EXPECT_EQ(high.GetConstCollection(), Physics("high").GetConstCollection());
    EXPECT_EQ(stock.Num_NOS(), 0u) << "without the active car's references";
    // A quarter of the way gives 0.2 + 0.25 * 0.6 = 0.35. Numbers come from the two reference
    // cars, references such as nitrous from the active one.
    const vehicle between = DoPerformanceMatching(active, Physics("stock"), Physics("high"), 0.25f);
    EXPECT_TRUE(between.IsDynamic());
    EXPECT_FLOAT_EQ(between.CASTER(), 0.35f);
    ASSERT_EQ(between.Num_NOS(), 1u) << "the active car's nitrous";
    EXPECT_EQ(between.NOS(0).GetCollectionKey(), StringToKey("shot"));
}

TEST_F(PerformanceMatchingTest, CarsWithoutReferenceCarsAreLeftAlone) {
    for (const char *name : {"holes", "bare"}) {
        gTexts.clear();
        pvehicle car = Car(name);
        EXPECT_FALSE(
            MatchPerformance(car, PerformanceMatching{PERFORMANCE_SIMPLE_CASTER, 1, 0.5f}, BLUEPRINT_GRIP));
        EXPECT_FALSE(car.IsDynamic()) << name;
        EXPECT_EQ(gTexts.size(), 1u) << name;
        EXPECT_EQ(
            gTexts[0].rfind("UPGRADE WARNING (Physics::Upgrades::MatchPerformance) the pvehicle does not", 0),
            0u);
    }
    pvehicle none(static_cast<const Attrib::Collection *>(nullptr));
    EXPECT_FALSE(
        MatchPerformance(none, PerformanceMatching{PERFORMANCE_SIMPLE_CASTER, 1, 0.5f}, BLUEPRINT_GRIP));
    // A target of a type outside the tables is refused.
    gTexts.clear();
    // This ride has all its reference cars, so the type alone is the reason for the refusal.
    pvehicle odd = Car("strong");
    EXPECT_FALSE(MatchPerformance(odd, PerformanceMatching{static_cast<ePerformanceType>(99), 1, 0.5f},
                                  BLUEPRINT_GRIP));
    EXPECT_FALSE(odd.IsDynamic());
    ASSERT_EQ(gTexts.size(), 1u);
    EXPECT_NE(gTexts[0].find("performance type 99 is not one of 0 to 46"), std::string::npos) << gTexts[0];
}

TEST_F(PerformanceMatchingTest, ACorrectionKeepsTheEstimateAtAnEnd) {
    // The corrected weight lies on a straight line through the level reached and one end. Too
    // high, 0.6 for 0.5, it is drawn toward stock: 0.5 * 0.5 / 0.6 = 0.417. Too low, 0.4 for 0.5,
    // it moves toward high-end: 0.5 + 0.1 / 0.6 * 0.5 = 0.583. In the last three rows the level
    // reached is at or beyond the end it would move toward, so that line has no usable length and
    // the weight stays.
    struct Case {
        float w, S, H, V, T, corrected;
    } cases[] = {
        {0.5f, 0.0f, 1.0f, 0.6f, 0.5f, 0.5f * 0.5f / 0.6f},
        {0.5f, 0.0f, 1.0f, 0.4f, 0.5f, 0.5f + 0.1f / 0.6f * 0.5f},
        {0.5f, 0.0f, 1.0f, 1.0f, 1.2f, 0.5f}, // at the high end, below the target
        {0.5f, 0.2f, 1.0f, 0.2f, 0.1f, 0.5f}, // at the stock end, above the target
        {0.5f, 0.2f, 1.0f, 0.1f, 0.05f, 0.5f},
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(CorrectBlending(c.w, c.S, c.H, c.V, c.T), c.corrected) << c.V << " " << c.T;
}

TEST_F(PerformanceMatchingTest, ComparingRides) {
    RideInfo plain, lighter;
    const DBCarPart part = Part("lighter");
    lighter.SetCarPart(124, &part);
    // The keys choose the types to compare; the sevens show that old values are overwritten, not
    // added to.
    ComparisonMap gains{{PERFORMANCE_SIMPLE_WEIGHT, 7.0f}, {PERFORMANCE_SIMPLE_CASTER, 7.0f}};
    CompareRideInfos(lighter, lighter, gains);
    EXPECT_EQ(gains, (ComparisonMap{{PERFORMANCE_SIMPLE_WEIGHT, 0.0f}, {PERFORMANCE_SIMPLE_CASTER, 0.0f}}));
    CompareRideInfos(lighter, plain, gains);
    // The result is the first ride minus the second, so a lighter first ride gives a negative
    // gain.
    EXPECT_FLOAT_EQ(gains[PERFORMANCE_SIMPLE_WEIGHT], 1000.0f - 1400.0f) << "raw figures";
    EXPECT_EQ(gains[PERFORMANCE_SIMPLE_CASTER], 0.0f);
    EXPECT_EQ(gains.size(), 2u);
}

TEST_F(PerformanceMatchingTest, PerformanceBars) {
    RideInfo ride;
    const DBCarPart a = Part("lighter"), b = Part("stronger"), beyond = Part("stronger", 1),
                    empty = Part("empty");
    ride.SetCarPart(124, &a);
    ride.SetCarPart(125, &b);
    ride.SetCarPart(126, &beyond);
    ride.SetCarPart(127, &empty);
    ComparisonMap bars{{PERFORMANCE_SIMPLE_WEIGHT, 1.0f}};
    GetPerformanceBarsModifiers(ride, bars);
    ASSERT_EQ(bars.size(), 2u) << "cleared first; a type no part names is absent";
    // The influences 0.5 and 0.3 are summed before the clamp: 0.8 gives 0.858. Counting the kit 1
    // part as well would make 1.1 and a bar above 0.95.
    EXPECT_NEAR(bars[PERFORMANCE_COMPLEX_POWER], 0.858f, 5e-4f);
    EXPECT_FLOAT_EQ(bars[PERFORMANCE_COMPLEX_HANDLING], Refactor::SmoothClamp(0.1f));
    ASSERT_EQ(gTexts.size(), 1u);
    EXPECT_EQ(gTexts[0].rfind("UPGRADE WARNING : The part in slot", 0), 0u) << gTexts[0];
    // The expected figures fit 1 - exp(-(x + x^2 + x^3)): for 0.5 the exponent is 0.875 and the
    // result 0.583. Positive sums approach 1, but negative ones have no floor: -1 gives 1 - e =
    // -1.718.
    struct Case {
        float x, y;
    } clamps[] = {{0.0f, 0.0f},     {0.25f, 0.280f},  {0.5f, 0.583f},  {1.0f, 0.950f},
                  {2.0f, 0.99999f}, {-0.5f, -0.455f}, {-1.0f, -1.718f}};
    for (const Case &c : clamps)
        EXPECT_NEAR(Refactor::SmoothClamp(c.x), c.y, 1e-3f) << c.x;
}

} // namespace
