// Blending, copying and scaling attribute values, and blending a whole
// collection into a run-time child.

#include "PhysicsTestSupport.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Generated/AttribSys/AttribTypes.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Physics/AttributeBlending.hpp"
#include "Physics/PhysicsInfo.hpp"

#include <cstring>
#include <gtest/gtest.h>

using namespace Refactor::Physics::Upgrades;
using Attrib::Attribute;
using Attrib::Instance;
using Attrib::StringToKey;

namespace {

// Checks the blending, copying and scaling functions on a small test class and then on whole
// vehicle collections. The loaded collections a and b are the inputs, and results go into a
// run-time child that Runtime creates and Own gives values to. Curves own heap arrays, so those
// tests note the array addresses, let the owners go, collect garbage and count how often each
// array was freed. TearDown confirms that the loaded data was left untouched.
const char *const kBlendClass = R"(
class blend
field f float array
field i int array
field p AxlePair array
field c Curve array
field s float
field n int
field pair AxlePair
field curve Curve
field ref Attrib::RefSpec
)";

class AttributeBlending : public ::testing::Test {
protected:
    void SetUp() override {
        // The two collections differ in length on purpose: f has 3 and 5 elements, i has 3 and 2,
        // and p has 2 and 1. This lets a test ask for an element that one side lacks. The empty
        // collection stores no values, so a child of it holds just what a test puts there.
        ASSERT_TRUE(
            mVault.Load("vault blend\n" + PhysicsTest::VehicleClasses() + kBlendClass + R"(
collection blend a
f 10 1 2
i 10 -10 7
p 1 2 5 6
c 0 1 0 100 2 0 1 0 1 natural
s 10
n 10
pair 1 2
curve 1000 3000 100 300 3 0 0.5 1 0 1 0.5 natural
ref blend b
collection blend b
f 20 3 4 5 6
i 21 -21
p 3 4
c 0 1 0 200 2 0 1 1 0 natural
s 20
n 21
pair 3 4
curve 2000 4000 100 500 2 0 1 1 0 natural
ref blend a
collection blend empty
)" + PhysicsTest::TestCar("stock") +
                            PhysicsTest::TestCar("highend", R"(TORQUE 1000 7000 0 600 2 0 1 0.75 0.75 0 0
MASS 1200
GEAR_RATIO -3.2 0 3.3 2.1 1.5 1.15 0.95 0.8 0.7
Mu0 1.3 1.3
)"),
                        mGC));
    }
    void TearDown() override {
        // Has to be checked before the unload, while the data can still be compared.
        EXPECT_TRUE(mVault.Unchanged()) << "nothing is written into the loaded data";
        Unload(mVault.lv);
    }

    static Instance Stored(const char *cls, const char *name) {
        return Instance(Attrib::FindCollection(StringToKey(cls), StringToKey(name)), 0);
    }
    // A run-time child of a stored collection, to write into.
    static Instance Runtime(const char *cls, const char *parent) {
        Instance i = Stored(cls, parent);
        // A non-fatal check, because googletest's ASSERT macros return without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(i.ModifyInternal(StringToKey(cls), Instance::GUKeyInternal(StringToKey(cls), "test"), 0));
        return i;
    }
    // Adding an attribute may move the others: handles are taken afresh.
    static void Own(Instance &i, const char *key, unsigned int n) {
        // Gives the child storage of its own for this key, with n elements. Writes need it, since
        // an attribute read from a loaded collection is not mutable.
        i.Add(StringToKey(key), n);
        i.Get(StringToKey(key)).SetLength(n);
    }
    static Attribute At(const Instance &i, const char *key) { return i.Get(StringToKey(key)); }

    // Declared before the vault, so it is destroyed after it.
    CountingGC mGC;
    PhysicsTest::KeptVault mVault;
};

