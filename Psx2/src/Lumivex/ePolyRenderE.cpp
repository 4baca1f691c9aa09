/*
 * Turns textured quads into DMA packets and queues them on draw lists chosen by texture.
 * Screen-space quads become GIF packets with scaled vertices, while world-space quads become
 * unpack data for the vector unit, queued with their matrix. Masked drawing first writes a mask's
 * alpha into the frame and then blends content by it, either per quad or once for a run of quads
 * between FEBeginSharedMaskRender and FEEndSharedMaskRender. Both ways rewrite the alpha settings
 * in the texture's platform info for a while, so saving, drawing and restoring must keep their
 * order.
 */
#include "Lumivex/ePolyRenderE.hpp"

#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eImmediateE.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eView.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Nokra/bVector.hpp"

#include <algorithm>
#include <cstring>

// Not monotone: layers 0 to 15 climb from 10 to 25, layer 16 drops to 5, and several layers share
// a depth, so a layer's number alone does not give its sort order.
const float FlailerLayerToZConversionTable[29] = {
    10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f, 17.0f, 18.0f, 19.0f, 20.0f, 21.0f, 22.0f, 23.0f, 24.0f,
    25.0f, 5.0f,  6.0f,  7.0f,  8.0f,  5.0f,  4.0f,  3.0f,  2.0f,  1.0f,  1.0f,  2.0f,  3.0f,  4.0f};

namespace {

constexpr int kStripOrder[4] = {0, 1, 3, 2};

// Packets carry floats as raw words, so the bits are copied, not converted: 1.0f becomes
// 0x3F800000.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

int Trunc(float f) {
    return static_cast<int>(f);
}

bool IsFrontEnd(const ePoly *poly) {
    return poly->Flailer != 0 && !(poly->flags & 2);
}

// Sorts by the first vertex alone. In the front end its z is a layer number, so z 3.0 with a ZMax
// of 65535 gives 13 - 65535 = -65522. A layer outside 0 to 28 falls through to the raw z, which
// keeps the table access in bounds.
float SortDepth(const ePoly *poly, const eRenderTarget *target) {
    float z = poly->Vertices[0].z;
    if (IsFrontEnd(poly) && target) {
        int layer = Trunc(z);
        if (layer >= 0 && layer < 29)
            return FlailerLayerToZConversionTable[layer] - target->ZMax;
    }
    return z;
}

void QueueScreenQuad(ePoly *poly, TextureInfo *texture, const float (*uvs)[2]) {
    eRenderTarget *target = eGetCurrentRenderTarget();
    if (!poly || !texture || !target)
        return;
    uint64_t *q = eScreenQuadPacket(poly, uvs, target);
    if (!q)
        return;
    if (eDmaDataList *list = eGetDrawList(texture, SortDepth(poly, target)))
        list->AddData(EDMA_DIRECT, q, 13, 0);
}

// The caller must have checked that the platform info exists. In the GS blend equation 0x58 adds
// the source, scaled by the frame's alpha, to the frame, and 0x54 mixes source and frame by the
// frame's alpha, which is how a mask drawn beforehand takes effect. Other blend types keep their
// settings.
void SetBlendByType(TextureInfo *texture) {
    TextureInfoPlatInfo *p = texture->GetPlatInfo();
    if (texture->AlphaBlendType == TEXBLEND_ADDATIVE) {
        p->AlphaBits = 0x58;
        p->AlphaFix = static_cast<int8_t>(128);
    } else if (texture->AlphaBlendType == TEXBLEND_BLEND) {
        p->AlphaBits = 0x54;
        p->AlphaFix = static_cast<int8_t>(128);
        p->Special = 15;
    }
}

bool Shared(const eViewPlatInterface *view) {
    return view->PlatInfo && view->PlatInfo->SharedMaskMode;
}

} // namespace

