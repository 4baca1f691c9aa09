// Screen meshes over a frame that read another buffer as 8-bit indexes
// through a CLUT, as the distance fog does: grids of triangle strips whose
// UV follow the pixels (scaled, shifted by fractions of a texel, running
// past the texture's edge into the clamp), flat and Gouraud, under a table
// of modes (T8 and T8H, 32- and 16-bit CLUTs, both clamps and the region
// clamp, texture functions, blends, masks, FBA, no colour clamp, scan
// masks, depth tests) and a texture that is the frame itself. The frame
// and texture pages are digested after each case and compared with the
// digests recorded when the general path drew them.
// TW_PRINT_DIGESTS=1 prints the table instead of checking it.

#include "GsTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace Host::Gs;
using namespace GsTest;

constexpr uint32_t kSize = 128;         // the frame is kSize x kSize CT32 at page 0
constexpr uint32_t kZPage = 8;          // depth buffer page
constexpr uint32_t kTexPage = 16;       // the texture's buffer (128 x 128 CT32 or T8)
constexpr uint32_t kClutBp = 40 * 32;   // CLUT (16 x 16)
constexpr uint32_t kDigestPages = 40;   // frame, depth and texture
constexpr uint32_t kOffset = 1024 * 16; // XYOFFSET, 12.4

constexpr uint64_t kUsual = 0 | 1 << 2 | 0 << 4 | 1 << 6;
constexpr uint64_t kNoDepth = 1 << 16 | 1 << 17; // ZTE, ALWAYS

struct MeshMode {
    uint32_t Psm;   // PSMT8 or PSMT8H
    uint32_t Cpsm;  // PSMCT32 or PSMCT16
    uint64_t Clamp; // CLAMP_1
    uint64_t Tex1;  // TEX1_1
    uint32_t Tcc, Tfx;
    uint64_t Alpha; // ALPHA_1
    bool Abe, Gouraud;
    uint64_t Test; // TEST_1
    bool ZNoWrite;
    uint32_t Fbmsk, Pabe, ColClamp, Fba, ScanMsk;
    bool SelfRead;           // the texture is the frame
    float ScaleU, ScaleV;    // texels per pixel
    uint32_t ShiftU, ShiftV; // sixteenths of a texel added to UV
    uint32_t FramePage = 0;  // where the frame lies
    uint32_t TexPage = kTexPage; // where the texture lies (unless SelfRead)
    uint32_t TexBlocks = 0;      // ... and this many blocks on
};

constexpr uint64_t kLinear = 1 << 5 | 1 << 6, kNearest = 0;
constexpr uint64_t Clamp(uint32_t wms, uint32_t wmt, uint32_t minu = 0, uint32_t maxu = 0, uint32_t minv = 0,
                         uint32_t maxv = 0) {
    return wms | wmt << 2 | uint64_t(minu) << 4 | uint64_t(maxu) << 14 | uint64_t(minv) << 24 |
           uint64_t(maxv) << 34;
}

