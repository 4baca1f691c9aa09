// A primitive's set-up is kept while the registers it reads stay: strips
// drawn under register writes that change nothing, that change only the
// level-of-detail constant K (as a strip's own K does) or that change
// more, between strips and between the vertices of one, must draw what
// they draw when the set-up is worked out afresh for every primitive
// (TEXFLUSH before each vertex forces that). Mip-mapped textures whose
// level follows Q and ones whose level K alone picks, each minifying
// filter, UV and STQ; second passes in the other context between the
// strips, switching between two textures of their own (more levels than
// the texture cache holds at once with the first context's).

#include "GsTestSupport.hpp"
#include "Host/gs/Wide.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace {

using namespace Host::Gs;
using namespace GsTest;

constexpr uint32_t kSize = 64;
constexpr uint32_t kZPage = 8, kTexPage = 16; // texture t's levels at 16 + 8 t, + 4, + 6, + 7
constexpr uint32_t kDigestPages = 12;

uint64_t Tex1(uint32_t lcm, uint32_t mxl, uint32_t mmag, uint32_t mmin, uint32_t l, int k16) {
    return lcm | mxl << 2 | mmag << 5 | mmin << 6 | uint64_t(l) << 19 | uint64_t(uint32_t(k16) & 0xFFF) << 32;
}

using Writes = std::vector<std::pair<uint32_t, uint64_t>>;

// The base (in blocks) of level `level` of texture t: levels 0 to 3 at
// pages of their own, 4 to 6 in the blocks after level 3.
uint32_t Base(uint32_t t, uint32_t level) {
    const uint32_t at[4] = {0, 4, 6, 7};
    return level < 4 ? (kTexPage + 8 * t + at[level]) * 32 : Base(t, 3) + level - 3;
}

// MIPTBP1 (levels 1 to 3) and MIPTBP2 (4 to 6) of texture t.
uint64_t MipBases(uint32_t t, uint32_t first) {
    uint64_t v = 0;
    for (uint32_t k = 0; k < 3; ++k)
        v |= (uint64_t(Base(t, first + k)) | uint64_t(1) << 14) << (20 * k);
    return v;
}

// The register writes of the scene: each strip after writes that keep,
// change the K of, or change TEX1 and the other registers a strip meets.
// With fewK the Ks come from three values, so a context's K often comes
// back to one it had before, its own or the other context's changes between.
Writes Scene(uint64_t seed, bool fewK = false) {
    Rng r{seed * 0x9E3779B97F4A7C15ull + 5};
    auto newK = [&](uint32_t values, int offset) {
        const int few[3] = {-24, 0, 24};
        return fewK ? few[r.Below(3)] : static_cast<int>(r.Below(values)) - offset;
    };
    Writes w;
    const uint64_t alphas[2] = {Alpha(0, 1, 0, 1), 0};
    const uint64_t tests[2] = {TestBits(0, 0, 0, 0, 2), TestBits(1, 5, 0x20, 0, 2)};
    uint32_t lcm = 0, mmin = 5, l = 0, mxl = 3, alpha = 0, test = 0, fst = 0, texture2 = 0;
    int k16 = 0;
    for (int strip = 0; strip < 40; ++strip) {
        switch (r.Below(6)) {
        case 0: // only K
        case 1:
            k16 = newK(97, 48);
            break;
        case 2: // the filter, L or how the level is chosen
            lcm = r.Below(3) == 0, mmin = 2 + r.Below(4), l = r.Below(4), mxl = 1 + r.Below(3);
            break;
        case 3: // other registers, to new values
            alpha ^= r.Below(2), test ^= r.Below(2), fst = r.Below(3) == 0;
            break;
        default: // the same values again
            break;
        }
        w.emplace_back(REG_TEX1_1, Tex1(lcm, mxl, 1, mmin, l, k16));
        w.emplace_back(REG_ALPHA_1, alphas[alpha]);
        w.emplace_back(REG_TEST_1, tests[test]);
        // A second pass over the same places in context 2, now and then
        // under its other texture or another K.
        const bool second = r.Below(2) == 0;
        if (second && r.Below(3) == 0) {
            texture2 ^= 1;
            w.emplace_back(REG_TEX0_2, Tex0(Base(1 + texture2, 0), 1, PSMCT32, 6, 6, 1, 0));
            w.emplace_back(REG_MIPTBP1_2, MipBases(1 + texture2, 1));
            w.emplace_back(REG_MIPTBP2_2, MipBases(1 + texture2, 4));
        }
        if (second && r.Below(3) == 0)
            w.emplace_back(REG_TEX1_2, Tex1(0, 6, 1, 4, 1, newK(65, 32)));
        const uint32_t n = 4 + r.Below(8);
        const float x0 = static_cast<float>(r.Below(kSize - 16)),
                    y0 = static_cast<float>(r.Below(kSize - 16));
        const uint64_t seedOfStrip = r.Next();
        for (int pass = 0; pass < (second ? 2 : 1); ++pass) {
            Rng v{seedOfStrip};
            w.emplace_back(REG_PRIM, PRIM_TRISTRIP | 16 | 8 | 64 | (fst ? 256 : 0) | (pass ? 512 : 0));
            for (uint32_t i = 0; i < n; ++i) {
                // K changes between the vertices of a strip too.
                if (pass == 0 && r.Below(8) == 0) {
                    k16 = newK(97, 48);
                    w.emplace_back(REG_TEX1_1, Tex1(lcm, mxl, 1, mmin, l, k16));
                }
                const float q = 0.1f + 3.0f * v.Unit();
                w.emplace_back(REG_RGBAQ, Rgbaq(v.Below(256), v.Below(256), v.Below(256), 0x80, q));
                w.emplace_back(REG_ST, St(v.Unit() * 2 * q, v.Unit() * 2 * q));
                w.emplace_back(REG_UV, Uv(v.Below(128), v.Below(128)));
                const float x = x0 + static_cast<float>(i / 2) * 6 + v.Unit() * 4,
                            y = y0 + (i & 1) * 14 + v.Unit() * 4;
                w.emplace_back(REG_XYZ2, Xyz(x, y, v.Next() >> 8));
            }
        }
    }
    return w;
}

