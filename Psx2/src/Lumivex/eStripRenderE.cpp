/*
 * Turns a model's strips into entries on per-texture draw lists, and builds the sprite packets
 * that copy one render target into another. Render packs the bones, puts the model's replacement
 * textures in force, and picks the lit or unlit entry point. Both of those translate the call's
 * flag bits into a Walk, which RenderStrips applies to every polygon group of the solid. Opaque
 * groups go to their texture's list in one piece, while alpha-sorted ones are split into depth
 * keys. The multi-texture tables must be set up first by eInitStripRendering; until then their
 * pointers are null and those effects are left off.
 */
#include "Lumivex/eStripRenderE.hpp"

#include "Host/dma/Bus.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eAlphaSortE.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eImmediateE.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/ePassesE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eSolid.hpp"
#include "Lumivex/eSolidPlat.hpp"
#include "Lumivex/eStripDataE.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Lumivex/eView.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Nokra/bMemory.hpp"
#include "Render/LightMaterial.hpp"

#include <cstring>

eMultiTextureData *CarbonFibreMultiTexture = nullptr, *WindowMultiTexture = nullptr,
                  *WindowVinylMultiTexture = nullptr, *DetailMaps = nullptr;
int PolyNum = 0, ModelNum = 0, CurrentSolidNum = 0;
int downsample_ud = 12, downsample_vd = 16;

// One block holds all seven entries and the four pointers look into it, so only
// CarbonFibreMultiTexture is the start of the allocation. A repeated call does nothing; after a
// failed allocation the pointers stay null and a later call tries again.
void eInitStripRendering() {
    if (CarbonFibreMultiTexture)
        return;
    auto *m =
        static_cast<eMultiTextureData *>(bMalloc(7 * sizeof(eMultiTextureData), bMemoryAlignmentFlags(16)));
    if (!m)
        return;
    const eMultiTextureData table[7] = {
        {24.0f, 24.0f, 1, 0}, {6.0f, 6.0f, 2, 0},   {1.0f, 1.0f, 4, 0},   {4.0f, 4.0f, 3, 739},
        {2.0f, 4.0f, 3, 746}, {4.0f, 4.0f, 3, 746}, {4.0f, 4.0f, 3, 753},
    };
    std::memcpy(static_cast<void *>(m), table, sizeof(table));
    CarbonFibreMultiTexture = m, WindowMultiTexture = m + 1, WindowVinylMultiTexture = m + 2,
    DetailMaps = m + 3;
}

