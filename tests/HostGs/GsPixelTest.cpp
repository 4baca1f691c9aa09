// Blending and the pixel tests as scenes: a grid of sprites over a known
// background, every pixel held to the value computed here.

#include "GsTestSupport.hpp"
#include "Host/gs/PixelPipeline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace Host::Gs;
using namespace GsTest;

uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

uint32_t Ch(uint32_t c, int i) {
    return (c >> (i * 8)) & 0xFF;
}

uint32_t Background(uint32_t x, uint32_t y) {
    return Rgba((x * 3) & 0xFF, (y * 13) & 0xFF, 255 - ((x * 3) & 0xFF), (x * 4 + 8) & 0xFF);
}

void FillBackground(uint32_t w, uint32_t h) {
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            Memory().Write(LayoutOf(PSMCT32), 0, 1, x, y, Background(x, y));
}

// A sprite of one colour; textured, the colour comes from a one-texel
// texture (decal, the vertex alpha kept), which draws through the
// texture-mapping path of the pipeline.
void DrawCell(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t colour, uint32_t prim,
              bool textured = false, uint32_t z = 0x100) {
    Packet p;
    if (textured) {
        UploadImage(PSMCT32, 7000, 1, 0, 0, 1, 1, &colour, 4);
        p.Ad({{REG_TEX0_1, Tex0(7000, 1, PSMCT32, 0, 0, 0, 1)}, {REG_TEX1_1, 0}, {REG_CLAMP_1, 0}}, false);
        prim |= 16 | 256;
    }
    p.Ad({{REG_PRIM, prim},
          {REG_RGBAQ, Rgbaq(Ch(colour, 0), Ch(colour, 1), Ch(colour, 2), Ch(colour, 3))},
          {REG_UV, Uv(0, 0)},
          {REG_XYZ2, Xyz(x, y, z)},
          {REG_UV, Uv(0.5, 0.5)},
          {REG_XYZ2, Xyz(x + w, y + h, z)}});
    SendPath2(p);
}

struct Equation {
    uint32_t A, B, C, D, Fix;
    bool Clamp, Pabe, Fba;
};

int32_t Select(uint32_t s, int32_t cs, int32_t cd) {
    return s == 0 ? cs : (s == 1 ? cd : 0);
}

uint32_t Blend(const Equation &e, uint32_t src, uint32_t dst) {
    uint32_t as = Ch(src, 3), ad = Ch(dst, 3);
    if (e.Pabe && !(as & 0x80))
        return (src & 0xFFFFFF) | (as | (e.Fba ? 0x80u : 0u)) << 24;
    int32_t c = e.C == 0 ? int32_t(as) : (e.C == 1 ? int32_t(ad) : int32_t(e.Fix));
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        int32_t cs = int32_t(Ch(src, i)), cd = int32_t(Ch(dst, i));
        int32_t v = (((Select(e.A, cs, cd) - Select(e.B, cs, cd)) * c) >> 7) + Select(e.D, cs, cd);
        v = e.Clamp ? std::clamp(v, 0, 255) : (v & 0xFF);
        out |= uint32_t(v) << (i * 8);
    }
    return out | (as | (e.Fba ? 0x80u : 0u)) << 24;
}

TEST(GsPixel, EveryBlendEquationOverAKnownBackground) {
    // Rows: equations; columns: source alpha (or FIX) 0x10 to 0xF0.
    const Equation equations[] = {
        {0, 1, 0, 1, 0, true, false, false},     // (Cs - Cd) As + Cd
        {0, 2, 2, 1, 0x80, true, false, false},  // Cs FIX + Cd, saturating
        {0, 2, 2, 1, 0x80, false, false, false}, // the same wrapping
        {1, 0, 1, 2, 0, true, false, false},     // (Cd - Cs) Ad
        {2, 1, 0, 1, 0, true, false, false},     // Cd - Cd As
        {0, 1, 2, 0, 0x30, true, false, false},  // (Cs - Cd) FIX + Cs
        {1, 2, 1, 0, 0, true, false, false},     // Cd Ad + Cs
        {0, 1, 0, 1, 0, true, true, false},      // per-pixel enable
        {0, 1, 0, 1, 0, true, false, true},      // alpha with FBA
    };
    const int rows = sizeof(equations) / sizeof(equations[0]);
    for (bool textured : {false, true}) {
        StartScene(64, 2 * rows);
        FillBackground(64, 2 * rows);
        for (int r = 0; r < rows; ++r) {
            const Equation &e = equations[r];
            Packet p;
            p.Ad({{REG_ALPHA_1, Alpha(e.A, e.B, e.C, e.D, e.Fix)},
                  {REG_COLCLAMP, e.Clamp},
                  {REG_PABE, e.Pabe},
                  {REG_FBA_1, e.Fba}});
            SendPath2(p);
            for (uint32_t c = 0; c < 8; ++c)
                DrawCell(c * 8, r * 2, 8, 2, Rgba(200, 120, 40, c * 32 + 16), PRIM_SPRITE | 64, textured);
        }
        std::vector<uint32_t> frame = ReadFrame(64, 2 * rows);
        for (int r = 0; r < rows; ++r)
            for (uint32_t y = r * 2; y < uint32_t(r * 2 + 2); ++y)
                for (uint32_t x = 0; x < 64; ++x) {
                    uint32_t src = Rgba(200, 120, 40, (x / 8) * 32 + 16);
                    ASSERT_EQ(frame[y * 64 + x], Blend(equations[r], src, Background(x, y)))
                        << "equation " << r << " pixel " << x << "," << y << (textured ? " textured" : "");
                }
        EXPECT_EQ(CompareWithScene("blend_equations", 64, 2 * rows, frame), "");
    }
}

bool AlphaPasses(uint32_t method, uint32_t a, uint32_t ref) {
    switch (method) {
    case 0:
        return false;
    case 1:
        return true;
    case 2:
        return a < ref;
    case 3:
        return a <= ref;
    case 4:
        return a == ref;
    case 5:
        return a >= ref;
    case 6:
        return a > ref;
    default:
        return a != ref;
    }
}

