// Textures on the drawing path: GS memory sizes, context blocks, image
// transfers, active textures and the 8-bit swizzles.

#include "Host/dma/Bus.hpp"
#include "Host/gs/LocalMemory.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eImmediateE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Nokra/bStringHash.hpp"
#include "RenderDataSupport.hpp"
#include "tools/lib/CarGen.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace RenderData;

// Sizes are the bytes up to the last block an image touches, not width times height. In the 72 x
// 32 case the first 64 columns fill a page of 8,192 bytes. The other 8 columns are one block wide
// and four high, and in the page's arrangement those are blocks 0, 2, 8 and 10, so 11 blocks of
// the second page are needed.
TEST(VramSize, PagesBlocksAndBufferWidths) {
    struct Case {
        int w, h, bits, bytes;
    } cases[] = {
        {64, 32, 32, 8192},
        {8, 8, 32, 256},
        {16, 8, 32, 512},
        {0, 16, 32, 0},
        {16, 8, 16, 256},
        {16, 16, 16, 512},
        {64, 64, 16, 8192},
        {128, 64, 8, 8192},
        {32, 16, 4, 256},
        {256, 256, 32, 262144},
        {72, 32, 32, 8192 + 256 * 11},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetPS2VramSize(c.w, c.h, c.bits), c.bytes) << c.w << "x" << c.h << "x" << c.bits;
    // The buffer width counts units of 64 pixels, but pages of 8-bit and 4-bit images are 128
    // pixels wide, so their width is rounded up to an even number: 130 pixels need 3 units and get
    // 4.
    EXPECT_EQ(computeTBW(100, 8), 2);
    EXPECT_EQ(computeTBW(100, 32), 2);
    EXPECT_EQ(computeTBW(130, 4), 4);
    EXPECT_EQ(computeTBW(64, 16), 1);
    EXPECT_EQ(&GetPS2VramInfo(4), &PS2VramInfoPSMT4);
    EXPECT_EQ(&GetPS2VramInfo(8), &PS2VramInfoPSMT8);
    EXPECT_EQ(&GetPS2VramInfo(16), &PS2VramInfoPSMCT16);
    // A 24-bit pixel occupies a 32-bit word in GS memory, so it shares the 32-bit layout.
    EXPECT_EQ(&GetPS2VramInfo(24), &PS2VramInfoPSMCT32);
}

// The block tables are the GS's own arrangement: the last block of every
// page-filling image is 31 and every position holds a distinct block.
TEST(VramSize, BlockTablesMatchTheGsArrangement) {
    // Thirty-two entries that mark all 32 flags can hold no duplicate, so each table is a
    // permutation of the page's blocks.
    for (const PS2VramInfo *v : {&PS2VramInfoPSMCT32, &PS2VramInfoPSMCT16}) {
        std::vector<bool> seen(32);
        for (int b : v->BlockNumbers)
            seen[static_cast<size_t>(b)] = true;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 32);
    }
    const Host::Gs::PsmLayout &ct32 = Host::Gs::LayoutOf(Host::Gs::PSMCT32);
    const Host::Gs::PsmLayout &ct16 = Host::Gs::LayoutOf(Host::Gs::PSMCT16);
    // Tables are indexed by position, row by row. A page has 8 x 4 blocks of 8 x 8 pixels at 32
    // bits, and 4 x 8 blocks of 16 x 8 pixels at 16 bits. For i = 9 that gives pixel (8, 8) in the
    // first layout and (16, 16) in the second. Dividing by the 64 or 128 pixels of a block turns
    // the unit address into a block number.
    for (int i = 0; i < 32; ++i) {
        // Units of the block's first pixel, in blocks of the page.
        int x32 = (i % 8) * 8, y32 = (i / 8) * 8;
        EXPECT_EQ(static_cast<int>(Host::Gs::UnitAddress(ct32, 0, 1, x32, y32) / 64),
                  PS2VramInfoPSMCT32.BlockNumbers[i]);
        int x16 = (i % 4) * 16, y16 = (i / 4) * 8;
        EXPECT_EQ(static_cast<int>(Host::Gs::UnitAddress(ct16, 0, 1, x16, y16) / 128),
                  PS2VramInfoPSMCT16.BlockNumbers[i]);
    }
}

