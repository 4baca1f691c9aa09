/*
 * Checks the small numeric helpers: sampled tables and piecewise graphs, running averages and the
 * error tracker built on them, gradient noise, and the point search in a tree of boxes. Expected
 * values are worked out by hand from short inputs, and edge inputs such as empty data, positions
 * past the ends and damaged indices are tried beside the ordinary ones. The averages are checked
 * through their public fields as well as their results, so slot order and running totals are part
 * of what is fixed here. The tree tests share a fixture that builds six nodes in memory which the
 * tests then alter directly.
 */
#include "Math/Average.hpp"
#include "Math/Noise.hpp"
#include "Math/Table.hpp"
#include "Math/vAABB.hpp"

#include "Nokra/bMemory.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(TableTest, InterpolatesAndHoldsItsEnds) {
    const float data[] = {0.0f, 10.0f, 20.0f, 40.0f, 80.0f};
    Table t(data, 5, 0.0f, 2.0f);
    // Five samples over a range of 2 make (5 - 1) / 2 = 2 index steps per unit. So 1.25 becomes
    // index 2.5, halfway between 20 and 40, which is 30.
    EXPECT_FLOAT_EQ(t.IndexMultiplier, 2.0f);
    struct Case {
        float x, expect;
    };
    const Case cases[] = {{-1.0f, 0.0f},    {0.0f, 0.0f},  {0.25f, 5.0f}, {1.25f, 30.0f},
                          {1.999f, 79.92f}, {2.0f, 80.0f}, {9.0f, 80.0f}};
    for (const Case &c : cases)
        EXPECT_NEAR(t.GetValue(c.x), c.expect, 1e-3f) << c.x;
    // A table without data reads 0.
    Table empty;
    EXPECT_EQ(empty.GetValue(1.0f), 0.0f);
}

TEST(TableTest, TemplatedFormsBlendElements) {
    float out = 0.0f;
    const float a = 10.0f;
    const float b = 20.0f;
    // The weight belongs to the first element: 0.25 * 10 + 0.75 * 20 = 17.5. A weight of 1
    // therefore returns the first one unchanged.
    tTable<float>::Blend(&out, &a, &b, 0.25f);
    EXPECT_FLOAT_EQ(out, 17.5f);
    tGraph<float>::Blend(&out, &a, &b, 1.0f);
    EXPECT_FLOAT_EQ(out, 10.0f);

    const float data[] = {1.0f, 3.0f};
    tTable<float> t(data, 2, 0.0f, 1.0f);
    ASSERT_TRUE(t.GetValue(out, 0.5f));
    EXPECT_FLOAT_EQ(out, 2.0f);
    tTable<float> none;
    // Unlike the plain Table, which answers 0, the templated form reports missing data through its
    // return value.
    EXPECT_FALSE(none.GetValue(out, 0.5f));

    const tGraph<float>::Point pts[] = {{0.0f, 0.0f}, {2.0f, 4.0f}};
    tGraph<float> g(pts, 2);
    ASSERT_TRUE(g.GetValue(out, 1.5f));
    EXPECT_FLOAT_EQ(out, 3.0f);
}

TEST(GraphTest, PiecewiseLinear) {
    // Two points share x = 1, which makes a jump from 3 to 9. At x = 2 the value lies halfway from
    // 9 to 5, so 7 shows that the later of the two starts the next segment.
    const bVector2 pts[] = {bVector2(0.0f, 1.0f), bVector2(1.0f, 3.0f), bVector2(1.0f, 9.0f),
                            bVector2(3.0f, 5.0f)};
    Graph g(pts, 4);
    EXPECT_FLOAT_EQ(g.GetValue(-2.0f), 1.0f);
    EXPECT_FLOAT_EQ(g.GetValue(0.5f), 2.0f);
    EXPECT_FLOAT_EQ(g.GetValue(2.0f), 7.0f);
    EXPECT_FLOAT_EQ(g.GetValue(5.0f), 5.0f);
    // A single point holds its value on both sides.
    Graph one(pts + 1, 1);
    EXPECT_FLOAT_EQ(one.GetValue(-7.0f), 3.0f);
    EXPECT_FLOAT_EQ(one.GetValue(7.0f), 3.0f);
    Graph none(nullptr, 0);
    EXPECT_EQ(none.GetValue(1.0f), 0.0f);
    // A segment narrower than 1e-6 gives its mean.
    const bVector2 step[] = {bVector2(0.0f, 0.0f), bVector2(1.0f, 2.0f), bVector2(1.0000005f, 4.0f),
                             bVector2(2.0f, 4.0f)};
    Graph s(step, 4);
    EXPECT_FLOAT_EQ(s.GetValue(1.0000002f), 3.0f);
}

