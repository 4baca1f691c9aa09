/*
 * Lays out GS video memory and builds the packets that select and clear render targets. InitVRAM
 * fills four memory maps, and eLinkRenderTargetTextureInfos allocates packet storage and connects
 * the texture descriptions to their platform info. UpdateGifTags then turns a target's settings
 * into blocks of register writes, one per draw context, and refreshes the descriptions under which
 * the target is sampled as a texture. Linking has to come first, because UpdateGifTags does
 * nothing without packet storage, and eClearRenderTarget in turn needs the context blocks that
 * UpdateGifTags points to.
 */
#include "Lumivex/eRenderTargetE.hpp"

#include "Host/dma/Bus.hpp"
#include "Host/dma/sceDma.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Camera/Camera.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/View.hpp"

#include <algorithm>
#include <cstring>

// Methods derive a target's index from its address in this array, so a copy of a target held
// elsewhere would pick the wrong descriptions.
eRenderTarget RenderTargets[TOTAL_RENDER_TARGETS];
TextureInfo RenderTargetTextureInfos[TOTAL_RENDER_TARGETS][2];
eRenderTarget *CurrentRenderTarget = nullptr;
eVRAMmanager eVRAM;

eRenderTarget *eGetRenderTarget(int render_target) {
    if (render_target < 0 || render_target >= TOTAL_RENDER_TARGETS) {
        bReleasePrintf("Lumivex: render target %d does not exist (0-%d)\n", render_target,
                       TOTAL_RENDER_TARGETS - 1);
        return nullptr;
    }
    return &RenderTargets[render_target];
}

eRenderTarget *eGetCurrentRenderTarget() {
    return CurrentRenderTarget;
}

void eSetCurrentRenderTarget(eRenderTarget *render_target) {
    CurrentRenderTarget = render_target;
}

TextureInfo *eRenderTarget::GetTextureInfo(int index) {
    if (index != 0 && index != 1)
        return nullptr;
    return &RenderTargetTextureInfos[this - RenderTargets][index];
}

// The names of the descriptions side by side, so the lookup that every
// texture missing from the packs passes through stays a few compares.
// Padded to a multiple of 8 so the compares run as vectors.
alignas(32) static uint32_t sRenderTargetNameHashes[24];

// The hash lives in three places, two descriptions and the compact table that the lookup scans, so
// a name must be set through here to keep them in step.
void eSetRenderTargetTextureName(int render_target, unsigned int name_hash) {
    if (render_target < 0 || render_target >= TOTAL_RENDER_TARGETS)
        return;
    RenderTargetTextureInfos[render_target][0].NameHash = name_hash;
    RenderTargetTextureInfos[render_target][1].NameHash = name_hash;
    sRenderTargetNameHashes[render_target] = name_hash;
}

// The first pass scans the whole padded table without an early exit, so it can run as vectors, and
// just a hit pays for the second search. If two targets share a name the lower index wins, and
// description 0 is the one returned.
TextureInfo *eGetRenderTargetTextureInfo(int name_hash) {
    // Descriptions not yet named have hash 0.
    if (name_hash == 0)
        return nullptr;
    const uint32_t hash = static_cast<uint32_t>(name_hash);
    uint32_t any = 0;
    for (uint32_t h : sRenderTargetNameHashes)
        any |= h == hash;
    if (!any)
        return nullptr;
    for (int i = 0; i < TOTAL_RENDER_TARGETS; ++i)
        if (sRenderTargetNameHashes[i] == hash)
            return &RenderTargetTextureInfos[i][0];
    return nullptr;
}

namespace {

bool ValidSlot(int layout, int area) {
    return layout >= 0 && layout < 4 && area >= 0 && area < NUM_VRAM_AREAS;
}

constexpr int kGsPage = 8192;
constexpr int kGsMemory = 0x400000;

} // namespace

// Leaves the layout's areas and running address alone; InitVRAM starts from a fresh manager
// instead.
void eVRAMmanager::SetLayout(int layout, int max_size, const char *name) {
    if (layout < 0 || layout >= 4)
        return;
    Layouts[layout].MaxSize = max_size;
    Layouts[layout].Name = name;
}

// Hands out addresses in call order, moving CurrentAddress past each area. The align argument is a
// switch, not an amount: with it, an address of 0x2400 rounds up to 0x4000. An area that does not
// fit is skipped without notice and the address stays put, so a later, smaller one may still fit.
// Size 0 records a position without taking room.
void eVRAMmanager::AddArea(int layout, int area, int size, int align, const char *name) {
    if (!ValidSlot(layout, area))
        return;
    eVRAMLayout &l = Layouts[layout];
    int start = l.CurrentAddress;
    if (align)
        start = (start + kGsPage - 1) & ~(kGsPage - 1);
    if (size < 0 || start + size > l.MaxSize)
        return;
    l.Areas[area] = {1, start, size, name};
    l.CurrentAddress = start + size;
}

// Gives an area the address of another, so the two overlap, and CurrentAddress does not move. The
// shared area must have been added first for its address to mean anything.
int eVRAMmanager::UseArea(int layout, int area, int shared_area, int size, int, const char *name) {
    if (!ValidSlot(layout, area) || !ValidSlot(layout, shared_area))
        return 0;
    eVRAMLayout &l = Layouts[layout];
    l.Areas[area] = {1, l.Areas[shared_area].Address, size, name};
    return l.Areas[area].Address;
}

