/*
 * Turns one frame's queued geometry into a DMA chain for the VU1 and GS, and builds the constant
 * block that the VU1 program reads. The solid and alpha passes share a pattern: the downloader
 * takes as many textures as fit, the lists using them are attached, and the textures are deleted
 * from the downloader's list so the next batch can begin. Solid lists go texture by texture, while
 * transparent ones follow sorted keys. The constant block has to be linked ahead of the passes,
 * and takes its space from the frame buffer at CurrentBufferPos. Its texture addresses come from
 * the same static texture lookup that queues the downloads, so both agree on which textures are
 * present.
 */
#include "Lumivex/ePassesE.hpp"
#include "Lumivex/eViewMatricesE.hpp"

#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eAlphaSortE.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eMicroCodeE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eTextureDownloaderE.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"
#include "Misc/GameFlow.hpp"

#include <algorithm>
#include <cstring>

// Set only when the warning is printed, not at each overflow; 0 means none has been printed yet.
int last_warning = 0;

// The special context is a value of its own and wins over the rest; otherwise the result is a set
// of bits. A texture with AlphaUsageType 2 and flag bit 0 set gets both the alpha and the Z-write
// bit while Z writes are on, and only the alpha bit while they are off.
int eGetDrawContext(const TextureInfo *texture, bool allow_special) {
    const TextureInfoPlatInfo *p = texture->GetPlatInfo();
    // Platform data may be absent, so the pointer is tested before Special is read.
    if (allow_special && p && p->Special == 15)
        return DRAW_CONTEXT_SPECIAL;
    int context = 0;
    if (texture->AlphaUsageType != 1)
        context |= DRAW_CONTEXT_ALPHA;
    if ((texture->Flags & 1) && eGetZWriteState())
        context |= DRAW_CONTEXT_WRITE_Z;
    return context;
}

// Bias levels other than 1 and 2 fall back to pack 0, so an unexpected level still yields a matrix
// pack.
eRenderTargetMatrixPack *eGetMatrixPack(eRenderTarget *target, const TextureInfo *texture) {
    if (texture->BiasLevel == 1)
        return target->MatrixPack1;
    if (texture->BiasLevel == 2)
        return target->MatrixPack2;
    return target->MatrixPack0;
}

namespace {

// The lists of the textures from `first` up to `last`, target by target.
void DrawRange(bNode *first, bNode *last, eDmaChain *dma_chain, DMAState *state, bool allow_special) {
    // The range is half open: `last` itself is not drawn, and a null link also ends the walk.
    for (bNode *n = first; n && n != last; n = n->Next) {
        auto *at = static_cast<eActiveTexture *>(n);
        TextureInfo *texture = at->pTextureInfo;
        if (!texture)
            continue;
        for (int t = 0; t < NUM_RENDER_TARGETS; ++t) {
            // A texture has one list per render target. Empty ones are passed over before the
            // texture environment is attached, so no setup is spent on a target with nothing to
            // draw.
            eDmaDataList *list = at->pDmaDataList[t];
            if (!list || !list->Head)
                continue;
            eRenderTarget *target = &RenderTargets[t];
            // The matrix pack and the target command must be in the list before it is attached
            // below, since both belong to the target and texture about to be drawn.
            list->SetMatrixPack(eGetMatrixPack(target, texture));
            list->AddDataHead(EDMA_SETTARGET, target, 0,
                              static_cast<unsigned short>(eGetDrawContext(texture, allow_special)));
            AttachTextureEnvDirect(dma_chain, texture, 1);
            AttachDmaDataListMain(dma_chain, list, state);
        }
    }
}

} // namespace

