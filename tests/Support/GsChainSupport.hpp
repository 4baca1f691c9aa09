#pragma once
// A chain of the game's in the arena, sent to VIF1 and waited for (bounded),
// for tests that run packets through the host GS.

#include "Host/dma/sceDma.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Nokra/bMemory.hpp"

#include <new>

struct ArenaChain {
    eDmaChain *C;
    ArenaChain() {
        C = new (bMalloc(sizeof(eDmaChain), bMemoryAlignmentFlags(16))) eDmaChain;
        C->Init();
    }
    ~ArenaChain() { bFree(C); }
    ArenaChain(const ArenaChain &) = delete;
    ArenaChain &operator=(const ArenaChain &) = delete;
    bool Run() {
        C->Terminate(TERMINATE_DEFAULT);
        sceDmaChan *chan = sceDmaGetChan(SCE_DMA_VIF1);
        chan->chcr.TTE = 1;
        sceDmaSend(chan, &C->BeginingDmaTag);
        return sceDmaSync(chan, 0, 2000000) == 0;
    }
};