TEST(GsPixel, AlphaTestMethodsAndWhatFailingPixelsWrite) {
    // Columns: the eight methods against AREF 0x40; rows: source alpha 0x00
    // to 0x70 (0x40 in the middle). Then the four AFAIL modes with NEVER.
    StartScene(64, 24);
    FillBackground(64, 24);
    Fill(64, 24, 0x11111111, 1, PSMZ32, 256 * 32);
    for (uint32_t m = 0; m < 8; ++m) {
        Packet p;
        p.Ad({{REG_TEST_1, TestBits(1, m, 0x40, 0, 1)}});
        SendPath2(p);
        for (uint32_t row = 0; row < 8; ++row)
            DrawCell(m * 8, row * 2, 8, 2, Rgba(250, 250, 250, row * 16), PRIM_SPRITE);
    }
    for (uint32_t f = 0; f < 4; ++f) {
        Packet p;
        p.Ad({{REG_TEST_1, TestBits(1, 0, 0, f, 1)}});
        SendPath2(p);
        DrawCell(f * 16, 16, 16, 8, Rgba(250, 250, 250, 0x10), PRIM_SPRITE);
    }
    std::vector<uint32_t> frame = ReadFrame(64, 24);
    std::vector<uint32_t> depth = ReadFrame(64, 24, 1, PSMZ32, 256);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            uint32_t a = (y / 2) * 16;
            bool pass = AlphaPasses(x / 8, a, 0x40);
            ASSERT_EQ(frame[y * 64 + x], pass ? Rgba(250, 250, 250, a) : Background(x, y)) << x << "," << y;
            ASSERT_EQ(depth[y * 64 + x], pass ? 0x100u : 0x11111111u) << x << "," << y;
        }
    for (uint32_t y = 16; y < 24; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            uint32_t f = x / 16, bg = Background(x, y);
            uint32_t want =
                f == 1 ? Rgba(250, 250, 250, 0x10) : (f == 3 ? Rgba(250, 250, 250, Ch(bg, 3)) : bg);
            ASSERT_EQ(frame[y * 64 + x], want) << "AFAIL " << f;
            ASSERT_EQ(depth[y * 64 + x], f == 2 ? 0x100u : 0x11111111u) << "AFAIL " << f;
        }
    EXPECT_EQ(CompareWithScene("alpha_tests", 64, 24, frame), "");
}

// Textured pixels that fail the alpha test over a depth buffer that is not
// written, unblended and unmasked: each AFAIL mode keeps what it says (RGB
// only keeps the frame's alpha), over cells of one to twenty pixels.
TEST(GsPixel, TexturedAlphaTestFailuresUnblended) {
    StartScene(64, 24);
    FillBackground(64, 24);
    Packet z;
    z.Ad({{REG_ZBUF_1, Zbuf(256, 0, true)}});
    SendPath2(z);
    const uint32_t widths[] = {1, 2, 3, 5, 8, 20};
    for (uint32_t f = 0; f < 4; ++f) {
        Packet p;
        p.Ad({{REG_TEST_1, TestBits(1, 0, 0, f, 1)}});
        SendPath2(p);
        for (uint32_t x = 0, k = 0; x < 64; x += widths[k % 6], ++k)
            DrawCell(x, f * 6, std::min(widths[k % 6], 64 - x), 6, Rgba(200, 150, 100, 0x30), PRIM_SPRITE,
                     true);
    }
    std::vector<uint32_t> frame = ReadFrame(64, 24);
    for (uint32_t y = 0; y < 24; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const uint32_t f = y / 6, bg = Background(x, y);
            const uint32_t want =
                f == 1 ? Rgba(200, 150, 100, 0x30) : (f == 3 ? Rgba(200, 150, 100, Ch(bg, 3)) : bg);
            ASSERT_EQ(frame[y * 64 + x], want) << "AFAIL " << f << " at " << x << "," << y;
        }
}

TEST(GsPixel, DepthTestsAndDepthClampedToTheBufferFormat) {
    struct Case {
        uint32_t Ztst;
        uint32_t Psm;
    };
    // NEVER, ALWAYS, GEQUAL, GREATER over a depth ramp, in three formats.
    for (bool textured : {false, true})
        for (uint32_t psm : {PSMZ32, PSMZ24, PSMZ16}) {
            uint32_t max = psm == PSMZ32 ? 0xFFFFFFFF : (psm == PSMZ24 ? 0xFFFFFF : 0xFFFF);
            StartScene(32, 32);
            Fill(32, 32, 0);
            // Depth x * 0x100 in the left half; the top rows hold the maximum.
            for (uint32_t y = 0; y < 32; ++y)
                for (uint32_t x = 0; x < 32; ++x)
                    Memory().Write(LayoutOf(psm), 256 * 32, 1, x, y, y < 4 ? max : x * 0x100);
            Packet z;
            z.Ad({{REG_ZBUF_1, Zbuf(256, psm, false)}});
            SendPath2(z);
            for (uint32_t t = 0; t < 4; ++t) {
                Packet p;
                p.Ad({{REG_TEST_1, TestBits(0, 1, 0, 0, t)}});
                SendPath2(p);
                DrawCell(0, t * 8, 32, 8, Rgba(10 + t * 60, 100, 100, 0x80), PRIM_SPRITE, textured, 0x1000);
            }
            // A depth beyond the format's range is clamped, and compares so.
            Packet big;
            big.Ad({{REG_TEST_1, TestBits(0, 1, 0, 0, 2)}});
            SendPath2(big);
            DrawCell(0, 0, 4, 4, Rgba(255, 255, 255, 0x80), PRIM_SPRITE, textured, 0xFFFFFFFF);
            for (uint32_t y = 4; y < 32; ++y)
                for (uint32_t x = 0; x < 32; ++x) {
                    uint32_t t = y / 8, stored = x * 0x100;
                    bool pass = t == 1 || (t == 2 && 0x1000 >= stored) || (t == 3 && 0x1000 > stored);
                    uint32_t want = pass ? Rgba(10 + t * 60, 100, 100, 0x80) : 0;
                    ASSERT_EQ(Pixel(x, y), want) << "ZTST " << t << " at " << x << "," << y << " psm " << psm
                                                 << (textured ? " textured" : "");
                    ASSERT_EQ(Memory().Read(LayoutOf(psm), 256 * 32, 1, x, y), pass ? 0x1000u : stored);
                }
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 4; ++x) {
                    ASSERT_EQ(Pixel(x, y), Rgba(255, 255, 255, 0x80)) << "psm " << psm;
                    ASSERT_EQ(Memory().Read(LayoutOf(psm), 256 * 32, 1, x, y), max);
                }
        }
}