// Each turn downloads a batch, draws it and deletes it from the downloader's list. The loop ends
// when that list is empty, so it relies on the download step and the delete to shorten it.
void AttachSolidPolys(eDmaChain *dma_chain, eDmaChain *tex_chain) {
    TextureDownloader.AddTexturesSorted(&SolidTextureList);
    // Kept outside the loop so that the DMA state carries over from one batch to the next.
    DMAState state = {};
    while (!TextureDownloader.DownloadingTextureList.IsEmpty()) {
        bNode *last = TextureDownloader.DownloadDoubleBuffered(dma_chain, tex_chain, false);
        // Textures the step could never place are gone from the list: the
        // batch starts at the head the step left.
        bNode *head = TextureDownloader.DownloadingTextureList.GetHead();
        // A null `last`, or one equal to the head, means there is no batch to draw; the delete
        // below still runs.
        if (last && last != head)
            DrawRange(head, last, dma_chain, &state, true);
        TextureDownloader.DeleteDownloadedTextures(last);
    }
}

// Sorted keys, not textures, set the drawing order here, so each batch walks the full key lists
// and picks out the keys whose texture it holds. With textures A and B in the first batch and C in
// the second, keys sorted A, C, B are drawn A, B, then C.
void AttachAlphaPolys(eDmaChain *dma_chain, eDmaChain *tex_chain) {
    if (AlphaTextureList.IsEmpty())
        return;
    for (int t = 0; t < NUM_RENDER_TARGETS; ++t) {
        // A list whose sort fails is emptied, so its keys are not drawn at all rather than drawn
        // out of order.
        eAlphaList &list = RenderTargetAlphaLists[t];
        if (list.Head && !SortAlphaKeys(&list))
            list.Init();
    }
    TextureDownloader.AddTexturesUnsorted(&AlphaTextureList);
    DMAState state = {};
    // Textures that do not fit one batch go in further batches, each drawn
    // after its download: every key is drawn in sort order within the
    // batch that holds its texture.
    bool all_fit = true;
    // What the first batch could not hold, for the warning.
    const TextureInfo *first_left = nullptr;
    int left = 0, batches = 0;
    while (!TextureDownloader.DownloadingTextureList.IsEmpty()) {
        bNode *last = TextureDownloader.DownloadSingleBuffered(dma_chain, tex_chain);
        // Null means that nothing more could be placed; leaving the loop here keeps it from
        // spinning on textures that will not fit.
        if (!last)
            break;
        batches += 1;
        // Can be true only for the first batch, as a first batch that reaches the end leaves the
        // loop. `last` is the first texture left out and is counted too: with five textures and
        // three placed, it is the fourth and `left` becomes 2.
        if (last != TextureDownloader.EndOfList() && all_fit) {
            all_fit = false;
            first_left = static_cast<eActiveTexture *>(last)->pTextureInfo;
            for (bNode *n = last; n != TextureDownloader.EndOfList(); n = n->Next)
                left += 1;
        }
        // Marks the textures of this batch: they are resident until deleted.
        bNode *head = TextureDownloader.DownloadingTextureList.GetHead();
        // A linear search from the batch's head up to `last`, run for each key. It reads the
        // downloader's list, so the batch must not be deleted until the targets are done.
        auto in_batch = [&](const eActiveTexture *at) {
            for (bNode *n = head; n && n != last; n = n->Next)
                if (n == at)
                    return true;
            return false;
        };
        // Starts at null in each batch, so the first key drawn always attaches its texture
        // environment. It carries over from target to target, since the environment does not
        // depend on the target.
        const eActiveTexture *last_texture = nullptr;
        for (int t = 0; t < NUM_RENDER_TARGETS; ++t) {
            eAlphaList &list = RenderTargetAlphaLists[t];
            eRenderTarget *target = &RenderTargets[t];
            // Reset for each target because the matrix pack and the target command both depend on
            // it; -1 differs from the contexts built from bits, so the first key sends its own.
            int last_bias = -1, last_context = -1;
            for (eAlphaSortKey *k = list.Head; k; k = k->Next) {
                eActiveTexture *at = k->ActiveTexture;
                // Keys of other batches are skipped without touching the remembered texture, bias
                // or context, which therefore describe the last key actually drawn.
                if (!at || !in_batch(at) || !at->pTextureInfo || !k->DmaDataList)
                    continue;
                TextureInfo *texture = at->pTextureInfo;
                if (texture->BiasLevel != last_bias) {
                    last_bias = texture->BiasLevel;
                    k->DmaDataList->SetMatrixPack(eGetMatrixPack(target, texture));
                }
                if (at != last_texture) {
                    last_texture = at;
                    AttachTextureEnvDirect(dma_chain, texture, 1);
                }
                int context = eGetDrawContext(texture, true);
                if (context != last_context) {
                    last_context = context;
                    k->DmaDataList->AddDataHead(EDMA_SETTARGET, target, 0,
                                                static_cast<unsigned short>(context));
                }
                AttachDmaDataListMain(dma_chain, k->DmaDataList, &state);
            }
        }
        // Only now may the batch go: the keys above were matched against these list nodes.
        TextureDownloader.DeleteDownloadedTextures(last);
        if (last == TextureDownloader.EndOfList())
            break;
    }
    // Limits the message to one in 10000 frames: printed at frame 500, it can come again at frame
    // 10500. The text names the first texture left out, hence `left - 1` for the others, and
    // `batches - 1` leaves out the first batch.
    if (!all_fit && (last_warning == 0 || eFrameCounter - last_warning >= 10000)) {
        last_warning = eFrameCounter;
        bReleasePrintf(
            "Lumivex: frame %d: the sorted transparent textures do not fit one download: \"%s\" "
            "and %d more went in %d later batches (said again after 10000 frames at the soonest)\n",
            eFrameCounter, first_left ? first_left->DebugName : "(none)", left - 1, batches - 1);
    }
    // Keys whose textures were never placed are dropped with the rest.
    TextureDownloader.DeleteDownloadedTextures(nullptr);
    // The keys belong to this frame only, so the lists are emptied for the next one.
    for (int t = 0; t < NUM_RENDER_TARGETS; ++t)
        RenderTargetAlphaLists[t].Init();
}

