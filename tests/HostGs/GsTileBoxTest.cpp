// Long bilinear spans over clamped textures whose tiles are decoded as the
// runs first read them: textures apart from the buffers drawn, textures
// that are the frame itself or lie under the depth buffer (what a run
// writes is what later runs of the same triangles read), and textures
// written again between two draws. Frame, depth and texture pages are
// digested after each case and compared with the recorded digests.
// TW_PRINT_DIGESTS=1 prints the table instead of checking it.

#include "GsTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace Host::Gs;
using namespace GsTest;

constexpr uint32_t kSize = 128;         // frame and texture: kSize x kSize
constexpr uint32_t kDigestPages = 48;   // frame, depth and textures
constexpr uint32_t kOffset = 1024 * 16; // XYOFFSET, 12.4
constexpr uint64_t kLinear = 1 << 5 | 1 << 6;

enum Place { APART, IS_FRAME, UNDER_DEPTH, REWRITTEN };

struct TileCase {
    Place Where;
    uint32_t Wms, Wmt, MinU, MaxU, MinV, MaxV;
    uint32_t TexPsm; // PSMCT32 or PSMT8 (apart only)
    bool Blend;
    uint32_t Tw, Th; // the texture's size (log 2)
};

constexpr uint64_t ClampOf(const TileCase &c) {
    return c.Wms | c.Wmt << 2 | uint64_t(c.MinU) << 4 | uint64_t(c.MaxU) << 14 | uint64_t(c.MinV) << 24 |
           uint64_t(c.MaxV) << 34;
}

const TileCase kCases[] = {
    {APART, 1, 1, 0, 0, 0, 0, PSMCT32, false, 7, 7},
    {APART, 1, 1, 0, 0, 0, 0, PSMCT32, true, 8, 6},
    {APART, 2, 2, 9, 100, 20, 90, PSMCT32, false, 7, 7},
    {APART, 1, 2, 0, 0, 3, 61, PSMT8, true, 6, 6},
    {APART, 2, 1, 30, 33, 0, 0, PSMT8, false, 7, 5},
    {IS_FRAME, 1, 1, 0, 0, 0, 0, PSMCT32, false, 7, 7},
    {IS_FRAME, 1, 1, 0, 0, 0, 0, PSMCT32, true, 7, 7},
    {IS_FRAME, 2, 2, 5, 120, 7, 111, PSMCT32, false, 7, 7},
    {UNDER_DEPTH, 1, 1, 0, 0, 0, 0, PSMCT32, false, 7, 7},
    {UNDER_DEPTH, 2, 1, 17, 80, 0, 0, PSMCT32, true, 7, 7},
    {REWRITTEN, 1, 1, 0, 0, 0, 0, PSMCT32, false, 7, 7},
    {REWRITTEN, 2, 2, 9, 100, 20, 90, PSMCT32, true, 7, 7},
};

const uint64_t kTileDigests[] = {
    0xc9ab130486eac101ull, 0xfea597a85d8a3c74ull, 0xb3be6b8662e41de6ull, 0x1d993b29f5bc147full,
    0xc81396014859f24eull, 0x0466476500d30553ull, 0x4e9f4aa419e16814ull, 0x182d4a8be0b9a81bull,
    0xe876767e81991a0aull, 0xd31790a3f2b7069bull, 0x559ff679c1acaf41ull, 0x0e9903ef8a7b6244ull,
};

