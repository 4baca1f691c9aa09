// Axis-aligned bilinear quads over clamped textures, wider than a run, whose
// texel row stays the same along each pixel row (the mirror and the
// environment quads of a racing frame): rows of one triangle read the same
// columns, rows apart only in the texel row. Cases follow each other with
// the same quads under other wrap modes and sizes, so that nothing worked
// out for one set-up is taken for the next. Frame, depth and texture pages
// are digested after each case and compared with the recorded digests.
// TW_PRINT_DIGESTS=1 prints the table instead of checking it.

#include "GsTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace Host::Gs;
using namespace GsTest;

constexpr uint32_t kWidth = 256, kHeight = 64;
constexpr uint32_t kDigestPages = 48;
constexpr uint32_t kFramePage = 0, kZPage = 8, kTexPage = 16;
constexpr uint64_t kLinear = 1 << 5 | 1 << 6;

struct RowCase {
    uint32_t Wms, Wmt, MinU, MaxU, MinV, MaxV;
    uint32_t Tw, Th; // log 2
    float U0, U1;    // texels across the quads (U1 < U0 mirrors)
    float V0, V1;    // texels down them
    bool Uv;         // UV rather than STQ (Q 1)
    bool Blend;
    bool IsFrame; // the texture is the frame itself
};

constexpr uint64_t ClampOf(const RowCase &c) {
    return c.Wms | c.Wmt << 2 | uint64_t(c.MinU) << 4 | uint64_t(c.MaxU) << 14 | uint64_t(c.MinV) << 24 |
           uint64_t(c.MaxV) << 34;
}

const RowCase kCases[] = {
    // A 64 x 16 texture stretched and mirrored across 256 pixels.
    {1, 1, 0, 0, 0, 0, 6, 4, 64, 0, 0, 16, false, false, false},
    {1, 1, 0, 0, 0, 0, 6, 4, 64, 0, 0, 16, false, true, false},
    // The same quads under a region clamp, then a region repeat, then clamped
    // to a wider texture.
    {2, 1, 5, 40, 0, 0, 6, 4, 64, 0, 0, 16, false, false, false},
    {3, 1, 15, 16, 0, 0, 6, 4, 64, 0, 0, 16, false, false, false},
    {1, 1, 0, 0, 0, 0, 7, 4, 64, 0, 0, 16, false, false, false},
    // Past both edges across and down.
    {1, 1, 0, 0, 0, 0, 6, 5, -7.5f, 70.25f, -3, 36, false, true, false},
    {2, 2, 3, 60, 2, 20, 6, 5, -7.5f, 70.25f, -3, 36, false, false, false},
    {1, 2, 0, 0, 4, 9, 7, 6, 130, -9, 70, -6, false, true, false},
    // Texel steps of one and more, and UV.
    {1, 1, 0, 0, 0, 0, 8, 6, 0, 256, 0, 64, false, false, false},
    {1, 1, 0, 0, 0, 0, 8, 6, 3.5f, 600, 1, 80, true, false, false},
    {2, 1, 0, 200, 0, 0, 8, 6, 0, 300, 10, 70, true, true, false},
    // Repeating along one axis only.
    {0, 1, 0, 0, 0, 0, 6, 4, 70, -6, -2, 18, false, false, false},
    {1, 0, 0, 0, 0, 0, 6, 4, -6, 70, -2, 18, false, true, false},
    // The frame itself (what a run writes is what the next rows read).
    {1, 1, 0, 0, 0, 0, 8, 6, 256, 0, 0, 64, false, false, true},
    {2, 2, 20, 230, 5, 50, 8, 6, 0, 256, 64, 0, false, true, true},
};

const uint64_t kRowDigests[] = {
    0x5e0cb4b77afd79a3ull, 0xf4660bf201d0f135ull, 0xf6c93ef7357f884dull, 0x9a439cdfb0106b7bull,
    0x5c7cb9d0efa26bf6ull, 0xee7507f6bac37a7dull, 0x565f274273b9f24eull, 0xa961031ce2080b39ull,
    0x631db5b5ae1bf39cull, 0x1b48103398de18a2ull, 0x50dd8cfc83206914ull, 0xe0b9c1ec3acbd4adull,
    0x094acbd7e96f419dull, 0x65dc4dda5659ae5full, 0xc8dd5ec9814d338aull,
};