uint64_t *eScreenQuadPacket(const ePoly *poly, const float (*uvs)[2], const eRenderTarget *target) {
    auto *q = static_cast<uint64_t *>(FrameMalloc(13 * 16));
    if (!q)
        return nullptr;
    // One loop of twelve registers, ST, RGBAQ and XYZ2 for each of four vertices, makes twelve
    // quadwords after the tag. The tag also sets PRIM to 0x5C, a smooth-shaded, textured and
    // blended triangle strip.
    q[0] = 1 | 1ull << 15 | 1ull << 46 | 0x5Cull << 47 | 12ull << 60;
    q[1] = 0x512512512512ull;
    const bool aspect = poly->flags & 1;
    const float sx = aspect ? target->ScaleAspectX : target->ScaleX;
    const float sy = aspect ? target->ScaleAspectY : target->ScaleY;
    const float ox = aspect ? target->OffsetAspectX : target->OffsetX;
    const float oy = aspect ? target->OffsetAspectY : target->OffsetY;
    for (int i = 0; i < 4; ++i) {
        const int v = kStripOrder[i];
        // A vertex takes three quadwords, or six 64-bit words, so the one at strip position 2
        // starts at word 2 + 6 * 2 = 14.
        uint64_t *r = q + 2 + 6 * i;
        r[0] = Bits(uvs[v][0]) | uint64_t(Bits(uvs[v][1])) << 32;
        r[1] = Bits(1.0f);
        r[2] = poly->Colours[v][0] | uint64_t(poly->Colours[v][1]) << 32;
        r[3] = poly->Colours[v][2] | uint64_t(poly->Colours[v][3]) << 32;
        // XYZ2 takes 12.4 fixed point and nothing here multiplies by 16, so the target's scale and
        // offset must already include that factor.
        const int x = Trunc(poly->Vertices[v].x * sx + ox), y = Trunc(poly->Vertices[v].y * sy + oy);
        uint32_t z;
        // In the front end the vertex z is a layer for sorting, not a depth, so the target's ZMax
        // is used instead, unless flag 2 says the bits of z are themselves the integer depth.
        if (poly->Flailer == 0)
            z = static_cast<uint32_t>(Trunc(poly->Vertices[v].z) * 16);
        else if (poly->flags & 2)
            z = Bits(poly->Vertices[v].z);
        else
            z = static_cast<uint32_t>(Trunc(target->ZMax) * 16);
        r[4] = (static_cast<uint32_t>(x) & 0xFFFF) | uint64_t(static_cast<uint32_t>(y) & 0xFFFF) << 32;
        r[5] = z;
    }
    return q;
}

void RenderSillyMask(ePoly *poly, TextureInfo *texture) {
    if (poly && texture)
        QueueScreenQuad(poly, texture, poly->UVsMask);
}

void eViewPlatInterface::Render(ePoly *poly, TextureInfo *texture, int) {
    if (poly && texture)
        QueueScreenQuad(poly, texture, poly->UVs);
}

// Lays out 40 words of VIF unpack codes, each followed by its data, and ends with the call that
// starts the strip program. The word indices must agree with the counts inside the codes, so a
// field cannot grow without moving the ones after it.
void BuildWorldQuadPacket(uint32_t *w, const ePoly *poly, float bbRad) {
    std::memset(w, 0, 160);
    w[0] = 0x6E018000u;
    w[1] = 0x00040000u;
    w[2] = 0x6001C001u;
    w[3] = 0;
    w[4] = 0x6802C002u;
    float box[6];
    for (int a = 0; a < 3; ++a) {
        const float c0 = (&poly->Vertices[0].x)[a];
        // A zero radius fits the box to the four corners. Any other value gives a cube around
        // corner 0, so an x of 10 with radius 2 spans 8 to 12.
        if (bbRad == 0.0f) {
            float mn = c0, mx = c0;
            for (int v = 1; v < 4; ++v) {
                mn = std::min(mn, (&poly->Vertices[v].x)[a]);
                mx = std::max(mx, (&poly->Vertices[v].x)[a]);
            }
            box[a] = mn, box[3 + a] = mx;
        } else {
            box[a] = c0 - bbRad, box[3 + a] = c0 + bbRad;
        }
    }
    std::memcpy(w + 5, box, sizeof(box));
    w[11] = 0x6C03C005u;
    // Positions are stored by axis, four x values, then four y, then four z, in strip order.
    for (int i = 0; i < 4; ++i) {
        const bVector3 &p = poly->Vertices[kStripOrder[i]];
        w[12 + i] = Bits(p.x);
        w[16 + i] = Bits(p.y);
        w[20 + i] = Bits(p.z);
    }
    w[24] = 0x6E04C02Du;
    std::memcpy(w + 25, poly->Colours, 16);
    w[29] = 0x6C02C01Du;
    // Strip order as well, but corners 1 and 2 go in with v before u.
    const float uv[8] = {poly->UVs[0][0], poly->UVs[0][1], poly->UVs[1][1], poly->UVs[1][0],
                         poly->UVs[3][0], poly->UVs[3][1], poly->UVs[2][1], poly->UVs[2][0]};
    std::memcpy(w + 30, uv, sizeof(uv));
    w[38] = 0x14000000u; // MSCAL 0
    w[39] = 0;
}

