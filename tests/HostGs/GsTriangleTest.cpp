// Triangles whose shape is hard on scan conversion: vertices on pixel
// centres (ties under the top-left rule), at sixteenth steps, slivers thin
// in either direction, almost collinear corners, and vertices far outside
// the frame near the edge of the coordinate space. Which pixels a triangle
// covers is checked against edge functions worked out here; the values the
// pixels get (Gouraud colours, fog, each depth format, STQ and UV texture
// coordinates) are pinned by digests of the frame and depth pages.
// TW_PRINT_DIGESTS=1 prints the table of digests instead of checking it.

#include "GsTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace Host::Gs;
using namespace GsTest;

constexpr int kSize = 64;              // the frame is kSize x kSize
constexpr uint32_t kZPage = 16;        // depth buffer page; frame at page 0
constexpr int32_t kOffset = 2048 * 16; // XYOFFSET, 12.4: pixel 0 at the middle of the space
constexpr uint32_t kTexBp = 64 * 32;   // a 64 x 64 CT32 texture
constexpr uint32_t kDigestBytes = 32 * PAGE_BYTES;

// A corner in 12.4 frame coordinates (before the offset).
struct Corner {
    int32_t X, Y;
};

// Three corners of one of the awkward kinds.
void AwkwardTriangle(Rng &r, Corner c[3]) {
    const int kind = r.In(0, 7);
    auto sub = [&](int32_t lo, int32_t hi) { return r.In(lo * 16, hi * 16); };
    auto pixel = [&](int32_t lo, int32_t hi) { return r.In(lo, hi) * 16; };
    switch (kind) {
    case 0: // on pixel centres
        for (int i = 0; i < 3; ++i)
            c[i] = {pixel(-6, kSize + 6), pixel(-6, kSize + 6)};
        break;
    case 1: // on pixel centres with a horizontal edge
        c[0] = {pixel(-6, kSize + 6), pixel(-6, kSize + 6)};
        c[1] = {pixel(-6, kSize + 6), c[0].Y};
        c[2] = {pixel(-6, kSize + 6), pixel(-6, kSize + 6)};
        break;
    case 2: // sixteenth steps
        for (int i = 0; i < 3; ++i)
            c[i] = {sub(-6, kSize + 6), sub(-6, kSize + 6)};
        break;
    case 3: // two corners a few sixteenths apart, the third far
        c[0] = {sub(0, kSize), sub(0, kSize)};
        c[1] = {c[0].X + r.In(-3, 3), c[0].Y + r.In(-3, 3)};
        c[2] = {sub(-20, kSize + 20), sub(-20, kSize + 20)};
        break;
    case 4: // less than a row high, wide
        c[0] = {sub(-10, kSize + 10), sub(0, kSize)};
        c[1] = {sub(-10, kSize + 10), c[0].Y + r.In(-15, 15)};
        c[2] = {sub(-10, kSize + 10), c[0].Y + r.In(-15, 15)};
        break;
    case 5: // less than a column wide, tall
        c[0] = {sub(0, kSize), sub(-10, kSize + 10)};
        c[1] = {c[0].X + r.In(-15, 15), sub(-10, kSize + 10)};
        c[2] = {c[0].X + r.In(-15, 15), sub(-10, kSize + 10)};
        break;
    case 6: { // almost collinear
        c[0] = {sub(-10, kSize + 10), sub(-10, kSize + 10)};
        c[1] = {sub(-10, kSize + 10), sub(-10, kSize + 10)};
        const int32_t k = r.In(1, 15);
        c[2] = {c[0].X + (c[1].X - c[0].X) * k / 16 + r.In(-2, 2),
                c[0].Y + (c[1].Y - c[0].Y) * k / 16 + r.In(-2, 2)};
        break;
    }
    default: // corners far outside the frame, near the edge of the space
        for (int i = 0; i < 3; ++i)
            c[i] = {r.In(-2040 * 16, 2040 * 16), r.In(-2040 * 16, 2040 * 16)};
        {
            // One draw a statement: which operand of an assignment is worked
            // out first is not the same in every build.
            const int k = r.In(0, 2);
            c[k] = {sub(0, kSize), sub(0, kSize)};
        }
        break;
    }
}

// Whether a triangle covers the pixel at (x, y): its sample point lies
// inside every edge, or on an edge that is a left edge or a top edge.
bool Covers(const Corner (&t)[3], int32_t x, int32_t y) {
    Corner a = t[0], b = t[1], c = t[2];
    int64_t area = int64_t(b.X - a.X) * (c.Y - a.Y) - int64_t(b.Y - a.Y) * (c.X - a.X);
    if (area == 0)
        return false;
    if (area < 0)
        std::swap(b, c);
    const Corner e[3][2] = {{a, b}, {b, c}, {c, a}};
    const int64_t sx = int64_t(x) * 16, sy = int64_t(y) * 16;
    for (const auto &edge : e) {
        const Corner p = edge[0], q = edge[1];
        const int64_t w = int64_t(q.X - p.X) * (sy - p.Y) - int64_t(q.Y - p.Y) * (sx - p.X);
        if (w > 0)
            continue;
        if (w < 0)
            return false;
        const int64_t dwdx = -int64_t(q.Y - p.Y), dwdy = q.X - p.X;
        if (!(dwdx > 0 || (dwdx == 0 && dwdy > 0)))
            return false;
    }
    return true;
}

uint64_t XyzAt(const Corner &c, uint32_t z = 0) {
    return uint64_t(uint32_t(c.X + kOffset) & 0xFFFF) | uint64_t(uint32_t(c.Y + kOffset) & 0xFFFF) << 16 |
           uint64_t(z) << 32;
}

void SetUpFrame(uint64_t test, uint64_t alpha, uint32_t zpsm) {
    StartScene(kSize, kSize, kZPage);
    Packet p;
    p.Ad({{REG_ZBUF_1, Zbuf(kZPage, zpsm, false)},
          {REG_XYOFFSET_1, uint64_t(kOffset) | uint64_t(kOffset) << 32},
          {REG_TEST_1, test},
          {REG_ALPHA_1, alpha},
          {REG_FOGCOL, 0x3060C0}});
    SendPath2(p);
}

// Batches of triangles drawn with an additive blend of 1 into a cleared
// frame: each pixel counts the triangles that cover it.
TEST(GsTriangles, CoverExactlyThePixelsOfTheirEdgeFunctions) {
    Rng r{0x7121A9u};
    constexpr int kBatches = 60, kPerBatch = 16;
    for (int batch = 0; batch < kBatches; ++batch) {
        SetUpFrame(TestBits(0, 1, 0, 0, 1, false), Alpha(0, 2, 2, 1, 0x80), PSMZ32);
        Fill(kSize, kSize, 0);
        std::vector<uint32_t> expected(kSize * kSize, 0);
        Packet p;
        for (int i = 0; i < kPerBatch; ++i) {
            Corner c[3];
            AwkwardTriangle(r, c);
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x)
                    expected[size_t(y) * kSize + x] += Covers(c, x, y) ? 1 : 0;
            p.Ad({{REG_PRIM, PRIM_TRIANGLE | 64}, // blended
                  {REG_RGBAQ, Rgbaq(1, 0, 0, 0x80)},
                  {REG_XYZ2, XyzAt(c[0])},
                  {REG_XYZ2, XyzAt(c[1])},
                  {REG_XYZ2, XyzAt(c[2])}});
        }
        SendPath2(p);
        const std::vector<uint32_t> got = ReadFrame(kSize, kSize);
        uint32_t covered = 0;
        for (int i = 0; i < kSize * kSize; ++i) {
            covered += expected[i];
            ASSERT_EQ(got[i] & 0xFF, expected[i])
                << "batch " << batch << ", pixel (" << i % kSize << ", " << i / kSize << ")";
        }
        EXPECT_GT(covered, 0u) << "batch " << batch;
    }
}