TEST(GsPixel, DestinationAlphaTestFrameAndDepthMasks) {
    StartScene(32, 16);
    // Alpha bit 7 set in the left half.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            Memory().Write(LayoutOf(PSMCT32), 0, 1, x, y, Rgba(1, 2, 3, x < 16 ? 0x80 : 0x7F));
    Fill(32, 16, 7, 1, PSMZ32, 256 * 32);
    Packet p;
    p.Ad({{REG_TEST_1, TestBits(0, 1, 0, 0, 1, true, true, false)}, // DATE: pixels with the bit clear
          {REG_FRAME_1, Frame(0, 1, PSMCT32, 0xFF00FF00)},          // only red and blue change
          {REG_ZBUF_1, Zbuf(256, PSMZ32, true)}});                  // no depth writes
    SendPath2(p);
    DrawCell(0, 0, 32, 8, Rgba(200, 200, 200, 0x80), PRIM_SPRITE);
    Packet q;
    q.Ad({{REG_TEST_1, TestBits(0, 1, 0, 0, 1, true, true, true)}, {REG_ZBUF_1, Zbuf(256, PSMZ32, false)}});
    SendPath2(q);
    DrawCell(0, 8, 32, 8, Rgba(100, 100, 100, 0x80), PRIM_SPRITE);
    for (uint32_t x = 0; x < 32; ++x) {
        uint32_t a = x < 16 ? 0x80 : 0x7F;
        EXPECT_EQ(Pixel(x, 2), x < 16 ? Rgba(1, 2, 3, a) : Rgba(200, 2, 200, a)) << x;
        EXPECT_EQ(Memory().Read(LayoutOf(PSMZ32), 256 * 32, 1, x, 2), 7u);
        EXPECT_EQ(Pixel(x, 10), x < 16 ? Rgba(100, 2, 100, a) : Rgba(1, 2, 3, a)) << x;
        EXPECT_EQ(Memory().Read(LayoutOf(PSMZ32), 256 * 32, 1, x, 10), x < 16 ? 0x100u : 7u);
    }
    // The frame mask on the textured path, each pixel keeping its own bits.
    FillBackground(32, 16);
    Packet r;
    r.Ad({{REG_TEST_1, TestBits(0, 1, 0, 0, 1)}, {REG_FRAME_1, Frame(0, 1, PSMCT32, 0xFF00FF00)}});
    SendPath2(r);
    DrawCell(0, 0, 32, 4, Rgba(200, 201, 202, 0x55), PRIM_SPRITE, true);
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            uint32_t bg = Background(x, y);
            uint32_t want = y < 4 ? (bg & 0xFF00FF00u) | (Rgba(200, 201, 202, 0x55) & 0x00FF00FFu) : bg;
            ASSERT_EQ(Pixel(x, y), want) << x << "," << y;
        }
}

TEST(GsPixel, DitherAddsTheMatrixBeforeSixteenBitWrites) {
    StartScene(16, 16);
    Packet p;
    // DIMX rows: -4 -3 -2 -1 / 0 1 2 3 / ...
    uint64_t dimx = 0;
    int values[4][4] = {{-4, -3, -2, -1}, {0, 1, 2, 3}, {3, 2, 1, 0}, {-1, -2, -3, -4}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            dimx |= uint64_t(values[y][x] & 7) << (y * 16 + x * 4);
    p.Ad({{REG_FRAME_1, Frame(0, 1, PSMCT16)}, {REG_DIMX, dimx}, {REG_DTHE, 1}});
    SendPath2(p);
    DrawCell(0, 0, 16, 16, Rgba(100, 4, 251, 0x80), PRIM_SPRITE);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            int d = values[y & 3][x & 3];
            uint32_t r = std::clamp(100 + d, 0, 255) >> 3, g = std::clamp(4 + d, 0, 255) >> 3;
            uint32_t b = std::clamp(251 + d, 0, 255) >> 3;
            EXPECT_EQ(Pixel(x, y, 1, 0, PSMCT16), r | g << 5 | b << 10 | 1u << 15) << x << "," << y;
        }
}