// The scene drawn over the same start; the frame and depth pages read back.
std::vector<uint8_t> Draw(const Writes &scene, bool fresh) {
    StartScene(kSize, kSize, kZPage);
    Rng r{77};
    uint8_t *bytes = Memory().Bytes();
    for (uint32_t i = 0; i < kDigestPages * PAGE_BYTES; ++i)
        bytes[i] = static_cast<uint8_t>(r.Next());
    // Three textures of levels 0 to 6: 64 to 1 texels square, of random texels.
    for (uint32_t t = 0; t < 3; ++t)
        for (uint32_t level = 0; level < 7; ++level) {
            const uint32_t side = kSize >> level;
            std::vector<uint8_t> texels(size_t(side) * side * 4);
            for (uint8_t &b : texels)
                b = static_cast<uint8_t>(r.Next());
            UploadImage(PSMCT32, Base(t, level), 1, 0, 0, side, side, texels.data(),
                        static_cast<uint32_t>(texels.size()));
        }
    Packet setup;
    setup.Ad({{REG_ZBUF_1, Zbuf(kZPage, PSMZ24 & 0xF, false)},
              {REG_TEX0_1, Tex0(Base(0, 0), 1, PSMCT32, 6, 6, 1, 0)},
              {REG_MIPTBP1_1, MipBases(0, 1)},
              {REG_CLAMP_1, 0},
              {REG_FRAME_2, Frame(0, 1, PSMCT32)},
              {REG_ZBUF_2, Zbuf(kZPage, PSMZ24 & 0xF, true)},
              {REG_XYOFFSET_2, 0},
              {REG_SCISSOR_2, Scissor(0, kSize - 1, 0, kSize - 1)},
              {REG_TEST_2, TestBits(0, 0, 0, 0, 2)},
              {REG_ALPHA_2, Alpha(0, 1, 2, 1, 0x40)},
              {REG_TEX0_2, Tex0(Base(1, 0), 1, PSMCT32, 6, 6, 1, 0)},
              {REG_TEX1_2, Tex1(0, 6, 1, 4, 1, 0)},
              {REG_MIPTBP1_2, MipBases(1, 1)},
              {REG_MIPTBP2_2, MipBases(1, 4)},
              {REG_CLAMP_2, 0}});
    SendPath2(setup);
    Packet p;
    size_t count = 0;
    for (const auto &w : scene)
        count += fresh && w.first == REG_XYZ2 ? 2 : 1;
    p.Tag(static_cast<uint32_t>(count), true, 1, 0xE);
    for (const auto &w : scene) {
        if (fresh && w.first == REG_XYZ2)
            p.Raw(0, REG_TEXFLUSH);
        p.Raw(w.second, w.first);
    }
    SendPath2(p);
    return std::vector<uint8_t>(bytes, bytes + kDigestPages * PAGE_BYTES);
}