// Takes the area before the layout, the reverse of the other methods. A result of 0 means the area
// is absent, but it is also the address of a layout's first area, so the value alone cannot tell
// the two apart.
int eVRAMmanager::GetArea(int area_id, int layout_id) const {
    if (!ValidSlot(layout_id, area_id) || !Layouts[layout_id].Areas[area_id].Valid)
        return 0;
    return Layouts[layout_id].Areas[area_id].Address;
}

namespace {

// Shared by the in-game and front-end layouts, in this order.
void AddSkinAndDetailAreas(int layout) {
    eVRAM.AddArea(layout, VRAM_CARBONFIBRE, 0x400, 1, "Carbon Fibre");
    eVRAM.AddArea(layout, VRAM_CARBONFIBRE_PALETTE, 0x400, 1, "Carbon Fibre Palette");
    eVRAM.AddArea(layout, VRAM_DEFAULT_SKIN, 0x400, 1, "Default Skin");
    eVRAM.AddArea(layout, VRAM_DEFAULT_SKIN_PALETTE, 0x40, 1, "Default Skin Palette");
    if (layout == 0)
        eVRAM.AddArea(layout, VRAM_START_TEXTURES_CAR, 0, 1, "TexStart-Car");
    // 10977 bytes spill into a second page, so a detail texture uses up 16384 once the palette
    // after it is aligned.
    eVRAM.AddArea(layout, VRAM_ROAD_DETAIL, 10977, 1, "Road Detail");
    eVRAM.AddArea(layout, VRAM_ROAD_DETAIL_PALETTE, 0x40, 1, "Road Detail Palette");
    eVRAM.AddArea(layout, VRAM_TERRAIN_DETAIL, 10977, 1, "Terrain Detail");
    eVRAM.AddArea(layout, VRAM_TERRAIN_DETAIL_PALETTE, 0x40, 1, "Terrain Detail Palette");
    eVRAM.AddArea(layout, VRAM_BARRIER_DETAIL, 10977, 1, "Barrier Detail");
    eVRAM.AddArea(layout, VRAM_BARRIER_DETAIL_PALETTE, 0x40, 1, "Barrier Detail Palette");
}

// Three frame buffers, the front-end environment map and a half-size depth buffer.
void AddFrontEndBuffers(int layout) {
    // The three frame buffers end at 0x300000 and the map's palette starts at 0x310000, so page
    // alignment puts the depth buffer at 0x312000.
    eVRAM.AddArea(layout, VRAM_FRAMEBUFFER0, 0x100000, 1, "FrameBuffer0");
    eVRAM.AddArea(layout, VRAM_FRAMEBUFFER1, 0x100000, 1, "FrameBuffer1");
    eVRAM.AddArea(layout, VRAM_FRAMEBUFFER2, 0x100000, 1, "FrameBuffer2");
    eVRAM.AddArea(layout, VRAM_ENVMAP0_FE, 0x10000, 1, "Envmap FE");
    eVRAM.AddArea(layout, VRAM_ENVMAP0_FE_PALETTE, 0x400, 1, "Envmap FE Palette");
    eVRAM.AddArea(layout, VRAM_ZBUFFER, 0x80000, 1, "ZBuffer");
}

} // namespace

