/*
 * Keeps the list entries for textures in use, works out how images lie in GS memory, and builds
 * the packets that upload them and set their registers. eCreateActiveTexture queues a texture as
 * solid or alpha-sorted; once an upload has given it addresses, CreateTextureContext builds its
 * register block and AttachTextureEnvDirect puts a reference to it on a chain. The context copies
 * the addresses, so it must not be built before they are set.
 */
#include "Lumivex/eTextureE.hpp"
#include "Database/FEUserProfile.hpp"

#include "Host/dma/Bus.hpp"
#include "Lumivex/eDmaE.hpp"

#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Render/Render.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

SlotPool *ActiveTextureSlotPool = nullptr;
bTList<eActiveTexture> SolidTextureList;
bTList<eActiveTexture> AlphaTextureList;
unsigned int ActiveTextureShortageFrame = 0xFFFFFFFFu;

int Path3TextureTransferEnabled = 1;
float TexAnimScrollSpeedS = 0.0f;
float TexAnimScrollSpeedT = 0.0f;
float TexAnimScrollTimeStep = 1.0f;
int TexAnimScrollType = 1;
int bClampOverRide = 0;
uint64_t nClampOverRide = 0;

// ---- Active textures

eActiveTexture::~eActiveTexture() {
    // Clearing the back pointer lets eCreateActiveTexture make a new entry for the texture later.
    if (pTextureInfo)
        if (TextureInfoPlatInfo *plat = pTextureInfo->GetPlatInfo())
            plat->pActiveTexture.set(nullptr);
    if (Next)
        Remove();
}

void *eActiveTexture::operator new(size_t) {
    return bOMalloc(ActiveTextureSlotPool);
}

void eActiveTexture::operator delete(void *slot) {
    if (slot && ActiveTextureSlotPool)
        bFree(ActiveTextureSlotPool, slot);
}

void eInitActiveTextures() {
    if (ActiveTextureSlotPool)
        return;
    ActiveTextureSlotPool = bNewSlotPool(static_cast<int>(sizeof(eActiveTexture)), kActiveTextureSlots,
                                         "ActiveTextureSlotPool", 0);
    // A frame has at most 400: the pool does not grow.
    if (ActiveTextureSlotPool)
        ActiveTextureSlotPool->ClearFlags(SLOTPOOL_FLAG_OVERFLOW_IF_FULL | SLOTPOOL_FLAG_WARN_IF_OVERFLOW);
}

// A texture has at most one entry at a time: a repeated call returns the one its platform info
// points to. Null means no platform info or no free slot.
eActiveTexture *eCreateActiveTexture(TextureInfo *texture) {
    TextureInfoPlatInfo *plat = texture ? texture->GetPlatInfo() : nullptr;
    if (!plat)
        return nullptr;
    if (eActiveTexture *at = plat->pActiveTexture.get())
        return at;
    void *slot = ActiveTextureSlotPool ? bOMalloc(ActiveTextureSlotPool) : nullptr;
    if (!slot) {
        unsigned int frame = static_cast<unsigned int>(FrameMallocSwapCount);
        if (ActiveTextureShortageFrame != frame) {
            ActiveTextureShortageFrame = frame;
            std::fprintf(stderr,
                         "Lumivex: all %d active textures of the frame are in use; draws of \"%s\" and "
                         "further new textures are left out\n",
                         kActiveTextureSlots, texture->DebugName);
        }
        return nullptr;
    }
    // The slot is taken directly and no constructor runs, so clearing it is what gives null links
    // and no cached DMA block.
    std::memset(slot, 0, sizeof(eActiveTexture));
    auto *at = static_cast<eActiveTexture *>(slot);
    at->pTextureInfo = texture;
    plat->pActiveTexture.set(at);
    if (texture->ApplyAlphaSorting)
        AlphaTextureList.AddTail(at);
    else
        SolidTextureList.AddTail(at);
    return at;
}

void eDeleteActiveTextures(bTList<eActiveTexture> *list) {
    while (eActiveTexture *at = list->RemoveHead())
        delete at;
}

// ---- GS memory arrangement

