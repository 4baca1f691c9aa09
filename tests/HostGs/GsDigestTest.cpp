// Varied scenes whose whole output is pinned: random points, lines,
// triangles, strips, fans and sprites over random frame and depth contents,
// drawn under a table of drawing modes (every texture format the sampler
// decodes, each filter and wrap mode, texture functions, depth formats and
// tests, blend equations, alpha tests, fog, dither, masks, 16/24/32-bit
// frames) and a sweep of random modes. The frame and depth pages are
// digested after each case and compared with the digests the rasteriser
// gave when they were recorded, so a change to any pixel of any mode shows.
// TW_PRINT_DIGESTS=1 prints the table of digests instead of checking it.

#include "GsTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using namespace Host::Gs;
using namespace GsTest;

constexpr uint32_t kSize = 128; // frame and depth are kSize x kSize
constexpr uint32_t kZPage = 32; // depth buffer page; frame at page 0
constexpr uint32_t kDigestBytes = 64 * PAGE_BYTES;
constexpr uint32_t kTexCt32 = 128 * 32, kTexT8 = 160 * 32, kTexT4 = 176 * 32, kTexCt16 = 184 * 32,
                   kTexCt24 = 192 * 32, kTexT8H = 224 * 32, kClut32 = 240 * 32, kClut16 = 241 * 32;
constexpr uint32_t kOffset = 1024 * 16; // XYOFFSET of the scenes, 12.4

// Texture kinds a mode may use.
enum Texture { NONE, CT32, T8, T4, CT16, CT24, T8H };

struct Mode {
    uint32_t FramePsm, ZPsm;
    bool ZNoWrite;
    uint64_t Test;
    uint64_t Alpha;
    Texture Tex;
    uint32_t Tcc, Tfx;
    uint64_t Tex1, Clamp;
    uint32_t Prim; // IIP, TME, FGE, ABE, FST bits
    uint32_t Pabe, ColClamp, Fba, Dthe, Fbmsk, ScanMsk;
};

constexpr uint32_t IIP = 8, TME = 16, FGE = 32, ABE = 64, FST = 256;
constexpr uint64_t kBilinear = 1 << 5 | 1 << 6, kLcm = 1;
constexpr uint64_t kUsualBlend = 0 | 1 << 2 | 0 << 4 | 1 << 6; // (Cs - Cd) As + Cd
constexpr uint64_t kZGequal = 1 << 16 | 2 << 17, kZGreater = 1 << 16 | 3 << 17, kZAlways = 1 << 16 | 1 << 17;

uint64_t ClampBits(uint32_t wms, uint32_t wmt, uint32_t minu, uint32_t maxu, uint32_t minv, uint32_t maxv) {
    return wms | wmt << 2 | uint64_t(minu) << 4 | uint64_t(maxu) << 14 | uint64_t(minv) << 24 |
           uint64_t(maxv) << 34;
}

// The modes most drawing uses first (textured, no fog or alpha test, 32-bit
// frame), then the rest of the pipeline.
const Mode kModes[] = {
    // Bilinear, repeat, modulate, Gouraud, blended, depth GEQUAL into each depth format.
    {PSMCT32, PSMZ32, false, kZGequal, kUsualBlend, T8, 1, 0, kBilinear | kLcm, 0, IIP | TME | ABE, 0, 1, 0,
     0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal, kUsualBlend, T8, 1, 0, kBilinear | kLcm, 0, IIP | TME | ABE, 0, 1, 0,
     0, 0, 0},
    {PSMCT32, PSMZ16, false, kZGequal, kUsualBlend, T8, 1, 0, kBilinear | kLcm, 0, IIP | TME | ABE, 0, 1, 0,
     0, 0, 0},
    {PSMCT32, PSMZ16S, false, kZGreater, kUsualBlend, T8, 1, 0, kBilinear | kLcm, 0, IIP | TME | ABE, 0, 1, 0,
     0, 0, 0},
    // Flat, nearest, decal, no blending; depth written without a test, or tested without writes.
    {PSMCT32, PSMZ24, false, kZAlways, 0, CT32, 0, 1, kLcm, 0, TME, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, true, kZGreater, 0, CT32, 1, 0, kLcm, 0, TME, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ32, false, 0, 0, CT16, 1, 0, kBilinear | kLcm, 0, IIP | TME, 0, 1, 0, 0, 0, 0},
    // Wrap modes under both filters.
    {PSMCT32, PSMZ24, false, kZGequal, kUsualBlend, CT32, 1, 0, kBilinear | kLcm, ClampBits(1, 1, 0, 0, 0, 0),
     IIP | TME | ABE, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal, 0, CT32, 1, 0, kBilinear | kLcm, ClampBits(2, 2, 5, 40, 3, 50),
     IIP | TME, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal, 0, T8, 0, 0, kLcm, ClampBits(3, 3, 0x3C, 0x02, 0x0F, 0x10), IIP | TME,
     0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal, kUsualBlend, T4, 1, 0, kBilinear | kLcm, ClampBits(0, 1, 0, 0, 0, 0),
     IIP | TME | ABE, 0, 1, 0, 0, 0, 0},
    // UV coordinates; CT24 and T8H textures; sprites take both.
    {PSMCT32, PSMZ24, false, kZGequal, kUsualBlend, CT24, 1, 0, kBilinear | kLcm, 0, IIP | TME | ABE | FST, 0,
     1, 0, 0, 0, 0},
    {PSMCT32, PSMZ32, false, kZGequal, 0, T8H, 1, 1, kLcm, ClampBits(1, 0, 0, 0, 0, 0), TME | FST, 0, 1, 0, 0,
     0, 0},
    // Other blend equations, PABE, FBA, no colour clamp, frame mask.
    {PSMCT32, PSMZ24, false, kZGequal, 1 | 0 << 2 | 2 << 4 | 0 << 6 | 0x50ull << 32, T8, 1, 0,
     kBilinear | kLcm, 0, IIP | TME | ABE, 1, 0, 1, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal, 0 | 2 << 2 | 1 << 4 | 1 << 6, CT32, 0, 0, kLcm, 0, IIP | TME | ABE, 0,
     1, 0, 0, 0x00F0F00F, 0},
    {PSMCT32, PSMZ24, false, kZGequal, 2 | 1 << 2 | 0 << 4 | 2 << 6, T8, 1, 0, kBilinear | kLcm, 0,
     IIP | TME | ABE, 0, 0, 0, 0, 0xFF000000, 0},
    // Highlight functions, fog, alpha tests with each failure action, destination alpha test.
    {PSMCT32, PSMZ24, false, kZGequal, kUsualBlend, CT32, 1, 2, kBilinear | kLcm, 0, IIP | TME | ABE, 0, 1, 0,
     0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal, 0, T8, 0, 3, kLcm, 0, IIP | TME, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal, kUsualBlend, T8, 1, 0, kBilinear | kLcm, 0, IIP | TME | FGE | ABE, 0,
     1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal | 1 | 5 << 1 | 0x40 << 4 | 0 << 12, 0, T8, 1, 0, kLcm, 0, IIP | TME, 0,
     1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal | 1 | 2 << 1 | 0x60 << 4 | 1 << 12, 0, T8, 1, 0, kLcm, 0, IIP | TME, 0,
     1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal | 1 | 7 << 1 | 0x30 << 4 | 2 << 12, 0, CT32, 1, 0, kLcm, 0, IIP | TME,
     0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal | 1 | 3 << 1 | 0x50 << 4 | 3 << 12, kUsualBlend, CT32, 1, 0, kLcm, 0,
     IIP | TME | ABE, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal | 1 << 14 | 1 << 15, 0, T8, 1, 0, kLcm, 0, IIP | TME, 0, 1, 0, 0, 0, 0},
    // Mip-map level of detail per pixel: magnifying and minifying filters differ.
    {PSMCT32, PSMZ24, false, kZGequal, 0, CT32, 1, 0, 1 << 5 | 0 << 6 | 1ull << 19 | uint64_t(0xFF0) << 32, 0,
     IIP | TME, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal, 0, T8, 1, 0, 0 << 5 | 1 << 6 | uint64_t(0x010) << 32, 0, IIP | TME, 0,
     1, 0, 0, 0, 0},
    // Untextured, flat and Gouraud.
    {PSMCT32, PSMZ24, false, kZGequal, kUsualBlend, NONE, 0, 0, 0, 0, IIP | ABE, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ16, false, kZGequal, 0, NONE, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1},
    // 16-bit frames with dither and masks; 24-bit frames.
    {PSMCT16, PSMZ16, false, kZGequal, kUsualBlend, T8, 1, 0, kBilinear | kLcm, 0, IIP | TME | ABE, 0, 1, 0,
     1, 0, 0},
    {PSMCT16S, PSMZ16S, false, kZGequal | 1 << 14, kUsualBlend, CT32, 1, 0, kLcm, 0, IIP | TME | ABE, 0, 1, 1,
     0, 0x80F800F8u, 2},
    {PSMCT24, PSMZ24, false, kZGequal, kUsualBlend, T8, 1, 0, kBilinear | kLcm, 0, IIP | TME | ABE, 0, 1, 0,
     0, 0, 3},
    {PSMCT24, PSMZ32, false, kZGreater, 0, CT16, 0, 1, kLcm, 0, TME | FGE, 0, 1, 0, 0, 0, 0},
    // Drawn into a depth format.
    {PSMZ32, PSMZ16, false, kZGequal, 0, T8, 1, 0, kBilinear | kLcm, 0, IIP | TME, 0, 1, 0, 0, 0, 0},
};