// A textured Gouraud quad whose colours change only from row to row: its
// spans each have no colour step along x, yet every row has its own colour.
TEST(GsPixel, GouraudColoursThatChangeOnlyDownwardsGiveEachRowItsOwn) {
    StartScene(64, 64);
    FillBackground(64, 64);
    const uint32_t white = Rgba(0x80, 0x80, 0x80, 0x80);
    UploadImage(PSMCT32, 7000, 1, 0, 0, 1, 1, &white, 4);
    Packet p;
    p.Ad({{REG_TEX0_1, Tex0(7000, 1, PSMCT32, 0, 0, 1, 0)}, {REG_TEX1_1, 0}, {REG_CLAMP_1, 0}}, false);
    const uint32_t top = 8, bottom = 40, left = 4, right = 36;
    SendPath2(p);
    Writes w;
    w.Add(REG_PRIM, PRIM_TRISTRIP | 8 | 16 | 256);
    for (uint32_t y : {top, bottom})
        for (uint32_t x : {left, right}) {
            const uint32_t c = y == top ? 0 : 224;
            w.Add(REG_RGBAQ, Rgbaq(c, 255 - c, c / 2, 0x80));
            w.Add(REG_UV, Uv(0, 0));
            w.Add(REG_XYZ2, Xyz(x, y, 0x100));
        }
    w.Send();
    const std::vector<uint32_t> frame = ReadFrame(64, 64);
    for (uint32_t y = top; y < bottom; ++y) {
        // Modulating by a texel of 0x80 keeps the vertex colour, 7 a row.
        const uint32_t c = frame[y * 64 + left + 5];
        const int32_t want = int32_t((y - top) * 224 / (bottom - top));
        EXPECT_NEAR(int32_t(Ch(c, 0)), want, 1) << "row " << y;
        EXPECT_NEAR(int32_t(Ch(c, 1)), 255 - want, 1) << "row " << y;
        for (uint32_t x = left; x < right; ++x)
            ASSERT_EQ(frame[y * 64 + x], c) << "row " << y << " pixel " << x;
    }
}

} // namespace

// Spans of one colour whose interpolated channels lie outside 0 to 255 (as
// rounding may leave them) draw them clamped, untextured and modulating a
// texel of 0x80 alike, in short spans and in long ones.
TEST(GsPixel, OneColourSpansClampTheirChannels) {
    StartScene(128, 8);
    TextureCacheEntry texture;
    texture.Valid = true, texture.Psm = PSMCT32, texture.Width = 1, texture.Height = 1;
    texture.Texels = MakeCArray<uint32_t>(1);
    texture.Texels[0] = 0x80808080u;
    texture.TileValid.assign(1, 1);
    texture.Tiles = texture.TilesValid = 1;
    struct Case {
        int32_t R, G, B, A; // 16.16
    } cases[] = {
        {-0x10000, 0x1000000, 0x123456, 0x80FFFF},
        {-0x7FFF0000, 0x7FFF0000, 0xFFFF, 0xFF0000},
        {0x10000 * 300, -1, 0x10000 * 255 + 0xFFFF, 0x10000 * 256},
    };
    const int32_t widths[] = {5, 100};
    for (bool textured : {false, true})
        for (const Case &c : cases)
            for (int32_t width : widths) {
                DrawSetup d;
                d.Frame = &LayoutOf(PSMCT32), d.FramePsm = PSMCT32, d.Fbw = 2;
                d.Depth = &LayoutOf(PSMZ32), d.ZPsm = PSMZ32, d.Zbp = 256, d.ZMax = 0xFFFFFFFFu;
                d.ScX1 = 127, d.ScY1 = 7;
                d.Tme = textured;
                d.Tex.Entry = &texture, d.Tex.Tfx = 0, d.Tex.Tcc = true;
                Fill(128, 8, 0x5A5A5A5Au, 2);
                Span spans[3];
                for (int32_t y = 0; y < 3; ++y) {
                    Span &sp = spans[y];
                    sp.Y = y, sp.X0 = 3, sp.X1 = 3 + width;
                    sp.R = c.R, sp.G = c.G, sp.B = c.B, sp.A = c.A;
                }
                DrawSpans(d, spans, 3);
                auto clamp = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v >> 16, 0, 255)); };
                const uint32_t want = Rgba(clamp(c.R), clamp(c.G), clamp(c.B), clamp(c.A));
                for (uint32_t y = 0; y < 4; ++y)
                    for (uint32_t x = 0; x < 128; ++x) {
                        const bool in = y < 3 && x >= 3 && x < uint32_t(3 + width);
                        ASSERT_EQ(Pixel(x, y, 2), in ? want : 0x5A5A5A5Au)
                            << "textured " << textured << " width " << width << " R " << c.R << " at " << x
                            << "," << y;
                    }
            }
}

// Spans that carry a shift of their own (a mip level's coordinates) read
// their texels at coordinates halved that many times, each span by its own,
// short or long, one shift for every span or a different one each.
TEST(GsPixel, SpansReadTexelsAtTheirOwnShift) {
    StartScene(128, 8);
    TextureCacheEntry texture;
    texture.Valid = true, texture.Psm = PSMCT32, texture.Width = 16, texture.Height = 1,
    texture.WidthShift = 4;
    texture.Texels = MakeCArray<uint32_t>(16);
    for (uint32_t i = 0; i < 16; ++i)
        texture.Texels[i] = 0xFF000000u | (i * 0x0F) << 16 | (255 - i * 0x0F) << 8 | (i * 37 & 0xFF);
    texture.TileValid.assign(1, 1);
    texture.Tiles = texture.TilesValid = 1;
    struct Case {
        uint32_t Shift[3];
        int32_t Width;
    } cases[] = {
        {{0, 0, 0}, 9}, {{1, 1, 1}, 9},   {{0, 1, 2}, 9},   {{2, 0, 3}, 13},
        {{1, 0, 0}, 3}, {{0, 0, 2}, 100}, {{3, 1, 0}, 100},
        // Short spans at either side of a whole eight, two and three, and
        // up to a run.
        {{0, 0, 0}, 1}, {{0, 1, 0}, 8},   {{0, 0, 0}, 16},  {{2, 0, 1}, 17},
        {{0, 0, 0}, 24}, {{1, 0, 0}, 25}, {{0, 2, 0}, 64},
    };
    for (const Case &c : cases) {
        DrawSetup d;
        d.Frame = &LayoutOf(PSMCT32), d.FramePsm = PSMCT32, d.Fbw = 2;
        d.Depth = &LayoutOf(PSMZ32), d.ZPsm = PSMZ32, d.Zbp = 256, d.ZMax = 0xFFFFFFFFu;
        d.ScX1 = 127, d.ScY1 = 7;
        d.Tme = true;
        d.Tex.Entry = &texture, d.Tex.Width = 16, d.Tex.Height = 1, d.Tex.Tfx = 0, d.Tex.Tcc = true;
        Fill(128, 8, 0x5A5A5A5Au, 2);
        Span spans[3];
        for (int32_t y = 0; y < 3; ++y) {
            Span &sp = spans[y];
            sp.Y = y, sp.X0 = 1 + y, sp.X1 = 1 + y + c.Width;
            sp.R = sp.G = sp.B = sp.A = 0x800000;
            // Pixel i at the middle of texel i (and of the row): exact in floats.
            sp.S = 0.5f, sp.T = 0.5f, sp.Q = 1.0f, sp.dS = 1.0f;
            sp.Shift = c.Shift[y];
        }
        DrawSpans(d, spans, 3);
        // Modulating by a colour of 0x80 keeps the texel; the texture repeats.
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 128; ++x) {
                const bool in = y < 3 && x >= 1 + y && x < 1 + y + uint32_t(c.Width);
                const uint32_t want = in ? texture.Texels[((x - 1 - y) >> c.Shift[y]) & 15] : 0x5A5A5A5Au;
                ASSERT_EQ(Pixel(x, y, 2), want) << "shifts " << c.Shift[0] << c.Shift[1] << c.Shift[2]
                                                << " width " << c.Width << " at " << x << "," << y;
            }
    }
}

