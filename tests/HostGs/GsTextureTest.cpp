// Texturing: wrap modes, texture functions, 4-bit CLUTs and their loading,
// perspective coordinates; and the primitive kinds.

#include "GsTestSupport.hpp"
#include "Host/gs/Clut.hpp"
#include "Host/gs/TextureSampler.hpp"
#include "Nokra/bMemory.hpp"

#include <gtest/gtest.h>

#include <vector>

#include <algorithm>

namespace {

using namespace Host::Gs;
using namespace GsTest;

constexpr uint32_t kTexture = 6000, kClut = 8000;

uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

uint32_t Ch(uint32_t c, int i) {
    return (c >> (i * 8)) & 0xFF;
}

// An 8 x 8 CT32 texture: texel (x, y) = (x * 32, y * 32, 0, 0x40 + x).
uint32_t Texel8x8(uint32_t x, uint32_t y) {
    return Rgba(x * 32, y * 32, 0, 0x40 + x);
}

// The texture at a base (in 64-word blocks).
void UploadTexture8x8(uint32_t base = kTexture) {
    uint32_t t[64];
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            t[y * 8 + x] = Texel8x8(x, y);
    UploadImage(PSMCT32, base, 1, 0, 0, 8, 8, t, sizeof(t));
}

void TexturedSprite(uint64_t tex0, uint64_t clamp, double x0, double y0, double x1, double y1, double u0,
                    double v0, double u1, double v1, uint32_t colour = Rgba(128, 128, 128, 0x80)) {
    Packet p;
    p.Ad({{REG_TEX0_1, tex0},
          {REG_CLAMP_1, clamp},
          {REG_TEX1_1, 0},
          {REG_PRIM, PRIM_SPRITE | 16 | 256},
          {REG_RGBAQ, Rgbaq(Ch(colour, 0), Ch(colour, 1), Ch(colour, 2), Ch(colour, 3))},
          {REG_UV, Uv(u0, v0)},
          {REG_XYZ2, Xyz(x0, y0)},
          {REG_UV, Uv(u1, v1)},
          {REG_XYZ2, Xyz(x1, y1)}});
    SendPath2(p);
}

uint32_t Wrap(int32_t i, uint32_t mode, uint32_t size, uint32_t min, uint32_t max) {
    switch (mode) {
    case 0:
        return uint32_t(i) % size;
    case 1:
        return uint32_t(std::clamp<int32_t>(i, 0, int32_t(size) - 1));
    case 2:
        return uint32_t(std::clamp<int32_t>(i, int32_t(min), int32_t(max)));
    default:
        return (uint32_t(i) & min) | max;
    }
}

TEST(GsTexture, EveryClampModeOnASpriteWiderThanItsTexture) {
    StartScene(64, 64);
    Fill(64, 64, 0);
    UploadTexture8x8();
    struct Mode {
        uint32_t Wms, Wmt, MinU, MaxU, MinV, MaxV;
    } modes[] = {{0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {2, 2, 2, 5, 1, 6}, {3, 3, 3, 4, 5, 2}};
    // Each quadrant maps u, v from 0 to 32 over its 32 pixels: texel
    // centres fall on pixels.
    for (int q = 0; q < 4; ++q) {
        const Mode &m = modes[q];
        uint64_t clamp = m.Wms | m.Wmt << 2 | uint64_t(m.MinU) << 4 | uint64_t(m.MaxU) << 14 |
                         uint64_t(m.MinV) << 24 | uint64_t(m.MaxV) << 34;
        double x = (q % 2) * 32, y = (q / 2) * 32;
        TexturedSprite(Tex0(kTexture, 1, PSMCT32, 3, 3, 1, 1), clamp, x, y, x + 32, y + 32, 0, 0, 32, 32);
    }
    std::vector<uint32_t> frame = ReadFrame(64, 64);
    for (int q = 0; q < 4; ++q) {
        const Mode &m = modes[q];
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 32; ++x) {
                uint32_t tx = Wrap(int32_t(x), m.Wms, 8, m.MinU, m.MaxU);
                uint32_t ty = Wrap(int32_t(y), m.Wmt, 8, m.MinV, m.MaxV);
                uint32_t px = (q % 2) * 32 + x, py = (q / 2) * 32 + y;
                ASSERT_EQ(frame[py * 64 + px], Texel8x8(tx, ty))
                    << "mode " << q << " pixel " << x << "," << y;
            }
    }
    EXPECT_EQ(CompareWithScene("clamp_modes", 64, 64, frame), "");
}

TEST(GsTexture, TextureFunctionsWithAndWithoutTextureAlpha) {
    StartScene(32, 16);
    Fill(32, 16, 0);
    UploadTexture8x8();
    uint32_t fragment = Rgba(64, 200, 255, 0x30);
    for (uint32_t tfx = 0; tfx < 4; ++tfx)
        for (uint32_t tcc = 0; tcc < 2; ++tcc)
            TexturedSprite(Tex0(kTexture, 1, PSMCT32, 3, 3, tcc, tfx), 0, tfx * 8, tcc * 8, tfx * 8 + 8,
                           tcc * 8 + 8, 0, 0, 8, 8, fragment);
    for (uint32_t tfx = 0; tfx < 4; ++tfx)
        for (uint32_t tcc = 0; tcc < 2; ++tcc)
            for (uint32_t y = 0; y < 8; y += 3)
                for (uint32_t x = 0; x < 8; x += 2) {
                    uint32_t t = Texel8x8(x, y), want = 0;
                    uint32_t af = Ch(fragment, 3), at = Ch(t, 3);
                    for (int i = 0; i < 3; ++i) {
                        uint32_t ct = Ch(t, i), cf = Ch(fragment, i);
                        uint32_t c = tfx == 1 ? ct : std::min(255u, (ct * cf >> 7) + (tfx >= 2 ? af : 0));
                        want |= c << (i * 8);
                    }
                    uint32_t a = !tcc ? af
                                      : (tfx == 0 ? std::min(255u, at * af >> 7)
                                                  : (tfx == 2 ? std::min(255u, at + af) : at));
                    want |= a << 24;
                    EXPECT_EQ(Pixel(tfx * 8 + x, tcc * 8 + y, 1), want) << "TFX " << tfx << " TCC " << tcc;
                }
}

TEST(GsTexture, SixteenBitTexelsTakeTheirAlphaFromTexa) {
    // Whole rows of tiles: blacks with either alpha bit, white, and others.
    constexpr uint32_t kW = 32, kH = 16, kTa0 = 0x31, kTa1 = 0xC4;
    std::vector<uint16_t> t(kW * kH);
    uint32_t seed = 7;
    for (size_t i = 0; i < t.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        const uint16_t special[] = {0x0000, 0x8000, 0x7FFF, 0xFFFF, 0x0001, 0x8400};
        t[i] = i % 3 == 0 ? special[(seed >> 16) % 6] : static_cast<uint16_t>(seed >> 12);
    }
    for (uint32_t aem = 0; aem < 2; ++aem) {
        StartScene(kW, kH);
        Fill(kW, kH, 0);
        UploadImage(PSMCT16, kTexture, 1, 0, 0, kW, kH, t.data(), static_cast<uint32_t>(t.size() * 2));
        Packet p;
        p.Ad({{REG_TEXA, kTa0 | aem << 15 | uint64_t(kTa1) << 32}});
        SendPath2(p);
        TexturedSprite(Tex0(kTexture, 1, PSMCT16, 5, 4, 1, 1), 0, 0, 0, kW, kH, 0, 0, kW, kH);
        const std::vector<uint32_t> frame = ReadFrame(kW, kH);
        for (uint32_t i = 0; i < kW * kH; ++i) {
            const uint32_t v = t[i];
            uint32_t a = v & 0x8000 ? kTa1 : kTa0;
            if (aem && (v & 0x7FFF) == 0)
                a = 0;
            ASSERT_EQ(frame[i], Rgba((v & 31) << 3, (v >> 5 & 31) << 3, (v >> 10 & 31) << 3, a))
                << "AEM " << aem << " texel " << i % kW << "," << i / kW << " value " << v;
        }
    }
}

TEST(GsTexture, FourBitTexturesTakeTheirClutAtTheOffset) {
    StartScene(16, 8);
    Fill(16, 8, 0);
    // Two 16-entry CLUTs in one 8 x 2 image each, loaded at offsets 0 and 3.
    uint32_t clutA[16], clutB[16];
    for (uint32_t i = 0; i < 16; ++i) {
        clutA[i] = Rgba(i * 16, 0, 0, 0x80);
        clutB[i] = Rgba(0, i * 16, 0, 0x80);
    }
    UploadImage(PSMCT32, kClut, 1, 0, 0, 8, 2, clutA, sizeof(clutA));
    UploadImage(PSMCT32, kClut + 4, 1, 0, 0, 8, 2, clutB, sizeof(clutB));
    uint8_t texels[32]; // 8 x 8 nibbles, texel (x, y) = (x + y) & 15
    for (uint32_t i = 0; i < 64; i += 2) {
        uint32_t x = i % 8, y = i / 8;
        texels[i / 2] = static_cast<uint8_t>(((x + y) & 15) | (((x + 1 + y) & 15) << 4));
    }
    UploadImage(PSMT4, kTexture, 2, 0, 0, 8, 8, texels, sizeof(texels));
    Packet load;
    // CLD 1 loads each into the buffer at its CSA; the second draw uses CLD 0
    // (no load) and reads the entries loaded at CSA 3.
    load.Ad({{REG_TEX0_1, Tex0(kTexture, 2, PSMT4, 3, 3, 1, 1, kClut, PSMCT32, 0, 0, 1)},
             {REG_TEX0_1, Tex0(kTexture, 2, PSMT4, 3, 3, 1, 1, kClut + 4, PSMCT32, 0, 3, 1)}});
    SendPath2(load);
    TexturedSprite(Tex0(kTexture, 2, PSMT4, 3, 3, 1, 1, 0, PSMCT32, 0, 0, 0), 0, 0, 0, 8, 8, 0, 0, 8, 8);
    TexturedSprite(Tex0(kTexture, 2, PSMT4, 3, 3, 1, 1, 0, PSMCT32, 0, 3, 0), 0, 8, 0, 16, 8, 0, 0, 8, 8);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            EXPECT_EQ(Pixel(x, y), clutA[(x + y) & 15]) << x << "," << y;
            EXPECT_EQ(Pixel(8 + x, y), clutB[(x + y) & 15]) << x << "," << y;
        }
}

