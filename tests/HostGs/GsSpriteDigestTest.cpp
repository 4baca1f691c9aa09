// Sprites over whole buffers, the way full-screen passes draw them: columns
// or pages of sprites whose texels step by whole or fixed amounts per pixel,
// reading a buffer just drawn under another format (32-bit pages as 8- and
// 4-bit indexes through 16- and 32-bit CLUTs, depth buffers as colours or
// indexes, 16-bit views), nearest and bilinear, with frame masks that leave
// one channel, the blends and alpha tests such passes use, odd sizes,
// scissor edges, and sprites whose texture is the frame they draw into.
// The frame, depth and source pages are digested after each case and
// compared with the digests recorded from the general pixel path.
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

constexpr uint32_t kSize = 128;    // frame, depth and source are kSize x kSize
constexpr uint32_t kZPage = 32;    // depth buffer; frame at page 0
constexpr uint32_t kSrcPage = 64;  // the buffer passes re-read
constexpr uint32_t kClutPage = 96; // CLUTs: 32-bit at its first block, 16-bit at the next
constexpr uint32_t kDigestPages = 97;

// Where a texture lies.
enum Source { SRC_BUFFER, SRC_FRAME, SRC_DEPTH, SRC_FRAME_OFF };
// How the sprites cover the target: columns of Width pixels over the area
// (texels stepping by Step/16 per pixel from a start of Start/16), or
// random rectangles with random coordinates.
enum Layout { COLUMNS, RANDOM };

constexpr uint32_t FST = 256, ABE = 64, IIP = 8, FGE = 32;
constexpr uint32_t UNTEXTURED = 1u << 16; // a case bit: no TME
constexpr uint64_t kNearest = 1, kBilinear = 1 | 1 << 5 | 1 << 6;

struct Case {
    uint32_t FramePsm, Fbmsk;
    uint32_t ZPsm;
    uint64_t Test, Alpha;
    uint32_t Pabe, ColClamp, Fba, Dthe, ScanMsk;
    Source Src;
    uint32_t SrcPsm;             // the format the source is filled as
    uint32_t TexPsm, Tbw;        // read as
    uint32_t Tw, Th;             // log2 sizes
    uint32_t Tcc, Tfx;           //
    uint64_t Tex1, Clamp;        //
    uint32_t Clut, Csa;          // 0 none, 32 or 16 bit
    uint64_t Texa;               //
    uint32_t Prim;               // FST, ABE... (sprite and TME are added)
    uint32_t Rgba;               // vertex colour
    uint32_t Z;                  // vertex depth
    Layout Geometry;             //
    int Width, Step, Start;      // COLUMNS: pixels per sprite, 1/16 texel steps and start
    int ShiftX, ShiftY;          // COLUMNS: texels start this many pixels left / above the pixels
    uint32_t Sc[4];              // scissor x0 x1 y0 y1
    int Rows;                    // COLUMNS: sprite height in pixels (0: the whole area)
    uint32_t SrcMask = 0;        // SRC_BUFFER: bits kept of the source's values (0: all)
    uint32_t FramePage = 0;      // where the frame lies
    uint32_t SrcPage = kSrcPage; // SRC_BUFFER: where the source lies
    uint32_t ClutRgb = 0;        // the colour bytes of every 32-bit CLUT entry (0: random)
    int StartV = -1;             // COLUMNS: the texels' start down, if not Start
};

constexpr uint64_t Test(uint32_t ate, uint32_t atst, uint32_t aref, uint32_t afail, uint32_t zte,
                        uint32_t ztst) {
    return ate | atst << 1 | aref << 4 | afail << 12 | uint64_t(zte) << 16 | uint64_t(ztst) << 17;
}
constexpr uint64_t Blend(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t fix = 0) {
    return a | b << 2 | c << 4 | d << 6 | uint64_t(fix) << 32;
}
constexpr uint64_t ClampBits(uint32_t wms, uint32_t wmt, uint32_t minu = 0, uint32_t maxu = 0,
                             uint32_t minv = 0, uint32_t maxv = 0) {
    return wms | wmt << 2 | uint64_t(minu) << 4 | uint64_t(maxu) << 14 | uint64_t(minv) << 24 |
           uint64_t(maxv) << 34;
}

constexpr uint64_t kAlways = Test(0, 0, 0, 0, 1, 1), kNeverFrame = Test(1, 0, 0, 1, 1, 1);
constexpr uint64_t kTexa = 0x80ull << 32, kTexaAem = 0x30 | 1ull << 15 | 0xC0ull << 32;
constexpr uint64_t kClamp = ClampBits(1, 1);

