// Small scenes sent to the GS as GIF packets, each compared with its
// picture in scenes/ and at chosen pixels with values computed here.

#include "GsTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Host::Gs;
using namespace GsTest;

constexpr uint32_t kClutBlock = 8000;
constexpr uint32_t kTextureBlock = 6000;

uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

uint32_t Channel(uint32_t c, int i) {
    return (c >> (i * 8)) & 0xFF;
}

// The position of CLUT entry i in the 16 x 16 CLUT image: bits 3 and 4 of
// the entry exchanged.
uint32_t ClutPosition(uint32_t i) {
    uint32_t b3 = (i >> 3) & 1, b4 = (i >> 4) & 1;
    return (i & ~0x18u) | b3 << 4 | b4 << 3;
}

// A sprite of one colour from (x0, y0) to (x1, y1), pixel units.
Packet Sprite(double x0, double y0, double x1, double y1, uint32_t colour, uint32_t prim = PRIM_SPRITE) {
    Packet p;
    p.Ad({{REG_PRIM, prim},
          {REG_RGBAQ, Rgbaq(Channel(colour, 0), Channel(colour, 1), Channel(colour, 2), Channel(colour, 3))},
          {REG_XYZ2, Xyz(x0, y0)},
          {REG_XYZ2, Xyz(x1, y1)}});
    return p;
}

TEST(GsScene, SpriteFillCoversPixelsWhoseCornerLiesInside) {
    StartScene(32, 32);
    Fill(32, 32, Rgba(0, 0, 40, 0x80));
    SendPath2(Sprite(4.5, 3.0, 20.25, 11.5, Rgba(200, 30, 30, 0x80)));
    // Corners given the other way round, moved by the drawing offset.
    Packet offset;
    offset.Ad({{REG_XYOFFSET_1, uint64_t(100 * 16) | uint64_t(100 * 16) << 32}});
    SendPath2(offset);
    SendPath2(Sprite(130.0, 130.0, 122.0625, 114.9375, Rgba(30, 200, 30, 0x80)));
    std::vector<uint32_t> frame = ReadFrame(32, 32);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            bool red = x >= 5 && x <= 20 && y >= 3 && y <= 11;
            bool green = x >= 23 && x <= 29 && y >= 15 && y <= 29;
            uint32_t want = green ? Rgba(30, 200, 30, 0x80)
                            : red ? Rgba(200, 30, 30, 0x80)
                                  : Rgba(0, 0, 40, 0x80);
            ASSERT_EQ(frame[y * 32 + x], want) << x << "," << y;
        }
    EXPECT_EQ(CompareWithScene("sprite_fill", 32, 32, frame), "");
}