TEST(GsTexture, ClutLoadModesCompareTheBase) {
    StartScene(8, 8);
    uint32_t red[16], blue[16];
    for (uint32_t i = 0; i < 16; ++i) {
        red[i] = Rgba(255, 0, 0, 0x80);
        blue[i] = Rgba(0, 0, 255, 0x80);
    }
    UploadImage(PSMCT32, kClut, 1, 0, 0, 8, 2, red, sizeof(red));
    UploadImage(PSMCT32, kClut + 4, 1, 0, 0, 8, 2, blue, sizeof(blue));
    uint8_t zero[32] = {};
    UploadImage(PSMT4, kTexture, 2, 0, 0, 8, 8, zero, sizeof(zero));
    struct Step {
        uint32_t Cbp, Cld;
        uint32_t Want;
    } steps[] = {
        {kClut, 2, red[0]},      // load, CBP0 = red
        {kClut + 4, 0, red[0]},  // no load
        {kClut + 4, 4, blue[0]}, // CBP differs from CBP0: load
        {kClut, 5, red[0]},      // CBP differs from CBP1 (unset): load
        {kClut + 4, 4, red[0]},  // CBP equals CBP0 (blue): no load
        {kClut + 4, 1, blue[0]}, // always load
    };
    for (const Step &s : steps) {
        TexturedSprite(Tex0(kTexture, 2, PSMT4, 3, 3, 1, 1, s.Cbp, PSMCT32, 0, 0, s.Cld), 0, 0, 0, 8, 8, 0, 0,
                       8, 8);
        EXPECT_EQ(Pixel(3, 3), s.Want) << "CBP " << s.Cbp << " CLD " << s.Cld;
    }
    // TEX2 changes only the format and the CLUT fields.
    Packet tex2;
    tex2.Ad({{REG_TEX2_1, Tex0(0, 0, PSMT4, 0, 0, 0, 0, kClut, PSMCT32, 0, 0, 1)}});
    SendPath2(tex2);
    EXPECT_EQ(State().Context[0].Tex0 & 0x3FFF, kTexture);
    Packet draw;
    draw.Ad({{REG_PRIM, PRIM_SPRITE | 16 | 256},
             {REG_UV, Uv(0, 0)},
             {REG_XYZ2, Xyz(0, 0)},
             {REG_UV, Uv(8, 8)},
             {REG_XYZ2, Xyz(8, 8)}});
    SendPath2(draw);
    EXPECT_EQ(Pixel(3, 3), red[0]);
}

