#pragma once
// Flares that fade with what covers them: each is queued during the frame
// with its screen centre, and drawn after the scene through a visibility
// mask taken from the depth buffer in the 16 x 16 pixels around the centre,
// so a flare half behind a post is half shown.

#include "Lumivex/ePolyE.hpp"
#include "Nokra/bList.hpp"

#include <cstdint>

struct TextureInfo;
struct eDmaChain;
struct eRenderTarget;
class eView;

class OccludedFlare : public bTNode<OccludedFlare> {
public:
    // Builds the flare (alpha faded over the last 8 pixels at the screen
    // edges) and queues it.
    OccludedFlare(float centre_x, float centre_y, const ePoly &poly, TextureInfo *texture, eView *view);

    // Draws the queued flares in order, then destroys them.
    static void RenderAll(eDmaChain *chain, eDmaChain *second_chain);
    static int Count();
    static void DiscardAll();

    int32_t mCentreX, mCentreY;
    ePoly mPoly;
    TextureInfo *mTex;
    eView *mView;
};

extern bTList<OccludedFlare> sFlareList;

// The samples with no geometry keep alpha 128, the others 0: the 16 x 16
// block with its corner at (max(0, x - 8), max(0, y - 8)) of the target,
// copied to the corner of render target 7.
void eCaptureDepth(eRenderTarget *target, eDmaChain *chain, int x, int y);
// The mask's index image into GS memory (once before a frame's flares).
void eUploadFlareMaskImage(eDmaChain *chain);
// The captured block loaded as the palette of the flare's visibility mask.
void StuffFlareDepthIntoPalette(eRenderTarget *target, eDmaChain *chain, const TextureInfo *texture);
// The mask: a 16 x 16 index image read through that palette over the
// flare's quad, each sample's alpha times the vertex alpha written into the
// frame's alpha only; the flare, drawn next, is blended by the frame's
// alpha in place of its own.
void eStuffFlareMask(eRenderTarget *target, eDmaChain *chain, const OccludedFlare &flare);
void eRenderOccludedFlares(eDmaChain *chain, eDmaChain *second_chain);

// Development counts of the last RenderAll: flares drawn, skipped off
// screen, texture batches opened.
struct OccludedFlareStats {
    int Drawn, Skipped, Batches;
};
extern OccludedFlareStats gOccludedFlareStats;