namespace {

// Block numbers at each block position of a page, row by row: PSMCT32 (and
// PSMT8) 8 x 4 blocks, PSMCT16 (and PSMT4) 4 x 8.
#define BLOCKS_CT32                                                                                          \
    {                                                                                                        \
        0, 1, 4, 5, 16, 17, 20, 21, 2, 3, 6, 7, 18, 19, 22, 23, 8, 9, 12, 13, 24, 25, 28, 29, 10, 11, 14,    \
            15, 26, 27, 30, 31                                                                               \
    }
#define BLOCKS_CT16                                                                                          \
    {                                                                                                        \
        0, 2, 8, 10, 1, 3, 9, 11, 4, 6, 12, 14, 5, 7, 13, 15, 16, 18, 24, 26, 17, 19, 25, 27, 20, 22, 28,    \
            30, 21, 23, 29, 31                                                                               \
    }

// Block8 turns a block's position in the page into its number, and Block32Inverse turns a number
// back into a 32-bit position: position 4 holds block 16, and entry 16 gives 4 again.
const int Block8[32] = {0, 1, 4,  5,  16, 17, 20, 21, 2,  3,  6,  7,  18, 19, 22, 23,
                        8, 9, 12, 13, 24, 25, 28, 29, 10, 11, 14, 15, 26, 27, 30, 31};
const int Block32Inverse[32] = {0, 1, 8,  9,  2, 3, 10, 11, 16, 17, 24, 25, 18, 19, 26, 27,
                                4, 5, 12, 13, 6, 7, 14, 15, 20, 21, 28, 29, 22, 23, 30, 31};
const int ColumnWord32Inverse[16] = {0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15};
const int ColumnWord8[2][64] = {
    {0,  1,  4, 5, 8,  9,  12, 13, 0,  1,  4, 5, 8,  9,  12, 13, 2, 3, 6, 7, 10, 11,
     14, 15, 2, 3, 6,  7,  10, 11, 14, 15, 8, 9, 12, 13, 0,  1,  4, 5, 8, 9, 12, 13,
     0,  1,  4, 5, 10, 11, 14, 15, 2,  3,  6, 7, 10, 11, 14, 15, 2, 3, 6, 7},
    {8, 9, 12, 13, 0,  1,  4, 5, 8,  9,  12, 13, 0, 1, 4, 5, 10, 11, 14, 15, 2, 3,
     6, 7, 10, 11, 14, 15, 2, 3, 6,  7,  0,  1,  4, 5, 8, 9, 12, 13, 0,  1,  4, 5,
     8, 9, 12, 13, 2,  3,  6, 7, 10, 11, 14, 15, 2, 3, 6, 7, 10, 11, 14, 15},
};

// Byte within the 32-bit word: rows 2 and 3 add 1, the right half adds 2, so row 3, x 9 is byte 3.
int ColumnByte8(int row, int x) {
    return (row < 2 ? 0 : 1) + (x < 8 ? 0 : 2);
}

} // namespace

// In each format a page is 8 KiB in 32 blocks of 256 bytes, and the pixel sizes have to agree with
// that: 128 x 64 at 8 bits is 8192 bytes.
const PS2VramInfo PS2VramInfoPSMCT32 = {64, 32, 8, 8, 8, 4, BLOCKS_CT32};
const PS2VramInfo PS2VramInfoPSMCT16 = {64, 64, 16, 8, 4, 8, BLOCKS_CT16};
const PS2VramInfo PS2VramInfoPSMT8 = {128, 64, 16, 16, 8, 4, BLOCKS_CT32};
const PS2VramInfo PS2VramInfoPSMT4 = {128, 128, 32, 16, 4, 8, BLOCKS_CT16};

const PS2VramInfo &GetPS2VramInfo(int bit_depth) {
    if (bit_depth < 8)
        return PS2VramInfoPSMT4;
    if (bit_depth < 16)
        return PS2VramInfoPSMT8;
    if (bit_depth < 24)
        return PS2VramInfoPSMCT16;
    return PS2VramInfoPSMCT32;
}

// Pages before the last count 32 blocks each, the last only up to the number of its bottom right
// used block. An 8-bit 64 x 64 image ends in block column 4, row 4, which holds number 15: 16
// blocks, 4096 bytes.
int GetPS2VramSize(int width, int height, int bit_depth) {
    const PS2VramInfo &v = GetPS2VramInfo(bit_depth);
    if (width <= 0 || height <= 0)
        return 0;
    int pages_x = (width + v.PixelsPerPageX - 1) / v.PixelsPerPageX;
    int pages_y = (height + v.PixelsPerPageY - 1) / v.PixelsPerPageY;
    int pages = pages_x * pages_y;
    int bx = (width - (pages_x - 1) * v.PixelsPerPageX + v.PixelsPerBlockX - 1) / v.PixelsPerBlockX;
    int by = (height - (pages_y - 1) * v.PixelsPerPageY + v.PixelsPerBlockY - 1) / v.PixelsPerBlockY;
    int b = v.BlockNumbers[(by - 1) * v.BlocksPerPageX + bx - 1];
    return ((pages - 1) * 32 + b + 1) * 256;
}