// The swizzle swaps entries 8 to 15 with 16 to 23 in every group of 32, the order in which the GS
// reads a 256-entry palette. The swap is its own inverse. Multiplying by 0x01010101 puts the index
// in all four bytes, so a misplaced entry shows where it came from.
TEST(Swizzle, PaletteRoundTripAndPlaces) {
    unsigned int palette[256], original[256];
    for (unsigned int i = 0; i < 256; ++i)
        palette[i] = original[i] = i * 0x01010101u;
    eSwizzle8bitPalette(palette);
    // These indices lie in the first or last eight of their group of 32 and stay put: 39 is 32 + 7
    // and 56 is 32 + 24.
    for (int i : {0, 7, 24, 39, 56, 255})
        EXPECT_EQ(palette[i], original[i]) << i;
    for (int i = 8; i < 16; ++i) {
        EXPECT_EQ(palette[i + 8], original[i]);
        EXPECT_EQ(palette[i], original[i + 8]);
        // The second group behaves alike: for i = 8, entry 48 receives the original entry 40.
        EXPECT_EQ(palette[i + 32 + 8], original[i + 32]);
    }
    eUnSwizzle8bitPalette(palette);
    EXPECT_EQ(std::memcmp(palette, original, sizeof(palette)), 0);
}

// Uploaded as a 32-bit image half as wide, the swizzled image reads back as
// the 8-bit texture it came from.
TEST(Swizzle, EightBitImageUploadedAs32BitReadsBackAs8Bit) {
    auto gs = std::make_unique<Host::Gs::LocalMemory>();
    for (auto [w, h] : {std::pair{128, 64}, std::pair{256, 128}, std::pair{128, 128}, std::pair{256, 64}}) {
        gs->Clear();
        std::vector<uint8_t> src(static_cast<size_t>(w * h));
        // The second term changes the pattern every 128 pixels. Without it i * 37 repeats after
        // 256 pixels, so all rows of a 256-wide image would be equal and swapped rows would go
        // unnoticed.
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = static_cast<uint8_t>(i * 37 + (i >> 7) * 11);
        // One word holds four 8-bit pixels. The fill value makes words that the swizzle fails to
        // write likely to show up as wrong pixels.
        std::vector<unsigned int> dest(static_cast<size_t>(w * h / 4), 0xDEADBEEFu);
        eSwizzle8bitTexture(w, h, src.data(), dest.data());
        const auto &ct32 = Host::Gs::LayoutOf(Host::Gs::PSMCT32);
        const auto &t8 = Host::Gs::LayoutOf(Host::Gs::PSMT8);
        // Half the width and half the height at four times the pixel size keep the byte count: 128
        // x 64 bytes become 64 x 32 words, 8,192 bytes either way.
        const int w32 = w / 2, h32 = h / 2;
        const uint32_t bw32 = static_cast<uint32_t>(computeTBW(w32, 32));
        for (int y = 0; y < h32; ++y)
            for (int x = 0; x < w32; ++x)
                gs->Write(ct32, 64, bw32, x, y, dest[static_cast<size_t>(y * w32 + x)]);
        const uint32_t bw8 = static_cast<uint32_t>(computeTBW(w, 8));
        // Mismatches are counted so that a broken swizzle gives one failure for each size instead
        // of thousands.
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrong += gs->Read(t8, 64, bw8, x, y) != src[static_cast<size_t>(y * w + x)];
        EXPECT_EQ(wrong, 0) << w << "x" << h;
    }
    // With a width of zero the source may be null and the destination is left alone.
    unsigned int untouched = 7;
    eSwizzle8bitTexture(0, 16, nullptr, &untouched);
    EXPECT_EQ(untouched, 7u);
}

