/*
 * Runs frames on the DMA hardware with two queues that trade the active and idle roles.
 * ExecuteRenderStageQueue sends the active queue's two chains and marks them executing; the VIF1
 * interrupt with the sentinel mark then ends drawing and asks for a buffer swap, which the next
 * vertical blank performs. The two flags behind this are shared with the interrupt handlers, and
 * eWaitUntilRenderingDone polls them, resetting the hardware when a frame takes too long.
 * eInitRenderStageQueues has to run before anything is sent.
 */
#include "Lumivex/eRenderStageQueueE.hpp"

#include "DmaChainDump.hpp"
#include "Host/display/Display.hpp"
#include "Host/dma/Bus.hpp"
#include "Host/dma/Registers.hpp"
#include "Host/dma/sceDma.hpp"
#include "Host/gs/Gs.hpp"
#include "Host/kernel/Kernel.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "PSX2Platform.hpp"

#include <chrono>
#include <cstdio>
#include <new>

eRenderStageQueue *RenderStageQueue0 = nullptr, *RenderStageQueue1 = nullptr;
eRenderStageQueue *ActiveRenderStageQueue = nullptr, *IdleRenderStageQueue = nullptr;
volatile int RenderQueueExecuting = 0;
volatile int WaitingForBufferSwap = 0;
volatile unsigned int eVBlankCounter = 0;
volatile unsigned int LastVBlankTime = 0;
volatile int CurrentHalfOffset = 0;
int eFrameCounter = 0;
unsigned int PreviousVBLCount = 0;
volatile int CurrentVifInterrupts = 0, FrameVifInterrupts = 0;
volatile int CurrentGSInterrupts = 0, FrameGSInterrupts = 0;
volatile int NumBadVifInterupts = 0;
volatile unsigned int VifTime = 0;
unsigned int WaitBufferSwapTime = 0;
// The first skips the wait for a frame altogether, the second lets it return before the buffer
// swap, and DumpDMAChains prints the chains once and then clears itself.
int WaitUntilRenderingDoneDisabled = 0, WaitForFrameBufferSwapDisabled = 0, DumpDMAChains = 0;
int NumRenderingTimeouts = 0;
eFrameTiming FrameTimingStage0, FrameTimingStage1, FrameTimingStage2;

namespace {

constexpr uint32_t D1_MADR = 0x10009010, D1_QWC = 0x10009020, D1_TADR = 0x10009030;
constexpr uint32_t D2_MADR = 0x1000A010, D2_QWC = 0x1000A020, D2_TADR = 0x1000A030;
constexpr uint32_t GIF_MODE = 0x10003010;
constexpr uint32_t VIF1_FBRST = 0x10003C10;
constexpr uint32_t kVifFbrstStc = 8;
constexpr uint32_t kGsCsrField = 1u << 13;
// A frame still drawing after this many fields (or with no field for the
// time) is taken as lost.
constexpr int kRenderingTimeoutFields = 121;
// Catches a display that delivers no fields, where the field count would never reach its limit.
constexpr auto kRenderingTimeoutNoField = std::chrono::seconds(2);

// The chains' first tags sit inside the queue and DMA tags must be quadword aligned, hence the
// 16-byte alignment and placement new. Returns null when the allocation fails.
eRenderStageQueue *NewQueue() {
    void *p = bMalloc(sizeof(eRenderStageQueue), bMemoryAlignmentFlags(16));
    if (!p)
        return nullptr;
    auto *queue = new (p) eRenderStageQueue();
    queue->StartTime = queue->EndTime = 0;
    queue->DataDmaChain.Init();
    queue->TextureDmaChain.Init();
    return queue;
}

uint32_t Now() {
    return KernelGetCycleCount();
}

} // namespace

// A repeat call keeps the queues that exist but puts them back in their first roles.
void eInitRenderStageQueues() {
    if (!RenderStageQueue0)
        RenderStageQueue0 = NewQueue();
    if (!RenderStageQueue1)
        RenderStageQueue1 = NewQueue();
    ActiveRenderStageQueue = RenderStageQueue0;
    IdleRenderStageQueue = RenderStageQueue1;
}

// 300032 ticks give 65536, which is 1.0 ms. The unsigned subtraction survives a wrap of the
// counter, but the product overflows from 67108864 ticks on, about 224 ms.
unsigned int MyGetFixTickerDifference(unsigned int start, unsigned int end) {
    return ((end - start) * 64u) / 293u;
}

// With swap_queues the given queue becomes active and the old one idle. Without it the argument is
// just checked for null, and the queue already active is sent.
void ExecuteRenderStageQueue(eRenderStageQueue *queue, int swap_queues) {
    if (!queue)
        return;
    if (swap_queues) {
        IdleRenderStageQueue = ActiveRenderStageQueue;
        ActiveRenderStageQueue = queue;
        // The entries lie in frame memory, so the list is emptied without freeing them.
        if (IdleRenderStageQueue)
            IdleRenderStageQueue->PatchXYOffsetList.InitList();
    }
    sceDmaChan *gif = sceDmaGetChan(SCE_DMA_GIF);
    sceDmaChan *vif1 = sceDmaGetChan(SCE_DMA_VIF1);
    // VIF1 tags carry VIF codes in their upper half, so they are transferred along with the data;
    // the GIF chain's tags are not.
    gif->chcr.TTE = 0;
    vif1->chcr.TTE = 1;
    Host::Hw::Write32(GIF_MODE, 4);
    DumpDmaChainsToTerminal();
    eRenderStageQueue *active = ActiveRenderStageQueue;
    // Set before the sends, because the interrupt handler ignores a sentinel mark while this is 0.
    RenderQueueExecuting = 1;
    active->StartTime = Now();
    sceDmaSend(gif, &active->TextureDmaChain.BeginingDmaTag);
    sceDmaSend(vif1, &active->DataDmaChain.BeginingDmaTag);
}