// Buffer width in units of 64 pixels. Formats below 16 bits have pages 128 wide, so the result is
// even: width 64 gives 2 at 8 bits and 1 at 32.
int computeTBW(int width, int bit_depth) {
    if (bit_depth >= 16)
        return (width + 63) / 64;
    return (width + 127) / 128 * 128 / 64;
}

// ---- Texture registers

namespace {

void Scroll(const TextureInfo *t, float *s, float *tt) {
    *s = *tt = 0.0f;
    if (t->ScrollType == TEXSCROLL_NONE)
        return;
    // A fixed offset, not a movement: OffsetS 256 gives -0.25.
    if (t->ScrollType == TEXSCROLL_OFFSETSCALE) {
        *s = -static_cast<float>(t->OffsetS) / 1024.0f;
        *tt = -static_cast<float>(t->OffsetT) / 1024.0f;
        return;
    }
    float time = Render::GetScrollTime();
    float speed_s = static_cast<float>(t->ScrollSpeedS) / 4096.0f;
    float speed_t = static_cast<float>(t->ScrollSpeedT) / 4096.0f;
    float step = static_cast<float>(t->ScrollTimeStep) / 256.0f;
    int type = t->ScrollType;
    // If either global speed is non-zero, the globals replace speed, type and step of each texture
    // that scrolls over time. The speeds are in hundredths, so 150 means 1.5, held between -7 and
    // 7.
    if (TexAnimScrollSpeedS != 0.0f || TexAnimScrollSpeedT != 0.0f) {
        speed_s = std::clamp(TexAnimScrollSpeedS * 0.01f, -7.0f, 7.0f);
        speed_t = std::clamp(TexAnimScrollSpeedT * 0.01f, -7.0f, 7.0f);
        type = TexAnimScrollType;
        step = TexAnimScrollTimeStep;
    }
    *s = TextureInfo::GetScroll(time, speed_s, type, step);
    *tt = TextureInfo::GetScroll(time, speed_t, type, step);
}

uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

uint64_t Pack2(float a, float b) {
    return uint64_t(FloatBits(a)) | uint64_t(FloatBits(b)) << 32;
}

// Going through uint8_t stops sign extension: -128 must become 0x80, or its upper bits would spill
// into the neighbouring register fields.
uint64_t U8(int8_t v) {
    return static_cast<uint8_t>(v);
}

} // namespace

// Packs TEX0, with base addresses in 256-byte blocks. The 2 at bit 61 makes the GS load the
// palette when the register is written. A texture without platform info gives 0.
uint64_t GetTex0(TextureInfo *texture, unsigned int vram_block_image, unsigned int vram_block_palette) {
    if (!texture || !texture->GetPlatInfo())
        return 0;
    const TextureInfoPlatInfo *p = texture->GetPlatInfo();
    return (vram_block_image & 0x3FFFull) | (U8(p->ImageInfos[0].TBW) & 0x3F) << 14 |
           (U8(p->PixelStorageMode) & 0x3F) << 20 | (U8(texture->ShiftWidth) & 0xF) << 26 |
           (U8(texture->ShiftHeight) & 0xF) << 30 | 1ull << 34 | (U8(p->TextureFx) & 3) << 35 |
           uint64_t(vram_block_palette & 0x3FFF) << 37 | (U8(p->ClutPixelStorageMode) & 0xF) << 51 |
           2ull << 61;
}

// A level count of 0 or less is taken as 1, so the highest level in TEX1 does not go negative.
uint64_t GetTex1(const TextureInfo *texture) {
    const TextureInfoPlatInfo *p = texture->GetPlatInfo();
    int levels = texture->NumMipMapLevels > 0 ? texture->NumMipMapLevels : 1;
    return uint64_t(levels - 1) << 2 | (U8(p->MMag) & 1) << 5 | (U8(p->MMin) & 7) << 6 |
           (U8(p->MipMapL) & 3) << 19 | uint64_t(static_cast<uint16_t>(p->MipMapK) & 0xFFF) << 32;
}