namespace {

constexpr uint32_t kDefaultTextureHash = 0x66994F4Au;

// The settings of one render call, the same for all its strips. CallBits are added to each group's
// strip flags, Disable is then cleared from them, and PaintUnder is added last.
struct Walk {
    bool Lit;
    unsigned int Flags;
    uint16_t CallBits;
    uint16_t Disable;
    uint16_t PaintUnder;
    eMultiTextureData *CallMultiTexture;
    bMatrix4 *LocalWorld;
    eLightContext *LightContext;
    bMatrix4 *Bones;
    ePcaBlendData *Pca;
};

// Inline: it runs for every group and key of every model.
__attribute__((always_inline)) inline void SetMatrices(const Walk &w, eDmaDataList *list,
                                                       eMultiTextureData *multi) {
    list->SetLocalWorldMatrix(w.LocalWorld);
    if (w.Lit) {
        list->SetLightContext(w.LightContext);
        // Bones are sent only for lit strips and blend data only for unlit ones, even if a Walk
        // carries both.
        if (w.Bones)
            list->SetBoneMatrixPack(w.Bones);
    } else if (w.Pca) {
        list->SetPCABlendData(w.Pca);
    }
    if (multi)
        list->SetMultiTextureData(multi);
}

// The size is cut to 16 bits, so one entry must stay below 65536 quadwords.
void AddStrip(eDmaDataList *list, uint16_t param, unsigned int qw, void *data) {
    list->AddData(EDMA_STRIP, data, static_cast<unsigned short>(qw), param);
}

// Returns 0 when the solid has no strips to walk and 1 otherwise, even if no target or texture
// table was available and nothing was drawn.
int RenderStrips(eView *view, eSolid *solid, const Walk &w) {
    eSolidPlatInfo *plat = solid->GetPlatInfo();
    if (!plat || plat->NumStrips == 0)
        return 0;
    // The tables once: each look through an offset costs a bounds check.
    eStripEntry *strips = plat->StripEntryTable.get();
    uint8_t *strip_data = plat->StripDataStart.get();
    if (!strips || !strip_data)
        return 0;
    eRenderTarget *target = eGetCurrentRenderTarget();
    eTextureEntry *table = solid->GetTextureTable();
    if (!target || target->ID < 0 || target->ID >= NUM_RENDER_TARGETS || !table)
        return 1;
    bMatrix4 *world_view = view && view->PlatInfo && view->PlatInfo->WorldViewMatrix
                               ? view->PlatInfo->WorldViewMatrix
                               : eGetIdentityMatrix();
    eLightMaterial *default_material = w.Lit ? elGetDefaultLightMaterial() : nullptr;
    const eActiveTexture *last = nullptr;
    const int n = plat->NumStrips;
    for (int i = 0; i < n;) {
        eStripEntry *first = strips + i;
        int j = i;
        // Groups are runs of neighbouring entries: numbers 3, 3, 5 give one group of entries 0 and
        // 1, then one of entry 2. Texture, flags and material all come from the first entry of the
        // run.
        while (j + 1 < n && strips[j + 1].PolyGroupNumber == first->PolyGroupNumber)
            ++j;
        const int start = i;
        eStripEntry *lastEntry = strips + j;
        i = j + 1;
        if (first->TextureNumber < 0 || first->TextureNumber >= solid->NumTextureTableEntries)
            continue;
        TextureInfo *texture = table[first->TextureNumber].pTextureInfo.get();
        if (!texture)
            continue;
        const bool sorted = texture->ApplyAlphaSorting != 0;
        // Bit 0x40 leaves out alpha-sorted textures and bit 0x20 leaves out the others, so a
        // caller can draw the two kinds in separate passes.
        if (((w.Flags & 0x40) && sorted) || ((w.Flags & 0x20) && !sorted) ||
            texture->NameHash == kDefaultTextureHash)
            continue;
        uint16_t param = static_cast<uint16_t>(first->Flags | w.CallBits);
        eMultiTextureData *multi = w.CallMultiTexture;
        if (!w.Lit && first->MultiTextured && DetailMaps) {
            // The mask keeps the index within the four detail entries, so index 5 uses entry 1.
            multi = &DetailMaps[first->MultiTextureIndex & 3];
            param |= 8;
        }
        // The order matters: PaintUnder is added after the mask, since a mask such as 0x1C0
        // contains its bit 0x100 and would clear it.
        param = static_cast<uint16_t>((param & ~w.Disable) | w.PaintUnder);
        eLightMaterial *material = default_material;
        // An index outside the material table keeps the default. A null material found inside the
        // table replaces it, and then no light material is sent.
        if (w.Lit && solid->LightMaterialTable.get() && first->LightMaterialIndex >= 0 &&
            first->LightMaterialIndex < solid->NumLightMaterials)
            material = solid->LightMaterialTable.get()[first->LightMaterialIndex].LightMaterial.get();
        eActiveTexture *at = eCreateActiveTexture(texture);
        eDmaDataList *list = eGetTextureList(at, target->ID);
        if (!list)
            continue;
        if (!sorted) {
            // Matrices are sent again only when the active texture changes, so a run of groups on
            // one texture shares a single set.
            if (at != last) {
                SetMatrices(w, list, multi);
                last = at;
            }
            if (w.Lit && material)
                list->SetLightMaterial(material);
            // Measures from the start of the first strip to the end of the last, so a group's
            // strips must lie in table order in the data. Offsets 10 and 40 with a last size of 12
            // give 42 quadwords.
            const unsigned int qw =
                static_cast<unsigned int>(lastEntry->DataQWordOffset - first->DataQWordOffset) +
                lastEntry->DataQWordSize;
            AddStrip(list, param, qw, strip_data + 16u * first->DataQWordOffset);
            PolyNum += 1;
            continue;
        }
        // Each entry of a sorted group is its own key, at the depth of its box.
        for (int k = start; k <= j; ++k) {
            eStripEntry *entry = strips + k;
            eAlphaSortKey *key = eNewAlphaSortKey();
            // Running out of keys loses just this strip; the loop goes on with the next.
            if (!key)
                continue;
            uint8_t *data = strip_data + 16u * entry->DataQWordOffset;
            bVector4 mn, mx, z;
            eStripData(data).GetAABB(&mn, &mx);
            GetAABBZDepth(&z, &mn, &mx, w.LocalWorld, world_view);
            key->ActiveTexture = at;
            key->Z = z.x;
            RenderTargetAlphaLists[target->ID].Append(key);
            eDmaDataList *klist = key->DmaDataList;
            // Each key has a list of its own, so each needs its own matrices and material.
            SetMatrices(w, klist, multi);
            if (w.Lit && material)
                klist->SetLightMaterial(material);
            AddStrip(klist, param, entry->DataQWordSize, data);
            PolyNum += 1;
        }
        last = at;
    }
    return 1;
}

} // namespace

