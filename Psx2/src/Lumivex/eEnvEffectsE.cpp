/*
 * Builds the DMA packets for full-screen effects: depth copied into alpha, channel remaps,
 * distance fog, rain drops, focus blur, bloom, face pixelation and speed smears. The CPU computes
 * 256-entry palettes in one arena block and uploads them as CLUTs. Fog, focus and smear passes
 * then draw sprites or meshes textured with the displayed buffer's alpha byte, so each pixel's
 * depth index picks a palette entry. eAttachDepthIntoAlpha is what writes that index, so it has to
 * be in the chain ahead of those passes. The packet builders take frame memory, fill it to a
 * precomputed quadword count and link it to the chain, and they give up when frame memory runs
 * out.
 */
#include "Lumivex/eEnvEffectsE.hpp"

#include "Animation/NIS.hpp"
#include "Camera/Camera.hpp"
#include "Host/dma/Bus.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eGsPacketE.hpp"
#include "Lumivex/ePassesE.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/eStripRenderE.hpp"
#include "Lumivex/eView.hpp"
#include "Lumivex/eViewMatricesE.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"
#include "World/FogQuery.hpp"
#include "World/WeatherMan.hpp"
#include "World/WorldScenery.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// Vertex colour of the channel sprites, read when a packet is built. In the GS texture function
// 128 stands for 1.0, so these defaults leave the palette colour unchanged.
int rchan = 128, gchan = 128, bchan = 128, achan = 128;
int EnableDepthIntoAlpha = 1;
// Zero selects the default of 64 sprites for each depth pass.
int diaNumSprites = 0;
// Frame mask of the depth passes: a set bit keeps what the draw buffer holds there.
unsigned int diaFrameMask = 0x3FFF;
int diaHeight = 512;
// PRIM bits of the copies: sprite (6) plus texel coordinates (0x100). CopyPrimTME adds the texture
// bit 0x10 on its own, so texturing can be switched off without touching the rest.
int CopyPrim = 0x106, CopyPrimTME = 1;
int CopyR = 128, CopyG = 128, CopyB = 128, CopyA = 128;
// Alpha that the displayed buffer is filled with before the depth index is drawn over it; it
// remains where the depth test rejects the copy.
int alfaClear = 0xFE;

unsigned int *RampPalette = nullptr, *LinearRampPalette = nullptr, *LinearClut = nullptr;

namespace {

using namespace eGsPacket;

constexpr int kPaletteEntries = 256;
// BuildRefData makes 16 bands, half of them with 4 wide sprites and half with 8 narrow ones: 8 * 4
// + 8 * 8 = 96. A sprite is two UV/XYZ pairs, hence two quadwords, which gives the 192 below.
constexpr int kRefSprites = 96;
constexpr int kRefQuadwords = 192;

// Everything the DMA reads outside frame memory, in one arena block.
struct EffectMemory {
    // Indexed by player row, then by buffer: 0 for distant fog, 1 for the other fog types.
    alignas(16) unsigned int Fog[2][2][kPaletteEntries];
    alignas(16) unsigned int Alpha[2][kPaletteEntries];
    alignas(16) unsigned int Focus[2][kPaletteEntries];
    alignas(16) unsigned int Ramp[kPaletteEntries];
    alignas(16) unsigned int LinearRamp[kPaletteEntries];
    alignas(16) unsigned int Linear[kPaletteEntries];
    alignas(16) uint64_t RefData[2][kRefQuadwords * 2];
    // Nonzero once the matching RefData list has been filled; GetChannelRefData builds each list
    // at its first use.
    int RefBuilt[2];
};

// Null until the first successful eInitEnvEffects. The DMA reads this block through REF tags after
// the packets are built, so it has to outlive them.
EffectMemory *sMemory = nullptr;
// The alpha palette last made.
float sPreviousBias = 9999.0f;
unsigned int *sPreviousAlphaPalette = nullptr;

// Allocates at first use. After a failed allocation it returns null and the next call tries again,
// so callers must test the result.
EffectMemory *Mem() {
    if (!sMemory)
        eInitEnvEffects();
    return sMemory;
}

// Gives the palette row, 0 or 1, of a player view. A null view or any other view gives -1, which
// the palette getters turn into a null palette.
int PaletteRow(eView *view) {
    if (!view)
        return -1;
    const int id = view->GetID();
    return id == EVIEW_PLAYER1 || id == EVIEW_PLAYER2 ? id - 1 : -1;
}

// The reference sprites of one list (0: red and blue, 1: green and alpha).
void BuildRefData(int list, uint64_t *out) {
    // Sprites for one 64x32 page of 32-bit pixels, read as a 128x64 page of 8-bit texels. Each
    // two-line band packs separate texel columns side by side into 64 pixels, and wide and narrow
    // bands alternate. For list 0, band r = 0 has four sprites of 16 texels starting at 8, 40, 72
    // and 104, drawn at x = 0, 16, 32 and 48. Band r = 2 has eight sprites of 8 texels starting at
    // 4, 20, 36 and so on.
    uint64_t *q = out;
    for (int r = 0; r < 32; r += 2) {
        const bool wide = (r % 4 == 0) == (list == 0);
        // Texture rows advance twice as fast as pixel rows, because the 8-bit page is 64 texels
        // high against 32 lines. List 1 reads the two rows below those of list 0.
        const int v0 = list == 0 ? Half(2 * r) : Half(2 * r + 2);
        const int count = wide ? 4 : 8, w = wide ? 16 : 8, du = wide ? 32 : 16, u0 = wide ? 8 : 4;
        for (int k = 0; k < count; ++k) {
            *q++ = Uv(Half(u0 + du * k), v0);
            *q++ = Xy(16 * w * k, 16 * r);
            *q++ = Uv(Half(u0 + du * k + w), v0 + 32);
            *q++ = Xy(16 * (w * k + w), 16 * (r + 2));
        }
    }
}

} // namespace

// May be called again: the block is kept and only its contents are reset. If the allocation fails,
// the palette pointers stay null.
void eInitEnvEffects() {
    if (!sMemory) {
        void *p = bMalloc(sizeof(EffectMemory), bMemoryAlignmentFlags(128));
        if (!p)
            return;
        sMemory = static_cast<EffectMemory *>(p);
    }
    // Also clears RefBuilt, so the sprite lists are built afresh at their next use.
    std::memset(static_cast<void *>(sMemory), 0, sizeof(EffectMemory));
    // The remembered palette has just been zeroed. Without this reset CreateAlphaPalette could
    // take it for up to date and leave it blank.
    sPreviousBias = 9999.0f;
    sPreviousAlphaPalette = nullptr;
    RampPalette = sMemory->Ramp;
    LinearRampPalette = sMemory->LinearRamp;
    LinearClut = sMemory->Linear;
}

// Sends an image to GS memory with three tags: the transfer registers inline, a REF to the pixels,
// and an empty closing NEXT. The pixels are not copied, so data must stay unchanged until the DMA
// has read it. A null chain or data, or no frame memory, adds nothing.
void AttachImageDataPacketDMA(eDmaChain *chain, void *data, unsigned int dbp, unsigned int qwc,
                              unsigned int psm, unsigned int dbw, unsigned int width, unsigned int height,
                              int eop) {
    if (!chain || !data)
        return;
    auto *start = static_cast<uint64_t *>(FrameMalloc(kImageUploadBytes));
    if (!start)
        return;
    Packet p{start};
    // Six quadwords follow: the A+D GIF tag, four register writes and the image GIF tag.
    p.Tag(6, eDMA_CNT, 0, 0, Direct(6));
    p.AdTag(4);
    p.Ad(BITBLTBUF, uint64_t(dbp & 0x3FFF) << 32 | uint64_t(dbw & 0x3F) << 48 | uint64_t(psm & 0x3F) << 56);
    p.Ad(TRXPOS, 0);
    p.Ad(TRXREG, (width & 0xFFF) | uint64_t(height & 0xFFF) << 32);
    p.Ad(TRXDIR, 0);
    // The GIF tag for the image data: loop count in the low 15 bits, end of packet in bit 15,
    // image mode (GIF_IMAGE, 2) at bit 58. qwc can therefore be at most 32767.
    p.Raw((qwc & 0x7FFF) | uint64_t(eop != 0) << 15 | 2ull << 58, 0);
    p.Tag(qwc, eDMA_REF, Bus(data), 0, Direct(qwc));
    p.Tag(0, eDMA_NEXT, 0, 0, 0);
    // Tag, six quadwords and the REF tag put the closing tag at quadword 8, which is 16 words of
    // 64 bits from the start.
    chain->Add(start, start + 16);
}

// A 256-entry palette of 32-bit colours is 1024 bytes, that is 64 quadwords, sent as a 16x16
// image. The GS takes the destination in 256-byte blocks, so vram_address has to be a multiple of
// 256. Palettes of the two views are placed 1024 bytes apart for the same reason.
void AttachClutUpload(eDmaChain *chain, unsigned int *palette, unsigned int vram_address) {
    AttachImageDataPacketDMA(chain, palette, vram_address / 256, 64, PSMCT32, 1, 16, 16, 1);
}

// Reorders a linear palette into the order the GS reads an 8-bit CLUT stored as 16x16. In each
// group of 32, entries 8-15 and 16-23 trade places: output[8] takes input[16] and output[48] takes
// input[40]. The two arrays must not overlap, since an entry would be overwritten before it is
// read.
void RemapLinearIntoClut8(unsigned int *output, unsigned int *input) {
    for (int group = 0; group < kPaletteEntries; group += 32)
        for (int i = 0; i < 32; ++i) {
            const int from = i >= 8 && i < 16 ? i + 8 : (i >= 16 && i < 24 ? i - 8 : i);
            output[group + i] = input[group + from];
        }
}

// Null for a view that is not a player's, and when the effect memory could not be allocated.
unsigned int *GetFogPalette(eView *view, int buffer) {
    const int row = PaletteRow(view);
    EffectMemory *m = row < 0 ? nullptr : Mem();
    return m ? m->Fog[row][buffer != 0] : nullptr;
}

unsigned int *GetAlphaPalette(eView *view) {
    const int row = PaletteRow(view);
    EffectMemory *m = row < 0 ? nullptr : Mem();
    return m ? m->Alpha[row] : nullptr;
}

unsigned int *GetFocusPalette(eView *view) {
    const int row = PaletteRow(view);
    EffectMemory *m = row < 0 ? nullptr : Mem();
    return m ? m->Focus[row] : nullptr;
}