// A strip over a grid of corners on pixel centres and at sixteenth steps:
// the triangles share their edges, and every pixel inside is drawn once.
TEST(GsTriangles, StripsDrawSharedEdgesOnce) {
    for (int jitter = 0; jitter < 2; ++jitter) {
        Rng r{0x51A1Bu + uint64_t(jitter)};
        SetUpFrame(TestBits(0, 1, 0, 0, 1, false), Alpha(0, 2, 2, 1, 0x80), PSMZ32);
        Fill(kSize, kSize, 0);
        // Columns of corners from x = -4 to 68, two rows a strip, rows from y = -4.
        constexpr int kCols = 10, kRows = 10;
        Corner grid[kRows][kCols];
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kCols; ++x) {
                const bool edge = x == 0 || y == 0 || x == kCols - 1 || y == kRows - 1;
                const int32_t dx = edge || !jitter ? 0 : r.In(-40, 40),
                              dy = edge || !jitter ? 0 : r.In(-40, 40);
                grid[y][x] = {(-4 + 8 * x) * 16 + dx, (-4 + 8 * y) * 16 + dy};
            }
        for (int y = 0; y + 1 < kRows; ++y) {
            Packet p;
            p.Ad({{REG_PRIM, PRIM_TRISTRIP | 64}, {REG_RGBAQ, Rgbaq(1, 0, 0, 0x80)}});
            for (int x = 0; x < kCols; ++x)
                p.Ad({{REG_XYZ2, XyzAt(grid[y][x])}, {REG_XYZ2, XyzAt(grid[y + 1][x])}});
            SendPath2(p);
        }
        const std::vector<uint32_t> got = ReadFrame(kSize, kSize);
        for (int i = 0; i < kSize * kSize; ++i)
            ASSERT_EQ(got[i] & 0xFF, 1u)
                << "jitter " << jitter << ", pixel (" << i % kSize << ", " << i / kSize << ")";
    }
}

// Modes of the digest cases: PRIM attribute bits, depth format, texture.
struct Mode {
    uint32_t Prim; // IIP 8, TME 16, FGE 32, FST 256
    uint32_t ZPsm;
    uint64_t Tex1; // filters
    // Values the same at every vertex: colour channels (R 1, G 2, B 4, A 8),
    // fog 16, depth 32, UV 64, Q 128, ST 512.
    uint32_t Fixed;
    // Each vertex takes one of two colours: triangles whose corners share
    // one colour, or two of them do (in any order).
    bool TwoColours = false;
};

constexpr uint32_t IIP = 8, TME = 16, FGE = 32, FST = 256;

const Mode kModes[] = {
    {IIP | FGE, PSMZ32, 0, 0},                        // Gouraud and fog, 32-bit depth
    {IIP, PSMZ24, 0, 0},                              // 24-bit depth
    {IIP | FGE, PSMZ16, 0, 0},                        // 16-bit depth
    {IIP, PSMZ16S, 0, 0},                             //
    {0, PSMZ32, 0, 0},                                // flat
    {IIP | TME, PSMZ32, 0, 0},                        // STQ, nearest
    {TME | FGE, PSMZ24, 1 << 5, 0},                   // STQ, bilinear, flat
    {IIP | TME | FST, PSMZ32, 0, 0},                  // UV, nearest
    {TME | FST, PSMZ16, 1 << 5 | 1 << 6, 0},          // UV, bilinear
    {IIP, PSMZ32, 0, 2 | 4 | 8},                      // Gouraud in one channel
    {IIP | TME, PSMZ24, 0, 1 | 2 | 4},                // in alpha only
    {IIP, PSMZ32, 0, 0, true},                        // corners of two colours
    {IIP | TME, PSMZ24, 1 << 5, 0, true},             // the same, textured
    {IIP | FGE, PSMZ24, 0, 16 | 32},                  // one fog and one depth under Gouraud colours
    {IIP | TME | FGE, PSMZ32, 0, 32},                 // varying STQ and fog, one depth
    {IIP | TME | FST | FGE, PSMZ16, 1 << 5, 16 | 64}, // one UV and one fog, varying depth
    {TME, PSMZ24, 1 << 5, 32},                        // one colour and one depth, STQ
    {TME, PSMZ32, 0, 128},                            // one colour and one Q
    {TME, PSMZ16, 1 << 5, 32 | 128},                  // one colour, one depth and one Q
    {TME, PSMZ32, 0, 512},                            // one colour and one ST, varying Q
    {TME, PSMZ24, 1 << 5, 128 | 512},                 // one colour, one ST and one Q
};

uint64_t Digest() {
    return MemoryDigest(kDigestBytes);
}

// A scissor rectangle inside the frame, pixels inclusive.
struct Clip {
    int32_t X0, X1, Y0, Y1;
};

// Small shapes that meet the scissor or the top-left rule: one pixel or
// none, a unit triangle on pixel centres, corners on the scissor's edges.
void ClipTriangle(Rng &r, const Clip &s, Corner c[3]) {
    const int kind = r.In(0, 3);
    auto near = [&](int32_t lo, int32_t hi) { return r.In(lo, hi) * 16 + r.In(-12, 12); };
    switch (kind) {
    case 0: { // within a pixel or two
        const Corner at = {near(s.X0 - 2, s.X1 + 2), near(s.Y0 - 2, s.Y1 + 2)};
        for (int i = 0; i < 3; ++i)
            c[i] = {at.X + r.In(-20, 20), at.Y + r.In(-20, 20)};
        break;
    }
    case 1: { // one pixel's worth on pixel centres, either winding
        const int32_t x = r.In(s.X0 - 1, s.X1 + 1) * 16, y = r.In(s.Y0 - 1, s.Y1 + 1) * 16;
        const int32_t dx = r.In(0, 1) ? 16 : -16, dy = r.In(0, 1) ? 16 : -16;
        c[0] = {x, y}, c[1] = {x + dx, y}, c[2] = {x, y + dy};
        break;
    }
    default: { // corners on the scissor's edges, a pixel beyond or at sixteenths in between
        const int32_t xs[] = {s.X0 * 16, s.X1 * 16, (s.X1 + 1) * 16, s.X0 * 16 - 1, s.X1 * 16 + 8};
        const int32_t ys[] = {s.Y0 * 16, s.Y1 * 16, (s.Y1 + 1) * 16, s.Y0 * 16 - 1, s.Y1 * 16 + 8};
        for (int i = 0; i < 3; ++i) {
            const int32_t x = xs[r.In(0, 4)], y = ys[r.In(0, 4)];
            c[i] = {kind == 2 ? x : near(s.X0, s.X1), kind == 2 ? near(s.Y0, s.Y1) : y};
            if (r.In(0, 2) == 0)
                c[i] = {x, y};
        }
        break;
    }
    }
}

