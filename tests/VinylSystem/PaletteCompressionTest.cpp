/*
 * Compresses 32-bit images to 8-bit indices and a palette, then checks how colours are grouped.
 * Colours fall into coarse cells by their upper bits; while the cells fit the palette each keeps
 * its own entry, and beyond that they are merged into the allowed number of classes. The buffers
 * start with filler values, so the tests can also tell which entries were left unwritten.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "VinylSystem/BitMap.hpp"
#include "VinylTestSupport.hpp"

using namespace VinylSystem;
using VinylTest::Color;
using VinylTest::Word;

namespace {

// Four bits each of blue, red and green plus two of alpha make a 14-bit cell number, with alpha
// weighing most and blue least.
int Key(ColorPlat c) {
    return (c.b >> 4) | ((c.r >> 4) << 4) | ((c.g >> 4) << 8) | ((c.a >> 6) << 12);
}

// Runs the compression while being constructed and keeps the results beside the input.
struct Compressed {
    std::vector<unsigned int> pixels;
    std::vector<unsigned char> image;
    std::vector<unsigned int> palette;
    bool ok = false;

    Compressed(std::vector<unsigned int> px, int w, int h, int maxColors,
               int worksize = kCompressWorkspaceSize)
        : pixels(std::move(px)), image(static_cast<size_t>(w) * h, 0xEE), palette(256, 0xABABABABu) {
        BitMap32 b;
        b.Initialize(w, h, pixels.data(), w);
        // The work buffer has the full size even when a smaller worksize is passed, so a short
        // size can be tested without overrunning memory.
        std::vector<uint8_t> work(static_cast<size_t>(kCompressWorkspaceSize));
        ok = b.CompressTo8Bit(image.data(), palette.data(), maxColors, work.data(), worksize);
    }
};

} // namespace

TEST(PaletteCompression, FewColoursKeepTheirCellsInKeyOrder) {
    const ColorPlat a{240, 16, 0, 192}, b{5, 250, 17, 255}, c{0, 0, 0, 0};
    std::vector<unsigned int> px;
    for (int i = 0; i < 64; ++i)
        px.push_back(Word(i % 3 == 0 ? a : i % 3 == 1 ? b : c));
    Compressed out(px, 8, 8, 256);
    ASSERT_TRUE(out.ok);
    // Indices follow the cells' keys.
    std::vector<ColorPlat> byKey = {c, a, b};
    // The keys are 0 for c, 12784 for a and 16129 for b, so these become indices 0, 1 and 2.
    std::sort(byKey.begin(), byKey.end(), [](ColorPlat x, ColorPlat y) { return Key(x) < Key(y); });
    for (int i = 0; i < 3; ++i) {
        const ColorPlat base{static_cast<uint8_t>(byKey[i].r & 0xF0), static_cast<uint8_t>(byKey[i].g & 0xF0),
                             static_cast<uint8_t>(byKey[i].b & 0xF0),
                             static_cast<uint8_t>(byKey[i].a & 0xC0)};
        const ColorPlat p = Color(out.palette[i]);
        // The cell's lower bound is stretched to the full range: 240 * 1.0625 = 255 for a colour
        // channel and 192 * 1.328125 = 255 for alpha.
        EXPECT_EQ(p.r, static_cast<int>(base.r * 1.0625f)) << i;
        EXPECT_EQ(p.g, static_cast<int>(base.g * 1.0625f)) << i;
        EXPECT_EQ(p.b, static_cast<int>(base.b * 1.0625f)) << i;
        EXPECT_EQ(p.a, static_cast<int>(base.a * 1.328125f)) << i;
    }
    const int ia = static_cast<int>(
        std::find_if(byKey.begin(), byKey.end(), [&](ColorPlat x) { return Key(x) == Key(a); }) -
        byKey.begin());
    EXPECT_EQ(Color(out.palette[ia]).r, 255); // a's 240
    EXPECT_EQ(Color(out.palette[ia]).a, 255); // a's 192
    for (int i = 3; i < 256; ++i) {
        // Unused entries below maxColors are cleared to 0, replacing the filler.
        EXPECT_EQ(out.palette[i], 0u) << i;
    }
    for (int i = 0; i < 64; ++i) {
        const ColorPlat src = Color(px[i]);
        const int index = static_cast<int>(
            std::find_if(byKey.begin(), byKey.end(), [&](ColorPlat x) { return Key(x) == Key(src); }) -
            byKey.begin());
        EXPECT_EQ(out.image[i], index);
    }
}

TEST(PaletteCompression, ColoursOfOneCellShareAnIndex) {
    // The first two differ in the lower bits alone and share a cell. The third has another red
    // step, and the fourth has alpha 0x40, which falls in step 1 instead of 2.
    std::vector<unsigned int> px = {Word({0x30, 0x40, 0x50, 0x80}), Word({0x3F, 0x4F, 0x5F, 0xBF}),
                                    Word({0x20, 0x40, 0x50, 0x80}), Word({0x30, 0x40, 0x50, 0x40})};
    Compressed out(px, 2, 2, 256);
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.image[0], out.image[1]);
    EXPECT_NE(out.image[0], out.image[2]);
    EXPECT_NE(out.image[0], out.image[3]);
}

TEST(PaletteCompression, OneColourIntoOneEntry) {
    const ColorPlat c{100, 200, 37, 130};
    Compressed out(std::vector<unsigned int>(16, Word(c)), 4, 4, 1);
    ASSERT_TRUE(out.ok);
    const ColorPlat p = Color(out.palette[0]);
    // The entry comes from the cell, not the exact colour: red 100 is cut to 96 and stretched to
    // 102, and alpha 130 becomes 128 and then 170.
    EXPECT_EQ(p.r, static_cast<int>(96 * 1.0625f));
    EXPECT_EQ(p.g, static_cast<int>(192 * 1.0625f));
    EXPECT_EQ(p.b, static_cast<int>(32 * 1.0625f));
    EXPECT_EQ(p.a, static_cast<int>(128 * 1.328125f));
    for (unsigned char i : out.image) {
        EXPECT_EQ(i, 0);
    }
    // With maxColors 1 the palette is written up to entry 0, so the next one keeps its filler.
    EXPECT_EQ(out.palette[1], 0xABABABABu);
}

TEST(PaletteCompression, ManyCellsSplitIntoExactlyMaxColorsClasses) {
    for (int maxColors : {256, 17}) {
        SCOPED_TRACE(maxColors);
        std::vector<unsigned int> px;
        // Green wraps at i = 256, repeating earlier red and green pairs. Blue differs by two steps
        // modulo 5 between i and i - 256, so all 300 cells stay distinct.
        for (int i = 0; i < 300; ++i)
            px.push_back(Word({static_cast<uint8_t>((i % 16) * 16), static_cast<uint8_t>((i / 16) * 16),
                               static_cast<uint8_t>((i * 7 % 5) * 16), 255}));
        for (int i = 0; i < 60; ++i)
            px.push_back(px[static_cast<size_t>(i)]);
        std::set<int> cells;
        for (unsigned int p : px)
            cells.insert(Key(Color(p)));
        // There must be more cells than maxColors, or nothing would have to be merged.
        ASSERT_EQ(cells.size(), 300u);
        Compressed out(px, 36, 10, maxColors);
        ASSERT_TRUE(out.ok);
        std::set<int> classes(out.image.begin(), out.image.end());
        EXPECT_EQ(classes.size(), static_cast<size_t>(maxColors));
        // Together with the exact count, this means the indices run from 0 to maxColors - 1
        // without gaps.
        EXPECT_LT(*classes.rbegin(), maxColors);
        // Same cell, same index.
        for (size_t i = 0; i < 60; ++i) {
            EXPECT_EQ(out.image[i], out.image[300 + i]);
        }
    }
}

// A count outside 1 to 256 or a workspace one byte short is refused before anything is written, so
// both outputs keep their filler.
TEST(PaletteCompression, RefusesABadWorkspaceOrCount) {
    const std::vector<unsigned int> px(16, Word({1, 2, 3, 4}));
    for (int maxColors : {0, -3, 257}) {
        Compressed out(px, 4, 4, maxColors);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.image, std::vector<unsigned char>(16, 0xEE));
        EXPECT_EQ(out.palette, std::vector<unsigned int>(256, 0xABABABABu));
    }
    Compressed shortWork(px, 4, 4, 256, kCompressWorkspaceSize - 1);
    EXPECT_FALSE(shortWork.ok);
    EXPECT_EQ(shortWork.palette[0], 0xABABABABu);
    EXPECT_EQ(kCompressWorkspaceSize, 196608);
}