// CSM2 takes a CLUT of 16-bit entries from one line of a buffer (TEXCLUT:
// width, column offset in 16 pixels, row), for 8- and 4-bit textures.
TEST(GsTexture, ClutsFromOneLineOfABuffer) {
    constexpr uint32_t kCbw = 8, kCou = 3, kCov = 5, kTa0 = 0x10, kTa1 = 0x90;
    auto entry = [](uint32_t i) { return (i * 0x9E37u + 0x1234u) & 0xFFFFu; };
    auto colour = [&](uint32_t i) {
        const uint32_t v = entry(i);
        return Rgba((v & 31) << 3, ((v >> 5) & 31) << 3, ((v >> 10) & 31) << 3, (v & 0x8000) ? kTa1 : kTa0);
    };
    for (const bool eightBit : {true, false}) {
        StartScene(16, 16);
        Fill(16, 16, 0);
        // The line, with other values around it.
        std::vector<uint16_t> buffer(kCbw * 64 * 8);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < kCbw * 64; ++x) {
                const uint32_t i = x - kCou * 16;
                buffer[y * kCbw * 64 + x] = static_cast<uint16_t>(
                    y == kCov && x >= kCou * 16 && i < 256 ? entry(i) : (x * 7 + y * 131) & 0xFFFF);
            }
        UploadImage(PSMCT16, kClut, kCbw, 0, 0, kCbw * 64, 8, buffer.data(), buffer.size() * 2);
        const uint32_t psm = eightBit ? PSMT8 : PSMT4, mask = eightBit ? 255 : 15;
        // Texel (x, y) = 16 y + x, or its low 4 bits.
        std::vector<uint8_t> texels(eightBit ? 256 : 128);
        for (uint32_t i = 0; i < 256; ++i) {
            if (eightBit)
                texels[i] = static_cast<uint8_t>(i);
            else
                texels[i / 2] = static_cast<uint8_t>(texels[i / 2] | (i & 15) << ((i & 1) * 4));
        }
        UploadImage(psm, kTexture, 2, 0, 0, 16, 16, texels.data(), texels.size());
        Packet regs;
        regs.Ad({{REG_TEXCLUT, kCbw | kCou << 6 | kCov << 12}, {REG_TEXA, kTa0 | uint64_t(kTa1) << 32}});
        SendPath2(regs);
        TexturedSprite(Tex0(kTexture, 2, psm, 4, 4, 1, 1, kClut, PSMCT16, 1, 0, 1), 0, 0, 0, 16, 16, 0, 0, 16,
                       16);
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x)
                ASSERT_EQ(Pixel(x, y), colour((y * 16 + x) & mask))
                    << (eightBit ? "T8 " : "T4 ") << x << "," << y;
    }
}

TEST(GsTexture, PerspectiveCoordinatesDivideByQ) {
    StartScene(32, 32);
    Fill(32, 32, 0);
    UploadTexture8x8();
    // A quad whose right side is twice as far (Q halves): texel columns
    // narrow to the right.
    Packet p;
    auto vertex = [](Packet &p, double x, double y, float s, float t, float q) {
        p.Q.push_back(St(s * q, t * q));
        p.Q.push_back(REG_ST);
        p.Q.push_back(Rgbaq(128, 128, 128, 0x80, q));
        p.Q.push_back(REG_RGBAQ);
        p.Q.push_back(Xyz(x, y));
        p.Q.push_back(REG_XYZ2);
    };
    p.Tag(13, true, 1, 0xE);
    p.Raw(Tex0(kTexture, 1, PSMCT32, 3, 3, 1, 1), REG_TEX0_1);
    vertex(p, 0, 0, 0, 0, 1.0f);
    vertex(p, 32, 0, 1, 0, 0.5f);
    vertex(p, 0, 32, 0, 1, 1.0f);
    vertex(p, 32, 32, 1, 1, 0.5f);
    // PRIM goes first: move it in front of the vertices.
    Packet q;
    q.Ad({{REG_PRIM, PRIM_TRISTRIP | 16}, {REG_CLAMP_1, 1 | 1 << 2}, {REG_TEX1_1, 0}});
    SendPath2(q);
    SendPath2(p);
    for (uint32_t x = 0; x < 32; x += 3) {
        // s/q along the top edge: s q linear, q linear in screen space.
        double f = x / 32.0;
        double sq = 0.5 * f, qq = 1.0 - 0.5 * f;
        uint32_t tx = std::min(7u, uint32_t(sq / qq * 8));
        EXPECT_EQ(Ch(Pixel(x, 1), 0), tx * 32) << x;
    }
}

TEST(GsTexture, LinesStripsFansAndPoints) {
    StartScene(32, 32);
    Fill(32, 32, 0);
    uint32_t white = Rgba(255, 255, 255, 0x80);
    Packet p;
    p.Ad({{REG_PRIM, PRIM_LINE},
          {REG_RGBAQ, Rgbaq(255, 255, 255, 0x80)},
          {REG_XYZ2, Xyz(2, 2)},
          {REG_XYZ2, Xyz(12, 2)},
          {REG_PRIM, PRIM_LINESTRIP},
          {REG_XYZ2, Xyz(2, 5)},
          {REG_XYZ2, Xyz(2, 12)},
          {REG_XYZ2, Xyz(9, 19)},
          {REG_PRIM, PRIM_POINT},
          {REG_XYZ2, Xyz(30, 30)},
          {REG_PRIM, PRIM_TRIFAN},
          {REG_RGBAQ, Rgbaq(0, 255, 0, 0x80)},
          {REG_XYZ2, Xyz(24, 8)},
          {REG_XYZ2, Xyz(30, 8)},
          {REG_XYZ2, Xyz(24, 2)},
          {REG_XYZ2, Xyz(18, 8)}});
    SendPath2(p);
    // The first end of a line is drawn, the last is not.
    for (uint32_t x = 2; x < 12; ++x)
        EXPECT_EQ(Pixel(x, 2), white) << x;
    EXPECT_EQ(Pixel(12, 2), 0u);
    for (uint32_t y = 5; y < 12; ++y)
        EXPECT_EQ(Pixel(2, y), white) << y;
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(Pixel(2 + i, 12 + i), white) << i;
    EXPECT_EQ(Pixel(9, 19), 0u);
    EXPECT_EQ(Pixel(30, 30), white);
    // The fan's two triangles share its first vertex.
    EXPECT_EQ(Pixel(25, 6), Rgba(0, 255, 0, 0x80));
    EXPECT_EQ(Pixel(22, 6), Rgba(0, 255, 0, 0x80));
    EXPECT_EQ(Pixel(24, 9), 0u);
    // XYZ3 adds a vertex without drawing.
    Packet skip;
    skip.Ad({{REG_PRIM, PRIM_SPRITE},
             {REG_XYZ3, Xyz(0, 20)},
             {REG_XYZ2, Xyz(4, 24)},
             {REG_XYZ3, Xyz(10, 20)},
             {REG_XYZ3, Xyz(14, 24)}});
    SendPath2(skip);
    EXPECT_EQ(Pixel(1, 21), Rgba(0, 255, 0, 0x80));
    EXPECT_EQ(Pixel(11, 21), 0u);
    EXPECT_EQ(CompareWithScene("primitives", 32, 32, ReadFrame(32, 32)), "");
}

