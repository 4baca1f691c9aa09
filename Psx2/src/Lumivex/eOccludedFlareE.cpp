/*
 * Draws flares that fade where the scene covers the area around their centre. Constructing an
 * OccludedFlare puts it on sFlareList; RenderAll later draws the list and empties it. For each
 * flare the depth around the centre becomes a 16 x 16 block of alpha, which is copied to render
 * target 7, loaded as a palette and drawn through the mask image over the flare's quad into the
 * frame's alpha. The flare's polygon is then blended by that alpha. The flares share one block and
 * one palette, so the order of these steps matters.
 */
#include "Lumivex/eOccludedFlareE.hpp"

#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eEnvEffectsE.hpp"
#include "Lumivex/eGsPacketE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Nokra/bMemory.hpp"
#include "Lumivex/ePassesE.hpp"
#include "Lumivex/ePolyRenderE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Lumivex/eView.hpp"
#include "Render/FrameTrace.hpp"

#include <algorithm>
#include <cstring>
#include <new>

bTList<OccludedFlare> sFlareList;
OccludedFlareStats gOccludedFlareStats;

namespace {

using namespace eGsPacket;

constexpr int kBlock = 16;
// The mask's 16 x 16 index image sits one page into render target 7, past
// the captured block at its corner.
constexpr unsigned int kMaskImagePage = 1;
constexpr uint64_t kTest_ZAlways = 0x30000; // no alpha test, depth test always passing
constexpr uint64_t kTest_ZGequal = 0x50000; // depth test greater or equal

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

eRenderTarget *Seven() {
    return eGetRenderTarget(TARGET_QUARTER_32);
}

// Texel (u, v) of the index image names the palette entry that a CSM1
// palette load puts at (u, v) of its 16 x 16 source, so the mask shows the
// block as it lay on the screen.
struct MaskImage {
    alignas(16) uint8_t Index[kBlock * kBlock];
    MaskImage() {
        for (uint32_t v = 0; v < kBlock; ++v)
            for (uint32_t u = 0; u < kBlock; ++u) {
                const uint32_t l = v * kBlock + u;
                // Swaps bits 3 and 4 of the position: texel (8, 0) has l = 8 and gets entry 16,
                // texel (0, 1) has l = 16 and gets entry 8, and (8, 1) keeps 24.
                Index[l] = static_cast<uint8_t>((l & ~0x18u) | (l & 0x08u) << 1 | (l & 0x10u) >> 1);
            }
    }
};
MaskImage *sMaskImage = nullptr;

// The mask image read through the palette at the corner of render target 7;
// cld 1 loads that palette.
uint64_t MaskTex0(unsigned int cld) {
    const eRenderTarget *seven = Seven();
    Tex0 t;
    // FrameAddress counts pages and Tbp counts blocks, 32 to a page. The address, width and format
    // must match what eUploadFlareMaskImage sends.
    t.Tbp = static_cast<uint32_t>(seven->FrameAddress + kMaskImagePage) * 32, t.Tbw = 2, t.Psm = PSMT8;
    t.Tw = 4, t.Th = 4, t.Tcc = 1, t.Tfx = 0; // modulate: the sample's alpha times the vertex's
    t.Cbp = static_cast<uint32_t>(seven->FrameAddress) * 32, t.Cpsm = PSMCT32, t.Csm = 0, t.Cld = cld;
    return t.Bits();
}

// The buffer a target draws into this frame: a view drawn into the frame
// buffer follows the main drawing context, which changes every frame while
// the target's own copy of its address is refreshed only when its packets
// are rebuilt.
const eRenderTarget *DrawnInto(const eRenderTarget *target) {
    const eRenderTarget *main = target->RelativeToFrameBuffer == 1   ? MainDraw0Context
                                : target->RelativeToFrameBuffer == 2 ? MainDraw1Context
                                                                     : nullptr;
    return main ? main : target;
}

// A centre of 100 gives a block from 92 to 107; a centre under 8 gives a block starting at 0,
// which is then no longer centred on it.
int Corner(int c) {
    return std::max(0, c - kBlock / 2);
}

// The flare texture's blend with the frame's alpha in place of its own.
int8_t DestinationAlphaBits(int8_t bits) {
    // Bits 4 and 5 choose the blend factor, and 1 there is the frame's alpha: 0x44 becomes 0x54.
    return static_cast<int8_t>((static_cast<uint8_t>(bits) & ~0x30u) | 0x10u);
}

struct SavedBlend {
    TextureInfo *Texture = nullptr;
    int8_t Bits = 0;
};

} // namespace

