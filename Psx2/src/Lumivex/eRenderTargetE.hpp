#pragma once
// Render targets: the 23 fixed drawing destinations in GS memory, each
// with its GS packets (a clear and five draw contexts, double-buffered),
// matrix packs for the strip microcode and two texture descriptions under
// which it can be sampled.

#include "Lumivex/Texture.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"

#include <cstdint>

enum TARGET_ID {
    TARGET_FLAYER = 0,
    TARGET_PLAYER1 = 1,
    TARGET_PLAYER2 = 2,
    TARGET_PLAYER1_RVM = 3,
    TARGET_PLAYER1_SPECULAR = 4,
    TARGET_PLAYER2_SPECULAR = 5,
    TARGET_FRAMEBUFFER2 = 6,
    TARGET_QUARTER_32 = 7,
    TARGET_QUARTER_24 = 8,
    TARGET_SIXTEENTH_32 = 9,
    TARGET_SIXTYFOURTH_32 = 10,
    TARGET_PLAYER1_SMOKE16_BUFFER = 11,
    TARGET_PLAYER2_SMOKE16_BUFFER = 12,
    TARGET_ENVRMAP0B = 13,
    TARGET_ENVRMAP0L = 14,
    TARGET_ENVRMAP0F = 15,
    TARGET_ENVRMAP0R = 16,
    TARGET_ENVRMAP0U = 17,
    TARGET_ENVRMAP0D = 18,
    TARGET_ENVMAP0_FULL = 19,
    TARGET_ZBUFFER = 20,
    TARGET_FRAMEBUFFER0 = 21,
    TARGET_FRAMEBUFFER1 = 22,
    TOTAL_RENDER_TARGETS = 23,
    FIRST_RENDER_TARGET = 0,
    LAST_RENDER_TARGET = 19,
    NUM_RENDER_TARGETS = 20,
    TARGET_ENVRMAP_FIRST = 13,
    TARGET_ENVRMAP_LAST = 18,
    NUM_FRAMEBUFFER_TARGETS = 2,
    NUM_HALFHEIGHT_TARGETS = 4,
};

enum RenderTargetDrawContext {
    DRAW_CONTEXT_SOLID_NOZ = 0,
    DRAW_CONTEXT_ALPHA_NOZ = 1,
    DRAW_CONTEXT_SOLID_Z = 2,
    DRAW_CONTEXT_ALPHA_Z = 3,
    DRAW_CONTEXT_SPECIAL = 4,
    NUM_DRAW_CONTEXTS = 5,
    DRAW_CONTEXT_ALPHA = 1,
    DRAW_CONTEXT_WRITE_Z = 2,
    DRAW_CONTEXT_SOLID_MASK = 1,
    DRAW_CONTEXT_ZWRITE_MASK = 2,
};

// Uploaded whole to VU1.
struct alignas(16) eRenderTargetMatrixPack {
    bMatrix4 WorldClipGB;
    bVector4 ClipGBScreen0;
    bVector4 ClipGBScreen1;
    bVector4 ScreenClipGB0;
    bVector4 ScreenClipGB1;
    bMatrix4 ViewWorld;
    bVector4 GenericData;
    bVector4 CameraPos;
    bVector4 SunDirection;
};
static_assert(sizeof(eRenderTargetMatrixPack) == 240);

constexpr int kRenderTargetPacketQuadwords = 78;

struct eRenderTarget {
    TARGET_ID ID;
    const char *Name;
    int Active;
    int RelativeToFrameBuffer;
    int CenterRelativeToFrame;
    int ScissorX, ScissorY, ScissorW, ScissorH;
    int FrameMode;
    int FrameAddress;
    int FrameWriteMask;
    int FrameWidth, FrameHeight;
    int ZBufferMode;
    int ZBufferAddress;
    int ZBufferMask;
    int ZTest;
    int dthe;
    int PaletteAddress;
    int PaletteMode;
    int AlphaTest;
    int FBA;
    int PixelOffsetType;
    float AspectRatioX, AspectRatioY, AspectRatio2DX, AspectRatio2DY;
    float OffsetX, OffsetY, OffsetAspectX, OffsetAspectY, ScaleX, ScaleY, ScaleAspectX, ScaleAspectY;
    float FovBias;
    uint32_t BackgroundColour;
    int ClearBackground;
    float ZMax;
    uint64_t *ClearZBufferData;
    uint64_t *DrawContextData[NUM_DRAW_CONTEXTS];
    alignas(16) uint64_t UgiftagP[2][kRenderTargetPacketQuadwords * 2];
    eRenderTargetMatrixPack *MatrixPack0, *MatrixPack1, *MatrixPack2;
    bMatrix4 *WorldScreen, *WorldView, *WorldClipGB, *ClipGBScreen, *VUClipGBScreen0, *VUClipGBScreen1,
        *VUClipGBScreen2;

    TextureInfo *GetTextureInfo(int index);
};