TEST_F(AttributeBlending, ElementsByType) {
    const Instance a = Stored("blend", "a"), b = Stored("blend", "b");
    Instance out = Runtime("blend", "empty");
    Own(out, "f", 5);
    Own(out, "i", 3);
    Own(out, "p", 2);
    // Taken after the last Own call, since each of those may move the attributes.
    Attribute f = At(out, "f"), i = At(out, "i"), p = At(out, "p");
    // The weight is the share of the second input: 10 + 0.25 * (20 - 10) = 12.5.
    BlendParts<float>(At(a, "f"), At(b, "f"), 0, 0.25f, f);
    EXPECT_EQ(f.Get<float>(0), 12.5f);
    BlendParts<int32_t>(At(a, "i"), At(b, "i"), 0, 0.5f, i);
    EXPECT_EQ(i.Get<int32_t>(0), 15) << "15.5 truncated";
    BlendParts<int32_t>(At(a, "i"), At(b, "i"), 1, 0.5f, i);
    EXPECT_EQ(i.Get<int32_t>(1), -15) << "toward zero";
    // Axle pairs {1, 2} and {3, 4}: one member or the whole pair.
    struct Case {
        int member;
        // The order of the cases matters. The last one runs when Rear still holds 3 from the
        // whole-pair blend, and it expects 2, so the member that is not blended is taken from the
        // first input and not left as it was.
        float front, rear;
    } cases[] = {{1, 1, 3}, {kWholeValue, 2, 3}, {0, 2, 2}};
    for (const Case &c : cases) {
        Blend(At(a, "p"), At(b, "p"), 0, c.member, 0.5f, p, nullptr);
        EXPECT_EQ(p.Get<AxlePair>(0).Front, c.front) << c.member;
        EXPECT_EQ(p.Get<AxlePair>(0).Rear, c.rear) << c.member;
    }
    // Element rule: 3 and 5 elements; only one side has element 3; neither element 5.
    f.Set<float>(3, -1.0f);
    BlendParts<float>(At(a, "f"), At(b, "f"), 3, 0.25f, f);
    EXPECT_EQ(f.Get<float>(3), 5.0f);
    f.Set<float>(4, -1.0f);
    BlendParts<float>(At(a, "f"), At(b, "f"), 5, 0.25f, f);
    EXPECT_EQ(f.Get<float>(4), -1.0f);
    // Only a has element 1 of the pairs: its whole pair, whatever the member.
    BlendAxlePairs(At(a, "p"), At(b, "p"), 1, 0.5f, p, 0);
    EXPECT_EQ(p.Get<AxlePair>(1).Front, 5.0f);
    EXPECT_EQ(p.Get<AxlePair>(1).Rear, 6.0f);
    // The dispatch leaves other types alone, and a stored output stays.
    Attribute stored = At(a, "s");
    Blend(At(a, "s"), At(b, "s"), 0, kWholeValue, 0.5f, stored, nullptr);
    EXPECT_EQ(stored.Get<float>(0), 10.0f);
    EXPECT_FALSE(stored.IsMutable());
    Attribute missing;
    // The first input is an empty attribute. Had b's value been copied as that of the only side
    // present, element 0 would now be 20.
    Blend(missing, At(b, "s"), 0, kWholeValue, 0.5f, f, nullptr);
    EXPECT_EQ(f.Get<float>(0), 12.5f);
}