// Fills a ramp of alpha = index * bias with neutral grey colour. With a bias of 1.5, entry 100
// gets 150 and entries from 170 up get 255. Only the last bias and palette are remembered, so two
// views calling in turn rebuild each time.
void CreateAlphaPalette(unsigned int *palette, float bias) {
    if (bias == sPreviousBias && palette == sPreviousAlphaPalette)
        return;
    sPreviousBias = bias;
    sPreviousAlphaPalette = palette;
    if (!palette)
        return;
    for (int i = 0; i < kPaletteEntries; ++i) {
        const float scaled = static_cast<float>(i) * bias;
        // Limited as a float before the conversion, because converting a negative or too large
        // float to unsigned is undefined.
        const unsigned int a =
            scaled >= 255.0f ? 255u : (scaled > 0.0f ? static_cast<unsigned int>(scaled) : 0u);
        palette[i] = a << 24 | 0x808080u;
    }
}

// Red and blue share one sprite list, green and alpha the other; the caller separates the two of a
// pair with its clamp register. Other channel values give null.
const uint64_t *GetChannelRefData(int source_channel) {
    int list;
    switch (source_channel) {
    case CHANNEL_RED:
    case CHANNEL_BLUE:
        list = 0;
        break;
    case CHANNEL_GREEN:
    case CHANNEL_ALPHA:
        list = 1;
        break;
    default:
        return nullptr;
    }
    EffectMemory *m = Mem();
    if (!m)
        return nullptr;
    if (!m->RefBuilt[list]) {
        BuildRefData(list, m->RefData[list]);
        m->RefBuilt[list] = 1;
    }
    return m->RefData[list];
}

namespace {

// The mask goes into the FRAME register, where set bits are protected. CHANNEL_RED thus leaves
// just the low byte writable, and CHANNEL_ALL writes the three colours but keeps alpha.
uint32_t DestinationMask(ChannelType dest) {
    switch (dest) {
    case CHANNEL_RED:
        return 0xFFFFFF00u;
    case CHANNEL_GREEN:
        return 0xFFFF00FFu;
    case CHANNEL_BLUE:
        return 0xFF00FFFFu;
    case CHANNEL_ALPHA:
        return 0x00FFFFFFu;
    case CHANNEL_ALL:
        return 0xFF000000u;
    default:
        return 0;
    }
}

} // namespace

// Passes one colour byte of the target through a palette and writes the result into the channel
// chosen by dest. It works in place, page by page: each page is the 8-bit texture and the 32-bit
// frame at once, drawn with the same shared sprite list. Returns 1 when the packets are in the
// chain, and 0 for a missing argument, an unsupported src or no frame memory.
int eAttachChannelModify(eRenderTarget *target, eDmaChain *chain, unsigned int palette_base_vram_address,
                         ChannelType src, ChannelType dest, unsigned int *palInRAM, unsigned char alphaA,
                         int alphaB, int alphaC, int alphaD, int alphaF) {
    // Only the four colour bytes have reference sprites to pick them.
    const uint64_t *ref = GetChannelRefData(src);
    if (!target || !chain || !ref)
        return 0;
    AttachClutUpload(chain, palInRAM ? palInRAM : RampPalette, palette_base_vram_address);
    // A page holds 64 * 32 = 2048 pixels of 32 bits, so a 512x256 area needs 64 pages. The
    // division drops a partial page.
    const int pages = (target->ScissorW * target->ScissorH) / 2048;
    const uint32_t mask = DestinationMask(dest);
    // A target relative to the frame buffer takes its address and width from the main draw
    // context; its own scissor still gives the area.
    const eRenderTarget *frame = target->RelativeToFrameBuffer ? MainDraw0Context : target;
    const int base = frame->FrameAddress + target->ScissorY / 4;
    const int count = pages > 0 ? pages : 0;
    // 240 bytes hold the setup tag and its 14 quadwords. Each page gets 128 bytes, the stride of
    // 16 words used below.
    auto *start = static_cast<uint64_t *>(FrameMalloc(static_cast<unsigned int>(240 + 128 * count)));
    if (!start)
        return 0;
    // Blue and alpha use the same sprites as red and green, so this clamp value is what selects
    // the other byte of the pair.
    const bool high = src == CHANNEL_BLUE || src == CHANNEL_ALPHA;
    Packet p{start};
    p.Tag(14, eDMA_NEXT, 0, kFlushE, Direct(14));
    p.AdTag(13);
    p.Ad(TEXFLUSH, 0);
    p.Ad(XYOFFSET_1, 0);
    p.Ad(TEX1_1, 1);
    p.Ad(CLAMP_1, high ? 0x20F73u : 0x00F73u);
    p.Ad(ZBUF_1, kZbufMasked);
    p.Ad(ALPHA_1, Alpha(alphaA, static_cast<unsigned int>(alphaB), static_cast<unsigned int>(alphaC),
                        static_cast<unsigned int>(alphaD), static_cast<unsigned int>(alphaF)));
    p.Ad(SCISSOR_1, 0x01FF000001FF0000ull);
    p.Ad(FBA_1, 0);
    p.Ad(TEXA, 0x8000000000ull);
    p.Ad(TEST_1, 0x30000);
    p.Ad(DTHE, 0);
    p.Ad(PRIM, 0x156);
    p.Ad(RGBAQ, Rgbaq(static_cast<unsigned int>(rchan), static_cast<unsigned int>(gchan),
                      static_cast<unsigned int>(bchan), static_cast<unsigned int>(achan)));
    chain->Add(start);
    // Buffer width in units of 64 pixels, rounded up: 512 gives 8.
    const uint32_t fbw = static_cast<uint32_t>(frame->FrameWidth + 63) / 64;
    for (int n = 0; n < count; ++n) {
        uint64_t *block = start + 30 + 16 * n;
        Packet b{block};
        const uint32_t page = static_cast<uint32_t>(base + n);
        b.Tag(4, eDMA_NEXT, 0, kFlushE, Direct(4));
        b.AdTag(2);
        b.Ad(FRAME_1, Frame(page, fbw, PSMCT32, mask));
        Tex0 t;
        // The texture base is the page being drawn to, counted in 256-byte blocks, 32 to a page. A
        // width of 2 means 128 texels, the width of an 8-bit page.
        t.Tbp = page * 32, t.Tbw = 2, t.Psm = PSMT8, t.Tw = 10, t.Th = 10, t.Tcc = 1, t.Tfx = 1;
        t.Cbp = palette_base_vram_address / 256, t.Cld = 1;
        b.Ad(TEX0_1, t.Bits());
        // End of packet is set on the last page, so the whole run reaches the GS as one GIF
        // packet.
        b.ListTag(kRefSprites, 4, 0x5353, n == count - 1);
        chain->Add(block);
        uint64_t *ref_tag = b.Q;
        // The GIF tag just sent announces these sprites; they come from the shared list by REF, so
        // a page costs a few tags rather than 192 quadwords.
        b.Tag(kRefQuadwords, eDMA_REF, Bus(ref), kFlushE, Direct(kRefQuadwords));
        b.Tag(0, eDMA_NEXT, 0, 0, 0);
        chain->Add(ref_tag, ref_tag + 2);
    }
    return 1;
}

namespace {

// n sprites of a depth pass: texels 16k + 0.5 .. 16k + 8.5 to pixels
// 16k + 8 .. 16k + 16.
void DepthPassSprites(Packet &p, int n, int h) {
    // The columns move right by 8 pixels because, when a 32-bit buffer is viewed as 16-bit,
    // 8-pixel columns of low halves alternate with columns of high halves. The low half of a depth
    // word thereby lands in the high half of a colour word, where alpha lies.
    p.ListTag(static_cast<unsigned int>(n), 4, 0x5353);
    for (int k = 0; k < n; ++k) {
        p.Pair(Uv(Half(16 * k), 8), Xy(16 * (16 * k + 8), 0));
        p.Pair(Uv(Half(16 * k + 8), Half(h)), Xy(16 * (16 * k + 16), 16 * h));
    }
}

// Reads depth as 16-bit texels and draws into the colour buffer as 16-bit pixels, with
// diaFrameMask choosing the bits written. first_register lets the second pass replace the texture
// flush with another write, so both passes have the same length.
void DepthPass(Packet &p, uint32_t first_register, uint32_t fbp, uint32_t tbp, int n, int h) {
    p.AdTag(5);
    p.Ad(first_register, 0);
    p.Ad(FRAME_1, Frame(fbp, 8, PSMCT16, diaFrameMask));
    Tex0 t;
    t.Tbp = tbp, t.Tbw = 8, t.Psm = PSMZ16, t.Tw = 9, t.Th = 10, t.Tcc = 1, t.Tfx = 1;
    p.Ad(TEX0_1, t.Bits());
    p.Ad(PRIM, static_cast<uint64_t>(CopyPrim + (CopyPrimTME ? 0x10 : 0)));
    p.Ad(RGBAQ, Rgbaq(static_cast<unsigned int>(CopyR), static_cast<unsigned int>(CopyG),
                      static_cast<unsigned int>(CopyB), static_cast<unsigned int>(CopyA)));
    DepthPassSprites(p, n, h);
}

} // namespace