int epRenderStripsUnlit(eView *view, eSolid *solid, bMatrix4 *local_world, eLightContext *,
                        unsigned int flags, bMatrix4 *, ePcaBlendData *pca_blend_data) {
    Walk w{};
    w.Lit = false;
    w.Flags = flags;
    w.CallBits = static_cast<uint16_t>(((flags & 0x20000) ? 0x200 : 0) | (pca_blend_data ? 2 : 0));
    // Flag 0x1000 adds bit 0x40 to the strip flags that are switched off.
    w.Disable = (flags & 0x1000) ? 0x1E0 : 0x1A0;
    w.LocalWorld = local_world;
    w.Pca = pca_blend_data;
    return RenderStrips(view, solid, w);
}

int epRenderStripsLit(eView *view, eSolid *solid, bMatrix4 *local_world, eLightContext *light_context,
                      unsigned int flags, bMatrix4 *blending_matrices) {
    Walk w{};
    w.Lit = true;
    w.Flags = flags;
    uint16_t bits = blending_matrices ? 1 : 0;
    // Flag 0x400 takes precedence over 0x8000, so bits 0x20 and 4 are never both set.
    if (flags & 0x400)
        bits |= 0x20;
    else if (flags & 0x8000)
        bits |= 4;
    if (flags & 0x80000)
        bits |= 0x200;
    // The later of bits 26, 27, 22 wins.
    if (flags & 0x4000000)
        w.CallMultiTexture = CarbonFibreMultiTexture;
    if (flags & 0x8000000)
        w.CallMultiTexture = WindowVinylMultiTexture;
    if (flags & 0x400000)
        w.CallMultiTexture = WindowMultiTexture;
    // Tests the pointer rather than the flags, so the bit stays off when the table was never
    // allocated.
    if (w.CallMultiTexture)
        bits |= 8;
    // These two steps must follow the choice above because they take bit 4 away again: flags
    // 0x8000 and 0x2000000 together, without bones or multi-texture, leave just 0x10.
    if (flags & 0x2000000)
        bits = static_cast<uint16_t>((bits | 0x10) & ~4);
    if (flags & 0x40000000)
        bits &= static_cast<uint16_t>(~4);
    w.CallBits = bits;
    // Painted panels under a skin with vinyls (and rims under their
    // texture): the paint first, the texture over it by its alpha. Past
    // the disable mask: the ambient-only passes draw them so too.
    if (flags & 0x10000000)
        w.PaintUnder = 0x100;
    w.Disable = (flags & 0x400) ? 0x1C0 : 0x40;
    w.LocalWorld = local_world;
    w.LightContext = light_context;
    w.Bones = blending_matrices;
    return RenderStrips(view, solid, w);
}