// clang-format off
const Case kCases[] = {
    // A 32-bit copy writing only alpha, depth-tested GEQUAL against a 24-bit buffer.
    {PSMCT32, 0x00FFFFFF, PSMZ24, Test(0, 0, 0, 0, 1, 2), 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7,
     1, 1, kNearest, kClamp, 0, 0, kTexa, FST, 0x80808080, 0x800000, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127}, 0},
    // Depth read as 16-bit into a 16-bit view of the frame under a mask, half a column along.
    {PSMCT16, 0x3FFF, PSMZ24, kNeverFrame, 0, 0, 1, 0, 0, 0, SRC_DEPTH, PSMZ24, PSMZ16, 2, 7, 7, 1, 1, kNearest,
     kClamp, 0, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 8, 16, 8, 8, 0, {0, 127, 0, 127}, 0},
    {PSMCT16S, 0x80F800F8, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT16, PSMCT16, 2, 7, 7, 0, 1,
     kNearest, kClamp, 0, 0, kTexaAem, FST, 0x40302010, 0, COLUMNS, 16, 16, 8, 0, 0, {0, 127, 0, 127}, 0},
    // The 8-bit high byte of the frame through a 32-bit CLUT: alpha only, modulated.
    {PSMCT32, 0, PSMZ24, Test(1, 0, 0, 1, 1, 1), Blend(0, 0, 0, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT8H, 2,
     7, 7, 1, 0, kNearest, kClamp, 32, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 32, 16, 0, 0, 0, {0, 127, 0, 127}, 0},
    // ... bilinear at two texels a pixel into a 24-bit frame, blended by FIX.
    {PSMCT24, 0, PSMZ24, kAlways, Blend(0, 1, 2, 1, 128), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT8H, 2, 7, 7, 1, 1,
     kBilinear, kClamp, 32, 0, kTexa, FST | ABE | IIP, 0x80808080, 0, COLUMNS, 16, 32, 8, 0, 0, {0, 63, 0, 63}, 16},
    // A speed smear: bilinear at under half a texel a pixel, modulated, blended by source alpha.
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 1, 0, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 1, 6, 6, 1, 0,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x14828282, 0, COLUMNS, 33, 7, 0, -3, -5, {0, 127, 0, 127}, 0},
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 1, 0, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 1, 6, 6, 1, 0,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x14828282, 0, COLUMNS, 17, 8, 1, 2, 3, {0, 127, 0, 127}, 0},
    // Shrinking by two, blended half in, FBA; growing back by two with destination alpha.
    {PSMCT32, 0, PSMZ24, kNeverFrame, Blend(0, 2, 2, 1, 64), 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1,
     1, kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 16, 32, 0, 0, 0, {0, 63, 0, 63}, 0},
    {PSMCT32, 0, PSMZ24, kNeverFrame, Blend(0, 1, 1, 1), 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 32, 8, 0, 0, 0, {0, 127, 0, 127}, 0},
    // Channel copies inside the frame: its own page as 8-bit indexes picking one byte (region
    // repeat), written into alpha only, red or all of it.
    {PSMCT32, 0x00FFFFFF, PSMZ24, kAlways, Blend(0, 2, 2, 2, 128), 0, 1, 0, 0, 0, SRC_FRAME, PSMCT32, PSMT8, 2, 10,
     10, 1, 1, kNearest, ClampBits(3, 0, 0xF7, 0), 32, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 16, 16, 8, 0, 0,
     {0, 127, 0, 127}, 2},
    {PSMCT32, 0x00FFFFFF, PSMZ24, kAlways, Blend(0, 2, 2, 2, 128), 0, 1, 0, 0, 0, SRC_FRAME, PSMCT32, PSMT8, 2, 10,
     10, 1, 1, kNearest, ClampBits(3, 0, 0xF7, 8), 32, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 8, 16, 4, 0, 0,
     {0, 127, 0, 127}, 2},
    {PSMCT32, 0xFFFFFF00, PSMZ24, kAlways, Blend(0, 2, 2, 2, 100), 0, 1, 0, 0, 0, SRC_FRAME, PSMCT32, PSMT8, 2, 10,
     10, 1, 1, kNearest, ClampBits(3, 0, 0xF7, 0), 32, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 16, 16, 8, 0, 0,
     {0, 127, 0, 127}, 2},
    {PSMCT32, 0, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_FRAME, PSMCT32, PSMT8, 2, 10, 10, 1, 1, kNearest,
     ClampBits(3, 0, 0xF7, 8), 32, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 16, 16, 8, 0, 0, {0, 127, 0, 127}, 2},
    // The frame copied onto itself a few pixels along: rows read what rows above wrote.
    {PSMCT32, 0, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_FRAME, PSMCT32, PSMCT32, 2, 7, 7, 1, 1, kNearest, kClamp, 0,
     0, kTexa, FST, 0x80808080, 0, COLUMNS, 32, 16, 8, 3, 2, {0, 127, 0, 127}, 0},
    {PSMCT32, 0x00FFFFFF, PSMZ24, kAlways, Blend(0, 1, 0, 1), 0, 1, 0, 0, 0, SRC_FRAME, PSMCT32, PSMT8H, 2, 7, 7, 1,
     0, kBilinear, kClamp, 32, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 32, 16, 0, 1, 1, {0, 127, 0, 127}, 0},
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 1, 0, 1), 0, 1, 0, 0, 0, SRC_FRAME_OFF, PSMCT32, PSMCT32, 2, 7, 7, 1, 0,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x40808080, 0, COLUMNS, 32, 8, 0, 0, 0, {0, 127, 0, 127}, 0},
    // 4-bit halves of the high byte, and 4-bit indexes over 32-bit words, through 16-bit CLUTs.
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 1, 0, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT4HL, 2, 7, 7, 1, 0,
     kNearest, kClamp, 16, 3, kTexaAem, FST | ABE, 0x80808080, 0, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT32, 0, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT4HH, 2, 7, 7, 0, 1, kBilinear, kClamp,
     16, 1, kTexaAem, FST, 0x33808080, 0, COLUMNS, 16, 24, 4, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT32, 0xF0F0F0F0, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT4, 2, 7, 7, 1, 1, kNearest,
     kClamp, 32, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127}, 0},
    // Depth buffers as 8-bit indexes and as colours.
    {PSMCT32, 0x00FFFFFF, PSMZ24, Test(0, 0, 0, 0, 1, 2), 0, 0, 1, 0, 0, 0, SRC_DEPTH, PSMZ24, PSMT8, 2, 7, 7, 1,
     0, kNearest, kClamp, 32, 0, kTexa, FST, 0x80808080, 0x800000, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT32, 0, PSMZ32, kAlways, Blend(0, 1, 0, 1), 0, 1, 0, 0, 0, SRC_DEPTH, PSMZ32, PSMT8, 2, 7, 7, 1, 0,
     kBilinear, kClamp, 16, 0, kTexaAem, FST | ABE, 0x80808080, 0, COLUMNS, 32, 12, 0, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT32, 0, PSMZ32, kAlways, 0, 0, 1, 0, 0, 0, SRC_DEPTH, PSMZ32, PSMZ32, 2, 7, 7, 1, 1, kNearest, kClamp, 0,
     0, kTexa, FST, 0x80808080, 0, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT32, 0, PSMZ24, kAlways, Blend(1, 0, 2, 2, 0x50), 0, 0, 0, 0, 0, SRC_DEPTH, PSMZ24, PSMZ24, 2, 7, 7, 1, 0,
     kBilinear, kClamp, 0, 0, kTexaAem, FST | ABE, 0x80808080, 0, COLUMNS, 32, 16, 0, 0, 0, {0, 127, 0, 127}, 0},
    // 24- and 16-bit textures, other equations, PABE, no colour clamp, a 16-bit frame with dither.
    {PSMCT32, 0, PSMZ24, kAlways, Blend(2, 1, 0, 0), 1, 0, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMCT24, 2, 7, 7, 1, 0,
     kNearest, kClamp, 0, 0, kTexaAem, FST | ABE, 0x80908070, 0, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT32, 0, PSMZ24, kAlways, Blend(1, 2, 1, 0), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT16, PSMCT16, 2, 7, 7, 1, 0,
     kBilinear, kClamp, 0, 0, kTexaAem, FST | ABE, 0x80FF4020, 0, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT16, 0, PSMZ24, kAlways, Blend(0, 1, 0, 1), 0, 1, 0, 1, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 0,
     kNearest, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127}, 0},
    // Alpha tests with each failure action; SCANMSK.
    {PSMCT32, 0, PSMZ24, Test(1, 5, 0x40, 0, 1, 1), Blend(0, 1, 0, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT8H,
     2, 7, 7, 1, 0, kNearest, kClamp, 32, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT32, 0, PSMZ24, Test(1, 2, 0x60, 1, 1, 1), 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1,
     kBilinear, kClamp, 0, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 32, 12, 8, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT32, 0, PSMZ24, Test(1, 7, 0x30, 2, 1, 1), 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT8H, 2, 7, 7, 1, 1,
     kNearest, kClamp, 32, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT32, 0, PSMZ24, Test(1, 3, 0x50, 3, 1, 1), Blend(0, 1, 0, 1), 0, 1, 0, 0, 3, SRC_BUFFER, PSMCT32, PSMCT32,
     2, 7, 7, 1, 0, kNearest, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT32, 0, PSMZ24, Test(1, 6, 0x20, 1, 1, 2), Blend(0, 1, 0, 1), 0, 1, 0, 0, 2, SRC_BUFFER, PSMCT32, PSMT8H,
     2, 7, 7, 1, 0, kBilinear, kClamp, 32, 0, kTexa, FST | ABE, 0x80808080, 0x800000, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127},
     0},
    // Depth tests GREATER against 16-bit depth, and written depth.
    {PSMCT32, 0, PSMZ16, Test(0, 0, 0, 0, 1, 3), 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1,
     kNearest, kClamp, 0, 0, kTexa, FST, 0x80808080, 0x8000, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT32, 0, PSMZ24 | 0x100, Test(0, 0, 0, 0, 1, 2), 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7,
     1, 1, kNearest, kClamp, 0, 0, kTexa, FST, 0x80808080, 0x800000, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127}, 0},
    // Texture functions the passes do not use; fog.
    {PSMCT32, 0, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT8H, 2, 7, 7, 1, 2, kNearest, kClamp, 32,
     0, kTexa, FST, 0x40808080, 0, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT32, 0, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 0, 0, kNearest, kClamp, 0,
     0, kTexa, FST | FGE, 0x40808080, 0, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127}, 0},
    // Wrap modes: repeat a small texture, region clamp; odd scissor edges; columns not
    // on pixel boundaries.
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 1, 0, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 4, 3, 1, 0,
     kBilinear, ClampBits(0, 0), 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 24, 20, 5, 0, 0, {3, 122, 5, 117},
     0},
    {PSMCT32, 0, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT8H, 2, 7, 7, 1, 1, kNearest,
     ClampBits(2, 2, 5, 90, 7, 77), 32, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 13, 18, 3, 0, 0, {1, 126, 2, 125}, 7},
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 1, 0, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 0,
     kBilinear, ClampBits(3, 3, 0x3C, 0x02, 0x0F, 0x10), 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 5, 16, 8,
     0, 0, {0, 126, 1, 126}, 3},
    // Random rectangles and coordinates under the modes above, and with ST (constant Q).
    {PSMCT32, 0x00FFFFFF, PSMZ24, Test(0, 0, 0, 0, 1, 2), 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7,
     1, 1, kNearest, kClamp, 0, 0, kTexa, FST, 0x80808080, 0x800000, RANDOM, 0, 0, 0, 0, 0, {2, 125, 1, 126}, 0},
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 1, 0, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 1, 6, 6, 1, 0,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x14828282, 0, RANDOM, 0, 0, 0, 0, 0, {2, 125, 1, 126}, 0},
    {PSMCT32, 0, PSMZ24, Test(1, 0, 0, 1, 1, 1), Blend(0, 0, 0, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT8H, 2,
     7, 7, 1, 0, kBilinear, kClamp, 32, 0, kTexa, FST | ABE, 0x80808080, 0, RANDOM, 0, 0, 0, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT24, 0, PSMZ24, kAlways, Blend(0, 1, 2, 1, 90), 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMT8H, 2, 7, 7, 1, 1,
     kBilinear, kClamp, 32, 0, kTexa, FST | ABE, 0x80808080, 0, RANDOM, 0, 0, 0, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT16, 0x3FFF, PSMZ24, kNeverFrame, 0, 0, 1, 0, 0, 0, SRC_DEPTH, PSMZ24, PSMZ16, 2, 7, 7, 1, 1, kNearest,
     kClamp, 0, 0, kTexa, FST, 0x80808080, 0, RANDOM, 0, 0, 0, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT32, 0x00FFFFFF, PSMZ24, kAlways, Blend(0, 2, 2, 2, 128), 0, 1, 0, 0, 0, SRC_FRAME, PSMCT32, PSMT8, 2, 10,
     10, 1, 1, kNearest, ClampBits(3, 0, 0xF7, 0), 32, 0, kTexa, FST | ABE, 0x80808080, 0, RANDOM, 0, 0, 0, 0, 0,
     {0, 127, 0, 127}, 0},
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 1, 0, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 0,
     kBilinear, kClamp, 0, 0, kTexa, ABE, 0x60808080, 0, RANDOM, 0, 0, 0, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT32, 0, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT4HL, 2, 7, 7, 1, 1, kNearest,
     ClampBits(0, 0), 16, 2, kTexaAem, 0, 0x80808080, 0, RANDOM, 0, 0, 0, 0, 0, {0, 127, 0, 127}, 0},
    // Untextured: an alpha-only clear, a blended clear with FBA, a 24-bit clear by FIX, a masked
    // 16-bit frame with alpha and depth tests, random rectangles blended.
    {PSMCT32, 0x00FFFFFF, PSMZ24, kNeverFrame, 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1,
     kNearest, kClamp, 0, 0, kTexa, UNTEXTURED, 0xFE000000, 0, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT32, 0, PSMZ24, kNeverFrame, Blend(0, 2, 2, 1, 64), 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7,
     1, 1, kNearest, kClamp, 0, 0, kTexa, UNTEXTURED | ABE, 0x00000000, 0, COLUMNS, 32, 16, 8, 0, 0,
     {0, 63, 0, 127}, 0},
    {PSMCT24, 0, PSMZ24, kAlways, Blend(1, 0, 2, 2, 128), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1,
     1, kNearest, kClamp, 0, 0, kTexa, UNTEXTURED | ABE, 0xFFFFFFFF, 0, COLUMNS, 64, 16, 8, 0, 0, {0, 127, 0, 127},
     0},
    {PSMCT16, 0x80F8F000, PSMZ16, Test(1, 5, 0x40, 3, 1, 2), Blend(0, 1, 0, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32,
     PSMCT32, 2, 7, 7, 1, 1, kNearest, kClamp, 0, 0, kTexa, UNTEXTURED | ABE, 0x30A0B0C0, 0x8000, COLUMNS, 32, 16,
     8, 0, 0, {1, 126, 0, 127}, 0},
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 1, 0, 1), 1, 0, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1,
     kNearest, kClamp, 0, 0, kTexa, UNTEXTURED | ABE, 0xC0A08060, 0, RANDOM, 0, 0, 0, 0, 0, {2, 125, 1, 126}, 0},
    // 16-bit texels copied into a 16-bit frame under AEM, with FBA, masked; and without FBA.
    {PSMCT16, 0x00F800F8, PSMZ24, kAlways, 0, 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT16, PSMCT16, 2, 7, 7, 1, 1, kNearest,
     kClamp, 0, 0, kTexaAem, FST, 0x80808080, 0, COLUMNS, 24, 16, 8, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT16S, 0, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT16S, PSMCT16S, 2, 7, 7, 1, 1, kNearest,
     ClampBits(0, 0), 0, 0, 0xF0 | 1ull << 15 | 0x10ull << 32, FST, 0x80808080, 0, RANDOM, 0, 0, 0, 0, 0,
     {0, 127, 0, 127}, 0},
    // The frame read while it is drawn, from rows and columns just written (coordinates kept
    // above zero): a copy a few pixels along, alpha from the high byte into alpha, and a
    // channel from itself through a CLUT. Each run of up to 64 pixels reads its texels before
    // it writes any pixel.
    {PSMCT32, 0, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_FRAME, PSMCT32, PSMCT32, 2, 7, 7, 1, 1, kNearest, kClamp, 0,
     0, kTexa, FST, 0x80808080, 0, COLUMNS, 32, 16, 8, 3, 2, {4, 127, 4, 127}, 0},
    {PSMCT32, 0, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_FRAME, PSMCT32, PSMCT32, 2, 7, 7, 1, 1, kNearest, kClamp, 0,
     0, kTexa, FST, 0x80808080, 0, COLUMNS, 16, 16, 8, 1, 1, {4, 127, 4, 127}, 8},
    {PSMCT32, 0x00FFFFFF, PSMZ24, kAlways, Blend(0, 1, 0, 1), 0, 1, 0, 0, 0, SRC_FRAME, PSMCT32, PSMT8H, 2, 7, 7, 1,
     0, kBilinear, kClamp, 32, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 32, 16, 0, 1, 1, {4, 127, 4, 127}, 0},
    {PSMCT32, 0xFFFFFF00, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_FRAME, PSMCT32, PSMT8, 2, 10, 10, 1, 1, kNearest,
     kClamp, 32, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 16, 16, 8, 2, 1, {4, 127, 4, 127}, 4},
    // Runs starting and ending on odd pixels: a smear under a mask that keeps alpha between odd
    // scissor edges, a region-clamped shrink by two of 24-bit texels into a 24-bit frame, a
    // growth by two with destination alpha over odd columns, and runs of one to three pixels,
    // nearest and bilinear, repeat and region repeat, with the texture function's choices.
    {PSMCT32, 0xFF000000, PSMZ24, kAlways, Blend(0, 1, 0, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 1, 6, 6,
     1, 0, kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x14828282, 0, COLUMNS, 33, 7, 0, -3, -5, {3, 122, 5, 117}, 0},
    {PSMCT24, 0x0000FF00, PSMZ24, kAlways, Blend(0, 2, 2, 1, 64), 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMCT24, 2, 7,
     7, 1, 1, kBilinear, ClampBits(2, 2, 9, 100, 3, 90), 0, 0, kTexaAem, FST | ABE, 0x80808080, 0, COLUMNS, 15, 32,
     8, 0, 0, {1, 126, 0, 127}, 9},
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 1, 1, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 31, 8, 4, 0, 0, {1, 126, 1, 126}, 0},
    {PSMCT32, 0x0000FFFF, PSMZ24, kAlways, Blend(0, 1, 2, 1, 90), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7,
     7, 0, 0, kNearest, ClampBits(0, 0), 0, 0, kTexa, FST | ABE, 0x60A08040, 0, COLUMNS, 3, 16, 8, 0, 0,
     {0, 127, 0, 127}, 5},
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 1, 0, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 0,
     kBilinear, ClampBits(0, 0), 0, 0, kTexa, FST | ABE, 0x90808080, 0, COLUMNS, 1, 9, 3, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT32, 0, PSMZ24, kAlways, Blend(1, 0, 0, 0), 1, 0, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 0, 1,
     kBilinear, ClampBits(3, 3, 0x3C, 0x02, 0x0F, 0x10), 0, 0, kTexa, FST | ABE, 0x90808080, 0, COLUMNS, 2, 21, 3,
     0, 0, {1, 126, 1, 126}, 0},
    {PSMCT24, 0, PSMZ24, kAlways, 0, 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMT8H, 2, 7, 7, 1, 1, kBilinear, kClamp, 32,
     0, kTexa, FST, 0x80808080, 0, COLUMNS, 3, 32, 8, 0, 0, {0, 127, 0, 127}, 0},
    // Destination alpha of 24-bit frames (read as 0x80), bilinear and nearest.
    {PSMCT24, 0, PSMZ24, kAlways, Blend(0, 1, 1, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 19, 11, 4, 0, 0, {1, 126, 1, 126}, 0},
    {PSMCT24, 0x00F0F0F0, PSMZ24, kAlways, Blend(1, 2, 1, 0), 0, 0, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7,
     1, 0, kNearest, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 21, 16, 8, 0, 0, {1, 126, 1, 126}, 0},
    // Indexed texels into alpha only under alpha tests that fail keeping all, depth, the frame,
    // colour only; 4-bit through a 16-bit CLUT and the high byte.
    {PSMCT32, 0x00FFFFFF, PSMZ24, Test(1, 5, 0x80, 0, 1, 1), 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT8, 2, 7,
     7, 1, 1, kNearest, kClamp, 32, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 16, 16, 8, 0, 0, {0, 127, 0, 127}, 2},
    {PSMCT32, 0x00FFFFFF, PSMZ24, Test(1, 5, 0x80, 2, 1, 1), 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT8, 2, 7,
     7, 1, 1, kNearest, kClamp, 32, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 16, 16, 8, 0, 0, {0, 127, 0, 127}, 2},
    {PSMCT32, 0x00FFFFFF, PSMZ24, Test(1, 2, 0x80, 1, 1, 1), 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT8, 2, 7,
     7, 1, 1, kNearest, kClamp, 32, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 16, 16, 8, 0, 0, {0, 127, 0, 127}, 2},
    {PSMCT32, 0x00FFFFFF, PSMZ24, Test(1, 5, 0x80, 3, 1, 1), 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT8, 2, 7,
     7, 1, 1, kNearest, kClamp, 32, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 16, 16, 8, 0, 0, {0, 127, 0, 127}, 2},
    {PSMCT32, 0x00FFFFFF, PSMZ24, Test(1, 6, 0x40, 3, 1, 1), 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT4, 2, 7,
     7, 1, 1, kNearest, kClamp, 16, 5, kTexaAem, FST, 0x80808080, 0, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT32, 0x00FFFFFF, PSMZ24, Test(1, 3, 0x70, 3, 1, 1), 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT8H, 2, 7,
     7, 1, 1, kNearest, kClamp, 32, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127}, 0},
    // The frame's own low nibbles and low halves (region repeat) into its alpha.
    {PSMCT32, 0x00FFFFFF, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_FRAME, PSMCT32, PSMT4, 2, 10, 10, 1, 1, kNearest,
     ClampBits(3, 0, 0xE7, 0), 32, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 16, 16, 8, 0, 0, {0, 127, 0, 127}, 2},
    {PSMCT32, 0x00FFFFFF, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_FRAME, PSMCT32, PSMCT16, 2, 10, 10, 1, 1,
     kNearest, ClampBits(3, 0, 0x3F7, 0), 0, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 16, 16, 8, 0, 0,
     {0, 127, 0, 127}, 2},
    // The frame's blue and alpha bytes through a CLUT into its own alpha, from rows and columns
    // just written: the sprites read what they write.
    {PSMCT32, 0x00FFFFFF, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_FRAME, PSMCT32, PSMT8, 2, 10, 10, 1, 1, kNearest,
     ClampBits(3, 0, 0xF7, 8), 32, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 16, 16, 8, 2, 1, {4, 127, 4, 127}, 4},
    // 16-bit copies where many texels are black, under AEM without and with FBA.
    {PSMCT16, 0, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT16, PSMCT16, 2, 7, 7, 1, 1, kNearest, kClamp,
     0, 0, kTexaAem, FST, 0x80808080, 0, COLUMNS, 8, 16, 8, 8, 0, {0, 127, 0, 127}, 0, 0x80038003},
    {PSMCT16, 0x00F80000, PSMZ24, kAlways, 0, 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT16, PSMCT16, 2, 7, 7, 1, 1, kNearest,
     kClamp, 0, 0, kTexaAem, FST, 0x80808080, 0, COLUMNS, 8, 16, 8, 8, 0, {0, 127, 0, 127}, 0, 0x80038003},
    // Shrinks by exactly two texels a pixel at weights other than a half: odd columns adding
    // by FIX with FBA between odd scissor edges, and the high byte through a CLUT into a
    // 24-bit frame blended towards by FIX in 16-pixel squares.
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 2, 2, 1, 64), 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1,
     1, kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 15, 32, 4, 1, 0, {1, 62, 1, 62}, 0},
    {PSMCT24, 0, PSMZ24, kAlways, Blend(0, 1, 2, 1, 128), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT8H, 2, 7, 7, 0,
     1, kBilinear, kClamp, 32, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 16, 32, 12, 0, 0, {0, 63, 0, 63}, 16},
    // Untextured and unblended between odd scissor edges: a whole 32-bit clear with FBA, a
    // 24-bit one, and a 32-bit one under a mask.
    {PSMCT32, 0, PSMZ24, kAlways, 0, 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1, kNearest, kClamp, 0,
     0, kTexa, UNTEXTURED, 0x30A0B0C0, 0, COLUMNS, 31, 16, 8, 0, 0, {1, 126, 3, 124}, 0},
    {PSMCT24, 0, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1, kNearest, kClamp, 0,
     0, kTexa, UNTEXTURED, 0xC0A08060, 0, COLUMNS, 33, 16, 8, 0, 0, {0, 126, 1, 126}, 0},
    {PSMCT32, 0xF00FF00F, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1, kNearest,
     kClamp, 0, 0, kTexa, UNTEXTURED, 0x5060708F, 0, COLUMNS, 7, 16, 8, 0, 0, {3, 122, 0, 127}, 0},
    // 32-bit texels' alpha into alpha only: untested with FBA on every other row; GREATER against
    // a 32-bit buffer between odd scissor edges (runs across pages); GEQUAL under region repeat.
    {PSMCT32, 0x00FFFFFF, PSMZ24, kAlways, 0, 0, 1, 1, 0, 2, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1, kNearest,
     kClamp, 0, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT32, 0x00FFFFFF, PSMZ32, Test(0, 0, 0, 0, 1, 3), 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7,
     1, 1, kNearest, kClamp, 0, 0, kTexa, FST, 0x80808080, 0x80000000, COLUMNS, 16, 16, 8, 0, 0, {3, 122, 5, 117},
     0},
    {PSMCT32, 0x00FFFFFF, PSMZ24, Test(0, 0, 0, 0, 1, 2), 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7,
     1, 1, kNearest, ClampBits(3, 3, 0x3C, 0x02, 0x0F, 0x10), 0, 0, kTexa, FST, 0x80808080, 0x800000, COLUMNS, 32,
     16, 8, 0, 0, {0, 127, 0, 127}, 0},
    // The frame shrunk by two onto itself from rows and columns above and left: the first texel
    // rows lie in other pages than the pixels, later ones in theirs, and row 96 reads itself.
    {PSMCT32, 0, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_FRAME, PSMCT32, PSMCT32, 2, 7, 7, 1, 1, kNearest, kClamp, 0,
     0, kTexa, FST, 0x80808080, 0, COLUMNS, 32, 32, 8, 48, 48, {0, 127, 64, 127}, 64},
    // Depth read as 16-bit into a 16-bit view of the frame in place, a block half, a block
    // and three block halves along, on 8-pixel columns: from odd and even rows, sprites of odd
    // heights, every other row, 16-bit views of both arrangements, the alpha bit by TEXA under
    // AEM and inverted, texel rows two and one below their pixels', and a frame
    // wrapping round memory.
    {PSMCT16, 0x3FFF, PSMZ32, kNeverFrame, 0, 0, 1, 0, 0, 0, SRC_DEPTH, PSMZ32, PSMZ16, 2, 7, 7, 1, 1, kNearest,
     kClamp, 0, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 8, 16, 8, 8, 0, {1, 126, 1, 126}, 0},
    {PSMCT16, 0x80F8C003, PSMZ32, kAlways, 0, 0, 1, 0, 0, 0, SRC_DEPTH, PSMZ32, PSMZ16, 2, 7, 7, 1, 1, kNearest,
     kClamp, 0, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 16, 16, 8, 16, 0, {1, 126, 1, 126}, 5},
    {PSMCT16, 0x00FF, PSMZ32, kAlways, 0, 0, 1, 0, 0, 3, SRC_DEPTH, PSMZ32, PSMZ16, 2, 7, 7, 1, 1, kNearest,
     kClamp, 0, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 32, 16, 8, 0, 0, {1, 126, 0, 127}, 0},
    {PSMCT16S, 0x7000, PSMZ32, kNeverFrame, 0, 0, 1, 0, 0, 0, SRC_DEPTH, PSMZ32, PSMZ16S, 2, 7, 7, 1, 1, kNearest,
     kClamp, 0, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 8, 16, 8, 24, 0, {1, 126, 2, 125}, 5},
    {PSMCT16, 0x0700, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT16, PSMCT16, 2, 7, 7, 1, 1, kNearest,
     kClamp, 0, 0, kTexaAem, FST, 0x80808080, 0, COLUMNS, 8, 16, 8, 8, -2, {1, 126, 1, 126}, 0, 0x80038003},
    {PSMCT16, 0, PSMZ32, kAlways, 0, 0, 1, 0, 0, 0, SRC_DEPTH, PSMZ32, PSMZ16, 2, 7, 7, 1, 1, kNearest,
     kClamp, 0, 0, 0x80, FST, 0x80808080, 0, COLUMNS, 8, 16, 8, 8, 0, {1, 126, 1, 126}, 0},
    {PSMCT16, 0x0F0F, PSMZ32, kNeverFrame, 0, 0, 1, 0, 0, 0, SRC_DEPTH, PSMZ32, PSMZ16, 2, 7, 7, 1, 1, kNearest,
     kClamp, 0, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 8, 16, 8, 8, -1, {1, 126, 1, 126}, 0},
    {PSMCT16, 0x3FFF, PSMZ32, kNeverFrame, 0, 0, 1, 0, 0, 0, SRC_DEPTH, PSMZ32, PSMZ16, 2, 7, 7, 1, 1, kNearest,
     kClamp, 0, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 8, 16, 8, 8, 0, {1, 126, 1, 126}, 0, 0, 510},
    // The high byte of a buffer laid out as the frame, at each pixel's own place, through a
    // 32-bit CLUT into alpha only: between odd scissor edges, under an alpha test that leaves
    // some pixels, every other row, a texel row off its pixel's, and a frame wrapping round
    // memory.
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 0, 0, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT8H, 2, 7, 7, 1, 0,
     kNearest, kClamp, 32, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 16, 16, 8, 0, 0, {3, 122, 5, 117}, 0},
    {PSMCT32, 0, PSMZ24, Test(1, 5, 0x80, 0, 1, 1), Blend(0, 0, 0, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT8H,
     2, 7, 7, 1, 0, kNearest, kClamp, 32, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 24, 16, 8, 0, 0,
     {1, 126, 1, 126}, 7},
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 0, 0, 1), 0, 1, 1, 0, 2, SRC_BUFFER, PSMCT32, PSMT8H, 2, 7, 7, 1, 0,
     kNearest, kClamp, 32, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 0, 0, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT8H, 2, 7, 7, 1, 0,
     kNearest, kClamp, 32, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 32, 16, 8, 0, 1, {0, 127, 0, 127}, 0},
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 0, 0, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT8H, 2, 7, 7, 1, 0,
     kNearest, kClamp, 32, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127}, 0, 0,
     508},
    // 32-bit texels' alpha at each pixel's own place into alpha only: untested into a frame from
    // the top pages of memory round to the first, and GREATER against 32-bit depth into a frame
    // above its texture with FBA.
    {PSMCT32, 0x00FFFFFF, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1, kNearest,
     kClamp, 0, 0, kTexa, FST, 0x80808080, 0x800000, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127}, 0, 0, 508},
    {PSMCT32, 0x00FFFFFF, PSMZ32, Test(0, 0, 0, 0, 1, 3), 0, 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7,
     1, 1, kNearest, kClamp, 0, 0, kTexa, FST, 0x80808080, 0x80000000, COLUMNS, 16, 16, 8, 0, 0, {1, 126, 1, 126},
     0, 0, 80},
    // Shrinks by two of 32-bit texels in sprites crossing texel pages, with pairs of pixels
    // across the page edges: from odd columns adding by FIX, from even ones at weights of a
    // quarter blended by destination alpha past the clamped right edge, and into a 24-bit
    // frame from the left edge, unmasked and under a mask.
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 2, 2, 1, 64), 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1,
     1, kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 41, 32, 16, 0, 0, {1, 126, 0, 127}, 0},
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 1, 1, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 41, 32, 4, -20, 0, {1, 126, 2, 125}, 16},
    {PSMCT24, 0, PSMZ24, kAlways, Blend(0, 1, 2, 1, 90), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1,
     1, kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 64, 32, 0, 3, 0, {0, 127, 0, 127}, 32},
    {PSMCT32, 0xF00FF00F, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1, kBilinear,
     kClamp, 0, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 37, 32, -8, 1, 1, {0, 124, 3, 127}, 0},
    // Shrinks by two of 32-bit texels from even columns and rows, each 2 x 2 texels one column
    // of a page: at weights of a quarter in sprites of 20 whose pixel pairs cross texel pages,
    // depth texels blended by destination alpha, and texel rows running past the clamped bottom
    // edge on every other row.
    {PSMCT32, 0, PSMZ24, kNeverFrame, Blend(0, 2, 2, 1, 64), 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1,
     1, kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 20, 32, 4, 0, 0, {0, 63, 0, 63}, 16},
    {PSMCT32, 0, PSMZ32, kAlways, Blend(0, 1, 1, 1), 0, 1, 0, 0, 0, SRC_DEPTH, PSMZ32, PSMZ32, 2, 7, 7, 1, 1,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 16, 32, 0, 0, 0, {0, 63, 0, 63}, 0},
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 1, 0, 1), 0, 1, 0, 0, 2, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 0,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 32, 32, 0, 0, -8, {0, 63, 0, 63}, 0},
    // Growths by two: from odd columns blended by destination alpha, each pair's second pixel a
    // texel on from its first, some sprites across texel pages; into a 24-bit frame blended
    // towards by FIX, texel rows above their pixels', the pairs' pixels from the same texels
    // and, from even columns, a texel apart.
    {PSMCT32, 0, PSMZ24, kNeverFrame, Blend(0, 1, 1, 1), 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 32, 8, 12, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT24, 0, PSMZ24, kAlways, Blend(0, 1, 2, 1, 90), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 16, 8, 12, 2, -3, {1, 126, 2, 125}, 8},
    {PSMCT24, 0, PSMZ24, kAlways, Blend(0, 1, 2, 1, 90), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 16, 8, 12, 3, -3, {1, 126, 2, 125}, 8},
    // Untextured alpha-only clears: with FBA in sprites of odd widths and heights between odd
    // scissor edges, every other row over random rectangles, a blend that keeps the colour
    // from columns off eights, and a frame wrapping round memory.
    {PSMCT32, 0x00FFFFFF, PSMZ24, kNeverFrame, 0, 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1,
     kNearest, kClamp, 0, 0, kTexa, UNTEXTURED, 0x1E000000, 0, COLUMNS, 13, 16, 8, 0, 0, {3, 122, 5, 117}, 7},
    {PSMCT32, 0x00FFFFFF, PSMZ24, kAlways, 0, 0, 1, 0, 0, 3, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1, kNearest,
     kClamp, 0, 0, kTexa, UNTEXTURED, 0xA5000000, 0, RANDOM, 0, 0, 0, 0, 0, {1, 126, 0, 127}, 0},
    {PSMCT32, 0, PSMZ24, kAlways, Blend(1, 1, 0, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1,
     kNearest, kClamp, 0, 0, kTexa, UNTEXTURED | ABE, 0x6B000000, 0, COLUMNS, 20, 16, 8, 0, 0, {4, 127, 2, 127}, 9},
    {PSMCT32, 0x00FFFFFF, PSMZ24, kNeverFrame, 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1,
     kNearest, kClamp, 0, 0, kTexa, UNTEXTURED, 0xFE000000, 0, COLUMNS, 32, 16, 8, 0, 0, {0, 127, 0, 127}, 0, 0,
     508},
    // The shrinks by two across texel pages above of the high byte through a 32-bit CLUT, and
    // one unblended from an odd column as the smear's mask draws it.
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 2, 2, 1, 64), 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMT8H, 2, 7, 7, 1,
     1, kBilinear, kClamp, 32, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 41, 32, 16, 0, 0, {1, 126, 0, 127}, 0},
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 1, 1, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT8H, 2, 7, 7, 1, 1,
     kBilinear, kClamp, 32, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 41, 32, 4, -20, 0, {1, 126, 2, 125}, 16},
    {PSMCT24, 0, PSMZ24, kAlways, Blend(0, 1, 2, 1, 90), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT8H, 2, 7, 7, 1,
     1, kBilinear, kClamp, 32, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 64, 32, 0, 3, 0, {0, 127, 0, 127}, 32},
    {PSMCT32, 0xF00FF00F, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT8H, 2, 7, 7, 1, 1, kBilinear,
     kClamp, 32, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 37, 32, -8, 1, 1, {0, 124, 3, 127}, 0},
    {PSMCT32, 0, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT8H, 2, 7, 7, 1, 1, kBilinear, kClamp,
     32, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 33, 32, 24, 1, 0, {0, 127, 0, 127}, 0},
    // Smears with FBA, whole and under a mask, between odd scissor edges.
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 1, 0, 1), 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 1, 6, 6, 1, 0,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0xC0828282, 0, COLUMNS, 33, 7, 0, -3, -5, {3, 122, 5, 117}, 0},
    {PSMCT32, 0x00FF00F0, PSMZ24, kAlways, Blend(0, 1, 0, 1), 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 1, 6, 6,
     1, 0, kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x14828282, 0, COLUMNS, 17, 8, 1, 2, 3, {1, 126, 0, 127}, 0},
    // Shrinks by two at half a texel each side into sprites from even pixels, as full-screen
    // passes shrink: from both column parities, 16 and 18 pixels wide, FBA with alpha kept,
    // whole, under a mask, and blended by destination alpha.
    {PSMCT32, 0, PSMZ24, kNeverFrame, Blend(0, 2, 2, 1, 64), 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1,
     1, kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 16, 32, 0, 0, 0, {1, 63, 1, 63}, 0},
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 2, 2, 1, 64), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 16, 32, 16, 0, 0, {1, 63, 1, 63}, 0},
    {PSMCT32, 0xFF00F00F, PSMZ24, kAlways, Blend(0, 2, 2, 1, 90), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7,
     1, 1, kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 18, 32, 0, 0, 0, {1, 125, 1, 127}, 0},
    {PSMCT32, 0, PSMZ24, kNeverFrame, Blend(0, 1, 1, 1), 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 18, 32, 16, 0, 0, {1, 63, 1, 63}, 0},
    // The same at a quarter, every pixel's rows both new.
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 2, 2, 1, 64), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 16, 32, 8, 0, 0, {1, 63, 1, 63}, 0},
    // Shrinking by two into a 24-bit frame, modulated by 0x80 with the
    // fragment's alpha, blended (Cs - Cd) FIX at FIX 128: the texel's colour.
    {PSMCT24, 0, PSMZ24, kAlways, Blend(0, 1, 2, 1, 128), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 0, 0,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 16, 32, 12, 0, 0, {0, 63, 0, 63}, 16},
    // ... 24-bit texels, decal, PABE, colours wrapped, FBA, masked, odd widths.
    {PSMCT24, 0x000F00F0, PSMZ24, kAlways, Blend(0, 1, 2, 1, 128), 1, 0, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMCT24, 2, 7,
     7, 0, 1, kBilinear, ClampBits(2, 2, 9, 100, 3, 90), 0, 0, kTexaAem, FST | ABE, 0x10203040, 0, COLUMNS, 15, 32, 8,
     1, 2, {1, 126, 1, 126}, 0},
    // ... unblended, modulated by 0x80 with alpha 0, depth-tested, odd rows only, anywhere.
    {PSMCT24, 0, PSMZ24, Test(0, 0, 0, 0, 1, 2), 0, 0, 1, 0, 0, 3, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 0,
     kBilinear, kClamp, 0, 0, kTexa, FST, 0x00808080, 0x800000, RANDOM, 0, 0, 0, 0, 0, {0, 127, 0, 127}, 0},
    // ... modulated by another colour, the texels' own alpha.
    {PSMCT24, 0, PSMZ24, kAlways, Blend(0, 1, 2, 1, 128), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 0,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x80A07F80, 0, COLUMNS, 16, 32, 12, 0, 0, {0, 63, 0, 63}, 16},
    // A clear by (Cd - Cs) FIX from white into a 32-bit frame: masked, FBA, even rows only, odd widths.
    {PSMCT32, 0x00FF000F, PSMZ24, kAlways, Blend(1, 0, 2, 2, 100), 0, 1, 1, 0, 2, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7,
     7, 1, 1, kNearest, kClamp, 0, 0, kTexa, UNTEXTURED | ABE, 0x7FFFFFFF, 0, COLUMNS, 21, 16, 8, 0, 0,
     {1, 126, 2, 125}, 0},
    // ... under PABE: from alpha below 0x80 into 24 bits (not blended), above it into 32.
    {PSMCT24, 0, PSMZ24, kAlways, Blend(1, 0, 2, 2, 128), 1, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1,
     kNearest, kClamp, 0, 0, kTexa, UNTEXTURED | ABE, 0x40FFFFFF, 0, RANDOM, 0, 0, 0, 0, 0, {0, 127, 0, 127}, 0},
    {PSMCT32, 0, PSMZ24, kAlways, Blend(1, 0, 2, 2, 200), 1, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1,
     kNearest, kClamp, 0, 0, kTexa, UNTEXTURED | ABE, 0xC0FFFFFF, 0, RANDOM, 0, 0, 0, 0, 0, {0, 127, 0, 127}, 0},
    // ... colours wrapped rather than clamped.
    {PSMCT32, 0, PSMZ24, kAlways, Blend(1, 0, 2, 2, 128), 0, 0, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1,
     kNearest, kClamp, 0, 0, kTexa, UNTEXTURED | ABE, 0xFFFFFFFF, 0, RANDOM, 0, 0, 0, 0, 0, {0, 127, 0, 127}, 0},
    // High bytes through a CLUT of one colour, its alphas apart, at two texels a pixel.
    {PSMCT32, 0, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMT8H, 2, 7, 7, 1, 1, kBilinear, kClamp,
     32, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 20, 32, 8, 0, 0, {0, 63, 0, 63}, 0, 0, 0, kSrcPage, 0x808080},
    {PSMCT32, 0x00F0000F, PSMZ24, kAlways, 0, 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMT8H, 2, 7, 7, 1, 1, kBilinear,
     kClamp, 32, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 14, 32, 13, 1, 3, {1, 62, 1, 61}, 7, 0, 0, kSrcPage,
     0x123456},
    // Shrinks by two at a quarter and three quarters along, across by a half, a quarter or
    // three quarters, texel rows repeating: as the smear's downsample into 24 bits from an odd
    // column; added half in at FIX 64, masked, from an even one; FBA, unblended, 18 wide
    // between odd edges; into 24 bits under a mask, blended by destination alpha, even rows.
    {PSMCT24, 0, PSMZ24, kAlways, Blend(0, 1, 2, 1, 128), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 0, 0,
     kBilinear, ClampBits(0, 0), 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 16, 32, 28, 0, 0, {0, 63, 0, 63}, 16,
     0, 0, kSrcPage, 0, 16},
    {PSMCT32, 0xFF00F00F, PSMZ24, kAlways, Blend(0, 2, 2, 1, 64), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7,
     7, 1, 1, kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 16, 32, 20, 0, 0, {1, 63, 1, 63}, 0,
     0, 0, kSrcPage, 0, 12},
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 2, 2, 1, 64), 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1,
     kBilinear, ClampBits(0, 0), 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 18, 32, 28, 0, 3, {1, 63, 1, 63}, 0,
     0, 0, kSrcPage, 0, 20},
    {PSMCT32, 0, PSMZ24, kAlways, 0, 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1, kBilinear,
     ClampBits(0, 0), 0, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 18, 32, 28, 0, 3, {1, 62, 1, 61}, 0, 0, 0, kSrcPage,
     0, 48},
    {PSMCT24, 0x000F00F0, PSMZ24, kAlways, Blend(0, 1, 1, 1), 0, 1, 0, 0, 2, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1,
     1, kBilinear, ClampBits(0, 0), 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 16, 32, 20, 0, 0, {0, 63, 0, 63},
     16, 0, 0, kSrcPage, 0, 16},
    // The frame copied onto itself from texel rows that repeat, some sprites' rows running
    // round the texture's bottom onto pages they write.
    {PSMCT32, 0, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_FRAME, PSMCT32, PSMCT32, 2, 7, 5, 1, 1, kNearest,
     ClampBits(0, 0), 0, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 32, 16, 8, 3, 8, {0, 127, 0, 127}, 16},
    {PSMCT32, 0, PSMZ24, kAlways, 0, 0, 1, 0, 0, 0, SRC_FRAME, PSMCT32, PSMCT32, 2, 7, 5, 1, 1, kBilinear,
     ClampBits(0, 0), 0, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 32, 12, 8, 3, 8, {0, 127, 0, 127}, 16},
    // Smears in runs of every length from odd and even pixels: 7 wide from odd scissor edges,
    // and 100 wide with FBA across the page edge, short sprites.
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 1, 0, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 1, 6, 6, 1, 0,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x60708090, 0, COLUMNS, 7, 5, 3, 1, -2, {1, 126, 2, 125}, 0},
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 1, 0, 1), 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 1, 6, 6, 1, 0,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0xA0C08060, 0, COLUMNS, 100, 6, 5, -9, 4, {5, 121, 0, 127}, 9},
    // A smear of the frame into itself a texel a pixel, each row reading the row it lies on
    // and the one above: a row's lower texel row is the row above as that row drew it.
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 1, 0, 1), 0, 1, 0, 0, 0, SRC_FRAME, PSMCT32, PSMCT32, 2, 7, 7, 1, 0,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x60808080, 0, COLUMNS, 24, 16, 4, 0, 1, {0, 127, 0, 127}, 0},
    // Shrinks by two at a quarter along, unblended, into sprites from even pixels: into 24
    // bits from an even column and from an odd one, and into 32 bits whole from an even one.
    {PSMCT24, 0, PSMZ24, kAlways, Blend(0, 1, 2, 1, 128), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 0, 0,
     kBilinear, ClampBits(0, 0), 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 16, 32, 20, 0, 0, {1, 63, 0, 63}, 16,
     0, 0, kSrcPage, 0, 16},
    {PSMCT24, 0, PSMZ24, kAlways, Blend(0, 1, 2, 1, 128), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 0, 0,
     kBilinear, ClampBits(0, 0), 0, 0, kTexa, FST | ABE, 0x80808080, 0, COLUMNS, 16, 32, 28, 0, 0, {1, 63, 0, 63}, 16,
     0, 0, kSrcPage, 0, 16},
    {PSMCT32, 0, PSMZ24, kAlways, 0, 0, 1, 1, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 2, 7, 7, 1, 1, kBilinear,
     ClampBits(0, 0), 0, 0, kTexa, FST, 0x80808080, 0, COLUMNS, 18, 32, 20, 0, 3, {1, 62, 1, 61}, 0, 0, 0, kSrcPage,
     0, 48},
    // Smears modulated by a colour of alpha 0, blended by that alpha: with and without FBA,
    // between odd scissor edges, every row and even rows only, tall and short sprites.
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 1, 0, 1), 0, 1, 0, 0, 0, SRC_BUFFER, PSMCT32, PSMCT32, 1, 6, 6, 1, 0,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x00828282, 0, COLUMNS, 33, 7, 0, -3, -5, {3, 122, 5, 117}, 0},
    {PSMCT32, 0, PSMZ24, kAlways, Blend(0, 1, 0, 1), 0, 1, 1, 0, 2, SRC_BUFFER, PSMCT32, PSMCT32, 1, 6, 6, 1, 0,
     kBilinear, kClamp, 0, 0, kTexa, FST | ABE, 0x00FF10A0, 0, COLUMNS, 100, 6, 5, -9, 4, {5, 121, 1, 126}, 9},
};
// clang-format on