// Modes added later, drawn after the random ones (the seeds of those stay).
const Mode kMoreModes[] = {
    // Blending whose inputs cancel: (Cs - Cs) C + Cs, with PABE.
    {PSMCT32, PSMZ24, false, kZGequal, 1 | 1 << 2 | 2 << 4 | 0 << 6 | 0x40ull << 32, CT32, 1, 0, kLcm, 0,
     IIP | TME | ABE, 1, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ16, false, kZGequal, 0 | 0 << 2 | 0 << 4 | 0 << 6, T8, 0, 1, kBilinear | kLcm, 0, TME | ABE,
     0, 1, 1, 0, 0, 0},
    // No blending under a frame mask; none in a decal with the depth only tested.
    {PSMCT32, PSMZ32, false, kZGequal, 0, T8, 1, 0, kBilinear | kLcm, 0, IIP | TME, 0, 1, 0, 0, 0x0F0000F0,
     0},
    {PSMCT32, PSMZ24, true, kZGequal, 0, T4, 0, 1, kLcm, ClampBits(1, 1, 0, 0, 0, 0), TME | FST, 0, 1, 0, 0,
     0, 0},
    // Untextured: flat and unblended with depth written untested (a clear), blended into each
    // depth format, under a frame mask, a depth-only clear (alpha NEVER keeping depth), alpha
    // tests keeping frame or colour only, other equations with PABE, FBA, FIX and no clamp,
    // blending whose inputs cancel, no depth test at all, Gouraud, a 24-bit frame.
    {PSMCT32, PSMZ24, false, kZAlways, 0, NONE, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ32, false, kZGequal, kUsualBlend, NONE, 0, 0, 0, 0, ABE, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ16, false, kZGreater, kUsualBlend, NONE, 0, 0, 0, 0, ABE, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ16S, true, kZGreater, 0, NONE, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0x00FF00F0, 0},
    {PSMCT32, PSMZ24, false, kZAlways | 1 | 0 << 1 | 2 << 12, 0, NONE, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal | 1 | 2 << 1 | 0x60 << 4 | 1 << 12, kUsualBlend, NONE, 0, 0, 0, 0, ABE,
     0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ32, false, kZGequal | 1 | 6 << 1 | 0x80 << 4 | 3 << 12, 2 | 0 << 2 | 1 << 4 | 1 << 6, NONE,
     0, 0, 0, 0, ABE, 1, 0, 1, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZAlways, 1 | 0 << 2 | 2 << 4 | 2 << 6 | 0x80ull << 32, NONE, 0, 0, 0, 0, ABE, 0,
     1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, true, kZGequal, 0 | 2 << 2 | 2 << 4 | 1 << 6 | 0x50ull << 32, NONE, 0, 0, 0, 0, ABE, 0,
     0, 1, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal, 1 | 1 << 2 | 2 << 4 | 0 << 6, NONE, 0, 0, 0, 0, ABE, 1, 1, 0, 0,
     0xF0F0F0F0u, 0},
    {PSMCT32, PSMZ32, false, 0, 0, NONE, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2},
    {PSMCT32, PSMZ32, false, kZAlways, 0, NONE, 0, 0, 0, 0, IIP, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ16, false, kZGequal, kUsualBlend, NONE, 0, 0, 0, 0, IIP | ABE, 0, 1, 0, 0, 0x000000FFu, 0},
    {PSMCT24, PSMZ24, false, kZGequal, kUsualBlend, NONE, 0, 0, 0, 0, ABE, 0, 1, 0, 0, 0, 0},
    // Textured alpha tests over a depth buffer only tested: each failure action, both filters,
    // blended or not, decal, under a frame mask, a test that never passes.
    {PSMCT32, PSMZ24, true, kZGequal | 1 | 5 << 1 | 0x40 << 4 | 0 << 12, kUsualBlend, T8, 1, 0,
     kBilinear | kLcm, 0, IIP | TME | ABE, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ32, true, kZGequal | 1 | 2 << 1 | 0x60 << 4 | 1 << 12, 0, CT32, 1, 0, kLcm, 0, TME, 0, 1, 0,
     0, 0, 0},
    {PSMCT32, PSMZ16, true, kZGreater | 1 | 7 << 1 | 0x30 << 4 | 2 << 12, 0, T8, 1, 1, kLcm,
     ClampBits(1, 1, 0, 0, 0, 0), IIP | TME | FST, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, true, kZGequal | 1 | 3 << 1 | 0x50 << 4 | 3 << 12, kUsualBlend, CT32, 1, 0,
     kBilinear | kLcm, 0, IIP | TME | ABE, 0, 1, 0, 0, 0x00F0F00F, 0},
    {PSMCT32, PSMZ24, true, kZGequal | 1 | 6 << 1 | 0x20 << 4 | 0 << 12,
     1 | 0 << 2 | 2 << 4 | 2 << 6 | 0x80ull << 32, T4, 1, 0, kLcm, 0, IIP | TME | ABE, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ32, true, kZGequal | 1 | 0 << 1 | 1 << 12, kUsualBlend, T8, 1, 0, kBilinear | kLcm, 0,
     IIP | TME | ABE, 0, 1, 1, 0, 0, 0},
    // Textured alpha tests whose passing pixels write depth: each failure action, both
    // filters, each depth format, flat and Gouraud, the fragment's alpha (TCC 0), decal, UV,
    // depth written untested or with no depth test, tests that always or never pass.
    {PSMCT32, PSMZ24, false, kZGequal | 1 | 5 << 1 | 0x40 << 4 | 0 << 12, kUsualBlend, T8, 1, 0,
     kBilinear | kLcm, 0, IIP | TME | ABE, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ32, false, kZGequal | 1 | 2 << 1 | 0x70 << 4 | 1 << 12, 0, CT32, 1, 0, kBilinear | kLcm, 0,
     TME, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ16, false, kZGreater | 1 | 6 << 1 | 0x30 << 4 | 2 << 12, 0, CT32, 1, 1, kBilinear | kLcm, 0,
     IIP | TME, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ16S, false, kZGequal | 1 | 3 << 1 | 0x50 << 4 | 3 << 12, kUsualBlend, T4, 1, 0,
     kBilinear | kLcm, 0, IIP | TME | ABE, 0, 1, 0, 0, 0x00F0F00F, 0},
    {PSMCT32, PSMZ24, false, kZGequal | 1 | 5 << 1 | 0x80 << 4 | 0 << 12, kUsualBlend, T8, 0, 0, kLcm, 0,
     IIP | TME | ABE, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGreater | 1 | 4 << 1 | 0xC0 << 4 | 1 << 12, 0, CT24, 1, 0, kBilinear | kLcm, 0,
     IIP | TME | FST, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ32, false, kZAlways | 1 | 7 << 1 | 0x20 << 4 | 2 << 12, kUsualBlend, T8, 1, 0,
     kBilinear | kLcm, 0, IIP | TME | ABE, 0, 1, 1, 0, 0, 0},
    {PSMCT32, PSMZ24, false, 2 << 17 | 1 | 5 << 1 | 0x40 << 4 | 0 << 12, 0, CT32, 1, 0, kBilinear | kLcm, 0,
     IIP | TME, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal | 1 | 0 << 1 | 2 << 12, 0, T8, 1, 0, kBilinear | kLcm, 0, IIP | TME, 0,
     1, 0, 0, 0, 0},
    {PSMCT32, PSMZ16, false, kZGequal | 1 | 1 << 1 | 0 << 12, kUsualBlend, T8, 1, 0, kBilinear | kLcm, 0,
     IIP | TME | ABE, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal | 1 | 5 << 1 | 0x40 << 4 | 1 << 12, kUsualBlend, T8H, 1, 0, kLcm, 0,
     TME | ABE | FST, 0, 1, 0, 0, 0, 2},
};