// The list owns the flare from here and DiscardAll deletes it, so it must be made with new. The
// polygon is copied, so the fade changes only the flare's own colours.
OccludedFlare::OccludedFlare(float centre_x, float centre_y, const ePoly &poly, TextureInfo *texture,
                             eView *view)
    : mCentreX(static_cast<int32_t>(centre_x)), mCentreY(static_cast<int32_t>(centre_y)), mPoly(poly),
      mTex(texture), mView(view) {
    float f = 1.0f;
    const float x = static_cast<float>(mCentreX), y = static_cast<float>(mCentreY);
    const eRenderTarget *main = MainDraw0Context;
    const eRenderTarget *own = view ? view->GetRenderTarget() : nullptr;
    const float width = main ? static_cast<float>(main->ScissorW) : 0.0f;
    const float height = main ? static_cast<float>(main->ScissorH) : 0.0f;
    const float W = own ? static_cast<float>(own->ScissorW) : width;
    const float H = own ? static_cast<float>(own->ScissorH) : height;
    // Within 16 pixels of an edge the flare fades, reaching nothing at 8: x = 12 gives 0.5. The
    // edge with the lowest factor wins; the factors do not multiply.
    if (x < 16.0f)
        f = std::min(f, Clamp01((x - 8.0f) / 8.0f));
    if (y < 16.0f)
        f = std::min(f, Clamp01((y - 8.0f) / 8.0f));
    if (x > width - 16.0f)
        f = std::min(f, Clamp01((W - x - 8.0f) / 8.0f));
    if (y > height - 16.0f)
        f = std::min(f, Clamp01((H - y - 8.0f) / 8.0f));
    for (auto &c : mPoly.Colours)
        c[3] = static_cast<uint8_t>(static_cast<float>(c[3]) * f);
    sFlareList.AddTail(this);
}

int OccludedFlare::Count() {
    return sFlareList.CountElements();
}

void OccludedFlare::DiscardAll() {
    while (OccludedFlare *f = sFlareList.RemoveHead())
        delete f;
}

void eUploadFlareMaskImage(eDmaChain *chain) {
    if (!chain || !Seven())
        return;
    // The image is built once and kept, but RenderAll uploads it again whenever there are flares,
    // since the GS copy lies inside a render target.
    if (!sMaskImage) {
        void *p = bMalloc(sizeof(MaskImage), bMemoryAlignmentFlags(128));
        if (!p)
            return;
        sMaskImage = new (p) MaskImage;
    }
    const unsigned int base = static_cast<unsigned int>(Seven()->FrameAddress + kMaskImagePage) * 32;
    AttachImageDataPacketDMA(chain, sMaskImage->Index, base, sizeof(MaskImage) / 16, PSMT8, 2, kBlock, kBlock,
                             1);
}