uint32_t TexBase(const Case &c) {
    switch (c.Src) {
    case SRC_FRAME:
        return 0;
    case SRC_FRAME_OFF:
        return 2 * 32; // two pages into the frame
    case SRC_DEPTH:
        return kZPage * 32;
    default:
        return c.SrcPage * 32;
    }
}

uint64_t Xy12(int x16, int y16, uint32_t z) {
    return (static_cast<uint32_t>(x16) & 0xFFFF) | uint64_t(static_cast<uint32_t>(y16) & 0xFFFF) << 16 |
           uint64_t(z) << 32;
}

// One sprite from pixel corners (12.4, before the offset) and texel corners (1/16 texel).
void Sprite(Writes &w, const Case &c, int x0, int y0, int x1, int y1, int u0, int v0, int u1, int v1) {
    const uint32_t offset = 1024 * 16;
    auto texel = [&](int u, int v) {
        if (c.Prim & FST)
            w.Add(REG_UV, (static_cast<uint32_t>(u) & 0x3FFF) | uint64_t(static_cast<uint32_t>(v) & 0x3FFF)
                                                                    << 16);
        else
            w.Add(REG_ST, St(static_cast<float>(u) / 16.0f / static_cast<float>(1u << c.Tw),
                             static_cast<float>(v) / 16.0f / static_cast<float>(1u << c.Th)));
    };
    texel(u0, v0);
    w.Add(REG_XYZ2, Xy12(static_cast<int>(offset) + x0, static_cast<int>(offset) + y0, c.Z));
    texel(u1, v1);
    w.Add(REG_XYZ2, Xy12(static_cast<int>(offset) + x1, static_cast<int>(offset) + y1, c.Z));
}

