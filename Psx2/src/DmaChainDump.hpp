#pragma once
// A debugging aid: prints a DMA source chain to the terminal, tag by tag,
// with the VIF codes (VIF0 and VIF1 chains) or GIF tags (GIF chains) that
// each transfer carries; and the waits for the VIF channels to stop.

struct sDmaSrcTag;

// channel: 0 VIF0, 1 VIF1, 2 GIF (others print only the tags). The walk
// ends at REFE, CALL, RET or END, at a tag outside memory, or after
// kDumpTagLimit tags or kDumpLineLimit lines.
void DumpDmaChain(int channel, void *chain);
constexpr int kDumpTagLimit = 4096;
constexpr int kDumpLineLimit = 16384;

class DMAC {
public:
    // Until the channel's start bit reads 0.
    static void SyncVif0Dma();
    static void SyncVif1Dma();
};
