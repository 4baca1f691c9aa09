/*
 * Composites colours onto small bitmaps, through coverage masks or float maps, and compares the
 * pixels with an integer blend worked out in the test itself. The masks are at least twice as wide
 * and high as the image, so a pixel has four mask bits, which a sampler filter turns into a weight
 * from 0 to 256. The usual order is to set mask bits, wrap the mask in a filter, composite over a
 * rectangle and read the pixels back, including those that must keep their old value. The last
 * tests check table lookup and the registration of pixel storage.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "VinylSystem/BitMap.hpp"
#include "VinylTestSupport.hpp"

using namespace VinylSystem;
using VinylTest::AlignedBuffer;
using VinylTest::Color;
using VinylTest::Floats;
using VinylTest::Mask;
using VinylTest::SetPixelBits;
using VinylTest::Word;

namespace {

// The bitmap points into the buffer held beside it, so the pixels can be used for as long as the
// Image lives.
struct Image {
    BitMap32 bitmap;
    AlignedBuffer buffer;
    Image(int w, int h, unsigned int fill = 0) : buffer(static_cast<size_t>(w) * h * 4u) {
        bitmap.Initialize(w, h, static_cast<unsigned int *>(buffer.data()), w);
        // The row stride passed to Initialize equals the width, so one flat loop reaches all
        // pixels without skipping padding.
        for (int i = 0; i < w * h; ++i)
            bitmap.m_Color[i] = fill;
    }
    ColorPlat at(int u, int v) const { return bitmap.GetPixel(u, v); }
};

constexpr ColorPlat kColour{200, 100, 50, 255};
constexpr ColorPlat kOld{10, 20, 30, 40};

// Weight 256 gives exactly c and weight 0 exactly o; the shift truncates in between. With w 128, c
// 200 and o 10 the sum is 26880, which gives 105.
int Mix(int w, int c, int o) {
    return (w * c + (256 - w) * o) >> 8;
}

} // namespace

TEST(BitMap32, SamplerTable) {
    // The code holds the four mask bits of one pixel. Box gives 64 for each set bit, so 14 (three
    // bits) gives 192. The "no" filter looks at bit 0 alone, so 14 gives nothing. Min needs all
    // four bits and max needs one.
    struct Case {
        const char *filter;
        unsigned code;
        int weight; // 256 covered, 0 untouched, else blended
    } cases[] = {
        {"box", 15, 256}, {"box", 0, 0},   {"box", 3, 128}, {"box", 8, 64},
        {"box", 14, 192}, {"no", 1, 256},  {"no", 14, 0},   {"min", 15, 256},
        {"min", 7, 0},    {"max", 4, 256}, {"max", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.filter << " " << c.code);
        Image img(8, 4, Word(kOld));
        Mask mask(16, 8);
        SetPixelBits(mask.map, 2, 1, c.code);
        Sampler4XAABoxFilter box(&mask.map);
        Sampler4XAANoFilter no(&mask.map);
        Sampler4XAAMinFilter min(&mask.map);
        Sampler4XAAMaxFilter max(&mask.map);
        // The first letter separates box and no; min and max share theirs, so the second letter
        // decides between them.
        ISamplerFilter *s = c.filter[0] == 'b'   ? static_cast<ISamplerFilter *>(&box)
                            : c.filter[0] == 'n' ? static_cast<ISamplerFilter *>(&no)
                            : c.filter[1] == 'i' ? static_cast<ISamplerFilter *>(&min)
                                                 : &max;
        RasterRect r{0, 0, 8, 4};
        img.bitmap.CompositeFill(s, kColour, &r, false);
        const ColorPlat p = img.at(2, 1);
        EXPECT_EQ(p.r, Mix(c.weight, kColour.r, kOld.r));
        EXPECT_EQ(p.g, Mix(c.weight, kColour.g, kOld.g));
        EXPECT_EQ(p.b, Mix(c.weight, kColour.b, kOld.b));
        EXPECT_EQ(p.a, Mix(c.weight, kColour.a, kOld.a));
        for (int v = 0; v < 4; ++v)
            for (int u = 0; u < 8; ++u)
                if (u != 2 || v != 1) {
                    EXPECT_EQ(Word(img.at(u, v)), Word(kOld));
                }
    }
    // The base class answers no kind, so nothing is drawn.
    ISamplerFilter none;
    Image img(8, 4, Word(kOld));
    RasterRect r{0, 0, 8, 4};
    img.bitmap.CompositeFill(&none, kColour, &r, false);
    EXPECT_EQ(Word(img.at(0, 0)), Word(kOld));
}

// The fill works on whole groups of four columns: 5 to 9 is widened to 4 to 12, with the end
// excluded. Coverage still decides within the group, so column 6, whose mask bits are clear, keeps
// the old colour. Rows are not widened.
TEST(BitMap32, BlendedFillWidensToGroupsOfFour) {
    Image img(16, 2, Word(kOld));
    Mask mask(32, 4);
    for (int u = 0; u < 16; ++u)
        if (u != 6)
            SetPixelBits(mask.map, u, 0, 15);
    RasterRect r{5, 0, 9, 1};
    Sampler4XAABoxFilter box(&mask.map);
    img.bitmap.CompositeFill(&box, kColour, &r, false);
    for (int u = 0; u < 16; ++u) {
        EXPECT_EQ(Word(img.at(u, 0)), u >= 4 && u < 12 && u != 6 ? Word(kColour) : Word(kOld)) << u;
    }
    EXPECT_EQ(Word(img.at(5, 1)), Word(kOld));
}

// With the last argument true, a pixel at column u is also drawn at width - 1 - u. Here column 10
// reappears at 511 - 10 = 501, although the rectangle covers just columns 8 to 11.
TEST(BitMap32, MirrorReflectsAboutTheImageCentre) {
    for (int which = 0; which < 2; ++which) {
        Image img(512, 4);
        Mask mask(1024, 8);
        SetPixelBits(mask.map, 10, 2, 15);
        RasterRect r{8, 2, 12, 3};
        Sampler4XAABoxFilter box(&mask.map);
        Sampler4XAAMaxFilter max(&mask.map);
        img.bitmap.CompositeFill(which ? static_cast<ISamplerFilter *>(&box) : &max, kColour, &r, true);
        for (int u = 0; u < 512; ++u) {
            EXPECT_EQ(Word(img.at(u, 2)), u == 10 || u == 501 ? Word(kColour) : 0u) << u;
        }
    }
}

TEST(BitMap32, WideningAndMirrorStayInsideTheImage) {
    // An image 6 wide whose buffer ends at its last pixel; the mask is wider.
    std::vector<unsigned int> pixels(6 * 2 + 2, 0xDEADBEEFu);
    BitMap32 img;
    // The bitmap starts one word into the vector, which leaves a guard word before the first pixel
    // and another after the last.
    img.Initialize(6, 2, pixels.data() + 1, 6);
    std::fill(pixels.begin() + 1, pixels.end() - 1, 0u);
    Mask mask(32, 4);
    for (int u = 0; u < 16; ++u)
        SetPixelBits(mask.map, u, 0, 15);
    // The right edge 7 already lies past the width of 6, and widening to groups of four would
    // reach column 8, so the composites have to clip to the image.
    RasterRect r{3, 0, 7, 1};
    Sampler4XAABoxFilter box(&mask.map);
    img.CompositeFill(&box, kColour, &r, true);
    GradientEffect g{};
    g.color0.color = kColour;
    g.color1.color = kOld;
    g.color1pos = 1.0f;
    g.alpha1pos = 1.0f;
    img.CompositeGradient(box, &g, &r, true);
    Floats f(6, 2);
    img.CompositeDistanceBlendedFill(&f.map, 0, 0, 3.0f, 1.0f, true, kColour, Sampler4XAAMinFilter(&mask.map),
                                     &r, true);
    img.CompositeFill(&f.map, kColour, 0, 0, &r, true);
    EXPECT_EQ(pixels.front(), 0xDEADBEEFu);
    EXPECT_EQ(pixels.back(), 0xDEADBEEFu);
    // The last column must still be drawn; clipping may not drop the partial group at the right
    // edge.
    EXPECT_NE(Word(img.GetPixel(5, 0)), 0u);
}

// The map value acts as the blend weight. 0.5 becomes 128, and 128 * 255 >> 8 is 127; 0.25 blends
// 100 and 200 to 125. At 0.09 the pixel keeps its old value, where a plain blend of 40 and 200
// would have moved it, so small weights count as nothing.
TEST(BitMap32, FloatMapFill) {
    struct Case {
        float a;
        unsigned char old, colour, expect;
    } cases[] = {{0.09f, 40, 200, 40}, {1.0f, 40, 200, 200}, {0.5f, 0, 255, 127}, {0.25f, 100, 200, 125}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a);
        Image img(4, 4, Word(ColorPlat{c.old, c.old, c.old, c.old}));
        Floats f(4, 4);
        f.at(2, 3) = c.a;
        RasterRect r{0, 0, 4, 4};
        // The map is read at the pixel displaced by (1, 2).
        img.bitmap.CompositeFill(&f.map, ColorPlat{c.colour, c.colour, c.colour, c.colour}, 1, 2, &r, false);
        EXPECT_EQ(img.at(1, 1).r, c.expect);
        EXPECT_EQ(img.at(1, 1).a, c.expect);
        // Pixel (2, 3) reads the map at (3, 5), below its last row, so the value stored at (2, 3)
        // does not affect it.
        EXPECT_EQ(img.at(2, 3).r, c.old);
        // Outside the map the weight is 0.
        EXPECT_EQ(img.at(3, 3).r, c.old);
    }
}

// The gradient spans the widened rectangle, not the one passed in: t runs over 20 columns from
// column 4, so column 14 has t = 0.5 and red 127. The mask covers the whole area, which leaves the
// gradient as the sole influence on the drawn pixels.
TEST(BitMap32, GradientAlongColumnsAndRows) {
    Mask mask(64, 32);
    for (int v = 0; v < 16; ++v)
        for (int u = 0; u < 32; ++u)
            SetPixelBits(mask.map, u, v, 15);
    GradientEffect g{};
    g.color0.color = ColorPlat{0, 0, 0, 0};
    g.color1.color = ColorPlat{255, 128, 64, 255};
    g.color1pos = 1.0f;
    g.alpha1pos = 1.0f;
    RasterRect r{5, 2, 21, 12}; // widened: columns 4 to 23
    {
        Image img(32, 16);
        g.angle = 0.0f;
        img.bitmap.CompositeGradient(Sampler4XAABoxFilter(&mask.map), &g, &r, false);
        EXPECT_EQ(Word(img.at(4, 2)), 0u);
        for (int u = 4; u < 24; ++u) {
            const float t = (u - 4) / 20.0f;
            EXPECT_EQ(img.at(u, 5).r, static_cast<int>((1.0f - t) * 0 + t * 255)) << u;
            for (int v = 2; v < 12; ++v) {
                EXPECT_EQ(Word(img.at(u, v)), Word(img.at(u, 2))) << u << "," << v;
            }
            if (u > 4) {
                // Red grows by 12.75 a column, so even after truncation neighbouring columns
                // differ.
                EXPECT_GT(img.at(u, 5).r, img.at(u - 1, 5).r);
            }
        }
        EXPECT_EQ(Word(img.at(24, 5)), 0u);
        EXPECT_EQ(Word(img.at(8, 1)), 0u);
    }
    {
        Image img(32, 16);
        g.angle = 90.0f;
        img.bitmap.CompositeGradient(Sampler4XAABoxFilter(&mask.map), &g, &r, false);
        for (int v = 2; v < 12; ++v) {
            for (int u = 4; u < 24; ++u) {
                EXPECT_EQ(Word(img.at(u, v)), Word(img.at(4, v))) << u << "," << v;
            }
            // From the bottom edge (t = 0) up to the top (t = 1).
            const float t = (12 - v) / 10.0f;
            EXPECT_EQ(img.at(10, v).r, static_cast<int>(t * 255)) << v;
        }
    }
    {
        // Equal positions make a step at that position.
        Image img(32, 16);
        g.angle = 0.0f;
        // Colour and alpha have separate stops, so both pairs must move for the whole pixel to
        // switch at once. Column 13 (t = 0.45) stays at the first colour and column 14 (t = 0.5)
        // takes the second.
        g.color0pos = g.color1pos = 0.5f;
        g.alpha0pos = g.alpha1pos = 0.5f;
        img.bitmap.CompositeGradient(Sampler4XAABoxFilter(&mask.map), &g, &r, false);
        for (int u = 4; u < 24; ++u) {
            EXPECT_EQ(Word(img.at(u, 5)), (u - 4) / 20.0f < 0.5f ? 0u : Word(g.color1.color)) << u;
        }
    }
}

TEST(BitMap32, DistanceBlendedFillWeights) {
    const float size = 6.0f, choke = 2.0f;
    const ColorPlat glow{255, 255, 255, 200};
    for (bool invert : {false, true}) {
        SCOPED_TRACE(invert);
        Image img(16, 16, Word(kOld));
        Mask mask(32, 32);
        Floats dist(16, 16);
        for (int v = 0; v < 16; ++v)
            for (int u = 0; u < 16; ++u) {
                // Column 15 lacks one mask bit, so the min filter does not cover it and its weight
                // is 0 at any distance.
                SetPixelBits(mask.map, u, v, u == 15 ? 7 : 15);
                dist.at(u, v) = (u + v) * 0.5f;
            }
        RasterRect r{0, 0, 16, 16};
        img.bitmap.CompositeDistanceBlendedFill(&dist.map, 0, 0, size, choke, invert, glow,
                                                Sampler4XAAMinFilter(&mask.map), &r, false);
        for (int v = 0; v < 16; ++v)
            for (int u = 0; u < 16; ++u) {
                // The model rises from 0 at the choke distance to 1 at size. With d = 4, a
                // distance of 2 gives 0, 4 gives (-4 + 16) / 16 = 0.75, and 6 or more is clamped
                // to 1.
                const double m = (u + v) * 0.5, d = size - choke;
                double x = ((m - size) * std::fabs(m - size) + d * d) / (d * d);
                x = std::min(1.0, std::max(0.0, x));
                const double alpha = 0.00392157 * glow.a;
                // Inversion subtracts from 1 after alpha is applied. At full distance the weight
                // is 200 normally and 55 inverted; at distance 0 it is 0 normally and 256
                // inverted.
                const int w = u == 15 ? 0 : static_cast<int>(256 * std::fabs((invert ? 1 : 0) - alpha * x));
                const ColorPlat p = img.at(u, v);
                EXPECT_EQ(p.r, Mix(w, glow.r, kOld.r)) << u << "," << v;
                EXPECT_EQ(p.a, Mix(w, glow.a, kOld.a)) << u << "," << v;
                if (!invert && m < size - d) {
                    EXPECT_EQ(Word(p), Word(kOld));
                }
                if (!invert && m >= size && u != 15) {
                    EXPECT_EQ(w, static_cast<int>(256 * alpha));
                }
            }
    }
}

// An indexed pixel cannot be blended, so any weight box coverage writes the full index 9, even for
// a single mask bit. The mirror of columns 1 and 2 in a width of 8 is 6 and 5.
TEST(BitMap8, FillsTheIndexAndIgnoresSoftComposites) {
    std::vector<unsigned char> pixels(8 * 4, 3);
    BitMap8 img;
    img.Initialize(8, 4, pixels.data(), 8, 9);
    Mask mask(16, 8);
    SetPixelBits(mask.map, 1, 1, 2);
    SetPixelBits(mask.map, 2, 1, 15);
    Sampler4XAABoxFilter box(&mask.map);
    Sampler4XAAMinFilter min(&mask.map);
    RasterRect r{0, 0, 8, 4};
    img.CompositeFill(&box, kColour, &r, true);
    EXPECT_EQ(pixels[1 * 8 + 1], 9);
    EXPECT_EQ(pixels[1 * 8 + 2], 9);
    EXPECT_EQ(pixels[1 * 8 + 5], 9);
    EXPECT_EQ(pixels[1 * 8 + 6], 9);
    EXPECT_EQ(pixels[1 * 8 + 3], 3);
    std::fill(pixels.begin(), pixels.end(), 3);
    img.CompositeFill(&min, kColour, &r, false);
    // The min filter needs all four bits, so the pixel with one bit set now keeps its 3.
    EXPECT_EQ(pixels[1 * 8 + 1], 3);
    EXPECT_EQ(pixels[1 * 8 + 2], 9);
    Floats f(8, 4);
    f.at(2, 1) = 1.0f;
    // The float fill, the gradient, the distance fill and SetPixel must all leave the indices as
    // they are, so one snapshot taken beforehand serves for the four calls.
    const std::vector<unsigned char> before = pixels;
    img.CompositeFill(&f.map, kColour, 0, 0, &r, false);
    GradientEffect g{};
    img.CompositeGradient(box, &g, &r, false);
    img.CompositeDistanceBlendedFill(&f.map, 0, 0, 1, 0, true, kColour, min, &r, false);
    img.SetPixel(0, 0, 7);
    EXPECT_EQ(pixels, before);
    img.Clear();
    EXPECT_EQ(pixels, std::vector<unsigned char>(32, 0));
}

namespace {

struct Entry {
    unsigned int key;
    int value;
};

// Keeps the arguments of the latest registration and allocates nothing; a second AddAllocation
// overwrites the first.
struct Recorder : IVinylSystemAllocator {
    void **address = nullptr;
    int size = 0, flags = 0;
    void AddAllocation(void **a, int s, int f) override { address = a, size = s, flags = f; }
    bool AllocateAll() override { return true; }
    void DeAllocateAll() override {}
};

} // namespace

// Keys must ascend as unsigned values: the last two have the top bit set and would sort first if
// compared as signed. The search starts at the second argument, so key 2 at index 0 is not found
// from 1.
TEST(VinylTables, FindInSortedTable) {
    Entry table[] = {{2, 0}, {5, 1}, {9, 2}, {0x80000000u, 3}, {0xFFFFFFF0u, 4}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(FindInSortedTable(table, 0, 5, table[i].key), &table[i]);
    }
    EXPECT_EQ(FindInSortedTable(table, 0, 5, 6u), nullptr);
    EXPECT_EQ(FindInSortedTable(table, 0, 5, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(FindInSortedTable(table, 1, 3, 2u), nullptr);
    // Equal or reversed bounds mean an empty range, which must return null without reading the
    // table.
    EXPECT_EQ(FindInSortedTable(static_cast<Entry *>(nullptr), 4, 4, 2u), nullptr);
    EXPECT_EQ(FindInSortedTable(static_cast<Entry *>(nullptr), 5, 1, 2u), nullptr);
}

TEST(VinylTables, AllocationsAreRegisteredWithTheirSizes) {
    Recorder rec;
    BitMap32 b32;
    b32.Initialize(16, 8, nullptr, 16);
    b32.AddAllocation(&rec);
    // The address of the pointer member is registered, not its value, which is still null here, so
    // an allocator can store the buffer there later.
    EXPECT_EQ(rec.address, reinterpret_cast<void **>(&b32.m_Color));
    EXPECT_EQ(rec.size, 16 * 8 * 4);
    EXPECT_EQ(rec.flags, 0x400);
    BitMap8 b8;
    b8.Initialize(16, 8, nullptr, 16, 0);
    b8.AddAllocation(&rec);
    EXPECT_EQ(rec.size, 16 * 8);
}