// Leaves a depth index in the alpha byte of the displayed buffer in three steps. Two passes copy
// depth bits into the draw buffer's alpha, a fill sets the displayed alpha to alfaClear, and a
// depth-tested copy brings the index across. The alpha that the draw buffer held before is lost.
int eAttachDepthIntoAlpha(eDmaChain *chain) {
    FrameTraceNote("eAttachDepthIntoAlpha");
    if (!EnableDepthIntoAlpha || !chain)
        return 0;
    const int n = diaNumSprites ? diaNumSprites : 64;
    const int h = diaHeight;
    const eRenderTarget &d = *MainDraw0Context, &s = *MainDisp0Context;
    // The counts must match what is written: 12 for setup, 2n + 7 for each depth pass, 4 and 17
    // for the fill, 7 and 33 for the final copy. That is 4n + 87 quadwords plus the tag, or 344
    // for 64 sprites.
    auto *start = static_cast<uint64_t *>(FrameMalloc(static_cast<unsigned int>(4 * n + 88) * 16));
    if (!start)
        return 0;
    Packet p{start};
    p.Tag(static_cast<unsigned int>(4 * n + 87), eDMA_NEXT, 0, kFlushE,
          Direct(static_cast<unsigned int>(4 * n + 87)));
    p.AdTag(11);
    p.Ad(TEXFLUSH, 0);
    p.Ad(DTHE, 0);
    p.Ad(FBA_1, 0);
    p.Ad(TEXA, 0x8000000000ull);
    p.Ad(XYOFFSET_1, 0);
    p.Ad(ZBUF_1, kZbufMasked);
    p.Ad(TEST_1, 0x31001);
    p.Ad(ALPHA_1, 0x800000002Aull);
    p.Ad(TEX1_1, 1);
    p.Ad(SCISSOR_1, 0x01FF000001FF0000ull);
    p.Ad(CLAMP_1, 5);
    const uint32_t fbp = static_cast<uint32_t>(d.FrameAddress), zbp = static_cast<uint32_t>(d.ZBufferAddress);
    DepthPass(p, TEXFLUSH, fbp, zbp * 32, n, h);
    // 512 lines of 512 pixels at 16 bits fill 64 pages, which is 2048 blocks. A 32-bit buffer of
    // that size is twice as large, so a second pass covers its other half.
    DepthPass(p, 0x0F, fbp + 64, zbp * 32 + 2048, n, h);
    // The mask protects the colour bits, so the picture on display keeps its colours.
    const uint64_t shown_alpha = Frame(static_cast<uint32_t>(s.FrameAddress), 8, PSMCT32, 0x00FFFFFFu);
    p.AdTag(3);
    p.Ad(FRAME_1, shown_alpha);
    p.Ad(PRIM, 6);
    p.Ad(RGBAQ, Rgbaq(0, 0, 0, static_cast<unsigned int>(alfaClear)));
    p.ListTag(16, 2, 0x55);
    for (int k = 0; k < 16; ++k)
        p.Pair(Xy(16 * 32 * k, 0), Xy(16 * (32 * k + 32), 16 * h));
    p.AdTag(6);
    p.Ad(FRAME_1, shown_alpha);
    // Bit 32 turns depth writes off: the depth buffer is tested by the next sprites but not
    // changed.
    p.Ad(ZBUF_1, (zbp & 0x1FF) | uint64_t(static_cast<uint32_t>(d.ZBufferMode) & 0x3F) << 24 | 1ull << 32);
    p.Ad(TEST_1, 0x50000);
    Tex0 t;
    t.Tbp = fbp * 32, t.Tbw = 8, t.Psm = PSMCT32, t.Tw = 9, t.Th = 9, t.Tcc = 1, t.Tfx = 1;
    p.Ad(TEX0_1, t.Bits());
    p.Ad(PRIM, static_cast<uint64_t>(CopyPrim + (CopyPrimTME ? 0x10 : 0)));
    p.Ad(RGBAQ, Rgbaq(static_cast<unsigned int>(CopyR), static_cast<unsigned int>(CopyG),
                      static_cast<unsigned int>(CopyB), static_cast<unsigned int>(CopyA)));
    p.ListTag(16, 4, 0x5353, true);
    for (int k = 0; k < 16; ++k) {
        // Drawn at depth 0xFFFF with a greater-or-equal test. A pixel whose depth exceeds 0xFFFF
        // does not fit the 16 bits that were copied, so it fails the test and keeps alfaClear.
        p.Pair(Uv(Half(32 * k), 8), Xy(16 * 32 * k, 0, 0xFFFF));
        p.Pair(Uv(Half(32 * k + 32), Half(h)), Xy(16 * (32 * k + 32), 16 * h, 0xFFFF));
    }
    chain->Add(start);
    return 1;
}

// Rebuilds the floating-point screen depth for a palette index by placing its 8 bits at bit 12 of
// the pattern. Index 0 gives just over 2.0, each step adds 1/1024, and index 255 gives about
// 2.249. Higher bits of the index are dropped.
float MapPaletteIndexToScreenZ(int palette_index) {
    const uint32_t bits = 0x40000010u | (static_cast<uint32_t>(palette_index) & 0xFFu) << 12;
    return std::bit_cast<float>(bits);
}

// Inverts the perspective mapping screen = A + B / view. At near_z that mapping yields
// ZRanges[1][1], at far_z it yields ZRanges[1][0]. near_z and far_z must differ, because the range
// is a divisor.
float MapScreenZToViewZ(float near_z, float far_z, float screen_z) {
    const float za = ZRanges[1][0], zb = ZRanges[1][1];
    const float range = far_z - near_z;
    return (near_z * far_z * (zb - za) / range) / (screen_z - (za * far_z - zb * near_z) / range);
}

// ---- distance fog and rain drops

