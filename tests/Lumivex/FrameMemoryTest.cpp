// Frame memory, the post-load hook and the registry of renderer-owned
// textures.
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"

#include <gtest/gtest.h>

namespace {

// No buffers are allocated here: each test chooses its own size, and one needs to run without
// them.
struct FrameMemory : ::testing::Test {
    // The failure counts are the frame's: other tests leave theirs.
    void SetUp() override { FrameMallocFailed = 0, FrameMallocFailAmount = 0; }
    void TearDown() override { eFreeFrameMallocBuffers(); }
};

TEST_F(FrameMemory, HalvesAreCutFromTheTotalRoundedDownTo32) {
    EXPECT_EQ(eGetDesiredFrameMallocBufferSize(false), 2252800u);
    EXPECT_EQ(eGetDesiredFrameMallocBufferSize(true), 2355200u);
    eAllocateFrameMallocBuffers(2252800, 0);
    EXPECT_EQ(FrameMemoryBufferSize, 1126400u);
    EXPECT_EQ(eGetCurrentFrameMallocBufferSize(), 2252800u);
    ASSERT_NE(FrameMemoryBuffer[0], nullptr);
    ASSERT_NE(FrameMemoryBuffer[1], nullptr);
    EXPECT_EQ(CurrentBufferPos, FrameMemoryBuffer[0]);
    EXPECT_EQ(CurrentBufferEnd, FrameMemoryBuffer[0] + 1126400);
    eFreeFrameMallocBuffers();
    EXPECT_EQ(eGetCurrentFrameMallocBufferSize(), 0u);
    EXPECT_EQ(FrameMemoryBuffer[0], nullptr);
    EXPECT_EQ(CurrentBufferPos, nullptr);
    // 100 is rounded down to 96 and then halved to 48. Halving first and rounding 50 down would
    // give 32.
    eAllocateFrameMallocBuffers(100, 0);
    EXPECT_EQ(FrameMemoryBufferSize, 48u);
}

TEST_F(FrameMemory, ARequestMustEndStrictlyBeforeTheEnd) {
    eAllocateFrameMallocBuffers(100, 0); // halves of 48 bytes
    EXPECT_EQ(FrameMalloc(48), nullptr);
    EXPECT_EQ(FrameMallocFailed, 1);
    EXPECT_EQ(FrameMallocFailAmount, 48u);
    // This leaves 16 bytes of the 48, so the next request for 16 would reach the end exactly and
    // is refused, while one for 0 still succeeds.
    uint8_t *p = static_cast<uint8_t *>(FrameMalloc(32));
    EXPECT_EQ(p, FrameMemoryBuffer[0]);
    EXPECT_EQ(FrameMalloc(16), nullptr); // would end exactly at the end
    EXPECT_NE(FrameMalloc(0), nullptr);
    // After two refusals the first value is still 1, so it works as a flag. The amounts do add up:
    // 48 + 16 = 64.
    EXPECT_EQ(FrameMallocFailed, 1);
    EXPECT_EQ(FrameMallocFailAmount, 64u);
    eSwapFrameMallocBuffers();
    EXPECT_EQ(FrameMallocFailed, 0);
    EXPECT_EQ(FrameMallocFailAmount, 0u);
    // The maximum outlives the swap and other tests may have raised it, hence a lower bound.
    EXPECT_EQ(FrameMallocMaxFailAmount >= 64u, true);
}

TEST_F(FrameMemory, SwapsAlternateTheHalvesAndKeepStatistics) {
    eAllocateFrameMallocBuffers(4096, 0);
    uint8_t *first = FrameMemoryBuffer[0];
    uint8_t *second = FrameMemoryBuffer[1];
    // The count runs on across tests, so only its change is checked.
    const int swaps = FrameMallocSwapCount;
    ASSERT_NE(FrameMalloc(256), nullptr);
    EXPECT_EQ(eSwapFrameMallocBuffers(), swaps + 1);
    EXPECT_EQ(CurrentBufferStart, second);
    EXPECT_EQ(CurrentBufferPos, second);
    EXPECT_EQ(Eframecurrent, 256);
    EXPECT_EQ(FrameMemoryBufferAmountUsed[0], 256u);
    ASSERT_NE(FrameMalloc(64), nullptr);
    eSwapFrameMallocBuffers();
    EXPECT_EQ(CurrentBufferStart, first);
    EXPECT_EQ(CurrentBufferPos, first);
    // These slots go by age, not by half: the newest frame's 64 bytes take slot 0 and push the
    // earlier 256 to slot 1.
    EXPECT_EQ(FrameMemoryBufferAmountUsed[0], 64u);
    EXPECT_EQ(FrameMemoryBufferAmountUsed[1], 256u);
    EXPECT_GE(Eframelargest, 256);
    EXPECT_EQ(FrameMallocAllocNum, 0);
}

TEST_F(FrameMemory, WithoutBuffersEveryRequestIsRefused) {
    EXPECT_EQ(FrameMalloc(16), nullptr);
    EXPECT_EQ(FrameMallocFailed, 1);
    // Swapping must also work with no buffers.
    eSwapFrameMallocBuffers();
}

TEST(eFixUpTables, ClearsTheDirtyFlagsUnlessDisabled) {
    eDirtySolids = 1;
    eDirtyAnimations = 1;
    eDisableFixUpTables = 1;
    eFixUpTables();
    // While disabled, the call leaves the flag set, so the work stays pending for a later call.
    EXPECT_EQ(eDirtySolids, 1);
    eDisableFixUpTables = 0;
    eFixUpTables();
    EXPECT_EQ(eDirtySolids, 0);
    EXPECT_EQ(eDirtyAnimations, 0);
    // Animations alone do not make the tables dirty.
    eDirtyAnimations = 1;
    eFixUpTables();
    EXPECT_EQ(eDirtyAnimations, 1);
    eDirtyAnimations = 0;
}

TEST(OtherLumivexTextures, RegistryHoldsThirtyDistinctHashes) {
    EXPECT_EQ(eGetOtherLumivexTexture(0x1234), nullptr);
    // One more record than the registry holds, for the additions that must be refused.
    TextureInfo records[31];
    for (unsigned int i = 0; i < 30; ++i)
        EXPECT_TRUE(eAddOtherLumivexTexture(0x1000 + i, &records[i]));
    EXPECT_FALSE(eAddOtherLumivexTexture(0x2000, &records[30]));
    // Lowering the count frees a place, so the next refusal can only come from the duplicate hash.
    numOtherTex = 29;
    EXPECT_FALSE(eAddOtherLumivexTexture(0x1000, &records[30])); // already there
    EXPECT_EQ(eGetOtherLumivexTexture(0x1005), &records[5]);
    EXPECT_EQ(eGetOtherLumivexTexture(0x1029), nullptr); // past the count
    // Lookups stop at the count, so zero empties the registry. The records are locals, and their
    // addresses must not be found after the test.
    numOtherTex = 0;
    EXPECT_EQ(eGetOtherLumivexTexture(0x1005), nullptr);
}

} // namespace