void eCaptureDepth(eRenderTarget *target, eDmaChain *chain, int x, int y) {
    eRenderTarget *seven = Seven();
    if (!target || !chain || !seven || !target->DrawContextData[DRAW_CONTEXT_SOLID_NOZ])
        return;
    // 17 registers, the GIF tag and three DMA tags make the 21 quadwords allocated; a register
    // added below must be counted here.
    constexpr unsigned int kRegs = 17;
    auto *start = static_cast<uint64_t *>(FrameMalloc((kRegs + 4) * 16));
    if (!start)
        return; // counted in the frame's allocation failures
    const int bx = Corner(x), by = Corner(y);
    const eRenderTarget &frame = *DrawnInto(target);
    const uint32_t fbp = static_cast<uint32_t>(frame.FrameAddress);
    const uint32_t fbw = static_cast<uint32_t>(frame.FrameWidth / 64);
    const uint64_t alphaOnly = Frame(fbp, fbw, static_cast<uint32_t>(frame.FrameMode), 0x00FFFFFFu);
    // Bit 32 stops depth writes: the sprites test the depth but leave it unchanged.
    const uint64_t zRead = (static_cast<uint32_t>(frame.ZBufferAddress) & 0x1FF) |
                           uint64_t(static_cast<uint32_t>(frame.ZBufferMode) & 0x3F) << 24 | 1ull << 32;
    Packet p{start};
    p.Tag(kRegs + 1, eDMA_CNT, 0, kFlushE, Direct(kRegs + 1));
    p.AdTag(kRegs, true);
    p.Ad(FRAME_1, alphaOnly);
    p.Ad(ZBUF_1, zRead);
    // With no offset, coordinates in sixteenths of a pixel address the frame directly: bx = 92 is
    // sent as 1472.
    p.Ad(XYOFFSET_1, 0);
    p.Ad(SCISSOR_1, uint64_t(static_cast<uint32_t>(frame.FrameWidth - 1) & 0x7FF) << 16 |
                        uint64_t(static_cast<uint32_t>(frame.FrameHeight - 1) & 0x7FF) << 48);
    // First the whole block is set to alpha 0, meaning covered; the second sprite then marks what
    // is visible.
    p.Ad(TEST_1, kTest_ZAlways);
    p.Ad(PRIM, 6); // sprite, no texture, no blending
    p.Ad(RGBAQ, Rgbaq(0, 0, 0, 0));
    p.Ad(XYZ2, Xy(16 * bx, 16 * by, 0));
    p.Ad(XYZ2, Xy(16 * (bx + kBlock), 16 * (by + kBlock), 0));
    // Where the depth is still cleared nothing was drawn in front.
    p.Ad(TEST_1, kTest_ZGequal);
    // A sprite at depth 0 passes greater-or-equal only where the stored depth is 0. Alpha 128 is
    // 1.0 to the GS, so such pixels count as fully visible.
    p.Ad(RGBAQ, Rgbaq(0, 0, 0, 128));
    p.Ad(XYZ2, Xy(16 * bx, 16 * by, 0));
    p.Ad(XYZ2, Xy(16 * (bx + kBlock), 16 * (by + kBlock), 0));
    // Copies the block to pixel (0, 0) of render target 7, where MaskTex0 looks for its palette.
    p.Ad(BITBLTBUF, uint64_t(fbp * 32 & 0x3FFF) | uint64_t(fbw & 0x3F) << 16 | uint64_t(PSMCT32) << 24 |
                        uint64_t(static_cast<uint32_t>(seven->FrameAddress) * 32 & 0x3FFF) << 32 |
                        uint64_t(static_cast<uint32_t>(seven->FrameWidth / 64) & 0x3F) << 48 |
                        uint64_t(PSMCT32) << 56);
    p.Ad(TRXPOS, uint64_t(static_cast<uint32_t>(bx) & 0x7FF) | uint64_t(static_cast<uint32_t>(by) & 0x7FF)
                                                                   << 16);
    p.Ad(TRXREG, uint64_t(kBlock) | uint64_t(kBlock) << 32);
    // The copy inside GS memory; the target's own context comes back after.
    p.Raw(2, TRXDIR); // local to local
    p.Tag(14, eDMA_REF, Bus(target->DrawContextData[DRAW_CONTEXT_SOLID_NOZ]), kFlushE, Direct(14));
    p.Tag(0, eDMA_NEXT, 0, 0, 0);
    chain->Add(start, start + 2 * (kRegs + 3));
}

void StuffFlareDepthIntoPalette(eRenderTarget *target, eDmaChain *chain, const TextureInfo *) {
    eRenderTarget *seven = Seven();
    if (!target || !chain || !seven)
        return;
    auto *start = static_cast<uint64_t *>(FrameMalloc(5 * 16));
    if (!start)
        return;
    Packet p{start};
    p.Tag(3, eDMA_CNT, 0, kFlushE, Direct(3));
    p.AdTag(2, true);
    // The block has just been rewritten in GS memory; without the flush the GS could read old
    // cached data.
    p.Ad(TEXFLUSH, 0);
    p.Ad(TEX0_1, MaskTex0(1));
    p.Tag(0, eDMA_NEXT, 0, 0, 0);
    chain->Add(start, start + 2 * 4);
}