FogModeInfo FogModeInfos[6] = {
    {0, 1, 0, 1, 128, 244.0f, 255.0f, 128.0f, 128.0f, 192.0f, 32.0f},
    {1, 0, 0, 2, 128, 192.0f, 255.0f, 128.0f, 128.0f, 128.0f, 192.0f},
    {0, 1, 0, 1, 128, 0.0f, 255.0f, 128.0f, 128.0f, 128.0f, 128.0f},
    {0, 1, 0, 1, 128, 0.0f, 255.0f, 128.0f, 128.0f, 128.0f, 128.0f},
    {0, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0, 0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};

int FogMode1 = 0, FogMode2 = 0;
// FogPower is the exponent of the default fog curve; headpower is the slope of the ramp in mode 5.
float FogPower = 4.0f, headpower = 4.0f;
float fogVPstart = 255.0f, fogVPend = 0.0f;
int DrawDistantFog = 1;
// Fog mesh cells across and down. Users raise values below 1 to 1 before dividing by them.
int FogMeshResX = 8, FogMeshResY = 8;
int FogInner = 0;
// How far ahead of the camera the point lies around which distant fog is centred.
float hmul = 1000.0f;
float dropRez = 60.0f, Dropz = 16777215.0f, shiftX = 4.0f, shiftY = 5.0f, DropColShift = 16.0f;
unsigned int DropCol = 0;

namespace {

// Packs a palette entry with alpha in the top byte. Both parts are masked, so an alpha above 255
// wraps rather than spilling over.
unsigned int Entry(unsigned int alpha, unsigned int rgb) {
    return (alpha & 0xFF) << 24 | (rgb & 0xFFFFFF);
}

// A power of t taken on its float bit pattern.
float BitPower(float t) {
    // The bit pattern of a float grows nearly in step with its logarithm, and 1065353216 is the
    // pattern of 1.0. Scaling the distance from that pattern by FogPower therefore approximates t
    // to that power. With a power of 4, t = 0.5 gives exactly 0.0625, and 1.0 stays 1.0.
    const float bits = static_cast<float>(std::bit_cast<uint32_t>(t));
    const int q = static_cast<int>(bits * FogPower + 1065353216.0f * (1.0f - FogPower));
    return std::bit_cast<float>(q);
}

} // namespace

// Fills a palette from depth index to fog colour and strength, with a curve chosen by the view's
// fog mode. Work is done in linear order and reordered for the CLUT at the end. A power of 1 gives
// a peak alpha of 128, which counts as 1.0 in GS blending.
void CreateFogPalette(eView *view, unsigned int *palette, int, unsigned int colour, float power, float start,
                      float end) {
    if (!view || !palette)
        return;
    const int mode = view->GetID() == 1 ? FogMode1 : FogMode2;
    const float P = power * 128.0f;
    const unsigned int rgb = colour & 0xFFFFFF;
    unsigned int linear[kPaletteEntries];
    for (int i = 0; i < kPaletteEntries; ++i) {
        const float fi = static_cast<float>(i);
        switch (mode) {
        case 1: {
            const float f = fi < start ? 1.0f : (fi > end ? 0.0f : 1.0f - (fi - start) / (end - start));
            // Stored from the far end: small depth indices are distant, so i, which grows with
            // distance, maps to entry 255 - i.
            linear[255 - i] = Entry(static_cast<unsigned int>(static_cast<int>(f * P)), 0);
            break;
        }
        case 2:
            // A grey ramp with full alpha, which shows the depth index itself.
            linear[i] = Entry(128, static_cast<unsigned int>(i) * 0x010101u);
            break;
        case 3:
            linear[i] = 0;
            break;
        case 4:
            linear[i] = Entry(fi < start ? static_cast<unsigned int>(static_cast<int>(P)) : 0u, rgb);
            break;
        case 5: {
            const float lo = std::min(start, end), hi = std::max(start, end), range = hi - lo;
            float a = 0.0f;
            // Strictly inside the interval, so range is above zero when divided by. With start 0,
            // end 100 and headpower 4, index 90 gives 0.4, and index 50 gives 2 and is capped at
            // 1.
            if (fi > lo && fi < hi)
                a = start >= end ? std::min(1.0f, (fi - lo) / range * headpower)
                                 : std::min(1.0f, (range - fi) / range * headpower);
            linear[i] = Entry(static_cast<unsigned int>(static_cast<int>(a * P)), rgb);
            break;
        }
        default: {
            float t = fi < start ? 0.0f : (fi < end ? (fi - start) / (end - start) : 1.0f);
            // BitPower cannot take zero: its pattern is 0, and with a power of 4 the result would
            // lie below the range of an int.
            t = std::max(t, 0.01f);
            linear[255 - i] = Entry(static_cast<unsigned int>(static_cast<int>(BitPower(t) * P)), rgb);
            break;
        }
        }
    }
    // In this mode the palette is empty except for two marker entries. They are set after the
    // loop, which would otherwise clear them.
    if (mode == 3) {
        linear[static_cast<int>(fogVPstart) & 0xFF] = 0x80000080u;
        linear[static_cast<int>(fogVPend) & 0xFF] = 0x80000080u;
    }
    RemapLinearIntoClut8(palette, linear);
}

namespace {
// The sine and cosine of the last rotation. A mesh asks for many points with one rotation, so they
// are computed once.
int sFogAngle = 999;
float sFogCos = 1.0f, sFogSin = 0.0f;
} // namespace

// Alpha of distant fog at a screen point: 128 at the reference point, falling to 0 with distance.
// The point is first turned by rotation about the middle of the view's target. Without a target
// the result is 128.
int eFogAtDistant(int x, int y, int xref, int yref, unsigned short rotation, eView *view) {
    eRenderTarget *t = view ? view->GetRenderTarget() : nullptr;
    if (!t)
        return 128;
    if (rotation != sFogAngle) {
        sFogAngle = rotation;
        sFogCos = bCos(static_cast<bAngle>(rotation));
        sFogSin = bSin(static_cast<bAngle>(rotation));
    }
    const FogInfo &fog = FogQuery::mFogInfo;
    const int cx = t->ScissorW / 2, cy = t->ScissorH / 2 + t->ScissorY;
    const float dx = static_cast<float>(x - cx), dy = static_cast<float>(y - cy);
    const int rx = static_cast<int>(dx * sFogCos - dy * sFogSin) + cx;
    const int ry = static_cast<int>(dx * sFogSin + dy * sFogCos) + cy;
    const int a = static_cast<int>(static_cast<float>(std::abs(yref - ry)) * fog.FogFalloffY);
    const int b = static_cast<int>(static_cast<float>(std::abs(xref - rx)) * fog.FogFalloffX);
    // Approximates the length without a square root: the larger side plus a quarter of the
    // smaller. Sides of 100 and 40 give 110; with a falloff of 0.5 the alpha is 128 - 55 = 73.
    const int d = std::max(a, b) + std::min(a, b) / 4;
    if (d < FogInner)
        return 128;
    return std::max(0, 128 - static_cast<int>(static_cast<float>(d) * fog.FogFalloff));
}

// Writes the mesh as one triangle strip for each column, from top to bottom, and returns the first
// address after it. A vertex is three register writes, UV, colour and position, so an 8x8 mesh
// takes 8 * 9 * 2 * 3 = 432 quadwords. With no target or data it writes nothing and returns data
// unchanged.
unsigned int *eBuildFogMesh(int xpos, int ypos, unsigned short rotation, unsigned int *data, eView *view,
                            FogVolumeType fogType) {
    eRenderTarget *t = view ? view->GetRenderTarget() : nullptr;
    if (!t || !data)
        return data;
    const int res_x = std::max(1, FogMeshResX), res_y = std::max(1, FogMeshResY);
    const int w = t->ScissorW / res_x, h = t->ScissorH / res_y;
    Packet p{reinterpret_cast<uint64_t *>(data)};
    for (int c = 0; c < res_x; ++c) {
        const int x0 = t->ScissorX + c * w;
        for (int k = 0; k <= res_y; ++k) {
            const int y = t->ScissorY + k * h;
            for (int x : {x0, x0 + w}) {
                p.Ad(UV, Uv(Half(x), Half(y)));
                uint64_t colour;
                if (fogType == HORIZON_FOG) {
                    unsigned int r = 0, g = 0, b = 0, a = 128;
                    getHorizonColour(view, x, y, &r, &g, &b, &a);
                    colour = Rgbaq(r, g, b, a);
                } else {
                    colour =
                        Rgbaq(128, 128, 128,
                              static_cast<unsigned int>(eFogAtDistant(x, y, xpos, ypos, rotation, view)));
                }
                p.Ad(RGBAQ, colour);
                // XYZ3 adds a vertex without drawing. Using it for the top pair of a column keeps
                // the strip from joining the bottom of the column before.
                p.Ad(k == 0 ? XYZ3 : XYZ2, Xy(16 * x, 16 * y));
            }
        }
    }
    return reinterpret_cast<unsigned int *>(p.Q);
}

// Draws the fog mesh over each active player view, coloured through that view's palette by the
// depth index in the displayed alpha. Returns 0 when the chain is null, distant fog is switched
// off or frame memory runs out; packets already added for the first view then stay in the chain.
int eAttachFog(eDmaChain *chain, unsigned int palette_vaddress, FogVolumeType fogType) {
    FrameTraceNote("eAttachFog", -1, fogType);
    if (!chain)
        return 0;
    const int ids[2] = {EVIEW_PLAYER1, EVIEW_PLAYER2};
    for (int i = 0; i < 2; ++i) {
        View *view = View::GetView(ids[i]);
        const unsigned int clut = palette_vaddress + 0x400u * static_cast<unsigned int>(i);
        unsigned int *palette = GetFogPalette(view, fogType != DISTANT_FOG);
        eRenderTarget *t = view ? view->GetRenderTarget() : nullptr;
        // DrawContextData is tested too, because the packet refers to those 14 quadwords by
        // address.
        if (!view || !view->IsActive() || !t || !t->Active || !palette || !t->DrawContextData[0])
            continue;
        eSetCurrentRenderTarget(t);
        if (fogType == DISTANT_FOG) {
            FogInfo &info = FogQuery::mFogInfo;
            // When this returns false the palette keeps its previous contents and is uploaded as
            // it is. The other fog types do not rebuild their palette here.
            if (FogQuery::CalculateFogInfo(info, view, 0))
                CreateFogPalette(view, palette, 0, info.DistFogColour, info.DistFogPower, info.DistFogStart,
                                 255.0f);
        }
        if (!DrawDistantFog)
            return 0;
        AttachClutUpload(chain, palette, clut);
        const int res_x = std::max(1, FogMeshResX), res_y = std::max(1, FogMeshResY);
        auto *start =
            static_cast<uint64_t *>(FrameMalloc(static_cast<unsigned int>(res_x * (res_y + 1) * 112 + 192)));
        if (!start)
            return 0;
        // The GIF tag counts these quadwords as register writes, so the number must equal what
        // eBuildFogMesh writes for the same resolution. The other 10 are the GIF tag and nine
        // setup writes.
        const unsigned int mesh = FogMeshQuadwords(res_x, res_y);
        Packet p{start};
        p.Tag(14, eDMA_REF, Bus(t->DrawContextData[0]), kFlushE, Direct(14));
        p.Tag(mesh + 10, eDMA_CNT, 0, kFlushE, Direct(mesh + 10));
        p.AdTag(mesh + 9, true);
        Tex0 tex;
        tex.Tbp = static_cast<uint32_t>(MainDisp0Context->FrameAddress) * 32, tex.Tbw = 8, tex.Psm = PSMT8H;
        tex.Tw = 9, tex.Th = 9, tex.Tcc = 1, tex.Tfx = 0, tex.Cbp = clut / 256, tex.Cld = 2;
        p.Ad(TEX0_1, tex.Bits());
        p.Ad(TEX1_1, 0x61);
        p.Ad(CLAMP_1, 5);
        // Limits the mode to the six rows of the table.
        const FogModeInfo &blend = FogModeInfos[std::clamp(FogMode1, 0, 5)];
        p.Ad(ALPHA_1, Alpha(blend.AlphaA, blend.AlphaB, blend.AlphaC, blend.AlphaD, blend.AlphaF));
        p.Ad(TEST_1, 0x30000);
        p.Ad(ZBUF_1, kZbufMasked);
        p.Ad(XYOFFSET_1, 0);
        p.Ad(PRIM, 0x15C);
        p.Ad(RGBAQ, 0x3F80000080808080ull);
        int xpos = t->ScissorW / 2, ypos = t->ScissorY + t->ScissorH / 2;
        if (Camera *camera = view->GetCamera()) {
            const CameraParams &key = camera->GetCurrentKey();
            // The fog centre is where a point hmul ahead of the camera, at height 0, falls on the
            // screen. Without a camera the middle of the target is used.
            bVector3 ahead(key.Position.x + key.Direction.x * hmul, key.Position.y + key.Direction.y * hmul,
                           0.0f);
            bVector2 screen(0.0f, 0.0f);
            camera->ProjectNormalized(&ahead, &screen);
            const float hw = static_cast<float>(t->ScissorW / 2), hh = static_cast<float>(t->ScissorH / 2);
            // Takes -1..1 to pixels: with a width of 512, 0.5 becomes 128 + 256 = 384.
            xpos = static_cast<int>(screen.x * hw) + t->ScissorW / 2;
            ypos = static_cast<int>(screen.y * hh + static_cast<float>(t->ScissorY)) + t->ScissorH / 2;
        }
        // Two DMA tags, the GIF tag and nine register writes make 12 quadwords, so the mesh begins
        // 24 words in.
        eBuildFogMesh(xpos, ypos, 0, reinterpret_cast<unsigned int *>(start + 24), view, fogType);
        chain->Add(start, start + 2);
    }
    return 1;
}

// Draws a square drop in two steps: first the mask texture, then the same corners textured with
// the draw buffer, sampled slightly to one side so that the scene appears refracted. Sizes of zero
// or less draw nothing.
void RainDrop(eView *view, float x, float y, float amount, float size) {
    if (!view || size <= 0.0f)
        return;
    FrameTraceNote("RainDrop", view->GetID());
    eRenderTarget *t = view->GetRenderTarget();
    const float s = size * dropRez;
    ePoly poly;
    const float corners[4][2] = {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
    for (int i = 0; i < 4; ++i) {
        poly.Vertices[i] = bVector3(corners[i][0], corners[i][1], Dropz);
        std::memset(poly.Colours[i], 0x80, 4);
    }
    poly.flags ^= 1;
    view->Render(&poly, TextureRainDropMask.GetTextureInfo(), 0);
    // The texture is 512 texels wide and high. An amount of 1 shifts the sample by shiftX and
    // shiftY pixels, and the target's ScissorY is added so that a lower view samples its own part.
    const float u0 = (x + shiftX * amount) / 512.0f;
    const float v0 = static_cast<float>(t ? t->ScissorY : 0) / 512.0f + (y + shiftY * amount) / 512.0f;
    const float d = s / 512.0f;
    const float uv[4][2] = {{u0, v0}, {u0 + d, v0}, {u0 + d, v0 + d}, {u0, v0 + d}};
    // Brightens the drop with its amount: 1 gives 128 + 16 = 144. The limits keep the value in a
    // byte.
    const int c = std::clamp(static_cast<int>(DropColShift * amount) + 128, 0, 255);
    DropCol = static_cast<unsigned int>(c) * 0x01010101u;
    for (int i = 0; i < 4; ++i) {
        poly.UVs[i][0] = uv[i][0];
        poly.UVs[i][1] = uv[i][1];
        std::memset(poly.Colours[i], c, 4);
    }
    poly.UVsMask[0][0] = 1.0f;
    view->Render(&poly, MainDraw0Context->GetTextureInfo(1), 0);
}

// ---- full-screen post effects

int DrawDepthOfField = 1;
// Blur strength inside the focus range and far outside it, where 128 means fully blurred.
float FocusAlphaMin = 0.0f, FocusAlphaMax = 128.0f;
// dofNumTransitionSlots is how many palette entries the ramp spans on each side of the focus
// range. dofNumPasses is limited to the five rows of JitterOffsets.
int dofNumTransitionSlots = 24, dofNumPasses = 2;
// Sample offsets in sixteenths of a texel, so 32 is two texels.
int JitterOffsets[5][2] = {{0, 0}, {32, 32}, {32, 0}, {32, 32}, {0, 32}};
int JitterBlend = 64;
// 0x4008 is 1024.5 pixels in 12.4 fixed point. Sprites drawn with it add 1024 to their positions,
// which leaves a shift of half a pixel.
int dofOffsetX = 0x4008, dofOffsetY = 0x4008;
int AddaA = 0, AddaB = 0, AddaC = 0, AddaD = 1, AddaF = 128;
int FocusA = 0, FocusB = 1, FocusC = 1, FocusD = 1, FocusF = 128;
int blooming3 = 1, bloomclear = 0, skybaref = 5, b3 = 15;
int Gx = 0, Gy = 0, Gu = 0, Gv = 0, ofu = 0, ofv = 0;
int bloomDS = 128, bloomDSa = 128, bloomDSmult = 128, bloomDSmulta = 128;
int downA = 0, downB = 2, downC = 2, downD = 1, downF = 71;
int fupA = 0, fupB = 2, fupC = 2, fupD = 1, fupF = 128, fupRGB = 128;
int feupA = 0, feupB = 1, feupC = 2, feupD = 1, feupF = 128, feupRGB = 70, feupAlf = 128;
int DrawSmear = 1, SmearInvert = 0;
int Smearalpha_a = 0, Smearalpha_b = 1, Smearalpha_c = 0, Smearalpha_d = 1, Smearalpha_f = 128;
int SmearalphaDS_a = 0, SmearalphaDS_b = 1, SmearalphaDS_c = 0, SmearalphaDS_d = 1, SmearalphaDS_f = 128;
float SmearBiasBASE = 1.0f, SmearBiasNOS = 1.5f, SmearDistModNOS = 4.0f;
int NOStimer = 5;
int SmearStage0 = 1, SmearStage1 = 1, SmearStage2 = 1;
// Loops also stop at kSmearPasses, the size of the tables below.
int num_smears = 6;
int SmearSubStageEnable[2][kSmearPasses] = {{1, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 0, 0}};
float SmearDistances[2][kSmearPasses] = {{1.0f, 2.3f, 4.1f, 6.0f, 22.0f, 40.0f},
                                         {1.0f, 2.3f, 4.1f, 6.0f, 22.0f, 40.0f}};
// Entries 4 and 5 are rewritten by SmearNitrous while its effect is active.
float SmearAlphas[2][kSmearPasses] = {{25, 25, 25, 25, 8, 4}, {25, 25, 25, 25, 8, 4}};
int SmearR = 130, SmearG = 130, SmearB = 130, Rsub = 0, Gsub = 0, Bsub = 0;
float SmearMinSpeed = 10.0f, SmearMaxSpeed = 40.0f;
// A nonzero SmearAlphaScale replaces the value computed from speed.
float GlobAlphaScale = 1.2f, SmearMaxAlphaScale = 1.0f, SmearAlphaScale = 0.0f;
int clearMe = 0, clearMe2 = 0;
// NOSfade is a state for each player: 0 off, 1 rising, 3 held, 2 falling. NOStime is its level
// from 0 to NOStimer and moves per call, not per second.
int NOSfade[2] = {0, 0}, NOStime[2] = {0, 0};
int SmearRGBs[2][kSmearPasses][3] = {};

// Builds the palette that turns a depth index into blur strength. The global distances take
// precedence over the camera's; if both values end up 0 there is no focus effect and the result is
// 0.
int CreateFocusPalette(eView *view, unsigned int *palette) {
    if (!view || !palette)
        return 0;
    const Camera *camera = view->GetCamera();
    const float f =
        FocalDistance != 0.0f ? FocalDistance : (camera ? camera->GetCurrentKey().FocalDistance : 0.0f);
    const float d =
        DepthOfField != 0.0f ? DepthOfField : (camera ? camera->GetCurrentKey().DepthOfField : 0.0f);
    if (f == 0.0f && d == 0.0f)
        return 0;
    float dist[kPaletteEntries];
    // Slot j holds a view distance growing with j, the reverse of the depth index. All slots below
    // run from near to far and are written back as 255 - i.
    for (int i = 0; i < kPaletteEntries; ++i)
        dist[255 - i] = MapScreenZToViewZ(view->NearZ, view->FarZ, MapPaletteIndexToScreenZ(i));
    // A focal distance of 20 with a depth of 10 keeps 15 to 25 sharp. slot_start and slot_end
    // become the first slots that reach those limits; a limit beyond the last slot leaves the
    // defaults 0 and 255.
    const float start = f - d / 2.0f, end = f + d / 2.0f;
    int slot_start = 0, slot_end = 255;
    float prev = -3.4028235e38f;
    for (int j = 0; j < kPaletteEntries; ++j) {
        if (prev < start && start <= dist[j])
            slot_start = j;
        if (prev < end && end <= dist[j])
            slot_end = j;
        prev = dist[j];
    }
    unsigned int linear[kPaletteEntries];
    const auto alpha = [](float a) { return static_cast<unsigned int>(static_cast<int>(a)); };
    for (int i = 0; i < kPaletteEntries; ++i)
        linear[255 - i] =
            Entry(alpha(i < slot_start || i > slot_end ? FocusAlphaMax : FocusAlphaMin), 0x808080);
    // Ramps outwards from both edges of the sharp range. With 24 steps and alphas 0 to 128, the
    // twelfth slot from an edge gets 64. Slots that fall off the palette are skipped.
    const int n = dofNumTransitionSlots;
    if (n > 1)
        for (int s = 1; s < n; ++s) {
            const float a = FocusAlphaMin +
                            static_cast<float>(s) / static_cast<float>(n) * (FocusAlphaMax - FocusAlphaMin);
            for (int i : {slot_start - s, slot_end + s})
                if (i >= 0 && i < kPaletteEntries)
                    linear[255 - i] = Entry(alpha(a), 0x808080);
        }
    RemapLinearIntoClut8(palette, linear);
    return 1;
}

namespace {

constexpr int kPlayerViewIds[2] = {EVIEW_PLAYER1, EVIEW_PLAYER2};

View *ActivePlayerView(int i) {
    View *view = View::GetView(kPlayerViewIds[i]);
    return view && view->IsActive() ? view : nullptr;
}

// The per-view focus pass: the palette alpha of each pixel's depth index
// into the draw target's alpha.
void FocusPass(eDmaChain *chain, View *view, unsigned int clut) {
    // Must follow the upload of the palette to clut and come before the blurred picture is
    // blended, because that blend takes its weight from the alpha written here.
    eRenderTarget *t = view->GetRenderTarget();
    if (!t)
        return;
    const eRenderTarget &d = *MainDraw0Context, &s = *MainDisp0Context;
    auto *start = static_cast<uint64_t *>(FrameMalloc(800));
    if (!start)
        return;
    Packet p{start};
    p.Tag(49, eDMA_CNT, 0, kFlushE, Direct(49));
    p.AdTag(15);
    p.Ad(TEXFLUSH, 0);
    p.Ad(DTHE, 0);
    p.Ad(FBA_1, 0);
    p.Ad(TEXA, 0x8000000080ull);
    p.Ad(TEX1_1, 1);
    p.Ad(XYOFFSET_1, 0);
    p.Ad(ZBUF_1, kZbufMasked);
    p.Ad(TEST_1, 0x31001);
    // GS blending is (A - B) * C + D. In the defaults A equals B and D selects the destination, so
    // colour stays as it is and only alpha is replaced.
    p.Ad(ALPHA_1, Alpha(static_cast<unsigned int>(AddaA), static_cast<unsigned int>(AddaB),
                        static_cast<unsigned int>(AddaC), static_cast<unsigned int>(AddaD),
                        static_cast<unsigned int>(AddaF)));
    p.Ad(SCISSOR_1, 0x03FF000003FF0000ull);
    p.Ad(CLAMP_1, 5);
    const uint32_t fbw = static_cast<uint32_t>(d.FrameWidth / 64);
    p.Ad(FRAME_1, Frame(static_cast<uint32_t>(d.FrameAddress), fbw, PSMCT32, 0));
    Tex0 tex;
    tex.Tbp = static_cast<uint32_t>(s.FrameAddress) * 32, tex.Tbw = fbw, tex.Psm = PSMT8H, tex.Tw = 9,
    tex.Th = 9;
    tex.Tcc = 1, tex.Tfx = 0, tex.Cbp = clut / 256, tex.Cld = 2;
    p.Ad(TEX0_1, tex.Bits());
    p.Ad(PRIM, 0x156);
    p.Ad(RGBAQ, 0x3F80000080808080ull);
    p.ListTag(16, 4, 0x5353, true);
    // Sixteen strips of 32 pixels cover 512. Texture and screen coordinates are the same, so each
    // pixel looks up its own depth index.
    for (int k = 0; k < 16; ++k) {
        const int x0 = 16 * (t->ScissorX + 32 * k), x1 = x0 + 16 * 32;
        const int y0 = 16 * t->ScissorY, y1 = 16 * (t->ScissorY + t->ScissorH);
        p.Pair(Uv(x0, y0), Xy(x0, y0));
        p.Pair(Uv(x1, y1), Xy(x1, y1));
    }
    chain->Add(start);
}

} // namespace

// Blurs what is out of focus. It writes blur strength into the draw buffer's alpha for each view,
// averages jittered half-size copies of the picture in the sample buffer, then stretches the
// result back, weighted by that alpha. Returns 0 if neither view has a focus setting.
int eAttachDepthOfField(eDmaChain *chain, unsigned int vram_sample_buffer, unsigned int vram_palette_base) {
    FrameTraceNote("eAttachDepthOfField");
    if (!DrawDepthOfField || !chain)
        return 0;
    int made = 0;
    for (int i = 0; i < 2; ++i)
        if (View *view = ActivePlayerView(i)) {
            unsigned int *palette = GetFocusPalette(view);
            made |= CreateFocusPalette(view, palette);
            if (made && palette)
                AttachClutUpload(chain, palette, vram_palette_base + 1024u * static_cast<unsigned int>(i));
        }
    if (!made)
        return 0;
    for (int i = 0; i < 2; ++i)
        if (View *view = ActivePlayerView(i))
            if (GetFocusPalette(view))
                FocusPass(chain, view, vram_palette_base + 1024u * static_cast<unsigned int>(i));
    const int n = std::clamp(dofNumPasses, 0, 5);
    // 32n + 71 quadwords of 16 bytes, one of them the tag: 2160 bytes for two passes.
    auto *start = static_cast<uint64_t *>(FrameMalloc(static_cast<unsigned int>(n * 512 + 1136)));
    if (!start)
        return 0;
    const eRenderTarget &d = *MainDraw0Context;
    const int w = d.FrameWidth, h = d.FrameHeight;
    // The frame register counts 8192-byte pages, so an unaligned buffer starts at the next page.
    const uint32_t page = (vram_sample_buffer + 8191u) / 8192u;
    Packet p{start};
    const unsigned int qwc = static_cast<unsigned int>(32 * n + 70);
    p.Tag(qwc, eDMA_CNT, 0, kFlushE, Direct(qwc));
    p.AdTag(15);
    p.Ad(TEXFLUSH, 0);
    p.Ad(DTHE, 0);
    p.Ad(FBA_1, 1);
    p.Ad(TEXA, 0x8000000080ull);
    p.Ad(TEX1_1, 0x61);
    p.Ad(XYOFFSET_1, 0);
    p.Ad(ZBUF_1, kZbufMasked);
    p.Ad(TEST_1, 0x31001);
    // Adds the source times JitterBlend / 128 to what is there. Two passes at 64 sum to full
    // brightness, so a change of dofNumPasses needs a matching JitterBlend.
    p.Ad(ALPHA_1, 0x68 | uint64_t(static_cast<uint32_t>(JitterBlend) & 0xFF) << 32);
    p.Ad(SCISSOR_1, 0x01FF000001FF0000ull);
    p.Ad(CLAMP_1, 5);
    p.Ad(FRAME_1, Frame(page, static_cast<uint32_t>(w / 128), PSMCT32, 0));
    Tex0 tex;
    tex.Tbp = static_cast<uint32_t>(d.FrameAddress) * 32, tex.Tbw = static_cast<uint32_t>(w / 64),
    tex.Psm = PSMCT32;
    tex.Tw = 9, tex.Th = 9, tex.Tcc = 1, tex.Tfx = 1;
    p.Ad(TEX0_1, tex.Bits());
    p.Ad(PRIM, 6);
    p.Ad(RGBAQ, kOne);
    // Eight untextured strips fill the half-size area first, since the jittered passes add to its
    // contents.
    p.ListTag(8, 2, 0x55);
    for (int k = 0; k < 8; ++k)
        p.Pair(Xy(16 * 32 * k, 0), Xy(16 * (32 * k + 32), 16 * (h / 2)));
    p.AdTag(2);
    p.Ad(PRIM, 0x156);
    p.Ad(RGBAQ, 0x3F80000080808080ull);
    p.ListTag(static_cast<unsigned int>(16 * n), 4, 0x5353);
    for (int pass = 0; pass < n; ++pass) {
        const int ou = JitterOffsets[pass][0], ov = JitterOffsets[pass][1];
        for (int k = 0; k < 16; ++k) {
            // Maps 32 texels onto 16 pixels, halving the picture, with the pass's offset applied
            // to the texture side alone.
            p.Pair(Uv(16 * 32 * k + ou, ov), Xy(16 * 16 * k, 0));
            p.Pair(Uv(16 * (32 * k + 32) + ou, 16 * h + ov), Xy(16 * (16 * k + 16), 16 * (h / 2)));
        }
    }
    p.AdTag(7);
    // The sample buffer was just drawn to and is now read as a texture, so stale texels in the
    // cache have to go.
    p.Ad(TEXFLUSH, 0);
    p.Ad(FRAME_1, Frame(static_cast<uint32_t>(d.FrameAddress), static_cast<uint32_t>(w / 64), PSMCT32, 0));
    Tex0 up;
    up.Tbp = page * 32, up.Tbw = static_cast<uint32_t>(w / 128), up.Psm = PSMCT32, up.Tw = 8, up.Th = 8;
    up.Tcc = 1, up.Tfx = 1;
    p.Ad(TEX0_1, up.Bits());
    // The default factors give (source - destination) * destination alpha + destination: 0 keeps
    // the sharp pixel and 128 shows the blurred one.
    p.Ad(ALPHA_1, Alpha(static_cast<unsigned int>(FocusA), static_cast<unsigned int>(FocusB),
                        static_cast<unsigned int>(FocusC), static_cast<unsigned int>(FocusD),
                        static_cast<unsigned int>(FocusF)));
    p.Ad(XYOFFSET_1, static_cast<uint32_t>(dofOffsetX) | uint64_t(static_cast<uint32_t>(dofOffsetY)) << 32);
    p.Ad(PRIM, 0x156);
    p.Ad(RGBAQ, 0x3F80000080808080ull);
    p.ListTag(16, 4, 0x5353, true);
    for (int k = 0; k < 16; ++k) {
        p.Pair(Uv(16 * 16 * k, 0), Xy(16 * (1024 + 32 * k), 16 * 1024));
        p.Pair(Uv(16 * (16 * k + 16), 16 * (h / 2)), Xy(16 * (1024 + 32 * k + 32), 16 * (1024 + h)));
    }
    chain->Add(start);
    return 1;
}

namespace {

// The filters of a texture, saved to be put back.
struct Filters {
    int8_t Mag = 0, Min = 0;
};

// Switches a texture to filter values of 0 and returns the old ones for RestoreFilters. A missing
// texture or platform record is left alone and gives zeros.
Filters NearestFilters(TextureInfo *texture) {
    Filters saved;
    if (TextureInfoPlatInfo *plat = texture ? texture->GetPlatInfo() : nullptr) {
        saved = {plat->MMag, plat->MMin};
        plat->MMag = 0;
        plat->MMin = 0;
        plat->pActiveTexture.set(nullptr);
    }
    return saved;
}

void RestoreFilters(TextureInfo *texture, const Filters &saved) {
    if (TextureInfoPlatInfo *plat = texture ? texture->GetPlatInfo() : nullptr) {
        plat->MMag = saved.Mag;
        plat->MMin = saved.Min;
    }
}

void SetCorners(ePoly &poly, float x0, float y0, float x1, float y1, float z) {
    poly.Vertices[0] = bVector3(x0, y0, z);
    poly.Vertices[1] = bVector3(x1, y0, z);
    poly.Vertices[2] = bVector3(x1, y1, z);
    poly.Vertices[3] = bVector3(x0, y1, z);
}

void SetColours(ePoly &poly, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    for (auto &c : poly.Colours) {
        c[0] = r;
        c[1] = g;
        c[2] = b;
        c[3] = a;
    }
}

eRenderTarget *Target(int id) {
    return &RenderTargets[id];
}

// Packs four two-bit selectors as in the ALPHA register: 0, 2, 2, 1 gives 0x68, which adds the
// source scaled by the fixed factor.
int BlendBits(int a, int b, int c, int d) {
    return (a & 3) | (b & 3) << 2 | (c & 3) << 4 | (d & 3) << 6;
}

// One move of the shrink chain.
struct ShrinkMove {
    // Dest and Src are target ids; a negative Src stands for the view's own target.
    int Dest, Src, Dx, Dy;
    bool Mult;     // the tap colours of the offset taps
    bool BlueFull; // blue keeps bloomDS in the last level
};

void Move(eDmaChain *chain, const ShrinkMove &m, eRenderTarget *view_target, unsigned int test_1) {
    eRenderTarget *dest = Target(m.Dest), *src = m.Src < 0 ? view_target : Target(m.Src);
    const int c = m.Mult ? bloomDSmult : bloomDS;
    const int blue = m.BlueFull ? bloomDS : c;
    eAttachTargetMoveSprites(chain, dest, src, m.Dx, m.Dy, Gu, Gv, BlendBits(downA, downB, downC, downD),
                             downF, 1, c, c, blue, m.Mult ? bloomDSmulta : bloomDSa, 0, test_1);
}

// One move into the quarter target, then four diagonal taps into each of the two smaller ones. The
// table is refilled on every call because it depends on the variables Gx, Gy and b3.
const ShrinkMove *ShrinkMoves() {
    static ShrinkMove moves[9];
    const int Q = TARGET_QUARTER_32, S = TARGET_SIXTEENTH_32, L = TARGET_SIXTYFOURTH_32;
    moves[0] = {Q, -1, Gx, Gy, false, false};
    moves[1] = {S, Q, -b3, -b3, false, false};
    moves[2] = {S, Q, -b3, b3, true, false};
    moves[3] = {S, Q, b3, -b3, true, false};
    moves[4] = {S, Q, b3, b3, true, false};
    moves[5] = {L, S, -b3, -b3, false, false};
    moves[6] = {L, S, -b3, b3, true, true};
    moves[7] = {L, S, b3, -b3, true, true};
    moves[8] = {L, S, b3, b3, true, true};
    return moves;
}

void ClearShrinkTargets(eDmaChain *chain) {
    for (int id : {TARGET_QUARTER_32, TARGET_SIXTEENTH_32, TARGET_SIXTYFOURTH_32})
        eClearRenderTarget(Target(id), chain, 255, 255, 255, 255);
}

// Runs moves first to last, both included. Ranges let a caller work on the quarter target between
// move 0 and the rest.
void ShrinkChain(eDmaChain *chain, eRenderTarget *view_target, unsigned int test_1, int first, int last) {
    const ShrinkMove *moves = ShrinkMoves();
    for (int i = first; i <= last; ++i)
        Move(chain, moves[i], view_target, test_1);
}

// Draws one textured quad over the whole target and attaches it at once, so that it precedes the
// packets added next.
void FullTargetQuad(eView *view, eRenderTarget *t, float z, uint8_t flags, uint8_t flailer,
                    const char *texture, eDmaChain *chain, eDmaChain *solid_chain) {
    ePoly poly;
    SetCorners(poly, 0.0f, 0.0f, static_cast<float>(t->ScissorW), static_cast<float>(t->ScissorH), z);
    SetColours(poly, 128, 128, 128, 130);
    if (flags)
        poly.SetFlags(flags);
    poly.SetFlailer(flailer);
    eSetCurrentRenderTarget(t);
    view->Render(&poly, GetTextureInfo(bStringHash(texture), 1, 0), 0);
    AttachSolidPolys(chain, solid_chain);
}

} // namespace

// Shrinks the view into the smallest target and draws the face rectangle back from it at full size
// without smoothing, so each small texel shows as a block.
void eAttachPIXELATE(View *view, eDmaChain *chain, eDmaChain *solid_chain) {
    FrameTraceNote("eAttachPIXELATE", view ? view->GetID() : -1);
    if (!view || !view->mFacePixelation || !FacePixelation::mPixelationOn || !chain)
        return;
    eRenderTarget *t = view->GetRenderTarget(), *l = Target(TARGET_SIXTYFOURTH_32);
    // The scale below divides by the target's height in 32-line units.
    if (!t || t->ScissorW <= 0 || t->ScissorH < 32 || l->ScissorH <= 0)
        return;
    float x, y, w, h;
    view->mFacePixelation->GetData(&x, &y, &w, &h);
    // GetData's x and y are treated as the centre; from here on they are the top left corner.
    x -= w / 2.0f;
    y -= h / 2.0f;
    const int units = t->ScissorH / 32;
    // The part of the small target's height that holds the picture, in whole units. A 448-line
    // view has 14 units, 64 / 14 is 4, and 4 * 14 = 56 lines, or 0.875 of a 64-line target.
    const float s = static_cast<float>((64 / units) * units) / static_cast<float>(l->ScissorH);
    const float sw = static_cast<float>(t->ScissorW), sh = static_cast<float>(t->ScissorH);
    const float u0 = x / sw, u1 = (x + w) / sw, v0 = y / sh * s, v1 = (y + h) / sh * s;
    NearestFilters(MainDraw0Context->GetTextureInfo(0));
    TextureInfo *small = l->GetTextureInfo(0);
    const Filters saved = NearestFilters(small);
    eAttachDownsample(chain, l, t, 1);
    ePoly poly;
    SetCorners(poly, x, y, x + w, y + h, t->ZMax);
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    std::memcpy(poly.UVs, uv, sizeof uv);
    SetColours(poly, 128, 128, 128, 130);
    poly.SetFlags(0);
    eSetCurrentRenderTarget(t);
    view->Render(&poly, small, 0);
    AttachSolidPolys(chain, solid_chain);
    // The filters go back only after the quad has been attached with them.
    RestoreFilters(small, saved);
}

// Blurs the parts of the view that pass an alpha test and blends them back with strength INz. The
// two quads are drawn first, as the test in the shrink chain reads the alpha of the target. An INz
// of 0 draws nothing.
void eAttachBlur(eView *view, eDmaChain *chain, eDmaChain *solid_chain, float INz, float depth, int bloom) {
    FrameTraceNote("eAttachBlur", view ? view->GetID() : -1);
    eRenderTarget *t = view ? view->GetRenderTarget() : nullptr;
    if (INz == 0.0f || !blooming3 || !t || !chain)
        return;
    FullTargetQuad(view, t, t->ZMax, 0, 0, "CLEARALPHA", chain, solid_chain);
    FullTargetQuad(view, t, depth, 2, 1, "ALLALPHA", chain, solid_chain);
    ClearShrinkTargets(chain);
    // skybaref fills the alpha reference field, which starts at bit 4: 5 gives 0x3005B, which
    // passes alpha of 5 and above.
    ShrinkChain(chain, t, static_cast<unsigned int>(skybaref * 16 + 0x3000B), 0, 8);
    if (bloomclear)
        eClearRenderTarget(t, chain, 255, 255, 255, 128);
    // An INz of 0.5 with fupF at 128 gives a factor of 64, one half.
    const int fix = static_cast<int>(INz * static_cast<float>(fupF));
    // With the default factors the bloom branch adds the blurred picture to the view, while the
    // other branch fades the view towards it.
    if (bloom)
        eAttachTargetMoveSprites(chain, t, Target(TARGET_SIXTYFOURTH_32), 0, 0, ofu, ofv,
                                 BlendBits(fupA, fupB, fupC, fupD), fix, 1, fupRGB, fupRGB, fupRGB, 128, 0,
                                 0x30000);
    else
        eAttachTargetMoveSprites(chain, t, Target(TARGET_SIXTYFOURTH_32), 0, 0, ofu, ofv,
                                 BlendBits(feupA, feupB, feupC, feupD), fix, 1, feupRGB, feupRGB, feupRGB,
                                 feupAlf, 0, 0x30000);
}

// Glow from bright areas: the threshold is applied to the quarter target before the taps spread
// it, so dim pixels add nothing to the glow.
void eAttachWhiteBloom(eView *view, eDmaChain *chain, eDmaChain *, float amount, unsigned char threshold) {
    eRenderTarget *t = view ? view->GetRenderTarget() : nullptr;
    if (amount == 0.0f || !t || !chain)
        return;
    ClearShrinkTargets(chain);
    ShrinkChain(chain, t, 0x30002, 0, 0);
    // Keeps what is brighter than the threshold.
    eClearRenderTarget(Target(TARGET_QUARTER_32), chain, threshold, threshold, threshold, threshold);
    ShrinkChain(chain, t, 0x30002, 1, 8);
    eAttachTargetMoveSprites(
        chain, t, Target(TARGET_SIXTYFOURTH_32), 0, 0, ofu, ofv, BlendBits(fupA, fupB, fupC, fupD),
        static_cast<int>(amount * static_cast<float>(fupF)), 1, fupRGB, fupRGB, fupRGB, 128, 0, 0x30000);
}

// Smear strength from speed: 0 up to SmearMinSpeed, rising to 1 at SmearMaxSpeed, then scaled and
// capped. A speed of 25 gives 0.5 * 1.2 = 0.6, and 40 gives 1.2, capped to 1.0.
float SmearAlphaScaleOf(float speed) {
    float scale = 0.0f;
    if (speed >= SmearMaxSpeed)
        scale = 1.0f;
    else if (speed > SmearMinSpeed)
        scale = (speed - SmearMinSpeed) / (SmearMaxSpeed - SmearMinSpeed);
    scale = std::min(scale * GlobAlphaScale, SmearMaxAlphaScale);
    return SmearAlphaScale != 0.0f ? SmearAlphaScale : scale;
}

namespace {

// Settings for one eAttachSmear2 call, indexed by player: SmearNitrous fills them in, and the mask
// and the smear passes read them.
struct SmearCall {
    bool Nitrous[2] = {false, false};
    float Bias[2] = {2.0f, 2.0f};
    float Distance[2] = {2.0f, 2.0f};
};

// Advances the player's fade state and derives from it the mask bias, smear distance, pass alphas
// and colours. With NOStimer at 5 the level goes 2, 4, 5 while rising and then holds; after
// release it falls by 1 a call.
void SmearNitrous(int i, View *view, SmearCall &call) {
    CameraMover *mover = view->GetFirstCameraMover();
    CameraAnchor *anchor = mover ? mover->GetAnchor() : nullptr;
    int *enable = SmearSubStageEnable[i];
    if (anchor && anchor->mIsNosEngaged) {
        if (NOSfade[i] == 0) {
            NOSfade[i] = 1;
            NOStime[i] = 0;
        }
        call.Nitrous[i] = true;
        enable[4] = enable[5] = 1;
    } else if (NOSfade[i] != 0) {
        NOSfade[i] = 2;
        call.Nitrous[i] = true;
    } else {
        call.Bias[i] = SmearBiasBASE;
        // The two widest passes run only during the effect; they stay enabled while it fades out.
        enable[4] = enable[5] = 0;
    }
    if (NOSfade[i] == 1) {
        NOStime[i] += 2;
        if (NOStime[i] >= NOStimer) {
            NOStime[i] = NOStimer;
            NOSfade[i] = 3;
        }
    } else if (NOSfade[i] == 2) {
        NOStime[i] -= 1;
        if (NOStime[i] <= 0) {
            NOStime[i] = 0;
            NOSfade[i] = 0;
        }
    }
    if (!call.Nitrous[i])
        return;
    // Runs from 0 to 1, and is 0 if NOStimer is 0. At t = 1 the bias is 1.5, the distance 4, and
    // passes 4 and 5 have alphas 8 and 4; at t = 0 the values meet the ordinary look, so there is
    // no jump.
    const float t = NOStimer ? static_cast<float>(NOStime[i]) / static_cast<float>(NOStimer) : 0.0f;
    call.Bias[i] = SmearBiasBASE + t * (SmearBiasNOS - SmearBiasBASE);
    call.Distance[i] = 2.0f + t * (SmearDistModNOS - 2.0f);
    SmearAlphas[i][4] = static_cast<float>(8.0 * static_cast<double>(t));
    SmearAlphas[i][5] = static_cast<float>(4.0 * static_cast<double>(t));
    for (int k = 0; k < num_smears && k < kSmearPasses; ++k) {
        SmearRGBs[i][k][0] = SmearR - k * Rsub;
        SmearRGBs[i][k][1] = SmearG - k * Gsub;
        SmearRGBs[i][k][2] = SmearB - k * Bsub;
    }
}

// The depth-index mask of a view into the quarter target.
bool SmearMask(eDmaChain *chain, eRenderTarget *t, unsigned int clut) {
    // Returns true when the target has no context, since there is nothing to draw; false is kept
    // for exhausted frame memory and ends the whole effect.
    eRenderTarget *q = Target(TARGET_QUARTER_32);
    if (!q->DrawContextData[0])
        return true;
    auto *start = static_cast<uint64_t *>(FrameMalloc(1216));
    if (!start)
        return false;
    Packet p{start};
    p.Tag(14, eDMA_REF, Bus(q->DrawContextData[0]), kFlushE, Direct(14));
    p.Tag(74, eDMA_CNT, 0, kFlushE, Direct(74));
    // Nine setup writes and 16 strips of four writes make 73; with the GIF tag that is the 74 of
    // the DMA tag.
    p.AdTag(73, true);
    Tex0 tex;
    tex.Tbp = static_cast<uint32_t>(MainDisp0Context->FrameAddress) * 32, tex.Tbw = 8, tex.Psm = PSMT8H;
    tex.Tw = 9, tex.Th = 9, tex.Tcc = 1, tex.Tfx = 1, tex.Cbp = clut / 256, tex.Cld = 2;
    p.Ad(TEX0_1, tex.Bits());
    p.Ad(TEX1_1, 0x61);
    p.Ad(CLAMP_1, 5);
    p.Ad(ALPHA_1, Alpha(static_cast<unsigned int>(SmearalphaDS_a), static_cast<unsigned int>(SmearalphaDS_b),
                        static_cast<unsigned int>(SmearalphaDS_c), static_cast<unsigned int>(SmearalphaDS_d),
                        static_cast<unsigned int>(SmearalphaDS_f)));
    p.Ad(TEST_1, 0x30000);
    p.Ad(ZBUF_1, kZbufMasked);
    p.Ad(XYOFFSET_1, 0);
    p.Ad(PRIM, 0x116);
    p.Ad(RGBAQ, 0x3F80000080808080ull);
    const int w = t->ScissorW / 16;
    for (int k = 0; k < 16; ++k) {
        const int u0 = Half(t->ScissorX + k * w), v0 = Half(t->ScissorY);
        const int u1 = Half(t->ScissorX + (k + 1) * w), v1 = Half(t->ScissorY + t->ScissorH);
        p.Ad(UV, Uv(u0, v0));
        // Half the texture position in both directions, which places the view's mask at quarter
        // size in its matching corner of the target.
        p.Ad(XYZ2, Xy(u0 / 2, v0 / 2));
        p.Ad(UV, Uv(u1, v1));
        p.Ad(XYZ2, Xy(u1 / 2, v1 / 2));
    }
    chain->Add(start, start + 2);
    return true;
}

struct SmearPass {
    int R, G, B, Alpha;
    int U0, V0, U1, V1; // 12.4
    int X0, Y0, X1, Y1; // 12.4, before the 1024-pixel offset
};

// Draws the quarter-size picture once, stretched over the shifted rectangle, in 16 strips. As in
// SmearMask, true covers a target without a context and false means no frame memory.
bool SmearDraw(eDmaChain *chain, eRenderTarget *t, const SmearPass &s) {
    const eRenderTarget *src = Target(TARGET_QUARTER_24);
    if (!t->DrawContextData[0])
        return true;
    auto *start = static_cast<uint64_t *>(FrameMalloc(1216));
    if (!start)
        return false;
    Packet p{start};
    p.Tag(14, eDMA_REF, Bus(t->DrawContextData[0]), kFlushE, Direct(14));
    p.Tag(74, eDMA_CNT, 0, kFlushE, Direct(74));
    p.AdTag(73, true);
    Tex0 tex;
    tex.Tbp = static_cast<uint32_t>(src->FrameAddress) * 32, tex.Tbw = 4, tex.Psm = PSMCT32, tex.Tw = 8,
    tex.Th = 8;
    tex.Tcc = 1, tex.Tfx = 0, tex.Cld = 2;
    p.Ad(TEX0_1, tex.Bits());
    p.Ad(TEX1_1, 0x61);
    p.Ad(CLAMP_1, 5);
    p.Ad(ALPHA_1, Alpha(static_cast<unsigned int>(Smearalpha_a), static_cast<unsigned int>(Smearalpha_b),
                        static_cast<unsigned int>(Smearalpha_c), static_cast<unsigned int>(Smearalpha_d),
                        static_cast<unsigned int>(Smearalpha_f)));
    p.Ad(TEST_1, 0x30000);
    p.Ad(ZBUF_1, kZbufMasked);
    p.Ad(XYOFFSET_1, 0x0000400800004008ull);
    p.Ad(PRIM, 0x15E);
    p.Ad(RGBAQ, Rgbaq(static_cast<unsigned int>(s.R), static_cast<unsigned int>(s.G),
                      static_cast<unsigned int>(s.B), static_cast<unsigned int>(s.Alpha)));
    const int du = std::abs(s.U1 - s.U0) / 16, dx = std::abs(s.X1 - s.X0) / 16;
    const int dy = std::abs(s.Y1 - s.Y0);
    // GS positions are unsigned, and a smear may begin left of or above the target, so positions
    // are raised by 1024 pixels and XYOFFSET takes that off again.
    const int offset = 1024 * 16;
    for (int k = 0; k < 16; ++k) {
        p.Ad(UV, Uv(s.U0 + k * du, s.V0));
        p.Ad(XYZ2, Xy(s.X0 + offset + k * dx, s.Y0 + offset));
        p.Ad(UV, Uv(s.U0 + (k + 1) * du, s.V1));
        p.Ad(XYZ2, Xy(s.X0 + offset + (k + 1) * dx, s.Y0 + dy + offset));
    }
    chain->Add(start, start + 2);
    return true;
}

// The smear passes of one player view; false out of frame memory.
bool SmearView(eDmaChain *chain, int i, View *view, const SmearCall &call, float multiplier) {
    eRenderTarget *t = view->GetRenderTarget();
    Camera *camera = view->GetCamera();
    if (!camera)
        return true;
    const bVector3 &v = camera->VelocityKey.Position;
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * multiplier;
    const bMatrix4 &m = camera->GetCurrentKey().Matrix;
    // Turns the camera's velocity by its matrix so that x and y lie across the screen and z along
    // the view. It is normalised afterwards, as speed affects strength and not direction; a zero
    // velocity stays zero.
    float n[4] = {v.x * m.v0.x + v.y * m.v1.x + v.z * m.v2.x, v.x * m.v0.y + v.y * m.v1.y + v.z * m.v2.y,
                  v.x * m.v0.z + v.y * m.v1.z + v.z * m.v2.z, v.x * m.v0.w + v.y * m.v1.w + v.z * m.v2.w};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2] + n[3] * n[3]);
    if (len > 0.0f)
        for (float &c : n)
            c /= len;
    const float scale = SmearAlphaScaleOf(speed);
    float s0x, s0y, s2x, s2y;
    // Directions for the top left and bottom right corners. Motion along z pushes them apart: (0,
    // 0, 1) gives (-1, -1) and (1, 1), an enlarged picture. Motion across moves both the same way.
    // The test on z keeps it an enlargement for backward motion as well, unless SmearInvert is
    // set.
    if (SmearInvert || n[2] < 0.0f) {
        s0x = n[0] + n[2], s0y = n[1] + n[2], s2x = n[0] - n[2], s2y = n[1] - n[2];
    } else {
        s0x = -(n[0] + n[2]), s0y = -(n[1] + n[2]), s2x = n[2] - n[0], s2y = n[2] - n[1];
    }
    const eRenderTarget *q = Target(TARGET_QUARTER_24);
    int u0 = 16 * q->ScissorX, u1 = 16 * (q->ScissorX + q->ScissorW - 1);
    int v0 = 16 * q->ScissorY, v1 = 16 * (q->ScissorY + q->ScissorH - 1);
    // Split screen: each player's view fills half of the quarter target. In 12.4, NTSC rows 0 to
    // 111 (0x6F0) belong to the first player and rows from 112 (0x700) to the second, whose v1
    // stays at the bottom of the target.
    if (t->ScissorH == t->FrameHeight / 2) {
        const bool ntsc = GetVideoMode() == MODE_NTSC;
        if (i == 0) {
            u0 = 0, u1 = 0xFE0, v0 = 0, v1 = ntsc ? 0x6F0 : 0x7F0;
        } else {
            u0 = 0, u1 = 0xFF0, v0 = ntsc ? 0x700 : 0x800;
        }
    }
    for (int k = 0; k < num_smears && k < kSmearPasses; ++k) {
        if (!SmearSubStageEnable[i][k])
            continue;
        SmearPass s{};
        if (call.Nitrous[i]) {
            const int *rgb = SmearRGBs[i][k];
            // While the effect falls, the pass colour slides back to the common smear colour in
            // step with the level.
            if (NOSfade[i] == 2) {
                const float t_fade =
                    NOStimer ? static_cast<float>(NOStime[i]) / static_cast<float>(NOStimer) : 0.0f;
                s.R = SmearR + static_cast<int>(static_cast<float>(rgb[0] - SmearR) * t_fade);
                s.G = SmearG + static_cast<int>(static_cast<float>(rgb[1] - SmearG) * t_fade);
                s.B = SmearB + static_cast<int>(static_cast<float>(rgb[2] - SmearB) * t_fade);
            } else {
                s.R = rgb[0], s.G = rgb[1], s.B = rgb[2];
            }
        } else {
            s.R = SmearR, s.G = SmearG, s.B = SmearB;
        }
        s.Alpha = static_cast<int>(SmearAlphas[i][k] * scale);
        // Negative, so the subtractions below move corners along the directions above. A distance
        // of 1.0 with the default factor 2 moves a corner two pixels for a direction of 1.
        float f = -SmearDistances[i][k] * call.Distance[i];
        if (ViewMode::GetCurrent() == EVIEWMODE_TWOH)
            f /= 2.0f;
        s.U0 = u0, s.U1 = u1, s.V0 = v0, s.V1 = v1;
        s.X0 = 16 * t->ScissorX - static_cast<int>(16.0f * s0x * f);
        s.Y0 = 16 * t->ScissorY - static_cast<int>(16.0f * s0y * f);
        s.X1 = 16 * (t->ScissorX + t->ScissorW - 1) - static_cast<int>(16.0f * s2x * f);
        s.Y1 = 16 * (t->ScissorY + t->ScissorH - 1) - static_cast<int>(16.0f * s2y * f);
        if (!SmearDraw(chain, t, s))
            return false;
    }
    return true;
}

bool Drawable(View *view) {
    return view && view->IsActive() && view->GetRenderTarget() && view->GetRenderTarget()->Active;
}

} // namespace

