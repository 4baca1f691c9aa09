#pragma once
// Full-screen passes of the frame display: depth into alpha, fog, smear,
// depth of field, pixelation, blur, rain drops. Entries for now: each is
// recorded in the frame trace and draws nothing.

struct eDmaChain;
class eView;

enum FogType {
    DISTANT_FOG = 0,
};

// Non-zero when the depth went into the frame's alpha (and the passes that
// read it may follow).
int eAttachDepthIntoAlpha(eDmaChain *dma_chain);
void eAttachFog(eDmaChain *dma_chain, int palette_address, FogType type);
void eAttachSmear2(eDmaChain *dma_chain, int palette_address, float strength);
void eAttachDepthOfField(eDmaChain *dma_chain, int sample_address, int palette_address);
void eAttachPIXELATE(eView *view, eDmaChain *dma_chain, eDmaChain *tex_chain);
void eAttachBlur(eView *view, eDmaChain *dma_chain, eDmaChain *tex_chain, float intensity, float scale, int);
void RainDrop(eView *view, float x, float y, float decay, float size);