void eViewPlatInterface::Render(ePoly *poly, TextureInfo *texture, bMatrix4 *local_world, int, float bbRad) {
    // Without a matrix of its own the quad would be placed by whatever model
    // the vector unit transformed last.
    if (!poly || !texture || !local_world)
        return;
    auto *w = static_cast<uint32_t *>(FrameMalloc(160));
    if (!w)
        return;
    BuildWorldQuadPacket(w, poly, bbRad);
    float depth = eGetSortDepth(static_cast<eView *>(this), poly->Vertices[0]);
    eDmaDataList *list = eGetDrawList(texture, depth);
    if (!list)
        return;
    list->SetLocalWorldMatrix(local_world);
    list->AddData(EDMA_POLY3D, w, 10, 0);
}

// Draws the mask and then the content over it. In shared mode FEBeginSharedMaskRender has already
// drawn the mask, so just the content is drawn, and its changed alpha settings stay until
// FEEndSharedMaskRender restores them.
void eViewPlatInterface::Render(ePoly *poly, TextureInfo *texture, TextureInfo *mask, int use_previous_data) {
    if (!poly || !texture || !mask)
        return;
    TextureInfoPlatInfo *tp = texture->GetPlatInfo(), *mp = mask->GetPlatInfo();
    if (!tp || !mp)
        return;
    const int8_t bits = tp->AlphaBits, fix = tp->AlphaFix;
    const int8_t mask_bits = mp->AlphaBits;
    // With 0x4A the blend result is the frame's own colour, so what the mask can change is the
    // frame's alpha.
    mp->AlphaBits = 0x4A;
    if (!Shared(this)) {
        FinishedRenderingFEngLayer();
        RenderSillyMask(poly, mask);
        FinishedRenderingFEngLayer();
    }
    mp->AlphaBits = mask_bits;
    SetBlendByType(texture);
    Render(poly, texture, use_previous_data);
    if (!Shared(this)) {
        FinishedRenderingFEngLayer();
        tp->AlphaBits = bits;
        tp->AlphaFix = fix;
        tp->Special = 0;
    }
}

// Draws the mask once for a run of quads and saves the content texture's alpha settings, which the
// masked Render changes and leaves changed in this mode. The view's platform info has one save
// slot, so begin and end pairs cannot be nested.
void eViewPlatInterface::FEBeginSharedMaskRender(ePoly *poly, TextureInfo *texture,
                                                 TextureInfo *texture_info_mask, bVector2 *clipMin,
                                                 bVector2 *clipMax) {
    if (!PlatInfo)
        return;
    eViewPlatInfo *info = PlatInfo;
    info->SharedMaskMode = true;
    info->SharedMaskScissorOverride = texture && clipMin && clipMax;
    info->SharedMaskTexture = texture;
    if (texture && texture->GetPlatInfo()) {
        info->SharedMaskTexSaveAlphaBits = texture->GetPlatInfo()->AlphaBits;
        info->SharedMaskTexSaveAlphaFix = texture->GetPlatInfo()->AlphaFix;
    }
    if (texture_info_mask && texture_info_mask->GetPlatInfo()) {
        TextureInfoPlatInfo *mp = texture_info_mask->GetPlatInfo();
        const int8_t mask_bits = mp->AlphaBits;
        mp->AlphaBits = 0x4A;
        FinishedRenderingFEngLayer();
        RenderSillyMask(poly, texture_info_mask);
        FinishedRenderingFEngLayer();
        mp->AlphaBits = mask_bits;
    }
    // The extra mask protects the frame's alpha bits, so content drawn inside the clip cannot
    // overwrite the mask it blends by.
    if (info->SharedMaskScissorOverride)
        SetTextureScissor(texture, clipMin, clipMax, 0xFF000000u);
}

// Needs the same texture as the begin call, because the saved alpha settings are written to this
// argument and not to SharedMaskTexture.
void eViewPlatInterface::FEEndSharedMaskRender(TextureInfo *texture) {
    if (!PlatInfo)
        return;
    eViewPlatInfo *info = PlatInfo;
    if (info->SharedMaskScissorOverride) {
        // Null corners bring back the target's own scissor, and the zero mask its normal frame
        // write mask.
        SetTextureScissor(texture, nullptr, nullptr, 0);
        info->SharedMaskScissorOverride = false;
    }
    FinishedRenderingFEngLayer();
    if (texture && texture->GetPlatInfo()) {
        texture->GetPlatInfo()->AlphaBits = static_cast<int8_t>(info->SharedMaskTexSaveAlphaBits);
        texture->GetPlatInfo()->AlphaFix = static_cast<int8_t>(info->SharedMaskTexSaveAlphaFix);
        texture->GetPlatInfo()->Special = 0;
    }
    info->SharedMaskTexture = nullptr;
    info->SharedMaskMode = false;
}