uint64_t Digest() {
    return MemoryDigest(kDigestPages * PAGE_BYTES);
}

struct Drawn {
    uint64_t Digest;
    uint32_t Changed;
    std::vector<uint32_t> Frame;
};

Drawn DrawCase(const Case &c, uint64_t seed) {
    Rng r{seed * 0x9E3779B97F4A7C15ull + 7};
    const uint32_t zpsm = c.ZPsm & 0xFF;
    const bool zWrite = (c.ZPsm & 0x100) != 0;
    StartScene(kSize, kSize, kZPage);
    // Frame, depth and source full of random values; CLUTs of random entries.
    const PsmLayout &f = LayoutOf(c.FramePsm), &z = LayoutOf(zpsm), &s = LayoutOf(c.SrcPsm);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            uint32_t v = r.Next();
            v ^= r.Next() << 16;
            Memory().Write(f, c.FramePage * 32, kSize / 64, x, y, v);
            v = r.Next();
            v ^= r.Next() << 16;
            Memory().Write(z, kZPage * 32, kSize / 64, x, y, v);
            v = r.Next();
            v ^= r.Next() << 16;
            if (c.Src == SRC_BUFFER)
                Memory().Write(s, c.SrcPage * 32, kSize / 64, x, y, c.SrcMask ? v & c.SrcMask : v);
        }
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t v = r.Next();
        v ^= r.Next() << 16;
        Memory().Write(LayoutOf(PSMCT32), kClutPage * 32, 1, i % 16, i / 16,
                       c.ClutRgb ? (v & 0xFF000000u) | c.ClutRgb : v);
        Memory().Write(LayoutOf(PSMCT16), kClutPage * 32 + 4, 1, i % 16, i / 16, r.Next());
    }
    Writes w;
    w.Add(REG_FRAME_1, Frame(c.FramePage, kSize / 64, c.FramePsm, c.Fbmsk));
    w.Add(REG_ZBUF_1, Zbuf(kZPage, zpsm, !zWrite));
    w.Add(REG_XYOFFSET_1, 1024 * 16 | uint64_t(1024 * 16) << 32);
    w.Add(REG_SCISSOR_1, Scissor(c.Sc[0], c.Sc[1], c.Sc[2], c.Sc[3]));
    w.Add(REG_TEST_1, c.Test);
    w.Add(REG_ALPHA_1, c.Alpha);
    w.Add(REG_TEX1_1, c.Tex1);
    w.Add(REG_CLAMP_1, c.Clamp);
    w.Add(REG_TEXA, c.Texa);
    w.Add(REG_FOGCOL, 0x204080);
    w.Add(REG_PABE, c.Pabe);
    w.Add(REG_COLCLAMP, c.ColClamp);
    w.Add(REG_FBA_1, c.Fba);
    w.Add(REG_DTHE, c.Dthe);
    w.Add(REG_DIMX, 0x7F3A5C1E6B2D4390ull & 0x7777777777777777ull);
    w.Add(REG_SCANMSK, c.ScanMsk);
    const uint32_t cbp = c.Clut == 32 ? kClutPage * 32 : kClutPage * 32 + 4;
    const uint32_t cpsm = c.Clut == 32 ? PSMCT32 : PSMCT16;
    w.Add(REG_TEX0_1, Tex0(TexBase(c), c.Tbw, c.TexPsm, c.Tw, c.Th, c.Tcc, c.Tfx, c.Clut ? cbp : 0, cpsm, 0,
                           c.Csa, c.Clut ? 1 : 0));
    w.Add(REG_PRIM, PRIM_SPRITE | ((c.Prim & UNTEXTURED) ? 0 : 16) | (c.Prim & 0xFFFF));
    w.Add(REG_RGBAQ, Rgbaq(c.Rgba & 0xFF, (c.Rgba >> 8) & 0xFF, (c.Rgba >> 16) & 0xFF, c.Rgba >> 24));
    w.Send();
    const std::vector<uint8_t> before(Memory().Bytes(), Memory().Bytes() + kDigestPages * PAGE_BYTES);
    if (c.Geometry == COLUMNS) {
        const int x0 = static_cast<int>(c.Sc[0]), x1 = static_cast<int>(c.Sc[1]) + 1;
        const int y0 = static_cast<int>(c.Sc[2]), y1 = static_cast<int>(c.Sc[3]) + 1;
        const int rows = c.Rows > 0 ? c.Rows : y1 - y0;
        // One pixel past the scissor on each side, so that edges clip.
        for (int y = y0 - 1; y < y1 + 1; y += rows)
            for (int x = x0 - 1; x < x1 + 1; x += c.Width) {
                const int u = (x - c.ShiftX) * c.Step + c.Start,
                          v = (y - c.ShiftY) * c.Step + (c.StartV >= 0 ? c.StartV : c.Start);
                Sprite(w, c, 16 * x, 16 * y, 16 * (x + c.Width), 16 * (y + rows), u, v, u + c.Width * c.Step,
                       v + rows * c.Step);
            }
    } else {
        for (int k = 0; k < 40; ++k) {
            const int x0 = -160 + static_cast<int>(r.Below(16 * (kSize + 20)));
            const int y0 = -160 + static_cast<int>(r.Below(16 * (kSize + 20)));
            const int x1 = x0 + static_cast<int>(r.Below(16 * 50)) - 16 * 5;
            const int y1 = y0 + static_cast<int>(r.Below(16 * 50)) - 16 * 5;
            const int u0 = static_cast<int>(r.Below(16 * 140)), v0 = static_cast<int>(r.Below(16 * 140));
            const int u1 = static_cast<int>(r.Below(16 * 140)), v1 = static_cast<int>(r.Below(16 * 140));
            Sprite(w, c, x0, y0, x1, y1, u0, v0, u1, v1);
        }
    }
    w.Send();
    uint32_t changed = 0;
    for (uint32_t i = 0; i < kDigestPages * PAGE_BYTES; ++i)
        changed += Memory().Bytes()[i] != before[i];
    Drawn d{Digest(), changed, ReadFrame(kSize, kSize, kSize / 64, c.FramePsm, c.FramePage)};
    // A frame at the end of memory lies partly outside the digested pages.
    if (c.FramePage >= kDigestPages)
        for (const uint32_t v : d.Frame)
            d.Digest = (d.Digest ^ v) * 1099511628211ull;
    return d;
}

