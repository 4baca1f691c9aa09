#pragma once
// The pixel pipeline: texture function, fog, alpha test, destination alpha
// test, depth test, blending, dithering, colour clamp and the masked writes
// of frame and depth buffers, for one span of pixels at a time.

#include "Host/gs/GsState.hpp"
#include "Host/gs/TextureSampler.hpp"

#include <cstdint>

namespace Host::Gs {

// Pixels are worked on in runs of this many, each stage over the whole run;
// every path carries texture coordinates from run to run the same way, so
// that they round the same.
constexpr int32_t kRun = 64;

// Everything a primitive's pixels need, taken from the registers once per
// primitive.
struct DrawSetup {
    bool Iip = false, Tme = false, Fge = false, Abe = false, Fst = false;
    uint32_t Ctxt = 0;
    // Frame buffer (base in blocks) and depth buffer.
    const PsmLayout *Frame = nullptr;
    uint32_t FramePsm = 0, Fbp = 0, Fbw = 0, Fbmsk = 0;
    const PsmLayout *Depth = nullptr;
    uint32_t ZPsm = 0, Zbp = 0, ZMax = 0;
    bool ZWrite = false;
    // Textured by STQ, no fog, depth tested or written: what strips of
    // models draw (worked out by the set-up; false where built otherwise).
    bool StqDepth = false;
    int32_t OfX = 0, OfY = 0;                       // 12.4
    int32_t ScX0 = 0, ScX1 = 0, ScY0 = 0, ScY1 = 0; // pixels, inclusive
    // Worked out with the set-up, as every triangle would convert them
    // again: ScX0 and ScX1 + 1 as doubles, each twice, and Tex's width and
    // height. The defaults follow the fields' defaults; a set-up made by
    // hand that draws triangles sets them too.
    __m128d ColumnLo = {0.0, 0.0}, ColumnHi = {1.0, 1.0}, TexSize = {1.0, 1.0};
    bool Ate = false, Date = false, Datm = false, Zte = false;
    uint32_t Atst = 0, Aref = 0, Afail = 0, Ztst = 0;
    uint32_t BlendA = 0, BlendB = 0, BlendC = 0, BlendD = 0, Fix = 0;
    bool Pabe = false, ColClamp = true, Fba = false, Dither = false;
    int32_t Dimx[4][4] = {};
    uint32_t ScanMsk = 0;
    uint32_t FogR = 0, FogG = 0, FogB = 0;
    TextureView Tex;
    bool PerPixelLod = false, Linear = false;
    const MipChain *Mips = nullptr; // the levels when the level varies by pixel
};

// One row of a primitive: pixels [X0, X1) of row Y with the interpolated
// values at X0 and their steps per pixel.
struct Span {
    int32_t Y = 0, X0 = 0, X1 = 0;
    int32_t R = 0, G = 0, B = 0, A = 0, F = 0; // 16.16
    int32_t dR = 0, dG = 0, dB = 0, dA = 0, dF = 0;
    int64_t Z = 0, dZ = 0;                             // 16 fractional bits
    int32_t U = 0, V = 0, dU = 0, dV = 0;              // texels, 16.16 (UV coordinates)
    float S = 0, T = 0, Q = 1, dS = 0, dT = 0, dQ = 0; // texels times Q (STQ)
    bool UseUV = false;                                // U, V hold the texel coordinates (UV mode, sprites)
    uint32_t Shift = 0; // texel coordinates halve this many times: the level of a mip chain drawn alone
};

// Whether alpha a passes the alpha test `method` (ATST) against ref (AREF).
inline bool AlphaTest(uint32_t method, uint32_t a, uint32_t ref) {
    switch (method) {
    case 0:
        return false;
    case 1:
        return true;
    case 2:
        return a < ref;
    case 3:
        return a <= ref;
    case 4:
        return a == ref;
    case 5:
        return a >= ref;
    case 6:
        return a > ref;
    default:
        return a != ref;
    }
}

// Pages [first, last] that the scissored rectangle of a buffer can touch;
// false when they would wrap around the memory.
bool PagesOf(const PsmLayout &l, uint32_t bp, uint32_t bw, const DrawSetup &d, uint32_t &first,
             uint32_t &last);

void DrawSpan(const DrawSetup &d, const Span &s);
// The rows row.Y to y1 of an untextured sprite, each as `row` with its Y;
// false where the sprite is not of the kinds drawn this way.
bool DrawFlatSprite(const DrawSetup &d, Span &row, int32_t y1);
// Spans of one primitive, in order: what they share is worked out once.
void DrawSpans(const DrawSetup &d, const Span *spans, int count);
// A span's S and T and their steps.
struct SpanSt {
    float S, T, dS, dT;
};
// The spans of a model's first pass under `first` (their S, T and steps in
// firstSt, the spans holding those of the second) and of its detail pass
// under `second` drawn as DrawSpans would draw the first and then the
// second, pixel by pixel in one go where both take the paths that allows;
// false, with nothing drawn, where they do not. No two spans may share a
// pixel, and neither pass may sample what the other draws into.
bool DrawSpansTwice(const DrawSetup &first, const SpanSt *firstSt, const DrawSetup &second, const Span *spans,
                    int count);

} // namespace Host::Gs