TEST(GsTexture, AttributesFromPrmodeScissorAndScanMask) {
    StartScene(16, 16);
    Fill(16, 16, Rgba(0, 0, 0, 0x80));
    Packet p;
    // PRMODECONT 0: blending (from PRMODE) although PRIM says none.
    p.Ad({{REG_PRMODECONT, 0},
          {REG_PRMODE, 64},
          {REG_ALPHA_1, Alpha(0, 2, 2, 1, 0x40)},
          {REG_SCISSOR_1, Scissor(2, 9, 3, 12)},
          {REG_SCANMSK, 2}});
    SendPath2(p);
    Packet s;
    s.Ad({{REG_PRIM, PRIM_SPRITE},
          {REG_RGBAQ, Rgbaq(200, 0, 0, 0x80)},
          {REG_XYZ2, Xyz(0, 0)},
          {REG_XYZ2, Xyz(16, 16)}});
    SendPath2(s);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            bool drawn = x >= 2 && x <= 9 && y >= 3 && y <= 12 && (y & 1);
            EXPECT_EQ(Pixel(x, y), drawn ? Rgba(100, 0, 0, 0x80) : Rgba(0, 0, 0, 0x80)) << x << "," << y;
        }
}

TEST(GsTexture, FogBlendsTowardsTheFogColour) {
    StartScene(8, 8);
    Packet p;
    p.Ad({{REG_FOGCOL, 0x204080},
          {REG_PRIM, PRIM_SPRITE | 32},
          {REG_RGBAQ, Rgbaq(200, 100, 0, 0x80)},
          {REG_XYZF2, Xyz(0, 0) | 0x40ull << 56},
          {REG_XYZF2, Xyz(8, 8) | 0x40ull << 56}});
    SendPath2(p);
    uint32_t f = 0x40;
    EXPECT_EQ(Pixel(4, 4), Rgba((f * 200 + (255 - f) * 0x80) >> 8, (f * 100 + (255 - f) * 0x40) >> 8,
                                ((255 - f) * 0x20) >> 8, 0x80));
}

} // namespace