TEST(GsScene, GouraudTriangleFollowsThePlaneAndTheTopLeftRule) {
    StartScene(32, 32);
    Fill(32, 32, 0);
    Packet p;
    p.Ad({{REG_PRIM, PRIM_TRIANGLE | 8},
          {REG_RGBAQ, Rgbaq(255, 0, 0, 0x80)},
          {REG_XYZ2, Xyz(2, 2)},
          {REG_RGBAQ, Rgbaq(0, 255, 0, 0x80)},
          {REG_XYZ2, Xyz(29.5, 7.25)},
          {REG_RGBAQ, Rgbaq(0, 0, 255, 0x80)},
          {REG_XYZ2, Xyz(9, 29)}});
    SendPath2(p);
    // A flat triangle with corners on pixel centres: edges at exact samples.
    Packet flat;
    flat.Ad({{REG_PRIM, PRIM_TRIANGLE},
             {REG_RGBAQ, Rgbaq(10, 10, 10, 0x80)},
             {REG_XYZ2, Xyz(20, 20)},
             {REG_XYZ2, Xyz(30, 20)},
             {REG_RGBAQ, Rgbaq(250, 250, 0, 0x80)},
             {REG_XYZ2, Xyz(20, 30)}});
    SendPath2(flat);
    std::vector<uint32_t> frame = ReadFrame(32, 32);
    // Plane of each colour channel over the first triangle.
    double x0 = 2, y0 = 2, x1 = 29.5, y1 = 7.25, x2 = 9, y2 = 29;
    double det = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    auto plane = [&](double a0, double a1, double a2, double x, double y) {
        double dx = ((a1 - a0) * (y2 - y0) - (a2 - a0) * (y1 - y0)) / det;
        double dy = ((a2 - a0) * (x1 - x0) - (a1 - a0) * (x2 - x0)) / det;
        return a0 + dx * (x - x0) + dy * (y - y0);
    };
    for (auto [x, y] : {std::pair{10, 10}, std::pair{6, 4}, std::pair{20, 9}, std::pair{9, 24}}) {
        uint32_t c = frame[y * 32 + x];
        EXPECT_NEAR(double(Channel(c, 0)), std::floor(plane(255, 0, 0, x, y)), 1.0) << x << "," << y;
        EXPECT_NEAR(double(Channel(c, 1)), std::floor(plane(0, 255, 0, x, y)), 1.0) << x << "," << y;
        EXPECT_NEAR(double(Channel(c, 2)), std::floor(plane(0, 0, 255, x, y)), 1.0) << x << "," << y;
    }
    EXPECT_EQ(frame[1 * 32 + 10], 0u); // above the top vertex
    // Flat shading takes the last vertex; the top and left edges are in,
    // the slanted right edge is not where a sample lies on it.
    uint32_t flatColour = Rgba(250, 250, 0, 0x80);
    EXPECT_EQ(frame[20 * 32 + 20], flatColour);
    EXPECT_EQ(frame[20 * 32 + 29], flatColour);
    EXPECT_EQ(frame[29 * 32 + 20], flatColour);
    EXPECT_EQ(frame[25 * 32 + 25], 0u); // on the slanted edge x + y = 50
    EXPECT_EQ(frame[25 * 32 + 24], flatColour);
    EXPECT_EQ(frame[20 * 32 + 30], 0u);
    EXPECT_EQ(frame[19 * 32 + 22], 0u);
    EXPECT_EQ(CompareWithScene("gouraud_triangle", 32, 32, frame), "");
}

// A 16 x 16 8-bit texture whose texel (x, y) is (x * 16 + y) & 0xFF and a
// CLUT whose entry i is a colour made from i, uploaded as the GS expects.
void UploadIndexedTexture(bool clut16) {
    uint8_t texels[256];
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            texels[y * 16 + x] = static_cast<uint8_t>(x * 16 + y);
    UploadImage(PSMT8, kTextureBlock, 2, 0, 0, 16, 16, texels, sizeof(texels));
    if (!clut16) {
        uint32_t clut[256];
        for (uint32_t i = 0; i < 256; ++i)
            clut[ClutPosition(i)] = Rgba(i, 255 - i, (i * 7) & 0xFF, 0x80);
        UploadImage(PSMCT32, kClutBlock, 1, 0, 0, 16, 16, clut, sizeof(clut));
    } else {
        uint16_t clut[256];
        for (uint32_t i = 0; i < 256; ++i)
            clut[ClutPosition(i)] = static_cast<uint16_t>((i & 31) | ((i >> 3) & 31) << 5 |
                                                          (31 - (i & 31)) << 10 | (i & 1) << 15);
        UploadImage(PSMCT16, kClutBlock, 1, 0, 0, 16, 16, clut, sizeof(clut));
    }
}

TEST(GsScene, ClutTexturedStripSamplesTexelsAtTheirPlaces) {
    StartScene(32, 32);
    Fill(32, 32, 0);
    UploadIndexedTexture(false);
    Packet p;
    p.Ad({{REG_TEX0_1, Tex0(kTextureBlock, 2, PSMT8, 4, 4, 1, 1, kClutBlock, PSMCT32, 0, 0, 1)},
          {REG_TEX1_1, 0},
          {REG_CLAMP_1, 0},
          {REG_PRIM, PRIM_TRISTRIP | 16 | 256},
          {REG_RGBAQ, Rgbaq(128, 128, 128, 0x80)},
          {REG_UV, Uv(0, 0)},
          {REG_XYZ2, Xyz(0, 0)},
          {REG_UV, Uv(16, 0)},
          {REG_XYZ2, Xyz(32, 0)},
          {REG_UV, Uv(0, 16)},
          {REG_XYZ2, Xyz(0, 32)},
          {REG_UV, Uv(16, 16)},
          {REG_XYZ2, Xyz(32, 32)}});
    SendPath2(p);
    std::vector<uint32_t> frame = ReadFrame(32, 32);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            uint32_t i = ((x / 2) * 16 + y / 2) & 0xFF;
            ASSERT_EQ(frame[y * 32 + x], Rgba(i, 255 - i, (i * 7) & 0xFF, 0x80)) << x << "," << y;
        }
    EXPECT_EQ(CompareWithScene("clut_strip", 32, 32, frame), "");
}