// Downloads nothing, so the textures from `first` up to but not including `last` must already be
// in GS memory. Special contexts are turned off, leaving only the alpha and Z-write bits.
void AttachAllPolysNoTexUpload(eActiveTexture *first, eActiveTexture *last, eDmaChain *dma_chain,
                               eDmaChain *) {
    DMAState state = {};
    if (first && first != last)
        DrawRange(first, last, dma_chain, &state, false);
    TextureDownloader.DeleteDownloadedTextures(last);
}

// Gives the depth of the box's centre only, not of its nearest or farthest corner. The centre goes
// through `world_view` and then `second` with no divide by w, and the other three components of
// the result are 0.
void GetAABBZDepth(bVector4 *zdepths, bVector4 *aabb_min, bVector4 *aabb_max, bMatrix4 *world_view,
                   bMatrix4 *second) {
    bVector4 centre((aabb_min->x + aabb_max->x) * 0.5f, (aabb_min->y + aabb_max->y) * 0.5f,
                    (aabb_min->z + aabb_max->z) * 0.5f, 1.0f);
    bVector4 a, b;
    eMulVector(&a, world_view, &centre);
    eMulVector(&b, second, &a);
    *zdepths = bVector4(b.z, 0.0f, 0.0f, 0.0f);
}

// ---- The per-frame VU1 constant block

int EnableTexturing = 1, DrawWireframe = 0;
float DrawNormalsScale = 1.0f;
// Both rows are passed to Test1 in its parameter order. The prt defaults pack to 0x53001: 1 for
// the alpha test, 3 << 12 for its fail mode, 1 << 16 and 2 << 17 for the depth test. The rt
// defaults keep only the depth part, 0x50000.
int prt0 = 1, prt1 = 0, prt2 = 0, prt3 = 1, prt4 = 0, prt5 = 0, prt6 = 1, prt7 = 2;
int rt0 = 0, rt1 = 0, rt2 = 0, rt3 = 0, rt4 = 0, rt5 = 0, rt6 = 1, rt7 = 2;
// egAlphaF is the fixed factor, which the GS uses only when egAlphaC is 2; with the default of 1
// the frame's alpha is the factor and egAlphaF has no effect.
int egAlphaA = 0, egAlphaB = 2, egAlphaC = 1, egAlphaD = 1, egAlphaF = 16;
int tccSpecular = 1, tfxSpecular = 0;
// x^Pow from the float bits, exact at x = Max: an inverse square root.
float fpRSQRT_Pow = -0.5f, fpRSQRT_PowScale = 1.0f, fpRSQRT_Max = 1.0f, fpRSQRT_MaxScale = 1.0f;
float fpRSQRT_Pow_Env = -0.5f, fpRSQRT_PowScale_Env = 1.0f, fpRSQRT_Max_Env = 1.0f,
      fpRSQRT_MaxScale_Env = 1.0f;