void eViewPlatInterface::Render(eModel *model, bMatrix4 *local_world, eLightContext *light_context,
                                unsigned int flags, bMatrix4 *blending_matricies, ePcaBlendData *pcaBlendData,
                                RenderCommandQueue *) {
    eSolid *solid = model ? model->GetSolid() : nullptr;
    if (!solid || !local_world)
        return;
    bMatrix4 *bones = nullptr;
    if (blending_matricies && solid->NumBones > 0) {
        // Each bone shrinks from a 4x4 matrix to three rows of four floats, 48 bytes, with one
        // translation component at the end of each row. Bone 2 starts at float 24. If the
        // allocation fails the model is drawn without bones.
        bones = static_cast<bMatrix4 *>(FrameMalloc(static_cast<unsigned int>(solid->NumBones) * 48));
        if (bones) {
            auto *rows = reinterpret_cast<float *>(bones);
            for (int b = 0; b < solid->NumBones; ++b) {
                const bMatrix4 &m = blending_matricies[b];
                const float t[3] = {m.v3.x, m.v3.y, m.v3.z};
                const bVector4 *r[3] = {&m.v0, &m.v1, &m.v2};
                for (int k = 0; k < 3; ++k) {
                    float *o = rows + 12 * b + 4 * k;
                    o[0] = r[k]->x, o[1] = r[k]->y, o[2] = r[k]->z, o[3] = t[k];
                }
            }
        }
    }
    // The replacement textures must be in force before the strips are walked, and are taken back
    // after the draw whichever path it took.
    model->ApplyReplacementTextureTable((flags & 0x80000000u) == 0);
    // Valid only because this interface is a base of eView; it must never be called on one that
    // stands alone.
    eView *view = static_cast<eView *>(this);
    ModelNum += 1;
    if (light_context)
        epRenderStripsLit(view, solid, local_world, light_context, flags, bones);
    else
        epRenderStripsUnlit(view, solid, local_world, nullptr, flags, nullptr, pcaBlendData);
    model->RestoreReplacementTextureTable();
}