// TEX1 of a mip-mapped texture: LCM, MXL, MMAG, MMIN, L and K (in 1/16).
constexpr uint64_t MipTex1(uint32_t lcm, uint32_t mxl, uint32_t mmag, uint32_t mmin, uint32_t l, int k16) {
    return lcm | mxl << 2 | mmag << 5 | mmin << 6 | uint64_t(l) << 19 | uint64_t(uint32_t(k16) & 0xFFF) << 32;
}

// Mip-mapped textures whose level of detail follows Q (LCM 0) or K (LCM 1):
// every minifying filter, magnifying filters that differ from the minifying
// ones, levels from MIPTBP1 and MIPTBP2, L and K around the levels the
// vertices' Q reach, UV coordinates, region clamps and repeats, each
// texture format, and the rest of the pipeline on top (alpha tests with
// depth written, fog, 16-bit frames, blends, masks).
const Mode kMipModes[] = {
    {PSMCT32, PSMZ24, false, kZGequal, kUsualBlend, CT32, 1, 0, MipTex1(0, 3, 1, 5, 0, 0), 0, IIP | TME | ABE,
     0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, true, kZGequal | 1 | 5 << 1 | 0x40 << 4 | 0 << 12, 0, CT32, 1, 0,
     MipTex1(0, 3, 1, 5, 0, 16), 0, IIP | TME | ABE, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, true, kZGequal, 1 | 2 << 2 | 0 << 4 | 2 << 6, CT32, 1, 0, MipTex1(0, 2, 1, 5, 0, -8), 0,
     IIP | TME | ABE, 0, 1, 0, 0, 0xFF000000u, 0},
    {PSMCT32, PSMZ32, false, kZGequal, 0, T8, 1, 0, MipTex1(0, 2, 1, 4, 1, -8), 0, IIP | TME, 0, 1, 0, 0, 0,
     0},
    {PSMCT32, PSMZ16, false, kZGreater, 0, T4, 0, 1, MipTex1(0, 4, 0, 2, 0, 8), ClampBits(2, 2, 3, 27, 1, 30),
     TME, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal, kUsualBlend, CT16, 1, 0, MipTex1(0, 6, 0, 3, 2, 16), 0,
     IIP | TME | ABE, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal, 0, CT24, 1, 0, MipTex1(0, 5, 0, 5, 3, -32), 0, IIP | TME | FST, 0, 1,
     0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal, kUsualBlend, T8H, 1, 0, MipTex1(1, 3, 1, 4, 0, 24), 0, IIP | TME | ABE,
     0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal, 0, CT32, 1, 0, MipTex1(1, 3, 0, 2, 0, 4), 0, IIP | TME, 0, 1, 0, 0, 0,
     0},
    {PSMCT32, PSMZ24, false, kZGequal, 0, CT32, 1, 1, MipTex1(1, 3, 1, 5, 0, 20), 0, TME, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal, kUsualBlend, CT32, 1, 0, MipTex1(0, 3, 1, 4, 0, 0), 0,
     IIP | TME | FGE | ABE, 0, 1, 0, 0, 0, 0},
    {PSMCT16, PSMZ16, false, kZGequal, kUsualBlend, T8, 1, 0, MipTex1(0, 3, 1, 5, 1, 0), 0, IIP | TME | ABE,
     0, 1, 0, 1, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal | 1 | 5 << 1 | 0x50 << 4 | 1 << 12, kUsualBlend, T8, 1, 0,
     MipTex1(0, 3, 1, 5, 0, 0), 0, IIP | TME | ABE, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ16S, false, kZGequal | 1 | 2 << 1 | 0x60 << 4 | 2 << 12, 0, CT32, 1, 0,
     MipTex1(0, 3, 1, 4, 0, -4), 0, IIP | TME, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ32, false, kZGequal, 0, T8, 0, 1, MipTex1(0, 2, 0, 4, 0, 0),
     ClampBits(3, 3, 0x3C, 0x02, 0x0F, 0x10), TME, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal, 0, CT32, 1, 2, MipTex1(0, 1, 1, 3, 0, 0), ClampBits(1, 1, 0, 0, 0, 0),
     IIP | TME, 0, 1, 0, 0, 0, 3},
    {PSMCT32, PSMZ24, true, kZGequal, 0 | 2 << 2 | 1 << 4 | 1 << 6, T4, 1, 0, MipTex1(0, 4, 1, 5, 2, -16), 0,
     IIP | TME | ABE, 1, 0, 1, 0, 0, 0},
    {PSMCT24, PSMZ24, false, kZGequal, kUsualBlend, CT32, 1, 0, MipTex1(0, 3, 1, 4, 0, 0), 0, IIP | TME | ABE,
     0, 1, 0, 0, 0, 0},
};

// A mode of random fields, the reserved values of some included. Every
// draw from the generator is its own statement: the order in which the
// operands of one expression are worked out is the compiler's.
Mode RandomMode(Rng &r) {
    static const uint32_t frames[] = {PSMCT32, PSMCT32, PSMCT32, PSMCT24, PSMCT16, PSMCT16S, PSMZ24};
    static const uint32_t depths[] = {PSMZ32, PSMZ24, PSMZ16, PSMZ16S};
    // Fields of a register, low first: (bits, count of values).
    auto field = [&r](std::initializer_list<std::pair<int, uint32_t>> parts) {
        uint64_t v = 0;
        for (auto &p : parts) {
            uint64_t x = r.Below(p.second);
            v |= x << p.first;
        }
        return v;
    };
    Mode m{};
    m.FramePsm = frames[r.Below(7)];
    m.ZPsm = depths[r.Below(4)];
    m.ZNoWrite = r.Below(4) == 0;
    m.Test = field({{0, 2}, {1, 8}, {4, 256}, {12, 4}, {15, 2}, {17, 4}});
    m.Test |= uint64_t(r.Below(6) == 0) << 14;
    m.Test |= uint64_t(r.Below(4) != 0) << 16;
    m.Alpha = field({{0, 4}, {2, 4}, {4, 4}, {6, 4}, {32, 256}});
    m.Tex = static_cast<Texture>(r.Below(7));
    m.Tcc = r.Below(2);
    m.Tfx = r.Below(4);
    m.Tex1 = field({{0, 2}, {5, 2}, {6, 6}, {19, 4}, {32, 4096}});
    m.Clamp = field({{0, 4}, {2, 4}, {4, 64}, {14, 64}, {24, 64}, {34, 64}});
    m.Prim = m.Tex != NONE ? TME : 0;
    m.Prim |= r.Below(2) ? IIP : 0;
    m.Prim |= r.Below(4) == 0 ? FGE : 0;
    m.Prim |= r.Below(2) ? ABE : 0;
    m.Prim |= r.Below(3) == 0 ? FST : 0;
    m.Pabe = r.Below(4) == 0;
    m.ColClamp = r.Below(4) != 0;
    m.Fba = r.Below(4) == 0;
    m.Dthe = r.Below(3) == 0;
    if (r.Below(3) == 0) {
        m.Fbmsk = r.Next();
        m.Fbmsk &= r.Next();
    }
    m.ScanMsk = r.Below(5) == 0 ? r.Below(4) : 0;
    return m;
}

