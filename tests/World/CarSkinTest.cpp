// The compositor's shared skin textures, its colour arithmetic and rim
// tinting on textures built in arena memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Lumivex/Texture.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/CarSkinManager.hpp"

namespace {

// Red goes in the lowest byte and alpha in the highest, so Pack(200, 17, 255, 90) is 0x5AFF11C8.
// Nothing is masked: a value above 255 would run into the next channel's bits.
uint32_t Pack(int r, int g, int b, int a) {
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
           static_cast<uint32_t>(a) << 24;
}
// Index 0 is red and 3 is alpha, the order Pack uses. The result is a signed int so that the tests
// can subtract two channels and get a negative difference.
int Channel(uint32_t c, int i) {
    return static_cast<int>(c >> (8 * i) & 0xFF);
}

// A texture whose image (and 256-entry palette when 8-bit) lies in the arena.
class ArenaTexture {
public:
    ArenaTexture(int w, int h, bool eightBit) {
        mInfo.Width = static_cast<int16_t>(w);
        mInfo.Height = static_cast<int16_t>(h);
        // Type 8 goes with one byte a pixel and a palette, type 0x20 with four bytes a pixel and
        // none. The byte count below follows the same choice, so the two must change together.
        mInfo.ImageCompressionType = eightBit ? 8 : 0x20;
        const int bytes = w * h * (eightBit ? 1 : 4);
        mImage = static_cast<uint8_t *>(bMalloc(bytes, 0));
        std::memset(mImage, 0, bytes);
        mInfo.ImageData.set(mImage);
        mInfo.BaseImageSize = bytes;
        if (eightBit) {
            mPalette = static_cast<uint32_t *>(bMalloc(1024, 0));
            std::memset(mPalette, 0, 1024);
            mInfo.PaletteData.set(reinterpret_cast<uint8_t *>(mPalette));
            mInfo.NumPaletteEntries = 256;
            mInfo.PaletteSize = 1024;
        }
    }
    // A 32-bit texture never allocates a palette, so its pointer is still null here.
    ~ArenaTexture() {
        bFree(mImage);
        if (mPalette)
            bFree(mPalette);
    }
    // The destructor frees both blocks, so a copy would free them a second time.
    ArenaTexture(const ArenaTexture &) = delete;
    ArenaTexture &operator=(const ArenaTexture &) = delete;
    TextureInfo *Info() { return &mInfo; }
    uint32_t *Pixels32() { return reinterpret_cast<uint32_t *>(mImage); }
    uint8_t *Pixels8() { return mImage; }
    // The palette in its editing (unswizzled) order.
    void SetPalette(const std::vector<uint32_t> &entries) {
        // Entries past the given ones become 0. The list may hold at most 256 colours, since the
        // block has room for no more.
        std::fill(mPalette, mPalette + 256, 0u);
        std::copy(entries.begin(), entries.end(), mPalette);
        eSwizzle8bitPalette(mPalette);
    }
    std::vector<uint32_t> Palette(size_t n = 256) {
        // The unswizzling runs on a copy, so the texture's own palette keeps its swizzled order
        // and can still be handed to the compositor.
        std::vector<uint32_t> p(mPalette, mPalette + 256);
        eUnSwizzle8bitPalette(p.data());
        p.resize(n);
        return p;
    }

private:
    TextureInfo mInfo{};
    uint8_t *mImage = nullptr;
    uint32_t *mPalette = nullptr;
};

TEST(CarSkin, FortySkinTexturesAreNamedSortedAndSharedByChecksum) {
    SkinAllocationManager skins;
    skins.Init();
    ASSERT_EQ(skins.m_NumSkins, 40);
    std::set<uint32_t> names;
    int types[3] = {};
    for (int i = 0; i < skins.m_NumSkins; ++i) {
        names.insert(skins.m_Skins[i].namehash);
        ++types[skins.m_Skins[i].type];
        if (i > 0) {
            // The strict comparison proves both the ascending order and that no two neighbours
            // share a hash.
            EXPECT_LT(skins.m_Skins[i - 1].namehash, skins.m_Skins[i].namehash);
        }
    }
    EXPECT_EQ(names.size(), 40u);
    EXPECT_EQ(types[eSAT_Normal], 8);
    EXPECT_EQ(types[eSAT_FE], 2);
    EXPECT_EQ(types[eSAT_LowRez], 30);
    for (const char *name : {"DUMMY_SKIN1", "DUMMY_SKIN8", "DUMMY_SKIN_FE2", "DUMMY_SKIN_LITE30"})
        EXPECT_NE(skins.Find(bStringHash(name)), nullptr) << name;
    EXPECT_EQ(skins.Find(bStringHash("DUMMY_SKIN9")), nullptr);

    // Eight normal skins, then none.
    std::set<uint32_t> taken;
    for (int i = 0; i < 8; ++i)
        taken.insert(skins.AllocateSkin(eSAT_Normal));
    EXPECT_EQ(taken.size(), 8u);
    EXPECT_EQ(taken.count(0), 0u);
    EXPECT_EQ(skins.AllocateSkin(eSAT_Normal), 0u);
    // The set is ordered, so this is the smallest hash taken; the check above has shown that it is
    // not the 0 returned on failure.
    const uint32_t built = *taken.begin();
    EXPECT_EQ(skins.Find(built)->type, static_cast<uint32_t>(eSAT_Normal));

    // A released skin keeps its checksum and is shared by an identical configuration.
    skins.UpdateChecksum(built, 0x1234);
    EXPECT_TRUE(skins.SkinChecksumMatch(built, 0x1234));
    skins.DeAllocateSkin(built);
    EXPECT_EQ(skins.Find(built)->allocated, 0u);
    // The other seven normal skins are still taken. The first call finds the released skin by its
    // checksum and raises its count from 0 to 1, the second shares it and makes the count 2.
    EXPECT_EQ(skins.AllocateSkinWithChecksum(eSAT_Normal, 0x1234), built);
    EXPECT_EQ(skins.AllocateSkinWithChecksum(eSAT_Normal, 0x1234), built);
    EXPECT_EQ(skins.Find(built)->allocated, 2u);
    EXPECT_EQ(skins.AllocateSkinWithChecksum(eSAT_LowRez, 0x1234), 0u) << "another type";
    skins.ResetChecksum(built);
    EXPECT_FALSE(skins.SkinChecksumMatch(built, 0x1234));
    // One call clears the count of 2, and a normal skin can be had again although none of the
    // other seven was released.
    skins.Reset();
    EXPECT_EQ(skins.Find(built)->allocated, 0u);
    EXPECT_NE(skins.AllocateSkin(eSAT_Normal), 0u);
}

TEST(CarSkin, ColourArithmetic) {
    EXPECT_EQ(ScaleColours(0x80FF40C0u, 0), 0u);
    const uint32_t c = Pack(200, 17, 255, 90);
    const uint32_t white = ScaleColours(c, 0xFFFFFFFFu);
    for (int i = 0; i < 4; ++i)
        EXPECT_LE(Channel(c, i) - Channel(white, i), 1) << "white changes only by truncation";
    EXPECT_NEAR(Channel(ScaleColours(Pack(255, 0, 0, 0), Pack(128, 0, 0, 0)), 0), 128, 1);

    const uint32_t colours[3] = {Pack(200, 200, 0, 200), Pack(100, 0, 255, 100), Pack(255, 255, 255, 255)};
    // The third weight lies below 1/255, about 0.0039. Blue shows that it is skipped: 0.5 * 255 =
    // 127.5 truncates to 127, while adding 0.003 * 255 would give 128.
    const float half[3] = {0.5f, 0.5f, 0.003f};
    const uint32_t mixed = GetBlendColour(colours, half, 3, false);
    EXPECT_EQ(Channel(mixed, 0), 150);
    EXPECT_EQ(Channel(mixed, 1), 100);
    EXPECT_EQ(Channel(mixed, 2), 127) << "a weight of 1/255 or less does not count";
    EXPECT_EQ(Channel(mixed, 3), 150);
    // With the flag set, alpha is the larger of 0.5 * 200 and 0.5 * 100, not their sum of 150.
    EXPECT_EQ(Channel(GetBlendColour(colours, half, 3, true), 3), 100) << "the largest weighted alpha";
    const float full[2] = {1.0f, 1.0f};
    // Red adds up to 200 + 100 = 300, which must stop at 255 and not wrap or spill into green.
    EXPECT_EQ(Channel(GetBlendColour(colours, full, 2, false), 0), 255) << "clamped";
    EXPECT_EQ(GetBlendColour(colours, full, 0, false), 0u);
}

TEST(CarSkin, Rims32AreTintedThroughTheMasksGreen) {
    ArenaTexture dest(4, 2, false), wheel(4, 2, false), mask(4, 2, false);
    for (int i = 0; i < 8; ++i) {
        wheel.Pixels32()[i] = Pack(40 * i, 255 - 20 * i, 128, 10 + i);
        // Only green differs between the halves. Red, blue and alpha are 255 everywhere, so a tint
        // steered by one of them would also change the left half.
        mask.Pixels32()[i] = Pack(255, i < 4 ? 0 : 255, 255, 255); // left half untouched
    }
    const uint32_t red = Pack(255, 0, 0, 255);
    ASSERT_TRUE(CompositeWheel32(dest.Info(), wheel.Info(), mask.Info(), red));
    for (int i = 0; i < 8; ++i) {
        const uint32_t w = wheel.Pixels32()[i], d = dest.Pixels32()[i];
        EXPECT_EQ(Channel(d, 3), Channel(w, 3)) << "the wheel's alpha";
        if (i < 4) {
            EXPECT_EQ(d, w) << i;
        } else {
            // Alpha is masked off because ScaleColours scales all four channels, while the rim
            // keeps the wheel's alpha.
            EXPECT_EQ(d & 0xFFFFFF, ScaleColours(w, red) & 0xFFFFFF) << i;
        }
    }
    // White (an empty paint slot) leaves the colours but for truncation.
    ASSERT_TRUE(CompositeWheel32(dest.Info(), wheel.Info(), mask.Info(), 0xFFFFFFFFu));
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(Channel(wheel.Pixels32()[i], c) - Channel(dest.Pixels32()[i], c), 1);
    // A 2 by 4 texture has the same eight pixels and 32 bytes as a 4 by 2 one, so only a
    // comparison of width and height can refuse it.
    ArenaTexture narrow(2, 4, false);
    EXPECT_FALSE(CompositeWheel32(dest.Info(), narrow.Info(), mask.Info(), red)) << "sizes differ";
    EXPECT_FALSE(CompositeWheel32(nullptr, wheel.Info(), mask.Info(), red));
    // The recorded size drops from 32 to 28 bytes while width and height still match. The block
    // itself stays as allocated.
    dest.Info()->BaseImageSize -= 4;
    EXPECT_FALSE(CompositeWheel32(dest.Info(), wheel.Info(), mask.Info(), red))
        << "an image short of its size";
}

// The result's palette is 16 rows of 16 colours, from the untinted wheel in row 0 to the full tint
// in row 15. A pixel's index is the mask's red with its low four bits cleared, plus the wheel's
// index.
TEST(CarSkin, Rims8BuildSixteenTintRowsAndPickOneByTheMasksRed) {
    ArenaTexture dest(4, 4, true), wheel(4, 4, true), mask(4, 4, true);
    std::vector<uint32_t> wheelColours, maskColours;
    for (int j = 0; j < 16; ++j)
        wheelColours.push_back(Pack(16 * j, 255, 255 - 16 * j, 200));
    for (int k = 0; k < 16; ++k)
        maskColours.push_back(Pack(17 * k | 0x0F, 0, 0, 0)); // low bits are dropped
    wheel.SetPalette(wheelColours);
    mask.SetPalette(maskColours);
    for (int i = 0; i < 16; ++i) {
        wheel.Pixels8()[i] = static_cast<uint8_t>(i);
        // The mask runs backwards, so row and column differ at every pixel and swapping them would
        // show.
        mask.Pixels8()[i] = static_cast<uint8_t>(15 - i);
    }
    const uint32_t blue = Pack(0, 0, 255, 255);
    ASSERT_TRUE(CompositeWheel8(dest.Info(), wheel.Info(), mask.Info(), blue));
    EXPECT_EQ(wheel.Palette(16), wheelColours) << "the wheel's palette is swizzled back";
    EXPECT_EQ(mask.Palette(16), maskColours);
    const std::vector<uint32_t> palette = dest.Palette();
    for (int j = 0; j < 16; ++j) {
        EXPECT_EQ(palette[j], wheelColours[j]) << "row 0: the wheel as it is";
        EXPECT_EQ(palette[240 + j] & 0xFFFFFF, ScaleColours(wheelColours[j], blue) & 0xFFFFFF) << "row 15";
        EXPECT_EQ(palette[128 + j] >> 24, 200u);
    }
    // For pixel 3 the mask's entry is 12 and its red 17 * 12 = 204, or 0xCC; clearing the low bits
    // leaves 192, and adding wheel index 3 gives 195.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dest.Pixels8()[i], ((17 * (15 - i)) & 0xF0) + i) << i;
    ArenaTexture plain(4, 4, false);
    EXPECT_FALSE(CompositeWheel8(dest.Info(), wheel.Info(), plain.Info(), blue))
        << "a mask without a palette";
}

} // namespace