void Upload(Rng &r, uint32_t psm, uint32_t bp, uint32_t bw, uint32_t w, uint32_t h) {
    const uint32_t bits = psm == PSMT8 ? 8 : 32;
    std::vector<uint8_t> bytes(size_t(w) * h * bits / 8);
    for (uint8_t &b : bytes)
        b = static_cast<uint8_t>(r.Next());
    UploadImage(psm, bp, bw, 0, 0, w, h, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Triangles across most of the frame (spans of more than one run) with
// random UV a little past the texture's edges, all under one set-up.
void DrawTriangles(Rng &r, const TileCase &c, int count) {
    const uint32_t tw = 1u << c.Tw, th = 1u << c.Th;
    Writes w;
    w.Add(REG_PRIM, 3 | 16 | 256 | (c.Blend ? 64 : 0));
    for (int k = 0; k < count * 3; ++k) {
        const uint32_t x = r.Below(kSize + 16), y = r.Below(kSize + 8);
        const uint32_t u = r.Below((tw + 16) * 16), v = r.Below((th + 16) * 16);
        w.Add(REG_UV, ((u - 8 * 16) & 0x3FFF) | uint64_t((v - 8 * 16) & 0x3FFF) << 16);
        w.Add(REG_RGBAQ, DrawnRgbaq(r));
        const uint32_t sx = kOffset + (x - 8) * 16 + r.Below(16), sy = kOffset + (y - 4) * 16 + r.Below(16);
        w.Add(REG_XYZ2, sx | uint64_t(sy) << 16 | uint64_t(r.Next()) << 32);
    }
    w.Send();
}

struct Drawn {
    uint64_t Digest;
    uint32_t Changed; // bytes of the digested pages the triangles changed
};

Drawn DrawCase(const TileCase &c, uint64_t seed) {
    Rng r{seed * 0x9E3779B97F4A7C15ull + 11};
    constexpr uint32_t kFramePage = 0, kZPage = 8, kTexPage = 16, kClutBp = 44 * 32;
    StartScene(kSize, kSize, kZPage);
    Upload(r, PSMCT32, kFramePage * 32, kSize / 64, kSize, kSize);
    Upload(r, PSMCT32, kZPage * 32, kSize / 64, kSize, kSize);
    const uint32_t tw = 1u << c.Tw, th = 1u << c.Th, tbw = tw / 64 > 0 ? tw / 64 : 1;
    Upload(r, c.TexPsm, kTexPage * 32, c.TexPsm == PSMT8 ? (tbw + 1) / 2 * 2 : tbw, tw, th);
    Upload(r, PSMCT32, kClutBp, 1, 16, 16);
    const uint32_t tbp = c.Where == IS_FRAME      ? kFramePage * 32
                         : c.Where == UNDER_DEPTH ? kZPage * 32
                                                  : kTexPage * 32;
    const uint32_t bw = c.Where == IS_FRAME || c.Where == UNDER_DEPTH ? kSize / 64
                        : c.TexPsm == PSMT8                          ? (tbw + 1) / 2 * 2
                                                                     : tbw;
    Packet setup;
    setup.Ad({{REG_FRAME_1, Frame(kFramePage, kSize / 64, PSMCT32)},
              {REG_ZBUF_1, Zbuf(kZPage, PSMZ32, false)},
              {REG_XYOFFSET_1, kOffset | uint64_t(kOffset) << 32},
              {REG_SCISSOR_1, Scissor(2, kSize - 3, 1, kSize - 2)},
              {REG_TEST_1, TestBits(0, 0, 0, 0, 1)},
              {REG_ALPHA_1, Alpha(0, 1, 0, 1)},
              {REG_TEX1_1, kLinear},
              {REG_CLAMP_1, ClampOf(c)},
              {REG_TEX0_1, Tex0(tbp, bw, c.TexPsm, c.Tw, c.Th, 1, 0, kClutBp, PSMCT32, 0, 0, 1)}});
    SendPath2(setup);
    const std::vector<uint8_t> before(Memory().Bytes(), Memory().Bytes() + kDigestPages * PAGE_BYTES);
    DrawTriangles(r, c, 6);
    if (c.Where == REWRITTEN) {
        // New texels over part of the texture, then the same draw again.
        Upload(r, PSMCT32, kTexPage * 32, tbw, tw, th / 2);
        DrawTriangles(r, c, 6);
    }
    uint32_t changed = 0;
    for (uint32_t i = 0; i < kDigestPages * PAGE_BYTES; ++i)
        changed += Memory().Bytes()[i] != before[i];
    return {MemoryDigest(kDigestPages * PAGE_BYTES), changed};
}

TEST(GsTileBox, LongBilinearSpansOverUndecodedTilesDrawTheRecordedPixels) {
    std::vector<uint64_t> got;
    for (size_t i = 0; i < sizeof(kCases) / sizeof(kCases[0]); ++i) {
        const Drawn d = DrawCase(kCases[i], i);
        // Each case draws much of the frame.
        EXPECT_GT(d.Changed, 20000u) << "case " << i;
        got.push_back(d.Digest);
    }
    CheckDigests(got, kTileDigests, sizeof(kTileDigests) / sizeof(kTileDigests[0]));
}

} // namespace