constexpr int kRandomMipModes = 24;

// A random mode over a mip-mapped texture whose level of detail mostly
// follows Q, with K and L where the vertices' Q cross the levels.
Mode RandomMipMode(Rng &r) {
    Mode m = RandomMode(r);
    if (m.Tex == NONE)
        m.Tex = CT32, m.Prim |= TME;
    const uint32_t lcm = r.Below(5) == 0;
    const uint32_t mxl = 1 + r.Below(6);
    const uint32_t mmag = r.Below(2);
    const uint32_t mmin = 2 + r.Below(4);
    const uint32_t l = r.Below(4);
    const int k16 = static_cast<int>(r.Below(97)) - 48;
    m.Tex1 = MipTex1(lcm, mxl, mmag, mmin, l, k16);
    return m;
}

struct TextureInfo {
    uint32_t Tbp, Tbw, Psm, Tw, Th, Cbp, Cpsm, Csa;
};

TextureInfo InfoOf(Texture t, Rng &r) {
    switch (t) {
    case CT32:
        return {kTexCt32, 1, PSMCT32, 6, 6, 0, 0, 0};
    case T8:
        return {kTexT8, 2, PSMT8, 7, 5, kClut32, PSMCT32, 0};
    case T4:
        return {kTexT4, 1, PSMT4, 5, 5, kClut16, PSMCT16, r.Below(2)};
    case CT16:
        return {kTexCt16, 1, PSMCT16, 4, 6, 0, 0, 0};
    case CT24:
        return {kTexCt24, 1, PSMCT24, 6, 6, 0, 0, 0};
    case T8H:
        return {kTexT8H, 1, PSMT8H, 5, 5, kClut32, PSMCT32, 0};
    default:
        return {0, 1, PSMCT32, 0, 0, 0, 0, 0};
    }
}

void UploadTextures(Rng &r) {
    auto fill = [&](uint32_t psm, uint32_t bp, uint32_t bw, uint32_t w, uint32_t h, uint32_t bits) {
        std::vector<uint8_t> bytes(size_t(w) * h * bits / 8);
        for (uint8_t &b : bytes)
            b = static_cast<uint8_t>(r.Next());
        UploadImage(psm, bp, bw, 0, 0, w, h, bytes.data(), static_cast<uint32_t>(bytes.size()));
    };
    fill(PSMCT32, kTexCt32, 1, 64, 64, 32);
    fill(PSMT8, kTexT8, 2, 128, 32, 8);
    fill(PSMT4, kTexT4, 1, 32, 32, 4);
    fill(PSMCT16, kTexCt16, 1, 16, 64, 16);
    fill(PSMCT24, kTexCt24, 1, 64, 64, 24);
    fill(PSMCT32, kTexT8H, 1, 32, 32, 32);
    fill(PSMCT32, kClut32, 1, 16, 16, 32);
    fill(PSMCT16, kClut16, 1, 16, 16, 16);
}

void FillBuffers(Rng &r, const Mode &m) {
    const PsmLayout &f = LayoutOf(m.FramePsm), &z = LayoutOf(m.ZPsm);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            uint32_t colour = r.Next();
            colour ^= r.Next() << 16;
            Memory().Write(f, 0, kSize / 64, x, y, colour);
            // Depths in the range the primitives draw, so that tests pass and fail.
            Memory().Write(z, kZPage * 32, kSize / 64, x, y, r.Next() >> (z.UnitBits == 16 ? 16 : 8));
        }
}

void Vertex(Writes &w, Rng &r, const Mode &m, const TextureInfo &t) {
    const uint32_t tw = 1u << t.Tw, th = 1u << t.Th;
    uint32_t c[4];
    for (uint32_t &k : c)
        k = r.Below(256);
    const float q = 0.25f + 1.75f * r.Unit();
    const float s = (-0.5f + 2.0f * r.Unit()) * q;
    const float tt = (-0.5f + 2.0f * r.Unit()) * q;
    uint64_t uv = r.Below(tw * 3) * 16;
    uv += r.Below(16);
    uint64_t v = r.Below(th * 3) * 16;
    v += r.Below(16);
    const uint64_t fog = r.Below(256);
    const uint32_t x = kOffset - 24 * 16 + r.Below((kSize + 48) * 16);
    const uint32_t y = kOffset - 24 * 16 + r.Below((kSize + 48) * 16);
    uint32_t z = 0;
    if (m.ZPsm == PSMZ16 || m.ZPsm == PSMZ16S) {
        z = r.Below(0x10000);
    } else {
        z = r.Next();
        z >>= r.Below(2) * 8;
    }
    w.Add(REG_RGBAQ, Rgbaq(c[0], c[1], c[2], c[3], q));
    w.Add(REG_ST, St(s, tt));
    w.Add(REG_UV, uv | v << 16);
    w.Add(REG_FOG, fog << 56);
    w.Add(REG_XYZ2, x | uint64_t(y) << 16 | uint64_t(z) << 32);
}

uint64_t Digest() {
    return MemoryDigest(kDigestBytes);
}

struct Drawn {
    uint64_t Digest;
    uint32_t Changed; // bytes of the frame and depth pages the primitives changed
};

