// Performance levels of a car for a blueprint type: figures corrected by
// the reference cars' measured values, biased levels, tiers, and how far a
// car must be blended to meet a target.

#include "PhysicsTestSupport.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Physics/CorrectedPerformance.hpp"
#include "Physics/PerformanceTables.hpp"
#include "Physics/PhysicsUpgradesNew.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace Physics;
using namespace Physics::Info;
using PhysicsTest::TestCar;

namespace {

std::vector<std::string> gTexts;

void Collect(bool, const char *text) {
    gTexts.push_back(text);
}

// A car whose active physics is `active`, with the same stock and high-end
// cars for every blueprint type.
std::string Ride(const std::string &name, const std::string &active, const std::string &stock,
                 const std::string &high) {
    std::string s = "collection pvehicle " + name + "\nvehicle vehicle " + active;
    for (int i = 0; i < 4; ++i)
        s += " vehicle " + stock + " vehicle " + high;
    return s + "\n";
}

// The caster is read straight from the attributes, so with a range of 0 to
// 1 its level is the value itself; the grip merit function rates it alone.
const char *const kTables = R"(
collection performance_stats grip
blueprint 0
performanceRanges 20 0 1 1 3 8 10 100 200 11 1 1 36 0 1 37 0 1 38 0 1
collection performance_stats drift
blueprint 1
performanceRanges 20 0 1 36 0 1 37 0 1
collection performance_tiers grip
TierBoundaries 0.3 0.6
collection performance_merit_functions grip
ComplexPerformance 36
PerformanceWeights 20 0 1
collection performance_merit_functions drift
ComplexPerformance 37
PerformanceWeights 50 0 1 20 1 1
collection performance_merit_functions drag
ComplexPerformance 38
PerformanceWeights 20 0 0
)";

std::string Cars() {
    std::string s;
    for (const char *caster : {"0.29", "0.3", "0.34", "0.5", "0.6", "1", "1.4", "-0.3"})
        s += TestCar(std::string("c") + caster, std::string("CASTER ") + caster + "\n") +
             Ride(std::string("p") + caster, std::string("c") + caster, "stock", "high");
    s += TestCar("stock", "CASTER 0.2\nMeasuredPerformance 1 6\nPerformanceBias 20 0.1 36 0.2\n");
    s += TestCar("high", "CASTER 0.8\nMeasuredPerformance 1 4\nPerformanceBias 36 0.4\n");
    // Reference cars that rate alike but measured apart.
    s += TestCar("twin", "CASTER 0.2\nMeasuredPerformance 1 4\n");
    s += Ride("level", "c0.5", "stock", "twin");
    s += Ride("above", "c1", "stock", "high");
    s += Ride("same", "c0.5", "stock", "stock");
    // Types outside the tables, among good ones.
    s += TestCar("oddstock",
                 "CASTER 0.2\nMeasuredPerformance 99 5 1 6 4294967295 1\nPerformanceBias 77 0.1 20 0.05\n");
    s += TestCar("oddhigh", "CASTER 0.8\nMeasuredPerformance 99 3 1 4 4294967295 2\n");
    s += Ride("odd", "c0.5", "oddstock", "oddhigh");
    s += Ride("nophysics", "missing", "stock", "high");
    s += Ride("nowhere", "missing", "missing", "missing");
    return s;
}

class CorrectedPerformanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        gTexts.clear();
        mPrevious = SetConditionalPrintSink(Collect);
        mVault = Load("vault corrected\n" + PhysicsTest::VehicleClasses() + Cars() + kTables, mGC);
        ASSERT_TRUE(mVault.mOk);
        Init();
    }
    void TearDown() override {
        Unload(mVault);
        Init();
        SetConditionalPrintSink(mPrevious);
    }
    static Attrib::Gen::pvehicle Car(const char *name) {
        return Attrib::Gen::pvehicle(Attrib::StringToKey(name));
    }
    static float Level(const CorrectedPerformance &p, ePerformanceType t) {
        return p.performanceLevels.performanceTypeMap[t];
    }

    CountingGC mGC;
    LoadedVault mVault;
    ConditionalPrintSink mPrevious = nullptr;
};

