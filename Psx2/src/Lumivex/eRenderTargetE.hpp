#pragma once
// Render targets: the 23 fixed drawing destinations in GS memory, each
// with its GS packets (a clear and five draw contexts, double-buffered),
// matrix packs for the strip microcode and two texture descriptions under
// which it can be sampled.

#include "Lumivex/Texture.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"

#include <cstdint>

struct eDmaChain;
struct eRenderStageQueue;
struct TextureInfoPlatInfo;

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

enum GS_TEST {
    ATST_NEVER = 0,
    ATST_ALWAYS = 1,
    ATST_LESS = 2,
    ATST_LEQUAL = 3,
    ATST_EQUAL = 4,
    ATST_GEQUAL = 5,
    ATST_GREATER = 6,
    ATST_NOTEQUAL = 7,
};

enum GS_ZTEST { ZTST_NEVER = 0, ZTST_ALWAYS = 1, ZTST_GEQUAL = 2, ZTST_GREATER = 3 };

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
    // The double buffer of the clear and draw-context packets, in the arena
    // where the DMA reads them (null until the targets are first set up).
    uint64_t (*UgiftagP)[kRenderTargetPacketQuadwords * 2];
    eRenderTargetMatrixPack *MatrixPack0, *MatrixPack1, *MatrixPack2;
    bMatrix4 *WorldScreen, *WorldView, *WorldClipGB, *ClipGBScreen, *VUClipGBScreen0, *VUClipGBScreen1,
        *VUClipGBScreen2;

    TextureInfo *GetTextureInfo(int index);
    // This frame's three matrix packs for the strip microcode.
    void SetupMatrixPacks();
    // Rebuilds the target's clear and draw-context packets into this
    // frame's half of UgiftagP; with fast set only points at that half.
    void UpdateGifTags(int half_offset_x, int half_offset_y, int quarter_offset_x, int quarter_offset_y,
                       eRenderStageQueue *render_stage_queue, int fast);
};

// The fixed targets, indexed by TARGET_ID, and two texture descriptions each.
extern eRenderTarget RenderTargets[TOTAL_RENDER_TARGETS];
extern TextureInfo RenderTargetTextureInfos[TOTAL_RENDER_TARGETS][2];
extern eRenderTarget *CurrentRenderTarget;

// The target of that index; null with a message outside 0-22.
eRenderTarget *eGetRenderTarget(int render_target);
eRenderTarget *eGetCurrentRenderTarget();
void eSetCurrentRenderTarget(eRenderTarget *render_target);
// Names both texture descriptions of a target (bStringHash of its name).
void eSetRenderTargetTextureName(int render_target, unsigned int name_hash);