// Recorded from the general pixel path.
const uint64_t kDigests[] = {
    0xb2fce1320ed18f3aull, 0xc6d329e66f5ab958ull, 0x91d76b372abb0d44ull, 0xe05398d817bd6e3aull,
    0xc6cbeca36154a07cull, 0x8566bb37b5569333ull, 0x57cfdafde5c8068aull, 0x02ce65de1639f12cull,
    0xd5c730f3ffef63d8ull, 0x4dc3ec4cc976d965ull, 0x3540414bb32023c9ull, 0x41ebedcd8e69e593ull,
    0xfc2534ab6c676336ull, 0x4f382a09fc173989ull, 0xb5b37ad6728d9cceull, 0x3bc807a1a1519a69ull,
    0x9c66480c9d367636ull, 0x03673dc32f71ba85ull, 0x948eb364ee702208ull, 0x1a262e4d9a59680dull,
    0x9a1f2750e9074eecull, 0xa2d5e4cc3505e1a6ull, 0xa034a346c4cee0d3ull, 0x51e9bbe7433d9325ull,
    0xfba9d2d81dbb6864ull, 0x19e13d57cd2a7172ull, 0xbce86ffdb4c1c88cull, 0x973186680bf20e12ull,
    0xd1b194361d4b8672ull, 0x3a1963a316bee03bull, 0xedd5f799a3ff9807ull, 0x9b53db18c8dd521full,
    0x5fdf245fa897784bull, 0x11bfa461de32a753ull, 0xc5dffc73519adce4ull, 0xe734e163a3e7f9b2ull,
    0x45f595efd1423a73ull, 0xa9db0cf0176c1f69ull, 0x25c0ef21f34d4c6bull, 0x42eacf311dd7edb8ull,
    0x2a90c18d32268365ull, 0x582d12269b681acdull, 0xf7cf6fd8a3067417ull, 0xee444e355ea9d16aull,
    0x226a9a60e3c116f2ull, 0x9d20206ed366590aull, 0x624552d50bd13ac7ull, 0x0e6ff100c2d96dcdull,
    0xab7e9c89477b04f4ull, 0xb003397dc7006dd2ull, 0x8aced9f86d741033ull, 0x4ffa790bdba1fed9ull,
    0x13c4159feaa24e6dull, 0xc2a98685bbde9fdfull, 0x8c3ada7d5f33b0b7ull, 0x494a977bee281c30ull,
    0x6fe634c177892be7ull, 0xaf1365b558937dcfull, 0x9a899e1fff8cc94full, 0xebb688c461a51c48ull,
    0x2877f8c46d06ee02ull, 0x3b5629430ab2bde5ull, 0x3b78a422ca378cb1ull, 0x8572108877ad611bull,
    0x22ec9be4b151e28cull, 0x6607bac4011669dbull, 0x7ec99a00e5aeb496ull, 0x35d4f78e752d9cb5ull,
    0x3b3a9d85b515e35bull, 0x01694e7fcd30a97eull, 0x304601da0e5ca0c1ull, 0xc7a0305e52deff81ull,
    0x4c77ddf891fca353ull, 0x54e35a1c3aed95b8ull, 0x0bef42e2533f48a7ull, 0xcf87f9499c8f5ecdull,
    0xce7dbe329148c5a7ull, 0x0d6ff76ddef24dd1ull, 0xb20df57add2899bbull, 0x281e8363c504d0c6ull,
    0x0801e484ad6e39f2ull, 0x003333c939f82c45ull, 0xf7512fde1ec8a33eull, 0x1fc5c8db17356fedull,
    0xfd1d82b6bb0df9bbull, 0x8e2a61546d717f8full, 0x15385c8894ebda1eull, 0xb06ce98828861e74ull,
    0x0554177f8b8a4c2cull, 0xe14660d20cb4a644ull, 0x0ecdd3b2c657b5cdull, 0x2c31fdbaa9064584ull,
    0xf5292cdb688fb942ull, 0x2b97b67ccc7dd4e9ull, 0xe40fac9e9b64c393ull, 0x3c6298605b300e93ull,
    0xa12d93edcabd0034ull, 0x7a9a4b15fdfc5829ull, 0x9dec08d2a9cb3814ull, 0x03f55153e67fdebdull,
    0xce9a098a71f10949ull, 0x9285c29a6bc61285ull, 0x0ef22c121bcc58bfull, 0x05903f2bc0d59157ull,
    0x33dfcd86795adfc5ull, 0xe32a3accef3c65dbull, 0x46c06d04c16b0e25ull, 0xbfc045f6f7c549d4ull,
    0x210322adf27bafb1ull, 0xb1ddd0bc19eb9f7eull, 0x8324ce30b734c489ull, 0x7067c1042a460aa5ull,
    0x76b3a1f1066566ccull, 0xd392541cb986d79bull, 0x8d8ba8f6848904d1ull, 0xaf6dad6cec988d98ull,
    0xbd5745a9ef83ee9dull, 0x1d52f79ee50209d7ull, 0x34086a7b81f1f769ull, 0x36c5659c34849bafull,
    0x426f92a202a614a8ull, 0xec899da4f9e26b02ull, 0x143c55b545edb493ull, 0xac8aaffa23467f9aull,
    0x68fbc1f55ceca5cbull, 0x706597783cfbc88eull, 0xd0a033da64aaf940ull, 0x1e694c6a63479303ull,
    0xc26be110d884b701ull, 0xe0c1f72a071757e7ull, 0x54233b6b83062e6eull, 0x22575a99a535f5beull,
    0x656d87e956ed858aull, 0x96fab1c41ff3f477ull, 0xf5ec0e335941cd96ull, 0x367443a908550326ull,
    0x8910dec4b1320b9bull, 0x8e9e3bd9e06f1243ull, 0x69e4f4b194fed149ull, 0xa08af3db3a42407dull,
    0x48d585c83c48a55full, 0x5de1899c6082fdbbull, 0xd93badcf50b396bdull, 0x0c9aad23ca6a80e5ull,
    0x6774f89dbe3839a8ull, 0x60f8b8b3b9b6173aull, 0xd80f33e09c8127e6ull, 0x5761aae7f7cc9a13ull,
    0x97327ffe82da9aa6ull, 0x245dd05a762a0970ull, 0x1f91ae8c471551aaull, 0x1ef2ab9767c40337ull,
};

TEST(GsSpriteDigest, EveryPassDrawsTheRecordedPixels) {
    constexpr size_t kCount = sizeof(kCases) / sizeof(kCases[0]);
    std::vector<uint64_t> got;
    for (size_t i = 0; i < kCount; ++i) {
        const Drawn d = DrawCase(kCases[i], i);
        // Every case draws something.
        EXPECT_GT(d.Changed, 200u) << "case " << i;
        got.push_back(d.Digest);
    }
    CheckDigests(got, kDigests, sizeof(kDigests) / sizeof(kDigests[0]));
}

// A frame whose upper pages are the last of memory and whose lower ones
// wrap round to the first draws the same pixels as one at page 0:
// filtered and blended sprites, whole and masked, into 32- and 24-bit
// frames, and small indexed sprites into alpha (kept shapes).
TEST(GsSpriteDigest, AFrameWrappingRoundMemoryDrawsAsOneThatDoesNot) {
    constexpr uint32_t kLastFramePage = 512 - (kSize / 64) * (kSize / 32) / 2;
    for (const size_t i : {4, 5, 6, 7, 8, 66, 67, 122, 124, 127, 128, 131, 133, 137, 139, 140, 144, 145})
        for (const uint32_t mask : {0u, 0xFF00F00Fu}) {
            Case low = kCases[i];
            ASSERT_EQ(low.Src, SRC_BUFFER) << "case " << i;
            low.Fbmsk = mask;
            Case high = low;
            high.FramePage = kLastFramePage;
            const Drawn a = DrawCase(low, i), b = DrawCase(high, i);
            const std::vector<uint32_t> before = [&] {
                // The frame as DrawCase fills it, drawn nothing into.
                Case none = low;
                none.Sc[0] = 127, none.Sc[1] = 0;
                return DrawCase(none, i).Frame;
            }();
            EXPECT_NE(a.Frame, before) << "case " << i << " mask " << mask;
            EXPECT_EQ(a.Frame, b.Frame) << "case " << i << " mask " << mask;
        }
}

// Smears into a frame in the last pages of memory, not wrapping round them,
// draw as into one lying low.
TEST(GsSpriteDigest, ASmearIntoTheLastPagesOfMemoryDrawsAsOneLow) {
    constexpr uint32_t kHighFramePage = 512 - (kSize / 64) * (kSize / 32) - 4;
    for (const size_t i : {5, 6, 120, 144, 145}) {
        Case low = kCases[i];
        Case high = low;
        high.FramePage = kHighFramePage;
        Case none = low;
        none.Sc[0] = 127, none.Sc[1] = 0;
        const Drawn a = DrawCase(low, i);
        EXPECT_NE(a.Frame, DrawCase(none, i).Frame) << "case " << i;
        EXPECT_EQ(a.Frame, DrawCase(high, i).Frame) << "case " << i;
    }
}

// Case i drawn with its source at srcPage draws the frame it draws with the
// source lying low (and a frame that drawing nothing does not give).
void ExpectSourceAtPageDrawsAsLow(size_t i, uint32_t srcPage) {
    Case low = kCases[i];
    ASSERT_EQ(low.Src, SRC_BUFFER) << "case " << i;
    // Clear of the pages the source wraps round to.
    low.FramePage = 16;
    Case high = low;
    high.SrcPage = srcPage;
    const Drawn a = DrawCase(low, i), b = DrawCase(high, i);
    Case none = low;
    none.Sc[0] = 127, none.Sc[1] = 0;
    EXPECT_NE(a.Frame, DrawCase(none, i).Frame) << "case " << i;
    EXPECT_EQ(a.Frame, b.Frame) << "case " << i << " page " << srcPage;
}

// A source whose upper pages are the last of memory and whose lower ones
// wrap round to the first is read as one lying lower: filtered sprites of
// 32-bit texels and of high bytes through a CLUT, shrunk (also into sprites
// from even pixels), grown and smeared.
TEST(GsSpriteDigest, ATextureWrappingRoundMemoryReadsAsOneThatDoesNot) {
    constexpr uint32_t kLastSrcPage = 512 - (kSize / 64) * (kSize / 32) / 2;
    for (const size_t i : {4,   5,   6,   7,   8,   101, 102, 103, 104, 105, 108, 115, 116, 117,
                           118, 119, 122, 123, 124, 125, 126, 127, 128, 130, 135, 136, 137, 138, 141})
        ExpectSourceAtPageDrawsAsLow(i, kLastSrcPage);
}

// The same for smears whose source's lower page lies at the start of memory
// after the last page: texel rows that wrap round it, beside ones that do not.
TEST(GsSpriteDigest, ASmearReadingTexelRowsAcrossTheTopOfMemoryReadsAsOneThatDoesNot) {
    for (const size_t i : {5, 6, 120, 144, 145})
        for (const uint32_t srcPage : {510u, 511u})
            ExpectSourceAtPageDrawsAsLow(i, srcPage);
}

} // namespace