// The scene's buffers, textures and the mode's registers.
TextureInfo SetUpCase(const Mode &m, Rng &r, uint64_t seed) {
    StartScene(kSize, kSize, kZPage);
    UploadTextures(r);
    FillBuffers(r, m);
    TextureInfo t = InfoOf(m.Tex, r);
    Writes w;
    w.Add(REG_FRAME_1, Frame(0, kSize / 64, m.FramePsm, m.Fbmsk));
    w.Add(REG_ZBUF_1, Zbuf(kZPage, m.ZPsm, m.ZNoWrite));
    w.Add(REG_XYOFFSET_1, kOffset | uint64_t(kOffset) << 32);
    w.Add(REG_SCISSOR_1, Scissor(3, kSize - 6, 2, kSize - 3));
    w.Add(REG_TEST_1, m.Test);
    w.Add(REG_ALPHA_1, m.Alpha);
    w.Add(REG_TEX1_1, m.Tex1);
    w.Add(REG_CLAMP_1, m.Clamp);
    w.Add(REG_TEXA, 0x30 | 1ull << 15 | 0xC0ull << 32);
    w.Add(REG_FOGCOL, 0x204080);
    w.Add(REG_PABE, m.Pabe);
    w.Add(REG_COLCLAMP, m.ColClamp);
    w.Add(REG_FBA_1, m.Fba);
    w.Add(REG_DTHE, m.Dthe);
    w.Add(REG_DIMX, 0x7F3A5C1E6B2D4390ull & 0x7777777777777777ull);
    w.Add(REG_SCANMSK, m.ScanMsk);
    // Mip-mapped: levels 1 to 6 at bases of their own, each of random
    // texels the size of level 0 (only the level's own corner is sampled).
    if (m.Tex != NONE && ((m.Tex1 >> 2) & 7) != 0) {
        Rng lr{seed * 0x2545F4914F6CDD1Dull + 3};
        const uint32_t psm = m.Tex == T8H ? PSMCT32 : t.Psm;
        const uint32_t bits = m.Tex == CT24 ? 24 : LayoutOf(psm).UnitBits;
        uint64_t tbp[2] = {0, 0};
        for (uint32_t level = 1; level <= 6; ++level) {
            const uint32_t bp = (256 + 4 * level) * 32;
            std::vector<uint8_t> bytes(size_t(1u << t.Tw) * (1u << t.Th) * bits / 8);
            for (uint8_t &b : bytes)
                b = static_cast<uint8_t>(lr.Next());
            UploadImage(psm, bp, t.Tbw, 0, 0, 1u << t.Tw, 1u << t.Th, bytes.data(),
                        static_cast<uint32_t>(bytes.size()));
            tbp[(level - 1) / 3] |= (uint64_t(bp) | uint64_t(t.Tbw) << 14) << (20 * ((level - 1) % 3));
        }
        w.Add(REG_MIPTBP1_1, tbp[0]);
        w.Add(REG_MIPTBP2_1, tbp[1]);
    }
    if (m.Tex != NONE)
        w.Add(REG_TEX0_1,
              Tex0(t.Tbp, t.Tbw, t.Psm, t.Tw, t.Th, m.Tcc, m.Tfx, t.Cbp, t.Cpsm, 0, t.Csa, t.Cbp ? 1 : 0));
    w.Send();
    return t;
}

uint32_t ChangedBytes(const std::vector<uint8_t> &before) {
    uint32_t changed = 0;
    for (uint32_t i = 0; i < kDigestBytes; ++i)
        changed += Memory().Bytes()[i] != before[i];
    return changed;
}

Drawn DrawCase(const Mode &m, uint64_t seed) {
    Rng r{seed * 0x9E3779B97F4A7C15ull + 1};
    const TextureInfo t = SetUpCase(m, r, seed);
    Writes w;
    const std::vector<uint8_t> before(Memory().Bytes(), Memory().Bytes() + kDigestBytes);
    for (int prim = 0; prim < 28; ++prim) {
        uint32_t kind = r.Below(20);
        uint32_t type = kind < 8    ? PRIM_TRISTRIP
                        : kind < 12 ? PRIM_TRIANGLE
                        : kind < 14 ? PRIM_TRIFAN
                        : kind < 17 ? PRIM_SPRITE
                        : kind < 19 ? PRIM_LINE
                                    : PRIM_POINT;
        uint32_t vertices = type == PRIM_TRISTRIP || type == PRIM_TRIFAN ? 3 + r.Below(8)
                            : type == PRIM_TRIANGLE                      ? 3 * (1 + r.Below(3))
                            : type == PRIM_POINT                         ? 1 + r.Below(4)
                                                                         : 2 * (1 + r.Below(3));
        w.Add(REG_PRIM, type | m.Prim);
        for (uint32_t i = 0; i < vertices; ++i)
            Vertex(w, r, m, t);
        w.Send();
    }
    return {Digest(), ChangedBytes(before)};
}

// Layers of triangle strips across the whole frame, as a game draws a
// road or a wall: bands of random heights whose vertices are jittered, so
// that spans run from one pixel to the frame's width over several pages,
// rows of one primitive come in pairs and alone, and depths pass and fail.
Drawn DrawLayers(const Mode &m, uint64_t seed) {
    Rng r{seed * 0xD1B54A32D192ED03ull + 7};
    const TextureInfo t = SetUpCase(m, r, seed);
    Writes w;
    const std::vector<uint8_t> before(Memory().Bytes(), Memory().Bytes() + kDigestBytes);
    for (int layer = 0; layer < 2; ++layer) {
        for (uint32_t top = 0; top < kSize;) {
            const uint32_t height = 1 + r.Below(40);
            w.Add(REG_PRIM, PRIM_TRISTRIP | m.Prim);
            for (uint32_t x = 0;;) {
                for (uint32_t k = 0; k < 2; ++k) {
                    Vertex(w, r, m, t);
                    // The position Vertex chose is replaced by the band's.
                    const uint64_t z = w.W.back().second >> 32;
                    const uint32_t jitter = r.Below(5 * 16);
                    const uint32_t px = kOffset - 8 * 16 + x * 16 + r.Below(16);
                    const uint32_t py = kOffset - 8 * 16 + (top + k * height) * 16 + jitter;
                    w.W.back().second = px | uint64_t(py) << 16 | z << 32;
                }
                if (x >= kSize + 16)
                    break;
                x += r.Below(3) == 0 ? 1 + r.Below(6) : 8 + r.Below(90);
            }
            w.Send();
            top += height;
        }
    }
    return {Digest(), ChangedBytes(before)};
}

constexpr int kRandomModes = 48;

