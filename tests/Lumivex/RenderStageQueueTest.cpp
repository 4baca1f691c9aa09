// Frames in flight: the two queues, the completion interrupt, the field
// that shows a finished frame, and the waits on them.
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"

#include "Host/display/Display.hpp"
#include "Host/dma/DmaController.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bMemory.hpp"
#include "PSX2Platform.hpp"

#include "RenderDataSupport.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct RenderStageQueues : ::testing::Test {
    void SetUp() override {
        Host::Display::SetHeadless(true);
        eDmaInit();
        eSetDisplaySystem(GetVideoMode());
        eInitRenderStageQueues();
        eWaitUntilRenderingDone();
    }
    void TearDown() override {
        WaitUntilRenderingDoneDisabled = 0;
        WaitForFrameBufferSwapDisabled = 0;
        RenderQueueExecuting = 0;
        eWaitUntilRenderingDone();
    }
    // A frame of nothing but the chain ends; the data chain ends with kind.
    static eRenderStageQueue *Build(EDMA_TERMINATE kind, void *packet = nullptr) {
        eRenderStageQueue *q = IdleRenderStageQueue;
        q->DataDmaChain.Init();
        q->TextureDmaChain.Init();
        if (packet)
            q->DataDmaChain.Add(packet);
        q->TextureDmaChain.Terminate(TERMINATE_DEFAULT);
        q->DataDmaChain.Terminate(kind);
        return q;
    }
};

TEST_F(RenderStageQueues, FlagsThroughAFrame) {
    eRenderStageQueue *built = Build(TERMINATE_ENABLE_3_FLUSHA_INTERUPT);
    eRenderStageQueue *shown = ActiveRenderStageQueue;
    const int bad = NumBadVifInterupts, timeouts = NumRenderingTimeouts;
    const unsigned int blanks = eVBlankCounter;
    ExecuteRenderStageQueue(built, 1);
    EXPECT_EQ(ActiveRenderStageQueue, built);
    EXPECT_EQ(IdleRenderStageQueue, shown);
    ASSERT_TRUE(Host::Dma::WaitUntilQuiet(2000));
    // Finished, waiting for the field.
    EXPECT_EQ(RenderQueueExecuting, 0);
    EXPECT_EQ(WaitingForBufferSwap, 1);
    EXPECT_EQ(eVBlankCounter, blanks);
    EXPECT_EQ(FrameTimingStage2.TotalDrawTime, VifTime);
    eWaitUntilRenderingDone();
    EXPECT_EQ(WaitingForBufferSwap, 0);
    EXPECT_EQ(eVBlankCounter, blanks + 1);
    EXPECT_EQ(FrameVifInterrupts, 1);
    EXPECT_EQ(NumBadVifInterupts, bad);
    EXPECT_EQ(NumRenderingTimeouts, timeouts);

    // Restarted without a swap: the roles and the patch list stay.
    ePatchOffset patch{};
    IdleRenderStageQueue->PatchXYOffsetList.AddTail(&patch);
    eRenderStageQueue *again = Build(TERMINATE_ENABLE_3_FLUSHA_INTERUPT);
    ExecuteRenderStageQueue(ActiveRenderStageQueue, 0);
    EXPECT_EQ(ActiveRenderStageQueue, built);
    EXPECT_EQ(IdleRenderStageQueue, again);
    EXPECT_FALSE(again->PatchXYOffsetList.IsEmpty());
    eWaitUntilRenderingDone();
    // A swap empties the list of the queue that becomes idle.
    ExecuteRenderStageQueue(again, 1);
    eWaitUntilRenderingDone();
    ExecuteRenderStageQueue(built, 1);
    EXPECT_TRUE(again->PatchXYOffsetList.IsEmpty());
    eWaitUntilRenderingDone();
}

TEST_F(RenderStageQueues, WaitsThatAreSwitchedOff) {
    WaitForFrameBufferSwapDisabled = 1;
    ExecuteRenderStageQueue(Build(TERMINATE_ENABLE_3_FLUSHA_INTERUPT), 1);
    const unsigned int blanks = eVBlankCounter;
    ASSERT_TRUE(Host::Dma::WaitUntilQuiet(2000));
    eWaitUntilRenderingDone();
    EXPECT_EQ(WaitingForBufferSwap, 1);
    EXPECT_EQ(eVBlankCounter, blanks);
    WaitForFrameBufferSwapDisabled = 0;
    eWaitUntilRenderingDone();
    EXPECT_EQ(WaitingForBufferSwap, 0);

    WaitUntilRenderingDoneDisabled = 1;
    RenderQueueExecuting = 1;
    eWaitUntilRenderingDone();
    EXPECT_EQ(RenderQueueExecuting, 1);
    EXPECT_EQ(eVBlankCounter, blanks + 1);
}

TEST_F(RenderStageQueues, AnInterruptWithAnotherMarkIsCountedAndTheChainGoesOn) {
    auto *packet = static_cast<sDmaSrcTag *>(bMalloc(16, bMemoryAlignmentFlags(16)));
    ASSERT_NE(packet, nullptr);
    packet->Set(0, eDMA_CNT, 0, VifCode(MARK, 0, 0x1234), kVifInterrupt);
    const int bad = NumBadVifInterupts;
    ExecuteRenderStageQueue(Build(TERMINATE_ENABLE_3_FLUSHA_INTERUPT, packet), 1);
    ASSERT_TRUE(Host::Dma::WaitUntilQuiet(2000));
    EXPECT_EQ(NumBadVifInterupts, bad + 1);
    EXPECT_EQ(RenderQueueExecuting, 0);
    eWaitUntilRenderingDone();
    EXPECT_EQ(FrameVifInterrupts, 2);
    bFree(packet);
}

TEST_F(RenderStageQueues, AFrameThatNeverEndsIsGivenUpAndTheNextIsShown) {
    const int timeouts = NumRenderingTimeouts;
    const uint32_t fields = FrameCounter;
    // No interrupt at the end: the frame never completes.
    ExecuteRenderStageQueue(Build(TERMINATE_DEFAULT), 1);
    std::string out;
    {
        RenderData::Printed printed;
        eWaitUntilRenderingDone();
        out = printed.Text();
    }
    EXPECT_NE(out.find("Lumivex: the frame did not finish drawing after 121 fields (VIF1 MADR"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("DMA, VIF1 and GS path reset"), std::string::npos);
    EXPECT_EQ(FrameCounter - fields, 121u);
    EXPECT_EQ(NumRenderingTimeouts, timeouts + 1);
    EXPECT_EQ(RenderQueueExecuting, 0);
    EXPECT_EQ(WaitingForBufferSwap, 0);

    const unsigned int shown = Host::Display::GetShownFrames();
    const unsigned int blanks = eVBlankCounter;
    eDisplayFrame();
    eWaitUntilRenderingDone();
    EXPECT_EQ(Host::Display::GetShownFrames(), shown + 1);
    EXPECT_EQ(eVBlankCounter, blanks + 1);
    EXPECT_EQ(NumRenderingTimeouts, timeouts + 1);
}

TEST(RenderStageQueueTicks, DifferencesAre1616MillisecondsAcrossAWrap) {
    const struct {
        unsigned int start, end, want;
    } cases[] = {
        {0, 293, 64}, {0xFFFFFFFBu, 5, 2}, {100, 100, 0}, {0, 0x10000000u, 0}, {0, 0x03FFFFFFu, 0xDFAC1Fu},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MyGetFixTickerDifference(c.start, c.end), c.want) << c.start << " " << c.end;
}

} // namespace
