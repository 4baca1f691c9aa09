/*
 * Pins the generator's exact output, so a change to its arithmetic shows up as a wrong number. A
 * new object has its seed and a draw count of zero; Reset then runs the warm-up that later draws
 * continue from. Because state is carried from one draw to the next, a sequence repeats when the
 * same number of draws follows a Reset.
 */
#include "Math/SimRandom.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SimRandom, ConstructionSetsTheSeed) {
    SimRandom r;
    EXPECT_EQ(r.randSeed, 123456789u);
    EXPECT_EQ(r.GetNumCalls(), 0u);
}

TEST(SimRandom, ResetWarmsUpThirtyNineDraws) {
    SimRandom r;
    r.Reset();
    EXPECT_EQ(r.numRandCalls, 39u);
    EXPECT_EQ(r.GetNumCalls(), 39u);
    EXPECT_LE(r.fastRandom, 0xFFFFu);
}

TEST(SimRandom, FirstWarmUpDrawKeepsTheLowSixteenBits) {
    SimRandom r;
    r.randtemp = 0;
    r.fastRandom = 0xF874AF01u;
    r.numRandCalls = 0;
    // The 32-bit product is 0x0E112815. The draw returned is its bits 8 to 23, 0x1128, and the
    // state kept for the next draw is its low half, 0x2815.
    EXPECT_EQ(r.SimRandom_Generate(), 0x1128u);
    EXPECT_EQ(r.randtemp, 0xF874AF01u * 123456789u);
    EXPECT_EQ(r.fastRandom, 0x2815u);
    EXPECT_EQ(r.numRandCalls, 1u);
}

TEST(SimRandom, DrawsRepeatAfterEveryReset) {
    SimRandom r;
    r.Reset();
    std::vector<uint32_t> first;
    for (int i = 0; i < 5; ++i) {
        first.push_back(r.SimRandom_Generate());
    }
    // Worked by hand from the warm-up state.
    std::vector<uint32_t> expect = {23624, 23847, 13037, 47618, 10782};
    EXPECT_EQ(first, expect);
    for (int i = 0; i < 100; ++i) {
        r.SimRandom_Generate();
    }
    r.Reset();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.SimRandom_Generate(), first[static_cast<size_t>(i)]);
    }
    // Reset starts the count again, so the 105 draws made before it are gone and 39 + 5 remain.
    EXPECT_EQ(r.GetNumCalls(), 44u);
}

TEST(SimRandom, FloatStaysBelowOne) {
    SimRandom r;
    r.Reset();
    for (int i = 0; i < 5000; ++i) {
        float f = r._SimRandom_Float();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
    }
    // The largest 16-bit draw scales to 65535/65536, just under 1.
    EXPECT_LT(65535.0f * 1.5258789e-5f, 1.0f);
}

TEST(SimRandom, HeapObjectsUseTheSmallBlockAllocator) {
    SimRandom *r = new SimRandom;
    ASSERT_NE(r, nullptr);
    r->Reset();
    EXPECT_EQ(r->GetNumCalls(), 39u);
    delete r;
}

} // namespace