// Packs three levels of 20 bits each, 14 for the base and 6 for the width. Called with 1 and 4, it
// reads ImageInfos up to entry 6 whatever the level count is.
uint64_t GetMipTbp(const TextureInfo *texture, unsigned int vram_block_image, int first_level) {
    const TextureInfoPlatInfo *p = texture->GetPlatInfo();
    uint64_t v = 0;
    for (int i = 0; i < 3; ++i) {
        const TexturePlatImageInfo &l = p->ImageInfos[first_level + i];
        uint64_t tbp = (vram_block_image + static_cast<uint16_t>(l.TBP)) & 0x3FFF;
        v |= (tbp | (U8(l.TBW) & 0x3F) << 14) << (20 * i);
    }
    return v;
}

// Fills 11 quadwords: a GIF tag with six register writes, one quadword each for scroll, scale and
// flags, then one of VIF codes.
void BuildTextureContext(uint64_t *q, TextureInfo *texture, int TCC) {
    const TextureInfoPlatInfo *p = texture->GetPlatInfo();
    std::memset(q, 0, kTextureContextBytes);
    q[0] = 0x1000000000008006ull;
    q[1] = 0xE;
    uint64_t tex0 = GetTex0(texture, static_cast<uint16_t>(p->ImageVramAddress),
                            static_cast<uint16_t>(p->PaletteVramAddress));
    // GetTex0 sets bit 34 itself, so it is cleared before the caller's TCC goes in.
    tex0 = (tex0 & ~(1ull << 34)) | uint64_t(TCC & 1) << 34;
    q[2] = tex0, q[3] = 0x06;
    q[4] = GetTex1(texture), q[5] = 0x14;
    q[6] = U8(p->AlphaBits) | U8(p->AlphaFix) << 32, q[7] = 0x42;
    q[8] = GetMipTbp(texture, static_cast<uint16_t>(p->ImageVramAddress), 1), q[9] = 0x34;
    q[10] = GetMipTbp(texture, static_cast<uint16_t>(p->ImageVramAddress), 4), q[11] = 0x36;
    uint64_t clamp;
    // A set TilableUV bit means repeat, a clear one clamp: 3 gives 0, 1 gives 4 and 0 gives 5.
    if (bClampOverRide)
        clamp = nClampOverRide;
    else
        clamp = ((texture->TilableUV & 1) ? 0 : 1) | ((texture->TilableUV & 2) ? 0 : 1) << 2;
    q[12] = clamp, q[13] = 0x08;
    float s, t;
    Scroll(texture, &s, &t);
    q[14] = Pack2(s, t), q[15] = Pack2(t, s);
    float ss = static_cast<float>(texture->ScaleS) / 256.0f,
          st = static_cast<float>(texture->ScaleT) / 256.0f;
    q[16] = Pack2(ss, st), q[17] = Pack2(st, ss);
    uint32_t cls = texture->ClassNameHash;
    uint64_t w0 = texture->NameHash == 0x0A155545u;
    uint64_t w1 = cls == 0xC509D75Cu || cls == 0x754F4DE0u || cls == 0xA3E08D9Au;
    uint64_t w2 = cls == 0xC509D75Cu || cls == 0x754F4DE0u;
    q[18] = w0 | w1 << 32;
    q[19] = w2 | uint64_t(static_cast<uint32_t>(texture->ApplyAlphaSorting)) << 32;
    // NOP, NOP, MSCAL vuSetTextureEnv, MSCAL vuDoNothing.
    q[20] = 0;
    q[21] = 0x14000012ull | 0x14000004ull << 32;
}

// The first block built for an active texture is cached and shared by its later draws, so the TCC
// of that first call holds for them too. The block is frame memory, so the entry must not outlive
// it. Without an active entry a new block is built on each call.
uint64_t *CreateTextureContext(TextureInfo *texture, int TCC) {
    TextureInfoPlatInfo *p = texture ? texture->GetPlatInfo() : nullptr;
    if (!p)
        return nullptr;
    eActiveTexture *at = p->pActiveTexture.get();
    if (at && at->pPreviousDmaData)
        return at->pPreviousDmaData;
    auto *block = static_cast<uint64_t *>(FrameMalloc(kTextureContextBytes));
    if (!block)
        return nullptr;
    BuildTextureContext(block, texture, TCC);
    if (at)
        at->pPreviousDmaData = block;
    return block;
}