// Smears the picture along the camera's motion. The depth masks of both views and one shared
// quarter-size copy are made before any smear is drawn, so smears sample the unsmeared picture. It
// does nothing while INIS::mInstance is set. On exhausted frame memory it returns 0, and what was
// attached before remains.
int eAttachSmear2(eDmaChain *chain, unsigned int palette_base_vram_address, float multiplier) {
    FrameTraceNote("eAttachSmear2");
    if (!DrawSmear || INIS::mInstance || !chain)
        return 0;
    SmearCall call;
    for (int i = 0; i < 2; ++i) {
        View *view = View::GetView(kPlayerViewIds[i]);
        if (!Drawable(view))
            continue;
        // Runs even with stage 0 off, because SmearView also reads the values it puts in call.
        SmearNitrous(i, view, call);
        if (!SmearStage0)
            continue;
        unsigned int *palette = GetAlphaPalette(view);
        const unsigned int clut = palette_base_vram_address + 1024u * static_cast<unsigned int>(i);
        // Must come before the upload, which refers to the palette in place rather than copying
        // it.
        CreateAlphaPalette(palette, call.Bias[i]);
        if (palette)
            AttachClutUpload(chain, palette, clut);
        if (!SmearMask(chain, view->GetRenderTarget(), clut))
            return 0;
    }
    if (SmearStage1) {
        eClearRenderTarget(Target(TARGET_QUARTER_24), chain, 255, 255, 255, 255);
        eAttachDownsample(chain, Target(TARGET_QUARTER_24), MainDraw0Context, 0);
        if (clearMe)
            eClearRenderTarget(MainDraw0Context, chain, 255, 255, 255, 128);
        if (clearMe2)
            return 0;
    }
    if (SmearStage2)
        for (int i = 0; i < 2; ++i) {
            View *view = View::GetView(kPlayerViewIds[i]);
            if (Drawable(view) && !SmearView(chain, i, view, call, multiplier))
                return 0;
        }
    return 1;
}
