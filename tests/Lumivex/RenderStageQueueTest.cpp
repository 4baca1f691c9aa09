// Frames in flight: the two queues, the completion interrupt, the field
// that shows a finished frame, and the waits on them.
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eRenderTargetE.hpp"

#include "DmaChainDump.hpp"
#include "Host/display/Display.hpp"
#include "Host/dma/Bus.hpp"
#include "Host/dma/sceDma.hpp"
#include "Host/dma/DmaController.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bMemory.hpp"
#include "PSX2Platform.hpp"

#include "RenderDataSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

// The queues and their flags are global, so each test starts and ends with no frame in flight.
struct RenderStageQueues : ::testing::Test {
    void SetUp() override {
        Host::Display::SetHeadless(true);
        InitVRAM(); // as at start-up, before any frame
        eDmaInit();
        eSetDisplaySystem(GetVideoMode());
        eInitRenderStageQueues();
        eWaitUntilRenderingDone();
    }
    // The switches are cleared before the wait, which would otherwise return at once. The
    // executing flag is dropped by hand because a test may have set it with no frame running, and
    // the wait would then last until it gives up.
    void TearDown() override {
        WaitUntilRenderingDoneDisabled = 0;
        WaitForFrameBufferSwapDisabled = 0;
        RenderQueueExecuting = 0;
        eWaitUntilRenderingDone();
    }
    // A frame of nothing but the chain ends; the data chain ends with kind.
    static eRenderStageQueue *Build(EDMA_TERMINATE kind, void *packet = nullptr) {
        // Takes whichever queue is idle at the call. A caller that wants the queue again later
        // must keep the pointer, since running it with a swap makes it the active one.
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

// Follows one frame through its two stages. The interrupt at the chain's end clears
// RenderQueueExecuting and sets WaitingForBufferSwap; the field taken in the wait then clears the
// second flag and counts one blank.
TEST_F(RenderStageQueues, FlagsThroughAFrame) {
    eRenderStageQueue *built = Build(TERMINATE_ENABLE_3_FLUSHA_INTERUPT);
    eRenderStageQueue *shown = ActiveRenderStageQueue;
    const int bad = NumBadVifInterupts, timeouts = NumRenderingTimeouts;
    const unsigned int blanks = eVBlankCounter;
    ExecuteRenderStageQueue(built, 1);
    EXPECT_EQ(ActiveRenderStageQueue, built);
    EXPECT_EQ(IdleRenderStageQueue, shown);
    // Once the DMA is quiet the interrupt has been handled, so the flags can be read without a
    // race.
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
    // Runs the active queue again while the newly built one stays idle and unsent; it is sent
    // further down.
    ExecuteRenderStageQueue(ActiveRenderStageQueue, 0);
    EXPECT_EQ(ActiveRenderStageQueue, built);
    EXPECT_EQ(IdleRenderStageQueue, again);
    EXPECT_FALSE(again->PatchXYOffsetList.IsEmpty());
    eWaitUntilRenderingDone();
    // A swap empties the list of the queue that becomes idle.
    ExecuteRenderStageQueue(again, 1);
    eWaitUntilRenderingDone();
    // The list empties at this second swap: the first made again active and built idle, and this
    // one makes again idle. It also takes the entry on this test's stack out of the global queue.
    ExecuteRenderStageQueue(built, 1);
    EXPECT_TRUE(again->PatchXYOffsetList.IsEmpty());
    eWaitUntilRenderingDone();
}

// Each switch is tried alone. With the swap wait off, the drawing is still waited for but no field
// is taken, so the frame stays pending until the switch is cleared and the wait is called again.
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
    // No frame is running, so nothing would clear this flag; the wait has to return at once and
    // leave it as it is.
    RenderQueueExecuting = 1;
    eWaitUntilRenderingDone();
    EXPECT_EQ(RenderQueueExecuting, 1);
    // The one blank is from the wait before the switch was set.
    EXPECT_EQ(eVBlankCounter, blanks + 1);
}

TEST_F(RenderStageQueues, AnInterruptWithAnotherMarkIsCountedAndTheChainGoesOn) {
    auto *packet = static_cast<sDmaSrcTag *>(bMalloc(16, bMemoryAlignmentFlags(16)));
    ASSERT_NE(packet, nullptr);
    // A tag without data: its two VIF codes set the mark to 0x1234 and then raise the interrupt,
    // so the handler finds a mark that is not the end of the frame.
    packet->Set(0, eDMA_CNT, 0, VifCode(MARK, 0, 0x1234), kVifInterrupt);
    const int bad = NumBadVifInterupts;
    ExecuteRenderStageQueue(Build(TERMINATE_ENABLE_3_FLUSHA_INTERUPT, packet), 1);
    ASSERT_TRUE(Host::Dma::WaitUntilQuiet(2000));
    EXPECT_EQ(NumBadVifInterupts, bad + 1);
    EXPECT_EQ(RenderQueueExecuting, 0);
    eWaitUntilRenderingDone();
    // One interrupt from the packet and one from the chain's end; a plain frame has one.
    EXPECT_EQ(FrameVifInterrupts, 2);
    // Freed after the wait, when the DMA has finished reading the chain.
    bFree(packet);
}

TEST_F(RenderStageQueues, AFrameThatNeverEndsIsGivenUpAndTheNextIsShown) {
    const int timeouts = NumRenderingTimeouts;
    const uint32_t fields = FrameCounter;
    // No interrupt at the end: the frame never completes.
    ExecuteRenderStageQueue(Build(TERMINATE_DEFAULT), 1);
    std::string out;
    bool ended = false;
    {
        // Made before the thread starts and read after it is joined, so the text is not touched
        // from two threads at once.
        RenderData::Printed printed;
        // The wait runs on a thread of its own: a wait without end fails
        // the test in seconds; the frame's flags are then dropped, which
        // lets the wait return.
        std::atomic<bool> done{false};
        std::thread waiter([&done] {
            eWaitUntilRenderingDone();
            done = true;
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Read before the flags are dropped, so a wait that returns just because of the drop still
        // counts as a failure.
        ended = done;
        if (!ended) {
            // Without this the join below would block for ever on a stuck wait.
            RenderQueueExecuting = 0;
            WaitingForBufferSwap = 0;
        }
        waiter.join();
        out = printed.Text();
    }
    ASSERT_TRUE(ended) << "the wait for a frame that never ends did not give up within 10 s";
    EXPECT_NE(out.find("Lumivex: the frame did not finish drawing after 121 fields (VIF1 MADR"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("DMA, VIF1 and GS path reset"), std::string::npos);
    // Unsigned, so the difference also holds when the counter wraps.
    EXPECT_EQ(FrameCounter - fields, 121u);
    EXPECT_EQ(NumRenderingTimeouts, timeouts + 1);
    EXPECT_EQ(RenderQueueExecuting, 0);
    EXPECT_EQ(WaitingForBufferSwap, 0);

    // After the reset the display must work as before: one more frame shown, one more blank and no
    // second timeout.
    const unsigned int shown = Host::Display::GetShownFrames();
    const unsigned int blanks = eVBlankCounter;
    eDisplayFrame();
    eWaitUntilRenderingDone();
    EXPECT_EQ(Host::Display::GetShownFrames(), shown + 1);
    EXPECT_EQ(eVBlankCounter, blanks + 1);
    EXPECT_EQ(NumRenderingTimeouts, timeouts + 1);
}

// Arena memory the DMA may read, as the chains' packets are.
struct ArenaBuffer {
    explicit ArenaBuffer(int bytes) : P(static_cast<uint32_t *>(bMalloc(bytes, bMemoryAlignmentFlags(16)))) {
        // Zero words read as NOP codes, and the counts in the tests below rely on that.
        std::memset(P, 0, bytes);
    }
    ~ArenaBuffer() { bFree(P); }
    uint32_t *P;
};

TEST(DmaChainDump, VifChainsShowEachTagAndTheCodesOfTheirData) {
    // With tag transfer on, the upper two words of each tag reach the VIF as codes, so the dump
    // has to list them as well.
    sceDmaGetChan(SCE_DMA_VIF1)->chcr.TTE = 1;
    eDmaInit();
    ArenaBuffer packet(5 * 16);
    uint32_t *w = packet.P;
    // Four quadwords follow the tag: words 4 to 11 are the two unpacked vectors, 12 to 14 are
    // NOPs, 15 is the DIRECT and 16 to 19 are its data.
    reinterpret_cast<sDmaSrcTag *>(w)->Set(4, eDMA_CNT, 0, VifCode(NOP), VifUnpack(V4_32, 2, 10));
    // The unpacked data look like codes; they must not be read as such.
    for (int i = 4; i < 12; ++i)
        w[i] = VifMscal(vuDoNothing);
    // Stands in the last word of its quadword because the data of a DIRECT must begin on a
    // quadword boundary.
    w[15] = VifCode(DIRECT, 0, 1);
    w[16] = 0x8001; // a GIF tag inside the DIRECT
    ArenaBuffer chain_memory(sizeof(eDmaChain));
    eDmaChain &chain = *reinterpret_cast<eDmaChain *>(chain_memory.P);
    chain.Init();
    chain.Add(w);
    chain.Terminate(TERMINATE_ENABLE_3_FLUSHA_INTERUPT);
    RenderData::Printed printed;
    DumpDmaChain(DMA_VIF1, &chain.BeginingDmaTag);
    const std::string &out = printed.Text();
    EXPECT_EQ(printed.Count("DMA chain to VIF1 at 0x"), 1) << out;
    EXPECT_EQ(printed.Count(": NEXT qwc     0 addr 0x"), 1) << out;
    // The chain linked the packet on: its tag is a NEXT now.
    EXPECT_EQ(printed.Count(": NEXT qwc     4 addr 0x"), 1) << out;
    EXPECT_EQ(printed.Count(": END  qwc     1 addr 0x00000000, data at 0x"), 1) << out;
    EXPECT_EQ(printed.Count("VIF1 01000101 STCYCL   num   0 imm 0101\n"), 1) << out;
    EXPECT_EQ(printed.Count("VIF1 0700eeee MARK     num   0 imm eeee\n"), 1) << out;
    EXPECT_EQ(printed.Count("VIF1 6c02000a UNPACK   num   2 imm 000a (32 bytes follow)\n"), 1) << out;
    EXPECT_EQ(printed.Count("VIF1 50000001 DIRECT   num   0 imm 0001 (16 bytes follow)\n"), 1) << out;
    EXPECT_EQ(printed.Count("VIF1 0700abcd MARK"), 1) << out;
    EXPECT_EQ(printed.Count("VIF1 13000000 FLUSHA"), 1) << out;
    // Four are the packet's, the first code of its tag and words 12 to 14; the other three come
    // from the chain's own tags. The NOP with the interrupt bit prints differently and is counted
    // apart.
    EXPECT_EQ(printed.Count("VIF1 00000000 NOP      num   0 imm 0000\n"), 7) << out;
    EXPECT_EQ(printed.Count("VIF1 80000000 NOP      num   0 imm 0000 interrupt\n"), 1) << out;
    EXPECT_EQ(printed.Count("MSCAL"), 0) << out;
    // Each tag starts a line with an indented address: the chain's first tag, the packet and the
    // end.
    EXPECT_EQ(printed.Count("\n  0x"), 3) << out;
}

TEST(DmaChainDump, GifChainsShowTheirGifTags) {
    sceDmaGetChan(SCE_DMA_GIF)->chcr.TTE = 0;
    eDmaInit();
    ArenaBuffer data(5 * 16);
    uint64_t *q = reinterpret_cast<uint64_t *>(data.P);
    // Two loops of one register are two quadwords, q[2] to q[5], so the next GIF tag is q[6]. It
    // holds one quadword of image, q[8] and q[9], which completes the five.
    q[0] = 2 | 1ull << 15 | 1ull << 60; // PACKED, EOP, one register
    q[1] = 0xE;
    q[2] = 0x1000000000000001ull; // data that would read as a tag
    q[6] = 1 | 2ull << 58;        // IMAGE, one quadword
    q[8] = 0x1000000000000001ull;
    // CNT of nothing, REF of the packets, END.
    ArenaBuffer tags(3 * 16);
    auto *tag = reinterpret_cast<sDmaSrcTag *>(tags.P);
    tag[0].Set(0, eDMA_CNT, 0, 0, 0);
    tag[1].Set(5, eDMA_REF, Host::Dma::ToBus(data.P), 0, 0);
    tag[2].Set(0, eDMA_END, 0, 0, 0);
    RenderData::Printed printed;
    DumpDmaChain(DMA_GIF, tag);
    const std::string &out = printed.Text();
    EXPECT_EQ(printed.Count("DMA chain to GIF at 0x"), 1) << out;
    EXPECT_EQ(printed.Count(": CNT  qwc     0 addr 0x00000000\n"), 1) << out;
    EXPECT_EQ(printed.Count(": REF  qwc     5 addr 0x"), 1) << out;
    EXPECT_EQ(printed.Count(": END  qwc     0 addr 0x00000000\n"), 1) << out;
    EXPECT_EQ(printed.Count("GIF tag nloop 2 PACKED  nreg 1 EOP regs 000000000000000e\n"), 1) << out;
    // A register count of 0 in the tag means 16.
    EXPECT_EQ(printed.Count("GIF tag nloop 1 IMAGE   nreg 16 regs 0000000000000000\n"), 1) << out;
    // Had the walk not skipped the data, q[2] and q[8] would show up as further tags.
    EXPECT_EQ(printed.Count("GIF tag"), 2) << out;
    // Tag transfer is off: no VIF codes.
    EXPECT_EQ(printed.Count("VIF"), 0) << out;
}

TEST(DmaChainDump, ChainsThatLoopOrLeaveMemoryEnd) {
    sceDmaGetChan(SCE_DMA_VIF1)->chcr.TTE = 1;
    ArenaBuffer tags(2 * 16);
    auto *loop = reinterpret_cast<sDmaSrcTag *>(tags.P);
    // A tag that points at itself, so just the limit on tags can end the walk.
    loop->Set(0, eDMA_NEXT, Host::Dma::ToBus(loop), 0, 0);
    auto *away = loop + 1;
    // On a quadword boundary but outside memory, so it is the range check that stops here and not
    // the alignment check.
    away->Set(0, eDMA_NEXT, 0x7FFFFFF0u, 0, 0);
    {
        RenderData::Printed printed;
        DumpDmaChain(DMA_VIF1, loop);
        EXPECT_EQ(printed.Count(": NEXT"), kDumpTagLimit);
        EXPECT_EQ(printed.Count("... stopped after 4096 tags\n"), 1);
    }
    {
        RenderData::Printed printed;
        DumpDmaChain(DMA_VIF1, away);
        EXPECT_EQ(printed.Count("  0x7ffffff0: the chain leaves memory here\n"), 1) << printed.Text();
    }
    // Tags stand on quadwords only.
    away->Set(0, eDMA_NEXT, Host::Dma::ToBus(loop) + 8, 0, 0);
    RenderData::Printed printed;
    DumpDmaChain(DMA_VIF1, away);
    EXPECT_EQ(printed.Count(": not a quadword address; the walk ends\n"), 1) << printed.Text();
    // The one NEXT is the tag itself; nothing is read at the odd address.
    EXPECT_EQ(printed.Count(": NEXT"), 1) << printed.Text();
}

// Tags of many one-word codes print a line each: one dump stops at its
// line budget, far below what the tags could make it print.
TEST(DmaChainDump, ADumpPrintsAtMostItsLineBudget) {
    sceDmaGetChan(SCE_DMA_VIF1)->chcr.TTE = 0;
    // Four words to a quadword: with a limit of 16384 this is 4160 quadwords or 16640 NOPs, 256
    // more than the budget.
    constexpr uint32_t kQuadwords = kDumpLineLimit / 4 + 64;
    ArenaBuffer data(kQuadwords * 16);
    std::memset(data.P, 0, kQuadwords * 16);
    ArenaBuffer tags(16);
    auto *tag = reinterpret_cast<sDmaSrcTag *>(tags.P);
    tag->Set(kQuadwords, eDMA_REFE, Host::Dma::ToBus(data.P), 0, 0);
    RenderData::Printed printed;
    DumpDmaChain(DMA_VIF1, tag);
    EXPECT_EQ(printed.Count("\n"), kDumpLineLimit + 2); // with the heading and the end
    // One line of the budget goes to the tag itself, which leaves 16383 codes.
    EXPECT_EQ(printed.Count(" NOP "), kDumpLineLimit - 1);
    EXPECT_EQ(printed.Count("... stopped after 16384 lines\n"), 1);
}

TEST_F(RenderStageQueues, ARequestDumpsTheActiveChainsOnce) {
    // A whole frame is run first so that the active queue holds two terminated chains to walk.
    ExecuteRenderStageQueue(Build(TERMINATE_ENABLE_3_FLUSHA_INTERUPT), 1);
    eWaitUntilRenderingDone();
    DumpDMAChains = 1;
    {
        RenderData::Printed printed;
        DumpDmaChainsToTerminal();
        EXPECT_EQ(printed.Count("DMA chain to VIF1 at 0x"), 1) << printed.Text();
        EXPECT_EQ(printed.Count("DMA chain to GIF at 0x"), 1) << printed.Text();
        EXPECT_EQ(printed.Count("MARK     num   0 imm abcd"), 1) << printed.Text();
    }
    // The dump clears its own request, so the second call prints nothing.
    EXPECT_EQ(DumpDMAChains, 0);
    RenderData::Printed printed;
    DumpDmaChainsToTerminal();
    EXPECT_EQ(printed.Text(), "");
}

// The expected values fit ticks * 64 / 293 in 32 bits, rounded down. From 0xFFFFFFFB to 5 is 10
// ticks across the wrap, and 640 / 293 gives 2. The product fits up to 0x03FFFFFF ticks, about
// 223.7 ms; at 0x10000000 its low 32 bits are zero, and so is the result.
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