TEST_F(CorrectedPerformanceTest, LevelsAreNotClampedAndDegenerateDataRatesZero) {
    const CorrectedPerformance beyond(Car("p1.4"), BLUEPRINT_GRIP);
    EXPECT_FLOAT_EQ(Level(beyond, PERFORMANCE_SIMPLE_CASTER), 1.4f) << "beyond the best end of its range";
    EXPECT_FLOAT_EQ(Level(beyond, PERFORMANCE_COMPLEX_GRIP), 1.4f)
        << "the merit function of the caster alone";
    EXPECT_FLOAT_EQ(Level(CorrectedPerformance(Car("p-0.3"), BLUEPRINT_GRIP), PERFORMANCE_SIMPLE_CASTER),
                    -0.3f);
    // The drift function skips type 50 and rates the caster inverted.
    EXPECT_FLOAT_EQ(Level(beyond, PERFORMANCE_COMPLEX_DRIFT), -0.4f);
    // A range of no width, a missing range and merit weights summing to 0.
    EXPECT_EQ(Level(beyond, PERFORMANCE_SIMPLE_MAX_GS_30_MPH), 0.0f);
    EXPECT_EQ(Level(beyond, PERFORMANCE_SIMPLE_WEIGHT), 0.0f);
    EXPECT_EQ(Level(beyond, PERFORMANCE_COMPLEX_DRAG), 0.0f);
    PerformanceLevels levels;
    levels.performanceTypeMap[PERFORMANCE_SIMPLE_CASTER] = 0.7f;
    EXPECT_EQ(ComputeComplexPerformance(PERFORMANCE_COMPLEX_DRAG, levels), 0.0f);
    EXPECT_FLOAT_EQ(ComputeComplexPerformance(PERFORMANCE_COMPLEX_GRIP, levels), 0.7f);
    EXPECT_EQ(ComputeComplexPerformance(PERFORMANCE_SIMPLE_CASTER, levels), 0.0f);
    // Another blueprint type has its own ranges; the car's figures stay.
    const CorrectedPerformance drift(Car("p1.4"), BLUEPRINT_DRIFT);
    EXPECT_EQ(drift.GetBluePrintType(), BLUEPRINT_DRIFT);
    EXPECT_EQ(Level(drift, PERFORMANCE_SIMPLE_TOPSPEED), 0.0f);
    EXPECT_EQ(drift.absolutePerformanceStats.performanceTypeMap[PERFORMANCE_SIMPLE_TOPSPEED],
              beyond.absolutePerformanceStats.performanceTypeMap[PERFORMANCE_SIMPLE_TOPSPEED]);
}

TEST_F(CorrectedPerformanceTest, FetchOfNoCollectionChangesNothing) {
    Performance p(BLUEPRINT_GRIP);
    p.absolutePerformanceStats.performanceTypeMap[PERFORMANCE_SIMPLE_CASTER] = 3.0f;
    p.performanceLevels.performanceTypeMap[PERFORMANCE_SIMPLE_CASTER] = 3.0f;
    EXPECT_FALSE(p.Fetch(Attrib::Gen::vehicle(static_cast<const Attrib::Collection *>(nullptr))));
    EXPECT_EQ(p.absolutePerformanceStats.performanceTypeMap[PERFORMANCE_SIMPLE_CASTER], 3.0f);
    EXPECT_EQ(p.performanceLevels.performanceTypeMap[PERFORMANCE_SIMPLE_CASTER], 3.0f);
    // A car without physics rates zero throughout.
    const CorrectedPerformance none(Car("nophysics"), BLUEPRINT_GRIP);
    EXPECT_EQ(none.absolutePerformanceStats.performanceTypeMap[PERFORMANCE_SIMPLE_TOPSPEED], 0.0f);
}