// Writes nine quadwords: a tag, six of GIF data, the REF to the pixels and a NEXT. The DIRECT
// codes are present only with path 3 off. One transfer carries at most 32767 quadwords, as NLOOP
// has 15 bits, and a larger image is not split here.
void BuildImageDataPacket(uint64_t *q, const void *image_data, unsigned int vram_address, unsigned int qwsize,
                          unsigned int psm, unsigned int tbw, unsigned int width, unsigned int height,
                          int eop) {
    const bool p3 = Path3TextureTransferEnabled != 0;
    const uint32_t data_bus = Host::Dma::ToBus(image_data);
    std::memset(q, 0, 9 * 16);
    q[0] = 6 | 1ull << 28;                                       // CNT
    q[1] = 0x10000000ull | uint64_t(p3 ? 0 : 0x50000006u) << 32; // FLUSHE, DIRECT 6
    q[2] = 0x1000000000000004ull, q[3] = 0xE;
    q[4] = uint64_t(vram_address & 0x3FFF) << 32 | uint64_t(tbw & 0x3F) << 48 | uint64_t(psm & 0x3F) << 56;
    q[5] = 0x50;
    q[6] = 0, q[7] = 0x51;
    q[8] = (width & 0xFFF) | uint64_t(height & 0xFFF) << 32, q[9] = 0x52;
    q[10] = 0, q[11] = 0x53;
    q[12] = (qwsize & 0x7FFF) | uint64_t(eop ? 1 : 0) << 15 | 2ull << 58, q[13] = 0;
    q[14] = (qwsize & 0xFFFF) | 3ull << 28 | uint64_t(data_bus & 0x7FFFFFFF) << 32; // REF
    q[15] = uint64_t(p3 ? 0 : (0x50000000u | (qwsize & 0xFFFF))) << 32;
    q[16] = 2ull << 28, q[17] = 0; // NEXT, filled in by the chain
}

// ---- 8-bit palettes and images

namespace {

// Filled during static initialisation. Swapping bits 3 and 4 of the index gives the entry order
// the GS expects in a 256-entry palette: 8 and 16 trade places, 24 stays.
struct PaletteIndexMapInit {
    PaletteIndexMapInit() {
        for (int i = 0; i < 256; ++i) {
            int b3 = i >> 3 & 1, b4 = i >> 4 & 1;
            palette_index_map[i] = static_cast<uint8_t>((i & ~0x18) | b3 << 4 | b4 << 3);
        }
    }
};

} // namespace

uint8_t palette_index_map[256];
static PaletteIndexMapInit sPaletteIndexMapInit;

// Works through a copy because entries trade places. The palette must hold 256 entries of 32 bits.
// The swap is its own inverse, so doing it twice gives back the original.
void eSwizzle8bitPalette(unsigned int *palette) {
    unsigned int copy[256];
    std::memcpy(copy, palette, sizeof(copy));
    for (int i = 0; i < 256; ++i)
        palette[palette_index_map[i]] = copy[i];
}

void eUnSwizzle8bitPalette(unsigned int *palette) {
    unsigned int copy[256];
    std::memcpy(copy, palette, sizeof(copy));
    for (int i = 0; i < 256; ++i)
        palette[i] = copy[palette_index_map[i]];
}

// Rearranges 8-bit pixels so that an upload as 32-bit pixels of half the width and height leaves
// them where the GS reads 8-bit ones. For even sizes the destination takes width x height bytes.
// Pixel (8, 0) goes to byte 2 of the first word; pixel (16, 0) lies in block 1, which starts at
// 32-bit pixel 8, and goes to byte 32.
void eSwizzle8bitTexture(int width, int height, const unsigned char *src, unsigned int *dest) {
    if (width <= 0 || height <= 0)
        return;
    const int tbw8 = computeTBW(width, 8);
    const int tbw32 = computeTBW(width / 2, 32);
    // Widths below 2 end here, before the division by tbw32.
    if (tbw32 <= 0)
        return;
    auto *out = reinterpret_cast<unsigned char *>(dest);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A page is 128 x 64 pixels at 8 bits and 64 x 32 at 32 bits, so the same page number
            // serves both layouts.
            int page = x / 128 + (y / 64) * (tbw8 / 2);
            int px = x % 128, py = y % 64;
            int block8 = Block8[8 * (py / 16) + px / 16];
            int by = py % 16, bx = px % 16;
            int column = by / 4, row = by % 4;
            int word8 = ColumnWord8[column % 2][16 * row + bx];
            int byte = ColumnByte8(row, bx);
            int block32 = Block32Inverse[block8];
            int word32 = ColumnWord32Inverse[word8];
            // The mask stands for page modulo tbw32, so tbw32 has to be a power of two.
            int x32 = (word32 % 8) + 8 * (block32 % 8) + 64 * (page & (tbw32 - 1));
            int y32 = 32 * (page / tbw32) + word32 / 8 + 2 * column + 8 * (block32 / 8);
            out[4 * (y32 * (width / 2) + x32) + byte] = src[y * width + x];
        }
    }
}