uint64_t DrawCase(const Mode &m, uint64_t seed, const Clip *clip = nullptr) {
    Rng r{seed * 0x9E3779B97F4A7C15ull + 7};
    // Depth always passes and is written: each pixel keeps the last value.
    SetUpFrame(TestBits(0, 1, 0, 0, 1), 0, m.ZPsm);
    if (clip) {
        Packet p;
        p.Ad({{REG_SCISSOR_1,
               Scissor(uint32_t(clip->X0), uint32_t(clip->X1), uint32_t(clip->Y0), uint32_t(clip->Y1))}});
        SendPath2(p);
    }
    std::vector<uint8_t> texels(64 * 64 * 4);
    for (uint8_t &t : texels)
        t = static_cast<uint8_t>(r.Next());
    UploadImage(PSMCT32, kTexBp, 1, 0, 0, 64, 64, texels.data(), static_cast<uint32_t>(texels.size()));
    Packet setup;
    setup.Ad({{REG_TEX0_1, Tex0(kTexBp, 1, PSMCT32, 6, 6, 1, 0)},
              {REG_TEX1_1, m.Tex1},
              {REG_CLAMP_1, 0},
              {REG_TEXFLUSH, 0}});
    SendPath2(setup);
    Fill(kSize, kSize, 0);
    const bool z16 = m.ZPsm == PSMZ16 || m.ZPsm == PSMZ16S;
    for (int prim = 0; prim < 48; ++prim) {
        const uint32_t type = prim % 4 == 3 ? PRIM_TRISTRIP : (prim % 4 == 2 ? PRIM_TRIFAN : PRIM_TRIANGLE);
        // Under a scissor, half the shapes are small ones about it.
        auto shape = [&](Corner(&c)[3]) {
            if (clip && r.In(0, 1) == 0)
                ClipTriangle(r, *clip, c);
            else
                AwkwardTriangle(r, c);
        };
        Corner c[3];
        shape(c);
        std::vector<Corner> corners(c, c + 3);
        if (type != PRIM_TRIANGLE)
            for (int k = 0; k < 3; ++k) {
                Corner more[3];
                shape(more);
                corners.push_back(more[0]);
            }
        Packet p;
        p.Ad({{REG_PRIM, type | m.Prim}});
        for (const Corner &corner : corners) {
            // One draw a statement: the order of a call's arguments is the compiler's.
            uint32_t z = r.Next() << 16;
            z |= r.Next() & 0xFFFF;
            z >>= r.Next() & 8;
            if (z16)
                z &= 0xFFFF;
            float q = 0.125f + static_cast<float>(r.Next() % 4096) / 1024.0f;
            if (m.Fixed & 128)
                q = 1.5f;
            float s = (static_cast<float>(r.Next() % 4096) / 1024.0f - 1.0f) * q;
            float t = (static_cast<float>(r.Next() % 4096) / 1024.0f - 1.0f) * q;
            if (m.Fixed & 512)
                s = 0.3125f, t = -0.75f;
            uint32_t rgba[4];
            for (uint32_t k = 0; k < 4; ++k)
                rgba[k] = (m.Fixed >> k & 1) ? 0x40 + 0x20 * k : r.Next() & 0xFF;
            if (m.TwoColours) {
                const uint32_t pick = r.Next() & 1;
                for (uint32_t k = 0; k < 4; ++k)
                    rgba[k] = pick ? 0xC0 - 0x30 * k : 0x10 + 0x38 * k;
            }
            int32_t u = r.In(-64, 256) & 0x3FF;
            int32_t v = r.In(0, 256);
            const uint64_t fog = (m.Fixed & 16) ? 0x5A : r.Next() & 0xFF;
            if (m.Fixed & 32)
                z = z16 ? 0x4321 : 0x123456;
            if (m.Fixed & 64)
                u = 37 << 4, v = 91 << 4;
            p.Ad({{REG_RGBAQ, Rgbaq(rgba[0], rgba[1], rgba[2], rgba[3], q)},
                  {REG_ST, St(s, t)},
                  {REG_UV, Uv(u, v)},
                  {REG_FOG, fog << 56},
                  {REG_XYZ2, XyzAt(corner, z)}});
        }
        SendPath2(p);
    }
    // The shapes reach many pixels of the frame, and none outside the scissor.
    const Clip all = {0, kSize - 1, 0, kSize - 1}, &in = clip ? *clip : all;
    const std::vector<uint32_t> frame = ReadFrame(kSize, kSize);
    int drawn = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const bool inside = x >= in.X0 && x <= in.X1 && y >= in.Y0 && y <= in.Y1;
            const uint32_t v = frame[size_t(y) * kSize + x];
            drawn += v != 0;
            if (!inside) {
                EXPECT_EQ(v, 0u) << "seed " << seed << ", pixel (" << x << ", " << y << ")";
            }
        }
    EXPECT_GT(drawn, (in.X1 - in.X0 + 1) * (in.Y1 - in.Y0 + 1) / 4) << "seed " << seed;
    return Digest();
}

// Recorded: two seeds for each mode of kModes.
const uint64_t kDigests[] = {
    0x8feed020c0a26d70ull, 0x0f2d14c2f1efcea8ull, 0x6f8d8978e5fb801dull, 0x308d7a7b1c73c8e6ull,
    0xb3ae7528c35a00a9ull, 0x60ca993345ba6decull, 0xa106d719f3eaae10ull, 0x9643a24bdec95f81ull,
    0x5e51bc90dc44ce79ull, 0x577fb91aaa59b3d2ull, 0x5eec8ae887f722f0ull, 0x59e97eb598213dc3ull,
    0xb48be590954e5886ull, 0x58477b974220b7b5ull, 0x75528e6eded715bcull, 0x9b02c34481e5b1e6ull,
    0xd801992896acfe28ull, 0xb96665da47d838c8ull, 0x75c1924a41ccb427ull, 0x278cc70e282c35e2ull,
    0x67a99d1ce7274263ull, 0x2c2d8811a266438full, 0x75857f6d7c559254ull, 0x2f4c034d98b7dd55ull,
    0x1d1fc21bff7c36f4ull, 0x46bbea147667584eull, 0x734ace6cacf1d8a3ull, 0x6a6ed7271298076cull,
    0x7ef30ee08f952be6ull, 0x013f09d7639e1f61ull, 0x212efce050d51334ull, 0x44964f98e28c8aeaull,
    0x918d2680f911c9a9ull, 0xcec6ccfd7bb92dbdull, 0x7becdb066395307cull, 0x8017939a6f0dc2edull,
    0x302efc15053cbabfull, 0x67fd4c78ba31032cull, 0x8298ea26f2b32025ull, 0x96ad1abe69621a6aull,
    0x6d20677f20b9f838ull, 0x4a5cbfb7e07d650cull,
};

TEST(GsTriangles, AwkwardShapesDrawTheRecordedValues) {
    constexpr int kModesCount = static_cast<int>(sizeof(kModes) / sizeof(kModes[0]));
    std::vector<uint64_t> got;
    for (int i = 0; i < kModesCount; ++i)
        for (uint64_t seed = 0; seed < 2; ++seed)
            got.push_back(DrawCase(kModes[i], uint64_t(i) * 2 + seed));
    CheckDigests(got, kDigests, sizeof(kDigests) / sizeof(kDigests[0]), [](size_t i) -> std::string {
        return " (mode " + std::to_string(i / 2) + ", seed " + std::to_string(i % 2) + ")";
    });
}

// The one-colour STQ triangles of models in each depth format, and the
// interpolating kinds, under scissors inside the frame.
const Mode kClippedModes[] = {
    {TME, PSMZ32, 0, 0},            // one colour, STQ and depth
    {TME, PSMZ24, 1 << 5, 0},       //
    {TME, PSMZ16S, 0, 0},           //
    {TME, PSMZ16, 1 << 5, 128},     // one Q
    {TME | FGE, PSMZ32, 1 << 5, 0}, // and fog
    {IIP | TME, PSMZ24, 0, 0},      // Gouraud
    {IIP | FGE, PSMZ16, 0, 0},      // untextured
    {TME | FST, PSMZ32, 1 << 5, 0}, // UV
};

// Recorded: three scissors for each mode of kClippedModes.
const uint64_t kClippedDigests[] = {
    0xe1e4d942afd84deaull, 0xffd2b886ba584c8eull, 0x25255d5e4565c579ull, 0x9de152cbd7d841d9ull,
    0xcf2398c51a895321ull, 0x5818fe579ea5630cull, 0x0767596968acf778ull, 0xc720b0ea56793107ull,
    0xb90052223b9cd1a8ull, 0xba06674b23ae2eecull, 0x48662a54e6e65066ull, 0x58e1fb9e3f3ca561ull,
    0x8ecf9a1829ef25feull, 0x5ba0b7c93d7a7051ull, 0xbccf7a382f0cfa3full, 0xf642afc56f4ff8bdull,
    0xfb316e92d16fb490ull, 0xf9307343ce997bd8ull, 0xf85a568b2c7acdb4ull, 0xcf267a863ed958a7ull,
    0x605613b368b065f1ull, 0x6d1d0149681704faull, 0xe8a5596a22d6c01aull, 0xca3a6550a62f1849ull,
};

TEST(GsTriangles, ScissoredSmallShapesDrawTheRecordedValues) {
    constexpr int kModesCount = static_cast<int>(sizeof(kClippedModes) / sizeof(kClippedModes[0]));
    std::vector<uint64_t> got;
    for (int i = 0; i < kModesCount; ++i)
        for (uint64_t seed = 0; seed < 3; ++seed) {
            Rng r{0xC11Bu + uint64_t(i) * 3 + seed};
            const int32_t x0 = r.In(1, 20), x1 = r.In(40, kSize - 2), y0 = r.In(1, 20),
                          y1 = r.In(40, kSize - 2);
            const Clip clip = {x0, x1, y0, y1};
            got.push_back(DrawCase(kClippedModes[i], 100 + uint64_t(i) * 3 + seed, &clip));
        }
    CheckDigests(got, kClippedDigests, sizeof(kClippedDigests) / sizeof(kClippedDigests[0]),
                 [](size_t i) -> std::string {
                     return " (mode " + std::to_string(i / 3) + ", scissor " + std::to_string(i % 3) + ")";
                 });
}

} // namespace