void InitVRAM() {
    // Resets the running addresses; without it a second call would stack new areas behind the old
    // ones.
    eVRAM = eVRAMmanager();

    eVRAM.SetLayout(0, kGsMemory, "In-Game");
    eVRAM.AddArea(0, VRAM_FRAMEBUFFER0, 0x100000, 1, "FrameBuffer0");
    eVRAM.AddArea(0, VRAM_FRAMEBUFFER1, 0x100000, 1, "FrameBuffer1");
    eVRAM.AddArea(0, VRAM_ZBUFFER, 0x100000, 1, "ZBuffer");
    eVRAM.AddArea(0, VRAM_ENVMAP0_FULL, 0x20000, 1, "Envmap FULL");
    eVRAM.AddArea(0, VRAM_SMALL_ENVMAP, 0x1000, 1, "Small Envmap");
    eVRAM.AddArea(0, VRAM_SMALL_ENVMAP_PALETTE, 0x400, 1, "Small Envmap Palette");
    eVRAM.AddArea(0, VRAM_DUMMY_8K, 0x2000, 1, "Dummy 8K");
    eVRAM.AddArea(0, VRAM_START_TEXTURES_FE, 0, 0, "TexStart-FE");
    eVRAM.AddArea(0, VRAM_RVM1_FRAME, 0x10000, 1, "RVM");
    eVRAM.AddArea(0, VRAM_RVM1_ZBUF, 0x10000, 1, "RVM Z");
    eVRAM.AddArea(0, VRAM_FOG_PALETTE_START, 0x800, 0, nullptr);
    AddSkinAndDetailAreas(0);
    eVRAM.AddArea(0, VRAM_DOF_SAMPLEBUFFER, 0, 0, "DOF-SampleBuffer");
    eVRAM.AddArea(0, VRAM_SPECULAR, 0x4000, 1, "Specular");
    eVRAM.AddArea(0, VRAM_ENVRMAP0B_FRAME, 0x2000, 1, nullptr);
    // The F face's frame and depth buffer have no room in game.
    for (int area : {VRAM_ENVRMAP0L_FRAME, VRAM_ENVRMAP0R_FRAME, VRAM_ENVRMAP0U_FRAME, VRAM_ENVRMAP0D_FRAME,
                     VRAM_ENVRMAP0B_ZBUF, VRAM_ENVRMAP0L_ZBUF, VRAM_ENVRMAP0R_ZBUF, VRAM_ENVRMAP0U_ZBUF,
                     VRAM_ENVRMAP0D_ZBUF})
        eVRAM.AddArea(0, area, 0x2000, 0, nullptr);
    // Marks the end of the fixed areas at 0x37A000, which leaves 0x86000 bytes of the 4 MB.
    eVRAM.AddArea(0, VRAM_START_TEXTURES, 0, 0, "START");

    eVRAM.SetLayout(1, kGsMemory, "In-FE");
    AddFrontEndBuffers(1);
    eVRAM.AddArea(1, VRAM_DUMMY_8K, 0x2000, 1, "VRAM_DUMMY_8K");
    AddSkinAndDetailAreas(1);
    eVRAM.AddArea(1, VRAM_SPECULAR, 0x4000, 1, "Specular");
    // Both markers have size 0, so they record the same address.
    eVRAM.AddArea(1, VRAM_START_TEXTURES_FE, 0, 0, "TexStart-FE");
    eVRAM.AddArea(1, VRAM_START_TEXTURES, 0, 0, "START");

    eVRAM.SetLayout(2, kGsMemory, "In-Movie");
    eVRAM.AddArea(2, VRAM_FRAMEBUFFER0, 0x100000, 1, "FrameBuffer0");
    eVRAM.AddArea(2, VRAM_FRAMEBUFFER1, 0x100000, 1, "FrameBuffer1");
    eVRAM.AddArea(2, VRAM_ZBUFFER, 0x80000, 1, "ZBuffer");
    eVRAM.AddArea(2, VRAM_DUMMY_8K, 0x2000, 1, "VRAM_DUMMY_8K");
    eVRAM.AddArea(2, VRAM_START_TEXTURES_MV, 0, 0, "TexStart-MV");
    eVRAM.AddArea(2, VRAM_START_TEXTURES_FE, 0, 0, "TexStart-FE");

    eVRAM.SetLayout(3, kGsMemory, "Special");
    AddFrontEndBuffers(3);
    eVRAM.AddArea(3, VRAM_DUMMY_8K, 0x2000, 1, nullptr);
    eVRAM.AddArea(3, VRAM_256_256_32, 0x40000, 1, "VRAM_256_256_32");
    eVRAM.AddArea(3, VRAM_128_128_32, 0x10000, 1, "VRAM_128_128_32");
    eVRAM.AddArea(3, VRAM_64_64_32, 0x4000, 1, "VRAM_64_64_32");
    eVRAM.AddArea(3, VRAM_FOG_PALETTE_START, 0x800, 0, nullptr);
    eVRAM.AddArea(3, VRAM_START_SPECIAL, 0, 0, "START_SPECIAL");
    // The ramp palette lies on top of the 128 by 128 buffer, so the two cannot keep their contents
    // at the same time.
    eVRAM.UseArea(3, VRAM_RAMP_PALETTE_START, VRAM_128_128_32, 0, 0, "VRAM_RAMP_PALETTE_START");
}

TextureInfoPlatInfo *RenderTargetTexturePlatInfos = nullptr;

// Can be called again: each allocation is made once and kept, even when the second fails and the
// call returns false. The descriptions and the hash table are wiped each time, so targets cannot
// be found by name until UpdateGifTags names them again.
bool eLinkRenderTargetTextureInfos() {
    constexpr unsigned int kBytes = sizeof(TextureInfoPlatInfo) * TOTAL_RENDER_TARGETS * 2;
    constexpr unsigned int kPacketBytes = 2 * kRenderTargetPacketQuadwords * 16;
    // One block is cut up among the targets, so the first target's pointer tells whether it
    // exists. Each share holds two packets, one per frame parity.
    if (!RenderTargets[0].UgiftagP) {
        auto *packets =
            static_cast<uint8_t *>(bMalloc(kPacketBytes * TOTAL_RENDER_TARGETS, bMemoryAlignmentFlags(16)));
        if (!packets)
            return false;
        std::memset(packets, 0, kPacketBytes * TOTAL_RENDER_TARGETS);
        for (int t = 0; t < TOTAL_RENDER_TARGETS; ++t)
            RenderTargets[t].UgiftagP =
                reinterpret_cast<uint64_t(*)[kRenderTargetPacketQuadwords * 2]>(packets + t * kPacketBytes);
    }
    if (!RenderTargetTexturePlatInfos) {
        // In the arena: the descriptions point at them by arena offset.
        RenderTargetTexturePlatInfos =
            static_cast<TextureInfoPlatInfo *>(bMalloc(kBytes, bMemoryAlignmentFlags(16)));
        if (!RenderTargetTexturePlatInfos)
            return false;
    }
    std::memset(static_cast<void *>(RenderTargetTextureInfos), 0, sizeof(RenderTargetTextureInfos));
    std::memset(static_cast<void *>(RenderTargetTexturePlatInfos), 0, kBytes);
    std::memset(sRenderTargetNameHashes, 0, sizeof(sRenderTargetNameHashes));
    // Two slots per target: the second description of target 3 gets slot 3 * 2 + 1 = 7.
    for (int t = 0; t < TOTAL_RENDER_TARGETS; ++t)
        for (int i = 0; i < 2; ++i)
            RenderTargetTextureInfos[t][i].SetPlatInfo(&RenderTargetTexturePlatInfos[t * 2 + i]);
    return true;
}