// The length is a + (b - a) * w, cut down to a whole number: 3 and 5 at 0.75 give 4.5, so 4. Equal
// lengths are tried at uneven weights because a sum that rounds to just under 1 would otherwise be
// cut to 0 and lose the element. A negative result becomes 0, as with 3 - 3 * 2 = -3.
TEST_F(AttributeBlending, LengthRule) {
    struct Case {
        unsigned int a, b;
        float w;
        unsigned int n;
    } cases[] = {{3, 5, 0.5f, 4},
                 {1, 1, 0.3f, 1},
                 {1, 1, 0.99f, 1},
                 {2, 0, 1.0f, 0},
                 {3, 5, 0.25f, 3},
                 {3, 5, 0.75f, 4},
                 {0, 0, 0.5f, 0},
                 // Weights outside 0 ... 1 (no upgrade map has them): never less than nothing.
                 {3, 0, 2.0f, 0},
                 {3, 0, 7.7e11f, 0},
                 {3, 5, -1.0f, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(BlendedLength(c.a, c.b, c.w), c.n) << c.a << " " << c.b << " " << c.w;
    // The requested count is limited by the longer input, so 70000 becomes 5, while 4 is kept
    // although the shorter input has 3.
    EXPECT_EQ(ElementsToBlend(70000, 3, 5), 5u);
    EXPECT_EQ(ElementsToBlend(4, 3, 5), 4u);
}

TEST_F(AttributeBlending, CurvesBlendIntoCopiesOfTheirOwn) {
    const Instance a = Stored("blend", "a"), b = Stored("blend", "b");
    // Lives outside the block because the addresses are looked up after their owners are gone.
    // They are compared and not read through.
    std::vector<const float *> arrays;
    {
        Instance out = Runtime("blend", "empty");
        Own(out, "curve", 1);
        Attribute c = At(out, "curve");
        BlendParts<Curve>(At(a, "curve"), At(b, "curve"), 0, 0.5f, c);
        const Curve &blended = c.Get<Curve>(0);
        EXPECT_EQ(blended.X.Length(), 3u) << "the larger knot count";
        // The ranges are blended like plain numbers: (1000 + 2000) / 2 and (3000 + 4000) / 2.
        EXPECT_EQ(blended.xMin, 1500.0f);
        EXPECT_EQ(blended.xMax, 3500.0f);
        EXPECT_TRUE(blended.allocatedMemory);
        // Halfway between the two shapes at the first knot, in the first
        // curve's units: 100 and (100 + 400) -> 300.
        EXPECT_NEAR(blended.GetValue(1500.0f), 300.0f, 1e-2f);
        // Read back as a copy of its own; both are freed once.
        Curve copy;
        ASSERT_TRUE(c.Get<Curve>(0, copy));
        EXPECT_NE(copy.X.Data(), blended.X.Data());
        arrays = PhysicsTest::Arrays(blended);
        const std::vector<const float *> copied = PhysicsTest::Arrays(copy);
        arrays.insert(arrays.end(), copied.begin(), copied.end());
    }
    // The block has released its instance, so the run-time collection can now be collected along
    // with the curve it holds.
    Attrib::Database::Get().CollectGarbage();
    // Two curves with three arrays each make six entries. The size is 3 knots of 4 bytes, which is
    // 12; the two-knot curves in the other tests use 8.
    EXPECT_EQ(PhysicsTest::TimesFreed(arrays, 12), std::vector<int>(6, 1));
}

TEST_F(AttributeBlending, CollectionsBlendIntoARuntimeChild) {
    const Attrib::Gen::vehicle stock(StringToKey("stock")), highend(StringToKey("highend"));
    const Attrib::Class *cls = stock.GetClassObject();
    // The collection count and the memory are noted before anything is blended, since the end of
    // the test compares against them.
    const uint32_t collections = cls->GetNumCollections();
    const int64_t memory = Attrib::gCurrMemory;
    std::vector<const float *> owned;
    {
        // At weight 0 or 1 the input itself comes back, so comparing the collections proves that
        // nothing was copied.
        EXPECT_EQ(Blend(stock, highend, 0.0f).GetConstCollection(), stock.GetConstCollection());
        EXPECT_EQ(Blend(stock, highend, 1.0f).GetConstCollection(), highend.GetConstCollection());
        EXPECT_EQ(cls->GetNumCollections(), collections) << "no run-time collection at the ends";
        const Attrib::Gen::vehicle mid(Blend(stock, highend, 0.5f));
        ASSERT_TRUE(mid.IsDynamic());
        EXPECT_EQ(mid.GetParent(), stock.GetCollection());
        EXPECT_EQ(cls->GetNumCollections(), collections + 1);
        EXPECT_GT(Attrib::gCurrMemory, memory);
        EXPECT_FLOAT_EQ(mid.MASS(), 1300.0f);
        // At 4000 the high-end curve is flat at 0.75 * 600 = 450. The midpoint of 375 therefore
        // puts the stock car at 300.
        EXPECT_NEAR(Physics::Info::Torque(mid.TORQUE(), 4000.0f), 375.0f, 0.5f);
        EXPECT_EQ(mid.Num_GEAR_RATIO(), 8u) << "7 and 9 ratios";
        // Index 7 is the eighth entry of the high-end list, taken over unweighted because the
        // stock list ends at index 6.
        EXPECT_FLOAT_EQ(mid.GEAR_RATIO(7), 0.8f) << "only the high-end car has it";
        EXPECT_EQ(mid.Num_Mu0(), 2u) << "3 and 1 rows";
        EXPECT_FLOAT_EQ(mid.Mu0(0).Front, 1.2f);
        EXPECT_FLOAT_EQ(mid.Mu0(1).Front, 1.08f);
        // References are left to the parent.
        EXPECT_FALSE(mid.Contains(Attrib::Gen::vehicle::NOS_Key()));
        // A run-time collection is blended in place; its flat torque curve
        // (no value range) blends like any other.
        const Attrib::Gen::vehicle again(Blend(mid, highend, 0.5f));
        EXPECT_EQ(again.GetConstCollection(), mid.GetConstCollection());
        EXPECT_NEAR(Physics::Info::Torque(again.TORQUE(), 4000.0f), 412.5f, 0.5f);
        owned = PhysicsTest::Arrays(again.TORQUE());
    }
    Attrib::Database::Get().CollectGarbage();
    // Each array is freed once even though the collection was blended twice and two instances
    // referred to it.
    EXPECT_EQ(PhysicsTest::TimesFreed(owned, 8), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(cls->GetNumCollections(), collections);
    EXPECT_EQ(Attrib::gCurrMemory, memory) << "the pools are back to their size";
}

TEST_F(AttributeBlending, CopyAndScale) {
    const Instance a = Stored("blend", "a");
    Instance out = Runtime("blend", "empty");
    // All keys are added before the first handle is taken. Each starts with one element, so the
    // copy of f below has to grow its target to 3.
    for (const char *key : {"f", "c", "s", "n", "pair", "curve"})
        Own(out, key, 1);
    Attribute f = At(out, "f");
    CopyValue<float>(At(a, "f"), f);
    EXPECT_EQ(f.GetLength(), 3u);
    EXPECT_EQ(f.Get<float>(2), 2.0f);
    Attribute c = At(out, "c");
    CopyValue<Curve>(At(a, "c"), c);
    ASSERT_EQ(c.GetLength(), 1u);
    // Had the arrays been shared, scaling the copy would change the loaded curve and both owners
    // would claim the same memory.
    EXPECT_NE(c.Get<Curve>(0).X.Data(), At(a, "c").Get<Curve>(0).X.Data()) << "cloned";

    Attribute s = At(out, "s"), n = At(out, "n"), pair = At(out, "pair");
    s.Set<float>(0, 4.0f);
    Scale<float>(s, 0, 1.5f);
    EXPECT_EQ(s.Get<float>(0), 6.0f);
    n.Set<int32_t>(0, 5);
    Scale<int32_t>(n, 0, 1.5f);
    // 5 * 1.5 = 7.5, cut to 7.
    EXPECT_EQ(n.Get<int32_t>(0), 7);
    pair.Set<AxlePair>(0, AxlePair{2.0f, 4.0f});
    Scale<AxlePair>(pair, 0, 0.5f);
    EXPECT_EQ(pair.Get<AxlePair>(0).Front, 1.0f);
    EXPECT_EQ(pair.Get<AxlePair>(0).Rear, 2.0f);
    // With a member given, the other one stays: Rear goes from 2 to 6 while Front is still 1.
    ScaleAxlePair(pair, 0, 1, 3.0f);
    EXPECT_EQ(pair.Get<AxlePair>(0).Front, 1.0f);
    EXPECT_EQ(pair.Get<AxlePair>(0).Rear, 6.0f);
    ScaleAxlePair(pair, 0, 0, 3.0f);
    EXPECT_EQ(pair.Get<AxlePair>(0).Front, 3.0f);

    // A curve: knots kept, values scaled, ranges as stored (so with yMin
    // 100 the output is not simply halved).
    Attribute curve = At(out, "curve");
    CopyValue<Curve>(At(a, "curve"), curve);
    Scale<Curve>(curve, 0, 0.5f);
    const Curve &scaled = curve.Get<Curve>(0);
    const Curve &original = At(a, "curve").Get<Curve>(0);
    ASSERT_EQ(scaled.X.Length(), 3u);
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(scaled.X.Data()[k], original.X.Data()[k]);
        EXPECT_EQ(scaled.Y.Data()[k], original.Y.Data()[k] * 0.5f);
    }
    EXPECT_EQ(scaled.Y2.Data()[0], 0.0f) << "natural ends";
    EXPECT_EQ(scaled.yMin, 100.0f);
    // 2000 lies halfway between 1000 and 3000, on the middle knot, whose value went from 1 to 0.5.
    // The range of 100 to 300 is kept, so the result is 200, while halving the original 300 would
    // give 150.
    EXPECT_FLOAT_EQ(scaled.GetValue(2000.0f), 100.0f + 0.5f * 200.0f);
    // An element that does not exist is neither read nor written.
    Scale<float>(f, 7, 2.0f);
    EXPECT_EQ(f.GetLength(), 3u);
}

// Shrinking an array of curves frees the curves that go; growing it again
// gives empty curves, not the old ones.
TEST_F(AttributeBlending, ResizedCurveArraysReleaseWhatTheyDrop) {
    Instance out = Runtime("blend", "empty");
    Own(out, "c", 2);
    Attribute c = At(out, "c");
    const Instance b = Stored("blend", "b");
    c.Set<Curve>(0, At(b, "c").Get<Curve>(0));
    c.Set<Curve>(1, At(b, "c").Get<Curve>(0));
    // The addresses are noted before the shrink, because the element cannot be asked for them
    // afterwards.
    const std::vector<const float *> second = PhysicsTest::Arrays(c.Get<Curve>(1));
    ASSERT_TRUE(c.SetLength(1));
    EXPECT_EQ(PhysicsTest::TimesFreed(second, 8), (std::vector<int>{1, 1, 1}));
    // The second curve comes back with no knots and no memory of its own. Old pointers left in the
    // slot would refer to freed arrays.
    ASSERT_TRUE(c.SetLength(2));
    EXPECT_EQ(c.Get<Curve>(1).X.Length(), 0u);
    EXPECT_FALSE(c.Get<Curve>(1).allocatedMemory);
}

} // namespace