void eAttachTargetMoveSprites(eDmaChain *dma_chain, eRenderTarget *dest, eRenderTarget *src, int delta_x,
                              int delta_y, int delta_u, int delta_v, int blend_bits, int alpha, int TCC,
                              int r, int g, int b, int a, int, unsigned int test_1) {
    if (!dma_chain || !dest || !src || src->ScissorW <= 0 || src->ScissorH <= 0)
        return;
    // A source narrower than a column is one column as wide as itself.
    const int columns = src->ScissorW >= 32 ? src->ScissorW / 32 : 1;
    const int column_w = src->ScissorW >= 32 ? 32 : src->ScissorW;
    int h = 32;
    // Finds the largest power of two up to 32 that divides the height, so the rows cover it
    // exactly: 448 gives 14 rows of 32, and 240 gives 15 rows of 16.
    while (h > 1 && src->ScissorH % h != 0)
        h /= 2;
    const int rows = src->ScissorH / h;
    // Each source cell is stretched or shrunk to one destination cell: from 640x448 to 320x224 the
    // cells go from 32x32 to 16x16.
    const int cell_w = dest->ScissorW / columns, cell_h = dest->ScissorH / rows;
    // The frame buffer's own description when the source draws into it.
    TextureInfo *texture = src->RelativeToFrameBuffer ? RenderTargets[TARGET_FRAMEBUFFER0].GetTextureInfo(0)
                                                      : src->GetTextureInfo(0);
    if (!texture || !dest->DrawContextData[1])
        return;
    AttachTextureEnvDirect(dma_chain, texture, TCC);
    const int sprites = columns * rows;
    auto *q = static_cast<uint64_t *>(FrameMalloc(static_cast<unsigned int>(4 * sprites + 10) * 16));
    if (!q)
        return;
    const uint64_t n = static_cast<uint64_t>(sprites);
    // A DMA reference to the target's 14 quadwords of drawing context. They are read from where
    // they lie, so that memory must stay valid until the transfer has run.
    q[0] = 14 | 3ull << 28 | uint64_t(Host::Dma::ToBus(dest->DrawContextData[1])) << 32;
    q[1] = 0x10000000ull | 0x5000000Eull << 32;
    q[2] = (4 * n + 7) | 1ull << 28;
    // The second tag carries its data inline: one GIF tag, six register writes and four for each
    // sprite, 4n + 7 quadwords. These counts and the GIF tag's 4n + 6 must change along with the
    // number of ad calls.
    q[3] = 0x10000000ull | uint64_t(0x50000000u | static_cast<uint32_t>(4 * n + 7)) << 32;
    q[4] = (4 * n + 6) | 1ull << 15 | 1ull << 60;
    q[5] = 0xE;
    // Offsets in different units: 40 is in sixteenths of a pixel and 2 is in whole pixels.
    // Together they move the sprites by 32 - 40 = -8 sixteenths, half a pixel up and left, before
    // the deltas.
    const int negx = 40, negx0 = 2;
    uint64_t *d = q + 6;
    auto ad = [&](uint32_t reg, uint64_t v) {
        *d++ = v;
        *d++ = reg;
    };
    ad(0x42, static_cast<uint32_t>(blend_bits) | uint64_t(static_cast<uint32_t>(alpha) & 0xFF) << 32);
    ad(0x18, uint64_t(negx) | uint64_t(negx) << 32);
    // Selects textured, blended sprites addressed by texel coordinates.
    ad(0x00, 0x15E);
    ad(0x01, (static_cast<uint32_t>(r) & 0xFF) | (static_cast<uint32_t>(g) & 0xFF) << 8 |
                 (static_cast<uint32_t>(b) & 0xFF) << 16 | uint64_t(static_cast<uint32_t>(a) & 0xFF) << 24 |
                 uint64_t(0x3F800000u) << 32);
    ad(0x47, test_1);
    // Bit 32 masks depth writes, so the copy leaves the depth buffer as it was.
    ad(0x4E, 0x13A000000ull);
    for (int c = 0; c < columns; ++c) {
        for (int row = 0; row < rows; ++row) {
            const int sx = column_w * c, sy = src->ScissorY + h * row;
            const int dx = cell_w * c, dy = dest->ScissorY + cell_h * row;
            auto uv = [&](int x, int y) {
                // Texel coordinates have four fraction bits, so delta_u = 12 shifts the sample by
                // three quarters of a texel.
                return (static_cast<uint64_t>(16 * x + delta_u) & 0x3FFF) |
                       (static_cast<uint64_t>(16 * y + delta_v) & 0x3FFF) << 16;
            };
            auto xyz = [&](int x, int y) {
                return (static_cast<uint64_t>(16 * (x + negx0) + delta_x) & 0xFFFF) |
                       (static_cast<uint64_t>(16 * (y + negx0) + delta_y) & 0xFFFF) << 16 | 0xFFFF0ull << 32;
            };
            // The coordinate must be written before the position, because the position write is
            // what submits the vertex; the second one completes the sprite.
            ad(0x03, uv(sx, sy));
            ad(0x05, xyz(dx, dy));
            ad(0x03, uv(sx + column_w, sy + h));
            ad(0x05, xyz(dx + cell_w, dy + cell_h));
        }
    }
    // The two pointers are the packet's two DMA tags, the reference and the inline one.
    dma_chain->Add(q, q + 2);
}

void eAttachDownsample(eDmaChain *dma_chain, eRenderTarget *dest_target, eRenderTarget *src_target, int TCC) {
    // Blend value 100 with a fixed alpha of 128, which counts as one, makes the source replace the
    // destination. Test value 0x30000 lets every pixel pass the depth test.
    eAttachTargetMoveSprites(dma_chain, dest_target, src_target, 0, 0, downsample_ud, downsample_vd, 100, 128,
                             TCC, 128, 128, 128, 128, 0, 0x30000);
}