// Far-off, infinite and NaN texture coordinates of short and long spans
// clamp to 2^14 texels either way (NaN to the positive end), which a
// clamping texture of two texels takes to its last or first texel.
TEST(GsPixel, FarOffCoordinatesOfSpansTakeTheTexelAtTheirEnd) {
    StartScene(128, 8);
    TextureCacheEntry texture;
    texture.Valid = true, texture.Psm = PSMCT32, texture.Width = 2, texture.Height = 1, texture.WidthShift = 1;
    const uint32_t texels[2] = {0x11223344u, 0x55667788u};
    texture.Texels = MakeCArray<uint32_t>(2);
    std::copy(texels, texels + 2, texture.Texels.get());
    texture.TileValid.assign(1, 1);
    texture.Tiles = texture.TilesValid = 1;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float S, Q;
        int Texel;
    } cases[] = {
        {0.5f, 1.0f, 0},  {1.5f, 1.0f, 1},   {1e30f, 1.0f, 1}, {-1e30f, 1.0f, 0}, {3e4f, 1.0f, 1},
        {-3e4f, 1.0f, 0}, {nan, 1.0f, 1},    {0.0f, 0.0f, 1},  {1.0f, 0.0f, 1},   {-1.0f, 0.0f, 0},
        {inf, 1.0f, 1},   {-inf, 1.0f, 0},   {1.0f, 1e-30f, 1},
    };
    for (const Case &c : cases)
        for (int32_t width : {5, 100}) {
            DrawSetup d;
            d.Frame = &LayoutOf(PSMCT32), d.FramePsm = PSMCT32, d.Fbw = 2;
            d.Depth = &LayoutOf(PSMZ32), d.ZPsm = PSMZ32, d.Zbp = 256, d.ZMax = 0xFFFFFFFFu;
            d.ScX1 = 127, d.ScY1 = 7;
            d.Tme = true;
            d.Tex.Entry = &texture, d.Tex.Width = 2, d.Tex.Height = 1, d.Tex.Wms = 1, d.Tex.Wmt = 1;
            d.Tex.Tfx = 0, d.Tex.Tcc = true;
            Fill(128, 8, 0x5A5A5A5Au, 2);
            Span spans[3];
            for (int32_t y = 0; y < 3; ++y) {
                Span &sp = spans[y];
                sp.Y = y, sp.X0 = 2, sp.X1 = 2 + width;
                sp.R = sp.G = sp.B = sp.A = 0x800000;
                sp.S = c.S, sp.Q = c.Q;
            }
            DrawSpans(d, spans, 3);
            // Modulating by a colour of 0x80 keeps the texel.
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 128; ++x) {
                    const bool in = y < 3 && x >= 2 && x < uint32_t(2 + width);
                    ASSERT_EQ(Pixel(x, y, 2), in ? texels[c.Texel] : 0x5A5A5A5Au)
                        << "s " << c.S << " q " << c.Q << " width " << width << " at " << x << "," << y;
                }
        }
}

namespace {

// Frame and depth of the 128 x 64 area the spans below draw into.
std::vector<uint32_t> FrameAndDepth() {
    std::vector<uint32_t> out;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 128; ++x)
            out.push_back(Pixel(x, y, 2)), out.push_back(Pixel(x, y, 2, 8, PSMZ32));
    return out;
}

// 16 x 16 opaque texels of scattered colours.
void ScatteredTexture(TextureCacheEntry &texture, uint32_t hash) {
    texture.Valid = true, texture.Psm = PSMCT32, texture.Width = 16, texture.Height = 16,
    texture.WidthShift = 4;
    texture.Texels = MakeCArray<uint32_t>(256);
    for (uint32_t i = 0; i < 256; ++i)
        texture.Texels[i] = 0xFF000000u | (i * hash >> 8 & 0xFFFFFF);
    texture.TileValid.assign(1, 1);
    texture.Tiles = texture.TilesValid = 1;
}

// That texture clamped, modulated, over the area above; depth always passes
// and is written.
DrawSetup SpansSetup(TextureCacheEntry &texture) {
    DrawSetup d;
    d.Frame = &LayoutOf(PSMCT32), d.FramePsm = PSMCT32, d.Fbw = 2;
    d.Depth = &LayoutOf(PSMZ32), d.ZPsm = PSMZ32, d.Zbp = 256, d.ZMax = 0xFFFFFFFFu;
    d.Zte = true, d.Ztst = 1, d.ZWrite = true;
    d.ScX1 = 127, d.ScY1 = 63;
    d.Tme = true;
    d.Tex.Entry = &texture, d.Tex.Width = 16, d.Tex.Height = 16, d.Tex.Wms = 1, d.Tex.Wmt = 1;
    d.Tex.Tfx = 0, d.Tex.Tcc = true;
    return d;
}

} // namespace