bool eIsWidescreen() {
    const UserProfile *profile = UserProfile::spUserProfiles[0];
    return profile && profile->mOptionsSettings.TheVideoSettings.WideScreen;
}

// ---- Download packets on the chains

void AttachImageDataPacket(eDmaChain *chain, void *image_data, unsigned int vram_address, unsigned int qwsize,
                           unsigned int psm, unsigned int tbw, unsigned int width, unsigned int height,
                           int eop) {
    // Without frame memory the upload is left out and the caller is not told.
    auto *packet = static_cast<uint64_t *>(FrameMalloc(kImagePacketBytes));
    if (!packet)
        return;
    BuildImageDataPacket(packet, image_data, vram_address, qwsize, psm, tbw, width, height, eop);
    chain->Add(packet, packet + 16);
}

// Sends palette and image to fixed block addresses, 0 meaning that part is not wanted. None of
// these packets sets EOP, so the GIF packet stays open and what follows on the chain has to end
// it.
void rAttachTextureDownloadPacket(eDmaChain *chain, TextureInfo *texture,
                                  unsigned short image_download_address,
                                  unsigned short palette_download_address) {
    const TextureInfoPlatInfo *p = texture ? texture->GetPlatInfo() : nullptr;
    if (!p)
        return;
    if (palette_download_address != 0 && texture->PaletteData.get() && texture->PaletteSize > 0) {
        bool big = texture->NumPaletteEntries == 256;
        AttachImageDataPacket(chain, texture->PaletteData.get(), palette_download_address,
                              static_cast<unsigned int>(texture->PaletteSize) / 16,
                              static_cast<uint8_t>(p->ClutPixelStorageMode), 1, big ? 16 : 8, big ? 16 : 2,
                              0);
    }
    if (image_download_address == 0 || !texture->ImageData.get() || texture->NumMipMapLevels < 1)
        return;
    uint8_t *data = texture->ImageData.get();
    for (int i = 0; i < texture->NumMipMapLevels && i < 7; ++i) {
        unsigned int size = static_cast<unsigned int>(texture->BaseImageSize) >> (2 * i);
        const TexturePlatImageInfo &l = p->ImageInfos[i];
        unsigned int dest = image_download_address + static_cast<uint16_t>(l.TBP);
        if (l.IsSwizzled) {
            unsigned int hw = static_cast<unsigned int>(l.Width) / 2,
                         hh = static_cast<unsigned int>(l.Height) / 2;
            AttachImageDataPacket(chain, data, dest, size / 16,
                                  texture->ImageCompressionType == TEXCOMP_4BIT ? 2 : 0, (hw + 63) / 64, hw,
                                  hh, 0);
        } else {
            AttachImageDataPacket(chain, data, dest, size / 16, static_cast<uint8_t>(p->PixelStorageMode),
                                  static_cast<uint8_t>(l.TBW), static_cast<uint16_t>(l.Width),
                                  static_cast<uint16_t>(l.Height), 0);
        }
        data += size;
    }
}

int AttachTextureEnvDirect(eDmaChain *chain, TextureInfo *texture, int TCC) {
    uint64_t *context = CreateTextureContext(texture, TCC);
    if (!context)
        return 0;
    auto *tags = static_cast<sDmaSrcTag *>(FrameMalloc(32));
    if (!tags)
        return 0;
    // FLUSHE lets the running VU1 program finish before its texture data is replaced. The UNPACK
    // code takes 10 of the 11 quadwords to VU1 memory; the last is read as VIF codes and starts
    // the programs.
    tags[0].Set(11, eDMA_REF, Host::Dma::ToBus(context), VifCode(FLUSHE), 0x6C0A02BDu);
    tags[1].Set(0, eDMA_CNT, 0, VifCode(NOP), VifCode(NOP));
    chain->Add(tags, tags + 1);
    return 1;
}