// The GS scissor holds inclusive corners, so x 10 with width 100 covers 10 to 109. Both drawing
// contexts get the same area, and a negative size queues nothing.
void SetScissorArea(eDmaDataList *list, int x, int y, int w, int h) {
    if (!list || w < 0 || h < 0)
        return;
    auto *q = static_cast<uint64_t *>(FrameMalloc(48));
    if (!q)
        return;
    const uint64_t s = (static_cast<uint64_t>(x) & 0x7FF) | (static_cast<uint64_t>(x + w - 1) & 0x7FF) << 16 |
                       (static_cast<uint64_t>(y) & 0x7FF) << 32 |
                       (static_cast<uint64_t>(y + h - 1) & 0x7FF) << 48;
    q[0] = 2 | 1ull << 15 | 1ull << 60;
    q[1] = 0xE;
    q[2] = s, q[3] = 0x40;
    q[4] = s, q[5] = 0x41;
    list->AddData(EDMA_DIRECT, q, 3, 0);
}

// Rewrites the first context's frame register with more protected bits; a set bit keeps that bit
// of the frame from being written. A null list or no current target also returns 1.
int CombineFrameBufferMask(eDmaDataList *list, unsigned int extraMask) {
    eRenderTarget *target = eGetCurrentRenderTarget();
    if (!list || !target)
        return 1;
    // Targets drawn into the frame buffer take its frame settings.
    if (target->RelativeToFrameBuffer == 1)
        target = &RenderTargets[TARGET_FRAMEBUFFER0];
    else if (target->RelativeToFrameBuffer == 2)
        target = &RenderTargets[TARGET_FRAMEBUFFER1];
    auto *q = static_cast<uint64_t *>(FrameMalloc(32));
    if (!q)
        return 1;
    q[0] = 1 | 1ull << 15 | 1ull << 60;
    q[1] = 0xE;
    q[2] = (static_cast<uint64_t>(target->FrameAddress) & 0x1FF) |
           (static_cast<uint64_t>(target->FrameWidth / 64) & 0x3F) << 16 |
           (static_cast<uint64_t>(target->FrameMode) & 0x3F) << 24 |
           uint64_t(static_cast<uint32_t>(target->FrameWriteMask) | extraMask) << 32;
    q[3] = 0x4C;
    list->AddData(EDMA_DIRECT, q, 2, 0);
    return 0;
}

int SetTextureScissor(TextureInfo *texture, bVector2 *clipMin, bVector2 *clipMax, unsigned int extraMask) {
    eDmaDataList *list = eGetTextureList(texture);
    eRenderTarget *target = eGetCurrentRenderTarget();
    if (!list || !target)
        return 1;
    int x = target->ScissorX, y = target->ScissorY, w = target->ScissorW, h = target->ScissorH;
    if (clipMin && clipMax) {
        // Insets the clip by one pixel on each side: with an aspect of 1, corners at 100 and 200
        // give x 101 and width 98, covering 101 to 198. A scaled width of 1 or less turns into a
        // negative size, which SetScissorArea drops, while the frame mask is still queued.
        x = Trunc(target->AspectRatio2DX * clipMin->x + 1.0f);
        y = Trunc(target->AspectRatio2DY * clipMin->y + 1.0f);
        w = Trunc(target->AspectRatio2DX * (clipMax->x - clipMin->x) - 2.0f);
        h = Trunc(target->AspectRatio2DY * (clipMax->y - clipMin->y) - 2.0f);
    }
    SetScissorArea(list, x, y, w, h);
    return CombineFrameBufferMask(list, extraMask);
}

// Queues a packet the caller has already built, on the texture's list and without a sort depth.
// The size is cut down to whole quadwords, and their count must fit in 16 bits.
void eViewPlatInterface::RenderBuffer(unsigned char *buffer, int bytes, TextureInfo *texture, TextureInfo *,
                                      const bMatrix4 *local_world) {
    if (!texture || !texture->GetPlatInfo())
        return;
    TextureInfoPlatInfo *tp = texture->GetPlatInfo();
    const int8_t bits = tp->AlphaBits, fix = tp->AlphaFix;
    SetBlendByType(texture);
    if (eDmaDataList *list = eGetTextureList(texture)) {
        if (local_world)
            list->SetLocalWorldMatrix(const_cast<bMatrix4 *>(local_world));
        list->AddData(EDMA_DIRECT, buffer, static_cast<unsigned short>(bytes / 16), 0);
    }
    if (!Shared(this)) {
        FinishedRenderingFEngLayer();
        tp->AlphaBits = bits;
        tp->AlphaFix = fix;
        tp->Special = 0;
    }
}
