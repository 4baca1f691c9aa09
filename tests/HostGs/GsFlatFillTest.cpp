// Flat sprites of one colour, depth untested, over whole pages, whole
// blocks and ragged edges of a frame three pages wide: each pixel inside
// must hold the colour under the frame mask and the depth (a 24-bit depth
// keeping its top byte), each outside what it held. Frames viewing the
// depth buffer, frame-only and depth-only writes and a failing alpha test
// are among the cases; every case's pages are also compared with digests
// recorded from the pixel-by-pixel drawing.
// TW_PRINT_DIGESTS=1 prints the table instead of checking it.

#include "GsTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace Host::Gs;
using namespace GsTest;

constexpr uint32_t kWidth = 192, kHeight = 96, kFbw = 3;
constexpr uint32_t kZPage = 16, kDigestPages = 32;

struct Case {
    uint32_t FramePsm, Fbp, Fbmsk, ZPsm;
    bool ZWrite, Zte;
    uint64_t Alpha;             // TEST's alpha test bits (ATE .. AFAIL)
    bool Frame, Depth;          // what the sprite writes
    uint32_t Rgba, Z;
    uint32_t X0, Y0, X1, Y1;    // pixel edges, x1 and y1 outside
    uint32_t Sc[4];             // scissor x0 x1 y0 y1
};

constexpr uint64_t kFailToDepth = 1 | 0 << 1 | 2 << 12; // NEVER, depth only
constexpr uint64_t kFailToFrame = 1 | 0 << 1 | 1 << 12; // NEVER, frame only

// clang-format off
const Case kCases[] = {
    // Whole pages: all of the frame, then two pages in the middle.
    {PSMCT32, 0, 0, PSMZ24, true, true, 0, true, true, 0x80102030, 0x123456, 0, 0, 192, 96, {0, 191, 0, 95}},
    {PSMCT32, 0, 0, PSMZ32, true, true, 0, true, true, 0x01020304, 0xF0000001, 64, 32, 192, 64, {0, 191, 0, 95}},
    // Whole blocks not whole pages; ragged edges on every side.
    {PSMCT32, 0, 0, PSMZ24, true, true, 0, true, true, 0x7F6F5F4F, 0x00ABCD, 8, 16, 136, 72, {0, 191, 0, 95}},
    {PSMCT32, 0, 0, PSMZ24, true, true, 0, true, true, 0x11223344, 0x654321, 3, 5, 133, 91, {0, 191, 0, 95}},
    {PSMCT32, 0, 0, PSMZ32, true, true, 0, true, true, 0x55667788, 0x89ABCDEF, 1, 1, 191, 95, {0, 191, 0, 95}},
    {PSMCT32, 0, 0, PSMZ24, true, true, 0, true, true, 0x99AABBCC, 0x777777, 5, 9, 11, 60, {0, 191, 0, 95}},
    {PSMCT32, 0, 0, PSMZ24, true, true, 0, true, true, 0x99AABBCC, 0x777777, 6, 7, 190, 9, {0, 191, 0, 95}},
    // The scissor cutting a whole-frame sprite to ragged and to block edges.
    {PSMCT32, 0, 0, PSMZ24, true, true, 0, true, true, 0x80000000, 0, 0, 0, 192, 96, {3, 186, 5, 89}},
    {PSMCT32, 0, 0, PSMZ24, true, true, 0, true, true, 0x80000000, 0, 0, 0, 192, 96, {16, 135, 8, 79}},
    // Frame masks: alpha kept, a pattern, everything (depth only).
    {PSMCT32, 0, 0xFF000000, PSMZ24, true, true, 0, true, true, 0x80808080, 0x400000, 0, 0, 192, 96, {0, 191, 0, 95}},
    {PSMCT32, 0, 0x0F0F0F0F, PSMZ32, true, true, 0, true, true, 0x12345678, 0x400000, 2, 8, 130, 64, {0, 191, 0, 95}},
    {PSMCT32, 0, 0xFFFFFFFF, PSMZ24, true, true, 0, false, true, 0x12345678, 0x400000, 0, 0, 192, 96, {0, 191, 0, 95}},
    // Depth not written; the depth test off (depth still written).
    {PSMCT32, 0, 0, PSMZ24, false, true, 0, true, false, 0x0BADF00D, 0x400000, 0, 0, 192, 96, {0, 191, 0, 95}},
    {PSMCT32, 0, 0, PSMZ32, true, false, 0, true, true, 0x0BADF00D, 0x400000, 8, 8, 184, 88, {0, 191, 0, 95}},
    // A failing alpha test writing depth only, or the frame only.
    {PSMCT32, 0, 0, PSMZ24, true, true, kFailToDepth, false, true, 0x80808080, 0x3FFFFF, 0, 0, 192, 96, {0, 191, 0, 95}},
    {PSMCT32, 0, 0, PSMZ32, true, true, kFailToFrame, true, false, 0x80808080, 0x3FFFFF, 0, 32, 192, 96, {0, 191, 0, 95}},
    // A depth format drawn as the frame.
    {PSMZ32, 0, 0, PSMZ24, true, true, 0, true, true, 0xCAFEBABE, 0x010203, 0, 0, 192, 96, {0, 191, 0, 95}},
    // Frames in the depth buffer's pages: the same pages, and part-way in.
    {PSMCT32, 16, 0, PSMZ24, true, true, 0, true, true, 0x80000000, 0x222222, 0, 0, 192, 96, {0, 191, 0, 95}},
    {PSMCT32, 19, 0, PSMZ32, true, true, 0, true, true, 0x80000000, 0x222222, 8, 16, 136, 72, {0, 191, 0, 95}},
    {PSMCT32, 17, 0xFF000000, PSMZ24, true, true, 0, true, true, 0x80000000, 0x222222, 3, 5, 133, 91, {0, 191, 0, 95}},
    // Shared pages where the depth written leaves the colour as it is: a
    // depth clear through a colour view, whole, part-way in, ragged.
    {PSMCT32, 16, 0, PSMZ24, true, true, 0, true, true, 0x80000000, 0, 0, 0, 192, 96, {0, 191, 0, 95}},
    {PSMCT32, 17, 0, PSMZ24, true, true, 0, true, true, 0x7F000000, 0, 8, 16, 136, 72, {0, 191, 0, 95}},
    {PSMCT32, 16, 0, PSMZ24, true, true, 0, true, true, 0x80123456, 0x123456, 3, 5, 133, 91, {0, 191, 0, 95}},
    {PSMCT32, 16, 0, PSMZ32, true, true, 0, true, true, 0x89ABCDEF, 0x89ABCDEF, 0, 0, 192, 96, {0, 191, 0, 95}},
    {PSMCT32, 16, 0x01000000, PSMZ24, true, true, 0, true, true, 0x80000000, 0, 0, 0, 192, 96, {0, 191, 0, 95}},
};
// clang-format on

