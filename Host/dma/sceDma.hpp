#pragma once
// The console library's DMA calls and the channel register block they work
// on. A channel's registers are the fields of its sceDmaChan; a transfer
// runs when it is started, so sceDmaSend returns with the transfer done
// unless the receiver stalled it (a VIF interrupt, a masked path 3).

#include <cstdint>

struct sceDmaChcr {
    uint32_t DIR : 1;
    uint32_t : 1;
    uint32_t MOD : 2;
    uint32_t ASP : 2;
    uint32_t TTE : 1;
    uint32_t TIE : 1;
    uint32_t STR : 1;
    uint32_t : 7;
    uint32_t TAG : 16;
};

// Register block of one channel, 16 bytes per register as on the console;
// addresses are bus addresses (Host/dma/Bus.hpp).
struct alignas(16) sceDmaChan {
    sceDmaChcr chcr;
    uint32_t p0[3];
    uint32_t madr;
    uint32_t p1[3];
    uint32_t qwc;
    uint32_t p2[3];
    uint32_t tadr;
    uint32_t p3[3];
    uint32_t as0;
    uint32_t p4[3];
    uint32_t as1;
    uint32_t p5[3];
    uint32_t p6[8];
    uint32_t sadr;
    uint32_t p7[3];
};
static_assert(sizeof(sceDmaChan) == 0x90);

enum {
    SCE_DMA_VIF0 = 0,
    SCE_DMA_VIF1 = 1,
    SCE_DMA_GIF = 2,
    SCE_DMA_fromIPU = 3,
    SCE_DMA_toIPU = 4,
    SCE_DMA_fromSPR = 8,
    SCE_DMA_toSPR = 9,
};

// The channel's register block; null for a channel this host does not have.
sceDmaChan *sceDmaGetChan(int id);
// Starts a source-chain transfer at the tag `tag` (in the arena). Returns 0,
// or -1 when refused (busy channel, tag outside the arena).
int sceDmaSend(sceDmaChan *chan, const void *tag);
// mode 0 waits for the end of the transfer (at most `timeout` microseconds
// when non-zero); mode 1 only asks. Returns 0 when idle, 1 (mode 1) or -1
// (timed out) while busy.
int sceDmaSync(sceDmaChan *chan, int mode, int timeout);
// Stops every channel (mode 1 also enables the controller again).
int sceDmaReset(int mode);
// Data cache write-back: nothing to do on this host.
void FlushCache(int operation);
