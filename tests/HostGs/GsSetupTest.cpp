// A primitive's set-up is kept while the registers it reads stay: strips
// drawn under register writes that change nothing, that change only the
// level-of-detail constant K (as a strip's own K does) or that change
// more, between strips and between the vertices of one, must draw what
// they draw when the set-up is worked out afresh for every primitive
// (TEXFLUSH before each vertex forces that). Mip-mapped textures whose
// level follows Q and ones whose level K alone picks, each minifying
// filter, UV and STQ.

#include "GsTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

using namespace Host::Gs;
using namespace GsTest;

constexpr uint32_t kSize = 64;
constexpr uint32_t kZPage = 8, kTexPage = 16; // levels at pages 16, 20, 22, 23
constexpr uint32_t kDigestPages = 12;

struct Rng {
    uint64_t S;
    uint32_t Next() {
        S ^= S << 13, S ^= S >> 7, S ^= S << 17;
        return static_cast<uint32_t>(S >> 16);
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
    float Unit() { return static_cast<float>(Next() & 0xFFFFFF) / 16777216.0f; }
};

uint64_t Tex1(uint32_t lcm, uint32_t mxl, uint32_t mmag, uint32_t mmin, uint32_t l, int k16) {
    return lcm | mxl << 2 | mmag << 5 | mmin << 6 | uint64_t(l) << 19 | uint64_t(uint32_t(k16) & 0xFFF) << 32;
}

using Writes = std::vector<std::pair<uint32_t, uint64_t>>;

// The register writes of the scene: each strip after writes that keep,
// change the K of, or change TEX1 and the other registers a strip meets.
Writes Scene(uint64_t seed) {
    Rng r{seed * 0x9E3779B97F4A7C15ull + 5};
    Writes w;
    const uint64_t alphas[2] = {Alpha(0, 1, 0, 1), 0};
    const uint64_t tests[2] = {TestBits(0, 0, 0, 0, 2), TestBits(1, 5, 0x20, 0, 2)};
    uint32_t lcm = 0, mmin = 5, l = 0, mxl = 3, alpha = 0, test = 0, fst = 0;
    int k16 = 0;
    for (int strip = 0; strip < 40; ++strip) {
        switch (r.Below(6)) {
        case 0: // only K
        case 1:
            k16 = static_cast<int>(r.Below(97)) - 48;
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
        w.emplace_back(REG_PRIM, PRIM_TRISTRIP | 16 | 8 | 64 | (fst ? 256 : 0));
        const uint32_t n = 4 + r.Below(8);
        const float x0 = static_cast<float>(r.Below(kSize - 16)),
                    y0 = static_cast<float>(r.Below(kSize - 16));
        for (uint32_t i = 0; i < n; ++i) {
            // K changes between the vertices of a strip too.
            if (r.Below(8) == 0) {
                k16 = static_cast<int>(r.Below(97)) - 48;
                w.emplace_back(REG_TEX1_1, Tex1(lcm, mxl, 1, mmin, l, k16));
            }
            const float q = 0.1f + 3.0f * r.Unit();
            w.emplace_back(REG_RGBAQ, Rgbaq(r.Below(256), r.Below(256), r.Below(256), 0x80, q));
            w.emplace_back(REG_ST, St(r.Unit() * 2 * q, r.Unit() * 2 * q));
            w.emplace_back(REG_UV, Uv(r.Below(128), r.Below(128)));
            const float x = x0 + static_cast<float>(i / 2) * 6 + r.Unit() * 4,
                        y = y0 + (i & 1) * 14 + r.Unit() * 4;
            w.emplace_back(REG_XYZ2, Xyz(x, y, r.Next() >> 8));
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
    // Levels 0 to 3: 64, 32, 16 and 8 texels square, of random texels.
    const uint32_t bases[4] = {kTexPage * 32, (kTexPage + 4) * 32, (kTexPage + 6) * 32, (kTexPage + 7) * 32};
    for (uint32_t level = 0; level < 4; ++level) {
        const uint32_t side = kSize >> level;
        std::vector<uint8_t> texels(size_t(side) * side * 4);
        for (uint8_t &b : texels)
            b = static_cast<uint8_t>(r.Next());
        UploadImage(PSMCT32, bases[level], 1, 0, 0, side, side, texels.data(),
                    static_cast<uint32_t>(texels.size()));
    }
    Packet setup;
    setup.Ad({{REG_ZBUF_1, Zbuf(kZPage, PSMZ24 & 0xF, false)},
              {REG_TEX0_1, Tex0(bases[0], 1, PSMCT32, 6, 6, 1, 0)},
              {REG_MIPTBP1_1, bases[1] | uint64_t(1) << 14 | uint64_t(bases[2]) << 20 | uint64_t(1) << 34 |
                                  uint64_t(bases[3]) << 40 | uint64_t(1) << 54},
              {REG_CLAMP_1, 0}});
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
    for (uint64_t seed = 0; seed < 12; ++seed) {
        const Writes scene = Scene(seed);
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

} // namespace
