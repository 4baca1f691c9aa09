#include "Lumivex/eRenderTargetE.hpp"

#include "Nokra/bPrintf.hpp"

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

void eSetRenderTargetTextureName(int render_target, unsigned int name_hash) {
    if (render_target < 0 || render_target >= TOTAL_RENDER_TARGETS)
        return;
    RenderTargetTextureInfos[render_target][0].NameHash = name_hash;
    RenderTargetTextureInfos[render_target][1].NameHash = name_hash;
    sRenderTargetNameHashes[render_target] = name_hash;
}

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

void eVRAMmanager::SetLayout(int layout, int max_size, const char *name) {
    if (layout < 0 || layout >= 4)
        return;
    Layouts[layout].MaxSize = max_size;
    Layouts[layout].Name = name;
}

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

int eVRAMmanager::UseArea(int layout, int area, int shared_area, int size, int, const char *name) {
    if (!ValidSlot(layout, area) || !ValidSlot(layout, shared_area))
        return 0;
    eVRAMLayout &l = Layouts[layout];
    l.Areas[area] = {1, l.Areas[shared_area].Address, size, name};
    return l.Areas[area].Address;
}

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
    eVRAM.AddArea(layout, VRAM_ROAD_DETAIL, 10977, 1, "Road Detail");
    eVRAM.AddArea(layout, VRAM_ROAD_DETAIL_PALETTE, 0x40, 1, "Road Detail Palette");
    eVRAM.AddArea(layout, VRAM_TERRAIN_DETAIL, 10977, 1, "Terrain Detail");
    eVRAM.AddArea(layout, VRAM_TERRAIN_DETAIL_PALETTE, 0x40, 1, "Terrain Detail Palette");
    eVRAM.AddArea(layout, VRAM_BARRIER_DETAIL, 10977, 1, "Barrier Detail");
    eVRAM.AddArea(layout, VRAM_BARRIER_DETAIL_PALETTE, 0x40, 1, "Barrier Detail Palette");
}

// Three frame buffers, the front-end environment map and a half-size depth buffer.
void AddFrontEndBuffers(int layout) {
    eVRAM.AddArea(layout, VRAM_FRAMEBUFFER0, 0x100000, 1, "FrameBuffer0");
    eVRAM.AddArea(layout, VRAM_FRAMEBUFFER1, 0x100000, 1, "FrameBuffer1");
    eVRAM.AddArea(layout, VRAM_FRAMEBUFFER2, 0x100000, 1, "FrameBuffer2");
    eVRAM.AddArea(layout, VRAM_ENVMAP0_FE, 0x10000, 1, "Envmap FE");
    eVRAM.AddArea(layout, VRAM_ENVMAP0_FE_PALETTE, 0x400, 1, "Envmap FE Palette");
    eVRAM.AddArea(layout, VRAM_ZBUFFER, 0x80000, 1, "ZBuffer");
}

} // namespace

void InitVRAM() {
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
    eVRAM.AddArea(0, VRAM_START_TEXTURES, 0, 0, "START");

    eVRAM.SetLayout(1, kGsMemory, "In-FE");
    AddFrontEndBuffers(1);
    eVRAM.AddArea(1, VRAM_DUMMY_8K, 0x2000, 1, "VRAM_DUMMY_8K");
    AddSkinAndDetailAreas(1);
    eVRAM.AddArea(1, VRAM_SPECULAR, 0x4000, 1, "Specular");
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
    eVRAM.UseArea(3, VRAM_RAMP_PALETTE_START, VRAM_128_128_32, 0, 0, "VRAM_RAMP_PALETTE_START");
}