// Recorded digests: the modes of kModes, the random ones, then kMoreModes.
const uint64_t kDigests[] = {
    0xdb7c2744d1bc2bb2ull,
    0x1c091b91518ecda0ull,
    0xe17b54785865fdb1ull,
    0x3158551ef74b02b3ull,
    0x97fa7ed774b8d779ull,
    0xaaf93a1dd467ccd8ull,
    0x1eaa6aa5326055e2ull,
    0xec63ba0fbe782317ull,
    0xd05fb23874c35d21ull,
    0x50c8e7dec6aea76cull,
    0xbb36cae517869e20ull,
    0xda414a824d62ab19ull,
    0x302b5139d8f29c16ull,
    0x8b1f65091deec29aull,
    0xfc919824484b6e87ull,
    0xf63cd09acc2a5fecull,
    0xe1aec2dc92b0dbdeull,
    0x3007a2895d860461ull,
    0x1530efa088b03473ull,
    0x1b1bb583e51ae00dull,
    0x1da8d5d2c922889bull,
    0x1fe2a3c6d1ea8195ull,
    0x05616c2a585dd8c4ull,
    0x83b40d3be8069e82ull,
    0xd7997b1e6508fb4bull,
    0x8f9ca7fcc3edaa70ull,
    0xd91fad666c5983b2ull,
    0x41dd877cac0710a1ull,
    0x0e4270a445ad7ba0ull,
    0xec16019cb924d1a1ull,
    0x7861aaaf3bfa17c3ull,
    0x4c21678e01cc60daull,
    0x003df1828e4b0ed5ull,
    0x79e89345ba907f8cull,
    0x45cc3c74a4254decull,
    0x6027ffa5716a94d2ull,
    0xe001d5ea2db2b10eull,
    0x40631babe231ad26ull,
    0x5d4d1d3331f5eaefull,
    0x2298939ed46f8bb1ull,
    0x4d5c72bb5ca0a302ull,
    0xd65f5d4bac63b2c8ull,
    0x547a92c58d4c00e4ull,
    0x9406c3274851473full,
    0x040a4db3b7aca045ull,
    0x8b53ac648c0ba797ull,
    0x5f93426c0957aa67ull,
    0xc7e8aaf8256a3026ull,
    0x8c15de30b5b973d5ull,
    0xf92be1d79f04ae6full,
    0x108fd32a603b7cb0ull,
    0x4855766c0380ad59ull,
    0xfecb3b85bc52a96eull,
    0x5af3fcb9876a9af0ull,
    0xb5dea7ba682c7579ull,
    0xa02cb520710164b0ull,
    0x35910ade8a9d8cbeull,
    0xa5d79f2216594e8full,
    0x90b9fc56f252ec6full,
    0x9331901997be2e57ull,
    0x99ffd31b008ba04dull,
    0xbb6d68a46caf9608ull,
    0x0876f1f7bf13be41ull,
    0xc0d6d19251cd527bull,
    0x7b0186b8a863951bull,
    0x211a41db132faa96ull,
    0x349db9819b23fe7full,
    0xbddf818efdd78185ull,
    0x58ae27a32fc48b58ull,
    0xd3c46ed282d4b0e2ull,
    0x6d3e6feef1778e36ull,
    0x6591fd04a1ee8b17ull,
    0xe879d5d0a083effaull,
    0x01e8e607661acda1ull,
    0x5ea5b120c497610aull,
    0x23bd46f87d737ab1ull,
    0x7d9876e97e5c07c7ull,
    0x7fbb391948923f2eull,
    0xe49c6b67f8bb21d9ull,
    0x0768800c2aa2f49cull,
    0x2280e283169dbb1dull,
    // The later table.
    0x5aeee210894d5953ull,
    0x0bea7aa4a19f5bceull,
    0x18cc760f9721f87cull,
    0x74472909c1648352ull,
    // Untextured modes.
    0x14858adfd02eab98ull,
    0xd20850b0cb86c12aull,
    0x7a54ac2b24257deaull,
    0xe84e505bf8197e46ull,
    0xcc8212e85af726afull,
    0x7d002c437177a36dull,
    0x7dde2871e9463590ull,
    0xc2a9e68eff15cf9aull,
    0xa3b11e69b5fa655aull,
    0x1077b1df8ccdefcaull,
    0xcce547c86c68a20eull,
    0x0ffa84f17011fc31ull,
    0xd97b4eb86096dac7ull,
    0xe5b0e188cac0b131ull,
    // Textured alpha tests, depth only tested.
    0x24caac7198676178ull,
    0xad65f95d5cb176ecull,
    0xc28bbf197308cd84ull,
    0x7866f63693e165d3ull,
    0x6477f59c4bda5efeull,
    0xc7658e77e518f345ull,
    // Textured alpha tests whose passing pixels write depth.
    0xce7f2cd60de1f8f8ull,
    0x3f0b6646aab636a1ull,
    0x5d04c4e5605138e2ull,
    0x67d4b17f3e86c59cull,
    0x8de0b966e3770011ull,
    0x7d636d9449683c45ull,
    0x112caa27f75fab24ull,
    0x233af8aeff464fc7ull,
    0x73be59a16a490aacull,
    0xcd8b2ead53ad3064ull,
    0x88abd3a367c2aaa9ull,
    // Mip-mapped levels of detail: the table, then random modes.
    0x7443a4b5abb263a9ull,
    0x415a680609867c14ull,
    0xa8fedc666a5b1e9aull,
    0xa0f644cf3e6c58a6ull,
    0xefe4e9cf0b823c1cull,
    0x4b851dd00788fbbfull,
    0x6bc33e9a9861910dull,
    0x6669033772af59cbull,
    0xe2959eab7ee4d57bull,
    0xd0a401096890e11aull,
    0x1ae274010881bd22ull,
    0x15dd2ee70c0790cbull,
    0x7fec309d856d17b8ull,
    0x67b711426e344f30ull,
    0x95a3517442a3672dull,
    0x1e69c29a71dc0ae7ull,
    0x42f99f5590df46fdull,
    0x71e2a617e69f5468ull,
    0x9d8d231827b4d0eeull,
    0x7c2985b6d605dec0ull,
    0x09477f28bc079689ull,
    0x1ee1e0c95da923dfull,
    0x4cd712261688c3edull,
    0xc1be8a9f49e052feull,
    0x7babe52a5ac7dbd3ull,
    0x15f1272752213499ull,
    0xfe9bd58969a4915eull,
    0xa60bb02409231298ull,
    0x20368f8c6b0312b1ull,
    0x1515176396e87ed2ull,
    0xeabfd38ebec445e3ull,
    0xcc5e821ef5504ccfull,
    0x3e33c52a4407a080ull,
    0x1ebc4e2b71d8e2f1ull,
    0x0830fa4c0268a442ull,
    0xcb60ddb6f80c82ddull,
    0x832e4599d8f6e599ull,
    0x312a32cac6a4d27full,
    0x08a3f5fb266160daull,
    0x1105593436211b84ull,
    0xc0a234a73fb812f9ull,
    0xe2cdcbec245e9895ull,
};

TEST(GsDigest, EveryModeDrawsTheRecordedPixels) {
    constexpr int kTable = static_cast<int>(sizeof(kModes) / sizeof(kModes[0]));
    std::vector<uint64_t> got;
    for (int i = 0; i < kTable; ++i) {
        Drawn d = DrawCase(kModes[i], static_cast<uint64_t>(i));
        // Every mode of the table draws: the scene is not empty.
        EXPECT_GT(d.Changed, 2000u) << "case " << i << " of the table";
        got.push_back(d.Digest);
    }
    Rng modes{0x5EEDBA5Eull};
    for (int i = 0; i < kRandomModes; ++i) {
        Mode m = RandomMode(modes);
        got.push_back(DrawCase(m, static_cast<uint64_t>(kTable + i)).Digest);
    }
    constexpr int kMore = static_cast<int>(sizeof(kMoreModes) / sizeof(kMoreModes[0]));
    for (int i = 0; i < kMore; ++i) {
        Drawn d = DrawCase(kMoreModes[i], static_cast<uint64_t>(1000 + i));
        EXPECT_GT(d.Changed, 2000u) << "case " << i << " of the later table";
        got.push_back(d.Digest);
    }
    constexpr int kMip = static_cast<int>(sizeof(kMipModes) / sizeof(kMipModes[0]));
    for (int i = 0; i < kMip; ++i) {
        Drawn d = DrawCase(kMipModes[i], static_cast<uint64_t>(2000 + i));
        EXPECT_GT(d.Changed, 2000u) << "case " << i << " of the mip-mapped table";
        got.push_back(d.Digest);
    }
    Rng mipModes{0x3A9D0C11ull};
    for (int i = 0; i < kRandomMipModes; ++i) {
        Mode m = RandomMipMode(mipModes);
        got.push_back(DrawCase(m, static_cast<uint64_t>(3000 + i)).Digest);
    }
    const size_t later = got.size() - size_t(kMip + kRandomMipModes);
    CheckDigests(got, kDigests, sizeof(kDigests) / sizeof(kDigests[0]), [&](size_t i) -> std::string {
        if (i < size_t(kTable))
            return " of the table";
        if (i < size_t(kTable + kRandomModes))
            return " (random mode)";
        return i < later ? " of the later table" : " (mip-mapped)";
    });
}