namespace {

// A depth-tested copy into alpha only, as depth into alpha draws it: a
// 24-bit depth equal to the sprite's passes GEQUAL and fails GREATER, the
// depth word's top byte takes no part, colour and depth stay.
TEST(GsSpriteDigest, DepthTestedAlphaCopyComparesTheLow24BitsAndPassesEqualDepths) {
    constexpr uint32_t kW = 64, kZ = 0x123456;
    for (const uint32_t ztst : {2u, 3u}) {
        StartScene(kW, kW, kZPage);
        const PsmLayout &ct = LayoutOf(PSMCT32), &z24 = LayoutOf(PSMZ32);
        for (uint32_t y = 0; y < kW; ++y)
            for (uint32_t x = 0; x < kW; ++x) {
                Memory().Write(ct, 0, 1, x, y, 0x11223344);
                Memory().Write(ct, kSrcPage * 32, 1, x, y, 0xC0000000u | (x + kW * y));
                // Below, equal to and above the sprite's depth, under a top byte of garbage.
                Memory().Write(z24, kZPage * 32, 1, x, y, 0xAB000000u | (kZ - 1 + x % 3));
            }
        Writes w;
        w.Add(REG_FRAME_1, Frame(0, 1, PSMCT32, 0x00FFFFFF));
        w.Add(REG_ZBUF_1, Zbuf(kZPage, PSMZ24, true));
        w.Add(REG_TEST_1, ::Test(0, 0, 0, 0, 1, ztst));
        w.Add(REG_TEX1_1, kNearest);
        w.Add(REG_CLAMP_1, kClamp);
        w.Add(REG_TEX0_1, Tex0(kSrcPage * 32, 1, PSMCT32, 6, 6, 1, 1));
        w.Add(REG_PRIM, PRIM_SPRITE | 16 | FST);
        w.Add(REG_RGBAQ, Rgbaq(128, 128, 128, 128));
        w.Add(REG_UV, 8 | 8 << 16);
        w.Add(REG_XYZ2, Xy12(0, 0, kZ));
        w.Add(REG_UV, (kW * 16 + 8) | uint64_t(kW * 16 + 8) << 16);
        w.Add(REG_XYZ2, Xy12(16 * kW, 16 * kW, kZ));
        w.Send();
        for (uint32_t y = 0; y < kW; ++y)
            for (uint32_t x = 0; x < kW; ++x) {
                const bool pass = ztst == 2 ? x % 3 != 2 : x % 3 == 0;
                ASSERT_EQ(Memory().Read(ct, 0, 1, x, y), pass ? 0xC0223344u : 0x11223344u)
                    << "ZTST " << ztst << " at " << x << ", " << y;
                ASSERT_EQ(Memory().Read(z24, kZPage * 32, 1, x, y), 0xAB000000u | (kZ - 1 + x % 3));
            }
    }
}

// Depth-tested alpha copies of many shapes: odd and even first and last
// columns and rows, one-pixel sprites, rows across a page row, every other
// row, texel rows at and off each pixel's own place, 24- and 32-bit depth,
// with and without FBA. Each pixel is checked against its own texel and
// depth.
TEST(GsSpriteDigest, DepthTestedAlphaCopiesOfEveryShapeWriteEachPassingPixelsAlpha) {
    constexpr uint32_t kW = 128, kH = 64, kZ = 0x123456;
    const auto hash = [](uint32_t x, uint32_t y, uint32_t salt) {
        uint32_t h = (x * 0x9E3779B1u) ^ (y * 0x85EBCA77u) ^ salt;
        h ^= h >> 15, h *= 0x2C1B3C6Du, h ^= h >> 12;
        return h;
    };
    struct Shape {
        uint32_t X0, X1, Y0, Y1; // pixels x0..x1-1, y0..y1-1
        uint32_t Dv, Scan;       // texel rows this far below; scan mask
    };
    const Shape shapes[] = {
        {0, 64, 0, 64, 0, 0},    {3, 61, 1, 30, 0, 0},   {8, 16, 2, 4, 0, 0},     {65, 66, 5, 6, 0, 0},
        {7, 9, 31, 35, 0, 0},    {64, 128, 0, 63, 0, 0}, {69, 100, 10, 41, 0, 2}, {0, 40, 3, 60, 0, 3},
        {16, 48, 0, 32, 32, 0},  {5, 59, 1, 28, 32, 0},  {0, 64, 0, 60, 1, 0},    {72, 120, 4, 24, 2, 0},
        {100, 101, 7, 30, 0, 0}, {8, 64, 30, 34, 0, 0},
    };
    const PsmLayout &ct = LayoutOf(PSMCT32), &zl = LayoutOf(PSMZ32);
    for (const uint32_t zpsm : {PSMZ24, PSMZ32})
        for (const uint32_t ztst : {2u, 3u})
            for (const uint32_t fba : {0u, 1u})
                for (const Shape &sh : shapes) {
                    StartScene(kW, kH, kZPage);
                    const uint32_t low = zpsm == PSMZ24 ? 0xFFFFFFu : ~0u;
                    for (uint32_t y = 0; y < 2 * kH; ++y)
                        for (uint32_t x = 0; x < kW; ++x) {
                            Memory().Write(ct, kSrcPage * 32, 2, x, y, hash(x, y, 1));
                            if (y >= kH)
                                continue;
                            Memory().Write(ct, 0, 2, x, y, hash(x, y, 2));
                            // Around the sprite's depth; 32-bit depths now and then above in the top byte.
                            const uint32_t h = hash(x, y, 3), top = zpsm == PSMZ24 ? h & 0xFF000000u
                                                                    : h % 7 == 0   ? 0x01000000u
                                                                                   : 0;
                            Memory().Write(zl, kZPage * 32, 2, x, y, top | (kZ - 1 + (h >> 8) % 3));
                        }
                    Writes w;
                    w.Add(REG_FRAME_1, Frame(0, 2, PSMCT32, 0x00FFFFFF));
                    w.Add(REG_ZBUF_1, Zbuf(kZPage, zpsm, true));
                    w.Add(REG_TEST_1, ::Test(0, 0, 0, 0, 1, ztst));
                    w.Add(REG_FBA_1, fba);
                    w.Add(REG_SCANMSK, sh.Scan);
                    w.Add(REG_TEX1_1, kNearest);
                    w.Add(REG_CLAMP_1, kClamp);
                    w.Add(REG_TEX0_1, Tex0(kSrcPage * 32, 2, PSMCT32, 7, 7, 1, 1));
                    w.Add(REG_PRIM, PRIM_SPRITE | 16 | FST);
                    w.Add(REG_RGBAQ, Rgbaq(128, 128, 128, 128));
                    w.Add(REG_UV, (16 * sh.X0 + 8) | uint64_t(16 * (sh.Y0 + sh.Dv) + 8) << 16);
                    w.Add(REG_XYZ2, Xy12(int(16 * sh.X0), int(16 * sh.Y0), kZ));
                    w.Add(REG_UV, (16 * sh.X1 + 8) | uint64_t(16 * (sh.Y1 + sh.Dv) + 8) << 16);
                    w.Add(REG_XYZ2, Xy12(int(16 * sh.X1), int(16 * sh.Y1), kZ));
                    w.Send();
                    for (uint32_t y = 0; y < kH; ++y)
                        for (uint32_t x = 0; x < kW; ++x) {
                            const uint32_t was = hash(x, y, 2);
                            const bool in = x >= sh.X0 && x < sh.X1 && y >= sh.Y0 && y < sh.Y1 &&
                                            !(sh.Scan == 2 && !(y & 1)) && !(sh.Scan == 3 && (y & 1));
                            const uint32_t h = hash(x, y, 3), top = zpsm == PSMZ24 ? h & 0xFF000000u
                                                                    : h % 7 == 0   ? 0x01000000u
                                                                                   : 0;
                            const uint32_t stored = (top | (kZ - 1 + (h >> 8) % 3)) & low;
                            const bool pass = ztst == 2 ? kZ >= stored : kZ > stored;
                            const uint32_t alpha = (hash(x, y + sh.Dv, 1) >> 24) | (fba ? 0x80u : 0);
                            ASSERT_EQ(Memory().Read(ct, 0, 2, x, y),
                                      in && pass ? (was & 0x00FFFFFFu) | alpha << 24 : was)
                                << "Z " << zpsm << " ZTST " << ztst << " FBA " << fba << " sprite " << sh.X0
                                << "-" << sh.X1 << " x " << sh.Y0 << "-" << sh.Y1 << " dv " << sh.Dv
                                << " scan " << sh.Scan << " at " << x << ", " << y;
                        }
                }
}

} // namespace

namespace {

// A channel read from the frame's own alpha bytes into its alpha: texels
// 8-15 of 8-bit row 2 are the alpha bytes of pixels 4-7 and 0-3 of row 0,
// so pixels 4-7 read bytes that pixels 0-3 have just written. Every texel
// is read as it was before the sprite.
TEST(GsSpriteDigest, AnIndexedSpriteReadingBytesItWritesSeesThemAsTheyWere) {
    StartScene(64, 32);
    const PsmLayout &ct = LayoutOf(PSMCT32), &t8 = LayoutOf(PSMT8);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            Memory().Write(ct, 0, 1, x, y, 0x01000000u * (x * 37 + y * 11 + 5) | (x * 0x10203u + y));
    uint32_t clut[256];
    for (uint32_t i = 0; i < 256; ++i) {
        clut[i] = ((i * 151 + 29) & 0xFF) << 24 | 0x00405060u;
        Memory().Write(ct, kClutPage * 32, 1, i % 16, i / 16, 0);
    }
    // CSM1 places entry i at position i with bits 3 and 4 exchanged.
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t l = (i & ~0x18u) | ((i & 0x08u) << 1) | ((i & 0x10u) >> 1);
        Memory().Write(ct, kClutPage * 32, 1, l % 16, l / 16, clut[i]);
    }
    uint32_t before[8], index[8];
    for (uint32_t x = 0; x < 8; ++x) {
        before[x] = Memory().Read(ct, 0, 1, x, 0);
        index[x] = Memory().Read(t8, 0, 2, x + 8, 2);
    }
    for (uint32_t x = 0; x < 8; ++x)
        ASSERT_EQ(index[x], before[(x + 4) & 7] >> 24) << x;
    Writes w;
    w.Add(REG_FRAME_1, Frame(0, 1, PSMCT32, 0x00FFFFFF));
    w.Add(REG_ZBUF_1, Zbuf(kZPage, PSMZ24, true));
    w.Add(REG_TEST_1, kAlways);
    w.Add(REG_TEX1_1, kNearest);
    w.Add(REG_CLAMP_1, kClamp);
    w.Add(REG_TEX0_1, Tex0(0, 2, PSMT8, 7, 6, 1, 1, kClutPage * 32, PSMCT32, 0, 0, 1));
    w.Add(REG_PRIM, PRIM_SPRITE | 16 | FST);
    w.Add(REG_RGBAQ, Rgbaq(128, 128, 128, 128));
    w.Add(REG_UV, (8 * 16 + 8) | uint64_t(2 * 16 + 8) << 16);
    w.Add(REG_XYZ2, Xy12(0, 0, 0));
    w.Add(REG_UV, (16 * 16 + 8) | uint64_t(3 * 16 + 8) << 16);
    w.Add(REG_XYZ2, Xy12(16 * 8, 16, 0));
    w.Send();
    for (uint32_t x = 0; x < 8; ++x)
        EXPECT_EQ(Memory().Read(ct, 0, 1, x, 0), (before[x] & 0x00FFFFFFu) | (clut[index[x]] & 0xFF000000u))
            << x;
}

} // namespace

