#pragma once
// Two frames in flight: the render stage queue the hardware runs and the
// one the main thread builds, the interrupt handlers that see a frame end
// and the field that shows it, and the waits before memory the chains read
// is reused.

#include "Lumivex/eDmaE.hpp"
#include "Nokra/bList.hpp"

#include <cstdint>

// A word of this frame's chains holding a screen offset, patched per field.
struct ePatchOffset : public bTNode<ePatchOffset> {
    uint64_t Value;
    uint64_t *PatchOffset;
};

struct eRenderStageQueue {
    uint32_t StartTime;
    uint32_t EndTime;
    eDmaChain DataDmaChain;    // VIF1
    eDmaChain TextureDmaChain; // GIF, path 3
    bTList<ePatchOffset> PatchXYOffsetList;

    // Registers an XYOFFSET quadword of this frame's packets to be shifted
    // for the field drawn; skipped without frame memory.
    void AddPatchXYOffset(uint64_t *quadword);
};

struct eProfileTime {
    unsigned int Time, TotalTime;
};

struct eFrameTiming {
    eProfileTime ebInitializeTime, efStaticTextureTime, efStuffAllScenery, efStuffNIS, efStuffClans,
        efStuffAcidFX, efStuffEnvMaps, efStuffSun;
    unsigned int FrameMallocStart, FrameMallocEnd, TotalFrameMallocSize, TotalStripBytes, TotalMatrixBytes,
        TotalDirectDataBytes, TotalStuffTimeStart, TotalStuffTime, TotalDrawTimeStart, TotalDrawTime,
        TotalTextures, TotalTextureBytes;
};

// The queues live in the arena: the DMA reads their first tags.
extern eRenderStageQueue *RenderStageQueue0, *RenderStageQueue1;
extern eRenderStageQueue *ActiveRenderStageQueue, *IdleRenderStageQueue;
extern volatile int RenderQueueExecuting;
extern volatile int WaitingForBufferSwap;
extern volatile unsigned int eVBlankCounter;
extern volatile unsigned int LastVBlankTime;
extern volatile int CurrentHalfOffset;
extern int eFrameCounter;
extern unsigned int PreviousVBLCount;
extern volatile int CurrentVifInterrupts, FrameVifInterrupts;
extern volatile int CurrentGSInterrupts, FrameGSInterrupts;
extern volatile int NumBadVifInterupts;
extern volatile unsigned int VifTime;
extern unsigned int WaitBufferSwapTime;
extern int WaitUntilRenderingDoneDisabled, WaitForFrameBufferSwapDisabled, DumpDMAChains;
// Waits given up on a frame that never ended.
extern int NumRenderingTimeouts;
extern eFrameTiming FrameTimingStage0, FrameTimingStage1, FrameTimingStage2;

// Makes the two queues (once) and puts them in their first roles.
void eInitRenderStageQueues();
// Elapsed ticks as 16.16 milliseconds.
unsigned int MyGetFixTickerDifference(unsigned int start, unsigned int end);
void ExecuteRenderStageQueue(eRenderStageQueue *queue, int swap_queues);
void ServiceRenderStageQueue();
void DumpDmaChainsToTerminal();
void WaitUntilVSync();
int Vif1InteruptHandler(int cause, void *arg);
void DmaTest();
