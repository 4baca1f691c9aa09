// Clears and other untextured drawing of one colour: whole-frame sprites
// with a depth test, as a frame starts, over each depth format and test,
// with depth written or not and values beyond the format's range; frames at
// pages of their own, viewing the depth buffer (a depth clear through a
// colour view, a view part-way into it, a depth format drawn as the frame),
// frame masks, the blends, alpha tests and scan masks flat drawing meets;
// then small sprites of 1 to 9 pixels and long ones at odd places and
// scissor edges, and flat triangles whose depth varies. The frame and depth
// pages are digested after each case and compared with the digests
// recorded from the general pixel path.
// TW_PRINT_DIGESTS=1 prints the table instead of checking it.

#include "GsTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using namespace Host::Gs;
using namespace GsTest;

constexpr uint32_t kSize = 128;       // frame and depth are kSize x kSize
constexpr uint32_t kZPage = 16;       // the depth buffer
constexpr uint32_t kDigestPages = 32; // frame at page 0, depth at 16
constexpr uint32_t kOffset = 1024 * 16;

enum Geometry { WHOLE, PIECES, TRIANGLES };

constexpr uint32_t ABE = 64, IIP = 8;

struct Case {
    uint32_t FramePsm, Fbp, Fbmsk; // Fbp in pages
    uint32_t ZPsm;
    bool ZWrite;
    uint64_t Test, Alpha;
    uint32_t Prim; // ABE, IIP
    uint32_t Pabe, ColClamp, Fba, ScanMsk;
    uint32_t Rgba, Z;
    Geometry Shape;
    uint32_t Sc[4]; // scissor x0 x1 y0 y1
    bool Empty;     // nothing may change
};

constexpr uint64_t Test(uint32_t ate, uint32_t atst, uint32_t aref, uint32_t afail, uint32_t zte,
                        uint32_t ztst) {
    return ate | atst << 1 | aref << 4 | afail << 12 | uint64_t(zte) << 16 | uint64_t(ztst) << 17;
}
constexpr uint64_t Blend(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t fix = 0) {
    return a | b << 2 | c << 4 | d << 6 | uint64_t(fix) << 32;
}

constexpr uint64_t kGequal = Test(0, 0, 0, 0, 1, 2), kGreater = Test(0, 0, 0, 0, 1, 3),
                   kAlways = Test(0, 0, 0, 0, 1, 1), kNever = Test(0, 0, 0, 0, 1, 0);
constexpr uint64_t kUsual = Blend(0, 1, 0, 1);