// Recorded from the pixel-by-pixel drawing.
const uint64_t kDigests[] = {
    0x0e88a99c53c34af4ull, 0xbf5789176ae744c3ull, 0x59442b38a67021adull, 0x51ce75a4f2f68116ull,
    0x4177d862e00c9d5cull, 0x772597c8e27d889aull, 0xf4361f2f1b651d19ull, 0x7e3f87e309a3b769ull,
    0xba57a1efd53d6e08ull, 0x0ea0f40f7042fc4eull, 0xb587ba65fd65e449ull, 0xb47dafc12ba17f36ull,
    0xaafa20123b267d7bull, 0xbeda481c7abed95dull, 0x75bda34d0e9ddfbeull, 0x9e6eb824ee92b6feull,
    0xccc624d89815c897ull, 0x8a62a6a7ea8c3f1eull, 0x1a45f461c5568d92ull, 0x420b1b456fae6a97ull,
    0xe8efc5646f5aabaeull, 0xd42cd88169b96bf9ull, 0x4bf169afce61b5c4ull, 0xff83f5ed3bd529aaull,
    0xe0c183b8204084b9ull,
};

uint32_t Bits(uint32_t psm) {
    return LayoutOf(psm).ValueBits;
}

struct Drawn {
    uint64_t Digest;
    std::vector<uint8_t> Before;
};