void eStuffFlareMask(eRenderTarget *target, eDmaChain *chain, const OccludedFlare &flare) {
    eRenderTarget *seven = Seven();
    if (!target || !chain || !seven || !target->DrawContextData[DRAW_CONTEXT_SOLID_NOZ])
        return;
    static const float kUVs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The quad is linked by reference below, so it must stay in memory until the chain has been
    // read.
    uint64_t *quad = eScreenQuadPacket(&flare.mPoly, kUVs, target);
    constexpr unsigned int kQw = 9;
    auto *start = quad ? static_cast<uint64_t *>(FrameMalloc((kQw + 5) * 16)) : nullptr;
    if (!start)
        return;
    const eRenderTarget &frame = *DrawnInto(target);
    const uint32_t fbp = static_cast<uint32_t>(frame.FrameAddress);
    const uint32_t fbw = static_cast<uint32_t>(frame.FrameWidth / 64);
    Packet p{start};
    // The target's context goes first because it would otherwise undo the frame, depth and test
    // settings that follow; it is sent again after the quad to put them back.
    p.Tag(14, eDMA_REF, Bus(target->DrawContextData[DRAW_CONTEXT_SOLID_NOZ]), kFlushE, Direct(14));
    p.Tag(kQw, eDMA_CNT, 0, kFlushE, Direct(kQw));
    p.AdTag(kQw - 1);
    p.Ad(TEXFLUSH, 0);
    p.Ad(FRAME_1, Frame(fbp, fbw, static_cast<uint32_t>(frame.FrameMode), 0x00FFFFFFu));
    p.Ad(ZBUF_1, kZbufMasked);
    p.Ad(TEST_1, kTest_ZAlways);
    // Reuses the palette that StuffFlareDepthIntoPalette loaded, so no other palette load may come
    // between the two.
    p.Ad(TEX0_1, MaskTex0(0));
    p.Ad(TEX1_1, 0); // nearest: one sample per texel
    p.Ad(CLAMP_1, 5);
    p.Ad(ALPHA_1, Alpha(0, 2, 2, 2, 128)); // the source as it comes
    p.Tag(13, eDMA_REF, Bus(quad), 0, Direct(13));
    p.Tag(14, eDMA_REF, Bus(target->DrawContextData[DRAW_CONTEXT_SOLID_NOZ]), kFlushE, Direct(14));
    p.Tag(0, eDMA_NEXT, 0, 0, 0);
    chain->Add(start, start + 2 * (kQw + 4));
}

namespace {

void CloseBatch(eDmaChain *chain, eDmaChain *second, SavedBlend &saved) {
    if (!saved.Texture)
        return;
    // Attached while AlphaBits still holds the changed blend; the texture's own value returns only
    // afterwards.
    AttachSolidPolys(chain, second);
    AttachAlphaPolys(chain, second);
    if (TextureInfoPlatInfo *p = saved.Texture->GetPlatInfo())
        p->AlphaBits = saved.Bits;
    saved.Texture = nullptr;
}

} // namespace

void OccludedFlare::RenderAll(eDmaChain *chain, eDmaChain *second_chain) {
    gOccludedFlareStats = OccludedFlareStats{};
    SavedBlend batch;
    TextureInfo *previous = nullptr;
    if (!sFlareList.IsEmpty())
        eUploadFlareMaskImage(chain);
    for (OccludedFlare *flare = sFlareList.GetHead(); flare != sFlareList.EndOfList();
         flare = flare->GetNext()) {
        TextureInfo *tex = flare->mTex;
        if (!chain || !tex || !tex->GetPlatInfo())
            continue;
        // Neighbouring flares with the same texture share a batch: textures A, A, B, A make three
        // batches.
        if (tex != previous) {
            CloseBatch(chain, second_chain, batch);
            TextureInfoPlatInfo *plat = tex->GetPlatInfo();
            if (!plat->pActiveTexture.get())
                eCreateActiveTexture(tex);
            batch.Texture = tex;
            batch.Bits = plat->AlphaBits;
            plat->AlphaBits = DestinationAlphaBits(plat->AlphaBits);
            previous = tex;
            ++gOccludedFlareStats.Batches;
        }
        eView *view = flare->mView;
        eRenderTarget *target = view ? view->GetRenderTarget() : nullptr;
        if (!view || !view->IsActive() || !target) {
            ++gOccludedFlareStats.Skipped;
            continue;
        }
        const int x = flare->mCentreX + target->ScissorX, y = flare->mCentreY + target->ScissorY;
        // The slack of 8 pixels is half a block: with ScissorX 0 and ScissorW 640, x from -8 to
        // 648 is kept.
        if (x < target->ScissorX - 8 || x > target->ScissorX + target->ScissorW + 8 ||
            y < target->ScissorY - 8 || y > target->ScissorH + target->ScissorY + 8) {
            ++gOccludedFlareStats.Skipped;
            continue;
        }
        // The capture fills the block, the next call loads it as the palette, and the mask is
        // drawn through it before the following flare overwrites both.
        eCaptureDepth(target, chain, x, y);
        StuffFlareDepthIntoPalette(target, chain, tex);
        eStuffFlareMask(target, chain, *flare);
        view->Render(&flare->mPoly, tex, 0);
        ++gOccludedFlareStats.Drawn;
    }
    // The loop closes a batch only when the texture changes, so the last one is closed here,
    // before the flares are deleted.
    CloseBatch(chain, second_chain, batch);
    DiscardAll();
}

void eRenderOccludedFlares(eDmaChain *chain, eDmaChain *second_chain) {
    FrameTraceNote("eRenderOccludedFlares");
    OccludedFlare::RenderAll(chain, second_chain);
}