TEST(TableTest, MissingTableDataCollectionReadsZero) {
    EXPECT_EQ(TableValue(0.5f, 0xDEADBEEFu), 0.0f);
}

TEST(AverageTest, ThreeSlotsAfterFourSamples) {
    Average a(3);
    EXPECT_TRUE(a.Record(1.0f));
    EXPECT_TRUE(a.Record(2.0f));
    // Record answers false for the sample that takes the last slot, here the third. The fourth
    // then overwrites slot 0, leaving 4, 2, 3 with a mean of 3.
    EXPECT_FALSE(a.Record(3.0f));
    EXPECT_TRUE(a.Record(4.0f));
    EXPECT_EQ(a.pData[0], 4.0f);
    EXPECT_EQ(a.pData[1], 2.0f);
    EXPECT_EQ(a.pData[2], 3.0f);
    EXPECT_FLOAT_EQ(a.fAverage, 3.0f);
    EXPECT_EQ(a.nSamples, 3);
    EXPECT_EQ(a.GetLastRecordedValue(), 4.0f);
    EXPECT_EQ(a.pData, a.fBuiltIn);
}

TEST(AverageTest, ResetFlushAndRecalculate) {
    Average a(4);
    a.Record(8.0f);
    // After a reset there are no samples and the last recorded value reads 0, yet the total and
    // average still read 8 and the write position is still 1. Callers must look at nSamples to
    // tell an emptied average from a filled one.
    a.Reset(2.0f);
    EXPECT_EQ(a.nSamples, 0);
    EXPECT_FLOAT_EQ(a.fTotal, 8.0f);
    EXPECT_FLOAT_EQ(a.fAverage, 8.0f);
    EXPECT_EQ(a.nCurrentSlot, 1);
    EXPECT_EQ(a.GetLastRecordedValue(), 0.0f);
    // Flush counts all four slots as samples of the given value, for a total of 12.
    a.Flush(3.0f);
    EXPECT_EQ(a.nSamples, 4);
    EXPECT_FLOAT_EQ(a.fAverage, 3.0f);
    // Writing to the slots directly bypasses the running total, so Recalculate has to sum them
    // again: 3 + 3 + 7 + 3 = 16, and 16 / 4 = 4.
    a.pData[2] = 7.0f;
    a.Recalculate();
    EXPECT_FLOAT_EQ(a.fTotal, 16.0f);
    EXPECT_FLOAT_EQ(a.fAverage, 4.0f);
}

TEST(AverageTest, LargeAveragesUseTheSmallBlockHeap) {
    Average a(40);
    EXPECT_NE(a.pData, a.fBuiltIn);
    // Eighty samples go twice round the forty slots. The last forty hold as many ones as zeros,
    // hence 0.5.
    for (int i = 0; i < 80; ++i)
        a.Record(static_cast<float>(i % 2));
    EXPECT_FLOAT_EQ(a.fAverage, 0.5f);
    Average copy(a);
    // A copy needs a block of its own; with a shared one, the Init below would affect the original
    // too.
    EXPECT_NE(copy.pData, a.pData);
    EXPECT_FLOAT_EQ(copy.fAverage, 0.5f);
    copy.Init(2);
    EXPECT_EQ(copy.pData, copy.fBuiltIn);
    // Slot counts are kept in a byte.
    Average huge(1000);
    EXPECT_EQ(huge.nSlots, 255);
    // With no slots a sample is turned down and not counted.
    Average none;
    EXPECT_FALSE(none.Record(1.0f));
    EXPECT_EQ(none.nSamples, 0);
}