// Clamped to 0..1 as it goes into the block; the ambient colour is written as it stands.
float eSunColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
float eAmbientColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};

namespace {

uint64_t Test1(int ate, int atst, int aref, int afail, int date, int datm, int zte, int ztst) {
    return uint64_t(ate & 1) | uint64_t(atst & 7) << 1 | uint64_t(aref & 0xFF) << 4 |
           uint64_t(afail & 3) << 12 | uint64_t(date & 1) << 14 | uint64_t(datm & 1) << 15 |
           uint64_t(zte & 1) << 16 | uint64_t(ztst & 3) << 17;
}

// The GS blends as (A - B) * C / 128 + D. For A, B and D, 0 is the source colour, 1 the frame's
// and 2 zero; for C, 0 is source alpha, 1 frame alpha and 2 the fixed value. So (0, 2, 2, 1, 128)
// adds the source at full strength, and (0, 1, 0, 1, 0) is the usual blend by source alpha.
uint64_t AlphaReg(int a, int b, int c, int d, int fix) {
    return uint64_t(a & 3) | uint64_t(b & 3) << 2 | uint64_t(c & 3) << 4 | uint64_t(d & 3) << 6 |
           uint64_t(fix & 0xFF) << 32;
}

uint64_t Tex0Of(unsigned int tbp, unsigned int tbw, unsigned int psm, unsigned int tw, unsigned int th,
                unsigned int tcc, unsigned int tfx) {
    return (tbp & 0x3FFF) | uint64_t(tbw & 0x3F) << 14 | uint64_t(psm & 0x3F) << 20 |
           uint64_t(tw & 0xF) << 26 | uint64_t(th & 0xF) << 30 | uint64_t(tcc & 1) << 34 |
           uint64_t(tfx & 3) << 35;
}

// Copies the bits unchanged, where a cast would convert the value.
uint32_t FloatWord(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Writes 32-bit words and keeps counting past the end without storing, so callers need no check at
// each step: `full` is tested once when the block is done.
struct BlockWriter {
    uint32_t *w;
    unsigned int n = 0; // words written
    unsigned int room;  // words available
    bool full = false;

    void Word(uint32_t v) {
        if (n < room)
            w[n] = v;
        else
            full = true;
        n += 1;
    }
    void Q(uint64_t lo, uint64_t hi) {
        Word(static_cast<uint32_t>(lo)), Word(static_cast<uint32_t>(lo >> 32));
        Word(static_cast<uint32_t>(hi)), Word(static_cast<uint32_t>(hi >> 32));
    }
    // A code whose data starts on the next quadword.
    void CodeBeforeQuadword(uint32_t code) {
        // VIF data has to begin on a quadword boundary, so the code must be the last word of its
        // quadword. Zeros, which are VIF NOPs, fill the gap: at n = 14 one zero goes in, the code
        // lands at 15 and the data starts at 16.
        while (n % 4 != 3)
            Word(0);
        Word(code);
    }
    // `qwc` must equal the number of quadwords written next, GIF tag included; otherwise the VIF
    // would take following codes as data, or data as codes.
    void Unpack(unsigned int address, unsigned int qwc) {
        CodeBeforeQuadword(0x6C000000u | qwc << 16 | address);
    }
    // A GIF tag for `nloop` register writes, each one a quadword made by Ad. The count has to
    // match the Ad calls that follow, and the matching Unpack is one larger for the tag itself.
    void Tag(unsigned int nloop) { Q(nloop | 1ull << 15 | 1ull << 60, 0xE); }
    void Ad(uint32_t reg, uint64_t value) { Q(value, reg); }
};

} // namespace

eTexture TextureRoadDetail, TextureTerrainDetail, TextureBarrierDetail;
eTexture TextureSmallEnvMap, TextureCarbonFibre, TextureDefaultSkin;
eTexture TextureFilterGrey, TextureShadowMap1, TextureRadialBlur;

// The table's rows come from the included file as pairs of texture and hash; rows with a hash of 0
// are left unbound.
void eInitNamedTextures() {
    static const struct {
        eTexture *Texture;
        unsigned int NameHash;
    } kNamed[] = {
#include "Lumivex/NamedTextures.inc"
    };
    // The front end's environment map is bound by the front end itself.
    for (const auto &n : kNamed)
        if (n.NameHash)
            n.Texture->SetNameHash(n.NameHash);
}

void eInitStaticTextures() {
    eInitNamedTextures();
}

namespace {

// The table below is indexed by eStaticTextureSlot, so its rows must keep the order of that enum.
// Road, terrain and barrier must also stay consecutive, because the constant block reaches them as
// STATIC_ROAD_DETAIL + k.
struct StaticTexture {
    eTexture *Texture;
    int ImageArea, PaletteArea;
    bool InFrontEnd, InGame;
};

// In the order they go; none while a movie plays, whose GS memory has no
// room for them.
const StaticTexture kStaticTextures[NUM_STATIC_TEXTURES] = {
    {&TextureSmallEnvMap, VRAM_SMALL_ENVMAP, VRAM_SMALL_ENVMAP_PALETTE, false, true},
    {&TextureRoadDetail, VRAM_ROAD_DETAIL, VRAM_ROAD_DETAIL_PALETTE, true, true},
    {&TextureTerrainDetail, VRAM_TERRAIN_DETAIL, VRAM_TERRAIN_DETAIL_PALETTE, true, true},
    {&TextureBarrierDetail, VRAM_BARRIER_DETAIL, VRAM_BARRIER_DETAIL_PALETTE, true, true},
    {&TextureCarbonFibre, VRAM_CARBONFIBRE, VRAM_CARBONFIBRE_PALETTE, true, true},
    {&TextureDefaultSkin, VRAM_DEFAULT_SKIN, VRAM_DEFAULT_SKIN_PALETTE, true, true},
    {&TextureFEEnvMap, VRAM_ENVMAP0_FE, VRAM_ENVMAP0_FE_PALETTE, true, false},
};

} // namespace

// The areas are written only once the slot is accepted for the current game-flow state, so callers
// should set them first and go by the returned pointer.
TextureInfo *eGetStaticTexture(int slot, int *image_area, int *palette_area) {
    if (slot < 0 || slot >= NUM_STATIC_TEXTURES || CurrentVramLayout() == 2)
        return nullptr;
    const StaticTexture &s = kStaticTextures[slot];
    if (!(TheGameFlowManager.IsInFrontend() ? s.InFrontEnd : s.InGame))
        return nullptr;
    *image_area = s.ImageArea;
    *palette_area = s.PaletteArea;
    return s.Texture->GetTextureInfo();
}

void eAddStaticTexturesForDownload() {
    const int layout = CurrentVramLayout();
    for (int k = 0; k < NUM_STATIC_TEXTURES; ++k) {
        int image = 0, palette = 0;
        // Areas are divided by 256 because the GS addresses textures in blocks of 256 bytes.
        TextureInfo *t = eGetStaticTexture(k, &image, &palette);
        // A layout without the texture's area has no room for it.
        if (t && eVRAM.GetArea(image, layout) != 0)
            TextureDownloader.AddStaticTextureForDownload(
                t, static_cast<unsigned short>(eVRAM.GetArea(image, layout) / 256),
                static_cast<unsigned short>(eVRAM.GetArea(palette, layout) / 256));
    }
}

// Each Unpack below loads its quadwords at a fixed VU1 data address, so the addresses and the
// order inside each group form a contract with the VU1 program. Optional entries are replaced by
// filler and not left out, which keeps the later entries of a group in place.
unsigned int BuildMicroCodeBlock(uint64_t *q, unsigned int room) {
    BlockWriter b{reinterpret_cast<uint32_t *>(q), 0, room * 4};
    // The tag (qwc filled in at the end): MSCAL vuInitMicroCode, NOP.
    b.Q(0, VifMscal(vuInitMicroCode));
    b.Word(VifCode(BASE, 0, 200));
    b.Word(VifCode(OFFSET, 0, 120));
    b.Word(VifCode(STROW));
    for (int i = 0; i < 4; ++i)
        b.Word(FloatWord(65536.0f));
    b.Word(VifCode(STMASK));
    b.Word(0);
    b.Word(0x01000101u); // STCYCL 1,1

    const int layout = CurrentVramLayout();
    const bool fe = TheGameFlowManager.IsInFrontend();
    // Converts a memory area to the GS block number that TEX0 takes.
    auto block = [&](int area) { return static_cast<unsigned int>(eVRAM.GetArea(area, layout)) / 256; };

    // Ten quadwords: the eight primitive tags, the tag for drawing normals and one last tag.
    b.Unpack(584, 10);
    const uint64_t t = EnableTexturing ? PRIM_TME : 0;
    const uint64_t prims[8] = {PRIM_TRISTRIP | PRIM_IIP | PRIM_ABE | t,
                               PRIM_TRIFAN | PRIM_IIP | PRIM_ABE | t,
                               PRIM_TRISTRIP | PRIM_IIP | PRIM_ABE | t | PRIM_CTXT2,
                               PRIM_TRIFAN | PRIM_IIP | PRIM_ABE | t | PRIM_CTXT2,
                               PRIM_TRISTRIP | PRIM_IIP | PRIM_ABE | PRIM_CTXT2,
                               PRIM_TRIFAN | PRIM_IIP | PRIM_ABE | PRIM_CTXT2,
                               PRIM_TRISTRIP | PRIM_IIP | PRIM_ABE,
                               PRIM_TRIFAN | PRIM_IIP | PRIM_ABE};
    for (uint64_t prim : prims) {
        // The low three bits hold the primitive type; only they change, so shading, blending,
        // texturing and context stay as set.
        if (DrawWireframe)
            prim = (prim & ~uint64_t(7)) | PRIM_LINESTRIP;
        b.Q(1ull << 15 | 1ull << 46 | prim << 47 | 3ull << 60, 0x412);
    }
    // Four registers per loop use only the low 16 bits of the register field, so the upper word is
    // free to carry the normals' length scale.
    b.Q(1 | 1ull << 15 | 1ull << 46 | uint64_t(PRIM_LINE | PRIM_IIP) << 47 | 4ull << 60,
        0x4141ull | uint64_t(FloatWord(DrawNormalsScale)) << 32);
    b.Q(1 | 1ull << 15 | 1ull << 60, 0xF);
    b.Unpack(605, 2);
    b.Tag(1), b.Ad(0x3F, 0);
    b.Unpack(658, 3);
    b.Tag(2), b.Ad(0x42, AlphaReg(2, 2, 2, 1, 128)),
        b.Ad(0x47, Test1(prt0, prt1, prt2, prt3, prt4, prt5, prt6, prt7));
    b.Unpack(661, 2);
    b.Tag(1), b.Ad(0x47, Test1(rt0, rt1, rt2, rt3, rt4, rt5, rt6, rt7));
    // A static texture's TEX0 at its areas, or the zero pair when it is not sent.
    auto static_tex0 = [&](int slot, uint32_t reg) {
        int image = 0, palette = 0;
        if (TextureInfo *t = eGetStaticTexture(slot, &image, &palette))
            if (eVRAM.GetArea(image, layout) != 0)
                return b.Ad(reg, GetTex0(t, block(image), block(palette)));
        b.Ad(0, 0);
    };
    b.Unpack(721, 3);
    b.Tag(2), b.Ad(0x15, 97);
    if (layout == 2)
        b.Ad(0, 0);
    else if (fe)
        static_tex0(STATIC_FE_ENVMAP, 0x07);
    else
        b.Ad(0x07, Tex0Of(block(VRAM_ENVMAP0_FULL), 4, PSMCT16, 8, 8, 1, 0));
    b.Unpack(920, 2);
    b.Tag(1), b.Ad(0x43, AlphaReg(0, 2, 2, 1, 128));
    b.Unpack(922, 2);
    b.Tag(1), b.Ad(0x43, AlphaReg(egAlphaA, egAlphaB, egAlphaC, egAlphaD, egAlphaF));
    // A texture over the paint drawn under it, by the texture's alpha.
    b.Unpack(924, 2);
    b.Tag(1), b.Ad(0x42, AlphaReg(0, 1, 0, 1, 0));
    // Zero-filled packets at two addresses: a tag, six register writes and an empty quadword make
    // up the eight announced.
    for (unsigned int slot : {701u, 711u}) {
        b.Unpack(slot, 8);
        b.Tag(6);
        for (uint32_t reg : {0x06u, 0x14u, 0x34u, 0x36u, 0x08u, 0x42u})
            b.Ad(reg, 0);
        b.Q(0, 0);
    }
    b.Unpack(724, 7);
    b.Tag(6), b.Ad(0x07, Tex0Of(block(VRAM_SPECULAR), 1, PSMCT32, 6, 6, tccSpecular, tfxSpecular));
    b.Ad(0x15, 97), b.Ad(0x35, 0), b.Ad(0x37, 0), b.Ad(0x09, 0), b.Ad(0x43, AlphaReg(0, 2, 1, 1, 64));
    b.Unpack(731, 4);
    b.Tag(3), b.Ad(0x15, 97);
    static_tex0(STATIC_SMALL_ENVMAP, 0x07);
    b.Ad(0x43, AlphaReg(0, 2, 2, 1, 128));
    // The three detail maps sit 7 quadwords apart, at 739, 746 and 753. The blend (1, 2, 0, 2)
    // multiplies the frame by the texture's alpha: 128 leaves it unchanged and 64 halves it.
    for (int k = 0; k < 3; ++k) {
        b.Unpack(739u + 7u * static_cast<unsigned int>(k), 7);
        int image = 0, palette = 0;
        if (TextureInfo *d = eGetStaticTexture(STATIC_ROAD_DETAIL + k, &image, &palette)) {
            const unsigned int ib = block(image), pb = block(palette);
            b.Tag(6), b.Ad(0x07, GetTex0(d, ib, pb)), b.Ad(0x15, GetTex1(d)), b.Ad(0x35, GetMipTbp(d, ib, 1)),
                b.Ad(0x37, GetMipTbp(d, ib, 4));
        } else {
            // Four fillers stand in for the four texture registers, so with the two writes below
            // the tag still gets its six.
            b.Tag(6), b.Ad(0, 0), b.Ad(0, 0), b.Ad(0, 0), b.Ad(0, 0);
        }
        b.Ad(0x09, 0), b.Ad(0x43, AlphaReg(1, 2, 0, 2, 64));
    }
    b.Unpack(760, 5);
    b.Tag(4), b.Ad(0x14, 97);
    static_tex0(STATIC_CARBONFIBRE, 0x06);
    b.Ad(0x08, 0), b.Ad(0x42, AlphaReg(1, 0, 2, 0, 0));
    b.Unpack(765, 5);
    b.Tag(4), b.Ad(0x14, 97);
    static_tex0(STATIC_DEFAULT_SKIN, 0x06);
    b.Ad(0x15, 97);
    static_tex0(STATIC_DEFAULT_SKIN, 0x07);
    b.Unpack(653, 3);
    b.Tag(2), b.Ad(0x47, 0x5010B), b.Ad(0x42, AlphaReg(2, 2, 0, 0, 64));
    b.Unpack(656, 2);
    b.Tag(1), b.Ad(0x47, 0x50000);
    b.Unpack(663, 2);
    b.Tag(1), b.Ad(0x42, AlphaReg(1, 0, 1, 0, 64));
    // DIRECT sends its three quadwords straight to the GS instead of into VU1 memory, so these two
    // blend settings take effect as the block is read.
    b.CodeBeforeQuadword(VifCode(DIRECT, 0, 3));
    b.Tag(2), b.Ad(0x42, AlphaReg(2, 2, 2, 0, 64)), b.Ad(0x43, AlphaReg(2, 2, 2, 0, 64));
    b.Unpack(651, 1);
    float sun[4];
    for (int i = 0; i < 4; ++i)
        sun[i] = std::clamp(eSunColour[i], 0.0f, 1.0f);
    b.Q(uint64_t(FloatWord(sun[0])) | uint64_t(FloatWord(sun[1])) << 32,
        uint64_t(FloatWord(sun[2])) | uint64_t(FloatWord(sun[3])) << 32);
    b.Unpack(652, 1);
    b.Q(uint64_t(FloatWord(eAmbientColour[0])) | uint64_t(FloatWord(eAmbientColour[1])) << 32,
        uint64_t(FloatWord(eAmbientColour[2])) | uint64_t(FloatWord(eAmbientColour[3])) << 32);
    b.Unpack(917, 1);
    b.Q(84 | 84ull << 32, 84 | 128ull << 32);
    b.Unpack(596, 1);
    // Makes the slope and offset of a power taken on float bits: bits(y) = out[1] + out[0] *
    // bits(x), where 1065353216 is the bits of 1.0. The defaults give -0.5 and 1598029824; for x =
    // 4, bits 1082130432, that yields 1056964608, the bits of 0.5.
    auto rsqrt = [](float pow, float pow_scale, float max, float max_scale, float out[2]) {
        out[0] = pow * pow_scale;
        out[1] =
            static_cast<float>(static_cast<int32_t>(FloatWord(max * max_scale))) - out[0] * 1065353216.0f;
    };
    float r[4];
    rsqrt(fpRSQRT_Pow, fpRSQRT_PowScale, fpRSQRT_Max, fpRSQRT_MaxScale, r);
    rsqrt(fpRSQRT_Pow_Env, fpRSQRT_PowScale_Env, fpRSQRT_Max_Env, fpRSQRT_MaxScale_Env, r + 2);
    b.Q(uint64_t(FloatWord(r[0])) | uint64_t(FloatWord(r[1])) << 32,
        uint64_t(FloatWord(r[2])) | uint64_t(FloatWord(r[3])) << 32);
    // DMA counts whole quadwords, so the last one is filled up with zeros.
    while (b.n % 4 != 0)
        b.Word(0);
    if (b.full)
        return 0;
    const unsigned int qw = b.n / 4;
    // The count leaves out the tag's own quadword. Only the low half is rewritten, which keeps the
    // VIF codes placed in the high half at the start.
    q[0] = (qw - 1) | uint64_t(eDMA_NEXT) << 28;
    return qw;
}

// Space is claimed only after the block is built: on failure CurrentBufferPos stays put, so a
// partly written block is never linked and its space can be used again. The program packet has
// been linked by then either way.
void AttachMicroCode(eDmaChain *dma_chain) {
    // The whole VU1 program goes again every frame, before anything calls it.
    if (eVu1MicroCodePacket)
        dma_chain->Add(eVu1MicroCodePacket);
    // The block's size is checked before it is written.
    auto *q = reinterpret_cast<uint64_t *>(CurrentBufferPos);
    const unsigned int room = CurrentBufferPos && CurrentBufferEnd > CurrentBufferPos
                                  ? static_cast<unsigned int>((CurrentBufferEnd - CurrentBufferPos) / 16)
                                  : 0;
    // One quadword of the remaining space is held back. With no space at all the builder is not
    // called, so `q` is not written through.
    const unsigned int qw = room ? BuildMicroCodeBlock(q, room - 1) : 0;
    // Records the shortfall as a fixed 1536 bytes, not as the measured size of the block.
    if (qw == 0) {
        FrameMallocFailed = 1;
        FrameMallocFailAmount += 1536;
        return;
    }
    CurrentBufferPos += qw * 16;
    dma_chain->Add(q);
}