void Upload(Rng &r, uint32_t bp, uint32_t bw, uint32_t w, uint32_t h) {
    std::vector<uint8_t> bytes(size_t(w) * h * 4);
    for (uint8_t &b : bytes)
        b = static_cast<uint8_t>(r.Next());
    UploadImage(PSMCT32, bp, bw, 0, 0, w, h, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// A quad as two triangles, the first with the left edge upright (its rows
// start in one column), the second with the right edge upright.
void Quad(Writes &w, const RowCase &c, double x0, double y0, double x1, double y1, uint32_t colour) {
    const float tw = static_cast<float>(1u << c.Tw), th = static_cast<float>(1u << c.Th);
    const auto vertex = [&](double x, double y, float u, float v) {
        if (c.Uv)
            w.Add(REG_UV, Uv(u, v));
        else
            w.Add(REG_ST, St(u / tw, v / th));
        w.Add(REG_RGBAQ, Rgbaq(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF, colour >> 24));
        w.Add(REG_XYZ2, Xyz(x, y, 0x1000));
    };
    vertex(x0, y0, c.U0, c.V0), vertex(x1, y0, c.U1, c.V0), vertex(x0, y1, c.U0, c.V1);
    vertex(x1, y0, c.U1, c.V0), vertex(x1, y1, c.U1, c.V1), vertex(x0, y1, c.U0, c.V1);
}

struct Drawn {
    uint64_t Digest;
    uint32_t Changed; // bytes of the digested pages the quads changed
};

Drawn DrawCase(const RowCase &c, uint64_t seed) {
    Rng r{seed * 0x9E3779B97F4A7C15ull + 5};
    StartScene(kWidth, kHeight, kZPage);
    Upload(r, kFramePage * 32, kWidth / 64, kWidth, kHeight);
    const uint32_t tw = 1u << c.Tw, th = 1u << c.Th, tbw = tw / 64 > 0 ? tw / 64 : 1;
    Upload(r, kTexPage * 32, tbw, tw, th);
    Packet setup;
    setup.Ad({{REG_FRAME_1, Frame(kFramePage, kWidth / 64, PSMCT32)},
              {REG_ZBUF_1, Zbuf(kZPage, PSMZ24, false)},
              {REG_SCISSOR_1, Scissor(0, kWidth - 1, 0, kHeight - 1)},
              {REG_TEST_1, TestBits(0, 0, 0, 0, 2)},
              {REG_ALPHA_1, Alpha(0, 1, 0, 1)},
              {REG_TEX1_1, kLinear},
              {REG_CLAMP_1, ClampOf(c)},
              {REG_TEX0_1, c.IsFrame ? Tex0(kFramePage * 32, kWidth / 64, PSMCT32, 8, 6, 1, 0)
                                     : Tex0(kTexPage * 32, tbw, PSMCT32, c.Tw, c.Th, 1, 0)}});
    SendPath2(setup);
    const std::vector<uint8_t> before(Memory().Bytes(), Memory().Bytes() + kDigestPages * PAGE_BYTES);
    Writes w;
    w.Add(REG_PRIM, 3 | 16 | (c.Blend ? 64 : 0) | (c.Uv ? 256 : 0));
    // Whole rows, rows from a fraction in, and a mirror-like inset.
    Quad(w, c, 0, 0, kWidth, 24, 0x80808080u);
    Quad(w, c, 3.25, 24.5, 251.75, 45, 0x80C04060u);
    Quad(w, c, 77.5, 40, 190, 63.5, 0x40808080u);
    w.Send();
    uint32_t changed = 0;
    for (uint32_t i = 0; i < kDigestPages * PAGE_BYTES; ++i)
        changed += Memory().Bytes()[i] != before[i];
    return {MemoryDigest(kDigestPages * PAGE_BYTES), changed};
}

TEST(GsRowRun, QuadsOfOneTexelRowAPixelRowDrawTheRecordedPixels) {
    std::vector<uint64_t> got;
    for (size_t i = 0; i < sizeof(kCases) / sizeof(kCases[0]); ++i) {
        const Drawn d = DrawCase(kCases[i], i);
        // Each case draws most of the frame.
        EXPECT_GT(d.Changed, 30000u) << "case " << i;
        got.push_back(d.Digest);
    }
    CheckDigests(got, kRowDigests, sizeof(kRowDigests) / sizeof(kRowDigests[0]));
}

} // namespace