int ScreenDisplayOffsetsXY[3][2] = {{56, 27}, {0, 0}, {0, 0}};
// Rows are NTSC and the other modes; columns are the undivided view, then the top and bottom
// halves of a split one.
const float ofsetdata[2][3] = {{1824.0f, 1936.0f, 2228.0f}, {1792.0f, 1936.0f, 2176.0f}};
int cleara = 1, clearb = 0, clearc = 2, cleard = 2, clearf = 0x80;

int eGetScreenWidth() {
    return ScreenWidth;
}

int eGetScreenHeight() {
    return ScreenHeight;
}

namespace {

// An unknown mode is treated as PAL, which keeps it from being used as an array index.
int VideoModeSlot() {
    const int mode = GetVideoMode();
    return mode >= 0 && mode < NUM_VIDEO_MODES ? mode : MODE_PAL;
}

} // namespace

// Horizontal offsets are stored times 8, so in NTSC an offset_x of 7 becomes 56.
// eGetScreenDisplayOffsets returns these stored values, not the arguments given here.
void eSetScreenDisplayOffsets(int offset_x, int offset_y) {
    const int mode = VideoModeSlot();
    if (mode == MODE_NTSC) {
        ScreenDisplayOffsetsXY[mode][0] = 8 * offset_x;
        ScreenDisplayOffsetsXY[mode][1] = offset_y;
    } else {
        ScreenDisplayOffsetsXY[mode][0] = (offset_x + PAL_OFFX) * 8;
        ScreenDisplayOffsetsXY[mode][1] = offset_y + PAL_OFFY;
    }
}

void eGetScreenDisplayOffsets(int &offset_x, int &offset_y) {
    const int mode = VideoModeSlot();
    offset_x = ScreenDisplayOffsetsXY[mode][0];
    offset_y = ScreenDisplayOffsetsXY[mode][1];
}

// Gives the bits a pixel takes up in memory. The 8H, 4HL and 4HH formats keep their index in the
// top byte of a 32-bit pixel and so count as 32. An unknown format gives 0.
int GetImageCompressionFromPSM(int psm) {
    switch (psm) {
    case PSMCT32:
    case PSMT8H:
    case PSMT4HL:
    case PSMT4HH:
    case PSMZ32:
        return 32;
    case PSMCT24:
    case PSMZ24:
        return 24;
    case PSMCT16:
    case PSMCT16S:
    case PSMZ16:
    case PSMZ16S:
        return 16;
    case PSMT8:
        return 8;
    case PSMT4:
        return 4;
    default:
        return 0;
    }
}

const char *GetEnvmapTargetName(int renderTarget) {
    static const char *const kNames[] = {"TARGET_ENVRMAP0B", "TARGET_ENVRMAP0L", "TARGET_ENVRMAP0F",
                                         "TARGET_ENVRMAP0R", "TARGET_ENVRMAP0U", "TARGET_ENVRMAP0D"};
    if (renderTarget < TARGET_ENVRMAP_FIRST || renderTarget > TARGET_ENVRMAP_LAST)
        return "ERROR_NO_TARGET";
    return kNames[renderTarget - TARGET_ENVRMAP_FIRST];
}

// Relies on the face targets and their frame areas being numbered in the same order;
// GetEnvmapVRAMZBuf expects the same of the depth areas.
int GetEnvmapVRAMFrame(int renderTarget) {
    if (renderTarget < TARGET_ENVRMAP_FIRST || renderTarget > TARGET_ENVRMAP_LAST)
        return 0;
    return VRAM_ENVRMAP0B_FRAME + renderTarget - TARGET_ENVRMAP_FIRST;
}

int GetEnvmapVRAMZBuf(int renderTarget) {
    if (renderTarget < TARGET_ENVRMAP_FIRST || renderTarget > TARGET_ENVRMAP_LAST)
        return 0;
    return VRAM_ENVRMAP0B_ZBUF + renderTarget - TARGET_ENVRMAP_FIRST;
}