TEST_F(CorrectedPerformanceTest, TiersOfTheHeadlineAndOfOtherTypes) {
    struct Case {
        const char *car;
        ePerformanceType type;
        unsigned int tier;
    } cases[] = {
        {"p1.4", PERFORMANCE_SIMPLE_CASTER, 2u},  {"p-0.3", PERFORMANCE_SIMPLE_CASTER, 0u},
        {"p0.34", PERFORMANCE_SIMPLE_CASTER, 1u}, {"p0.3", PERFORMANCE_COMPLEX_GRIP, 1u},
        {"p0.6", PERFORMANCE_COMPLEX_GRIP, 2u},   {"p0.29", PERFORMANCE_COMPLEX_GRIP, 0u},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetTier(Car(c.car), c.type, BLUEPRINT_GRIP), c.tier) << c.car << " " << c.type;
    global_GroupDefinitionPerMode.erase(BLUEPRINT_GRIP);
    EXPECT_EQ(GetTier(Car("p0.29"), PERFORMANCE_COMPLEX_GRIP, BLUEPRINT_GRIP), 2u) << "no boundaries";
}

TEST_F(CorrectedPerformanceTest, MeasuredFiguresFollowTheHeadlineFromStockToHighEnd) {
    const CorrectedPerformance halfway(Car("p0.5"), BLUEPRINT_GRIP);
    const float *measuredStock = halfway.stockMeasuredPerformance.absolutePerformanceStats.performanceTypeMap;
    const float *measuredHigh =
        halfway.highendMeasuredPerformance.absolutePerformanceStats.performanceTypeMap;
    EXPECT_EQ(measuredStock[PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH], 6.0f);
    EXPECT_EQ(measuredHigh[PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH], 4.0f);
    EXPECT_FLOAT_EQ(halfway.stockMeasuredPerformance.performanceLevels.performanceTypeMap[1], 0.4f);
    EXPECT_FLOAT_EQ(halfway.absolutePerformanceStats.performanceTypeMap[PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH],
                    5.0f);
    EXPECT_FLOAT_EQ(Level(halfway, PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH), 0.6f);
    // Past the high-end car the progression stops at 1.
    const CorrectedPerformance above(Car("above"), BLUEPRINT_GRIP);
    EXPECT_FLOAT_EQ(above.absolutePerformanceStats.performanceTypeMap[PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH],
                    4.0f);
    // Compute on a record made for another blueprint type gives the same.
    CorrectedPerformance computed;
    computed.Compute(Car("p0.5"), BLUEPRINT_GRIP);
    EXPECT_EQ(std::vector<float>(computed.performanceLevels.performanceTypeMap,
                                 computed.performanceLevels.performanceTypeMap + NUMBER_PERFORMANCE),
              std::vector<float>(halfway.performanceLevels.performanceTypeMap,
                                 halfway.performanceLevels.performanceTypeMap + NUMBER_PERFORMANCE));
}

TEST_F(CorrectedPerformanceTest, ReferenceCarsThatRateAlikeGiveNoProgression) {
    // The car is ahead of both: without a span the stock measurement holds.
    const CorrectedPerformance p(Car("level"), BLUEPRINT_GRIP);
    EXPECT_EQ(p.absolutePerformanceStats.performanceTypeMap[PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH], 6.0f);
    EXPECT_FLOAT_EQ(Level(p, PERFORMANCE_SIMPLE_CASTER), 0.5f);
}