namespace {

// One colour over the first 8 x 8 pixels of a page, drawn with the page as
// the frame; the frame goes back to page 0.
void FillPageAsFrame(uint32_t page, uint32_t colour) {
    Packet p;
    p.Ad({{REG_FRAME_1, Frame(page, 1, PSMCT32)},
          {REG_PRIM, PRIM_SPRITE},
          {REG_RGBAQ, Rgbaq(Ch(colour, 0), Ch(colour, 1), Ch(colour, 2), Ch(colour, 3))},
          {REG_XYZ2, Xyz(0, 0)},
          {REG_XYZ2, Xyz(8, 8)},
          {REG_FRAME_1, Frame(0, 1, PSMCT32)}});
    SendPath2(p);
}

// A texture drawn over after it was sampled is sampled anew; one whose
// pages were not drawn keeps its texels.
TEST(GsTexture, DrawingOverASampledTextureIsSeenByTheNextDraw) {
    constexpr uint32_t kPage = 200, kOther = 210;
    StartScene(64, 64);
    UploadTexture8x8(kPage * 32);
    UploadTexture8x8(kOther * 32);
    const uint64_t decal = Tex0(kPage * 32, 1, PSMCT32, 3, 3, 1, 1);
    const uint64_t other = Tex0(kOther * 32, 1, PSMCT32, 3, 3, 1, 1);
    TexturedSprite(decal, 0, 0, 0, 8, 8, 0, 0, 8, 8);
    TexturedSprite(other, 0, 8, 0, 16, 8, 0, 0, 8, 8);
    ASSERT_EQ(Pixel(3, 2), Texel8x8(3, 2));
    ASSERT_EQ(Pixel(8 + 3, 2), Texel8x8(3, 2));
    // One colour over the first texture's page, drawn as a frame.
    const uint32_t colour = Rgba(10, 20, 30, 0x44);
    FillPageAsFrame(kPage, colour);
    TexturedSprite(decal, 0, 0, 0, 8, 8, 0, 0, 8, 8);
    TexturedSprite(other, 0, 8, 0, 16, 8, 0, 0, 8, 8);
    EXPECT_EQ(Pixel(3, 2), colour);
    EXPECT_EQ(Pixel(8 + 3, 2), Texel8x8(3, 2));
}

// A texture of four pages (two of them past a 64-page boundary) sampled,
// then a triangle drawn into one of its pages: the next draw sees it,
// whichever page it was.
TEST(GsTexture, ATriangleOverAnyPageOfASampledTextureIsSeenByTheNextDraw) {
    constexpr uint32_t kPage = 62; // pages 62, 63 above 64, 65 (CT32 pages are 64 x 32)
    const uint64_t tex0 = Tex0(kPage * 32, 2, PSMCT32, 7, 6, 1, 1);
    struct Place {
        double X, Y;
    };
    for (const Place &at : {Place{10, 10}, Place{70, 12}, Place{20, 40}, Place{100, 50}}) {
        StartScene(128, 64);
        std::vector<uint32_t> t(128 * 64);
        for (uint32_t i = 0; i < t.size(); ++i)
            t[i] = Rgba(i & 0xFF, (i >> 8) & 0xFF, 7, 0x40);
        UploadImage(PSMCT32, kPage * 32, 2, 0, 0, 128, 64, t.data(), static_cast<uint32_t>(t.size() * 4));
        TexturedSprite(tex0, 0, 0, 0, 128, 64, 0, 0, 128, 64);
        const uint32_t x = static_cast<uint32_t>(at.X) + 2, y = static_cast<uint32_t>(at.Y) + 2;
        ASSERT_EQ(Pixel(x, y, 2), t[y * 128 + x]);
        Packet p;
        p.Ad({{REG_FRAME_1, Frame(kPage, 2, PSMCT32)},
              {REG_PRIM, PRIM_TRIANGLE},
              {REG_RGBAQ, Rgbaq(10, 20, 30, 0x44)},
              {REG_XYZ2, Xyz(at.X, at.Y)},
              {REG_XYZ2, Xyz(at.X + 6, at.Y)},
              {REG_XYZ2, Xyz(at.X, at.Y + 6)},
              {REG_FRAME_1, Frame(0, 2, PSMCT32)}});
        SendPath2(p);
        TexturedSprite(tex0, 0, 0, 0, 128, 64, 0, 0, 128, 64);
        EXPECT_EQ(Pixel(x, y, 2), Rgba(10, 20, 30, 0x44)) << "at " << at.X << ", " << at.Y;
        EXPECT_EQ(Pixel(x + 8, y, 2), t[y * 128 + x + 8]);
    }
}

// A strip drawn from a page of a sampled texture down into the next page,
// another sampled texture's, its triangles held and drawn together at the
// tag's end (both triangles start in the first page): the next draws see
// them in both textures.
TEST(GsTexture, AHeldStripDownTwoSampledTexturesPagesIsSeenByTheNextDraws) {
    constexpr uint32_t kPage = 100; // CT32 pages are 64 x 32: rows 0 to 31, then 32 to 63
    const uint64_t upper = Tex0(kPage * 32, 1, PSMCT32, 6, 5, 1, 1),
                   lower = Tex0((kPage + 1) * 32, 1, PSMCT32, 6, 5, 1, 1);
    StartScene(64, 64);
    std::vector<uint32_t> t(64 * 64);
    for (uint32_t i = 0; i < t.size(); ++i)
        t[i] = Rgba(i & 0xFF, (i >> 6) * 4, 9, 0x40);
    UploadImage(PSMCT32, kPage * 32, 1, 0, 0, 64, 64, t.data(), static_cast<uint32_t>(t.size() * 4));
    auto sample = [&] {
        TexturedSprite(upper, 0, 0, 0, 64, 32, 0, 0, 64, 32);
        TexturedSprite(lower, 0, 0, 32, 64, 64, 0, 0, 64, 32);
    };
    sample();
    ASSERT_EQ(Pixel(10, 50), t[50 * 64 + 10]);
    Packet p;
    p.Ad({{REG_FRAME_1, Frame(kPage, 1, PSMCT32)}, {REG_PRIM, PRIM_TRISTRIP}}, false);
    // Two triangles over rows 8 to 55, columns 4 to 19: ST, RGBAQ, XYZF2.
    p.Tag(4, false, 3, 0x412);
    for (const auto &[x, y] : {std::pair{4u, 8u}, {20u, 8u}, {4u, 56u}, {20u, 56u}}) {
        p.Raw(0, 0);
        p.Raw(10 | uint64_t(20) << 32, 30 | uint64_t(0x44) << 32);
        p.Raw(x * 16 | uint64_t(y * 16) << 32, 0);
    }
    p.Ad({{REG_FRAME_1, Frame(0, 1, PSMCT32)}});
    SendPath2(p);
    sample();
    EXPECT_EQ(Pixel(10, 12), Rgba(10, 20, 30, 0x44));
    EXPECT_EQ(Pixel(10, 50), Rgba(10, 20, 30, 0x44));
    EXPECT_EQ(Pixel(40, 50), t[50 * 64 + 40]);
}

// The cache forgets the pages of an entry it gives to another texture, but
// not those of the sampled textures it keeps: one of them drawn over after
// the others took the remaining entries is sampled anew.
TEST(GsTexture, ASampledTextureDrawnOverAfterAnotherLeftTheCacheIsSampledAnew) {
    constexpr uint32_t kPage = 200, kFirstOther = 210, kOthers = 8;
    StartScene(64, 64);
    UploadTexture8x8(kPage * 32);
    for (uint32_t i = 0; i < kOthers; ++i)
        UploadTexture8x8((kFirstOther + i) * 32);
    const uint64_t kept = Tex0(kPage * 32, 1, PSMCT32, 3, 3, 1, 1);
    const auto other = [](uint32_t i) { return Tex0((kFirstOther + i) * 32, 1, PSMCT32, 3, 3, 1, 1); };
    // The first other texture, then the kept one, then the rest: the last
    // takes the first one's entry, tiles and all.
    TexturedSprite(other(0), 0, 8, 0, 16, 8, 0, 0, 8, 8);
    TexturedSprite(kept, 0, 0, 0, 8, 8, 0, 0, 8, 8);
    for (uint32_t i = 1; i < kOthers; ++i)
        TexturedSprite(other(i), 0, 8, 0, 16, 8, 0, 0, 8, 8);
    ASSERT_EQ(Pixel(3, 2), Texel8x8(3, 2));
    ASSERT_EQ(Pixel(8 + 3, 2), Texel8x8(3, 2));
    const uint32_t colour = Rgba(10, 20, 30, 0x44);
    FillPageAsFrame(kPage, colour);
    TexturedSprite(kept, 0, 0, 0, 8, 8, 0, 0, 8, 8);
    TexturedSprite(other(kOthers - 1), 0, 8, 0, 16, 8, 0, 0, 8, 8);
    EXPECT_EQ(Pixel(3, 2), colour);
    EXPECT_EQ(Pixel(8 + 3, 2), Texel8x8(3, 2));
}

// Textures uploaded again, the same bytes or with a texel changed (the whole
// image, or a small rectangle whose last texel is the new one), between
// draws that sample them: every draw shows the texels uploaded last, as a
// GS that samples them for the first time draws them.
TEST(GsTexture, TexturesUploadedAgainAreSampledAsUploaded) {
    struct Upload {
        uint32_t X, Y, W, H;
        std::vector<uint8_t> Bytes;
    };
    for (uint32_t psm : {PSMCT32, PSMCT24, PSMCT16, PSMT8, PSMT4, PSMT8H}) {
        SCOPED_TRACE(psm);
        const uint32_t bits = psm == PSMCT32 || psm == PSMCT24 ? (psm == PSMCT24 ? 24 : 32)
                              : psm == PSMCT16                 ? 16
                              : psm == PSMT4                   ? 4
                                                               : 8;
        auto bytesOf = [bits](uint32_t w, uint32_t h, uint32_t salt) {
            std::vector<uint8_t> b((w * h * bits + 7) / 8);
            uint32_t x = salt * 2654435761u;
            for (uint8_t &v : b) {
                x = x * 1664525u + 1013904223u;
                v = static_cast<uint8_t>(x >> 24);
            }
            return b;
        };
        std::vector<Upload> uploads;
        uploads.push_back({0, 0, 16, 16, bytesOf(16, 16, 1)});
        uploads.push_back(uploads[0]); // the same again
        Upload changed = uploads[0];
        changed.Bytes[changed.Bytes.size() * 2 / 3] ^= 0x11; // a texel of a row past the first
        uploads.push_back(changed);
        uploads.push_back({5, 9, 3, 2, bytesOf(3, 2, 7)}); // its last texel differs from what is there
        uploads.back().Bytes.back() ^= 0x0F;
        const uint32_t tbw = bits <= 8 ? 2 : 1;
        const uint64_t tex0 = Tex0(kTexture, tbw, psm, 4, 4, 1, 1, kClut, PSMCT32, 0, 0, 1);
        auto start = [&] {
            StartScene(16, 16);
            uint32_t clut[256];
            for (uint32_t i = 0; i < 256; ++i)
                clut[i] = Rgba(i, 255 - i, (i * 7) & 255, 0x80);
            UploadImage(PSMCT32, kClut, 1, 0, 0, 16, 16, clut, sizeof(clut));
        };
        auto send = [&](const Upload &u) {
            UploadImage(psm, kTexture, tbw, u.X, u.Y, u.W, u.H, u.Bytes.data(),
                        static_cast<uint32_t>(u.Bytes.size()));
        };
        auto draw = [&] {
            Fill(16, 16, 0);
            TexturedSprite(tex0, 0, 0, 0, 16, 16, 0, 0, 16, 16);
            return ReadFrame(16, 16);
        };
        start();
        std::vector<std::vector<uint32_t>> seen;
        for (const Upload &u : uploads) {
            send(u);
            seen.push_back(draw());
        }
        for (size_t k = 0; k < uploads.size(); ++k) {
            SCOPED_TRACE(k);
            start();
            for (size_t j = 0; j <= k; ++j)
                send(uploads[j]);
            EXPECT_EQ(seen[k], draw());
        }
        // The changes show.
        EXPECT_NE(seen[1], seen[2]);
        EXPECT_NE(seen[2], seen[3]);
    }
}

} // namespace