Drawn DrawCase(const Case &c, uint64_t seed) {
    Rng r{seed * 0x9E3779B97F4A7C15ull + 5};
    StartScene(kWidth, kHeight, kZPage);
    uint8_t *bytes = Memory().Bytes();
    for (uint32_t i = 0; i < kDigestPages * PAGE_BYTES; ++i)
        bytes[i] = static_cast<uint8_t>(r.Next());
    Writes w;
    w.Add(REG_FRAME_1, Frame(c.Fbp, kFbw, c.FramePsm, c.Fbmsk));
    w.Add(REG_ZBUF_1, Zbuf(kZPage, c.ZPsm, !c.ZWrite));
    w.Add(REG_XYOFFSET_1, 0);
    w.Add(REG_SCISSOR_1, Scissor(c.Sc[0], c.Sc[1], c.Sc[2], c.Sc[3]));
    w.Add(REG_TEST_1, c.Alpha | (c.Zte ? uint64_t(1) << 16 | uint64_t(1) << 17 : 0));
    w.Add(REG_ALPHA_1, 0);
    w.Add(REG_FBA_1, 0);
    w.Add(REG_SCANMSK, 0);
    w.Send();
    Drawn d;
    d.Before.assign(bytes, bytes + kDigestPages * PAGE_BYTES);
    w.Add(REG_PRIM, PRIM_SPRITE);
    w.Add(REG_RGBAQ, Rgbaq(c.Rgba & 0xFF, (c.Rgba >> 8) & 0xFF, (c.Rgba >> 16) & 0xFF, c.Rgba >> 24));
    w.Add(REG_XYZ2, Xyz(c.X0, c.Y0, c.Z));
    w.Add(REG_XYZ2, Xyz(c.X1, c.Y1, c.Z));
    w.Send();
    d.Digest = MemoryDigest(kDigestPages * PAGE_BYTES);
    return d;
}

bool Inside(const Case &c, uint32_t x, uint32_t y) {
    return x >= c.X0 && x < c.X1 && y >= c.Y0 && y < c.Y1 && x >= c.Sc[0] && x <= c.Sc[1] && y >= c.Sc[2] &&
           y <= c.Sc[3];
}

// Frame and depth in pages of their own: each pixel's values follow from
// what it held alone.
void CheckPixels(const Case &c, const Drawn &d, size_t i) {
    const PsmLayout &fl = LayoutOf(c.FramePsm), &zl = LayoutOf(c.ZPsm);
    const uint32_t zBits = Bits(c.ZPsm), zMax = zBits == 32 ? 0xFFFFFFFFu : (1u << zBits) - 1;
    const uint32_t z = c.Z > zMax ? zMax : c.Z;
    int wrong = 0;
    for (uint32_t y = 0; y < kHeight && wrong < 4; ++y)
        for (uint32_t x = 0; x < kWidth && wrong < 4; ++x) {
            const uint32_t fu = UnitAddress(fl, c.Fbp * 32, kFbw, x, y), zu = UnitAddress(zl, kZPage * 32, kFbw, x, y);
            uint32_t oldFrame, oldDepth, frame, depth;
            std::memcpy(&oldFrame, d.Before.data() + fu * 4, 4);
            std::memcpy(&oldDepth, d.Before.data() + zu * 4, 4);
            std::memcpy(&frame, Memory().Bytes() + fu * 4, 4);
            std::memcpy(&depth, Memory().Bytes() + zu * 4, 4);
            const bool in = Inside(c, x, y);
            const uint32_t wantFrame = in && c.Frame ? (oldFrame & c.Fbmsk) | (c.Rgba & ~c.Fbmsk) : oldFrame;
            const uint32_t keep = zBits == 24 ? 0xFF000000u : 0u;
            const uint32_t wantDepth = in && c.Depth ? (oldDepth & keep) | z : oldDepth;
            if (frame != wantFrame || depth != wantDepth) {
                ++wrong;
                ADD_FAILURE() << "case " << i << " pixel " << x << "," << y << std::hex << " frame " << frame
                              << " want " << wantFrame << " depth " << depth << " want " << wantDepth;
            }
        }
}

TEST(GsFlatFill, FlatSpritesOverPagesBlocksAndEdges) {
    constexpr size_t kCount = sizeof(kCases) / sizeof(kCases[0]);
    std::vector<uint64_t> got;
    for (size_t i = 0; i < kCount; ++i) {
        const Case &c = kCases[i];
        const Drawn d = DrawCase(c, i);
        if (c.Fbp + 9 <= kZPage)
            CheckPixels(c, d, i);
        got.push_back(d.Digest);
    }
    CheckDigests(got, kDigests, sizeof(kDigests) / sizeof(kDigests[0]));
}

} // namespace