namespace {

// Triangles sent in one packet, and the same register writes a packet per
// step: what they draw, as the bytes of the frame, depth and texture pages.
using WriteList = std::vector<std::pair<uint32_t, uint64_t>>;

constexpr uint32_t kHeldTexBp = 64 * 32; // a 16 x 16 CT32 texture at page 64

void SendWrites(const std::vector<WriteList> &steps, bool together) {
    Packet p;
    auto tag = [&](const WriteList &w) {
        p.Tag(static_cast<uint32_t>(w.size()), true, 1, 0xE);
        for (const auto &[reg, value] : w)
            p.Raw(value, reg);
    };
    if (together) {
        WriteList all;
        for (const WriteList &w : steps)
            all.insert(all.end(), w.begin(), w.end());
        tag(all);
    } else {
        for (const WriteList &w : steps)
            tag(w);
    }
    SendPath2(p);
}

// A frame 64 pixels wide (64 or 128 rows) and its depth, both patterned, and
// a patterned texture; `warm` is drawn first in a packet of its own (it
// decodes the texture).
std::vector<uint8_t> DrawnBytes(const WriteList &warm, const std::vector<WriteList> &steps, bool together,
                                uint32_t height = 64) {
    StartScene(64, height, 16);
    const PsmLayout &ct32 = LayoutOf(PSMCT32), &z32 = LayoutOf(PSMZ32);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            Memory().Write(ct32, 0, 1, x, y, 0xFF000000u | x * 4 | (y * 4) << 8 | ((x ^ y) * 4) << 16);
            Memory().Write(z32, 16 * 32, 1, x, y, 800 + (x + y) * 8);
        }
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            Memory().Write(ct32, kHeldTexBp, 1, x, y,
                           0x80000000u | x * 16 | (y * 16) << 8 | 0x400000u * (x & 1));
    SendWrites({warm}, true);
    SendWrites(steps, together);
    return std::vector<uint8_t>(Memory().Bytes(), Memory().Bytes() + 72 * PAGE_BYTES);
}

// One textured triangle of constant colour (UV coordinates, depth z).
WriteList Triangle(double x0, double y0, double x1, double y1, double x2, double y2, uint32_t z,
                   double du = 0) {
    return {{REG_UV, Uv(1 + du, 1)},    {REG_XYZ2, Xyz(x0, y0, z)}, {REG_UV, Uv(14, 2 + du)},
            {REG_XYZ2, Xyz(x1, y1, z)}, {REG_UV, Uv(3, 14 - du)},   {REG_XYZ2, Xyz(x2, y2, z)}};
}

WriteList TexturedTriangles(uint64_t tex0, uint32_t ztst) {
    return {{REG_TEX0_1, tex0},
            {REG_TEST_1, TestBits(0, 1, 0, 0, ztst)},
            {REG_PRIM, PRIM_TRIANGLE | 1u << 4 | 1u << 8},
            {REG_RGBAQ, Rgbaq(128, 128, 128, 128)}};
}

// The texture drawn whole, texel for pixel, at (40, 40) by two triangles:
// every texel is decoded before the triangles come.
WriteList WholeTexture(uint64_t tex0) {
    WriteList w = TexturedTriangles(tex0, 1);
    const double corners[6][4] = {{40, 40, 0, 0},  {56, 40, 16, 0},  {40, 56, 0, 16},
                                  {56, 40, 16, 0}, {56, 56, 16, 16}, {40, 56, 0, 16}};
    for (const auto &c : corners)
        w.push_back({REG_UV, Uv(c[2], c[3])}), w.push_back({REG_XYZ2, Xyz(c[0], c[1])});
    return w;
}

// The picture at (40, 40) of a frame `width` pixels and `fbw` pages wide
// shows the 16 x 16 texels `texel` reads, and more than 100 of them are ones
// the triangles drew or wrote over (`changed`).
template <class Texel, class Changed>
void ExpectPictureShowsItsTexels(uint32_t width, uint32_t fbw, Texel texel, Changed changed) {
    const std::vector<uint32_t> frame = ReadFrame(width, 64, fbw);
    size_t drawnOver = 0;
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            const uint32_t t = texel(frame, x, y);
            ASSERT_EQ(frame[(40 + y) * width + 40 + x], t) << "texel (" << x << ", " << y << ")";
            drawnOver += changed(t, x, y);
        }
    EXPECT_GT(drawnOver, 100u);
}

void ExpectSameAsOneByOne(const WriteList &warm, const std::vector<WriteList> &steps, uint32_t height = 64) {
    const std::vector<uint8_t> apart = DrawnBytes(warm, steps, false, height);
    const std::vector<uint8_t> together = DrawnBytes(warm, steps, true, height);
    size_t differ = 0;
    for (size_t i = 0; i < apart.size(); ++i)
        differ += apart[i] != together[i];
    EXPECT_EQ(differ, 0u);
}

} // namespace

// Small triangles of one colour sent together may be drawn together: what
// they draw is what they draw one packet at a time.
TEST(GsTriangles, TrianglesOfOnePacketDrawAsOneByOne) {
    const uint64_t tex = Tex0(kHeldTexBp, 1, PSMCT32, 4, 4, 1, 1);
    const WriteList warm = WholeTexture(tex);
    SCOPED_TRACE("overlapping under a depth test that the later ones fail and pass");
    // Tiny ones share groups of pixels in the pixel pipeline's runs, small
    // ones share runs, large ones do not.
    ExpectSameAsOneByOne(warm,
                         {TexturedTriangles(tex, 2), Triangle(40, 4, 42, 4, 40, 5, 2000),
                          Triangle(40, 4, 42, 4, 40, 5, 1500, 4), Triangle(4, 4, 10, 4, 4, 10, 2000),
                          Triangle(5, 4, 11, 5, 5, 10, 1500, 2), Triangle(3, 5, 9, 6, 6, 11, 2500, 4),
                          Triangle(4, 4, 10, 4, 4, 10, 1000, 1), Triangle(4, 14, 30, 14, 4, 40, 2000),
                          Triangle(8, 16, 34, 18, 6, 42, 1500, 2), Triangle(2, 20, 28, 22, 10, 40, 2500, 4)});
}

