// Mip-mapping: the level of detail from K alone or from Q, L and K; the
// nearest and the blended levels; the bases of MIPTBP1 and MIPTBP2; the
// coordinates of each level.

#include "GsTestSupport.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Host::Gs;
using namespace GsTest;

uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

uint32_t Ch(uint32_t c, int i) {
    return (c >> (i * 8)) & 0xFF;
}

// Level l of a 32 x 32 texture (32 >> l texels a side) at its own base;
// texel (x, y) = (40 l, 8 x, 8 y, 0x80), so a pixel shows its level in red
// and its texel in green and blue.
constexpr uint32_t kBase[7] = {4000, 4100, 4200, 4300, 4400, 4500, 4600};

uint32_t LevelTexel(uint32_t level, uint32_t x, uint32_t y) {
    return Rgba(40 * level, 8 * x, 8 * y, 0x80);
}

void UploadLevels() {
    for (uint32_t l = 0; l < 7; ++l) {
        const uint32_t size = 32u >> l > 0 ? 32u >> l : 1u;
        std::vector<uint32_t> t(size * size);
        for (uint32_t y = 0; y < size; ++y)
            for (uint32_t x = 0; x < size; ++x)
                t[y * size + x] = LevelTexel(l, x, y);
        UploadImage(PSMCT32, kBase[l], 1, 0, 0, size, size, t.data(), static_cast<uint32_t>(t.size() * 4));
    }
}

uint64_t MipTbp(uint32_t first) {
    uint64_t v = 0;
    for (uint32_t k = 0; k < 3; ++k)
        v |= (uint64_t(kBase[first + k]) | 1ull << 14) << (20 * k);
    return v;
}

uint64_t Tex1(uint32_t lcm, uint32_t mxl, uint32_t mmag, uint32_t mmin, uint32_t l, int k16) {
    return lcm | mxl << 2 | mmag << 5 | mmin << 6 | uint64_t(l) << 19 | uint64_t(uint32_t(k16) & 0xFFF) << 32;
}

// A 32 x 32 quad at the origin mapping the whole texture with every
// vertex at the same q; pixel x samples base texel x + 1/2.
void Quad(uint64_t tex1, float q, bool uv = false) {
    Packet s;
    s.Ad({{REG_TEX0_1, Tex0(kBase[0], 1, PSMCT32, 5, 5, 1, 1)},
          {REG_CLAMP_1, 1 | 1 << 2},
          {REG_TEX1_1, tex1},
          {REG_MIPTBP1_1, MipTbp(1)},
          {REG_MIPTBP2_1, MipTbp(4)},
          {REG_PRIM, PRIM_TRISTRIP | 16 | (uv ? 256 : 0)}});
    SendPath2(s);
    Packet p;
    p.Tag(12, true, 1, 0xE);
    const double corners[4][2] = {{0, 0}, {32, 0}, {0, 32}, {32, 32}};
    for (const auto &c : corners) {
        float sx = float((c[0] + 0.5) / 32.0), ty = float((c[1] + 0.5) / 32.0);
        if (uv)
            p.Raw(Uv(c[0] + 0.5, c[1] + 0.5), REG_UV);
        else
            p.Raw(St(sx * q, ty * q), REG_ST);
        p.Raw(Rgbaq(128, 128, 128, 0x80, q), REG_RGBAQ);
        p.Raw(Xyz(c[0], c[1]), REG_XYZ2);
    }
    SendPath2(p);
}

TEST(GsMip, AFixedLevelOfDetailPicksTheLevelsOfK) {
    struct Case {
        uint32_t mxl, mmin;
        int k16;
        uint32_t level;
        bool blend; // halfway to the next level
    } cases[] = {
        {3, 2, 16, 1, false},  // K 1: level 1
        {3, 2, 24, 2, false},  // K 1.5 rounds up
        {3, 2, 20, 1, false},  // K 1.25 rounds down
        {3, 2, 80, 3, false},  // beyond MXL: the last level
        {3, 2, -16, 0, false}, // magnified: the base
        {0, 2, 32, 0, false},  // no levels
        {6, 2, 96, 6, false},  // MIPTBP2's last level, one texel
        {3, 3, 24, 1, true},   // K 1.5 between levels 1 and 2
        {3, 0, 32, 0, false},  // a minifying filter without levels
    };
    for (const Case &c : cases) {
        StartScene(32, 32);
        Fill(32, 32, 0);
        UploadLevels();
        Quad(Tex1(1, c.mxl, 0, c.mmin, 0, c.k16), 1.0f);
        for (uint32_t y : {1u, 17u, 30u})
            for (uint32_t x : {0u, 9u, 22u, 31u}) {
                uint32_t got = Pixel(x, y);
                uint32_t tx = x >> c.level, ty = y >> c.level;
                uint32_t want = LevelTexel(c.level, tx, ty);
                if (c.blend) {
                    uint32_t next = LevelTexel(c.level + 1, x >> (c.level + 1), y >> (c.level + 1));
                    for (int ch = 0; ch < 3; ++ch)
                        EXPECT_EQ(Ch(got, ch), (Ch(want, ch) * 128 + Ch(next, ch) * 128) >> 8)
                            << c.k16 << " " << x << "," << y << " ch" << ch;
                } else {
                    EXPECT_EQ(got & 0xFFFFFF, want & 0xFFFFFF)
                        << "mxl " << c.mxl << " k " << c.k16 << " at " << x << "," << y;
                }
            }
    }
}

TEST(GsMip, TheLevelOfDetailFollowsQAndL) {
    struct Case {
        float q;
        uint32_t l;
        int k16;
        uint32_t level;
    } cases[] = {
        {1.0f, 0, 0, 0},     // log2(1/q) 0: magnifying filter on the base
        {0.25f, 0, 0, 2},    // log2(1/q) 2
        {0.25f, 1, 0, 3},    // shifted by L and clamped at MXL
        {0.5f, 0, 8, 2},     // 1 + K 0.5 rounds up
        {0.25f, 0, -16, 1},  // 2 + K -1
        {0.125f, 0, -32, 1}, // 3 + K -2
    };
    for (const Case &c : cases) {
        StartScene(32, 32);
        Fill(32, 32, 0);
        UploadLevels();
        Quad(Tex1(0, 3, 0, 2, c.l, c.k16), c.q);
        for (uint32_t x : {2u, 15u, 29u}) {
            uint32_t y = 13;
            EXPECT_EQ(Pixel(x, y) & 0xFFFFFF, LevelTexel(c.level, x >> c.level, y >> c.level) & 0xFFFFFF)
                << "q " << c.q << " l " << c.l << " k " << c.k16 << " at " << x;
        }
    }
}

TEST(GsMip, UvCoordinatesHalveWithEachLevel) {
    StartScene(32, 32);
    Fill(32, 32, 0);
    UploadLevels();
    // Level 2 by K in UV mode: pixel x shows texel x / 4 of level 2.
    Quad(Tex1(1, 3, 0, 2, 0, 32), 1.0f, true);
    for (uint32_t x : {0u, 5u, 14u, 31u})
        EXPECT_EQ(Pixel(x, 7) & 0xFFFFFF, LevelTexel(2, x >> 2, 7 >> 2) & 0xFFFFFF) << x;
}

} // namespace