// Named blocks of GS memory (byte addresses), in four layouts.
enum VRAMbits {
    VRAM_FRAMEBUFFER0 = 0,
    VRAM_FRAMEBUFFER1 = 1,
    VRAM_ZBUFFER = 2,
    VRAM_ENVMAP0_FULL = 3,
    VRAM_ENVMAP0_FE = 4,
    VRAM_ENVMAP0_FE_PALETTE = 5,
    VRAM_FRAMEBUFFER2 = 6,
    VRAM_ENVRMAP0B_FRAME = 7,
    VRAM_ENVRMAP0L_FRAME = 8,
    VRAM_ENVRMAP0F_FRAME = 9,
    VRAM_ENVRMAP0R_FRAME = 10,
    VRAM_ENVRMAP0U_FRAME = 11,
    VRAM_ENVRMAP0D_FRAME = 12,
    VRAM_ENVRMAP0B_ZBUF = 13,
    VRAM_ENVRMAP0L_ZBUF = 14,
    VRAM_ENVRMAP0F_ZBUF = 15,
    VRAM_ENVRMAP0R_ZBUF = 16,
    VRAM_ENVRMAP0U_ZBUF = 17,
    VRAM_ENVRMAP0D_ZBUF = 18,
    VRAM_RVM1_ZBUF = 19,
    VRAM_DOF_SAMPLEBUFFER = 20,
    VRAM_SMOKE16_BUFFER = 21,
    VRAM_RVM1_FRAME = 22,
    VRAM_SPECULAR = 23,
    VRAM_SMALL_ENVMAP = 24,
    VRAM_SMALL_ENVMAP_PALETTE = 25,
    VRAM_ROAD_DETAIL = 26,
    VRAM_ROAD_DETAIL_PALETTE = 27,
    VRAM_TERRAIN_DETAIL = 28,
    VRAM_TERRAIN_DETAIL_PALETTE = 29,
    VRAM_BARRIER_DETAIL = 30,
    VRAM_BARRIER_DETAIL_PALETTE = 31,
    VRAM_CARBONFIBRE = 32,
    VRAM_CARBONFIBRE_PALETTE = 33,
    VRAM_DEFAULT_SKIN = 34,
    VRAM_DEFAULT_SKIN_PALETTE = 35,
    VRAM_DUMMY_8K = 36,
    VRAM_RAMP_PALETTE_START = 37,
    VRAM_FOG_PALETTE_START = 38,
    VRAM_START_TEXTURES_FE_CARSEL = 39,
    VRAM_START_TEXTURES_CAR = 40,
    VRAM_START_TEXTURES_FE = 41,
    VRAM_START_TEXTURES_MV = 42,
    VRAM_START_TEXTURES = 43,
    VRAM_256_256_32 = 44,
    VRAM_128_128_32 = 45,
    VRAM_64_64_32 = 46,
    VRAM_START_SPECIAL = 47,
    VRAM_DUMMY = 48,
    NUM_VRAM_AREAS = 49,
};

struct eVRAMArea {
    int Valid;
    int Address;
    int Size;
    const char *Name;
};

struct eVRAMLayout {
    eVRAMArea Areas[NUM_VRAM_AREAS];
    int CurrentAddress;
    int MaxSize;
    const char *Name;
};

struct eVRAMmanager {
    eVRAMLayout Layouts[4];

    void SetLayout(int layout, int max_size, const char *name);
    void AddArea(int layout, int area, int size, int align, const char *name);
    int UseArea(int layout, int area, int shared_area, int size, int align, const char *name);
    // The area's address, 0 when it is not laid out.
    int GetArea(int area_id, int layout_id) const;
};

extern eVRAMmanager eVRAM;
// Lays out the four layouts; once, at the end of the platform start-up.
void InitVRAM();

// The platform descriptions of RenderTargetTextureInfos (arena, two per target).
extern TextureInfoPlatInfo *RenderTargetTexturePlatInfos;
// Makes the targets' packet buffers and the platform descriptions (once)
// and links both descriptions of every target to theirs, zeroed; false
// when the arena has no room.
bool eLinkRenderTargetTextureInfos();

// Display offsets per video mode, set from the player's screen position.
extern int ScreenDisplayOffsetsXY[3][2];
constexpr int PAL_OFFX = 4;
constexpr int PAL_OFFY = 25;
// Vertical offsets of the matrix packs: NTSC, PAL by split.
extern const float ofsetdata[2][3];
extern int cleara, clearb, clearc, cleard, clearf;

int eGetScreenWidth();
int eGetScreenHeight();
void eSetScreenDisplayOffsets(int offset_x, int offset_y);
void eGetScreenDisplayOffsets(int &offset_x, int &offset_y);
// Bits per pixel of a GS pixel format, 0 for an unknown one.
int GetImageCompressionFromPSM(int psm);
const char *GetEnvmapTargetName(int renderTarget);
int GetEnvmapVRAMFrame(int renderTarget);
int GetEnvmapVRAMZBuf(int renderTarget);

// Appends a clear of the target's scissor rectangle to the chain, blended
// by clearA when non-zero; nothing without frame memory or without this
// frame's packets.
void eClearRenderTarget(eRenderTarget *render_target, eDmaChain *dma_chain, int clearR, int clearG,
                        int clearB, int clearA);
// Fills all of GS memory with colour, sent at once on VIF1 outside the
// frame chains.
void eClearVram(unsigned int colour);