namespace {

// GS register addresses written through A+D.
enum : uint64_t {
    kPRIM = 0x00,
    kRGBAQ = 0x01,
    kXYZ2 = 0x05,
    kXYOFFSET_1 = 0x18,
    kXYOFFSET_2 = 0x19,
    kPRMODECONT = 0x1A,
    kTEXFLUSH = 0x3F,
    kSCISSOR_1 = 0x40,
    kSCISSOR_2 = 0x41,
    kALPHA_1 = 0x42,
    kDTHE = 0x45,
    kTEST_1 = 0x47,
    kTEST_2 = 0x48,
    kFBA_1 = 0x4A,
    kFBA_2 = 0x4B,
    kFRAME_1 = 0x4C,
    kFRAME_2 = 0x4D,
    kZBUF_1 = 0x4E,
    kZBUF_2 = 0x4F,
};

constexpr uint64_t kQOne = uint64_t(0x3F800000) << 32; // Q = 1.0 in RGBAQ

// Appends A+D register writes after a GIF tag.
struct GifWriter {
    // The next free word. Nothing checks for the end of the packet, so the caller must have sized
    // it for its writes.
    uint64_t *p;
    // The count must match the number of Reg calls that follow, or the GIF takes the wrong data
    // for the next tag.
    void Tag(unsigned int nloop) {
        *p++ = nloop | 1ull << 15 | 1ull << 60; // EOP, packed, one register
        *p++ = 0xE;                             // A+D
    }
    // Returns the address of the value just written, so that a register can still be patched in
    // the finished packet.
    uint64_t *Reg(uint64_t address, uint64_t value) {
        uint64_t *q = p;
        *p++ = value;
        *p++ = address;
        return q;
    }
};

// Packs 12.4 coordinates with a depth of 0; pixel 10 is passed as 160.
constexpr uint64_t Xyz(int x, int y) {
    return (uint64_t(uint32_t(x)) & 0xFFFF) | (uint64_t(uint32_t(y)) & 0xFFFF) << 16;
}

// Turns the depth test on with the given method and joins it to an alpha test from AlphaPart; an
// alpha_part of 0 leaves the alpha test off.
constexpr uint64_t Test(uint64_t alpha_part, int ztest) {
    return alpha_part | 1ull << 16 | uint64_t(ztest & 3) << 17;
}

// The fail action stays 0, so a pixel that fails writes neither colour nor depth.
constexpr uint64_t AlphaPart(int atst, int aref) {
    return 1 | uint64_t(atst & 7) << 1 | uint64_t(aref & 0xFF) << 4;
}

// Finds the smallest power of two that holds the size: 640 gives 10, since 512 is too small and
// 1024 fits. Sizes 0 and 1 give 0, and the result stops at 16.
int ShiftFor(int size) {
    int n = 0;
    while (n < 16 && (1 << n) < size)
        ++n;
    return n;
}

bool PatchesXYOffset(TARGET_ID id) {
    return id == TARGET_FLAYER || id == TARGET_PLAYER1 || id == TARGET_PLAYER2 || id == TARGET_FRAMEBUFFER0 ||
           id == TARGET_FRAMEBUFFER1;
}

bool IsEnvmapFace(TARGET_ID id) {
    return id >= TARGET_ENVRMAP_FIRST && id <= TARGET_ENVRMAP_LAST;
}

} // namespace