// Short spans drawn together come out as each drawn alone, whether
// neighbours share their steps (as the spans of one triangle do) or differ in
// one step only, in its sign of zero only, or in depth only; and again when the
// same spans are drawn over with scaled coordinates (a detail pass).
TEST(GsPixel, ShortSpansTogetherDrawAsEachAlone) {
    TextureCacheEntry texture;
    ScatteredTexture(texture, 0x9E3779B1u);
    const int32_t widths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 16, 17, 20, 23, 1, 2, 11};
    uint32_t seed = 12345;
    auto next = [&](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    std::vector<Span> spans(48);
    Span steps; // what a group of neighbours shares
    for (int32_t y = 0; y < 48; ++y) {
        Span &sp = spans[size_t(y)];
        // Groups of three share every step; some of the next differ in one.
        if (y % 3 == 0) {
            steps.dS = next(-0.7f, 0.7f), steps.dT = next(-0.7f, 0.7f), steps.dQ = next(-0.01f, 0.01f);
            steps.dZ = int64_t(next(-3e4f, 3e4f)) << 8, steps.dR = int32_t(next(-3e5f, 3e5f));
            steps.dG = int32_t(next(-3e5f, 3e5f)), steps.dA = int32_t(next(-2e5f, 2e5f));
        } else if (y % 12 == 4) {
            steps.dQ = next(-0.01f, 0.01f);
        } else if (y % 12 == 7) {
            steps.dZ += 0x10000;
        } else if (y % 12 == 10) {
            steps.dT = -steps.dT;
        }
        sp = steps;
        sp.Y = y, sp.X0 = (y * 7) % 40, sp.X1 = sp.X0 + widths[size_t(y) % std::size(widths)];
        const float q = next(0.5f, 2.0f);
        sp.Q = q, sp.S = q * next(0.0f, 16.0f), sp.T = q * next(0.0f, 16.0f);
        sp.Z = int64_t(next(0.0f, 1e9f)) << 16;
        sp.R = int32_t(next(0, 200)) << 16, sp.G = int32_t(next(0, 200)) << 16, sp.B = 0x400000,
        sp.A = int32_t(next(40, 120)) << 16;
    }
    // Q of -0 stepping by -0 and by +0: coordinates at either far end.
    for (int32_t y : {24, 25}) {
        Span &sp = spans[size_t(y)];
        sp.dS = spans[24].dS, sp.dT = spans[24].dT, sp.Q = -0.0f, sp.dQ = y == 24 ? -0.0f : 0.0f;
        sp.S = 3.0f, sp.T = -2.0f;
        // Modulating by 0x80 keeps the texel.
        sp.R = sp.G = sp.B = sp.A = 0x800000, sp.dR = sp.dG = sp.dB = sp.dA = 0;
    }
    // Depths that leave the buffer's range on the way: clamped.
    spans[30].Z = 0x20000, spans[30].dZ = -0x18000;
    spans[31].Z = 0x20000, spans[31].dZ = -0x18000;
    // Own shifts (a level's coordinates) on the last few.
    for (size_t i = 40; i < 48; ++i)
        spans[i].Shift = uint32_t(i % 3);
    for (bool shaded : {false, true}) {
        DrawSetup d = SpansSetup(texture);
        d.Iip = shaded;
        std::vector<Span> drawn = spans, over = spans;
        for (Span &sp : drawn)
            if (!shaded)
                sp.dR = sp.dG = sp.dB = sp.dA = 0;
        for (size_t i = 0; i < over.size(); ++i)
            over[i] = drawn[i], over[i].S *= 2, over[i].T *= 4, over[i].dS *= 2, over[i].dT *= 4;
        std::vector<uint32_t> alone[2], together[2];
        for (int way = 0; way < 2; ++way) {
            StartScene(128, 64);
            Fill(128, 64, 0x5A5A5A5Au, 2);
            Fill(128, 64, 0, 2, PSMZ32, 256);
            const std::vector<Span> *passes[2] = {&drawn, &over};
            for (int pass = 0; pass < 2; ++pass) {
                const std::vector<Span> &s = *passes[pass];
                if (way == 0)
                    for (const Span &sp : s)
                        DrawSpans(d, &sp, 1);
                else
                    DrawSpans(d, s.data(), static_cast<int>(s.size()));
                (way == 0 ? alone : together)[pass] = FrameAndDepth();
                // Q of -0 all along: 1 / Q is -infinity, and S / Q and T / Q
                // clamp to the first column and the last row. Stepped by +0,
                // Q is +0 from the first pixel on: the other way round.
                for (int32_t y : {24, 25}) {
                    const Span &sp = s[size_t(y)];
                    const uint32_t want = texture.Texels[y == 24 ? 15 * 16 : 15];
                    for (int32_t x = sp.X0; x < sp.X1; ++x)
                        ASSERT_EQ(Pixel(uint32_t(x), uint32_t(y), 2), want)
                            << "shaded " << shaded << " way " << way << " pass " << pass << " at " << x << "," << y;
                }
            }
        }
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_EQ(alone[pass].size(), together[pass].size());
            for (size_t i = 0; i < alone[pass].size(); ++i)
                ASSERT_EQ(together[pass][i], alone[pass][i])
                    << "shaded " << shaded << " pass " << pass << " pixel " << (i / 2) % 128 << ","
                    << i / 256 << (i % 2 ? " depth" : " colour");
        }
    }
}