namespace {

// Bilinear sprites whose columns start and step alike but are read under
// other wraps, texture widths or formats, or after nearest sprites with the
// same columns, each draw their own pixels: drawn in one order and in the
// reverse, every band of rows ends the same.
// A 64 x 64 32-bit frame and the source page filled with random words, a
// depth buffer at kZPage, and the writes that draw there with every pixel
// passing.
Writes RandomFrameAndSource(uint64_t seed) {
    constexpr uint32_t kW = 64;
    StartScene(kW, kW, kZPage);
    Rng r{seed};
    const PsmLayout &ct = LayoutOf(PSMCT32);
    for (uint32_t y = 0; y < kW; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            Memory().Write(ct, 0, 1, x, y, r.Next() ^ r.Next() << 16);
            Memory().Write(ct, kSrcPage * 32, 1, x, y, r.Next() ^ r.Next() << 16);
        }
    Writes w;
    w.Add(REG_FRAME_1, Frame(0, 1, PSMCT32, 0));
    w.Add(REG_ZBUF_1, Zbuf(kZPage, PSMZ24, true));
    w.Add(REG_TEST_1, kAlways);
    return w;
}

TEST(GsSpriteDigest, BilinearSpritesWithTheSameColumnsDrawAlikeInEitherOrder) {
    constexpr uint32_t kW = 64, kBand = 6;
    struct Band {
        bool Linear;
        uint64_t Clamp;
        uint32_t TexPsm, Tw;
        int X0, Width;
    };
    // Columns from 5 3/16 texels at 9/16 of a texel a pixel (the nearest texel is not the
    // left one); 32 columns go through the kept nearest columns, 40 do not.
    const Band bands[] = {
        {true, ClampBits(0, 1), PSMCT32, 4, 3, 32}, {true, kClamp, PSMCT32, 6, 3, 32},
        {false, kClamp, PSMCT32, 6, 3, 32},         {true, kClamp, PSMCT32, 6, 3, 32},
        {true, kClamp, PSMCT16, 6, 3, 32},          {true, ClampBits(2, 1, 6, 20), PSMCT32, 6, 3, 32},
        {true, kClamp, PSMCT32, 6, 1, 40},          {false, kClamp, PSMCT32, 6, 1, 40},
        {true, kClamp, PSMCT32, 6, 1, 40},
    };
    constexpr size_t kBands = sizeof(bands) / sizeof(bands[0]);
    static_assert(kBands * kBand <= kW);
    auto draw = [&](bool reversed, bool any = true) {
        Writes w = RandomFrameAndSource(99);
        w.Add(REG_ALPHA_1, Blend(0, 1, 0, 1));
        w.Add(REG_COLCLAMP, 1);
        w.Add(REG_TEXA, kTexa);
        w.Add(REG_PRIM, PRIM_SPRITE | 16 | FST | ABE);
        w.Add(REG_RGBAQ, Rgbaq(0x82, 0x82, 0x82, 0x14));
        for (size_t k = 0; any && k < kBands; ++k) {
            const size_t i = reversed ? kBands - 1 - k : k;
            const Band &b = bands[i];
            w.Add(REG_TEX1_1, b.Linear ? kBilinear : kNearest);
            w.Add(REG_CLAMP_1, b.Clamp);
            w.Add(REG_TEX0_1, Tex0(kSrcPage * 32, 1, b.TexPsm, b.Tw, 6, 1, 0));
            const int y = static_cast<int>(i * kBand), u = 16 * 5 + 3, v = 16 * (y + 2) + 5;
            w.Add(REG_UV, static_cast<uint32_t>(u) | uint64_t(v) << 16);
            w.Add(REG_XYZ2, Xy12(16 * b.X0, 16 * y, 0));
            w.Add(REG_UV, static_cast<uint32_t>(u + 9 * b.Width) | uint64_t(v + 9 * static_cast<int>(kBand))
                                                                       << 16);
            w.Add(REG_XYZ2, Xy12(16 * (b.X0 + b.Width), 16 * (y + static_cast<int>(kBand)), 0));
            w.Send();
        }
        return ReadFrame(kW, kW);
    };
    const std::vector<uint32_t> forward = draw(false), backward = draw(true), untouched = draw(false, false);
    auto band = [&](const std::vector<uint32_t> &frame, size_t i) {
        return std::vector<uint32_t>(frame.begin() + static_cast<ptrdiff_t>(i * kBand * kW),
                                     frame.begin() + static_cast<ptrdiff_t>((i + 1) * kBand * kW));
    };
    for (size_t i = 0; i < kBands; ++i) {
        EXPECT_EQ(band(forward, i), band(backward, i)) << "band " << i;
        // Each band is drawn into.
        EXPECT_NE(band(forward, i), band(untouched, i)) << "band " << i;
    }
}

// Passes of small indexed sprites, drawn again and again with the same
// corners while what they read and write changes between passes (bases,
// buffer widths, mask, scissor, texel coordinates, ST for UV with the same
// UV fields, scan mask, offset): each pass draws what its own registers say.
TEST(GsSpriteDigest, RepeatedSmallSpritesFollowEachPassesRegisters) {
    struct Pass {
        uint32_t Fbp, Fbw, Fbmsk, Tbp, Tbw, ScanMsk, Sc[4];
        int ShiftU, ShiftV, Dx;
        bool St;
    };
    const Pass passes[] = {
        {10, 2, 0x00FFFFFF, 20 * 32, 4, 0, {0, 127, 0, 15}, 3, 1, 0, false},
        {12, 2, 0x00FFFFFF, 24 * 32, 4, 0, {0, 127, 0, 15}, 3, 1, 0, false},
        {12, 2, 0xFFFFFF00, 24 * 32, 4, 0, {0, 127, 0, 15}, 3, 1, 0, false},
        {12, 2, 0xFFFFFF00, 24 * 32, 2, 0, {0, 127, 0, 15}, 3, 1, 0, false},
        {12, 1, 0xFFFFFF00, 24 * 32, 2, 0, {0, 127, 0, 15}, 3, 1, 0, false},
        {13, 1, 0xFFFFFF00, 24 * 32, 2, 0, {3, 122, 1, 14}, 3, 1, 0, false},
        {12, 1, 0xFFFFFF00, 24 * 32, 2, 0, {3, 122, 1, 14}, 5, 2, 0, false},
        {12, 1, 0xFFFFFF00, 24 * 32, 2, 0, {3, 122, 1, 14}, 0, 0, 0, true},
        {12, 1, 0xFFFFFF00, 24 * 32, 2, 2, {3, 122, 1, 14}, 5, 2, 0, false},
        {10, 2, 0x00FFFFFF, 20 * 32, 4, 0, {0, 127, 0, 15}, 3, 1, 0, false},
        {10, 2, 0x00FFFFFF, 30 * 32 + 4, 4, 0, {0, 127, 0, 15}, 3, 1, 0, false},
        {10, 2, 0x00FFFFFF, 30 * 32 + 4, 4, 0, {0, 159, 0, 15}, 3, 1, 8, false},
        {10, 2, 0x00FFFFFF, 20 * 32, 4, 3, {0, 159, 0, 15}, 3, 1, 0, false},
    };
    constexpr uint32_t kW = 160, kH = 20, kSpritesW = 128, kSpritesH = 16;
    StartScene(kW, kH);
    Rng rng{0x5EED0042u};
    uint8_t *bytes = Memory().Bytes();
    for (uint32_t i = 0; i < 40 * PAGE_BYTES; ++i)
        bytes[i] = static_cast<uint8_t>(rng.Next());
    const PsmLayout &ct = LayoutOf(PSMCT32), &t8 = LayoutOf(PSMT8);
    uint32_t clut[256];
    for (uint32_t i = 0; i < 256; ++i) {
        clut[i] = rng.Next() ^ rng.Next() << 16;
        const uint32_t l = (i & ~0x18u) | ((i & 0x08u) << 1) | ((i & 0x10u) >> 1);
        Memory().Write(ct, kClutPage * 32, 1, l % 16, l / 16, clut[i]);
    }
    for (size_t n = 0; n < sizeof(passes) / sizeof(passes[0]); ++n) {
        const Pass &p = passes[n];
        SCOPED_TRACE(testing::Message() << "pass " << n);
        std::vector<uint32_t> want(kW * kH);
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x) {
                const uint32_t was = Memory().Read(ct, p.Fbp * 32, p.Fbw, x, y);
                const int sx = static_cast<int>(x) - p.Dx;
                const bool drawn = sx >= 0 && sx < static_cast<int>(kSpritesW) && y < kSpritesH &&
                                   x >= p.Sc[0] && x <= p.Sc[1] && y >= p.Sc[2] && y <= p.Sc[3] &&
                                   !(p.ScanMsk == 2 && !(y & 1)) && !(p.ScanMsk == 3 && (y & 1));
                const uint32_t index =
                    Memory().Read(t8, p.Tbp, p.Tbw, static_cast<uint32_t>(sx + p.ShiftU), y + p.ShiftV);
                want[y * kW + x] = drawn ? (was & p.Fbmsk) | (clut[index] & ~p.Fbmsk) : was;
            }
        Writes w;
        w.Add(REG_FRAME_1, Frame(p.Fbp, p.Fbw, PSMCT32, p.Fbmsk));
        w.Add(REG_ZBUF_1, Zbuf(kZPage, PSMZ24, true));
        w.Add(REG_XYOFFSET_1, (1024 - p.Dx) * 16 | uint64_t(1024 * 16) << 32);
        w.Add(REG_SCISSOR_1, Scissor(p.Sc[0], p.Sc[1], p.Sc[2], p.Sc[3]));
        w.Add(REG_TEST_1, kAlways);
        w.Add(REG_TEX1_1, kNearest);
        w.Add(REG_CLAMP_1, kClamp);
        w.Add(REG_SCANMSK, p.ScanMsk);
        w.Add(REG_TEX0_1, Tex0(p.Tbp, p.Tbw, PSMT8, 8, 7, 1, 1, kClutPage * 32, PSMCT32, 0, 0, 1));
        w.Add(REG_PRIM, PRIM_SPRITE | 16 | (p.St ? 0 : FST));
        w.Add(REG_RGBAQ, Rgbaq(128, 128, 128, 128));
        // The UV fields of the pass before the ST pass, whatever the pass draws from.
        const Pass &uvFrom = p.St ? passes[n - 1] : p;
        for (int y = 0; y < static_cast<int>(kSpritesH); y += 2)
            for (int x = 0; x < static_cast<int>(kSpritesW); x += 8) {
                for (int corner = 0; corner < 2; ++corner) {
                    const int cx = x + 8 * corner, cy = y + 2 * corner;
                    const int u = 16 * (cx + uvFrom.ShiftU) + 8, v = 16 * (cy + uvFrom.ShiftV) + 8;
                    w.Add(REG_UV, static_cast<uint32_t>(u) | uint64_t(static_cast<uint32_t>(v)) << 16);
                    if (p.St)
                        w.Add(REG_ST, St(static_cast<float>(16 * (cx + p.ShiftU) + 8) / 16.0f / 256.0f,
                                         static_cast<float>(16 * (cy + p.ShiftV) + 8) / 16.0f / 128.0f));
                    w.Add(REG_XYZ2, Xy12(1024 * 16 + 16 * cx, 1024 * 16 + 16 * cy, 0));
                }
            }
        w.Send();
        int wrong = 0;
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x) {
                const uint32_t got = Memory().Read(ct, p.Fbp * 32, p.Fbw, x, y);
                if (got != want[y * kW + x] && ++wrong < 4)
                    ADD_FAILURE() << x << "," << y << ": " << std::hex << got << " not " << want[y * kW + x];
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Depth-tested alpha copies whose texel rows step a little more or a little
// less than one a pixel row, from offsets that make them skip or repeat a
// row below an odd row of the sprite, against 24- and 32-bit depth: the
// frame's digests, recorded.
TEST(GsSpriteDigest, DepthTestedAlphaCopiesOffOneTexelRowAPixelRowDrawTheRecordedPixels) {
    constexpr uint32_t kW = 128, kH = 64, kZ = 0x123456;
    struct Rows {
        uint32_t V0, Step; // sixteenths of a texel: at the top edge, and a pixel row on
    };
    const Rows rows[] = {{9, 17}, {6, 15}};
    const uint64_t recorded[] = {0xa30d9be33af42adcull, 0x69b0935df4753daeull, 0x2758d32f0021e5c3ull,
                                 0xb6c9245710915699ull};
    std::vector<uint64_t> got;
    Rng r{77};
    const PsmLayout &ct = LayoutOf(PSMCT32), &zl = LayoutOf(PSMZ32);
    for (const uint32_t zpsm : {PSMZ24, PSMZ32})
        for (const Rows &rs : rows) {
            StartScene(kW, kH, kZPage);
            for (uint32_t y = 0; y < 2 * kH; ++y)
                for (uint32_t x = 0; x < kW; ++x) {
                    Memory().Write(ct, kSrcPage * 32, 2, x, y, r.Next());
                    if (y >= kH)
                        continue;
                    Memory().Write(ct, 0, 2, x, y, r.Next());
                    Memory().Write(zl, kZPage * 32, 2, x, y, (r.Next() & 0xFF000000u) | (kZ - 1 + r.Below(3)));
                }
            Writes w;
            w.Add(REG_FRAME_1, Frame(0, 2, PSMCT32, 0x00FFFFFF));
            w.Add(REG_ZBUF_1, Zbuf(kZPage, zpsm, true));
            w.Add(REG_TEST_1, ::Test(0, 0, 0, 0, 1, zpsm == PSMZ24 ? 2 : 3));
            w.Add(REG_TEX1_1, kNearest);
            w.Add(REG_CLAMP_1, kClamp);
            w.Add(REG_TEX0_1, Tex0(kSrcPage * 32, 2, PSMCT32, 7, 7, 1, 1));
            w.Add(REG_PRIM, PRIM_SPRITE | 16 | FST);
            w.Add(REG_RGBAQ, Rgbaq(128, 128, 128, 128));
            w.Add(REG_UV, 8 | uint64_t(rs.V0) << 16);
            w.Add(REG_XYZ2, Xy12(0, 0, kZ));
            w.Add(REG_UV, (16 * 64 + 8) | uint64_t(rs.V0 + rs.Step * kH) << 16);
            w.Add(REG_XYZ2, Xy12(16 * 64, 16 * int(kH), kZ));
            w.Send();
            got.push_back(MemoryDigest(kZPage * PAGE_BYTES));
        }
    CheckDigests(got, recorded, sizeof(recorded) / sizeof(recorded[0]));
}

// Depth copies as depth into alpha draws them (16-bit depth into a 16-bit
// frame under a mask, 8 pixels a sprite, the alpha bit the texel's own or
// by TEXA under AEM) and alpha copies against 24-bit depth, whose texel
// rows step a little more or less than one a pixel row from starts that
// make the rows stop following each other below an even or an odd pair of
// rows or run past the texture's last row or a clamp's, down two page
// rows and more: the memory's digests, recorded.
TEST(GsSpriteDigest, DepthCopiesWhoseTexelRowsStopFollowingDrawTheRecordedPixels) {
    constexpr uint32_t kW = 128, kH = 128, kZ = 0x123456;
    struct Shape {
        bool Depth16;      // else the 32-bit alpha copy
        uint64_t Texa;     //
        uint32_t V0, Step; // sixteenths of a texel: at the top edge, and a pixel row on
        uint64_t Clamp = kClamp;
    };
    // Rows clamped at 100, inside a page row.
    const uint64_t at100 = ClampBits(1, 2, 0, 0, 0, 100), own = 0x80ull << 32;
    const Shape shapes[] = {{true, own, 8, 17},      {true, own, 24, 15},      {true, own, 10, 17},
                            {true, kTexaAem, 8, 17}, {true, kTexaAem, 40, 15}, {true, own, 8, 16},
                            {true, own, 136, 16},    {false, 0, 8, 17},        {false, 0, 12, 17},
                            {false, 0, 8, 16},       {false, 0, 520, 16},      {true, own, 8, 16, at100},
                            {false, 0, 8, 16, at100}};
    const uint64_t recorded[] = {0xb989847bde02fe75ull, 0xe86852e2f2031bc5ull, 0x67d39bf89602aca9ull,
                                 0xa1b3b0efe4ffef68ull, 0xdd9641803c851e16ull, 0x7b042ec134612282ull,
                                 0xc0c4bef8008dfba5ull, 0x39814346985141f0ull, 0xab69aa97b536067bull,
                                 0x5fa799e6cc6d8053ull, 0xc3d342da67fbcd55ull, 0x3600887d5fcded7dull,
                                 0x100a26dbe290addfull};
    std::vector<uint64_t> got;
    Rng r{91};
    const PsmLayout &ct = LayoutOf(PSMCT32), &zl = LayoutOf(PSMZ32);
    for (const Shape &s : shapes) {
        StartScene(kW, kH, kZPage);
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x) {
                Memory().Write(ct, kSrcPage * 32, 2, x, y, r.Next() ^ r.Next() << 16);
                Memory().Write(ct, 0, 2, x, y, r.Next() ^ r.Next() << 16);
                Memory().Write(zl, kZPage * 32, 2, x, y, (r.Next() & 0xFF000000u) | (kZ - 1 + r.Below(3)));
            }
        Writes w;
        const uint32_t width = s.Depth16 ? 8 : 32;
        w.Add(REG_FRAME_1, s.Depth16 ? Frame(0, 2, PSMCT16, 0x3FFF) : Frame(0, 2, PSMCT32, 0x00FFFFFF));
        w.Add(REG_ZBUF_1, Zbuf(kZPage, PSMZ24, true));
        w.Add(REG_TEST_1, s.Depth16 ? kNeverFrame : ::Test(0, 0, 0, 0, 1, 2));
        w.Add(REG_TEX1_1, kNearest);
        w.Add(REG_CLAMP_1, s.Clamp);
        w.Add(REG_TEXA, s.Texa);
        w.Add(REG_TEX0_1, Tex0(kSrcPage * 32, 2, s.Depth16 ? PSMZ16 : PSMCT32, 7, 7, 1, 1));
        w.Add(REG_PRIM, PRIM_SPRITE | 16 | FST);
        w.Add(REG_RGBAQ, Rgbaq(128, 128, 128, 128));
        // Depth copies move 8 texel columns 8 pixels on; alpha copies keep their places.
        for (uint32_t x = 0; x < kW; x += 2 * width) {
            const uint32_t u = 16 * x + 8, px = s.Depth16 ? x + width : x;
            w.Add(REG_UV, u | uint64_t(s.V0) << 16);
            w.Add(REG_XYZ2, Xy12(16 * int(px), 0, kZ));
            w.Add(REG_UV, (u + 16 * width) | uint64_t(s.V0 + s.Step * kH) << 16);
            w.Add(REG_XYZ2, Xy12(16 * int(px + width), 16 * int(kH), kZ));
        }
        w.Send();
        got.push_back(MemoryDigest(kZPage * PAGE_BYTES));
    }
    CheckDigests(got, recorded, sizeof(recorded) / sizeof(recorded[0]));
}

} // namespace

