// The tuning curve: evaluation through its ranges, bounded reads, owning
// copies, and curves stored in attribute data.

#include "PhysicsTestSupport.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Generated/AttribSys/table_data.hpp"
#include "Generated/AttribSys/vehicle.hpp"

#include <gtest/gtest.h>

using PhysicsTest::Arrays;
using PhysicsTest::MakeCurve;
using PhysicsTest::TimesFreed;

namespace {

// Through (0, 0), (0.5, 1), (1, 0); the natural spline has y2 = -12 in the middle.
Curve Hump() {
    return MakeCurve(1000.0f, 3000.0f, 100.0f, 300.0f, {0.0f, 0.5f, 1.0f}, {0.0f, 1.0f, 0.0f});
}

TEST(Curve, FlatOutsideItsRangeAndSplineInside) {
    const Curve c = Hump();
    struct Case {
        float x, expected;
    } cases[] = {
        {0.0f, 100.0f},    // below xMin: the first value
        {999.0f, 100.0f},  //
        {1000.0f, 100.0f}, // at xMin the spline runs
        {1500.0f, 237.5f}, // 0.5 + 4.5 h^2 / 6 = 0.6875 at u = 0.25
        {2000.0f, 300.0f}, //
        {3000.0f, 100.0f}, //
        {9000.0f, 100.0f}, // above xMax: the last value, no extrapolation
    };
    for (const Case &k : cases)
        EXPECT_NEAR(c.GetValue(k.x), k.expected, 1e-3f) << k.x;
}

TEST(Curve, DegenerateShapes) {
    Curve flat = Hump();
    flat.xMax = flat.xMin;
    for (float x : {-1.0f, 1000.0f, 5000.0f})
        EXPECT_FLOAT_EQ(flat.GetValue(x), 200.0f) << "mid-range whatever x is";

    const Curve single = MakeCurve(0.0f, 10.0f, 5.0f, 15.0f, {0.5f}, {1.0f});
    EXPECT_EQ(single.GetValue(5.0f), 0.0f) << "a zero-width interval gives 0";

    Curve none;
    none.xMin = 0.0f;
    none.xMax = 1.0f;
    none.yMin = 7.0f;
    none.yMax = 9.0f;
    for (float x : {-1.0f, 0.5f, 2.0f})
        EXPECT_EQ(none.GetValue(x), 7.0f) << "no knots reads the low end";
}

// Y and Y2 shorter than X: the curve reads only as far as all three go.
TEST(Curve, ShortValueArraysAreNotReadPastTheirEnd) {
    Curve c =
        MakeCurve(0.0f, 1.0f, 0.0f, 1.0f, {0.0f, 0.5f, 1.0f}, {0.0f, 1.0f, 1000.0f}, {0.0f, 0.0f, 0.0f});
    c.Y.mLength = 2; // the third value lies beyond the array
    const float *x = c.X.Data();
    const float *y = c.Y.Data();
    const float *y2 = c.Y2.Data();
    for (float u : {0.25f, 0.75f, 1.5f})
        EXPECT_EQ(c.GetValue(u), Math::splint(u, 0.0f, 1.0f, 0.0f, 1.0f, x, y, y2, 2)) << u;
    EXPECT_LT(c.GetValue(0.75f), 2.0f);
    c.Y.mLength = 3;
    c.Y2.mLength = 0;
    EXPECT_EQ(c.GetValue(0.75f), 0.0f) << "no second derivatives: no knots to read";
}

TEST(Curve, ClonesOwnTheirArraysAlone) {
    Curve source = Hump();
    Curve b;
    std::vector<const float *> freed;
    {
        Curve a;
        a.Clone(source);
        b.Clone(source);
        EXPECT_EQ(a.allocatedMemory, 1u);
        EXPECT_NE(a.X.Data(), source.X.Data());
        EXPECT_NE(a.X.Data(), b.X.Data());
        freed = Arrays(a);
        a.Clean();
        EXPECT_EQ(a.X.Data(), nullptr);
        EXPECT_EQ(a.allocatedMemory, 0u);
        a.Clean(); // a second Clean frees nothing
    }
    EXPECT_EQ(TimesFreed(freed, 12), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(TimesFreed(Arrays(b), 12), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(TimesFreed(Arrays(source), 12), (std::vector<int>{0, 0, 0}));
    EXPECT_NEAR(b.GetValue(1500.0f), 237.5f, 1e-3f);
    EXPECT_NEAR(source.GetValue(1500.0f), 237.5f, 1e-3f);
    // A curve that does not own its arrays never frees them.
    Curve borrowed;
    borrowed.X = source.X;
    borrowed.Clean();
    EXPECT_EQ(borrowed.X.Data(), source.X.Data());
    borrowed.X = VariableArray{};
}

TEST(Curve, CopiesCloneAndMovesHandOver) {
    Curve source = Hump();
    Curve copy(source);
    EXPECT_EQ(copy.allocatedMemory, 1u);
    EXPECT_NE(copy.Y.Data(), source.Y.Data());
    Curve assigned;
    assigned = source;
    EXPECT_NE(assigned.Y.Data(), source.Y.Data());
    Curve &same = assigned;
    assigned = same; // stays what it is
    EXPECT_NEAR(assigned.GetValue(1500.0f), 237.5f, 1e-3f);

    const float *arrays = source.X.Data();
    Curve moved(std::move(source));
    EXPECT_EQ(moved.X.Data(), arrays);
    EXPECT_EQ(moved.allocatedMemory, 1u);
    EXPECT_EQ(source.allocatedMemory, 0u);
    EXPECT_EQ(source.X.Data(), nullptr);
    copy = std::move(moved);
    EXPECT_EQ(copy.X.Data(), arrays);
    EXPECT_EQ(moved.X.Data(), nullptr);
    copy.Clean();
    EXPECT_EQ(TimesFreed({arrays}, 12), (std::vector<int>{1}));
}

// The database's copy of a curve value owns its own arrays.
TEST(Curve, TypeHandlerCloneOwnsItsCopy) {
    CountingGC gc;
    LoadedVault lv = Load("vault h\n" + PhysicsTest::VehicleClasses(), gc);
    ASSERT_TRUE(lv.mOk);
    {
        Attrib::ITypeHandler *h = Attrib::TypeDesc::Lookup(Attrib::StringToTypeID("Curve"));
        ASSERT_NE(h, nullptr);
        Curve source = Hump();
        void *copy = h->Clone(&source);
        ASSERT_NE(copy, nullptr);
        Curve *c = static_cast<Curve *>(copy);
        EXPECT_EQ(c->allocatedMemory, 1u);
        EXPECT_NE(c->X.Data(), source.X.Data());
        const std::vector<const float *> copied = Arrays(*c);
        h->Release(copy);
        EXPECT_EQ(TimesFreed(copied, 12), (std::vector<int>{1, 1, 1}));
        EXPECT_EQ(TimesFreed(Arrays(source), 12), (std::vector<int>{0, 0, 0}));
        EXPECT_NEAR(source.GetValue(1500.0f), 237.5f, 1e-3f);
        Attrib::AttribDelete(copy, sizeof(Curve), "test");
    }
    Unload(lv);
}

// Curves written by the vault writer: in a layout and as a value of their own.
TEST(Curve, StoredCurvesReadInPlace) {
    CountingGC gc;
    LoadedVault lv = Load("vault h\n" + PhysicsTest::VehicleClasses() + R"(
collection vehicle car
TORQUE 1000 3000 100 300 3 0 0.5 1 0 1 0 natural
UPSHIFT_THROTTLE 0 1 0 1 2 0 1 0 1 0 0
collection table_data ramp
curveData 0 10 0 20 2 0 1 0 1 0 0
)",
                          gc);
    ASSERT_TRUE(lv.mOk);
    {
        Attrib::Gen::vehicle car(Attrib::StringToKey("car"));
        const Curve &torque = car.TORQUE();
        EXPECT_EQ(torque.allocatedMemory, 0u);
        ASSERT_EQ(torque.X.Length(), 3u);
        EXPECT_FLOAT_EQ(torque.Y2.Data()[1], -12.0f) << "natural spline made by the writer";
        EXPECT_NEAR(torque.GetValue(1500.0f), 237.5f, 1e-3f);
        EXPECT_FLOAT_EQ(car.UPSHIFT_THROTTLE().GetValue(0.25f), 0.25f);
        Attrib::Gen::table_data ramp(Attrib::StringToKey("ramp"));
        EXPECT_FLOAT_EQ(ramp.curveData().GetValue(5.0f), 10.0f);
        Curve copy;
        ASSERT_TRUE(ramp.curveData(copy));
        EXPECT_EQ(copy.allocatedMemory, 1u) << "a copy read out owns its arrays";
        EXPECT_NE(copy.X.Data(), ramp.curveData().X.Data());
    }
    Unload(lv);
}

TEST(Curve, WriterRefusesIncompleteCurves) {
    const char *bad[] = {
        "curveData 0 10 0 20\n",                  // no knot count
        "curveData 0 10 0 20 3 0 0.5 1 0 1\n",    // a value missing
        "curveData 0 10 0 20 2 0 1 0 1 0\n",      // a second derivative missing
        "curveData 0 10 0 20 2 0 1 0 1 spline\n", // neither derivatives nor natural
    };
    for (const char *value : bad) {
        VaultImages images;
        std::string error;
        const std::string text =
            "vault h\n" + PhysicsTest::VehicleClasses() + "collection table_data t\n" + value;
        EXPECT_FALSE(WriteVault(text, images, error)) << value;
        EXPECT_NE(error.find("line "), std::string::npos) << error;
    }
}

// An owning curve written into a run-time collection: the collection keeps a
// copy, so that each is freed once.
TEST(Curve, OwningCurveInARunTimeCollectionIsFreedOnce) {
    CountingGC gc;
    LoadedVault lv = Load("vault h\n" + PhysicsTest::VehicleClasses() + R"(
collection table_data ramp
curveData 0 10 0 20 2 0 1 0 1 0 0
)",
                          gc);
    ASSERT_TRUE(lv.mOk);
    std::vector<const float *> mine, kept;
    {
        Curve curve = Hump();
        Attrib::Gen::table_data t(Attrib::StringToKey("ramp"));
        ASSERT_TRUE(t.Modify(Attrib::StringToKey("ramp_tuned"), 1));
        ASSERT_TRUE(t.Add(Attrib::Gen::table_data::curveData_Key(), 1));
        ASSERT_TRUE(t.Set_curveData(curve));
        EXPECT_NEAR(t.curveData().GetValue(1500.0f), 237.5f, 1e-3f);
        mine = Arrays(curve);
        kept = Arrays(t.curveData());
    }
    Attrib::Database::sThis->CollectGarbage();
    EXPECT_EQ(TimesFreed(mine, 12), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(TimesFreed(kept, 12), (std::vector<int>{1, 1, 1}));
    Unload(lv);
}

} // namespace