// Recorded digests of the layers of strips: the modes of kModes, then kMoreModes.
const uint64_t kLayerDigests[] = {
    0x6f884008a7f2a0d5ull, 0xb9c6edd742cf3810ull, 0xc87d38425774a192ull, 0x6467bf7ff37e765full,
    0xdf66255e7d511949ull, 0xd8c8f71c86a471f7ull, 0xcfc225798c05c4bbull, 0xbf6e071b3f792092ull,
    0x3e8761bbab7b943dull, 0x63981797b30b5df4ull, 0xbca4712c659e93e7ull, 0xf0bd4cafc869feceull,
    0xde292f43f1770c7dull, 0x9a13d2bf5992c30full, 0x30f4118cf98f7168ull, 0x940535e40325b76bull,
    0x249ccbdb43a1fb49ull, 0x6149ea884c8a9bcaull, 0x1f69e00fb7f3cf0cull, 0x1ed0212dfbf1de5cull,
    0x4c629822eb848ed8ull, 0xd53f0dfb8d612cdcull, 0xe1a5b1977ecc63c0ull, 0x051999705bde7498ull,
    0x58852a4e2d75e0e2ull, 0xa6d62cc5ab86bcb4ull, 0x27d4ff6369f525ddull, 0x679a720c0cb95d53ull,
    0xc50e33672361a807ull, 0x5b6dcac1325149b7ull, 0xfb3009b24aeeceafull, 0xf35b7ff92cca7dbbull,
    0x40cbed408ddabcb1ull, 0xcc2deb2407675c9bull, 0xb19bf6cddc39ba2aull, 0x273320aa6c5f1f7dull,
    0x09eaed7c0660f9a7ull, 0x1c9290ad4fae69bfull, 0x44dac3259edf1210ull, 0x7360223b3cdcf8d5ull,
    0xbd3cf36aca926864ull, 0x1378a9feb1f9dda3ull, 0x91c3edfaf30a33d0ull, 0x036fb710208403acull,
    0xcd658fedbe1ea73dull, 0xabdc3cc6c7f662efull, 0x48a1493dbcc882c4ull, 0xc6eeff42bb11dfdcull,
    0xc0ad7450e4775dfeull, 0x77aa849a9e841168ull, 0xba875701052d3fabull, 0x71dd64162d4baa8cull,
    0x9052de78a3ba991dull, 0x6198626ffbee93abull, 0x30d97c2985a32122ull, 0xbf92df7b442f252full,
    0x41525bade8b73959ull, 0xae869d4319163a06ull, 0xcdb7cd2f80a4ce05ull, 0xa103b2065de718fdull,
    0x04ac71ccf7f8a6f4ull, 0xbdcbce165a964a51ull, 0xdc5db59aa8250ee7ull, 0x831232ef35f47c9cull,
    0xeb6befba9d1f7895ull, 0x7b2260e00c01b4ebull, 0x192f34c460b591b0ull, 0xa644aa65a7e8be17ull,
};

TEST(GsDigest, LayersOfStripsDrawTheRecordedPixels) {
    std::vector<const Mode *> modes;
    for (const Mode &m : kModes)
        modes.push_back(&m);
    for (const Mode &m : kMoreModes)
        modes.push_back(&m);
    std::vector<uint64_t> got;
    for (size_t i = 0; i < modes.size(); ++i) {
        Drawn d = DrawLayers(*modes[i], i);
        EXPECT_GT(d.Changed, 8000u) << "mode " << i;
        got.push_back(d.Digest);
    }
    CheckDigests(got, kLayerDigests, sizeof(kLayerDigests) / sizeof(kLayerDigests[0]));
}

// The digest sees single pixels: one changed pixel changes it.
TEST(GsDigest, OneChangedPixelChangesTheDigest) {
    const uint64_t before = DrawCase(kModes[0], 0).Digest;
    Memory().Write(LayoutOf(PSMCT32), 0, kSize / 64, 77, 91,
                   Memory().Read(LayoutOf(PSMCT32), 0, kSize / 64, 77, 91) ^ 1);
    EXPECT_NE(Digest(), before);
}

// Textured drawing into 16-bit frames with the depth neither tested nor
// written (the environment map's compose): each filter and wrap mode, UV
// and STQ, texture formats and functions, blend equations, PABE, FBA, no
// clamp, frame masks, flat and Gouraud; then dither, alpha tests and the
// highlight functions, and random modes of the same frames and depth.
const Mode kHalfFrameModes[] = {
    {PSMCT16, PSMZ16, true, kZAlways, kUsualBlend, CT16, 1, 0, kBilinear | kLcm, 0, TME | ABE, 0, 1, 0, 0, 0,
     0},
    {PSMCT16, PSMZ16, true, kZAlways, kUsualBlend, CT16, 1, 0, kLcm, 0, TME | ABE, 0, 1, 0, 0, 0, 0},
    {PSMCT16, PSMZ24, true, kZAlways, kUsualBlend, CT16, 1, 0, kBilinear | kLcm, ClampBits(1, 1, 0, 0, 0, 0),
     TME | ABE | FST, 0, 1, 0, 0, 0, 0},
    {PSMCT16, PSMZ16, true, kZAlways, 0, CT32, 0, 1, kLcm, ClampBits(3, 3, 0x1F, 0x20, 0x0F, 0x10), TME, 0, 1,
     0, 0, 0, 0},
    {PSMCT16, PSMZ16, true, kZAlways, 1 | 0 << 2 | 2 << 4 | 0 << 6 | 0x60ull << 32, T8, 1, 0,
     kBilinear | kLcm, ClampBits(2, 2, 5, 100, 3, 20), IIP | TME | ABE, 0, 0, 0, 0, 0, 0},
    {PSMCT16S, PSMZ16S, true, kZAlways, kUsualBlend, CT24, 1, 0, kBilinear | kLcm, 0, IIP | TME | ABE, 1, 1,
     1, 0, 0, 0},
    {PSMCT16, PSMZ16, true, kZAlways, kUsualBlend, T4, 1, 0, kBilinear | kLcm, 0, TME | ABE | FST, 0, 1, 0, 0,
     0x80F800F8u, 0},
    {PSMCT16S, PSMZ16, true, kZAlways, 0 | 2 << 2 | 2 << 4 | 1 << 6 | 0x80ull << 32, T8H, 1, 0, kLcm, 0,
     IIP | TME | ABE, 0, 0, 0, 0, 0x00070007u, 0},
    {PSMCT16, PSMZ32, true, 0, 0 | 1 << 2 | 1 << 4 | 1 << 6, CT16, 0, 0, kBilinear | kLcm, 0, IIP | TME | ABE,
     0, 1, 0, 0, 0, 0},
    {PSMCT16, PSMZ16, true, kZAlways, 2 | 1 << 2 | 0 << 4 | 0 << 6, CT32, 1, 1, kBilinear | kLcm, 0,
     TME | ABE | FST, 1, 0, 1, 0, 0, 0},
    {PSMCT16, PSMZ16, true, kZAlways, kUsualBlend, T8, 1, 0, kBilinear | kLcm, 0, TME | ABE, 0, 1, 0, 0, 0,
     3},
    // The general path's cases: dither, an alpha test, highlight.
    {PSMCT16, PSMZ16, true, kZAlways, kUsualBlend, CT16, 1, 0, kBilinear | kLcm, 0, TME | ABE, 0, 1, 0, 1, 0,
     0},
    {PSMCT16, PSMZ16, true, kZAlways | 1 | 5 << 1 | 0x40 << 4, kUsualBlend, CT32, 1, 0, kLcm, 0, TME | ABE, 0,
     1, 0, 0, 0, 0},
    {PSMCT16S, PSMZ16, true, kZAlways, kUsualBlend, T8, 1, 2, kBilinear | kLcm, 0, IIP | TME | ABE, 0, 1, 0,
     0, 0, 0},
    // The usual blend of modulated texels with FBA: Gouraud; flat under a frame mask.
    {PSMCT16, PSMZ16, true, kZAlways, kUsualBlend, CT32, 1, 0, kBilinear | kLcm, 0, IIP | TME | ABE, 0, 1, 1,
     0, 0, 0},
    {PSMCT16S, PSMZ16, true, kZAlways, kUsualBlend, CT16, 1, 0, kBilinear | kLcm, 0, TME | ABE, 0, 1, 1, 0,
     0x0000F800u, 0},
};

constexpr int kHalfFrameRandomModes = 24;