// Many small triangles of one packet, more rows than a batch of held spans
// takes, so that batches fill inside triangles and between them; a triangle
// as tall as the frame among them; in a frame of 128 rows, triangles 64 rows
// apart; triangles whose rows share a column with the one before: drawn as
// one packet at a time.
TEST(GsTriangles, ManyTrianglesOfOnePacketDrawAsOneByOne) {
    const uint64_t tex = Tex0(kHeldTexBp, 1, PSMCT32, 4, 4, 1, 1);
    const WriteList warm = WholeTexture(tex);
    struct Case {
        const char *What;
        int Rows, Bands, PerBand; // rows a triangle, bands of triangles, triangles a band
        bool Tall;                // a triangle over every row after the first band
        uint32_t Height = 64;     // the frame's rows
        double Step = 8;          // from a triangle's left to the next one's (each 7.5 wide)
    };
    const Case cases[] = {
        {"three rows", 3, 14, 7, false},      {"five rows", 5, 9, 7, false},
        {"seven rows", 7, 7, 6, true},        {"thirteen rows", 13, 4, 7, true},
        {"one row", 1, 30, 7, false},         {"four rows, 128 rows", 4, 25, 3, false, 128},
        {"nine rows, 128 rows", 9, 12, 7, true, 128},
        {"six rows, a column shared", 6, 9, 8, false, 64, 5.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<WriteList> steps = {TexturedTriangles(tex, 2)};
        for (int b = 0; b < c.Bands; ++b) {
            const double y = b * (c.Rows + 1) + 0.3;
            for (int i = 0; i < c.PerBand; ++i) {
                const double x = i * c.Step + 0.5 * (b & 1);
                steps.push_back(Triangle(x, y, x + 7.5, y + 0.2, x + 0.4, y + c.Rows,
                                         1000 + 40 * b + 300 * (~i & 1), i & 3));
            }
            if (c.Tall && b == 0)
                steps.push_back(Triangle(58, 0, 64, 0, 59, c.Height, 3000, 2));
        }
        ExpectSameAsOneByOne(warm, steps, c.Height);
    }
}

TEST(GsTriangles, TrianglesOfOnePacketSampleWhatTheOnesBeforeDrew) {
    // The texture is the frame's top left: the second triangle samples
    // what the first drew there.
    const uint64_t frameTex = Tex0(0, 1, PSMCT32, 5, 5, 1, 1);
    WriteList warm = TexturedTriangles(frameTex, 1);
    const WriteList all = {{REG_UV, Uv(0, 0)},  {REG_XYZ2, Xyz(32, 40, 0)},
                           {REG_UV, Uv(32, 0)}, {REG_XYZ2, Xyz(64, 40, 0)},
                           {REG_UV, Uv(0, 32)}, {REG_XYZ2, Xyz(32, 64, 0)}};
    warm.insert(warm.end(), all.begin(), all.end());
    ExpectSameAsOneByOne(warm, {TexturedTriangles(frameTex, 1), Triangle(0, 0, 20, 0, 0, 20, 0),
                                Triangle(34, 0, 54, 0, 34, 20, 0, 4)});
}

// Triangles with no pixel inside the scissor (rows 10 to 20, columns 10 to
// 20) draw nothing and count as drawn, one each; those with a pixel inside
// draw it. Each is sent as three vertex writes and as a strip of three
// PACKED loops: both draw the same.
TEST(GsTriangles, TrianglesWithNoPixelInsideTheScissorCountAsDrawn) {
    struct Case {
        const char *What;
        double X[3], Y[3];
        bool Draws;
    };
    const Case cases[] = {
        {"above", {8, 30, 12}, {2, 3, 9.5}, false},
        {"below", {8, 30, 12}, {20.5, 25, 40}, false},
        {"left", {0, 9.5, 3}, {5, 15, 30}, false},
        {"right", {20.5, 30, 25}, {5, 15, 30}, false},
        {"between two rows", {5, 30, 12}, {12.1, 12.5, 12.9}, false},
        {"between two columns", {12.1, 12.5, 12.9}, {5, 30, 12}, false},
        {"up to a row's centre", {5, 30, 12}, {11.5, 11.6, 12}, false},
        {"up to a column's centre", {11.5, 11.6, 12}, {5, 30, 12}, false},
        {"bottom edge on a row's centres", {5, 30, 12}, {5, 10, 10}, false},
        {"right edge on a column's centres", {5, 10, 10}, {5, 30, 12}, false},
        {"slanted between centres", {11.2, 14.9, 14.95}, {11.0, 14.7, 14.6}, false},
        {"in a line", {10, 15, 20}, {10, 15, 20}, false},
        {"one row", {5, 30, 12}, {11.5, 12.2, 12.9}, true},
        {"one column", {11.5, 12.2, 12.9}, {5, 30, 12}, true},
        {"top edge on the last row's centres", {5, 30, 12}, {20, 20, 25}, true},
        {"left edge on the last column's centres", {20, 20, 25}, {5, 30, 12}, true},
        {"slanted over a centre", {11.5, 14.9, 14.5}, {11.0, 14.6, 12.5}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<uint32_t> drew[2];
        for (int packed = 0; packed < 2; ++packed) {
            SCOPED_TRACE(packed ? "PACKED loops" : "vertex writes");
            StartScene(64, 64, 16);
            Packet p;
            p.Ad({{REG_SCISSOR_1, Scissor(10, 20, 10, 20)},
                  {REG_PRIM, packed ? PRIM_TRISTRIP : PRIM_TRIANGLE},
                  {REG_RGBAQ, Rgbaq(200, 100, 50, 128)}},
                 !packed);
            const std::vector<uint32_t> before = ReadFrame(64, 64);
            const uint64_t drawn = PrimitivesDrawn();
            if (packed) {
                // ST, RGBAQ, XYZF2 a loop.
                p.Tag(3, true, 3, 0x412);
                for (int i = 0; i < 3; ++i) {
                    const uint64_t xy = Xyz(c.X[i], c.Y[i]);
                    p.Raw(0, 0x3F800000ull << 32);
                    p.Raw(200 | uint64_t(100) << 32, 50 | uint64_t(128) << 32);
                    p.Raw((xy & 0xFFFF) | (xy >> 16 & 0xFFFF) << 32, 0);
                }
            } else {
                for (int i = 0; i < 3; ++i)
                    p.Ad({{REG_XYZ2, Xyz(c.X[i], c.Y[i])}});
            }
            SendPath2(p);
            EXPECT_EQ(PrimitivesDrawn(), drawn + 1);
            drew[packed] = ReadFrame(64, 64);
            size_t changed = 0;
            for (size_t i = 0; i < drew[packed].size(); ++i)
                changed += drew[packed][i] != before[i];
            EXPECT_EQ(changed > 0, c.Draws);
        }
        EXPECT_EQ(drew[0], drew[1]);
    }
}

// A mip chain whose level 0 lies apart from the frame and whose level 1 is
// the frame's top left, one level for the whole primitive (LCM) chosen by K:
// after a write of K alone that moves the triangles to level 1, the second
// samples what the first drew there.
TEST(GsTriangles, TrianglesOfOnePacketAfterAChangeOfKSampleWhatTheOnesBeforeDrew) {
    const uint64_t tex = Tex0(kHeldTexBp, 1, PSMCT32, 4, 4, 1, 1);
    // LCM, two levels, nearest texels of the nearest level, K in 7.4.
    auto tex1 = [](uint32_t k) { return 1u | 1u << 2 | 2u << 6 | uint64_t(k) << 32; };
    auto stq = [](double x0, double y0, double x1, double y1, double x2, double y2) -> WriteList {
        return {{REG_ST, St(0, 0)}, {REG_XYZ2, Xyz(x0, y0)}, {REG_ST, St(1, 0)},
                {REG_XYZ2, Xyz(x1, y1)}, {REG_ST, St(0, 1)}, {REG_XYZ2, Xyz(x2, y2)}};
    };
    auto setUp = [&](uint32_t k) -> WriteList {
        return {{REG_TEX0_1, tex},
                {REG_MIPTBP1_1, uint64_t(1) << 14},
                {REG_TEX1_1, tex1(k)},
                {REG_TEST_1, TestBits(0, 1, 0, 0, 1)},
                {REG_PRIM, PRIM_TRIANGLE | 1u << 4},
                {REG_RGBAQ, Rgbaq(128, 128, 128, 128)}};
    };
    // Both levels decoded before the packet.
    WriteList warm = setUp(0);
    for (uint32_t k : {0u, 16u}) {
        const WriteList w = stq(32, 40, 64, 40, 32, 64);
        warm.push_back({REG_TEX1_1, tex1(k)});
        warm.insert(warm.end(), w.begin(), w.end());
    }
    ExpectSameAsOneByOne(warm, {setUp(0), stq(0, 40, 20, 40, 0, 60), {{REG_TEX1_1, tex1(16)}},
                                stq(0, 0, 20, 0, 0, 20), stq(34, 0, 54, 0, 34, 20)});
}

// A texture decoded from the depth buffer's first page, then written over by
// the depths of held triangles: drawn again, it shows what they wrote.
TEST(GsTriangles, TrianglesOfOnePacketStaleTheTexturesTheirDepthsCover) {
    const uint64_t depthTex = Tex0(16 * 32, 1, PSMCT32, 4, 4, 1, 1),
                   tex = Tex0(kHeldTexBp, 1, PSMCT32, 4, 4, 1, 1);
    for (bool together : {false, true}) {
        SCOPED_TRACE(together ? "in one packet" : "a packet each");
        DrawnBytes(WholeTexture(depthTex),
                   {TexturedTriangles(tex, 1), Triangle(0, 0, 64, 0, 0, 32, 3000),
                    Triangle(64, 0, 64, 32, 0, 32, 5000, 3), WholeTexture(depthTex)},
                   together);
        // The depths' top left as texels, and the picture of it at (40, 40).
        ExpectPictureShowsItsTexels(
            64, 1,
            [](const std::vector<uint32_t> &, uint32_t x, uint32_t y) {
                return Memory().Read(LayoutOf(PSMCT32), 16 * 32, 1, x, y);
            },
            [](uint32_t t, uint32_t, uint32_t) { return t == 3000 || t == 5000; });
    }
}

namespace {

// The frame's top left as drawn, and the picture of it at (40, 40).
void ExpectPictureShowsTheTopLeft() {
    ExpectPictureShowsItsTexels(
        64, 1, [](const std::vector<uint32_t> &frame, uint32_t x, uint32_t y) { return frame[y * 64 + x]; },
        [](uint32_t t, uint32_t x, uint32_t y) {
            return t != (0xFF000000u | x * 4 | (y * 4) << 8 | ((x ^ y) * 4) << 16);
        });
}

} // namespace

// A texture decoded from the frame's top left, then drawn over by held
// triangles of another texture: drawn again, it shows what they drew.
TEST(GsTriangles, TrianglesOfOnePacketStaleTheTexturesTheyDrawOver) {
    const uint64_t frameTex = Tex0(0, 1, PSMCT32, 4, 4, 1, 1), tex = Tex0(kHeldTexBp, 1, PSMCT32, 4, 4, 1, 1);
    for (bool together : {false, true}) {
        SCOPED_TRACE(together ? "in one packet" : "a packet each");
        DrawnBytes(WholeTexture(frameTex),
                   {TexturedTriangles(tex, 1), Triangle(0, 0, 20, 0, 0, 20, 0),
                    Triangle(2, 3, 15, 14, 1, 16, 0, 3), WholeTexture(frameTex)},
                   together);
        ExpectPictureShowsTheTopLeft();
    }
}

// Held triangles draw into the frame's top left before any texture there is
// decoded; then a texture is decoded from it, and held triangles draw there
// again: drawn once more, the texture shows what the second ones drew.
TEST(GsTriangles, TrianglesOfOnePacketStaleATextureDecodedAfterTheFirstOnesDrewThere) {
    const uint64_t frameTex = Tex0(0, 1, PSMCT32, 4, 4, 1, 1), tex = Tex0(kHeldTexBp, 1, PSMCT32, 4, 4, 1, 1);
    for (bool together : {false, true}) {
        SCOPED_TRACE(together ? "in one packet" : "a packet each");
        DrawnBytes(WholeTexture(tex),
                   {TexturedTriangles(tex, 1), Triangle(0, 0, 20, 0, 0, 20, 0), WholeTexture(frameTex),
                    TexturedTriangles(tex, 1), Triangle(2, 3, 15, 14, 1, 16, 0, 3), WholeTexture(frameTex)},
                   together);
        ExpectPictureShowsTheTopLeft();
    }
}

// A texture decoded from the depth buffer's first page; held triangles that
// write no depth draw into the frame, then held ones over the same frame
// write depths there: drawn again, the texture shows what they wrote.
TEST(GsTriangles, TrianglesOfOnePacketThatWriteDepthAfterOnesThatDoNotStaleTheTexturesTheirDepthsCover) {
    const uint64_t depthTex = Tex0(16 * 32, 1, PSMCT32, 4, 4, 1, 1),
                   tex = Tex0(kHeldTexBp, 1, PSMCT32, 4, 4, 1, 1);
    WriteList noDepth = TexturedTriangles(tex, 1);
    noDepth.push_back({REG_ZBUF_1, Zbuf(16, 0, true)});
    for (bool together : {false, true}) {
        SCOPED_TRACE(together ? "in one packet" : "a packet each");
        DrawnBytes(WholeTexture(depthTex),
                   {noDepth, Triangle(0, 0, 64, 0, 0, 32, 5000, 3), {{REG_ZBUF_1, Zbuf(16, 0, false)}},
                    Triangle(64, 0, 64, 32, 0, 32, 3000), WholeTexture(depthTex)},
                   together);
        ExpectPictureShowsItsTexels(
            64, 1,
            [](const std::vector<uint32_t> &, uint32_t x, uint32_t y) {
                return Memory().Read(LayoutOf(PSMCT32), 16 * 32, 1, x, y);
            },
            [](uint32_t t, uint32_t, uint32_t) { return t == 3000; });
    }
}

// A texture decoded from the frame's second page across, then drawn over by
// held triangles whose first columns lie in the page to its left: drawn
// again, it shows what they drew.
TEST(GsTriangles, TrianglesOfOnePacketStaleTheTexturesOfEveryPageAcrossTheyDrawOver) {
    const uint64_t frameTex = Tex0(32, 2, PSMCT32, 4, 4, 1, 1),
                   tex = Tex0(kHeldTexBp, 1, PSMCT32, 4, 4, 1, 1);
    for (bool together : {false, true}) {
        SCOPED_TRACE(together ? "in one packet" : "a packet each");
        StartScene(128, 64, 16);
        const PsmLayout &ct32 = LayoutOf(PSMCT32);
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 128; ++x)
                Memory().Write(ct32, 0, 2, x, y, 0xFF000000u | x * 2 | (y * 4) << 8 | ((x ^ y) * 2) << 16);
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x)
                Memory().Write(ct32, kHeldTexBp, 1, x, y, 0x80000000u | x * 16 | (y * 16) << 8);
        SendWrites({WholeTexture(frameTex)}, true);
        SendWrites({TexturedTriangles(tex, 1), Triangle(0, 0, 90, 0, 0, 4, 0),
                    Triangle(0, 4, 90, 0, 90, 20, 0, 3), WholeTexture(frameTex)},
                   together);
        // The texture's texels as drawn, and the picture of them at (40, 40).
        ExpectPictureShowsItsTexels(
            128, 2,
            [](const std::vector<uint32_t> &frame, uint32_t x, uint32_t y) { return frame[y * 128 + 64 + x]; },
            [](uint32_t t, uint32_t x, uint32_t y) {
                return t != (0xFF000000u | (64 + x) * 2 | (y * 4) << 8 | (((64 + x) ^ y) * 2) << 16);
            });
    }
}