// CSM1 loads under every CLUT format, both sizes and offsets, from bases
// anywhere in memory (the last blocks wrap to the first): each entry is
// the pixel its place in the CLUT image holds, exchanged bits and all.
TEST(GsTexture, ClutImagesLoadTheirPixelsFromAnyBase) {
    struct Case {
        uint32_t Cpsm, Psm, Cbp, Csa;
    } cases[] = {
        {PSMCT32, PSMT8, 8000, 0},  {PSMCT32, PSMT8, 16382, 0},  {PSMCT24, PSMT8, 123, 0},
        {PSMCT16, PSMT8, 8001, 0},  {PSMCT16S, PSMT8, 16383, 0}, {PSMCT32, PSMT4, 16383, 7},
        {PSMCT16, PSMT4, 4097, 31}, {PSMCT16S, PSMT4, 2, 5},     {PSMCT32, PSMT8H, 40, 0},
    };
    Rng rng{0x5EED1234u};
    for (const Case &c : cases) {
        StartScene(8, 8);
        uint8_t *bytes = Memory().Bytes();
        for (uint32_t i = 0; i < LOCAL_MEMORY_SIZE; ++i)
            bytes[i] = static_cast<uint8_t>(rng.Next());
        const uint64_t before = State().Clut.Generation;
        Packet load;
        load.Ad({{REG_TEX0_1, Tex0(kTexture, 2, c.Psm, 3, 3, 1, 1, c.Cbp, c.Cpsm, 0, c.Csa, 1)}});
        SendPath2(load);
        const bool eightBit = c.Psm != PSMT4, wide = c.Cpsm == PSMCT32 || c.Cpsm == PSMCT24;
        const PsmLayout &l = LayoutOf(wide ? PSMCT32 : c.Cpsm);
        const uint32_t count = eightBit ? 256 : 16;
        for (uint32_t i = 0; i < count; ++i) {
            // Entry i of an 8-bit CLUT sits at place i with bits 3 and 4 exchanged.
            const uint32_t at = eightBit ? (i & ~0x18u) | (i & 0x08u) << 1 | (i & 0x10u) >> 1 : i;
            const uint32_t width = eightBit ? 16 : 8;
            const uint32_t want = Memory().Read(l, c.Cbp, 1, at % width, at / width);
            const uint32_t slot = (eightBit ? 0 : c.Csa * 16) + i;
            if (wide)
                ASSERT_EQ(ClutEntry32(State().Clut, slot), want) << c.Cpsm << " " << c.Cbp << " entry " << i;
            else
                ASSERT_EQ(ClutEntry16(State().Clut, slot), want) << c.Cpsm << " " << c.Cbp << " entry " << i;
        }
        EXPECT_NE(State().Clut.Generation, before) << "a new CLUT makes new textures";
        // The same entries again keep the generation.
        const uint64_t loaded = State().Clut.Generation;
        SendPath2(load);
        EXPECT_EQ(State().Clut.Generation, loaded);
    }
}