const uint64_t kHalfFrameDigests[] = {
    0x27ee8efc66ef78acull, 0xa6bb148f3e5c3334ull, 0x9efc22f66ef65016ull, 0xa3e14cf50de4221dull,
    0xe4efc486b4681da2ull, 0x8977b0592f3073a2ull, 0x008a70e10b7ea9e6ull, 0x45fb32742b779a40ull,
    0x3a3bfb04b5af1b76ull, 0xa78df3904ec9d420ull, 0xa13e1bbe068740e5ull, 0x1247b6d7634ee676ull,
    0xfc65203066aa8faeull, 0x7215ba3aa1ed069cull, 0x26e5c7223e8e9c28ull, 0xa28bed424d6ce2caull,
    0xe72a2882ce4ffff9ull, 0x47a39b475f009b57ull, 0x6ec125a5058e9f8aull, 0x76b7ce5b7a765a02ull,
    0x69206a5f63d4684cull, 0x463ca3271dabc691ull, 0x5a8435977ecc83ceull, 0x69cc51cc04dffbedull,
    0x85a4f4dbb3923a91ull, 0xe27aa29416328787ull, 0x6a2dbe62882c5bf9ull, 0x17639278969b65bcull,
    0xdf61dbf8c75616e5ull, 0xda660cf46acbc0efull, 0xa8a8852929889106ull, 0x390f01ea7e18b1abull,
    0x7273edd9903f92ccull, 0x167cd32da072caacull, 0x3cb114da8ff7d156ull, 0x77bc5c7e8017f270ull,
    0x05811e7533a682dfull, 0x1ae0a4c4e41477ecull, 0x0a6ad4418125fab6ull, 0xe962e96855650cc9ull,
};

TEST(GsDigest, SixteenBitFramesWithoutDepthDrawTheRecordedPixels) {
    std::vector<uint64_t> got;
    constexpr int kTable = static_cast<int>(sizeof(kHalfFrameModes) / sizeof(kHalfFrameModes[0]));
    for (int i = 0; i < kTable; ++i) {
        Drawn d = DrawCase(kHalfFrameModes[i], static_cast<uint64_t>(2000 + i));
        EXPECT_GT(d.Changed, 2000u) << "case " << i;
        got.push_back(d.Digest);
    }
    Rng modes{0x16B17F4A3Eull};
    for (int i = 0; i < kHalfFrameRandomModes; ++i) {
        Mode m = RandomMode(modes);
        m.FramePsm = i % 2 ? PSMCT16S : PSMCT16;
        m.Test = (m.Test & 0xFFFF) | (i % 5 == 4 ? 0 : kZAlways);
        m.ZNoWrite = true;
        m.Dthe = i % 4 == 3 ? m.Dthe : 0;
        got.push_back(DrawCase(m, static_cast<uint64_t>(2100 + i)).Digest);
    }
    CheckDigests(got, kHalfFrameDigests, sizeof(kHalfFrameDigests) / sizeof(kHalfFrameDigests[0]),
                 [&](size_t i) -> std::string { return i < size_t(kTable) ? "" : " (random mode)"; });
}

// Textured alpha tests whose passing pixels write depth and whose failing
// ones keep everything: decal and modulated, both filters, flat and
// Gouraud, UV, clamps and region repeats, each depth format and test (none
// too), blends with PABE, FBA and no clamp, a frame mask, a test that never
// passes (nothing changes); then the other things failing pixels may write.
const Mode kAlphaDepthModes[] = {
    {PSMCT32, PSMZ32, false, kZGequal | 1 | 6 << 1 | 0x60 << 4, 0, CT32, 1, 1, kBilinear | kLcm, 0, TME, 0, 1,
     0, 0, 0, 0},
    {PSMCT32, PSMZ16S, false, kZGreater | 1 | 2 << 1 | 0x90 << 4, kUsualBlend, T8, 1, 0, kLcm, 0,
     IIP | TME | ABE, 0, 1, 0, 0, 0x00F0F00F, 0},
    {PSMCT32, PSMZ24, false, kZGequal | 1 | 7 << 1 | 0x80 << 4, 1 | 0 << 2 | 2 << 4 | 2 << 6 | 0x80ull << 32,
     CT16, 1, 0, kBilinear | kLcm, ClampBits(1, 1, 0, 0, 0, 0), IIP | TME | ABE | FST, 1, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal | 1 | 0 << 1, kUsualBlend, T8, 1, 0, kBilinear | kLcm, 0,
     IIP | TME | ABE, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal | 1 | 3 << 1 | 0x70 << 4, kUsualBlend, T4, 1, 0, kBilinear | kLcm,
     ClampBits(3, 3, 0x1C, 0x02, 0x0F, 0x10), IIP | TME | ABE, 0, 0, 1, 0, 0, 0},
    {PSMCT32, PSMZ32, false, 2 << 17 | 1 | 5 << 1 | 0x20 << 4, kUsualBlend, T8H, 1, 0, kLcm, 0,
     IIP | TME | ABE, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ16, false, kZGequal | 1 | 5 << 1 | 0x18 << 4, 0, CT24, 1, 0, kBilinear | kLcm, 0, IIP | TME,
     0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGequal | 1 | 5 << 1 | 0x40 << 4, 0 | 2 << 2 | 1 << 4 | 1 << 6, T8, 0, 1,
     kBilinear | kLcm, ClampBits(2, 2, 5, 40, 3, 50), TME | ABE, 0, 1, 0, 0, 0, 0},
    // Failing pixels that write the frame only, depth only, or RGB only.
    {PSMCT32, PSMZ32, false, kZGequal | 1 | 6 << 1 | 0x60 << 4 | 1 << 12, kUsualBlend, CT32, 1, 0,
     kBilinear | kLcm, 0, IIP | TME | ABE, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ24, false, kZGreater | 1 | 6 << 1 | 0x50 << 4 | 2 << 12, 0, CT32, 1, 1, kLcm, 0, TME, 0, 1,
     1, 0, 0, 0},
    {PSMCT32, PSMZ16, false, kZGequal | 1 | 5 << 1 | 0x40 << 4 | 3 << 12, kUsualBlend, T8, 1, 0,
     kBilinear | kLcm, 0, IIP | TME | ABE, 0, 1, 0, 0, 0x0000FF00, 0},
    {PSMCT32, PSMZ24, false, kZAlways | 1 | 6 << 1 | 0x60 << 4 | 2 << 12, kUsualBlend, CT32, 1, 0,
     kBilinear | kLcm, ClampBits(1, 1, 0, 0, 0, 0), IIP | TME | ABE | FST, 0, 1, 0, 0, 0, 0},
    {PSMCT32, PSMZ32, false, kZAlways | 1 | 6 << 1 | 0x60 << 4 | 1 << 12, 0, CT32, 1, 1, kBilinear | kLcm, 0,
     TME, 0, 1, 0, 0, 0, 0},
};

const uint64_t kAlphaDepthDigests[] = {
    0x67e5cd58bc272828ull, 0xdffb0ad870e9e2dbull, 0x06e622dc63228557ull, 0x9082115bca569afbull,
    0xee0046ec2186c9abull, 0x5c8c39ae82ad31c6ull, 0xbf473b6486af4ad4ull, 0x071b8b6ec648a708ull,
    0xf2f064309b4070e9ull, 0x4587d0506f2e8f97ull, 0xbccd2c046ce4aee4ull, 0x2752d2f6a2d017b2ull,
    0x2b4c3b70ed50f5adull,
};

TEST(GsDigest, AlphaTestsWritingDepthDrawTheRecordedPixels) {
    constexpr int kCount = static_cast<int>(sizeof(kAlphaDepthModes) / sizeof(kAlphaDepthModes[0]));
    std::vector<uint64_t> got;
    for (int i = 0; i < kCount; ++i) {
        const Drawn d = DrawCase(kAlphaDepthModes[i], static_cast<uint64_t>(4000 + i));
        // A test that never passes keeps every pixel.
        if ((kAlphaDepthModes[i].Test >> 1 & 7) == 0)
            EXPECT_EQ(d.Changed, 0u) << "case " << i;
        else
            EXPECT_GT(d.Changed, 2000u) << "case " << i;
        got.push_back(d.Digest);
    }
    CheckDigests(got, kAlphaDepthDigests, sizeof(kAlphaDepthDigests) / sizeof(kAlphaDepthDigests[0]));
}

} // namespace