// Alternates between two packets by frame parity, so rebuilding one leaves the previous frame's
// packet intact for the hardware. A packet holds 8 quadwords for the clear and then 14 per draw
// context, so context 1 begins at quadword 22. With fast set just the pointers move, and the
// packet keeps what was last built for that parity.
void eRenderTarget::UpdateGifTags(int half_offset_x, int half_offset_y, int quarter_offset_x,
                                  int quarter_offset_y, eRenderStageQueue *render_stage_queue, int fast) {
    if (!UgiftagP)
        return;
    uint64_t *half = UgiftagP[eFrameCounter & 1];
    ClearZBufferData = half;
    for (int i = 0; i < NUM_DRAW_CONTEXTS; ++i)
        DrawContextData[i] = half + 2 * (8 + 14 * i);
    if (fast)
        return;

    // Comes before the sizes and modes are used below, because a target drawn into a frame buffer
    // takes these from the main draw context, replacing its own.
    if (RelativeToFrameBuffer == 1 || RelativeToFrameBuffer == 2) {
        const eRenderTarget *from = RelativeToFrameBuffer == 1 ? MainDraw0Context : MainDraw1Context;
        if (from) {
            FrameAddress = from->FrameAddress;
            FrameMode = from->FrameMode;
            FrameWidth = from->FrameWidth;
            FrameHeight = from->FrameHeight;
            ZBufferAddress = from->ZBufferAddress;
            ZBufferMode = from->ZBufferMode;
            PixelOffsetType = from->PixelOffsetType;
            AspectRatioX = from->AspectRatioX;
            AspectRatioY = from->AspectRatioY;
            AspectRatio2DX = from->AspectRatio2DX;
            AspectRatio2DY = from->AspectRatio2DY;
        }
    }
    // The largest depth the buffer can store, 2^24 - 1 or 2^16 - 1; a mode other than PSMZ24
    // counts as 16-bit. Front-end quads take their depth from it.
    ZMax = ZBufferMode == PSMZ24 ? 16777215.0f : 65535.0f;

    int px = 0, py = 0;
    // The shifts are added to 12.4 values and so count in sixteenths of a pixel. Types other than
    // 1 and 2 get none.
    if (PixelOffsetType == 1) {
        px = quarter_offset_x;
        py = quarter_offset_y;
    } else if (PixelOffsetType == 2) {
        px = half_offset_x;
        py = half_offset_y;
    }
    int ox, oy;
    // Puts the middle of the frame at 2048, the centre of the GS's 4096-wide coordinate space: a
    // width of 640 gives 16 * 1728 = 27648.
    if (CenterRelativeToFrame) {
        ox = 16 * ((4096 - FrameWidth) >> 1) + px;
        oy = 16 * ((4096 - FrameHeight) >> 1) + py;
    } else {
        ox = 16 * ((4096 - ScissorW) >> 1) + px - 16 * ScissorX;
        oy = 16 * ((4096 - ScissorH) >> 1) + py - 16 * ScissorY;
    }

    // The descriptions the target is sampled under.
    const int index = static_cast<int>(this - RenderTargets);
    const unsigned int hash = bStringHash(Name ? Name : "");
    for (int d = 0; d < 2; ++d) {
        TextureInfo &t = RenderTargetTextureInfos[index][d];
        // Held across the memset, which would otherwise cut the description off from its platform
        // info.
        TextureInfoPlatInfo *plat = t.GetPlatInfo();
        std::memset(static_cast<void *>(&t), 0, sizeof(t));
        t.SetPlatInfo(plat);
        if (Name) {
            // A name longer than the field is cut without a terminator, so readers must go by
            // DebugNameSize.
            const size_t n = std::min<size_t>(std::strlen(Name), sizeof(t.DebugName));
            std::memcpy(t.DebugName, Name, n);
            t.DebugNameSize = static_cast<uint8_t>(n);
        }
        t.Width = static_cast<int16_t>(FrameWidth);
        t.Height = static_cast<int16_t>(FrameHeight);
        t.ShiftWidth = static_cast<int8_t>(ShiftFor(FrameWidth));
        t.ShiftHeight = static_cast<int8_t>(ShiftFor(FrameHeight));
        t.ImageCompressionType = static_cast<uint8_t>(GetImageCompressionFromPSM(FrameMode));
        t.NumPaletteEntries = 256;
        t.NumMipMapLevels = 1;
        t.AlphaUsageType = 2;
        t.ScaleS = t.ScaleT = 256;
        if (!plat)
            continue;
        std::memset(static_cast<void *>(plat), 0, sizeof(*plat));
        plat->PixelStorageMode = static_cast<int8_t>(FrameMode);
        plat->ClutPixelStorageMode = static_cast<int8_t>(PaletteMode);
        plat->MMag = plat->MMin = 1;
        plat->ImageInfos[0] = {static_cast<int16_t>(FrameWidth), static_cast<int16_t>(FrameHeight), 0,
                               static_cast<int8_t>(FrameWidth / 64), 0};
        plat->PaletteVramAddress = static_cast<int16_t>(PaletteAddress / 256);
        // Frame addresses count 8192-byte pages and texture addresses 256-byte blocks, hence the
        // 32: page 128 becomes block 4096.
        plat->ImageVramAddress = static_cast<int16_t>(FrameAddress * 32);
        // Stored as the GS register's low byte.
        int alpha_bits = 84, alpha_fix = 128;
        // Description 0 overwrites the frame with the target's pixels, except for
        // TARGET_PLAYER1_RVM and the map faces, which blend by source alpha. Description 1 keeps
        // 84, a blend by the alpha already in the frame.
        if (d == 0) {
            alpha_bits = ID == TARGET_PLAYER1_RVM || IsEnvmapFace(ID) ? 68 : 10;
            alpha_fix = IsEnvmapFace(ID) ? 64 : 128;
        }
        plat->AlphaBits = static_cast<int8_t>(alpha_bits);
        plat->AlphaFix = static_cast<int8_t>(static_cast<uint8_t>(alpha_fix));
        if (ID == TARGET_PLAYER1_RVM) {
            plat->Special = 15;
            t.Flags = static_cast<int8_t>(t.Flags | 1);
        }
    }
    // Has to follow the loop, whose memset clears the NameHash of both descriptions.
    eSetRenderTargetTextureName(index, hash);

    // The clear packet: the frame (and z) at the background colour.
    GifWriter w{half};
    w.Tag(7);
    // 0x30000 lets each pixel pass. 0x32001 makes the alpha test fail and lets failures write
    // depth alone, so without ClearBackground the colours stay and just the depth is cleared.
    w.Reg(kTEST_1, ClearBackground ? 0x30000 : 0x32001);
    w.Reg(kSCISSOR_1, uint64_t(FrameWidth - 1) << 16 | uint64_t(FrameHeight - 1) << 48);
    w.Reg(kPRIM, 6);
    w.Reg(kRGBAQ, BackgroundColour | kQOne);
    // The GS subtracts the target's offset, so starting at ox, oy puts the sprite's corner on
    // pixel 0, 0. The sprite's depth of 0 is the value the z buffer is cleared to.
    w.Reg(kXYZ2, Xyz(ox, oy));
    w.Reg(kXYZ2, Xyz(ox + 16 * FrameWidth, oy + 16 * FrameHeight));
    // Replaces the clear's test setting, which would otherwise stay in force for later drawing.
    w.Reg(kTEST_1, Test(AlphaPart(AlphaTest, 0), ZTest));

    const uint64_t frame = uint64_t(uint32_t(FrameAddress) & 0x1FF) |
                           uint64_t((FrameWidth / 64) & 0x3F) << 16 | uint64_t(FrameMode & 0x3F) << 24;
    const uint64_t frame1 = frame | uint64_t(uint32_t(FrameWriteMask)) << 32;
    // The second GS context also protects the alpha bits, so drawing through it leaves the frame's
    // alpha as it was.
    const uint64_t frame2 = frame | uint64_t(uint32_t(FrameWriteMask) | 0xFF000000u) << 32;
    const uint64_t zbuf = uint64_t(uint32_t(ZBufferAddress) & 0x1FF) | uint64_t(ZBufferMode & 0x3F) << 24;
    const uint64_t zmask = uint64_t(ZBufferMask & 1) << 32;
    const uint64_t xyoffset = uint64_t(uint32_t(ox)) | uint64_t(uint32_t(oy)) << 32;
    const uint64_t scissor = uint64_t(ScissorX & 0x7FF) | uint64_t((ScissorX + ScissorW - 1) & 0x7FF) << 16 |
                             uint64_t(ScissorY & 0x7FF) << 32 |
                             uint64_t((ScissorY + ScissorH - 1) & 0x7FF) << 48;
    const uint64_t solid = AlphaPart(AlphaTest, 48);
    // Holds what differs between draw contexts: the depth write mask and alpha test of the first
    // GS context, and the alpha test of the second.
    struct Variant {
        uint64_t Zmsk1, Alpha1, Alpha2;
    };
    const uint64_t no_z = 1ull << 32;
    // The row order must match the draw context numbering, because the same index picks the block
    // in DrawContextData.
    const Variant variants[NUM_DRAW_CONTEXTS] = {
        {no_z, solid, 0},                                                // SOLID_NOZ
        {no_z, AlphaPart(ATST_GEQUAL, 0), 0},                            // ALPHA_NOZ
        {zmask, solid, 0},                                               // SOLID_Z
        {zmask, 0, 0},                                                   // ALPHA_Z
        {zmask, AlphaPart(ATST_GEQUAL, 48), AlphaPart(ATST_GEQUAL, 48)}, // SPECIAL
    };
    const bool patch = render_stage_queue && PatchesXYOffset(ID);
    for (int i = 0; i < NUM_DRAW_CONTEXTS; ++i) {
        const Variant &v = variants[i];
        GifWriter c{DrawContextData[i]};
        // Thirteen writes follow, which together with the tag fill the 14 quadwords reserved per
        // context.
        c.Tag(13);
        c.Reg(kTEXFLUSH, 0);
        c.Reg(kFRAME_1, frame1);
        c.Reg(kZBUF_1, zbuf | v.Zmsk1);
        uint64_t *xy1 = c.Reg(kXYOFFSET_1, xyoffset);
        c.Reg(kSCISSOR_1, scissor);
        c.Reg(kTEST_1, Test(v.Alpha1, ZTest));
        c.Reg(kFBA_1, uint64_t(FBA & 1));
        c.Reg(kFRAME_2, frame2);
        c.Reg(kZBUF_2, zbuf | no_z);
        uint64_t *xy2 = c.Reg(kXYOFFSET_2, xyoffset);
        c.Reg(kSCISSOR_2, scissor);
        c.Reg(kTEST_2, Test(v.Alpha2, ZTest));
        c.Reg(kFBA_2, uint64_t(FBA & 1));
        // Registered again at each rebuild, because ExecuteRenderStageQueue empties a queue's
        // patch list when it goes idle.
        if (patch) {
            render_stage_queue->AddPatchXYOffset(xy1);
            render_stage_queue->AddPatchXYOffset(xy2);
        }
    }
}