// clang-format off
const Case kCases[] = {
    // Whole-frame clears into each depth format under each test.
    {PSMCT32, 0, 0, PSMZ24, true, kGequal, 0, 0, 0, 1, 0, 0, 0x80000000, 0, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ24, true, kGequal, 0, 0, 0, 1, 0, 0, 0x80402010, 0x400000, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ32, true, kGequal, 0, 0, 0, 1, 0, 0, 0x11223344, 0x80000000, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ16, true, kGequal, 0, 0, 0, 1, 0, 0, 0x7F00FF00, 0x1234, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ16S, true, kGreater, 0, 0, 0, 1, 0, 0, 0x00FFFFFF, 0x8000, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ24, false, kGreater, 0, 0, 0, 1, 0, 0, 0x80808080, 0x800000, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ32, true, kNever, 0, 0, 0, 1, 0, 0, 0x80808080, 0x800000, WHOLE, {0, 127, 0, 127}, true},
    {PSMCT32, 0, 0, PSMZ24, true, kAlways, 0, 0, 0, 1, 0, 0, 0x80000000, 0x123456, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ16, true, kAlways, 0, 0, 0, 1, 0, 0, 0x80000000, 0x123456, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ24, true, Test(0, 0, 0, 0, 0, 2), 0, 0, 0, 1, 0, 0, 0x12345678, 0x10, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ24, true, kGequal, 0, 0, 0, 1, 0, 0, 0x80000000, 0x2000000, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ16S, false, kGequal, 0, 0, 0, 1, 0, 0, 0x80000000, 0x9000, WHOLE, {0, 127, 0, 127}, false},
    // The frame viewing the depth buffer: a depth clear through a colour view, in each depth
    // format, part-way into it, depth formats drawn as the frame.
    {PSMCT32, 16, 0, PSMZ24, true, kGequal, 0, 0, 0, 1, 0, 0, 0x80000000, 0, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 16, 0, PSMZ32, true, kGequal, 0, 0, 0, 1, 0, 0, 0x80000000, 0, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 16, 0, PSMZ16, true, kGequal, 0, 0, 0, 1, 0, 0, 0x80000000, 0x10, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 18, 0, PSMZ24, true, kGequal, 0, 0, 0, 1, 0, 0, 0x00000100, 0x100, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 16, 0, PSMZ24, true, kAlways, 0, 0, 0, 1, 0, 0, 0x80000000, 0x654321, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 16, 0, PSMZ24, false, kGreater, 0, 0, 0, 1, 0, 0, 0x80000000, 0x800000, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 16, 0x00FFFFFF, PSMZ24, true, kGequal, 0, 0, 0, 1, 0, 0, 0x80000000, 0, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 16, 0, PSMZ24, true, kGequal, kUsual, ABE, 0, 1, 0, 0, 0x40806040, 0x100000, WHOLE, {0, 127, 0, 127}, false},
    {PSMZ32, 16, 0, PSMZ24, true, kGequal, 0, 0, 0, 1, 0, 0, 0x80000000, 0x10, WHOLE, {0, 127, 0, 127}, false},
    {PSMZ24, 0, 0, PSMZ16, true, kGequal, 0, 0, 0, 1, 0, 0, 0x80123456, 0x2000, WHOLE, {0, 127, 0, 127}, false},
    // Frame masks, blends, FBA, alpha tests with each failure action, scan masks.
    {PSMCT32, 0, 0xFF000000, PSMZ24, true, kGequal, 0, 0, 0, 1, 0, 0, 0x80808080, 0x400000, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0x0F0F0F0F, PSMZ24, true, kAlways, 0, 0, 0, 1, 0, 0, 0x80808080, 0x400000, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ24, true, kGequal, kUsual, ABE, 0, 1, 0, 0, 0x40806040, 0x400000, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ32, true, kGreater, Blend(0, 2, 2, 1, 0x50), ABE, 1, 0, 1, 0, 0xC0F0E0D0, 0x400000, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ24, true, kAlways, Blend(1, 0, 0, 0), ABE, 1, 1, 0, 0, 0x20F0E0D0, 0x400000, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ24, true, kGequal, Blend(1, 1, 2, 0), ABE, 0, 1, 1, 0, 0x20F0E0D0, 0x400000, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ24, true, kAlways | Test(1, 2, 0x40, 0, 0, 0), 0, 0, 0, 1, 0, 0, 0x80808080, 0x400000, WHOLE, {0, 127, 0, 127}, true},
    {PSMCT32, 0, 0, PSMZ24, true, kGequal | Test(1, 2, 0x40, 1, 0, 0), 0, 0, 0, 1, 0, 0, 0x80808080, 0x400000, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ16, true, kGequal | Test(1, 2, 0x40, 2, 0, 0), 0, 0, 0, 1, 0, 0, 0x80808080, 0x4000, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ24, true, kGequal | Test(1, 2, 0x40, 3, 0, 0), 0, 0, 0, 1, 0, 0, 0x80808080, 0x400000, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ32, true, kGequal | Test(1, 6, 0x40, 0, 0, 0), 0, 0, 0, 1, 0, 0, 0x80808080, 0x400000, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ24, true, kGequal, 0, 0, 0, 1, 0, 2, 0x80808080, 0x400000, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT32, 16, 0, PSMZ24, true, kGequal, 0, 0, 0, 1, 0, 3, 0x80000000, 0, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT24, 0, 0, PSMZ24, true, kGequal, 0, 0, 0, 1, 0, 0, 0x80808080, 0x400000, WHOLE, {0, 127, 0, 127}, false},
    {PSMCT16, 0, 0, PSMZ16, true, kGequal, kUsual, ABE, 0, 1, 0, 0, 0x80808080, 0x4000, WHOLE, {0, 127, 0, 127}, false},
    // Odd scissor edges; sprites of a few pixels and long ones at odd places.
    {PSMCT32, 0, 0, PSMZ24, true, kGequal, 0, 0, 0, 1, 0, 0, 0x80000000, 0, WHOLE, {3, 122, 5, 117}, false},
    {PSMCT32, 16, 0, PSMZ24, true, kGequal, 0, 0, 0, 1, 0, 0, 0x80000000, 0, WHOLE, {3, 122, 5, 117}, false},
    {PSMCT32, 0, 0, PSMZ24, true, kGequal, 0, 0, 0, 1, 0, 0, 0x80402010, 0x400000, PIECES, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ16, false, kGreater, 0, 0, 0, 1, 0, 0, 0x80402010, 0x4000, PIECES, {3, 122, 5, 117}, false},
    {PSMCT32, 16, 0, PSMZ24, true, kGequal, 0, 0, 0, 1, 0, 0, 0x80000000, 0x10, PIECES, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ32, true, kAlways, 0, 0, 0, 1, 0, 0, 0x80402010, 0x400000, PIECES, {3, 122, 5, 117}, false},
    {PSMCT32, 0, 0, PSMZ16S, true, kGequal, kUsual, ABE, 0, 1, 0, 0, 0x40806040, 0x4000, PIECES, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0x00FF00FF, PSMZ24, true, kGequal, 0, 0, 0, 1, 0, 0, 0x80402010, 0x400000, PIECES, {3, 122, 5, 117}, false},
    {PSMCT32, 18, 0, PSMZ32, true, kGreater, 0, 0, 0, 1, 0, 0, 0x80402010, 0x400000, PIECES, {0, 127, 0, 127}, false},
    // Flat triangles whose depth varies.
    {PSMCT32, 0, 0, PSMZ24, true, kGequal, 0, 0, 0, 1, 0, 0, 0, 0, TRIANGLES, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ32, false, kGreater, 0, 0, 0, 1, 0, 0, 0, 0, TRIANGLES, {3, 122, 5, 117}, false},
    {PSMCT32, 0, 0, PSMZ16, true, kGequal, 0, 0, 0, 1, 0, 0, 0, 0, TRIANGLES, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ16S, true, kAlways, 0, 0, 0, 1, 0, 0, 0, 0, TRIANGLES, {0, 127, 0, 127}, false},
    {PSMCT32, 16, 0, PSMZ24, true, kGequal, 0, 0, 0, 1, 0, 0, 0, 0, TRIANGLES, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ24, true, kGequal, kUsual, ABE, 0, 1, 0, 0, 0, 0, TRIANGLES, {3, 122, 5, 117}, false},
    {PSMCT32, 0, 0xF0F0F0F0, PSMZ32, true, kGequal, 0, 0, 0, 1, 1, 0, 0, 0, TRIANGLES, {0, 127, 0, 127}, false},
    {PSMCT32, 0, 0, PSMZ24, true, kGequal, 0, IIP, 0, 1, 0, 0, 0, 0, TRIANGLES, {0, 127, 0, 127}, false},
};
// clang-format on