// Loads one 8-bit texture with a palette and one 32-bit texture for each test, so changes that a
// test makes to their fields end with its bundle. The active textures are deleted before the
// bundle because they point at its records.
struct TextureContext : ::testing::Test {
    void SetUp() override {
        StartRenderer();
        eInitActiveTextures();
        TexturePackSource pack;
        pack.Name = "CTXPACK";
        pack.Filename = "CTXPACK.BIN";
        pack.Textures.push_back(Texture8("CTX_PAL", 64, 32, 3));
        pack.Textures.push_back(Texture32("CTX_RGBA", 32, 16, 9));
        bundle = std::make_unique<Bundle>(PackBytes(pack));
        ASSERT_TRUE(bundle->Load());
        pal = GetTextureInfo(bStringHash("CTX_PAL"), 0, 0);
        rgba = GetTextureInfo(bStringHash("CTX_RGBA"), 0, 0);
        ASSERT_NE(pal, nullptr);
        ASSERT_NE(rgba, nullptr);
        eAllocateFrameMallocBuffers(64 * 1024, 0);
    }
    void TearDown() override {
        eDeleteActiveTextures(&SolidTextureList);
        eDeleteActiveTextures(&AlphaTextureList);
        bundle.reset();
        eFreeFrameMallocBuffers();
    }
    std::unique_ptr<Bundle> bundle;
    TextureInfo *pal = nullptr, *rgba = nullptr;
};

TEST_F(TextureContext, BlockHoldsTheTexturesRegisters) {
    // The addresses are set by hand, since building a context needs no download. Distinct values
    // in the other fields make a misplaced bit visible in the packed registers.
    TextureInfoPlatInfo *p = pal->GetPlatInfo();
    p->ImageVramAddress = 0x1200;
    p->PaletteVramAddress = 0x1FC0;
    p->MMag = 1, p->MMin = 5, p->MipMapL = 2, p->MipMapK = -16;
    p->AlphaBits = 0x44, p->AlphaFix = 0x40;
    p->ImageInfos[1].TBP = 0x20, p->ImageInfos[1].TBW = 1;
    p->ImageInfos[4].TBP = 0x30, p->ImageInfos[4].TBW = 1;
    pal->NumMipMapLevels = 3;
    pal->TilableUV = 1;
    pal->ScaleS = 512, pal->ScaleT = 128;
    pal->ClassNameHash = 0x754F4DE0u;
    pal->ApplyAlphaSorting = 1;
    uint64_t q[22];
    BuildTextureContext(q, pal, 0);
    // The GIF tag announces six register writes in A+D form, so each even word from q[2] to q[12]
    // is a value and the odd word after it the register number.
    EXPECT_EQ(q[0], 0x1000000000008006ull);
    EXPECT_EQ(q[1], 14u);
    uint64_t tex0 = 0x1200 | uint64_t(p->ImageInfos[0].TBW) << 14 | uint64_t(p->PixelStorageMode) << 20 |
                    uint64_t(pal->ShiftWidth) << 26 | uint64_t(pal->ShiftHeight) << 30 |
                    uint64_t(p->TextureFx) << 35 | 0x1FC0ull << 37 | uint64_t(p->ClutPixelStorageMode) << 51 |
                    0x4000000000000000ull;
    EXPECT_EQ(q[2], tex0);
    EXPECT_EQ(q[3], 6u);
    // TEX1: three levels give a highest level of 2 in bits 2 to 4, then come MMag, MMin and L. K
    // is a signed 12-bit field from bit 32, so -16 becomes 0xFF0.
    EXPECT_EQ(q[4], 2ull << 2 | 1ull << 5 | 5ull << 6 | 2ull << 19 | 0xFF0ull << 32);
    EXPECT_EQ(q[5], 20u);
    EXPECT_EQ(q[6], 0x44ull | 0x40ull << 32);
    EXPECT_EQ(q[7], 66u);
    // Mip level addresses are stored relative to the image: 0x1200 + 0x20 = 0x1220. The mask keeps
    // the 14-bit address and the 6-bit width of the first level in each register, which is level 1
    // here and level 4 in q[10].
    EXPECT_EQ(q[8] & 0xFFFFF, 0x1220ull | 1ull << 14);
    EXPECT_EQ(q[9], 52u);
    EXPECT_EQ(q[10] & 0xFFFFF, 0x1230ull | 1ull << 14);
    EXPECT_EQ(q[11], 54u);
    EXPECT_EQ(q[12], 4u); // tiled in s, clamped in t
    EXPECT_EQ(q[13], 8u);
    EXPECT_EQ(q[14], 0u);
    // Scales are fixed point with 256 as one, so 512 becomes 2.0 and 128 becomes 0.5.
    EXPECT_EQ(q[16], uint64_t(0x40000000u) | uint64_t(0x3F000000u) << 32); // 2.0, 0.5
    EXPECT_EQ(q[17], uint64_t(0x3F000000u) | uint64_t(0x40000000u) << 32);
    EXPECT_EQ(q[18], 1ull << 32);
    EXPECT_EQ(q[19], 1ull | 1ull << 32);
    EXPECT_EQ(q[20], 0u);
    EXPECT_EQ(q[21], 0x14000012ull | 0x14000004ull << 32);
    // The TCC argument is the TCC bit.
    BuildTextureContext(q, pal, 1);
    EXPECT_EQ(q[2], tex0 | 1ull << 34);
}