TEST(AverageWindowTest, DropsSamplesOlderThanTheWindow) {
    // One second at four samples per second needs 4 slots, or 16 bytes of floats. A fractional
    // product is not cut down: 0.55 * 5 = 2.75 gives 3 slots.
    AverageWindow w(1.0f, 4.0f);
    EXPECT_EQ(w.nSlots, 4);
    EXPECT_EQ(w.AllocSize, 16u);
    w.Record(10.0f, 0.5f);
    w.Record(20.0f, 1.0f);
    EXPECT_FLOAT_EQ(w.fAverage, 15.0f);
    w.Record(30.0f, 2.0f);
    // 0.5 is 1.5 s before the newest and goes; 1.0 is exactly 1 s old and stays.
    EXPECT_EQ(w.nSamples, 2);
    EXPECT_FLOAT_EQ(w.fAverage, 25.0f);
    // The remaining samples are 20 and 30, so the oldest is the one in slot 1.
    EXPECT_EQ(w.iOldestValue, 1);
    w.Reset(0.0f);
    EXPECT_EQ(w.nSamples, 0);
    EXPECT_EQ(w.fAverage, 0.0f);
    AverageWindow half(0.55f, 5.0f);
    EXPECT_EQ(half.nSlots, 3);
}

TEST(AverageWindowTest, NegativeWindowStillEnds) {
    // The two negatives multiply to 4 slots. With the window itself negative, even the newest
    // sample counts as too old, so the removal of old samples must come to an end by itself.
    AverageWindow w(-1.0f, -4.0f);
    ASSERT_EQ(w.nSlots, 4);
    w.fTimeWindow = -1.0f;
    for (int i = 0; i < 10; ++i)
        w.Record(1.0f, static_cast<float>(i));
    EXPECT_LE(w.nSamples, 4);
}

TEST(PidErrorTest, RecordsTrapezoidAndSlope) {
    PidError e(5, 30.0f);
    e.Record(2.0f, 0.5f, false, false);
    e.Record(4.0f, 0.5f, false, false);
    EXPECT_EQ(e.fCurrentError, 4.0f);
    EXPECT_EQ(e.fPreviousError, 2.0f);
    // The area is (2 + 4) / 2 * 0.5 = 1.5 and the slope (4 - 2) / 0.5 = 4. The first record was
    // measured against a previous error of 0, giving 0.5 and also 4.
    EXPECT_FLOAT_EQ(e.aIntegral.GetLastRecordedValue(), 1.5f);
    EXPECT_FLOAT_EQ(e.aDerivative.GetLastRecordedValue(), 4.0f);
    EXPECT_FLOAT_EQ(e.aTimes.fTotal, 1.0f);
    // With both flags set, zeros are recorded for the integral and the derivative. They still
    // count as samples, so the derivative's mean is (4 + 4 + 0) / 3.
    e.Record(5.0f, 0.5f, true, true);
    EXPECT_EQ(e.aIntegral.GetLastRecordedValue(), 0.0f);
    EXPECT_EQ(e.aDerivative.GetLastRecordedValue(), 0.0f);
    // (0.5 + 1.5 + 0) * 3 samples / (30 * 1.5 s).
    EXPECT_FLOAT_EQ(e.GetErrorIntegral(), 2.0f * 3.0f / 45.0f);
    EXPECT_FLOAT_EQ(e.GetErrorDerivative(), 8.0f / 3.0f);
    // The argument becomes the previous error, not the current one. The two result averages are
    // emptied, but the recorded times keep their three samples.
    e.Reset(1.0f);
    EXPECT_EQ(e.fCurrentError, 0.0f);
    EXPECT_EQ(e.fPreviousError, 1.0f);
    EXPECT_EQ(e.aIntegral.nSamples, 0);
    EXPECT_EQ(e.aDerivative.nSamples, 0);
    EXPECT_EQ(e.aTimes.nSamples, 3);
}