void eRenderStageQueue::AddPatchXYOffset(uint64_t *quadword) {
    static_assert(sizeof(ePatchOffset) == 32);
    void *p = FrameMalloc(sizeof(ePatchOffset));
    if (!p)
        return;
    auto *entry = new (p) ePatchOffset();
    // Keeps the word as it was built, beside its address, so a shift can start from the original
    // value.
    entry->Value = *quadword;
    entry->PatchOffset = quadword;
    PatchXYOffsetList.AddTail(entry);
}

void ServiceRenderStageQueue() {
    RenderQueueExecuting = 0;
    WaitingForBufferSwap = 1;
    eRenderStageQueue *active = ActiveRenderStageQueue;
    active->EndTime = Now();
    VifTime = MyGetFixTickerDifference(active->StartTime, active->EndTime);
    FrameTimingStage1.TotalDrawTime = VifTime;
    FrameTimingStage2 = FrameTimingStage1;
}

void DumpDmaChainsToTerminal() {
    if (!DumpDMAChains || !ActiveRenderStageQueue)
        return;
    DumpDMAChains = 0;
    DumpDmaChain(DMA_VIF1, &ActiveRenderStageQueue->DataDmaChain.BeginingDmaTag);
    DumpDmaChain(DMA_GIF, &ActiveRenderStageQueue->TextureDmaChain.BeginingDmaTag);
}

// The counter moves in the vertical blank callback, so interrupts have to be on or the loop would
// not end.
void WaitUntilVSync() {
    EnableInterrupts();
    unsigned int seen = eVBlankCounter;
    while (eVBlankCounter == seen)
        Host::Display::WaitForField();
}

// The sentinel mark is what ends a frame; a different mark during drawing is counted as bad, and
// interrupts outside a frame just add to the total.
int Vif1InteruptHandler(int, void *) {
    if (RenderQueueExecuting) {
        if ((Host::Hw::Read32(Host::Hw::VIF1_MARK) & 0xFFFF) == kSentinelMark)
            ServiceRenderStageQueue();
        else
            NumBadVifInterupts = NumBadVifInterupts + 1;
    }
    CurrentVifInterrupts = CurrentVifInterrupts + 1;
    // The VIF holds after an interrupting code until the stall is cancelled.
    Host::Hw::Write32(VIF1_FBRST, kVifFbrstStc);
    return 0;
}

void DmaTest() {}

// Swapping buffers at the vertical blank keeps the picture from changing partway down the screen.
// The interrupt counts are then latched, so the Frame counters hold the totals of the last
// complete field.
void eVblCallback() {
    eVBlankCounter = eVBlankCounter + 1;
    LastVBlankTime = Now();
    CurrentHalfOffset = (Host::Hw::Read64(Host::Gs::GS_CSR) & kGsCsrField) ? 1 : 0;
    if (WaitingForBufferSwap) {
        ePutDisplayEnvironment();
        WaitingForBufferSwap = 0;
    }
    FrameGSInterrupts = CurrentGSInterrupts;
    CurrentGSInterrupts = 0;
    FrameVifInterrupts = CurrentVifInterrupts;
    CurrentVifInterrupts = 0;
}

namespace {

// A frame that never ended would hold the game for ever: show where the
// transfers stopped, reset the hardware that ran it and carry on.
void GiveUpOnFrame(int fields) {
    // Read ahead of the reset, which would lose where the transfers stopped.
    unsigned int vif1_madr = Host::Hw::Read32(D1_MADR), vif1_tadr = Host::Hw::Read32(D1_TADR),
                 vif1_qwc = Host::Hw::Read32(D1_QWC);
    unsigned int gif_madr = Host::Hw::Read32(D2_MADR), gif_tadr = Host::Hw::Read32(D2_TADR),
                 gif_qwc = Host::Hw::Read32(D2_QWC);
    DumpDmaChainsToTerminal();
    bReleasePrintf(
        "Lumivex: the frame did not finish drawing after %d fields (VIF1 MADR %08x TADR %08x QWC %x, "
        "GIF MADR %08x TADR %08x QWC %x); DMA, VIF1 and GS path reset\n",
        fields, vif1_madr, vif1_tadr, vif1_qwc, gif_madr, gif_tadr, gif_qwc);
    sceDmaReset(1);
    sceGsResetPath();
    // With both flags cleared later waits return at once, and the lost frame's buffer swap is not
    // performed.
    RenderQueueExecuting = 0;
    WaitingForBufferSwap = 0;
    NumRenderingTimeouts += 1;
}

} // namespace

void eWaitUntilRenderingDone() {
    if (WaitUntilRenderingDoneDisabled)
        return;
    EnableInterrupts();
    const uint32_t start = FrameCounter;
    uint32_t seen = start;
    auto last_field = std::chrono::steady_clock::now();
    for (;;) {
        if (!RenderQueueExecuting && !WaitingForBufferSwap)
            return;
        if (!RenderQueueExecuting && WaitingForBufferSwap && WaitForFrameBufferSwapDisabled)
            return;
        auto now = std::chrono::steady_clock::now();
        // A new field restarts the clock limit, so the two seconds measure a stretch without
        // fields, while the 121 fields count from the start of the wait.
        if (FrameCounter != seen) {
            seen = FrameCounter;
            last_field = now;
        }
        int fields = static_cast<int>(FrameCounter - start);
        if (fields >= kRenderingTimeoutFields || now - last_field >= kRenderingTimeoutNoField) {
            GiveUpOnFrame(fields);
            return;
        }
        // Headless a field runs only when asked for; in a window this
        // waits for the clock's next one.
        Host::Display::WaitForField();
    }
}