// Sprites taller than the kept small ones, side by side over the same
// rows, each after one that differs from it only in how its rows' texel
// coordinates come about (T, Q, V, the scissor's top, the offset): the
// second draws as it does after one over other rows.
TEST(GsSpriteDigest, TallSpritesOverTheSameRowsEachSampleTheirOwnRows) {
    constexpr uint32_t kW = 64;
    constexpr int kTop = 3, kRows = 40;
    struct Corner {
        int V;    // 1/16 texel (UV), or T in 1/16 texel at Q = 1 (ST)
        float Q;  // ST only
        uint32_t ScY0;
        int OfY;  // pixels added to the offset
    };
    struct Pair {
        bool St, Linear;
        Corner A, B;
    };
    const Pair pairs[] = {
        {true, false, {16 * 2, 1.0f, 0, 0}, {16 * 5 + 8, 1.0f, 0, 0}},
        {true, true, {16 * 2, 1.0f, 0, 0}, {16 * 2, 0.75f, 0, 0}},
        {false, false, {16 * 2, 1.0f, 0, 0}, {16 * 9 + 3, 1.0f, 0, 0}},
        {false, true, {16 * 4 + 8, 1.0f, 0, 0}, {16 * 4 + 8, 1.0f, kTop + 5, 0}},
        {false, false, {16 * 4 + 8, 1.0f, 0, 0}, {16 * 4 + 8, 1.0f, 0, 2}},
    };
    auto draw = [&](const Pair &p, bool first) {
        Writes w = RandomFrameAndSource(7);
        w.Add(REG_TEX1_1, p.Linear ? kBilinear : kNearest);
        w.Add(REG_CLAMP_1, kClamp);
        w.Add(REG_TEX0_1, Tex0(kSrcPage * 32, 1, PSMCT32, 6, 6, 1, 1));
        w.Add(REG_PRIM, PRIM_SPRITE | 16 | (p.St ? 0 : FST));
        // Both sprites' UV fields are the same under ST.
        w.Add(REG_UV, 16 * 3 | uint64_t(16 * 2) << 16);
        auto sprite = [&](const Corner &c, int x, int top) {
            const uint32_t of = 1024 * 16 - static_cast<uint32_t>(16 * c.OfY);
            w.Add(REG_XYOFFSET_1, 1024 * 16 | uint64_t(of) << 32);
            w.Add(REG_SCISSOR_1, Scissor(0, kW - 1, c.ScY0, kW - 1));
            auto texel = [&](int u, int v) {
                if (p.St) {
                    w.Add(REG_RGBAQ, Rgbaq(0x80, 0x80, 0x80, 0x80, c.Q));
                    w.Add(REG_ST, St(c.Q * static_cast<float>(u) / 16.0f / 64.0f,
                                     c.Q * static_cast<float>(v) / 16.0f / 64.0f * (c.Q < 1.0f ? 1.5f : 1.0f)));
                } else {
                    w.Add(REG_RGBAQ, Rgbaq(0x80, 0x80, 0x80, 0x80));
                    w.Add(REG_UV, static_cast<uint32_t>(u) | uint64_t(static_cast<uint32_t>(v)) << 16);
                }
            };
            const int u = 16 * x + 8;
            texel(u, c.V);
            w.Add(REG_XYZ2, Xy12(16 * 1024 + 16 * x, 16 * 1024 + 16 * top, 0));
            texel(u + 16 * 16, c.V + 16 * kRows / 2);
            w.Add(REG_XYZ2, Xy12(16 * 1024 + 16 * (x + 16), 16 * 1024 + 16 * (top + kRows), 0));
            w.Send();
        };
        // Left of the columns compared: the first sprite over the same rows, or over others.
        sprite(p.A, 0, first ? kTop : kTop + 1);
        sprite(p.B, 16, kTop);
        return ReadFrame(kW, kW);
    };
    auto columns = [&](const std::vector<uint32_t> &frame) {
        std::vector<uint32_t> c;
        for (uint32_t y = 0; y < kW; ++y)
            c.insert(c.end(), frame.begin() + y * kW + 16, frame.begin() + y * kW + 32);
        return c;
    };
    for (size_t i = 0; i < std::size(pairs); ++i) {
        const std::vector<uint32_t> after = draw(pairs[i], true), apart = draw(pairs[i], false);
        EXPECT_EQ(columns(after), columns(apart)) << "pair " << i;
        // The second sprite's rows are not what the first's would draw there.
        Pair same = pairs[i];
        same.B = same.A;
        EXPECT_NE(columns(draw(same, false)), columns(apart)) << "pair " << i;
    }
}

// Strips of filtered, modulated and blended sprites side by side, their
// texel columns stepping on from one to the next (or each from its own,
// edges between pixels), as passes send them in one packet: they draw what the
// same sprites draw one packet each, also
// where later sprites read the pixels earlier ones wrote (the frame as its
// own texture, its columns wrapping half a buffer round), which the same
// sprites in the other order do not; sprites of other colours, and a small
// sprite blended over the strip after it.
TEST(GsSpriteDigest, AStripOfSpritesInOnePacketDrawsAsOnePacketEach) {
    constexpr uint32_t kW = 128;
    struct Strip {
        bool Own;       // the frame is the texture, read half a buffer along
        int Width;      // 1/16 pixels a sprite
        int Step;       // 1/16 texels a pixel, along and down
        int Start;      // the first sprite's left edge, 1/16 pixels
        int Jitter;     // 1/16 texels sprite i's texels start past stepping on, times i % 3
        uint32_t Fba, ScanMsk;
        uint32_t Sc[4]; // scissor x0 x1 y0 y1
        bool Tint = false;  // every other sprite of another colour
        bool Small = false; // then a sprite of three rows (drawn once before)
    };
    const Strip strips[] = {
        {false, 16 * 32, 15, 0, 0, 0, 0, {0, kW - 1, 0, kW - 1}},
        {false, 16 * 13, 17, 0, 0, 1, 0, {3, kW - 6, 1, kW - 2}},
        {false, 16 * 16, 16, 0, 0, 0, 2, {0, kW - 1, 0, kW - 2}},
        {false, 16 * 7, 11, 0, 0, 0, 0, {0, kW - 1, 2, kW - 1}},
        {false, 16 * 32 + 3, 8, -9, 0, 0, 0, {0, kW - 1, 0, kW - 1}},
        {false, 16 * 21 + 5, 15, 7, 5, 1, 0, {0, kW - 1, 0, kW - 1}},
        {false, 16 * 32, 8, 0, 3, 0, 0, {0, kW - 1, 0, kW - 1}},
        {true, 16 * 16, 16, 0, 0, 0, 0, {0, kW - 1, 0, kW - 1}},
        {true, 16 * 8, 16, 0, 0, 1, 3, {0, kW - 1, 0, 99}},
        {true, 16 * 16 + 7, 16, -5, 7, 0, 0, {0, kW - 1, 0, kW - 1}},
        {false, 16 * 32, 15, 0, 0, 0, 0, {0, kW - 1, 0, kW - 1}, true},
        {false, 16 * 16, 16, 0, 0, 0, 0, {0, kW - 1, 0, kW - 1}, false, true},
    };
    enum Order { ONE_PACKET, ONE_EACH, REVERSED };
    auto draw = [&](const Strip &s, Order order) {
        StartScene(kW, kW, kZPage);
        Rng r{0x5EED};
        const PsmLayout &ct = LayoutOf(PSMCT32);
        for (uint32_t y = 0; y < kW; ++y)
            for (uint32_t x = 0; x < kW; ++x) {
                Memory().Write(ct, 0, kW / 64, x, y, r.Next() ^ r.Next() << 16);
                Memory().Write(ct, kSrcPage * 32, kW / 64, x, y, r.Next() ^ r.Next() << 16);
            }
        Writes w;
        w.Add(REG_FRAME_1, Frame(0, kW / 64, PSMCT32, 0));
        w.Add(REG_ZBUF_1, Zbuf(kZPage, PSMZ24, true));
        w.Add(REG_TEST_1, kAlways);
        w.Add(REG_XYOFFSET_1, 1024 * 16 | uint64_t(1024 * 16) << 32);
        w.Add(REG_SCISSOR_1, Scissor(s.Sc[0], s.Sc[1], s.Sc[2], s.Sc[3]));
        w.Add(REG_ALPHA_1, Blend(0, 1, 0, 1));
        w.Add(REG_COLCLAMP, 1);
        w.Add(REG_FBA_1, s.Fba);
        w.Add(REG_SCANMSK, s.ScanMsk);
        w.Add(REG_TEX1_1, kBilinear);
        // Columns wrap round the width, rows clamp.
        w.Add(REG_CLAMP_1, ClampBits(0, 1));
        w.Add(REG_TEX0_1, Tex0(s.Own ? 0 : kSrcPage * 32, kW / 64, PSMCT32, 7, 7, 1, 0));
        w.Add(REG_PRIM, PRIM_SPRITE | 16 | FST | ABE);
        w.Add(REG_RGBAQ, Rgbaq(0x82, 0x7A, 0x91, 0x50));
        auto small = [&] {
            w.Add(REG_UV, (16 * 7 + 3) | uint64_t(16 * 9) << 16);
            w.Add(REG_XYZ2, Xy12(16 * 1024 + 16 * 20, 16 * 1024 + 16 * 40, 0));
            w.Add(REG_UV, (16 * 23 + 3) | uint64_t(16 * 12) << 16);
            w.Add(REG_XYZ2, Xy12(16 * 1024 + 16 * 36, 16 * 1024 + 16 * 43, 0));
        };
        if (s.Small)
            small();
        if (order != ONE_PACKET)
            w.Send();
        const int count = (16 * static_cast<int>(kW) - s.Start + s.Width - 1) / s.Width;
        // Texel columns from half a buffer along (the own frame's other half),
        // the same span each.
        const int span = s.Width * s.Step / 16;
        for (int k = 0; k < count; ++k) {
            const int i = order == REVERSED ? count - 1 - k : k, x = s.Start + i * s.Width, v = 16 * 2 + 9;
            const int u = 16 * static_cast<int>(kW / 2) + 5 + s.Start * s.Step / 16 + i * span + s.Jitter * (i % 3);
            if (s.Tint)
                w.Add(REG_RGBAQ, Rgbaq(0x82 + 6 * (i % 2), 0x7A, 0x91, 0x50 + 16 * (i % 2)));
            w.Add(REG_UV, static_cast<uint32_t>(u) | uint64_t(v) << 16);
            w.Add(REG_XYZ2, Xy12(16 * 1024 + x, 16 * 1024, 0));
            w.Add(REG_UV, static_cast<uint32_t>(u + span) | uint64_t(v + 16 * 120) << 16);
            w.Add(REG_XYZ2, Xy12(16 * 1024 + x + s.Width, 16 * 1024 + 16 * static_cast<int>(kW), 0));
            if (order != ONE_PACKET)
                w.Send();
        }
        if (s.Small)
            small();
        w.Send();
        return ReadFrame(kW, kW, kW / 64);
    };
    for (size_t i = 0; i < std::size(strips); ++i) {
        const std::vector<uint32_t> one = draw(strips[i], ONE_PACKET), each = draw(strips[i], ONE_EACH);
        EXPECT_EQ(one, each) << "strip " << i;
        // Later sprites of the own frame read what earlier ones wrote.
        if (strips[i].Own) {
            EXPECT_NE(one, draw(strips[i], REVERSED)) << "strip " << i;
        }
    }
}


namespace {

// A bilinear shrink by two of 32-bit texels draws the same pixels whichever
// column of a block row its texels start at: the texture and the sprite's u
// moved along together by 1 to 7 texels (every start within two blocks,
// from odd and even columns), plain and under a frame mask.
TEST(GsSpriteDigest, AShrinkDrawsTheSameWhicheverColumnItsTexelsStartAt) {
    constexpr uint32_t kW = 128, kH = 32;
    const PsmLayout &ct = LayoutOf(PSMCT32);
    const auto texel = [](uint32_t x, uint32_t y) {
        uint32_t h = (x * 0x9E3779B1u) ^ (y * 0x85EBCA77u);
        h ^= h >> 15, h *= 0x2C1B3C6Du, h ^= h >> 12;
        return h;
    };
    const auto draw = [&](uint32_t shift, uint32_t fbmsk) {
        StartScene(kW, kH, kZPage);
        for (uint32_t y = 0; y < 2 * kH + 2; ++y)
            for (uint32_t x = 0; x < kW; ++x)
                Memory().Write(ct, kSrcPage * 32, 2, x, y, texel(x - shift, y));
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                Memory().Write(ct, 0, 1, x, y, texel(x, y + 100));
        Writes w;
        w.Add(REG_FRAME_1, Frame(0, 1, PSMCT32, fbmsk));
        w.Add(REG_ZBUF_1, Zbuf(kZPage, PSMZ24, true));
        w.Add(REG_TEST_1, kAlways);
        w.Add(REG_TEX1_1, kBilinear);
        w.Add(REG_CLAMP_1, kClamp);
        w.Add(REG_TEX0_1, Tex0(kSrcPage * 32, 2, PSMCT32, 7, 7, 1, 1));
        w.Add(REG_PRIM, PRIM_SPRITE | 16 | FST);
        w.Add(REG_RGBAQ, Rgbaq(128, 128, 128, 128));
        // Sprites of 8 and 12 pixels (steps of four and a pair after them),
        // texels a little off the pixels' centres across and down.
        for (const uint32_t width : {8u, 12u}) {
            const uint32_t x0 = width == 8 ? 0 : 16, u0 = 16 * (2 * x0 + 8 + shift) + 5;
            w.Add(REG_UV, u0 | uint64_t(16 * 2 + 3) << 16);
            w.Add(REG_XYZ2, Xy12(16 * x0, 0, 0));
            w.Add(REG_UV, (u0 + 16 * 2 * width) | uint64_t(16 * (2 + 2 * kH) + 3) << 16);
            w.Add(REG_XYZ2, Xy12(16 * (x0 + width), 16 * kH, 0));
        }
        w.Send();
        std::vector<uint32_t> frame;
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < 32; ++x)
                frame.push_back(Memory().Read(ct, 0, 1, x, y));
        return frame;
    };
    for (const uint32_t fbmsk : {0u, 0xFF00F00Fu}) {
        const std::vector<uint32_t> at0 = draw(0, fbmsk);
        // The sprites drew: pixels other than the frame's own.
        uint32_t drawn = 0;
        for (uint32_t i = 0; i < at0.size(); ++i)
            drawn += at0[i] != (texel(i % 32, i / 32 + 100));
        EXPECT_GT(drawn, 600u) << "mask " << fbmsk;
        for (uint32_t shift = 1; shift < 8; ++shift)
            EXPECT_EQ(draw(shift, fbmsk), at0) << "shift " << shift << " mask " << fbmsk;
    }
}

} // namespace
