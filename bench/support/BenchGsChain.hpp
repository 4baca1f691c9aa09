#pragma once
// The benches that run the renderer's packets on the software GS: one chain
// in the arena, sent to VIF1 and waited for, and the screen laid out for a
// square frame with every target's packets, player view 1 active.

#include "Host/dma/sceDma.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eEnvEffectsE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Nokra/bMemory.hpp"
#include "Render/View.hpp"

#include <new>

inline eDmaChain *BenchChain() {
    static eDmaChain *chain = new (bMalloc(sizeof(eDmaChain), bMemoryAlignmentFlags(16))) eDmaChain;
    return chain;
}

inline void BenchRunChain(eDmaChain *chain) {
    chain->Terminate(TERMINATE_DEFAULT);
    sceDmaChan *vif1 = sceDmaGetChan(SCE_DMA_VIF1);
    vif1->chcr.TTE = 1;
    sceDmaSend(vif1, &chain->BeginingDmaTag);
    sceDmaSync(vif1, 0, 0);
}

inline View *BenchStartScreen(int size) {
    eDmaInit();
    InitVRAM();
    ScreenWidth = size, ScreenHeight = size;
    SetScreenBuffers();
    eInitEnvEffects();
    eAllocateFrameMallocBuffers(2 * 1024 * 1024, 0);
    epInitViews();
    for (eRenderTarget &t : RenderTargets)
        t.UpdateGifTags(0, 0, 0, 0, nullptr, 0);
    View *p1 = View::GetView(EVIEW_PLAYER1);
    p1->Active = 1;
    return p1;
}