namespace {

TEST(CarSkin, FillsAndCopiesByFormat) {
    const VinylSystem::ColorPlat c{200, 100, 50, 7};
    ArenaTexture t32(4, 4, false), t8(4, 4, true), other(4, 4, false);
    // Block-compressed: one 8-byte block per 16 pixels, the colour in 5:6:5.
    ArenaTexture blocks(4, 8, true);
    // The 32 bytes allocated for 4 by 8 pixels are more than enough for the two blocks, so the
    // texture is simply relabelled and its size set to 2 * 8 = 16.
    blocks.Info()->ImageCompressionType = 0x22;
    blocks.Info()->BaseImageSize = 16;
    // The constructor zeroes the image, so without these nines the later check for index 0 would
    // pass even if the fill never touched the pixels.
    std::memset(t8.Pixels8(), 9, 16);
    ASSERT_TRUE(FillTexture(t32.Info(), c));
    ASSERT_TRUE(FillTexture(t8.Info(), c));
    ASSERT_TRUE(FillTexture(blocks.Info(), c));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(t32.Pixels32()[i], Pack(200, 100, 50, 7));
        EXPECT_EQ(t8.Pixels8()[i], 0);
    }
    EXPECT_EQ(t8.Palette(1)[0], Pack(200, 100, 50, 7));
    // Integer division truncates each channel: 24, 24 and 6, which pack to 0xC306.
    const uint32_t c565 = static_cast<uint32_t>(200 * 31 / 255) << 11 |
                          static_cast<uint32_t>(100 * 63 / 255) << 5 | static_cast<uint32_t>(50 * 31 / 255);
    for (int b = 0; b < 2; ++b) {
        uint32_t words[2];
        std::memcpy(words, blocks.Pixels8() + 8 * b, 8);
        // Both 16-bit halves of the first word hold that same colour, giving 0xC306C306.
        EXPECT_EQ(words[0], c565 | c565 << 16) << b;
        EXPECT_EQ(words[1], 0xFFFFFFFFu) << b;
    }
    ASSERT_TRUE(CopyTexture(other.Info(), t32.Info()));
    EXPECT_EQ(other.Pixels32()[15], t32.Pixels32()[15]);
    EXPECT_FALSE(CopyTexture(other.Info(), t8.Info())) << "formats differ";
    // Again 16 pixels and 64 bytes as in the target, so the refusal rests on the dimensions alone.
    ArenaTexture wide(8, 2, false);
    EXPECT_FALSE(CopyTexture(other.Info(), wide.Info())) << "sizes differ";
}

} // namespace