// The same CSM1 load again takes the CLUT image as memory now holds it:
// after bytes of it change directly, by an image transfer or by drawing,
// after another load, under another CSA, and after a reset with the same
// bytes put back; and keeps the generation while nothing changed.
TEST(GsTexture, ClutLoadsAgainFollowTheirMemory) {
    struct Case {
        uint32_t Cpsm, Psm, Cbp, Csa;
    } cases[] = {
        {PSMCT32, PSMT8, 96 * 32, 0},
        {PSMCT16, PSMT8, 96 * 32 + 4, 0},
        {PSMCT32, PSMT4, 96 * 32 + 9, 7},
        {PSMCT16S, PSMT4, 96 * 32 + 2, 3},
    };
    Rng rng{0x5EED4321u};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "CPSM " << c.Cpsm << " PSM " << c.Psm << " CBP " << c.Cbp);
        StartScene(8, 8);
        uint8_t *bytes = Memory().Bytes();
        for (uint32_t i = 0; i < 128 * PAGE_BYTES; ++i)
            bytes[i] = static_cast<uint8_t>(rng.Next());
        const bool eightBit = c.Psm != PSMT4, wide = c.Cpsm == PSMCT32 || c.Cpsm == PSMCT24;
        const PsmLayout &l = LayoutOf(wide ? PSMCT32 : c.Cpsm);
        const uint32_t count = eightBit ? 256 : 16, width = eightBit ? 16 : 8;
        auto load = [&](uint32_t cbp, uint32_t csa) {
            Packet p;
            p.Ad({{REG_TEX0_1, Tex0(kTexture, 2, c.Psm, 3, 3, 1, 1, cbp, c.Cpsm, 0, csa, 1)}});
            SendPath2(p);
        };
        auto expectLoaded = [&](uint32_t cbp, uint32_t csa, const char *after) {
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t at = eightBit ? (i & ~0x18u) | (i & 0x08u) << 1 | (i & 0x10u) >> 1 : i;
                const uint32_t want = Memory().Read(l, cbp, 1, at % width, at / width);
                const uint32_t slot = (eightBit ? 0 : csa * 16) + i;
                ASSERT_EQ(wide ? ClutEntry32(State().Clut, slot) : ClutEntry16(State().Clut, slot), want)
                    << after << ": entry " << i;
            }
        };
        load(c.Cbp, c.Csa);
        expectLoaded(c.Cbp, c.Csa, "the first load");
        uint64_t generation = State().Clut.Generation;
        load(c.Cbp, c.Csa);
        EXPECT_EQ(State().Clut.Generation, generation) << "nothing changed";
        // One entry's pixel changed in memory.
        const uint32_t at = 5;
        Memory().Write(l, c.Cbp, 1, at % width, at / width,
                       Memory().Read(l, c.Cbp, 1, at % width, at / width) ^ 0x41);
        load(c.Cbp, c.Csa);
        expectLoaded(c.Cbp, c.Csa, "a direct write");
        EXPECT_NE(State().Clut.Generation, generation) << "a direct write";
        generation = State().Clut.Generation;
        // The last entry's pixel by an image transfer.
        const uint32_t last = (count - 1) | (eightBit ? 0x18u : 0u);
        const uint32_t pixel = wide ? 0x12345678u : 0x5678u;
        UploadImage(wide ? PSMCT32 : c.Cpsm, c.Cbp, 1, last % width, last / width, 1, 1, &pixel,
                    wide ? 4 : 2);
        load(c.Cbp, c.Csa);
        expectLoaded(c.Cbp, c.Csa, "a transfer");
        EXPECT_NE(State().Clut.Generation, generation) << "a transfer";
        // A row of the image drawn over, untextured, through a frame at the CLUT's page.
        Packet draw;
        draw.Ad({{REG_FRAME_1, Frame(c.Cbp / 32, 1, wide ? PSMCT32 : c.Cpsm)},
                 {REG_SCISSOR_1, Scissor(0, 63, 0, 63)},
                 {REG_TEST_1, TestBits(0, 0, 0, 0, 1)},
                 {REG_PRIM, PRIM_SPRITE},
                 {REG_RGBAQ, Rgbaq(0x11, 0x22, 0x33, 0x44)},
                 {REG_XYZ2, Xyz(0, 1)},
                 {REG_XYZ2, Xyz(64, 31)}});
        SendPath2(draw);
        load(c.Cbp, c.Csa);
        expectLoaded(c.Cbp, c.Csa, "drawing");
        EXPECT_NE(State().Clut.Generation, generation) << "drawing";
        // Another CLUT and back.
        load(c.Cbp + 1, c.Csa);
        expectLoaded(c.Cbp + 1, c.Csa, "another base");
        load(c.Cbp, c.Csa);
        expectLoaded(c.Cbp, c.Csa, "the first base again");
        if (!eightBit) {
            load(c.Cbp, c.Csa + 1);
            expectLoaded(c.Cbp, c.Csa + 1, "another CSA");
        }
        // A reset clears the buffer; the same bytes put back load again.
        const std::vector<uint8_t> kept(bytes, bytes + 128 * PAGE_BYTES);
        StartScene(8, 8);
        std::copy(kept.begin(), kept.end(), Memory().Bytes());
        load(c.Cbp, c.Csa);
        expectLoaded(c.Cbp, c.Csa, "a reset");
    }
}

// A TEX1 that changes only K brings the set-up up to date in place: a
// sprite of indexed texels after it is filtered as K now says, as if the
// set-up had been made afresh.
TEST(GsTexture, SpritesAfterAChangeOfOnlyKAreFilteredAsKSays) {
    const uint64_t nearest = 1 | 1ull << 6, linear = nearest | 16ull << 32; // LCM, MMIN linear; K 0 or 1
    auto draw = [](uint64_t left, uint64_t right) {
        StartScene(32, 8);
        Fill(32, 8, 0);
        uint8_t texels[64];
        for (uint32_t i = 0; i < 64; ++i)
            texels[i] = static_cast<uint8_t>(i * 37 + 11);
        UploadImage(PSMT8, kTexture, 2, 0, 0, 8, 8, texels, sizeof(texels));
        uint32_t clut[256];
        for (uint32_t i = 0; i < 256; ++i)
            clut[i] = Rgba(i, 255 - i, (i * 7) & 255, 0x80);
        UploadImage(PSMCT32, kClut, 1, 0, 0, 16, 16, clut, sizeof(clut));
        auto sprite = [](Packet &p, double x) {
            p.Ad({{REG_UV, Uv(0.25, 0.25)},
                  {REG_XYZ2, Xyz(x, 0)},
                  {REG_UV, Uv(4.25, 4.25)},
                  {REG_XYZ2, Xyz(x + 16, 8)}});
        };
        Packet p;
        p.Ad({{REG_TEX0_1, Tex0(kTexture, 2, PSMT8, 3, 3, 1, 1, kClut, PSMCT32, 0, 0, 1)},
              {REG_CLAMP_1, 5},
              {REG_ZBUF_1, Zbuf(256, PSMZ24, true)},
              {REG_TEX1_1, left},
              {REG_PRIM, PRIM_SPRITE | 16 | 256},
              {REG_RGBAQ, Rgbaq(128, 128, 128, 128)}});
        sprite(p, 0);
        p.Ad({{REG_TEX1_1, right}});
        sprite(p, 16);
        SendPath2(p);
        return ReadFrame(32, 8);
    };
    const std::vector<uint32_t> changed = draw(nearest, linear), allLinear = draw(linear, linear),
                                allNearest = draw(nearest, nearest);
    uint32_t differ = 0;
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            EXPECT_EQ(changed[y * 32 + x], allNearest[y * 32 + x]) << x << "," << y;
            EXPECT_EQ(changed[y * 32 + 16 + x], allLinear[y * 32 + 16 + x]) << x << "," << y;
            differ += allLinear[y * 32 + 16 + x] != allNearest[y * 32 + 16 + x];
        }
    EXPECT_GT(differ, 64u) << "the filters draw other pixels";
}

namespace {

void MarkInto(uint32_t page, void *arg) {
    static_cast<uint64_t *>(arg)[page >> 6] |= 1ull << (page & 63);
}

// A texel as the GS reads it from memory: through the CLUT (loaded as 32-bit
// colours at CSA 0) for indexed formats, through TEXA for 16-bit ones.
uint32_t TexelFromMemory(uint32_t psm, uint32_t tbp, uint32_t tbw, uint32_t x, uint32_t y) {
    const uint32_t v = Memory().Read(LayoutOf(psm), tbp, tbw, x, y);
    if (psm == PSMT8 || psm == PSMT4)
        return ClutEntry32(State().Clut, v);
    if (psm == PSMCT16)
        return ExpandTexel16(v, State().Texa);
    return v;
}

} // namespace