// Spans whose Q stays drawn together with one whose Q steps (the first, one
// in the middle or the last): each comes out as drawn alone, the stepping
// one's coordinates divided pixel by pixel.
TEST(GsPixel, ShortSpansOfASteadyQWithOneThatStepsDrawAsEachAlone) {
    TextureCacheEntry texture;
    ScatteredTexture(texture, 0x85EBCA6Bu);
    const int32_t widths[] = {3, 9, 17, 5, 12, 1, 20, 7, 4, 15, 8, 11};
    for (size_t stepping : {size_t(0), size_t(5), std::size(widths) - 1}) {
        std::vector<Span> spans(std::size(widths));
        for (size_t i = 0; i < spans.size(); ++i) {
            Span &sp = spans[i];
            sp.Y = int32_t(i), sp.X0 = int32_t(i * 5 % 30), sp.X1 = sp.X0 + widths[i];
            sp.Q = 1.0f + 0.1f * float(i), sp.S = sp.Q * (1.5f + float(i)), sp.T = sp.Q * (14.0f - float(i));
            sp.dS = 0.37f * sp.Q, sp.dT = -0.29f * sp.Q, sp.dQ = i % 2 ? -0.0f : 0.0f;
            if (i == stepping)
                // Q halves along the span: its texels run twice as fast at its end.
                sp.dQ = -0.5f * sp.Q / float(widths[i]);
            sp.Z = int64_t(1000 + i) << 16;
            sp.R = sp.G = sp.B = sp.A = 0x800000;
        }
        const DrawSetup d = SpansSetup(texture);
        std::vector<uint32_t> drawn[2];
        for (int way = 0; way < 2; ++way) {
            StartScene(128, 64);
            Fill(128, 64, 0x5A5A5A5Au, 2);
            Fill(128, 64, 0, 2, PSMZ32, 256);
            if (way == 0)
                for (const Span &sp : spans)
                    DrawSpans(d, &sp, 1);
            else
                DrawSpans(d, spans.data(), static_cast<int>(spans.size()));
            drawn[way] = FrameAndDepth();
        }
        for (size_t i = 0; i < drawn[0].size(); ++i)
            ASSERT_EQ(drawn[1][i], drawn[0][i]) << "stepping " << stepping << " pixel " << (i / 2) % 128 << ","
                                                << i / 256 << (i % 2 ? " depth" : " colour");
    }
}

// Shaded short spans drawn together over texels of 0x80 (which modulate to
// the fragment's own colour): each pixel has its channels' whole parts at
// its place along the span, clamped to 0 and 255 where they run past them.
TEST(GsPixel, ShortShadedSpansTakeTheirClampedColoursAtEveryPixel) {
    TextureCacheEntry texture;
    ScatteredTexture(texture, 1);
    for (uint32_t i = 0; i < 256; ++i)
        texture.Texels[i] = 0x80808080u;
    const int32_t widths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 16, 17, 21, 24};
    std::vector<Span> spans(32);
    uint32_t seed = 777;
    auto next = [&](int32_t lo, int32_t hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(hi - lo));
    };
    for (int32_t y = 0; y < 32; ++y) {
        Span &sp = spans[size_t(y)];
        sp.Y = y, sp.X0 = (y * 5) % 50, sp.X1 = sp.X0 + widths[size_t(y) % std::size(widths)];
        sp.Q = 1.0f, sp.S = 4.0f, sp.T = 4.0f;
        sp.Z = int64_t(1000 + y) << 16;
        // From below 0 to past 255 and back, in steps of a few whole values.
        sp.R = next(-60, 300) << 16, sp.dR = next(-40 << 16, 40 << 16);
        sp.G = next(-60, 300) << 16, sp.dG = next(-40 << 16, 40 << 16);
        sp.B = next(0, 255) << 16, sp.dB = next(-3 << 16, 3 << 16);
        sp.A = next(-20, 280) << 16, sp.dA = next(-30 << 16, 30 << 16);
    }
    DrawSetup d = SpansSetup(texture);
    d.Iip = true;
    StartScene(128, 64);
    Fill(128, 64, 0x5A5A5A5Au, 2);
    Fill(128, 64, 0, 2, PSMZ32, 256);
    DrawSpans(d, spans.data(), static_cast<int>(spans.size()));
    auto channel = [](int32_t start, int32_t step, int32_t k) {
        const int32_t v =
            static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(step) * uint32_t(k)) >>
            16;
        return static_cast<uint32_t>(std::clamp(v, 0, 255));
    };
    for (const Span &sp : spans)
        for (int32_t x = sp.X0; x < sp.X1; ++x) {
            const int32_t k = x - sp.X0;
            const uint32_t want = channel(sp.R, sp.dR, k) | channel(sp.G, sp.dG, k) << 8 |
                                  channel(sp.B, sp.dB, k) << 16 | channel(sp.A, sp.dA, k) << 24;
            ASSERT_EQ(Pixel(uint32_t(x), uint32_t(sp.Y), 2), want) << "span " << sp.Y << " pixel " << k;
        }
}

// Calls whose spans match a recent call's in their first span only, or in
// all of them after other calls came between, draw as each span alone:
// A, B, then A with one span moved (and its depths), then A again.
TEST(GsPixel, CallsOverRecentCallsSpansDrawAsEachAlone) {
    TextureCacheEntry texture;
    ScatteredTexture(texture, 0x61C88647u);
    std::vector<Span> a(20);
    for (int32_t y = 0; y < 20; ++y) {
        Span &sp = a[size_t(y)];
        sp.Y = y, sp.X0 = (y * 5) % 30, sp.X1 = sp.X0 + 3 + y % 10;
        sp.Q = 1.0f, sp.S = float(y % 7), sp.T = float(y % 5), sp.dS = 0.75f, sp.dT = 0.25f;
        sp.Z = (int64_t(1000 + 37 * y) << 16), sp.dZ = 0x2345;
        sp.R = sp.G = sp.B = sp.A = 0x800000;
    }
    std::vector<Span> b = a, moved = a;
    for (Span &sp : b)
        sp.Y += 30;
    for (size_t i : {size_t(9), size_t(19)})
        moved[i].X0 += 40, moved[i].X1 += 40, moved[i].Z += int64_t(500) << 16, moved[i].S += 3.0f;
    const DrawSetup d = SpansSetup(texture);
    // Each call in its own colour: what it draws shows over the calls before.
    std::vector<Span> calls[] = {a, b, moved, a, moved};
    for (size_t k = 0; k < std::size(calls); ++k)
        for (Span &sp : calls[k])
            sp.R = int32_t(0x30 + 0x18 * k) << 16;
    std::vector<uint32_t> alone[std::size(calls)], together[std::size(calls)];
    for (int way = 0; way < 2; ++way) {
        StartScene(128, 64);
        Fill(128, 64, 0x5A5A5A5Au, 2);
        Fill(128, 64, 0, 2, PSMZ32, 256);
        for (size_t k = 0; k < std::size(calls); ++k) {
            const std::vector<Span> &s = calls[k];
            if (way == 0)
                for (const Span &sp : s)
                    DrawSpans(d, &sp, 1);
            else
                DrawSpans(d, s.data(), static_cast<int>(s.size()));
            (way == 0 ? alone : together)[k] = FrameAndDepth();
        }
    }
    for (size_t k = 0; k < std::size(calls); ++k) {
        ASSERT_NE(k == 0 ? std::vector<uint32_t>() : alone[k - 1], alone[k]) << "call " << k;
        for (size_t i = 0; i < alone[k].size(); ++i)
            ASSERT_EQ(together[k][i], alone[k][i]) << "call " << k << " pixel " << (i / 2) % 128 << "," << i / 256
                                                   << (i % 2 ? " depth" : " colour");
    }
}