// Fills three packs that differ in their screen clip matrix alone. They come from frame memory, so
// they have to be set up again for a new frame. A pack that cannot be allocated is replaced by
// DefaultMatrixPack, which is left unchanged here.
void eRenderTarget::SetupMatrixPacks() {
    eRenderTargetMatrixPack *packs[3];
    for (auto &pack : packs)
        pack = static_cast<eRenderTargetMatrixPack *>(FrameMalloc(sizeof(eRenderTargetMatrixPack)));
    const bMatrix4 *screens[3] = {VUClipGBScreen0, VUClipGBScreen1, VUClipGBScreen2};
    const int row = GetVideoMode() == MODE_NTSC ? 0 : 1;
    // In a split view a ScissorY of 0 identifies the top half.
    const int column = ViewMode::GetCurrent() != EVIEWMODE_TWOH ? 0 : ScissorY == 0 ? 1 : 2;
    const bool face = IsEnvmapFace(ID);
    const Camera *camera = nullptr;
    // Map faces use the camera of player 1. The three other targets pass their own ID as the view
    // number, so the two numberings must agree.
    if (face)
        camera = View::GetView(EVIEW_PLAYER1)->GetCamera();
    else if (ID == TARGET_PLAYER1 || ID == TARGET_PLAYER2 || ID == TARGET_PLAYER1_RVM)
        camera = View::GetView(ID)->GetCamera();
    for (int i = 0; i < 3; ++i) {
        eRenderTargetMatrixPack *pack = packs[i];
        if (!pack) {
            packs[i] = &DefaultMatrixPack;
            continue;
        }
        if (screens[i]) {
            pack->ClipGBScreen0 = screens[i]->v0;
            pack->ClipGBScreen1 = screens[i]->v1;
            pack->ScreenClipGB0 = screens[i]->v2;
            pack->ScreenClipGB1 = screens[i]->v3;
        }
        if (WorldClipGB)
            pack->WorldClipGB = *WorldClipGB;
        // For a pure rotation the transpose is the inverse, so this takes view directions back to
        // world space without a full matrix inversion.
        if (WorldView)
            bTransposeMatrix(&pack->ViewWorld, WorldView);
        pack->GenericData.x = 1792.0f;
        // For example, an undivided NTSC view gets 1824 and the bottom half in another mode gets
        // 2176.
        pack->GenericData.y = ofsetdata[row][column];
        // How far the strip program shifts its depths (the float bits of a
        // screen depth past 2.0) down for the target's z buffer. Deep
        // buffers keep bits 4 on, so that bits 8-15 of a GS depth, which
        // the screen effects read back as an 8-bit index, are bits 12-19
        // of the screen depth.
        pack->GenericData.z = ZBufferMode == PSMZ16 || ZBufferMode == PSMZ16S ? 7.0f : 4.0f;
        pack->GenericData.w = face ? 0.5f : 1.0f;
        if (camera) {
            const bVector3 &at = camera->GetCurrentKey().Position;
            pack->CameraPos.x = at.x;
            pack->CameraPos.y = at.y;
            pack->CameraPos.z = at.z;
        }
    }
    MatrixPack0 = packs[0];
    MatrixPack1 = packs[1];
    MatrixPack2 = packs[2];
}