uint64_t Digest() {
    return MemoryDigest(kDigestPages * PAGE_BYTES);
}

struct Drawn {
    uint64_t Digest;
    uint32_t Changed;
};

uint64_t Xy(int x16, int y16, uint32_t z) {
    return uint64_t(uint32_t(kOffset + x16) & 0xFFFF) | uint64_t(uint32_t(kOffset + y16) & 0xFFFF) << 16 |
           uint64_t(z) << 32;
}

// Depths around z: equal to it, zero, below it or anything.
uint32_t DepthNear(Rng &r, uint32_t z, uint32_t max) {
    const uint32_t clamped = z > max ? max : z;
    switch (r.Below(4)) {
    case 0:
        return clamped;
    case 1:
        return 0;
    case 2:
        return clamped == 0 ? 0 : r.Next() % clamped;
    default:
        return r.Next() & max;
    }
}

Drawn DrawCase(const Case &c, uint64_t seed) {
    Rng r{seed * 0x9E3779B97F4A7C15ull + 11};
    StartScene(kSize, kSize, kZPage);
    // Random bytes over frame and depth, then depths near the drawn ones.
    uint8_t *bytes = Memory().Bytes();
    for (uint32_t i = 0; i < kDigestPages * PAGE_BYTES; ++i)
        bytes[i] = static_cast<uint8_t>(r.Next());
    const PsmLayout &z = LayoutOf(c.ZPsm);
    const uint32_t zMax = z.ValueBits == 32 ? 0xFFFFFFFFu : (1u << z.ValueBits) - 1;
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
            Memory().Write(z, kZPage * 32, kSize / 64, x, y, DepthNear(r, c.Z, zMax));
    Writes w;
    w.Add(REG_FRAME_1, Frame(c.Fbp, kSize / 64, c.FramePsm, c.Fbmsk));
    w.Add(REG_ZBUF_1, Zbuf(kZPage, c.ZPsm, !c.ZWrite));
    w.Add(REG_XYOFFSET_1, kOffset | uint64_t(kOffset) << 32);
    w.Add(REG_SCISSOR_1, Scissor(c.Sc[0], c.Sc[1], c.Sc[2], c.Sc[3]));
    w.Add(REG_TEST_1, c.Test);
    w.Add(REG_ALPHA_1, c.Alpha);
    w.Add(REG_PABE, c.Pabe);
    w.Add(REG_COLCLAMP, c.ColClamp);
    w.Add(REG_FBA_1, c.Fba);
    w.Add(REG_SCANMSK, c.ScanMsk);
    w.Send();
    const std::vector<uint8_t> before(bytes, bytes + kDigestPages * PAGE_BYTES);
    const uint64_t colour = Rgbaq(c.Rgba & 0xFF, (c.Rgba >> 8) & 0xFF, (c.Rgba >> 16) & 0xFF, c.Rgba >> 24);
    switch (c.Shape) {
    case WHOLE:
        // Past the scissor on every side, as a clear draws it, then once more on pixel edges.
        w.Add(REG_PRIM, PRIM_SPRITE | (c.Prim & ABE));
        w.Add(REG_RGBAQ, colour);
        w.Add(REG_XYZ2, Xy(-16, -16, c.Z));
        w.Add(REG_XYZ2, Xy(16 * (kSize + 1), 16 * (kSize + 1), c.Z));
        w.Add(REG_XYZ2, Xy(16 * 7, 16 * 3, c.Z));
        w.Add(REG_XYZ2, Xy(16 * 100, 16 * 90, c.Z));
        break;
    case PIECES:
        // Widths of 1 to 9 pixels mostly, some long; corners either way round, off pixel edges.
        w.Add(REG_PRIM, PRIM_SPRITE | (c.Prim & ABE));
        for (int k = 0; k < 60; ++k) {
            const int x0 = -40 + static_cast<int>(r.Below(16 * kSize + 80));
            const int y0 = -40 + static_cast<int>(r.Below(16 * kSize + 80));
            const int width = k % 5 == 4 ? 16 * (60 + static_cast<int>(r.Below(12)))
                                         : static_cast<int>(r.Below(16 * 9 + 8));
            const int height = static_cast<int>(r.Below(16 * 20));
            const bool flip = r.Below(2) == 0;
            const uint32_t zz = DepthNear(r, c.Z, 0xFFFFFFFFu);
            w.Add(REG_RGBAQ, colour ^ (uint64_t(r.Below(256)) << 8));
            w.Add(REG_XYZ2, flip ? Xy(x0 + width, y0 + height, zz) : Xy(x0, y0, zz));
            w.Add(REG_XYZ2, flip ? Xy(x0, y0, zz) : Xy(x0 + width, y0 + height, zz));
        }
        break;
    case TRIANGLES:
        // Flat colours (the last vertex's), or one colour at every vertex with IIP.
        w.Add(REG_PRIM, PRIM_TRIANGLE | (c.Prim & (ABE | IIP)));
        for (int k = 0; k < 40; ++k) {
            const int cx = -80 + static_cast<int>(r.Below(16 * kSize + 160));
            const int cy = -80 + static_cast<int>(r.Below(16 * kSize + 160));
            const int size = k % 3 == 0 ? 16 * 3 : 16 * 40;
            const uint32_t rgba = r.Next() | 0x80000000u;
            for (int v = 0; v < 3; ++v) {
                const int x = cx + static_cast<int>(r.Below(static_cast<uint32_t>(2 * size))) - size;
                const int y = cy + static_cast<int>(r.Below(static_cast<uint32_t>(2 * size))) - size;
                const uint32_t own = (c.Prim & IIP) ? rgba : r.Next();
                w.Add(REG_RGBAQ, Rgbaq(own & 0xFF, (own >> 8) & 0xFF, (own >> 16) & 0xFF, own >> 24));
                uint32_t zz = r.Next();
                zz ^= r.Next() << 16;
                zz >>= z.UnitBits == 16 ? 16 : (z.ValueBits == 24 ? 8 : 0);
                w.Add(REG_XYZ2, Xy(x, y, zz));
            }
        }
        break;
    }
    w.Send();
    uint32_t changed = 0;
    for (uint32_t i = 0; i < kDigestPages * PAGE_BYTES; ++i)
        changed += bytes[i] != before[i];
    return {Digest(), changed};
}

