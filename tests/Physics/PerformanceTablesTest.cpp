// The performance vocabulary and the two tables loaded from the database.

#include "PhysicsTestSupport.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Generated/AttribSys/performance_stats.hpp"
#include "Physics/PerformanceTables.hpp"

#include <gtest/gtest.h>
#include <set>
#include <string>

using namespace Physics;

namespace {

// Checks the fixed vocabulary of performance types first, then the range and tier tables that
// Info::Init builds from the loaded database. Those tables are global, so the fixture calls Init
// after every load, and again after the final unload to leave them empty for the next test. The
// table tests write small vaults whose collections overlap, fall short or are absent, and read
// back which value won or what stands in for a missing one.
TEST(PerformanceTypes, NamesAndDirections) {
    // The type is a plain int so that values outside the enumeration can be tried. DRAG appears
    // twice, as simple type 16 and complex type 38, so a name alone does not identify a type.
    struct Case {
        int type;
        const char *name;
    } cases[] = {{0, "TIME_0_TO_100_MPH"},
                 {9, "TIME_60_FEET"},
                 {14, "MIN_TIME_CORNER_200M_40M_300M"},
                 {16, "DRAG"},
                 {35, "WEIGHT_TO_POWER_RATIO"},
                 {36, "GRIP"},
                 {38, "DRAG"},
                 {40, "SPEED_CHALLENGE"},
                 {46, "STABILITY"},
                 {47, "UNKNOWN"},
                 {-1, "UNKNOWN"},
                 {1000, "UNKNOWN"}};
    for (const Case &c : cases)
        EXPECT_STREQ(GetNameForPerformanceType(static_cast<ePerformanceType>(c.type)), c.name) << c.type;
    // Times, distances and weights are better when smaller; all else when bigger.
    const std::set<int> smaller = {0, 1, 2, 3, 4, 5, 6, 7, 9, 14, 16, 34, 35};
    for (int t = PERFORMANCE_START; t <= PERFORMANCE_LAST; ++t)
        EXPECT_EQ(DirectionOfPerformance[t], smaller.count(t) ? SMALLER_IS_BETTER : BIGGER_IS_BETTER) << t;
    // Simple types end with weight over power and complex ones with stability, the last of all. A
    // type added at either end has to be reflected here and in the directions above.
    EXPECT_EQ(NUMBER_PERFORMANCE_SIMPLE + NUMBER_PERFORMANCE_COMPLEX, NUMBER_PERFORMANCE);
    EXPECT_EQ(PERFORMANCE_COMPLEX_STABILITY, PERFORMANCE_LAST);
    EXPECT_EQ(PERFORMANCE_SIMPLE_WEIGHT_TO_POWER_RATIO, PERFORMANCE_SIMPLE_LAST);
}

TEST(PerformanceTypes, HeadlineTypeOfEachBlueprint) {
    // Blueprints outside the four known ones, such as 7 and -1, fall back to the grip headline.
    struct Case {
        int blueprint;
        ePerformanceType headline;
    } cases[] = {{BLUEPRINT_GRIP, PERFORMANCE_COMPLEX_GRIP},
                 {BLUEPRINT_DRIFT, PERFORMANCE_COMPLEX_DRIFT},
                 {BLUEPRINT_DRAG, PERFORMANCE_COMPLEX_DRAG},
                 {BLUEPRINT_SPEED_CHALLENGE, PERFORMANCE_COMPLEX_SPEED_CHALLENGE},
                 {7, PERFORMANCE_COMPLEX_GRIP},
                 {-1, PERFORMANCE_COMPLEX_GRIP}};
    for (const Case &c : cases)
        EXPECT_EQ(
            Info::GetPerformanceTypeAssociatedWithBluePrintType(static_cast<BluePrintType>(c.blueprint)),
            c.headline)
            << c.blueprint;
}

class PerformanceTables : public ::testing::Test {
protected:
    void TearDown() override {
        Unload(mVault);
        Info::Init(); // no database: empty range tables again
    }
    // Init must follow the load, since it reads the collections just loaded. A failed ASSERT here
    // leaves this helper only; the calling test goes on.
    void LoadTables(const std::string &collections) {
        mVault = Load("vault p\n" + PhysicsTest::VehicleClasses() + collections, mGC);
        ASSERT_TRUE(mVault.mOk);
        Info::Init();
    }