TEST(GsScene, SixteenBitClutGoesThroughTexa) {
    StartScene(16, 16);
    Fill(16, 16, 0);
    UploadIndexedTexture(true);
    Packet p;
    p.Ad({{REG_TEXA, 0x40 | 0x70ull << 32},
          {REG_TEX0_1, Tex0(kTextureBlock, 2, PSMT8, 4, 4, 1, 1, kClutBlock, PSMCT16, 0, 0, 1)},
          {REG_PRIM, PRIM_SPRITE | 16 | 256},
          {REG_UV, Uv(0, 0)},
          {REG_XYZ2, Xyz(0, 0)},
          {REG_UV, Uv(16, 16)},
          {REG_XYZ2, Xyz(16, 16)}});
    SendPath2(p);
    for (uint32_t y = 0; y < 16; y += 3)
        for (uint32_t x = 0; x < 16; x += 5) {
            uint32_t i = (x * 16 + y) & 0xFF;
            uint32_t r = (i & 31) << 3, g = ((i >> 3) & 31) << 3, b = (31 - (i & 31)) << 3;
            uint32_t a = (i & 1) ? 0x70 : 0x40;
            EXPECT_EQ(Pixel(x, y), Rgba(r, g, b, a)) << x << "," << y;
        }
}

TEST(GsScene, BilinearFilterBlendsTheFourNearestTexels) {
    StartScene(16, 16);
    Fill(16, 16, 0);
    uint32_t texels[4] = {Rgba(0, 0, 0, 0x80), Rgba(255, 0, 0, 0x80), Rgba(0, 255, 0, 0x80),
                          Rgba(255, 255, 255, 0x80)};
    UploadImage(PSMCT32, kTextureBlock, 1, 0, 0, 2, 2, texels, sizeof(texels));
    Packet p;
    p.Ad({{REG_TEX0_1, Tex0(kTextureBlock, 1, PSMCT32, 1, 1, 1, 1)},
          {REG_TEX1_1, 1 << 5 | 1 << 6}, // linear both ways
          {REG_CLAMP_1, 1 | 1 << 2},     // clamp
          {REG_PRIM, PRIM_SPRITE | 16 | 256},
          {REG_UV, Uv(0, 0)},
          {REG_XYZ2, Xyz(0, 0)},
          {REG_UV, Uv(2, 2)},
          {REG_XYZ2, Xyz(16, 16)}});
    SendPath2(p);
    std::vector<uint32_t> frame = ReadFrame(16, 16);
    // Pixel x samples u = x / 8: texel centres at u 0.5 and 1.5 (x 4, 12)
    // give the texels themselves; x 8 is halfway.
    EXPECT_EQ(frame[4 * 16 + 4], texels[0]);
    EXPECT_EQ(frame[4 * 16 + 12], texels[1]);
    EXPECT_EQ(frame[12 * 16 + 4], texels[2]);
    EXPECT_EQ(frame[12 * 16 + 12], texels[3]);
    EXPECT_EQ(frame[4 * 16 + 8], Rgba(127, 0, 0, 0x80));
    EXPECT_EQ(frame[8 * 16 + 8], Rgba(127, 127, 63, 0x80));
    // Clamped outside the centres.
    EXPECT_EQ(frame[0], texels[0]);
    EXPECT_EQ(frame[15 * 16 + 15], texels[3]);
    EXPECT_EQ(CompareWithScene("bilinear", 16, 16, frame), "");
}

} // namespace