// Recorded from the general pixel path.
const uint64_t kDigests[] = {
    0xc5744e3fab8ed0d2ull, 0xf641505d28c6e247ull, 0x862a4aebfd2250d2ull, 0x8d8afbc7fbe0445bull,
    0x4d7bf2dba4ad348bull, 0x6fb1efa85510b1b9ull, 0x7ba980ac5920e684ull, 0x0de5cb5b8ca763c5ull,
    0xbddc7b1e8980428bull, 0x1bd8048e77bfd4e9ull, 0xe684f5ce1ab90142ull, 0xdbfac79147744e94ull,
    0x10056f668e5743b7ull, 0xb20f1ca552208741ull, 0x3c8ef48968d471d8ull, 0xa4fdd6b971297f18ull,
    0x74e41641c10d6261ull, 0xab9509bfad451049ull, 0x96cb361ff133b2fcull, 0x04ff0ae3b1f9f1a3ull,
    0xf2551f1af751564eull, 0x80fea26da3be6313ull, 0x61e28f46d2a71d10ull, 0x6a75a4b97f0c5de1ull,
    0x380dd8a5f454f984ull, 0x938e19d8425cc185ull, 0xe60db52a8951a29dull, 0xece48247a01fbd3bull,
    0xa9d0239c8f6b1957ull, 0x9c5439721f9a8041ull, 0xebd6167abbd345a5ull, 0x8b362d76d3e6dd99ull,
    0xc039be145168231bull, 0x69ea4da5d24aeb58ull, 0x4847b7764ed1809eull, 0xc3702a06aa0a5e9eull,
    0x99cf2858ee9e86beull, 0xbf0fc56665624d25ull, 0xf83abf66cdd2f237ull, 0x04d3cb8e6c0f7e32ull,
    0x79b517c2624fe2bfull, 0x89a075da3c4270fdull, 0xcd1930c08db03cceull, 0x1e3f92b9c0c41ebbull,
    0x248abbb727fc9209ull, 0x87635e501ac9d80full, 0x80918ca96235bd6bull, 0xfcdc6a3c0ac1a8f0ull,
    0x0089d64bed3d3297ull, 0x852f172e9d39529aull, 0x1df2c233b03bff78ull, 0xa1731d005f3699eeull,
    0xc5414116b4e934d0ull, 0x6241e675875b9086ull,
};

TEST(GsClearDigest, EveryClearDrawsTheRecordedPixels) {
    constexpr size_t kCount = sizeof(kCases) / sizeof(kCases[0]);
    std::vector<uint64_t> got;
    for (size_t i = 0; i < kCount; ++i) {
        const Drawn d = DrawCase(kCases[i], i);
        if (kCases[i].Empty)
            EXPECT_EQ(d.Changed, 0u) << "case " << i;
        else
            EXPECT_GT(d.Changed, 200u) << "case " << i;
        got.push_back(d.Digest);
    }
    CheckDigests(got, kDigests, sizeof(kDigests) / sizeof(kDigests[0]));
}

} // namespace