const MeshMode kMeshModes[] = {
    // The fog itself: T8H through a 32-bit CLUT, clamped bilinear, modulated, usual blend.
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, true, kNoDepth, true,
     0,      0,       1,           0,       0, false, 1.0f,   1.0f, 8,    8},
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, false, kNoDepth, true,
     0,      0,       1,           0,       0, false, 1.0f,   1.0f, 8,     8},
    // Texel fractions, other scales (past the texture's edge), both CLUTs, T8.
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, true, kNoDepth, true,
     0,      0,       1,           0,       0, false, 1.0f,   1.0f, 3,    13},
    {PSMT8H, PSMCT16, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, true, kNoDepth, true,
     0,      0,       1,           0,       0, false, 1.5f,   1.0f, 5,    0},
    {PSMT8, PSMCT32, Clamp(1, 1), kLinear, 1, 0,     kUsual, true,  true, kNoDepth, true,
     0,     0,       1,           0,       0, false, 0.75f,  1.25f, 11,   7},
    {PSMT8, PSMCT16, Clamp(1, 1), kLinear, 0, 1,     0,    false, true, kNoDepth, true,
     0,     0,       1,           0,       0, false, 2.0f, 0.5f,  1,    9},
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, true, kNoDepth, true,
     0,      0,       1,           0,       0, false, 9.0f,   1.0f, 4,    4},
    // Region clamps; a repeat across and a clamp down.
    {PSMT8H,   PSMCT32, Clamp(2, 2, 7, 100, 3, 90),
     kLinear,  1,       0,
     kUsual,   true,    true,
     kNoDepth, true,    0,
     0,        1,       0,
     0,        false,   1.0f,
     1.0f,     8,       8},
    {PSMT8, PSMCT32, Clamp(0, 1), kLinear, 1, 0,     kUsual, true, true, kNoDepth, true,
     0,     0,       1,           0,       0, false, 1.25f,  1.0f, 2,    8},
    // Texture functions and no TCC; no blending, with and without a frame mask.
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 0, 0,     kUsual, true, true, kNoDepth, true,
     0,      0,       1,           0,       0, false, 1.0f,   1.0f, 8,    8},
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1, 1,     kUsual, true, true, kNoDepth, true,
     0,      0,       1,           0,       0, false, 1.0f,   1.0f, 6,    10},
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1, 0,     0,    false, true, kNoDepth, true,
     0,      0,       1,           0,       0, false, 1.0f, 1.0f,  8,    8},
    {PSMT8H,      PSMCT32, Clamp(1, 1), kLinear, 1, 0,     0,    false, true, kNoDepth, true,
     0x0FF000F0u, 0,       1,           0,       0, false, 1.0f, 1.0f,  8,    8},
    // Other blends: by the frame's alpha, by FIX, other inputs; PABE, FBA, no colour clamp.
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1,    0, 0 | 1 << 2 | 1 << 4 | 1 << 6,
     true,   true,    kNoDepth,    true,    0,    0, 1,
     0,      0,       false,       1.0f,    1.0f, 8, 8},
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1,    0, 0 | 1 << 2 | 2 << 4 | 1 << 6 | 0x50ull << 32,
     true,   true,    kNoDepth,    true,    0,    0, 1,
     0,      0,       false,       1.0f,    1.0f, 8, 8},
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1,    0, 1 | 0 << 2 | 0 << 4 | 2 << 6,
     true,   true,    kNoDepth,    true,    0,    0, 1,
     0,      0,       false,       1.0f,    1.0f, 8, 8},
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, true, kNoDepth, true,
     0,      1,       0,           1,       0, false, 1.0f,   1.0f, 8,    8},
    {PSMT8H,      PSMCT32, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, true, kNoDepth, true,
     0xFF000000u, 0,       1,           0,       0, false, 1.0f,   1.0f, 8,    8},
    // Scan masks; nearest.
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, true, kNoDepth, true,
     0,      0,       1,           0,       2, false, 1.0f,   1.0f, 8,    8},
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, true, kNoDepth, true,
     0,      0,       1,           0,       3, false, 1.0f,   1.0f, 8,    8},
    {PSMT8H, PSMCT32, Clamp(1, 1), kNearest, 1, 0,     kUsual, true, true, kNoDepth, true,
     0,      0,       1,           0,        0, false, 1.0f,   1.0f, 3,    13},
    // Depth tested, depth written.
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1,     0,    kUsual, true, true, 1 << 16 | 2 << 17, true, 0,
     0,      1,       0,           0,       false, 1.0f, 1.0f,   8,    8},
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, true, kNoDepth, false,
     0,      0,       1,           0,       0, false, 1.0f,   1.0f, 8,    8},
    // The frame re-read as its own indexes while it is drawn.
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1, 0,    kUsual, true, true, kNoDepth, true,
     0,      0,       1,           0,       0, true, 1.0f,   1.0f, 8,    8},
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1, 0,    kUsual, true, true, kNoDepth, true,
     0,      0,       1,           0,       0, true, 1.0f,   1.0f, 3,    13},
    // Texels on the pixels' centres from T8 through a 16-bit CLUT; centred
    // across but not down, and down but not across.
    {PSMT8, PSMCT16, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, true, kNoDepth, true,
     0,     0,       1,           0,       0, false, 1.0f,   1.0f, 8,    8},
    {PSMT8, PSMCT32, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, false, kNoDepth, true,
     0,     0,       1,           0,       0, false, 1.0f,   1.0f, 8,     8},
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, true, kNoDepth, true,
     0,      0,       1,           0,       0, false, 1.0f,   1.0f, 8,    0},
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, true, kNoDepth, true,
     0,      0,       1,           0,       0, false, 1.0f,   1.0f, 0,    8},
    // Each pixel's own place in the texture's buffer (laid out as the frame),
    // as the fog reads the displayed frame; other blends, a frame mask.
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, true, kNoDepth, true,
     0,      0,       1,           0,       0, false, 1.0f,   1.0f, 72,   72},
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, false, kNoDepth, true,
     0,      0,       1,           0,       0, false, 1.0f,   1.0f, 72,    72},
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1,    0,  1 | 0 << 2 | 0 << 4 | 2 << 6,
     true,   true,    kNoDepth,    true,    0,    0,  1,
     0,      0,       false,       1.0f,    1.0f, 72, 72},
    {PSMT8H,      PSMCT32, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, true, kNoDepth, true,
     0x00FF00FFu, 0,       0,           1,       0, false, 1.0f,   1.0f, 72,   72},
    // ... the frame above the texture, and the frame's upper pages the last of memory, its
    // lower ones wrapping round to the first.
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, true, kNoDepth, true,
     0,      0,       1,           0,       0, false, 1.0f,   1.0f, 72,   72,       24},
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, true, kNoDepth, true,
     0,      0,       1,           0,       0, false, 1.0f,   1.0f, 72,   72,       508},
    // Flat meshes at each pixel's own place: FBA under a mask, the frame wrapping round memory,
    // the frame above the texture, and the texture wrapping round memory at a page and inside one.
    {PSMT8H,      PSMCT32, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, false, kNoDepth, true,
     0x0000FF00u, 0,       1,           1,       0, false, 1.0f,   1.0f, 72,    72},
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, false, kNoDepth, true,
     0,      0,       1,           0,       0, false, 1.0f,   1.0f, 72,    72,       508},
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, false, kNoDepth, true,
     0,      0,       1,           0,       0, false, 1.0f,   1.0f, 72,    72,       24},
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, false, kNoDepth, true,
     0,      0,       1,           0,       0, false, 1.0f,   1.0f, 72,    72,       24, 508},
    {PSMT8H, PSMCT32, Clamp(1, 1), kLinear, 1, 0,     kUsual, true, false, kNoDepth, true,
     0,      0,       1,           0,       0, false, 1.0f,   1.0f, 72,    72,       24, 508, 16},
    // ... under region clamps, the rows and columns past them clamped.
    {PSMT8H, PSMCT32, Clamp(2, 2, 70, 100, 30, 90), kLinear, 1, 0, kUsual, true, false, kNoDepth, true,
     0,      0,       1,           0,       0, false, 1.0f,   1.0f, 72,    72},
};