    CountingGC mGC;
    LoadedVault mVault;
};

// Two collections give a range for (drift, top speed); the one the database
// walks to later wins, whichever that is.
TEST_F(PerformanceTables, LaterRangeWinsAndOnlyTwoTiersAreKept) {
    LoadTables(R"(
collection performance_stats drift_a
blueprint 1
performanceRanges 10 100 200 0 5 15
collection performance_stats drift_b
blueprint 1
performanceRanges 10 120 240
collection performance_stats grip
blueprint 0
performanceRanges 10 130 230 10 140 250
collection performance_tiers grip
TierBoundaries 0.3 0.6 0.9
collection performance_tiers drag
TierBoundaries 0.5
)");
    const Attrib::Class *cls = Attrib::Database::Get().GetClass(Attrib::Gen::performance_stats::ClassKey());
    ASSERT_NE(cls, nullptr);
    Attrib::Key last = 0;
    // Repeats the database's own walk to learn which drift collection comes last, so the test
    // doesn't depend on the order of the keys. If drift_a is last the minimum is 100, otherwise
    // 120.
    for (Attrib::Key k = cls->GetFirstCollection(); k; k = cls->GetNextCollection(k))
        if (k == Attrib::StringToKey("drift_a") || k == Attrib::StringToKey("drift_b"))
            last = k;
    const float later = last == Attrib::StringToKey("drift_a") ? 100.0f : 120.0f;
    PerformanceRange top = Info::GetPerformanceRange(BLUEPRINT_DRIFT, PERFORMANCE_SIMPLE_TOPSPEED);
    EXPECT_EQ(top.minValue, later);
    // Within one collection the later element wins too.
    top = Info::GetPerformanceRange(BLUEPRINT_GRIP, PERFORMANCE_SIMPLE_TOPSPEED);
    EXPECT_EQ(top.minValue, 140.0f);
    EXPECT_EQ(top.maxValue, 250.0f);
    // Only drift_a gives this range, and it survives even when drift_b wins the top speed:
    // collections are merged type by type, not replaced whole.
    const PerformanceRange sixty =
        Info::GetPerformanceRange(BLUEPRINT_DRIFT, PERFORMANCE_SIMPLE_TIME_0_TO_100_MPH);
    EXPECT_EQ(sixty.minValue, 5.0f);
    EXPECT_EQ(sixty.maxValue, 15.0f);
    const PerformanceRange none = Info::GetPerformanceRange(BLUEPRINT_DRAG, PERFORMANCE_SIMPLE_TOPSPEED);
    EXPECT_EQ(none.minValue, 0.0f);
    EXPECT_EQ(none.maxValue, 0.0f);
    // Asked after the lookup above, this also shows that reading an absent range adds no entry for
    // its blueprint.
    EXPECT_EQ(ThePerformanceRangeMap.count(BLUEPRINT_DRAG), 0u) << "no collection names drag";

    // Every blueprint gets an entry, though only two tier collections were loaded.
    ASSERT_EQ(global_GroupDefinitionPerMode.size(), 4u);
    const std::map<unsigned int, float> grip = global_GroupDefinitionPerMode[BLUEPRINT_GRIP];
    // The third boundary, 0.9, is dropped.
    EXPECT_EQ(grip, (std::map<unsigned int, float>{{0, 0.3f}, {1, 0.6f}}));
    const std::map<unsigned int, float> drag = global_GroupDefinitionPerMode[BLUEPRINT_DRAG];
    EXPECT_EQ(drag, (std::map<unsigned int, float>{{0, 0.5f}, {1, 0.0f}})) << "a missing element reads 0";
    const std::map<unsigned int, float> drift = global_GroupDefinitionPerMode[BLUEPRINT_DRIFT];
    EXPECT_EQ(drift, (std::map<unsigned int, float>{{0, 0.0f}, {1, 0.0f}})) << "no collection: 0 and 0";
}

TEST_F(PerformanceTables, ASecondDatabaseStartsFromEmptyTables) {
    LoadTables(R"(
collection performance_stats grip
blueprint 0
performanceRanges 10 130 230
)");
    EXPECT_EQ(ThePerformanceRangeMap.size(), 1u);
    Unload(mVault);
    // This vault has no ranges and no Init ran after the unload, so the old grip range can only
    // have been cleared by the Init inside LoadTables.
    LoadTables("collection performance_tiers grip\nTierBoundaries 0.2 0.4\n");
    EXPECT_TRUE(ThePerformanceRangeMap.empty());
    EXPECT_EQ(global_GroupDefinitionPerMode[BLUEPRINT_GRIP][1], 0.4f);
}

} // namespace