TEST_F(CorrectedPerformanceTest, TypesOutsideTheTablesAreSkippedWithADiagnostic) {
    const CorrectedPerformance odd(Car("odd"), BLUEPRINT_GRIP);
    // The good element between the bad ones still counts.
    EXPECT_FLOAT_EQ(odd.stockMeasuredPerformance.absolutePerformanceStats.performanceTypeMap[1], 6.0f);
    EXPECT_FLOAT_EQ(odd.highendMeasuredPerformance.absolutePerformanceStats.performanceTypeMap[1], 4.0f);
    EXPECT_FLOAT_EQ(odd.absolutePerformanceStats.performanceTypeMap[1], 5.0f);
    const BiasedCorrectedPerformance biased(odd, Car("odd"));
    EXPECT_FLOAT_EQ(Level(biased, PERFORMANCE_SIMPLE_CASTER), 0.55f);
    auto mentions = [](const char *what) {
        int n = 0;
        for (const std::string &t : gTexts)
            n += t.find(what) != std::string::npos && t.find("not one of 0 to 46") != std::string::npos;
        return n;
    };
    EXPECT_GT(mentions("MeasuredPerformance lists performance type 99"), 0);
    EXPECT_GT(mentions("MeasuredPerformance lists performance type -1"), 0);
    EXPECT_GT(mentions("PerformanceBias lists performance type 77"), 0);
    EXPECT_GT(mentions("PerformanceWeights lists performance type 50"), 0);
}

TEST_F(CorrectedPerformanceTest, BiasShiftsTheThreeLevels) {
    const Attrib::Gen::pvehicle car = Car("p0.5");
    const CorrectedPerformance plain(car, BLUEPRINT_GRIP);
    const BiasedCorrectedPerformance biased(car, BLUEPRINT_GRIP);
    auto stock = [](const CorrectedPerformance &p, int t) {
        return p.stockMeasuredPerformance.performanceLevels.performanceTypeMap[t];
    };
    auto high = [](const CorrectedPerformance &p, int t) {
        return p.highendMeasuredPerformance.performanceLevels.performanceTypeMap[t];
    };
    // The high-end car lists no caster bias: the stock one moves all three.
    EXPECT_FLOAT_EQ(Level(biased, PERFORMANCE_SIMPLE_CASTER), Level(plain, PERFORMANCE_SIMPLE_CASTER) + 0.1f);
    EXPECT_FLOAT_EQ(stock(biased, PERFORMANCE_SIMPLE_CASTER), stock(plain, PERFORMANCE_SIMPLE_CASTER) + 0.1f);
    EXPECT_FLOAT_EQ(high(biased, PERFORMANCE_SIMPLE_CASTER), high(plain, PERFORMANCE_SIMPLE_CASTER) + 0.1f);
    // Halfway between the reference cars: half of each bias.
    EXPECT_FLOAT_EQ(Level(biased, PERFORMANCE_COMPLEX_GRIP), Level(plain, PERFORMANCE_COMPLEX_GRIP) + 0.3f);
    EXPECT_FLOAT_EQ(stock(biased, PERFORMANCE_COMPLEX_GRIP), stock(plain, PERFORMANCE_COMPLEX_GRIP) + 0.2f);
    EXPECT_FLOAT_EQ(high(biased, PERFORMANCE_COMPLEX_GRIP), high(plain, PERFORMANCE_COMPLEX_GRIP) + 0.4f);
    // Figures stay; a biased record built from the plain one is the same.
    EXPECT_EQ(biased.absolutePerformanceStats.performanceTypeMap[PERFORMANCE_SIMPLE_CASTER],
              plain.absolutePerformanceStats.performanceTypeMap[PERFORMANCE_SIMPLE_CASTER]);
    const BiasedCorrectedPerformance fromPlain(plain, car);
    EXPECT_EQ(Level(fromPlain, PERFORMANCE_COMPLEX_GRIP), Level(biased, PERFORMANCE_COMPLEX_GRIP));
    // Recomputed through the base class, a biased record is biased once.
    std::unique_ptr<CorrectedPerformance> held =
        std::make_unique<BiasedCorrectedPerformance>(car, BLUEPRINT_GRIP);
    held->Compute(car, BLUEPRINT_GRIP);
    EXPECT_EQ(Level(*held, PERFORMANCE_COMPLEX_GRIP), Level(biased, PERFORMANCE_COMPLEX_GRIP));
    EXPECT_TRUE(std::has_virtual_destructor_v<CorrectedPerformance>) << "held and freed through the base";
}