TEST_F(TextureContext, OffsetScrollAndOneBlockPerFrame) {
    rgba->ScrollType = 3;
    rgba->OffsetS = 512, rgba->OffsetT = -256;
    eActiveTexture *at = eCreateActiveTexture(rgba);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(eCreateActiveTexture(rgba), at);
    EXPECT_EQ(SolidTextureList.GetHead(), at);
    uint64_t *a = CreateTextureContext(rgba, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(CreateTextureContext(rgba, 1), a);
    // Offsets are negated and divided by 1,024: 512 gives -0.5 and -256 gives 0.25.
    EXPECT_EQ(a[14], uint64_t(0xBF000000u) | uint64_t(0x3E800000u) << 32); // -0.5, 0.25
    // Without frame memory: null, nothing kept.
    delete at;
    // Deleting the active texture clears the pointer to it, and the context it kept goes too. The
    // next call therefore has to allocate, which fails while the frame buffer is full.
    EXPECT_EQ(rgba->GetPlatInfo()->pActiveTexture.get(), nullptr);
    uint8_t *saved = CurrentBufferPos;
    CurrentBufferPos = CurrentBufferEnd;
    EXPECT_EQ(CreateTextureContext(rgba, 1), nullptr);
    CurrentBufferPos = saved;
}

// An active texture's list on a target is made once and kept; no texture,
// or a number past the targets, has none.
TEST_F(TextureContext, ActiveTextureListsByTargetNumber) {
    eActiveTexture *at = eCreateActiveTexture(rgba);
    ASSERT_NE(at, nullptr);
    eDmaDataList *list = eGetTextureList(at, NUM_RENDER_TARGETS - 1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(at->pDmaDataList[NUM_RENDER_TARGETS - 1], list);
    EXPECT_EQ(eGetTextureList(at, NUM_RENDER_TARGETS - 1), list);
    for (int id : {-1, int(NUM_RENDER_TARGETS), int(NUM_RENDER_TARGETS) + 7}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(eGetTextureList(at, id), nullptr);
    }
    // The cast gives the null a definite pointer type for the call.
    EXPECT_EQ(eGetTextureList(static_cast<eActiveTexture *>(nullptr), 0), nullptr);
    // Only the last target was asked for with a valid number, so the other slots must still be
    // null. The refused numbers must not have filled one either.
    for (int id = 0; id < NUM_RENDER_TARGETS - 1; ++id)
        EXPECT_EQ(at->pDmaDataList[id], nullptr);
    eDeleteActiveTextures(&SolidTextureList);
}

TEST_F(TextureContext, ActiveTexturesGoToTheirListsAndRunOut) {
    pal->ApplyAlphaSorting = 1;
    eActiveTexture *a = eCreateActiveTexture(pal);
    eActiveTexture *s = eCreateActiveTexture(rgba);
    EXPECT_EQ(AlphaTextureList.GetHead(), a);
    EXPECT_EQ(SolidTextureList.GetHead(), s);
    EXPECT_EQ(a->pTextureInfo, pal);
    EXPECT_EQ(a->pPreviousDmaData, nullptr);
    for (eDmaDataList *l : a->pDmaDataList)
        EXPECT_EQ(l, nullptr);
    eDeleteActiveTextures(&AlphaTextureList);
    EXPECT_EQ(pal->GetPlatInfo()->pActiveTexture.get(), nullptr);
    EXPECT_TRUE(AlphaTextureList.IsEmpty());

    // Fill the pool; a texture without a slot is refused, once per frame
    // (a new one: other tests may have run out in the last).
    eSwapFrameMallocBuffers();
    std::vector<void *> taken;
    while (void *slot = bOMalloc(ActiveTextureSlotPool))
        taken.push_back(slot);
    // One slot is still held by rgba's active texture. The slot of pal came back to the pool when
    // the alpha list was deleted.
    EXPECT_EQ(taken.size(), static_cast<size_t>(kActiveTextureSlots - 1));
    testing::internal::CaptureStderr();
    EXPECT_EQ(eCreateActiveTexture(pal), nullptr);
    EXPECT_EQ(eCreateActiveTexture(pal), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("all 400 active textures"), std::string::npos);
    // The first and the last match are at the same place, so two refusals in one frame printed the
    // message once.
    EXPECT_EQ(err.find("all 400 active textures"), err.rfind("all 400 active textures"));
    // The pool is shared by all tests, so the slots taken directly are returned here.
    for (void *slot : taken)
        bFree(ActiveTextureSlotPool, slot);
}

TEST_F(TextureContext, ImagePacketIsATransferOfThePixelsInPlace) {
    uint64_t q[20] = {};
    uint8_t *pixels = pal->ImageData.get();
    // The same buffer is built twice, so the second pass also shows that the VIF codes of the
    // first are overwritten. Path 3 data does not go through VIF1 and needs no DIRECT, hence the
    // zero codes.
    for (int p3 : {1, 0}) {
        Path3TextureTransferEnabled = p3;
        BuildImageDataPacket(q, pixels, 0x2345, 128, 19, 2, 64, 32, 1);
        EXPECT_EQ(q[0], 6u | 1ull << 28);
        EXPECT_EQ(q[1], 0x10000000ull | uint64_t(p3 ? 0u : 0x50000006u) << 32);
        EXPECT_EQ(q[2], 0x1000000000000004ull);
        EXPECT_EQ(q[3], 14u);
        // The value joins block 0x2345, width 2 and format 19, which is PSMT8.
        EXPECT_EQ(q[4], 0x2345ull << 32 | 2ull << 48 | 19ull << 56);
        EXPECT_EQ(q[5], 80u);
        EXPECT_EQ(q[6], 0u);
        EXPECT_EQ(q[8], 64u | 32ull << 32);
        EXPECT_EQ(q[9], 82u);
        EXPECT_EQ(q[10], 0u);
        EXPECT_EQ(q[11], 83u);
        // 64 x 32 pixels of one byte are 2,048 bytes, or 128 quadwords. Bit 15 is EOP, and bit 59
        // selects IMAGE mode, in which raw data follows the GIF tag.
        EXPECT_EQ(q[12], 128u | 1ull << 15 | 1ull << 59);
        // The pixels are not copied into the packet: a REF tag gives their bus address, so they
        // must stay in place until the DMA has read them.
        EXPECT_EQ(q[14], 128u | 3ull << 28 | uint64_t(Host::Dma::ToBus(pixels)) << 32);
        EXPECT_EQ(q[15], uint64_t(p3 ? 0u : 0x50000080u) << 32);
        // An empty NEXT tag ends the packet, and the next packet is linked through its address.
        EXPECT_EQ(q[16], 2ull << 28);
    }
    Path3TextureTransferEnabled = 1;
}

TEST_F(TextureContext, Tex0OfAbsentTextureIsZero) {
    EXPECT_EQ(GetTex0(nullptr, 1, 2), 0u);
    uint64_t t = GetTex0(rgba, 0x100, 0);
    // The low 14 bits are the image's block address, bit 34 is TCC and the top three bits are the
    // palette load control.
    EXPECT_EQ(t & 0x3FFF, 0x100u);
    EXPECT_EQ(t >> 34 & 1, 1u);
    EXPECT_EQ(t >> 61, 2u);
}

} // namespace

namespace {

// Returns the tag that a NEXT tag points to, with the bus address turned back into a host pointer.
const sDmaSrcTag *Follow(const sDmaSrcTag &tag) {
    return reinterpret_cast<const sDmaSrcTag *>(Host::Dma::FromBus(tag.addr(), 16));
}

TEST_F(TextureContext, EnvironmentIsTheContextUnpackedTo701) {
    ASSERT_NE(eCreateActiveTexture(rgba), nullptr);
    eDmaChain chain;
    chain.Init();
    ASSERT_EQ(AttachTextureEnvDirect(&chain, rgba, 1), 1);
    const sDmaSrcTag *t = Follow(chain.BeginingDmaTag);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->id(), unsigned(eDMA_REF));
    EXPECT_EQ(t->qwc(), 11u);
    // The context is referenced, not copied: asking again in the same frame returns the block that
    // the tag points to, 11 quadwords or 176 bytes.
    EXPECT_EQ(Host::Dma::FromBus(t->addr(), 176), reinterpret_cast<uint8_t *>(CreateTextureContext(rgba, 1)));
    EXPECT_EQ(t->Vif[0], 0x10000000u);
    // This is UNPACK V4-32 of 10 quadwords to address 0x2BD, which is 701. The REF carries 11, so
    // VIF1 reads the last one as codes: two NOPs, then the two MSCALs that
    // BlockHoldsTheTexturesRegisters finds in q[21].
    EXPECT_EQ(t->Vif[1], 0x6C0A02BDu);
    // The chain ends on an empty CNT tag directly behind the REF, ready for the next append.
    EXPECT_EQ(chain.CurrentDmaTag, t + 1);
    EXPECT_EQ(t[1].id(), unsigned(eDMA_CNT));
    EXPECT_EQ(t[1].qwc(), 0u);
    // No frame memory: nothing appended.
    eDmaChain other;
    other.Init();
    CurrentBufferPos = CurrentBufferEnd;
    EXPECT_EQ(AttachTextureEnvDirect(&other, pal, 1), 0);
    EXPECT_EQ(other.CurrentDmaTag, &other.BeginingDmaTag);
}

TEST_F(TextureContext, StaticDownloadSendsPaletteThenImage) {
    // A palette of 256 entries is sent as 16 x 16 pixels in 64 quadwords, one of 16 entries as 8 x
    // 2 pixels in 4 quadwords.
    for (int entries : {256, 16}) {
        pal->NumPaletteEntries = static_cast<int16_t>(entries);
        pal->PaletteSize = entries * 4;
        eDmaChain chain;
        chain.Init();
        rAttachTextureDownloadPacket(&chain, pal, 0x400, 0x3F00);
        const auto *palette = reinterpret_cast<const uint64_t *>(Follow(chain.BeginingDmaTag));
        ASSERT_NE(palette, nullptr);
        EXPECT_EQ(palette[4], 0x3F00ull << 32 | 1ull << 48 |
                                  uint64_t(uint8_t(pal->GetPlatInfo()->ClutPixelStorageMode)) << 56);
        EXPECT_EQ(palette[8], entries == 256 ? (16u | 16ull << 32) : (8u | 2ull << 32));
        EXPECT_EQ(palette[12] & 0x7FFF, uint64_t(entries * 4 / 16));
        // Each packet is 16 words up to its closing NEXT tag: a tag, twelve words of setup and the
        // REF tag. Following that NEXT tag leads from the palette to the image.
        const auto *image =
            reinterpret_cast<const uint64_t *>(Follow(*reinterpret_cast<const sDmaSrcTag *>(palette + 16)));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image[4] >> 32 & 0x3FFF, 0x400u + uint16_t(pal->GetPlatInfo()->ImageInfos[0].TBP));
        EXPECT_EQ(image[8], 64u | 32ull << 32);
        EXPECT_EQ(image[12] & 0x7FFF, uint64_t(pal->BaseImageSize / 16));
        EXPECT_EQ(image[14] >> 32, Host::Dma::ToBus(pal->ImageData.get()));
        // The closing tag of the image packet is the chain's current tag, so whatever is attached
        // later follows the image.
        EXPECT_EQ(reinterpret_cast<const uint64_t *>(chain.CurrentDmaTag), image + 16);
    }
}

} // namespace