TEST(GsSetup, KeptSetUpDrawsWhatAFreshOneDraws) {
    for (uint64_t seed = 0; seed < 20; ++seed) {
        const Writes scene = Scene(seed, seed >= 12);
        const std::vector<uint8_t> fresh = Draw(scene, true);
        const std::vector<uint8_t> kept = Draw(scene, false);
        size_t changed = 0, differ = 0;
        Rng r{77};
        for (size_t i = 0; i < fresh.size(); ++i) {
            changed += fresh[i] != static_cast<uint8_t>(r.Next());
            differ += fresh[i] != kept[i];
        }
        // The strips draw, and draw the same both ways.
        EXPECT_GT(changed, 4000u) << "seed " << seed;
        EXPECT_EQ(differ, 0u) << "seed " << seed;
    }
}

// A mip-mapped strip drawn last, under one texture and filter, draws the
// same whichever set-ups came before it: one made again where another was
// kept keeps nothing of the other's levels and filters.
TEST(GsSetup, AStripDrawsTheSameAfterOtherTexturesAndFilters) {
    struct Setting {
        uint32_t Texture, Mmin;
    };
    const Setting last = {0, 4};
    const Setting before[] = {{1, 4}, {2, 5}, {1, 2}, {2, 3}, {1, 5}, {2, 4}};
    auto strip = [](Writes &w, const Setting &t) {
        w.emplace_back(REG_TEX0_1, Tex0(Base(t.Texture, 0), 1, PSMCT32, 6, 6, 1, 0));
        w.emplace_back(REG_MIPTBP1_1, MipBases(t.Texture, 1));
        w.emplace_back(REG_TEX1_1, Tex1(0, 3, 1, t.Mmin, 0, 0));
        w.emplace_back(REG_PRIM, PRIM_TRISTRIP | 16 | 8);
        Rng v{99};
        for (uint32_t i = 0; i < 12; ++i) {
            // Q from 0.1 to 3.1: magnified, and each of the four levels.
            const float q = 0.1f + 3.0f * v.Unit();
            w.emplace_back(REG_RGBAQ, Rgbaq(v.Below(256), v.Below(256), v.Below(256), 0x80, q));
            w.emplace_back(REG_ST, St(v.Unit() * 2 * q, v.Unit() * 2 * q));
            const float x = 4.0f + static_cast<float>(i / 2) * 9 + v.Unit() * 4, y = 8.0f + (i & 1) * 40 + v.Unit() * 4;
            w.emplace_back(REG_XYZ2, Xyz(x, y, v.Next() >> 8));
        }
    };
    // Depth always passes and nothing blends: the last strip's pixels are its own.
    const Writes start{{REG_TEST_1, TestBits(0, 0, 0, 0, 1)}, {REG_ALPHA_1, 0}};
    Writes alone = start;
    strip(alone, last);
    const std::vector<uint8_t> want = Draw(alone, false);
    size_t changed = 0;
    Rng r{77};
    for (uint8_t b : want)
        changed += b != static_cast<uint8_t>(r.Next());
    EXPECT_GT(changed, 3000u);
    for (size_t n = 1; n <= std::size(before); ++n) {
        Writes scene = start;
        for (size_t k = 0; k < n; ++k)
            strip(scene, before[k]);
        strip(scene, last);
        const std::vector<uint8_t> got = Draw(scene, false);
        size_t differ = 0;
        for (size_t i = 0; i < got.size(); ++i)
            differ += got[i] != want[i];
        EXPECT_EQ(differ, 0u) << n << " strips before";
    }
}

// TW_GS_NARROW chooses the 128-bit kernels only when set to something
// that says so: unset, empty and "0" leave the choice to the processor.
TEST(GsSetup, NarrowKernelsAskedOnlyByANonZeroSetting) {
    const std::pair<const char *, bool> cases[] = {
        {nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}, {"00", true},
    };
    for (const auto &[value, narrow] : cases)
        EXPECT_EQ(Host::Gs::NarrowAsked(value), narrow) << (value ? value : "(unset)");
}

} // namespace