// Textures of which only the base moves, one after another: each is sampled
// from its own base and has the pages of its own base (bases on and off page
// boundaries, wrapping the end of memory), and one sampled before keeps its
// texels.
TEST(GsTexture, TexturesWhoseBaseAloneMovesAreSampledFromTheirOwnBase) {
    struct Case {
        uint32_t Psm, Tbw, Tw, Th, From, To;
    } cases[] = {
        {PSMT8, 16, 10, 10, 0, 460 * 32},
        {PSMT8, 2, 7, 6, 100 * 32, 101 * 32 + 5},
        {PSMT8, 2, 7, 6, 100 * 32 + 5, 300 * 32 + 5},
        {PSMT8, 2, 7, 6, 100 * 32 + 5, 300 * 32 + 7},
        {PSMT8, 2, 7, 6, 300 * 32 + 7, 20 * 32},
        {PSMCT32, 2, 7, 6, 16383 - 40, 3 * 32},
        {PSMCT32, 4, 8, 6, 500 * 32, 508 * 32},
        {PSMCT16, 2, 6, 6, 7, 64 * 32 + 7},
        {PSMT4, 2, 6, 6, 200 * 32, 201 * 32},
    };
    Rng rng{0xBA5E0001u};
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "psm " << k.Psm << " from " << k.From << " to " << k.To);
        StartScene(8, 8);
        uint8_t *bytes = Memory().Bytes();
        for (uint32_t i = 0; i < LOCAL_MEMORY_SIZE; ++i)
            bytes[i] = static_cast<uint8_t>(rng.Next());
        Packet load;
        load.Ad({{REG_TEXA, 0x80ull << 32 | 0x20},
                 {REG_TEX0_1, Tex0(kTexture, 2, PSMT8, 3, 3, 1, 1, kClut, PSMCT32, 0, 0, 1)}});
        SendPath2(load);
        const uint32_t w = 1u << k.Tw, h = 1u << k.Th;
        DrawContext c;
        TextureView from, to;
        c.Tex0 = Tex0(k.From, k.Tbw, k.Psm, k.Tw, k.Th, 1, 1, kClut, PSMCT32);
        PrepareTexture(c, &from);
        c.Tex0 = Tex0(k.To, k.Tbw, k.Psm, k.Tw, k.Th, 1, 1, kClut, PSMCT32);
        PrepareTexture(c, &to);
        uint64_t pages[LOCAL_MEMORY_PAGES / 64] = {};
        ForEachPage(LayoutOf(k.Psm), k.To, k.Tbw, 0, 0, w - 1, h - 1, MarkInto, pages);
        for (uint32_t i = 0; i < LOCAL_MEMORY_PAGES / 64; ++i)
            ASSERT_EQ(to.Entry->Pages[i], pages[i]) << "page word " << i;
        const uint32_t points[][2] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2 + 3, h / 3 + 1}};
        for (const auto &p : points)
            ASSERT_EQ(Texel(to, p[0], p[1]), TexelFromMemory(k.Psm, k.To, k.Tbw, p[0], p[1]))
                << p[0] << ", " << p[1];
        EXPECT_TRUE(TexturePagesCached(k.To >> 5, k.To >> 5));
        // Back to the first base: its texels, and the second keeps its own.
        c.Tex0 = Tex0(k.From, k.Tbw, k.Psm, k.Tw, k.Th, 1, 1, kClut, PSMCT32);
        PrepareTexture(c, &from);
        for (const auto &p : points) {
            ASSERT_EQ(Texel(from, p[0], p[1]), TexelFromMemory(k.Psm, k.From, k.Tbw, p[0], p[1]))
                << p[0] << ", " << p[1];
            ASSERT_EQ(Texel(to, p[0], p[1]), TexelFromMemory(k.Psm, k.To, k.Tbw, p[0], p[1]))
                << p[0] << ", " << p[1];
        }
    }
}

// A mip-mapped texture whose smallest levels differ only in their bases:
// every level is sampled from its own base.
TEST(GsTexture, MipLevelsThatDifferOnlyInTheirBasesKeepTheirOwnTexels) {
    StartScene(8, 8);
    Rng rng{0xBA5E0002u};
    uint8_t *bytes = Memory().Bytes();
    for (uint32_t i = 0; i < LOCAL_MEMORY_SIZE; ++i)
        bytes[i] = static_cast<uint8_t>(rng.Next());
    const uint32_t bases[kMaxMipLevel + 1] = {1000, 1100, 1200, 1300, 1400, 1500, 1600};
    DrawContext c;
    c.Tex0 = Tex0(bases[0], 1, PSMCT32, 2, 2, 1, 1);
    c.Tex1 = uint64_t(kMaxMipLevel) << 2 | 2u << 6; // MXL 6, nearest level
    for (uint32_t level = 1; level <= kMaxMipLevel; ++level) {
        uint64_t &to = level <= 3 ? c.MipTbp1 : c.MipTbp2;
        to |= (uint64_t(bases[level]) | 1ull << 14) << ((level - 1) % 3 * 20);
    }
    MipChain chain;
    ASSERT_TRUE(PrepareMipChain(c, &chain));
    for (uint32_t level = 0; level <= kMaxMipLevel; ++level)
        EXPECT_EQ(Texel(chain.Level[level], 0, 0), Memory().Read(LayoutOf(PSMCT32), bases[level], 1, 0, 0))
            << "level " << level;
}

// The texture cache's buffers are the GS's own memory: none comes from the
// game's pools, which a race's unload may close (the code-overlay pool takes
// the main pool's overflow while a race loads) before the cache lets go of
// them.
TEST(GsTextureCache, SampledTexturesTakeNothingFromTheGamesPools) {
    StartScene(64, 64);
    UploadTexture8x8();
    const uint64_t decal = Tex0(kTexture, 1, PSMCT32, 3, 3, 1, 1);
    TexturedSprite(decal, 0, 0, 0, 8, 8, 0, 0, 8, 8);
    ASSERT_EQ(Pixel(3, 2), Texel8x8(3, 2));
    DrawContext c;
    c.Tex0 = decal;
    TextureView view;
    PrepareTexture(c, &view);
    ASSERT_NE(view.Entry, nullptr);
    const TextureCacheEntry &e = *view.Entry;
    ASSERT_NE(e.Texels.get(), nullptr);
    ASSERT_FALSE(e.TileValid.empty());
    // Something the program's new gives does come from a pool.
    const std::unique_ptr<uint32_t[]> game(new uint32_t[64]);
    bool gameInPool = false;
    for (int n = 0; n < NUM_MEMORY_POOLS; ++n) {
        gameInPool = gameInPool || bIsInMemoryPool(n, game.get());
        EXPECT_FALSE(bIsInMemoryPool(n, e.Texels.get())) << "texels in pool " << n;
        EXPECT_FALSE(bIsInMemoryPool(n, e.TileValid.data())) << "tile marks in pool " << n;
    }
    EXPECT_TRUE(gameInPool);
}