// Clears the scissor area with two DMA tags. The first refers to the SOLID_NOZ block built by
// UpdateGifTags, which selects the frame and scissor; the second carries ten inline writes that
// draw a sprite. The offset, depth, test and blend registers changed here stay in force, so the
// next drawing has to send its own context.
void eClearRenderTarget(eRenderTarget *render_target, eDmaChain *dma_chain, int clearR, int clearG,
                        int clearB, int clearA) {
    if (!render_target || !dma_chain || !render_target->DrawContextData[DRAW_CONTEXT_SOLID_NOZ])
        return;
    auto *packet = static_cast<sDmaSrcTag *>(FrameMalloc(14 * 16));
    if (!packet)
        return;
    const eRenderTarget &t = *render_target;
    packet[0].Set(14, eDMA_REF, Host::Dma::ToBus(t.DrawContextData[DRAW_CONTEXT_SOLID_NOZ]), VifCode(FLUSHE),
                  VifCode(DIRECT, 0, 14));
    packet[1].Set(11, eDMA_CNT, 0, VifCode(FLUSHE), VifCode(DIRECT, 0, 11));
    GifWriter w{reinterpret_cast<uint64_t *>(packet + 2)};
    w.Tag(10);
    w.Reg(kTEXFLUSH, 0);
    // With their initial values these factors subtract the clear colour from the frame, (frame -
    // source) * 0x80 / 128.
    w.Reg(kALPHA_1, uint64_t(cleara) | uint64_t(clearb) << 2 | uint64_t(clearc) << 4 | uint64_t(cleard) << 6 |
                        uint64_t(uint32_t(clearf)) << 32);
    w.Reg(kTEST_1, 0x30000);
    // Bit 32 blocks depth writes, so the clear leaves the z buffer alone.
    w.Reg(kZBUF_1, 0x13A000000ull);
    // With no offset the sprite's coordinates are plain frame pixels times 16.
    w.Reg(kXYOFFSET_1, 0);
    w.Reg(kDTHE, 0);
    // 70 is a sprite, 6, plus the blend bit, 64. A non-zero clearA therefore goes through the
    // ALPHA_1 blend above, while 0 simply overwrites the area.
    w.Reg(kPRIM, clearA ? 70 : 6);
    w.Reg(kRGBAQ, (uint64_t(clearR & 0xFF) | uint64_t(clearG & 0xFF) << 8 | uint64_t(clearB & 0xFF) << 16 |
                   uint64_t(clearA & 0xFF) << 24) |
                      kQOne);
    w.Reg(kXYZ2, Xyz(16 * t.ScissorX, 16 * t.ScissorY));
    w.Reg(kXYZ2, Xyz(16 * (t.ScissorX + t.ScissorW), 16 * (t.ScissorY + t.ScissorH)));
    dma_chain->Add(packet, packet + 1);
}

namespace {

// Allocated on first use and kept for later clears.
uint64_t *sClearVramPacket = nullptr;

} // namespace

void eClearVram(unsigned int colour) {
    // In the arena, where the DMA reads.
    if (!sClearVramPacket)
        sClearVramPacket = static_cast<uint64_t *>(bMalloc(16 * 16, bMemoryAlignmentFlags(16)));
    if (!sClearVramPacket)
        return;
    auto *tag = reinterpret_cast<sDmaSrcTag *>(sClearVramPacket);
    tag->Set(10, eDMA_END, 0, VifCode(NOP), VifCode(DIRECT, 0, 10));
    GifWriter w{sClearVramPacket + 2};
    w.Tag(9);
    w.Reg(kPRMODECONT, 1);
    // A 32-bit frame at address 0, 16 * 64 = 1024 pixels wide; with the 1024-line scissor it
    // covers 1024 * 1024 * 4 bytes, the whole 4 MB.
    w.Reg(kFRAME_1, 16ull << 16 | uint64_t(PSMCT32) << 24);
    w.Reg(kXYOFFSET_1, 0);
    w.Reg(kSCISSOR_1, 1023ull << 16 | 1023ull << 48);
    w.Reg(kTEST_1, 0x30000);
    w.Reg(kPRIM, 6);
    w.Reg(kRGBAQ, colour | kQOne);
    w.Reg(kXYZ2, 0);
    // The far corner lies well past the scissor, which cuts the sprite to size.
    w.Reg(kXYZ2, Xyz(0xFFFF, 0xFFFF));
    sceDmaChan *vif1 = sceDmaGetChan(SCE_DMA_VIF1);
    // The channel runs one chain at a time, so a transfer in progress has to end first.
    sceDmaSync(vif1, 0, 0);
    // The DMA reads main memory, so the packet must be written back from the data cache before the
    // send.
    FlushCache(0);
    // The DIRECT code sits in the tag itself, so VIF1 has to receive the tag as well as the data.
    vif1->chcr.TTE = 1;
    sceDmaSend(vif1, sClearVramPacket);
}