TEST(NoiseTest, PermutationAndGridPoints) {
    EXPECT_EQ(Math::p[0], 151);
    EXPECT_EQ(Math::p[5], 15);
    std::vector<int> seen(256, 0);
    for (int i = 0; i < 256; ++i) {
        // The table repeats after 256 entries, so a sum of a table value and a small offset can
        // index it without wrapping. The count below checks that each value from 0 to 255 occurs
        // once.
        ASSERT_EQ(Math::p[i], Math::p[i + 256]);
        seen[static_cast<size_t>(Math::p[i])]++;
    }
    for (int c : seen)
        EXPECT_EQ(c, 1);
    for (int x = -3; x <= 3; ++x)
        for (int y = -3; y <= 3; ++y)
            EXPECT_EQ(Math::SimplePerlinNoise(static_cast<float>(x), static_cast<float>(y)), 0.0f);
    // At whole coordinates the distances to the corner are zero, and so is the noise. A float as
    // large as 1e20 is whole too, but does not fit in an int.
    EXPECT_EQ(Math::SimplePerlinNoise(1e20f, -1e20f), 0.0f);
}

TEST(NoiseTest, HelpersAndRange) {
    EXPECT_FLOAT_EQ(Math::fade(0.5f), 0.5f);
    EXPECT_EQ(Math::fade(0.0f), 0.0f);
    EXPECT_EQ(Math::fade(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(Math::lerp(0.25f, 2.0f, 6.0f), 3.0f);
    EXPECT_EQ(Math::grad(0, 0.3f, 0.7f), 0.3f);
    EXPECT_EQ(Math::grad(1, 0.3f, 0.7f), -0.3f);
    EXPECT_EQ(Math::grad(8, 0.3f, 0.7f), 0.7f);
    EXPECT_EQ(Math::grad(9, 0.3f, 0.7f), -0.7f);
    // A function that only returned 0 would pass the range check, so at least one other value is
    // required.
    bool nonZero = false;
    for (int i = 0; i < 200; ++i) {
        const float n =
            Math::SimplePerlinNoise(static_cast<float>(i) * 0.37f, static_cast<float>(i) * 0.11f - 4.0f);
        EXPECT_LE(std::fabs(n), 1.0f);
        nonZero = nonZero || n != 0.0f;
    }
    EXPECT_TRUE(nonZero);
    // Centre of the first cell: both gradients along x and y from p[p[151]] ...
    const int A = Math::p[0];
    const int B = Math::p[1];
    const float expect = Math::lerp(0.5f,
                                    Math::lerp(0.5f, Math::grad(Math::p[Math::p[A]], 0.5f, 0.5f),
                                               Math::grad(Math::p[Math::p[B]], -0.5f, 0.5f)),
                                    Math::lerp(0.5f, Math::grad(Math::p[Math::p[A + 1]], 0.5f, -0.5f),
                                               Math::grad(Math::p[Math::p[B + 1]], -0.5f, -0.5f)));
    EXPECT_EQ(Math::SimplePerlinNoise(0.5f, 0.5f), expect);
}

// Makes a box centred on the x axis. The extent is half the width, so x = -7.5 with 2.5 covers -10
// to -5. NumChildren takes the whole list's size, though just the first ten indices are stored.
vAABB Box(float x, float extent, int parent, std::vector<int16_t> children) {
    vAABB b{};
    b.PositionX = x;
    b.ExtentX = b.ExtentY = b.ExtentZ = extent;
    b.ParentIndex = static_cast<int16_t>(parent);
    b.NumChildren = static_cast<int16_t>(children.size());
    for (size_t i = 0; i < children.size() && i < 10; ++i)
        b.ChildrenIndicies[i] = children[i];
    return b;
}

class AABBTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        mNodes = static_cast<vAABB *>(bMalloc(16 * sizeof(vAABB), bMemoryAlignmentFlags(16)));
        // Root over [-10, 10], two parents, three leaves.
        mNodes[0] = Box(0.0f, 10.0f, -1, {1, 2});
        mNodes[1] = Box(-5.0f, 5.0f, 0, {3, 4});
        mNodes[2] = Box(5.0f, 5.0f, 0, {5});
        mNodes[3] = Box(-7.5f, 2.5f, 1, {});
        mNodes[4] = Box(-2.5f, 2.5f, 1, {});
        mNodes[5] = Box(5.0f, 2.0f, 2, {});
        // The tree refers to the same memory as mNodes, so changes a test makes to a node are seen
        // by the next query, and results can be compared with node addresses.
        mTree.NodeArray.set(mNodes);
        mTree.NumLeafNodes = 3;
        mTree.NumParentNodes = 3;
        mTree.TotalNodes = 6;
        mTree.Depth = 3;
        mTree.pad1 = 0;
    }
    void TearDown() override { bFree(mNodes); }

    vAABB *mNodes = nullptr;
    vAABBTree mTree{};
};