// Short spans whose depths leave the buffer's range at their first pixel,
// at their last only, or nowhere, drawn as a group and each alone: every
// depth written is the span's own, clamped to 0 and to the format's largest.
TEST(GsPixel, ShortSpanDepthsClampedAtEitherEnd) {
    TextureCacheEntry texture;
    texture.Valid = true, texture.Psm = PSMCT32, texture.Width = 4, texture.Height = 4, texture.WidthShift = 2;
    texture.Texels = MakeCArray<uint32_t>(16);
    for (uint32_t i = 0; i < 16; ++i)
        texture.Texels[i] = 0x80000000u | i * 0x0F0F0Fu;
    texture.TileValid.assign(1, 1);
    texture.Tiles = texture.TilesValid = 1;
    struct Case {
        int64_t Z, dZ; // whole depths, 16 fractional bits below
        int32_t Width;
    };
    const int64_t m24 = int64_t(0xFFFFFF) << 16;
    const Case cases[] = {
        {-0x30000, 0x10000, 9},       // below 0 at the start only
        {0x28000, -0x8000, 12},       // below 0 at the end only
        {-0x8000, 0x0, 5},            // a little below 0 all along
        {0x50000, 0x12345, 16},       // in range throughout
        {m24 - 0x30000, 0x10000, 7},  // past 24 bits at the end only
        {m24 + 0x20000, -0x10000, 6}, // past 24 bits at the start only
        {0x7FFFFFFFll << 16, 0x10000, 13}, // past 32 bits at the end
        {m24, 0x0, 3},                // on 24 bits' largest
        {m24 - 0x5FFFF, 0x10000, 7},  // a fraction over 24 bits' largest at the end, still in range
        {m24 - 0x50000, 0x10000, 7},  // one whole past 24 bits at the end
        {m24 + 0x10000, -0x10000, 5}, // one whole past 24 bits at the start
        // In range, at either side of a whole eight, two and three, and longer.
        {0x90000, 0x12345, 1},
        {0x90000, 0x23456, 8},
        {0x7890000, -0x34567, 17},
        {0x90000, 0x45678, 24},
        {0x7890000, -0x56789, 25},
        {0x90000, 0x6789A, 40},
    };
    for (uint32_t psm : {PSMZ24, PSMZ32}) {
        const uint32_t zMax = psm == PSMZ24 ? 0xFFFFFFu : 0xFFFFFFFFu;
        std::vector<Span> spans;
        for (int32_t y = 0; y < 3 * int32_t(std::size(cases)); ++y) {
            const Case &k = cases[size_t(y) % std::size(cases)];
            Span sp;
            sp.Y = y, sp.X0 = (y * 5) % 16, sp.X1 = sp.X0 + k.Width;
            sp.Z = k.Z, sp.dZ = k.dZ;
            sp.S = 1.0f, sp.T = 1.0f, sp.Q = 1.0f, sp.dS = 0.25f;
            sp.R = sp.G = sp.B = sp.A = 0x800000;
            spans.push_back(sp);
        }
        DrawSetup d;
        d.Frame = &LayoutOf(PSMCT32), d.FramePsm = PSMCT32, d.Fbw = 2;
        d.Depth = &LayoutOf(psm), d.ZPsm = psm, d.Zbp = 256, d.ZMax = zMax;
        d.Zte = true, d.Ztst = 1, d.ZWrite = true;
        d.ScX1 = 127, d.ScY1 = 63;
        d.Tme = true;
        d.Tex.Entry = &texture, d.Tex.Width = 4, d.Tex.Height = 4, d.Tex.Wms = 1, d.Tex.Wmt = 1;
        d.Tex.Tfx = 0, d.Tex.Tcc = true;
        for (bool together : {false, true}) {
            StartScene(128, 64);
            Fill(128, 64, 0, 2);
            Fill(128, 64, 0x5A5A5Au, 2, psm, 256);
            if (together)
                DrawSpans(d, spans.data(), static_cast<int>(spans.size()));
            else
                for (const Span &sp : spans)
                    DrawSpans(d, &sp, 1);
            for (const Span &sp : spans)
                for (int32_t x = sp.X0; x < sp.X1; ++x) {
                    const int64_t whole = (sp.Z + sp.dZ * (x - sp.X0)) >> 16;
                    const uint32_t want = whole < 0 ? 0u : (whole > zMax ? zMax : uint32_t(whole));
                    ASSERT_EQ(Pixel(uint32_t(x), uint32_t(sp.Y), 2, 8, psm), want)
                        << "psm " << psm << " together " << together << " at " << x << "," << sp.Y;
                }
        }
    }
}