TEST_F(CorrectedPerformanceTest, BlendingToMatchATarget) {
    struct Case {
        const char *car;
        ePerformanceType type;
        bool isLevel;
        float value;
        float blend;
    } cases[] = {
        {"p0.5", PERFORMANCE_SIMPLE_CASTER, true, 0.5f, 0.5f},
        {"p0.5", PERFORMANCE_SIMPLE_CASTER, true, 1.1f, 1.5f}, // not clamped
        {"p0.5", PERFORMANCE_SIMPLE_CASTER, false, 0.35f, 0.25f},
        // A time: 4.5 s is level 0.7, three quarters of the way from the
        // stock car's 6 s (0.4) to the high-end car's 4 s (0.8).
        {"p0.5", PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH, false, 4.5f, 0.75f},
        {"p0.5", PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH, true, 0.5f, 0.25f},
        {"same", PERFORMANCE_SIMPLE_CASTER, true, 0.7f, 0.0f}, // the reference cars rate alike
        {"p0.5", static_cast<ePerformanceType>(99), true, 0.7f, 0.0f},
    };
    for (const Case &c : cases) {
        const PerformanceMatching m{c.type, c.isLevel ? 1u : 0u, c.value};
        EXPECT_NEAR(GetPerformanceBlendingToMatch(Car(c.car), m, BLUEPRINT_GRIP), c.blend, 1e-5f)
            << c.car << " " << c.type << " " << c.value;
    }
}

} // namespace

namespace {

// The reference records' levels, open to the test.
class OpenPerformance : public CorrectedPerformance {
public:
    using CorrectedPerformance::CorrectedPerformance;
    using CorrectedPerformance::highendFastPerformance;
    using CorrectedPerformance::stockFastPerformance;
};

// Computed again for a car with neither reference cars nor physics, a record
// keeps its reference figures and rates them for the new blueprint type, as
// setting the type does.
TEST_F(CorrectedPerformanceTest, AReferenceCarNotFoundLeavesItsFiguresRatedForTheNewType) {
    OpenPerformance p(Car("p0.5"), BLUEPRINT_GRIP);
    const Performance stock = p.stockFastPerformance, high = p.highendFastPerformance;
    ASSERT_NE(stock.absolutePerformanceStats.performanceTypeMap[PERFORMANCE_SIMPLE_CASTER],
              high.absolutePerformanceStats.performanceTypeMap[PERFORMANCE_SIMPLE_CASTER]);
    p.Compute(Car("nowhere"), BLUEPRINT_DRIFT);
    for (const auto &[got, before] : {std::pair{&p.stockFastPerformance, &stock},
                                      std::pair{&p.highendFastPerformance, &high}}) {
        Performance want = *before;
        want.SetBluePrintType(BLUEPRINT_DRIFT);
        for (int t = PERFORMANCE_START; t <= PERFORMANCE_LAST; ++t) {
            EXPECT_EQ(got->absolutePerformanceStats.performanceTypeMap[t],
                      before->absolutePerformanceStats.performanceTypeMap[t])
                << t;
            EXPECT_EQ(got->performanceLevels.performanceTypeMap[t], want.performanceLevels.performanceTypeMap[t])
                << t;
        }
    }
    // The drift ranges rate some figures otherwise: the levels did change.
    int changed = 0;
    for (int t = PERFORMANCE_START; t <= PERFORMANCE_LAST; ++t)
        changed += p.stockFastPerformance.performanceLevels.performanceTypeMap[t] !=
                   stock.performanceLevels.performanceTypeMap[t];
    EXPECT_GT(changed, 0);
}

} // namespace