uint64_t Digest() {
    return MemoryDigest(kDigestPages * PAGE_BYTES);
}

void Upload(Rng &r, uint32_t psm, uint32_t bp, uint32_t bw, uint32_t w, uint32_t h, uint32_t bits) {
    std::vector<uint8_t> bytes(size_t(w) * h * bits / 8);
    for (uint8_t &b : bytes)
        b = static_cast<uint8_t>(r.Next());
    UploadImage(psm, bp, bw, 0, 0, w, h, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

struct Drawn {
    uint64_t Digest;
    uint32_t Changed; // bytes of the digested pages the meshes changed
};

// Two layers of meshes of random cell sizes over the frame, one strip per
// column, each vertex's UV its position scaled and shifted.
Drawn DrawMeshes(const MeshMode &m, uint64_t seed) {
    Rng r{seed * 0x9E3779B97F4A7C15ull + 5};
    StartScene(kSize, kSize, kZPage);
    Upload(r, PSMCT32, m.FramePage * 32, kSize / 64, kSize, kSize, 32);
    Upload(r, PSMZ32, kZPage * 32, kSize / 64, kSize, kSize, 32);
    if (m.Psm == PSMT8)
        Upload(r, PSMT8, m.TexPage * 32 + m.TexBlocks, kSize / 64, kSize, kSize, 8);
    else
        Upload(r, PSMCT32, m.TexPage * 32 + m.TexBlocks, kSize / 64, kSize, kSize, 32);
    Upload(r, m.Cpsm, kClutBp, 1, 16, 16, m.Cpsm == PSMCT32 ? 32 : 16);
    const uint32_t tbp = m.SelfRead ? m.FramePage * 32 : m.TexPage * 32 + m.TexBlocks;
    Packet setup;
    setup.Ad({{REG_FRAME_1, Frame(m.FramePage, kSize / 64, PSMCT32, m.Fbmsk)},
              {REG_ZBUF_1, Zbuf(kZPage, PSMZ32, m.ZNoWrite)},
              {REG_XYOFFSET_1, kOffset | uint64_t(kOffset) << 32},
              {REG_SCISSOR_1, Scissor(3, kSize - 6, 2, kSize - 3)},
              {REG_TEST_1, m.Test},
              {REG_ALPHA_1, m.Alpha},
              {REG_TEX1_1, m.Tex1},
              {REG_CLAMP_1, m.Clamp},
              {REG_TEXA, 0x30 | 1ull << 15 | 0xC0ull << 32},
              {REG_PABE, m.Pabe},
              {REG_COLCLAMP, m.ColClamp},
              {REG_FBA_1, m.Fba},
              {REG_SCANMSK, m.ScanMsk},
              {REG_TEX0_1, Tex0(tbp, kSize / 64, m.Psm, 7, 7, m.Tcc, m.Tfx, kClutBp, m.Cpsm, 0, 0, 1)}});
    SendPath2(setup);
    const std::vector<uint8_t> before(Memory().Bytes(), Memory().Bytes() + kDigestPages * PAGE_BYTES);
    const uint32_t prim = PRIM_TRISTRIP | 16 | 256 | (m.Gouraud ? 8 : 0) | (m.Abe ? 64 : 0);
    for (int layer = 0; layer < 2; ++layer) {
        // Columns and rows of random sizes, from outside the frame to past it.
        std::vector<int32_t> xs{-5}, ys{-3};
        while (xs.back() < int32_t(kSize) + 4)
            xs.push_back(xs.back() + 1 + static_cast<int32_t>(r.Below(r.Below(4) == 0 ? 4 : 48)));
        while (ys.back() < int32_t(kSize) + 4)
            ys.push_back(ys.back() + 1 + static_cast<int32_t>(r.Below(40)));
        for (size_t c = 0; c + 1 < xs.size(); ++c) {
            Writes w;
            w.Add(REG_PRIM, prim);
            for (int32_t y : ys)
                for (int32_t x : {xs[c], xs[c + 1]}) {
                    const int32_t px = x < 0 ? 0 : x, py = y < 0 ? 0 : y;
                    const uint64_t u = uint64_t(static_cast<float>(px) * m.ScaleU * 16.0f) + m.ShiftU;
                    const uint64_t v = uint64_t(static_cast<float>(py) * m.ScaleV * 16.0f) + m.ShiftV;
                    w.Add(REG_UV, (u & 0x3FFF) | (v & 0x3FFF) << 16);
                    w.Add(REG_RGBAQ, DrawnRgbaq(r));
                    const uint32_t sx = kOffset + uint32_t(x * 16 + 64), sy = kOffset + uint32_t(y * 16 + 64);
                    w.Add(REG_XYZ2, sx | uint64_t(sy) << 16 | uint64_t(r.Next()) << 32);
                }
            w.Send();
        }
    }
    uint32_t changed = 0;
    for (uint32_t i = 0; i < kDigestPages * PAGE_BYTES; ++i)
        changed += Memory().Bytes()[i] != before[i];
    Drawn d{Digest(), changed};
    // A frame at the end of memory lies partly outside the digested pages.
    if (m.FramePage >= kDigestPages)
        for (const uint32_t v : ReadFrame(kSize, kSize, kSize / 64, PSMCT32, m.FramePage))
            d.Digest = (d.Digest ^ v) * 1099511628211ull;
    return d;
}

const uint64_t kMeshDigests[] = {
    0x86b441e6f62c2da8ull, 0x188dd153b7b8a821ull, 0x7f0dff0fe85db136ull, 0x499f0635fc2c48afull,
    0x5ebf9d21cc563b58ull, 0x2b37833a8503be99ull, 0xeca32b1b8be7ba76ull, 0x03065ca9ec5b4752ull,
    0x03d3b5ad8a4aa7d8ull, 0x9a5906e0dedd1708ull, 0x3f95a88c1d26197aull, 0xb20b88ab8c91405full,
    0x8519b2a67f6d910eull, 0x1fd26a6d8a978f33ull, 0xaeabf80223d9b79cull, 0x65efa47a4ff62cd6ull,
    0x1d119a801bd05c99ull, 0x13c92a18e10dfbc0ull, 0xd3cb8b806fc75b27ull, 0x705ae27bb69a6548ull,
    0x8b1f16c64780ca53ull, 0x68ae058c26d4d9e3ull, 0xdc9cc638b68fc5d0ull, 0x6f6ee734503ebe4dull,
    0x81f45ee1e3623829ull, 0xfb993830046fba8aull, 0x73a800d05404470full, 0x183ff05aa9ced942ull,
    0x8cdd9e455ecc24c8ull, 0x81a53cd03b16667bull, 0x333e3d823448ea7full, 0xd0ddf0cc4a903725ull,
    0x785f55dafcbcee09ull, 0x39fa5b1d52364c7aull, 0x235a4b29ba36cc0cull, 0x0c41ccb774fa8c34ull,
    0x9a3c595ce24a8862ull, 0xce759ea9ab5b97d0ull, 0xadc753881f7051b5ull, 0x318654d95c672b83ull,
    0x28feaeeb88d1e050ull,
};

TEST(GsMeshDigest, IndexedScreenMeshesDrawTheRecordedPixels) {
    constexpr int kCount = static_cast<int>(sizeof(kMeshModes) / sizeof(kMeshModes[0]));
    std::vector<uint64_t> got;
    for (int i = 0; i < kCount; ++i) {
        const Drawn d = DrawMeshes(kMeshModes[i], static_cast<uint64_t>(i));
        EXPECT_GT(d.Changed, 8000u) << "case " << i;
        got.push_back(d.Digest);
    }
    CheckDigests(got, kMeshDigests, sizeof(kMeshDigests) / sizeof(kMeshDigests[0]));
}

// A pixel the meshes draw is the palette's colour of the texel under it,
// modulated and blended as the registers say (checked at a few pixels of a
// flat, unfiltered mesh of one colour).
TEST(GsMeshDigest, AFlatMeshBlendsThePaletteColourOfEachTexel) {
    Rng r{77};
    StartScene(kSize, kSize, kZPage);
    Upload(r, PSMCT32, 0, kSize / 64, kSize, kSize, 32);
    Upload(r, PSMCT32, kTexPage * 32, kSize / 64, kSize, kSize, 32);
    Upload(r, PSMCT32, kClutBp, 1, 16, 16, 32);
    const std::vector<uint32_t> frame = ReadFrame(kSize, kSize, kSize / 64);
    const std::vector<uint32_t> tex = ReadFrame(kSize, kSize, kSize / 64, PSMCT32, kTexPage);
    const std::vector<uint32_t> clut = ReadFrame(16, 16, 1, PSMCT32, kClutBp / 32);
    Packet setup;
    setup.Ad({{REG_FRAME_1, Frame(0, kSize / 64, PSMCT32, 0)},
              {REG_ZBUF_1, Zbuf(kZPage, PSMZ32, true)},
              {REG_XYOFFSET_1, 0},
              {REG_SCISSOR_1, Scissor(0, kSize - 1, 0, kSize - 1)},
              {REG_TEST_1, kNoDepth},
              {REG_ALPHA_1, kUsual},
              {REG_TEX1_1, kLinear},
              {REG_CLAMP_1, Clamp(1, 1)},
              {REG_TEX0_1, Tex0(kTexPage * 32, kSize / 64, PSMT8H, 7, 7, 1, 0, kClutBp, PSMCT32, 0, 0, 1)}});
    SendPath2(setup);
    Packet p;
    const uint32_t colour = 0x60 | 0x80 << 8 | 0xA0 << 16;
    const uint32_t alpha = 0x80;
    p.Tag(1 + 3 * 4, true, 1, 0xE);
    p.Raw(PRIM_TRISTRIP | 16 | 64 | 256, REG_PRIM);
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t x = (k & 1) ? 64 : 0, y = (k & 2) ? 64 : 0;
        p.Raw(Uv(x + 0.5, y + 0.5), REG_UV);
        p.Raw(Rgbaq(colour & 0xFF, (colour >> 8) & 0xFF, colour >> 16, alpha), REG_RGBAQ);
        p.Raw(Xyz(x, y), REG_XYZ2);
    }
    SendPath2(p);
    // CSM1 order: index bits 3 and 4 trade places.
    auto entry = [&](uint32_t i) {
        const uint32_t j = (i & ~0x18u) | (i & 8) << 1 | (i & 16) >> 1;
        return clut[(j / 16) * 16 + j % 16];
    };
    for (const auto &[x, y] : {std::pair{1u, 1u}, {10u, 3u}, {40u, 7u}, {62u, 1u}, {5u, 50u}, {2u, 60u}}) {
        const uint32_t t = entry(tex[y * kSize + x] >> 24), d = frame[y * kSize + x];
        const uint32_t c[4] = {colour & 0xFF, (colour >> 8) & 0xFF, colour >> 16, alpha};
        uint32_t cs[4], out = 0;
        for (int k = 0; k < 4; ++k)
            cs[k] = std::min(255u, ((t >> (8 * k)) & 0xFF) * c[k] >> 7);
        for (int k = 0; k < 3; ++k) {
            const int32_t dk = static_cast<int32_t>((d >> (8 * k)) & 0xFF);
            const int32_t v = ((static_cast<int32_t>(cs[k]) - dk) * static_cast<int32_t>(cs[3]) >> 7) + dk;
            out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << (8 * k);
        }
        out |= cs[3] << 24;
        EXPECT_EQ(Pixel(x, y, kSize / 64), out) << x << ", " << y;
    }
}

// Meshes of narrow cells into a 16-bit frame without depth, as the
// environment map's sphere is composed: a repeating 16-bit texture (all of
// it decoded by the first layer), STQ with one Q or several, and UV; the
// vertex colours random, the same along each row (spans of one colour that
// differ from row to row) or one colour; a 64 x 64 texture or a 128 x 128
// one.
enum Colours { RANDOM, BY_ROW, ONE };

struct ComposeMode {
    uint64_t Tex1, Alpha;
    bool Abe, Gouraud, Uv, OneQ;
    Colours Colour;
    uint32_t Fbmsk, ScanMsk;
    uint32_t TexLog = 6; // log2 of the texture's width and height
    // The texture's page (one of the frame's: pixels drawn change texels
    // still to be sampled), and whether new texels are written to it
    // between the two layers.
    uint32_t TexPage = kTexPage;
    bool Rewrite = false;
};

const ComposeMode kComposeModes[] = {
    {kLinear, kUsual, true, true, false, true, BY_ROW, 0, 0},
    {kLinear, kUsual, true, true, false, true, ONE, 0, 0},
    {kLinear, kUsual, true, false, false, true, RANDOM, 0, 0},
    {kNearest, kUsual, true, true, true, true, BY_ROW, 0, 0},
    {kLinear, 0 | 1 << 2 | 2 << 4 | 1 << 6 | 0x50ull << 32, true, true, false, false, RANDOM, 0, 0},
    {kLinear, 0, false, true, true, true, BY_ROW, 0x00F800F8u, 0},
    {kLinear, kUsual, true, true, false, false, BY_ROW, 0, 2},
    {kLinear, kUsual, true, true, false, true, BY_ROW, 0, 0, 7},
    {kLinear, kUsual, true, true, false, false, RANDOM, 0, 0, 7},
    {kLinear, kUsual, true, true, false, true, BY_ROW, 0, 0, 6, 3},
    {kLinear, kUsual, true, true, false, true, BY_ROW, 0, 0, 6, kTexPage, true},
    {kNearest, kUsual, true, true, true, true, RANDOM, 0, 0, 6, kTexPage, true},
};

Drawn DrawCompose(const ComposeMode &m, uint64_t seed) {
    Rng r{seed * 0xD1B54A32D192ED03ull + 11};
    StartScene(kSize, kSize, kZPage);
    Upload(r, PSMCT16, 0, kSize / 64, kSize, kSize, 16);
    const uint32_t side = 1u << m.TexLog;
    Upload(r, PSMCT16, m.TexPage * 32, side / 64, side, side, 16);
    Packet setup;
    setup.Ad({{REG_FRAME_1, Frame(0, kSize / 64, PSMCT16, m.Fbmsk)},
              {REG_ZBUF_1, Zbuf(kZPage, PSMZ16, true)},
              {REG_XYOFFSET_1, kOffset | uint64_t(kOffset) << 32},
              {REG_SCISSOR_1, Scissor(3, kSize - 6, 2, kSize - 3)},
              {REG_TEST_1, kNoDepth},
              {REG_ALPHA_1, m.Alpha},
              {REG_TEX1_1, m.Tex1},
              {REG_CLAMP_1, 0},
              {REG_TEXA, 0x50 | 0xB0ull << 32},
              {REG_SCANMSK, m.ScanMsk},
              {REG_TEX0_1, Tex0(m.TexPage * 32, side / 64, PSMCT16, m.TexLog, m.TexLog, 1, 0)}});
    SendPath2(setup);
    const std::vector<uint8_t> before(Memory().Bytes(), Memory().Bytes() + kDigestPages * PAGE_BYTES);
    const uint32_t prim = PRIM_TRISTRIP | 16 | (m.Uv ? 256 : 0) | (m.Gouraud ? 8 : 0) | (m.Abe ? 64 : 0);
    const uint32_t one[4] = {r.Below(256), r.Below(256), r.Below(256), r.Below(256)};
    for (int layer = 0; layer < 2; ++layer) {
        if (layer == 1 && m.Rewrite)
            Upload(r, PSMCT16, m.TexPage * 32, side / 64, side, side, 16);
        std::vector<int32_t> xs{-5}, ys{-3};
        while (xs.back() < int32_t(kSize) + 4)
            xs.push_back(xs.back() + 1 + static_cast<int32_t>(r.Below(12)));
        while (ys.back() < int32_t(kSize) + 4)
            ys.push_back(ys.back() + 1 + static_cast<int32_t>(r.Below(24)));
        std::vector<uint64_t> rows;
        for (size_t k = 0; k < ys.size(); ++k)
            rows.push_back(DrawnRgbaq(r));
        for (size_t c = 0; c + 1 < xs.size(); ++c) {
            Writes w;
            w.Add(REG_PRIM, prim);
            for (size_t k = 0; k < ys.size(); ++k)
                for (int32_t x : {xs[c], xs[c + 1]}) {
                    const int32_t y = ys[k];
                    const float q = m.OneQ ? 1.0f : 0.5f + static_cast<float>(r.Below(64)) / 32.0f;
                    // In the frame, pixels read the texels drawn eight rows above.
                    const bool inFrame = m.TexPage != kTexPage;
                    const float s = inFrame ? static_cast<float>(x - 64) / 64.0f
                                            : static_cast<float>(x + 7) * 0.75f / 64.0f,
                                t = static_cast<float>(y + (inFrame ? -72 : 5)) / 64.0f;
                    const uint64_t colour =
                        m.Colour == ONE ? Rgbaq(one[0], one[1], one[2], one[3], q)
                        : m.Colour == BY_ROW
                            ? (rows[k] & 0xFFFFFFFFu) | Rgbaq(0, 0, 0, 0, q)
                            : DrawnRgbaq(r, q);
                    w.Add(REG_RGBAQ, colour);
                    if (m.Uv)
                        w.Add(REG_UV, Uv(s * 64.0f, t * 64.0f));
                    else
                        w.Add(REG_ST, St(s * q, t * q));
                    const uint32_t sx = kOffset + uint32_t(x * 16 + 64), sy = kOffset + uint32_t(y * 16 + 64);
                    w.Add(REG_XYZ2, sx | uint64_t(sy) << 16);
                }
            w.Send();
        }
    }
    uint32_t changed = 0;
    for (uint32_t i = 0; i < kDigestPages * PAGE_BYTES; ++i)
        changed += Memory().Bytes()[i] != before[i];
    return {Digest(), changed};
}

const uint64_t kComposeDigests[] = {
    0xd9685472bfdba3dcull, 0xd50c2f7d0b561ecaull, 0xa06e13012ee042ecull, 0x249f71f703bb7b3dull,
    0x9a1c11415fc54f4full, 0x5ef7f82e13563a88ull, 0xe149b7f5dc5bdd28ull, 0x4096c9428a64d527ull,
    0x1f5270ba3fc76f1full, 0x85cf910c6e071d0full, 0x2385bca71801c49eull, 0x5d830cd4d6b2fac8ull,
};

TEST(GsMeshDigest, ComposedSixteenBitMeshesDrawTheRecordedPixels) {
    constexpr int kCount = static_cast<int>(sizeof(kComposeModes) / sizeof(kComposeModes[0]));
    std::vector<uint64_t> got;
    for (int i = 0; i < kCount; ++i) {
        const Drawn d = DrawCompose(kComposeModes[i], static_cast<uint64_t>(i));
        EXPECT_GT(d.Changed, 8000u) << "case " << i;
        got.push_back(d.Digest);
    }
    CheckDigests(got, kComposeDigests, sizeof(kComposeDigests) / sizeof(kComposeDigests[0]));
}


// The fog's registers over the whole frame: a texture of indexes at tbp
// (T8H or T8) through a 32-bit CLUT, clamped bilinear, the usual blend.
void SetUpFog(uint32_t fbmsk, uint32_t scanMsk, uint32_t tbp, uint32_t psm) {
    Packet setup;
    setup.Ad({{REG_FRAME_1, Frame(0, kSize / 64, PSMCT32, fbmsk)},
              {REG_ZBUF_1, Zbuf(kZPage, PSMZ32, true)},
              {REG_XYOFFSET_1, kOffset | uint64_t(kOffset) << 32},
              {REG_SCISSOR_1, Scissor(0, kSize - 1, 0, kSize - 1)},
              {REG_TEST_1, kNoDepth},
              {REG_ALPHA_1, kUsual},
              {REG_TEX1_1, kLinear},
              {REG_CLAMP_1, Clamp(1, 1)},
              {REG_SCANMSK, scanMsk},
              {REG_TEX0_1, Tex0(tbp, kSize / 64, psm, 7, 7, 1, 0, kClutBp, PSMCT32, 0, 0, 1)}});
    SendPath2(setup);
}

// Fog-like meshes laid texel on pixel (one strip per column, so that a
// cell's two triangles meet on each of its rows), sent as strips whose
// triangles are held and drawn together, draw what the same triangles do
// sent one to a packet: colours shared by a cell, a column or the whole
// mesh, or one a triangle; strips from the left or the right edge, a
// packet each or all in one (left to right, or every other column first,
// so that spans of a row held together leave gaps between them); cells
// taller than the rows the held spans keep apart; masks, scan masks, a
// texture not a whole number of pages on, and a second layer over the first.
TEST(GsMeshDigest, HeldFogMeshesDrawAsTheirTrianglesOneByOne) {
    enum Colours { kOne, kPerColumn, kPerCell, kPerTriangle };
    enum Packets { kPerStrip, kInOrder, kEveryOther };
    struct Case {
        Colours Colour;
        bool FromRight;
        Packets Sent;
        int32_t CellW, CellH; // 0: random sizes
        uint32_t Fbmsk, ScanMsk, TexBlocks;
        int32_t Rows = kSize; // the mesh's height: short ones hold several columns' rows together
    } cases[] = {
        {kOne, false, kPerStrip, 32, 16, 0, 0, 0},
        {kOne, false, kPerStrip, 0, 0, 0, 0, 0},
        {kPerColumn, false, kPerStrip, 24, 40, 0, 0, 0},
        {kPerCell, false, kPerStrip, 0, 0, 0, 0, 0},
        {kPerTriangle, false, kPerStrip, 32, 16, 0, 0, 0},
        {kOne, true, kPerStrip, 32, 16, 0, 0, 0},
        {kPerCell, true, kPerStrip, 0, 0, 0, 0, 0},
        {kOne, false, kPerStrip, 128, 70, 0, 0, 0},
        {kOne, false, kPerStrip, 32, 16, 0x00FF00F0u, 0, 0},
        {kOne, false, kPerStrip, 0, 0, 0, 2, 0},
        {kOne, false, kPerStrip, 32, 16, 0, 3, 0},
        {kPerColumn, false, kPerStrip, 0, 0, 0, 0, 5},
        {kOne, false, kInOrder, 32, 16, 0, 0, 0},
        {kOne, true, kInOrder, 0, 0, 0, 0, 0},
        {kPerCell, false, kInOrder, 0, 0, 0, 0, 0},
        {kOne, false, kEveryOther, 32, 16, 0, 0, 0},
        {kOne, false, kEveryOther, 0, 0, 0, 0, 0},
        {kOne, true, kEveryOther, 20, 8, 0, 0, 0},
        {kOne, false, kEveryOther, 24, 10, 0, 0, 0, 20},
        {kOne, true, kEveryOther, 0, 0, 0, 0, 0, 16},
        {kOne, false, kInOrder, 24, 10, 0, 0, 0, 20},
        {kPerColumn, true, kInOrder, 0, 0, 0, 0, 0, 30},
    };
    for (size_t ci = 0; ci < sizeof(cases) / sizeof(cases[0]); ++ci) {
        const Case &c = cases[ci];
        Rng r{ci * 0x51ED27u + 11};
        // Cell edges over the frame, a little past it on every side.
        std::vector<int32_t> xs{-3}, ys{-2};
        while (xs.back() < int32_t(kSize) + 2)
            xs.push_back(xs.back() + (c.CellW ? c.CellW : 1 + static_cast<int32_t>(r.Below(50))));
        while (ys.back() < c.Rows + 2)
            ys.push_back(ys.back() + (c.CellH ? c.CellH : 1 + static_cast<int32_t>(r.Below(45))));
        std::vector<uint32_t> colour;
        for (int i = 0; i < 4096; ++i)
            colour.push_back(static_cast<uint32_t>(r.Next()));
        std::vector<uint8_t> drawn[2];
        for (int way = 0; way < 2; ++way) {
            Rng pic{ci + 1000};
            StartScene(kSize, kSize, kZPage);
            Upload(pic, PSMCT32, 0, kSize / 64, kSize, kSize, 32);
            Upload(pic, PSMCT32, kTexPage * 32 + c.TexBlocks, kSize / 64, kSize, kSize, 32);
            Upload(pic, PSMCT32, kClutBp, 1, 16, 16, 32);
            SetUpFog(c.Fbmsk, c.ScanMsk, kTexPage * 32 + c.TexBlocks, PSMT8H);
            for (int layer = 0; layer < 2; ++layer) {
                Writes held;
                const size_t columns = xs.size() - 1;
                for (size_t n = 0; n < columns; ++n) {
                    const size_t half = (columns + 1) / 2;
                    const size_t col = c.Sent != kEveryOther ? n : n < half ? 2 * n : 2 * (n - half) + 1;
                    // The strip's vertices: two a row, down the column.
                    struct V {
                        uint64_t Uv, Rgbaq, Xyz;
                    };
                    std::vector<V> strip;
                    for (size_t row = 0; row < ys.size(); ++row)
                        for (int side = 0; side < 2; ++side) {
                            const int32_t x = xs[col + ((side == 0) == c.FromRight ? 1 : 0)], y = ys[row];
                            const int32_t px = x < 0 ? 0 : x, py = y < 0 ? 0 : y;
                            const size_t at = strip.size();
                            const size_t pick = c.Colour == kOne          ? 0
                                                : c.Colour == kPerColumn  ? col
                                                : c.Colour == kPerCell    ? col * 64 + row
                                                                          : col * 128 + at;
                            const uint32_t rgba = colour[(pick + size_t(layer) * 7) % colour.size()];
                            strip.push_back({Uv(px + 0.5, py + 0.5),
                                             Rgbaq(rgba & 0xFF, (rgba >> 8) & 0xFF, (rgba >> 16) & 0xFF,
                                                   rgba >> 24),
                                             Xyz(x + 1024.0, y + 1024.0)});
                        }
                    const uint64_t flags = 16 | 64 | 256;
                    if (way == 0) {
                        // One PRIM for a packet's strips, each begun without a kick (as the fog's are).
                        if (c.Sent == kPerStrip || n == 0)
                            held.Add(REG_PRIM, PRIM_TRISTRIP | flags);
                        for (size_t k = 0; k < strip.size(); ++k)
                            held.Add(REG_UV, strip[k].Uv), held.Add(REG_RGBAQ, strip[k].Rgbaq),
                                held.Add(k < 2 ? REG_XYZ3 : REG_XYZ2, strip[k].Xyz);
                        if (c.Sent == kPerStrip || n + 1 == columns)
                            held.Send();
                        continue;
                    }
                    for (size_t k = 0; k + 2 < strip.size(); ++k) {
                        Writes w;
                        w.Add(REG_PRIM, PRIM_TRIANGLE | flags);
                        for (size_t j = k; j < k + 3; ++j)
                            w.Add(REG_UV, strip[j].Uv), w.Add(REG_RGBAQ, strip[j].Rgbaq),
                                w.Add(REG_XYZ2, strip[j].Xyz);
                        w.Send();
                    }
                }
            }
            drawn[way].assign(Memory().Bytes(), Memory().Bytes() + kDigestPages * PAGE_BYTES);
        }
        Rng pic{ci + 1000};
        StartScene(kSize, kSize, kZPage);
        Upload(pic, PSMCT32, 0, kSize / 64, kSize, kSize, 32);
        const std::vector<uint8_t> before(Memory().Bytes(), Memory().Bytes() + 16 * PAGE_BYTES);
        uint32_t changed = 0;
        for (size_t i = 0; i < before.size(); ++i)
            changed += drawn[0][i] != before[i];
        EXPECT_GT(changed, 8000u) << "case " << ci;
        size_t first = 0;
        while (first < drawn[0].size() && drawn[0][first] == drawn[1][first])
            ++first;
        EXPECT_EQ(first, drawn[0].size()) << "case " << ci << ": held and one by one differ first at byte "
                                          << first;
    }
}

// A flat quad whose texels lie near its pixels' own places draws through
// a texture laid out as the frame (T8H, whose texels may be read at their
// pixels' places) what it does through the same indexes laid out as T8:
// texels on the pixels' centres, stepping one a pixel; stepping a sixteenth
// more or less across the quad; a sixteenth off the centres across or down;
// with FBA setting the alpha written, or not.
TEST(GsMeshDigest, QuadsNearTheirOwnPlacesDrawAsFromAnotherLayout) {
    struct Case {
        int32_t X0, Y0, X1, Y1;
        int32_t Left, Right, Down; // sixteenths of a texel off the centres: left and right edges, rows
        uint32_t Fba = 0;
    } cases[] = {
        {8, 4, 72, 40, 0, 0, 0},    {8, 4, 72, 40, 0, 1, 0},  {8, 4, 72, 40, 0, -1, 0},
        {8, 4, 72, 40, 1, 1, 0},    {8, 4, 72, 40, 0, 0, 1},  {3, 50, 100, 97, 0, 16, 0},
        {3, 50, 100, 97, 0, -3, 0}, {0, 0, 64, 32, 0, 1, 0},  {8, 4, 72, 40, 0, 0, 0, 1},
        {3, 50, 100, 97, 0, -3, 0, 1}, {0, 0, 64, 32, 0, 0, 0, 1},
    };
    constexpr uint32_t kT8Page = 28; // the indexes again as T8 (two pages)
    for (size_t ci = 0; ci < sizeof(cases) / sizeof(cases[0]); ++ci) {
        const Case &c = cases[ci];
        std::vector<uint8_t> drawn[2];
        for (int way = 0; way < 2; ++way) {
            Rng r{ci * 0x2545F491u + 3};
            StartScene(kSize, kSize, kZPage);
            Upload(r, PSMCT32, 0, kSize / 64, kSize, kSize, 32);
            Upload(r, PSMCT32, kClutBp, 1, 16, 16, 32);
            std::vector<uint8_t> index(kSize * kSize), words(kSize * kSize * 4);
            for (size_t i = 0; i < index.size(); ++i) {
                const uint64_t v = r.Next();
                index[i] = static_cast<uint8_t>(v);
                for (int k = 0; k < 3; ++k)
                    words[i * 4 + size_t(k)] = static_cast<uint8_t>(v >> (8 * (k + 1)));
                words[i * 4 + 3] = index[i];
            }
            UploadImage(PSMCT32, kTexPage * 32, kSize / 64, 0, 0, kSize, kSize, words.data(),
                        static_cast<uint32_t>(words.size()));
            UploadImage(PSMT8, kT8Page * 32, kSize / 64, 0, 0, kSize, kSize, index.data(),
                        static_cast<uint32_t>(index.size()));
            const uint32_t psm = way == 0 ? PSMT8H : PSMT8, tbp = (way == 0 ? kTexPage : kT8Page) * 32;
            SetUpFog(0, 0, tbp, psm);
            Packet fba;
            fba.Ad({{REG_FBA_1, c.Fba}});
            SendPath2(fba);
            const std::vector<uint8_t> before(Memory().Bytes(), Memory().Bytes() + 8 * PAGE_BYTES);
            Writes w;
            w.Add(REG_PRIM, PRIM_TRISTRIP | 16 | 64 | 256);
            for (int32_t y : {c.Y0, c.Y1})
                for (int32_t x : {c.X0, c.X1}) {
                    const double u = x + 0.5 + (x == c.X0 ? c.Left : c.Right) / 16.0, v = y + 0.5 + c.Down / 16.0;
                    w.Add(REG_UV, Uv(u, v));
                    w.Add(REG_RGBAQ, Rgbaq(0x70, 0x90, 0x58, 0x60));
                    w.Add(REG_XYZ2, Xyz(x + 1024.0, y + 1024.0));
                }
            w.Send();
            drawn[way].assign(Memory().Bytes(), Memory().Bytes() + 8 * PAGE_BYTES);
            uint32_t changed = 0;
            for (size_t i = 0; i < before.size(); ++i)
                changed += drawn[way][i] != before[i];
            EXPECT_GT(changed, 1500u) << "case " << ci << ", way " << way;
        }
        size_t first = 0;
        while (first < drawn[0].size() && drawn[0][first] == drawn[1][first])
            ++first;
        EXPECT_EQ(first, drawn[0].size()) << "case " << ci << ": T8H and T8 differ first at byte " << first;
    }
}

} // namespace