TEST_F(AABBTreeTest, FindsTheLeafThatHoldsThePoint) {
    EXPECT_EQ(mTree.QueryLeaf(-7.0f, 0.0f, 0.0f), &mNodes[3]);
    EXPECT_EQ(mTree.QueryLeaf(-1.0f, 0.0f, 0.0f), &mNodes[4]);
    EXPECT_EQ(mTree.QueryLeaf(5.5f, 1.0f, -1.0f), &mNodes[5]);
    // Inside a parent but in none of its leaves.
    EXPECT_EQ(mTree.QueryLeaf(8.0f, 0.0f, 0.0f), nullptr);
    EXPECT_EQ(mTree.QueryLeaf(20.0f, 0.0f, 0.0f), nullptr);
    // On a boundary is outside.
    EXPECT_FALSE(mNodes[3].Contains(-5.0f, 0.0f, 0.0f));
    EXPECT_TRUE(mNodes[3].Contains(-5.001f, 0.0f, 0.0f));
    // Zero is the common face of both parents, and as faces count as outside, neither holds the
    // point.
    EXPECT_EQ(mTree.QueryLeaf(0.0f, 0.0f, 0.0f), nullptr);
    // The same query must still find its leaf afterwards, so the call has to leave this tree
    // readable.
    mTree.SwapEndian();
    EXPECT_EQ(mTree.QueryLeaf(-7.0f, 0.0f, 0.0f), &mNodes[3]);
}

TEST_F(AABBTreeTest, RootWithoutChildrenIsTheLeaf) {
    mNodes[0].NumChildren = 0;
    EXPECT_EQ(mTree.QueryLeaf(1.0f, 1.0f, 1.0f), &mNodes[0]);
    // A tree without nodes answers nullptr.
    vAABBTree empty{};
    EXPECT_EQ(empty.QueryLeaf(0.0f, 0.0f, 0.0f), nullptr);
}

TEST_F(AABBTreeTest, DamagedIndicesAndLoopsAreContained) {
    // Children outside the node array are skipped.
    mNodes[1].ChildrenIndicies[0] = 400;
    mNodes[1].ChildrenIndicies[1] = -3;
    // Leaf 3 still covers the point, but nothing leads to it any more.
    EXPECT_EQ(mTree.QueryLeaf(-7.0f, 0.0f, 0.0f), nullptr);
    // A child count beyond the ten slots is cut to them.
    mNodes[2].NumChildren = 3000;
    for (int16_t &c : mNodes[2].ChildrenIndicies)
        c = 5;
    EXPECT_EQ(mTree.QueryLeaf(5.5f, 0.0f, 0.0f), &mNodes[5]);
    // Every node a parent of every other: the search ends without a leaf.
    for (int i = 0; i < 6; ++i)
        mNodes[i] = Box(0.0f, 10.0f, 0, {0, 1, 2, 3, 4, 5, 0, 1, 2, 3});
    // Such a depth puts no useful limit on a search with ten branches at each node, so the search
    // needs another way to stop on a loop.
    mTree.Depth = 30000;
    EXPECT_EQ(mTree.QueryLeaf(1.0f, 0.0f, 0.0f), nullptr);
}

} // namespace