namespace {

// The sample disc's 8-bit skins, once the compositor writes a picture into
// one in the GS's layout, reach GS memory by their download packet as that
// picture read as the texture.
TEST(SampleSkins, EightBitSkinsDownloadAsThePictureTheCompositorWrote) {
    StartRenderer();
    TexturePackSource pack;
    pack.Name = "SKINPACK";
    pack.Filename = "SKINPACK.BIN";
    // The list returned by SkinTextures lives until the loop ends, so the two wanted entries can
    // be moved out of it.
    for (TextureSource &t : CarGen::SkinTextures(256))
        if (t.Name == "DUMMY_SKIN1" || t.Name == "DUMMY_SKIN_LITE1")
            pack.Textures.push_back(std::move(t));
    ASSERT_EQ(pack.Textures.size(), 2u);
    Bundle bundle(PackBytes(pack));
    ASSERT_TRUE(bundle.Load());
    eAllocateFrameMallocBuffers(64 * 1024, 0);
    auto gs = std::make_unique<Host::Gs::LocalMemory>();
    for (const char *name : {"DUMMY_SKIN1", "DUMMY_SKIN_LITE1"}) {
        SCOPED_TRACE(name);
        TextureInfo *skin = GetTextureInfo(bStringHash(name), 0, 0);
        ASSERT_NE(skin, nullptr);
        ASSERT_EQ(skin->ImageCompressionType, 8);
        const int w = skin->Width, h = skin->Height;
        std::vector<uint8_t> picture(static_cast<size_t>(w * h));
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = static_cast<uint8_t>(i * 37 + (i >> 7) * 11);
        // The swizzled picture replaces the skin's pixels in place, and the download packet then
        // refers to this same memory.
        eSwizzle8bitTexture(w, h, picture.data(), reinterpret_cast<unsigned int *>(skin->ImageData.get()));
        eDmaChain chain;
        chain.Init();
        // With a palette address of 0 the first packet on the chain is the image, not a palette as
        // in the test above.
        rAttachTextureDownloadPacket(&chain, skin, 0x400, 0);
        const auto *q = reinterpret_cast<const uint64_t *>(Follow(chain.BeginingDmaTag));
        ASSERT_NE(q, nullptr);
        // The transfer as the GS takes it: BITBLTBUF, TRXREG, then the data.
        const uint32_t dbp = q[4] >> 32 & 0x3FFF, dbw = q[4] >> 48 & 0x3F, dpsm = q[4] >> 56 & 0x3F;
        const uint32_t tw = q[8] & 0xFFF, th = q[8] >> 32 & 0xFFF;
        const auto *ref = reinterpret_cast<const sDmaSrcTag *>(q + 14);
        const uint8_t *data = Host::Dma::FromBus(ref->addr(), 16);
        ASSERT_NE(data, nullptr);
        // The skin may travel as 32-bit pixels at half the width and height or directly as 8-bit
        // pixels. The check below holds for both, because the number of bytes is the same.
        ASSERT_TRUE(dpsm == Host::Gs::PSMCT32 || dpsm == Host::Gs::PSMT8) << dpsm;
        const uint32_t bytes = dpsm == Host::Gs::PSMCT32 ? 4 : 1;
        ASSERT_EQ(uint64_t(tw) * th * bytes, static_cast<uint64_t>(skin->BaseImageSize));
        gs->Clear();
        const auto &layout = Host::Gs::LayoutOf(dpsm);
        for (uint32_t y = 0; y < th; ++y)
            for (uint32_t x = 0; x < tw; ++x) {
                // Starting from zero leaves the upper bytes clear when only one byte is copied.
                uint32_t v = 0;
                std::memcpy(&v, data + (y * tw + x) * bytes, bytes);
                gs->Write(layout, dbp, dbw, x, y, v);
            }
        const auto &t8 = Host::Gs::LayoutOf(Host::Gs::PSMT8);
        // Reading back uses the buffer width stored for the texture, not that of the transfer,
        // since drawing takes its TEX0 width from ImageInfos[0].
        const uint32_t tbw = static_cast<uint8_t>(skin->GetPlatInfo()->ImageInfos[0].TBW);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrong += gs->Read(t8, 0x400, tbw, static_cast<uint32_t>(x), static_cast<uint32_t>(y)) !=
                         picture[static_cast<size_t>(y * w + x)];
        EXPECT_EQ(wrong, 0);
    }
    eFreeFrameMallocBuffers();
}

} // namespace