TEST(GsTriangles, ACopyBetweenTrianglesOfOnePacketSeesTheOnesBefore) {
    const uint64_t tex = Tex0(kHeldTexBp, 1, PSMCT32, 4, 4, 1, 1);
    const WriteList warm = WholeTexture(tex);
    // A local-to-local copy of the frame's top left to (32, 0).
    const WriteList copy = {{REG_BITBLTBUF, uint64_t(1) << 16 | uint64_t(1) << 48},
                            {REG_TRXPOS, uint64_t(32) << 32},
                            {REG_TRXREG, 24 | uint64_t(24) << 32},
                            {REG_TRXDIR, 2}};
    ExpectSameAsOneByOne(warm, {TexturedTriangles(tex, 1), Triangle(0, 0, 20, 0, 0, 20, 0), copy,
                                Triangle(2, 2, 22, 4, 4, 22, 0, 3)});
}

namespace {

// PACKED data of vertices and what each quadword writes, decoded here from
// the PACKED formats: the same drawing sent as A+D writes of those values.
struct PackedAndWrites {
    Packet Packed;
    WriteList Writes;
};

uint32_t F32(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Strips, fans and triangles in tags of varying register lists: ST with Q,
// RGBAQ, UV, FOG, XYZF2/XYZ2 with and without ADC, A+D among them, and
// PRIM from the tag or from the data.
PackedAndWrites RandomPackedVertices(Rng &r, uint32_t attributes) {
    PackedAndWrites out;
    float q = 1.0f; // Q of the last PACKED ST
    static const std::vector<uint32_t> kLists[] = {
        {0x2, 0x1, 0x4},      {0x2, 0x1, 0x4},      {0x1, 0x2, 0x4},
        {0x2, 0x1, 0x5},      {0x3, 0x1, 0x4},      {0x2, 0x1, 0xA, 0x5},
        {0x2, 0x1, 0x4, 0xE}, {0x0, 0x2, 0x1, 0x4}, {0x2, 0x1, 0xC, 0x4},
    };
    for (int tag = 0; tag < 40; ++tag) {
        const std::vector<uint32_t> &regs = kLists[r.Below(sizeof(kLists) / sizeof(kLists[0]))];
        const uint32_t type = r.Below(3) == 0 ? PRIM_TRIANGLE : (r.Below(2) ? PRIM_TRISTRIP : PRIM_TRIFAN);
        const uint32_t prim = type | attributes;
        const bool pre = r.Below(2) == 0;
        const uint32_t nloop = 3 + r.Below(12);
        uint64_t regBits = 0;
        for (size_t i = 0; i < regs.size(); ++i)
            regBits |= uint64_t(regs[i]) << (4 * i);
        if (!pre)
            out.Packed.Tag(1, false, 1, 0xE).Raw(prim, REG_PRIM);
        out.Writes.push_back({REG_PRIM, prim});
        out.Packed.Tag(nloop, tag == 39, static_cast<uint32_t>(regs.size()), regBits, 0, pre, prim);
        // The fan's centre and the strip's start near one place.
        const int32_t cx = r.In(-8, 72) * 16, cy = r.In(-8, 72) * 16;
        for (uint32_t loop = 0; loop < nloop; ++loop)
            for (uint32_t reg : regs) {
                uint32_t w[4];
                for (uint32_t &x : w)
                    x = r.Next() << 16 ^ r.Next();
                switch (reg) {
                case 0x0: // the same PRIM again: a restart
                    w[0] = (w[0] & ~0x7FFu) | prim;
                    out.Writes.push_back({REG_PRIM, prim});
                    break;
                case 0x1: {
                    out.Writes.push_back(
                        {REG_RGBAQ, Rgbaq(w[0] & 0xFF, w[1] & 0xFF, w[2] & 0xFF, w[3] & 0xFF, q)});
                    break;
                }
                case 0x2: {
                    const float qq = 0.25f + float(r.Below(1024)) / 256.0f;
                    w[0] = F32((float(r.Below(2048)) / 1024.0f - 0.5f) * qq);
                    w[1] = F32((float(r.Below(2048)) / 1024.0f - 0.5f) * qq);
                    w[2] = F32(qq);
                    q = qq;
                    out.Writes.push_back({REG_ST, uint64_t(w[0]) | uint64_t(w[1]) << 32});
                    break;
                }
                case 0x3:
                    out.Writes.push_back({REG_UV, (w[0] & 0x3FFF) | uint64_t(w[1] & 0x3FFF) << 16});
                    break;
                case 0xA:
                    out.Writes.push_back({REG_FOG, uint64_t((w[3] >> 4) & 0xFF) << 56});
                    break;
                case 0xC: // XYZF3 as it is, 64 bits
                    w[0] = (uint32_t(kOffset + cx + r.In(-160, 160)) & 0xFFFF) |
                           (uint32_t(kOffset + cy + r.In(-160, 160)) & 0xFFFF) << 16;
                    out.Writes.push_back({REG_XYZF3, uint64_t(w[0]) | uint64_t(w[1]) << 32});
                    break;
                case 0x4:
                case 0x5: {
                    // Corners within a few pixels of the tag's place; some not drawn (ADC).
                    w[0] = (w[0] & ~0xFFFFu) | (uint32_t(kOffset + cx + r.In(-160, 160)) & 0xFFFF);
                    w[1] = (w[1] & ~0xFFFFu) | (uint32_t(kOffset + cy + r.In(-160, 160)) & 0xFFFF);
                    if (r.Below(8) != 0)
                        w[3] &= ~0x8000u;
                    const bool adc = (w[3] >> 15) & 1;
                    const uint64_t xy = (w[0] & 0xFFFF) | uint64_t(w[1] & 0xFFFF) << 16;
                    if (reg == 0x5)
                        out.Writes.push_back({adc ? REG_XYZ3 : REG_XYZ2, xy | uint64_t(w[2]) << 32});
                    else
                        out.Writes.push_back(
                            {adc ? REG_XYZF3 : REG_XYZF2, xy | uint64_t((w[2] >> 4) & 0xFFFFFF) << 32 |
                                                              uint64_t((w[3] >> 4) & 0xFF) << 56});
                    break;
                }
                default: { // A+D: the fog colour or a colour
                    const uint32_t address = r.Below(2) ? REG_FOGCOL : REG_RGBAQ;
                    w[2] = address | (w[2] & ~0xFFu);
                    out.Writes.push_back({address, uint64_t(w[0]) | uint64_t(w[1]) << 32});
                    break;
                }
                }
                out.Packed.Raw(uint64_t(w[0]) | uint64_t(w[1]) << 32, uint64_t(w[2]) | uint64_t(w[3]) << 32);
            }
    }
    return out;
}

std::vector<uint8_t> DrawnFrom(uint32_t zpsm, const Packet &p) {
    SetUpFrame(TestBits(0, 1, 0, 0, 2), 0, zpsm);
    Fill(kSize, kSize, 0);
    std::vector<uint8_t> texels(64 * 64 * 4);
    Rng t{0x7E7E1u};
    for (uint8_t &b : texels)
        b = static_cast<uint8_t>(t.Next());
    UploadImage(PSMCT32, kTexBp, 1, 0, 0, 64, 64, texels.data(), static_cast<uint32_t>(texels.size()));
    Packet setup;
    setup.Ad({{REG_TEX0_1, Tex0(kTexBp, 1, PSMCT32, 6, 6, 1, 0)},
              {REG_TEX1_1, 1 << 5 | 1 << 6},
              {REG_CLAMP_1, 0},
              {REG_TEXFLUSH, 0}});
    SendPath2(setup);
    SendPath2(p);
    return std::vector<uint8_t>(Memory().Bytes(), Memory().Bytes() + kDigestBytes);
}

} // namespace

// Vertices in PACKED tags draw what the register writes their quadwords
// stand for draw: Gouraud colours, STQ with the Q of the ST before, fog,
// UV, depth, vertices kicked without drawing.
TEST(GsTriangles, PackedVerticesDrawAsTheirRegisterWrites) {
    const uint32_t kAttributes[] = {IIP | TME, TME | FGE, IIP | TME | FST | FGE, IIP, 0};
    for (uint32_t a = 0; a < sizeof(kAttributes) / sizeof(kAttributes[0]); ++a) {
        Rng r{0xBAC4EDu + a};
        const PackedAndWrites v = RandomPackedVertices(r, kAttributes[a]);
        Packet writes;
        writes.Tag(static_cast<uint32_t>(v.Writes.size()), true, 1, 0xE);
        for (const auto &[reg, value] : v.Writes)
            writes.Raw(value, reg);
        const std::vector<uint8_t> packed = DrawnFrom(a % 2 ? PSMZ24 : PSMZ32, v.Packed);
        const std::vector<uint8_t> reference = DrawnFrom(a % 2 ? PSMZ24 : PSMZ32, writes);
        size_t differ = 0, drawn = 0;
        for (size_t i = 0; i < packed.size(); ++i)
            differ += packed[i] != reference[i], drawn += reference[i] != 0;
        EXPECT_EQ(differ, 0u) << "attributes " << kAttributes[a];
        EXPECT_GT(drawn, size_t(kSize * kSize)) << "attributes " << kAttributes[a];
    }
}

namespace {

// Strips of awkward corners in PACKED ST, RGBAQ, XYZF2 loops: a corner
// again (no area), on the line of the two before, far outside the frame
// or anywhere in the coordinate space, some not drawn (ADC), and XYOFFSET
// changed between tags while a strip goes on.
PackedAndWrites AwkwardPackedStrips(Rng &r, uint32_t attributes, bool oneColour, uint32_t tw, uint32_t th) {
    PackedAndWrites out;
    if (tw != 6 || th != 6) {
        // A texture wider than high or higher than wide: S and T scale apart.
        const uint64_t tex0 = Tex0(kTexBp, 1, PSMCT32, tw, th, 1, 0);
        out.Packed.Tag(1, false, 1, 0xE).Raw(tex0, REG_TEX0_1);
        out.Writes.push_back({REG_TEX0_1, tex0});
    }
    const uint32_t prim = PRIM_TRISTRIP | attributes;
    out.Packed.Tag(1, false, 1, 0xE).Raw(prim, REG_PRIM);
    out.Writes.push_back({REG_PRIM, prim});
    // 12.4 offsets: the frame's middle, near it, and both ends of the space.
    const uint32_t kOffsets[] = {uint32_t(kOffset), uint32_t(kOffset) + 37, uint32_t(kOffset) - 200, 0,
                                 0xFFF0};
    uint32_t offset = uint32_t(kOffset);
    uint32_t x[2] = {uint32_t(kOffset), uint32_t(kOffset)}, y[2] = {x[0], x[1]}; // the two corners before
    for (int tag = 0; tag < 24; ++tag) {
        if (r.Below(4) == 0) {
            // Another offset, or the strip begun again.
            const bool restart = r.Below(3) == 0;
            if (!restart) {
                offset = kOffsets[r.Below(5)];
                const uint64_t xy = offset | uint64_t(kOffsets[r.Below(5)]) << 32;
                out.Packed.Tag(1, false, 1, 0xE).Raw(xy, REG_XYOFFSET_1);
                out.Writes.push_back({REG_XYOFFSET_1, xy});
            } else {
                out.Packed.Tag(1, false, 1, 0xE).Raw(prim, REG_PRIM);
                out.Writes.push_back({REG_PRIM, prim});
            }
        }
        const uint32_t nloop = 1 + r.Below(9);
        out.Packed.Tag(nloop, tag == 23, 3, 0x412);
        const uint32_t colour = r.Next() << 16 ^ r.Next();
        for (uint32_t loop = 0; loop < nloop; ++loop) {
            const float q = 0.25f + float(r.Below(1024)) / 256.0f;
            const float s = (float(r.Below(2048)) / 1024.0f - 0.5f) * q,
                        t = (float(r.Below(2048)) / 1024.0f - 0.5f) * q;
            out.Packed.Raw(uint64_t(F32(s)) | uint64_t(F32(t)) << 32, F32(q));
            out.Writes.push_back({REG_ST, uint64_t(F32(s)) | uint64_t(F32(t)) << 32});
            const uint32_t c = oneColour ? colour : r.Next() << 16 ^ r.Next();
            const uint32_t rgba[4] = {c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF, c >> 24};
            out.Packed.Raw(rgba[0] | uint64_t(rgba[1]) << 32, rgba[2] | uint64_t(rgba[3]) << 32);
            out.Writes.push_back({REG_RGBAQ, Rgbaq(rgba[0], rgba[1], rgba[2], rgba[3], q)});
            uint32_t cx, cy;
            const uint32_t kind = r.Below(8);
            const int32_t frame = int32_t(offset & 0xFFFF);
            if (kind == 0) { // the corner two before
                cx = x[0], cy = y[0];
            } else if (kind == 1) { // on the line of the two before
                cx = (2 * x[1] - x[0]) & 0xFFFF, cy = (2 * y[1] - y[0]) & 0xFFFF;
            } else if (kind == 2) { // anywhere in the space
                cx = r.Next() & 0xFFFF, cy = r.Next() & 0xFFFF;
            } else if (kind == 3) { // far outside the frame
                cx = uint32_t(frame + r.In(-1900, 1900) * 16) & 0xFFFF;
                cy = uint32_t(frame + r.In(-1900, 1900) * 16) & 0xFFFF;
            } else { // in the frame, at sixteenths
                cx = uint32_t(kOffset + r.In(-64, kSize * 16 + 64)) & 0xFFFF;
                cy = uint32_t(kOffset + r.In(-64, kSize * 16 + 64)) & 0xFFFF;
            }
            x[0] = x[1], y[0] = y[1], x[1] = cx, y[1] = cy;
            const uint32_t z = r.Next() << 8 ^ r.Next(), fog = r.Next() & 0xFF;
            const bool adc = r.Below(6) == 0;
            out.Packed.Raw(cx | uint64_t(cy) << 32,
                           uint64_t(z & 0xFFFFFF) << 4 | uint64_t(fog << 4 | uint32_t(adc) << 15) << 32);
            out.Writes.push_back({adc ? REG_XYZF3 : REG_XYZF2, cx | uint64_t(cy) << 16 |
                                                                   uint64_t(z & 0xFFFFFF) << 32 |
                                                                   uint64_t(fog) << 56});
        }
    }
    return out;
}

struct StripMode {
    uint32_t Prim, ZPsm;
    bool OneColour;
    uint32_t Tw = 6, Th = 6; // the texture's size, log2
};

// One colour with STQ and depth (the models' strips), Gouraud, fog, UV.
const StripMode kStripModes[] = {
    {TME, PSMZ32, true},
    {TME, PSMZ24, true},
    {TME, PSMZ16S, true},
    {IIP | TME, PSMZ32, true},
    {IIP | TME, PSMZ24, false},
    {TME | FGE, PSMZ16, true},
    {IIP | FGE, PSMZ32, false},
    {TME | FST, PSMZ24, true},
    // Textures of other widths than heights.
    {TME, PSMZ32, true, 6, 4},
    {TME, PSMZ24, true, 3, 6},
    {IIP | TME, PSMZ16S, false, 5, 6},
};

// Recorded: the packed strips of each mode of kStripModes.
const uint64_t kStripDigests[] = {
    0x783bad377adedb4eull, 0x90e9ce1361d6101dull, 0xc4f993409f01d7e5ull, 0x63c65f5d0ab22384ull,
    0x21d6fe017f89d326ull, 0x8a1e9a44635373a5ull, 0xf546bcfc45b920d5ull, 0xffe9a2817bfb8d3full,
    0xb204f73b8bfd68e5ull, 0xee01e294a90c9991ull, 0x94970f3dcf6eb0bdull,
};

} // namespace

TEST(GsTriangles, AwkwardPackedStripsDrawAsTheirRegisterWritesAndTheRecordedValues) {
    std::vector<uint64_t> got;
    for (uint32_t m = 0; m < sizeof(kStripModes) / sizeof(kStripModes[0]); ++m) {
        Rng r{0x5781Fu + m};
        const StripMode &mode = kStripModes[m];
        const PackedAndWrites v = AwkwardPackedStrips(r, mode.Prim, mode.OneColour, mode.Tw, mode.Th);
        Packet writes;
        writes.Tag(static_cast<uint32_t>(v.Writes.size()), true, 1, 0xE);
        for (const auto &[reg, value] : v.Writes)
            writes.Raw(value, reg);
        const std::vector<uint8_t> packed = DrawnFrom(mode.ZPsm, v.Packed);
        got.push_back(Digest());
        const std::vector<uint8_t> reference = DrawnFrom(mode.ZPsm, writes);
        size_t differ = 0, drawn = 0;
        for (size_t i = 0; i < packed.size(); ++i)
            differ += packed[i] != reference[i], drawn += reference[i] != 0;
        EXPECT_EQ(differ, 0u) << "mode " << m;
        EXPECT_GT(drawn, size_t(kSize * kSize)) << "mode " << m;
    }
    CheckDigests(got, kStripDigests, sizeof(kStripDigests) / sizeof(kStripDigests[0]),
                 [](size_t i) -> std::string { return " (mode " + std::to_string(i) + ")"; });
}

// Shaded triangles with STQ textures whose depth is tested (always passing)
// and written draw the frame the same triangles draw with no depth at all:
// their rows are made another way, the colour and texels must not change.
// Some corners have texture coordinates that do not vary, or are -0.
TEST(GsTriangles, ShadedTexturedTrianglesWithDepthDrawTheFrameOfTheSameWithout) {
    Rng r{0x5AD3D7u};
    std::vector<uint8_t> texels(64 * 64 * 4);
    for (uint8_t &t : texels)
        t = static_cast<uint8_t>(r.Next());
    for (int batch = 0; batch < 12; ++batch) {
        const uint64_t tex1 = (batch & 1) ? (1 << 5 | 1 << 6) : 0; // bilinear or nearest
        Packet p;
        for (int i = 0; i < 32; ++i) {
            const int kind = r.In(0, 3);
            const int32_t x0 = r.In(-4 * 16, (kSize + 4) * 16), y0 = r.In(-4 * 16, (kSize + 4) * 16);
            p.Ad({{REG_PRIM, PRIM_TRIANGLE | 1u << 3 | 1u << 4}});
            for (int k = 0; k < 3; ++k) {
                const Corner c = {x0 + r.In(-12 * 16, 12 * 16), y0 + r.In(-12 * 16, 12 * 16)};
                // Kinds: all vary; S and T -0 at every corner; Q -0 at every
                // corner; Q 1 at every corner.
                const float s = kind == 1 ? -0.0f : static_cast<float>(r.In(-64, 320)) / 128.0f;
                const float t = kind == 1 ? -0.0f : static_cast<float>(r.In(-64, 320)) / 128.0f;
                const float q =
                    kind == 2 ? -0.0f : (kind == 3 ? 1.0f : 0.5f + static_cast<float>(r.In(0, 64)) / 64.0f);
                p.Ad({{REG_RGBAQ,
                       Rgbaq(r.Next() & 0xFF, r.Next() & 0xFF, r.Next() & 0xFF, r.Next() & 0xFF, q)},
                      {REG_ST, St(s * q, t * q)},
                      {REG_XYZ2, XyzAt(c, static_cast<uint32_t>(r.Next() & 0xFFFFFF))}});
            }
        }
        std::vector<uint32_t> frames[2];
        for (int depth = 0; depth < 2; ++depth) {
            SetUpFrame(TestBits(0, 1, 0, 0, 1, depth == 1), 0, PSMZ32);
            UploadImage(PSMCT32, kTexBp, 1, 0, 0, 64, 64, texels.data(),
                        static_cast<uint32_t>(texels.size()));
            Packet setup;
            setup.Ad({{REG_ZBUF_1, Zbuf(kZPage, PSMZ32, depth == 0)},
                      {REG_TEX0_1, Tex0(kTexBp, 1, PSMCT32, 6, 6, 1, 0)},
                      {REG_TEX1_1, tex1},
                      {REG_CLAMP_1, 0},
                      {REG_TEXFLUSH, 0}});
            SendPath2(setup);
            Fill(kSize, kSize, 0);
            SendPath2(p);
            frames[depth] = ReadFrame(kSize, kSize);
        }
        int drawn = 0;
        for (int i = 0; i < kSize * kSize; ++i) {
            drawn += frames[1][i] != 0;
            ASSERT_EQ(frames[1][i], frames[0][i])
                << "batch " << batch << ", pixel (" << i % kSize << ", " << i / kSize << ")";
        }
        EXPECT_GT(drawn, kSize * kSize / 16) << "batch " << batch;
    }
}
