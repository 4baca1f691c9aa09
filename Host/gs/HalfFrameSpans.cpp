#include "Host/gs/HalfFrameSpans.hpp"

#include "Host/gs/GsState.hpp"
#include "Host/gs/IndexedSpans.hpp"
#include "Host/gs/PairShading.hpp"
#include "Host/gs/TextureSampler.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if !defined(__SSE2__)
#error "the pixel pipeline works on SSE2 vectors"
#endif
#include <emmintrin.h>

namespace Host::Gs {

namespace {

bool Applies(const DrawSetup &d) {
    return d.Tme && !d.PerPixelLod && d.Tex.Entry && (d.Tex.Tfx == 0 || d.Tex.Tfx == 1) && !d.Fge && !d.Ate &&
           !d.Date && !d.Dither && d.Frame->UnitBits == 16 && d.Frame->ValueBits == 16 &&
           !(d.Zte && d.Ztst != 1) && !d.ZWrite;
}

// What the spans of one triangle share of their coordinates' set-up: the
// steps along a row, kept while dS, dT and dQ keep their bits (at first
// those of steps of 0, which these are).
struct RowSteps {
    __m128i Key = _mm_setzero_si128(); // Q, dS, dT, dQ: Q is not compared
    __m128 Ks = _mm_setzero_ps(), Kt = Ks, Kq = Ks, StepS = Ks, StepT = Ks, StepQ = Ks;

    void For(const Span &sp) {
        static_assert(offsetof(Span, dQ) == offsetof(Span, Q) + 3 * sizeof(float));
        const __m128i key = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&sp.Q));
        if ((_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(key, Key))) & 0xE) == 0xE)
            return;
        const __m128 k = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
        Ks = _mm_mul_ps(k, _mm_set1_ps(sp.dS)), Kt = _mm_mul_ps(k, _mm_set1_ps(sp.dT)),
        Kq = _mm_mul_ps(k, _mm_set1_ps(sp.dQ));
        StepS = _mm_set1_ps(4.0f * sp.dS), StepT = _mm_set1_ps(4.0f * sp.dT),
        StepQ = _mm_set1_ps(4.0f * sp.dQ);
        Key = key;
    }
};

// Texel coordinates of pixels first .. first + n (one past the run, as
// pixels go in pairs), 16 fractional bits; s, t and q are carried.
[[gnu::always_inline]] inline void RunCoordinates(const Span &sp, int32_t first, int32_t n, float &s,
                                                  float &t, float &q, int32_t *u, int32_t *v,
                                                  RowSteps &steps) {
    if (sp.UseUV) {
        for (int32_t i = 0; i <= n; ++i) {
            const uint32_t k = static_cast<uint32_t>(first + i);
            u[i] = static_cast<int32_t>(static_cast<uint32_t>(sp.U) + static_cast<uint32_t>(sp.dU) * k);
            v[i] = static_cast<int32_t>(static_cast<uint32_t>(sp.V) + static_cast<uint32_t>(sp.dV) * k);
        }
        return;
    }
    steps.For(sp);
    const __m128 limit = _mm_set1_ps(1073741824.0f);
    __m128 s4 = _mm_add_ps(_mm_set1_ps(s), steps.Ks);
    __m128 t4 = _mm_add_ps(_mm_set1_ps(t), steps.Kt);
    // Floor of 65536 x, far-off and NaN values kept in range.
    const auto fixed = [&](__m128 x) {
        __m128 f = _mm_mul_ps(x, _mm_set1_ps(65536.0f));
        f = _mm_max_ps(_mm_min_ps(f, limit), _mm_sub_ps(_mm_setzero_ps(), limit));
        const __m128i i = _mm_cvttps_epi32(f);
        return _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), f)));
    };
    if (sp.dQ == 0.0f) {
        // Q the same in every pixel: one reciprocal for the run.
        const __m128 r = _mm_div_ps(_mm_set1_ps(1.0f), _mm_add_ps(_mm_set1_ps(q), steps.Kq));
        for (int32_t i = 0; i < n; i += 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(u + i), fixed(_mm_mul_ps(s4, r)));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(v + i), fixed(_mm_mul_ps(t4, r)));
            s4 = _mm_add_ps(s4, steps.StepS), t4 = _mm_add_ps(t4, steps.StepT);
        }
    } else {
        __m128 q4 = _mm_add_ps(_mm_set1_ps(q), steps.Kq);
        for (int32_t i = 0; i < n; i += 4) {
            const __m128 r = _mm_div_ps(_mm_set1_ps(1.0f), q4);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(u + i), fixed(_mm_mul_ps(s4, r)));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(v + i), fixed(_mm_mul_ps(t4, r)));
            s4 = _mm_add_ps(s4, steps.StepS), t4 = _mm_add_ps(t4, steps.StepT),
            q4 = _mm_add_ps(q4, steps.StepQ);
        }
    }
    s += static_cast<float>(n) * sp.dS, t += static_cast<float>(n) * sp.dT,
        q += static_cast<float>(n) * sp.dQ;
}

// A texel of a view, wrapped by its modes; with Decoded every tile is
// known to be decoded already (nothing is called, nothing read again).
template <bool Repeat, bool Decoded> struct Texels {
    const TextureView &V;
    TextureCacheEntry &E;
    const uint32_t *T;
    uint32_t MaskU, MaskV, Shift;

    explicit Texels(const TextureView &v)
        : V(v), E(*v.Entry), T(v.Entry->Texels.get()), MaskU(v.Width - 1), MaskV(v.Height - 1),
          Shift(v.Entry->WidthShift) {}

    uint32_t X(int32_t i) const {
        if constexpr (Repeat)
            return static_cast<uint32_t>(i) & MaskU;
        else
            return WrapCoordinate(i, V.Wms, V.Width, V.MinU, V.MaxU);
    }
    uint32_t Y(int32_t i) const {
        if constexpr (Repeat)
            return static_cast<uint32_t>(i) & MaskV;
        else
            return WrapCoordinate(i, V.Wmt, V.Height, V.MinV, V.MaxV);
    }
    uint32_t At(uint32_t x, uint32_t y) const {
        if constexpr (!Decoded)
            EnsureTexel(E, x, y);
        return T[(y << Shift) + x];
    }
    // One pixel's filtered texel as four 16-bit lanes (R, G, B, A).
    __m128i Bilinear(int32_t u, int32_t v) const {
        const int32_t u0 = u - 0x8000, v0 = v - 0x8000;
        const int16_t fu = static_cast<int16_t>((static_cast<uint32_t>(u0) >> 8) & 0xFF),
                      fv = static_cast<int16_t>((static_cast<uint32_t>(v0) >> 8) & 0xFF);
        const uint32_t x0 = X(u0 >> 16), x1 = X((u0 >> 16) + 1), y0 = Y(v0 >> 16), y1 = Y((v0 >> 16) + 1);
        const __m128i zero = _mm_setzero_si128();
        // Left and right texels of the top row, then of the bottom row.
        const __m128i top =
            _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(At(x0, y0))),
                                                 _mm_cvtsi32_si128(static_cast<int>(At(x1, y0)))),
                              zero);
        const __m128i bottom =
            _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(At(x0, y1))),
                                                 _mm_cvtsi32_si128(static_cast<int>(At(x1, y1)))),
                              zero);
        const __m128i wu =
            _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<int16_t>(256 - fu)), _mm_set1_epi16(fu));
        const __m128i t = _mm_mullo_epi16(top, wu), b = _mm_mullo_epi16(bottom, wu);
        // Across: left x (256 - fu) + right x fu, each row in the low lanes.
        const __m128i rows =
            _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(t, b), _mm_unpackhi_epi64(t, b)), 8);
        const __m128i wv =
            _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<int16_t>(256 - fv)), _mm_set1_epi16(fv));
        const __m128i down = _mm_mullo_epi16(rows, wv);
        return _mm_srli_epi16(_mm_add_epi16(down, _mm_unpackhi_epi64(down, down)), 8);
    }
    // Two pixels' filtered texels, the first in the low four lanes.
    __m128i Bilinear2(const int32_t *u, const int32_t *v) const {
        const int32_t ua = u[0] - 0x8000, va = v[0] - 0x8000, ub = u[1] - 0x8000, vb = v[1] - 0x8000;
        const uint32_t xa = X(ua >> 16), xa1 = X((ua >> 16) + 1), ya = Y(va >> 16), ya1 = Y((va >> 16) + 1);
        const uint32_t xb = X(ub >> 16), xb1 = X((ub >> 16) + 1), yb = Y(vb >> 16), yb1 = Y((vb >> 16) + 1);
        const auto two = [](uint32_t a, uint32_t b) {
            return _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(a)),
                                                        _mm_cvtsi32_si128(static_cast<int>(b))),
                                     _mm_setzero_si128());
        };
        const __m128i lt = two(At(xa, ya), At(xb, yb)), rt = two(At(xa1, ya), At(xb1, yb));
        const __m128i lb = two(At(xa, ya1), At(xb, yb1)), rb = two(At(xa1, ya1), At(xb1, yb1));
        const auto weight = [](int32_t a, int32_t b) {
            return _mm_unpacklo_epi64(
                _mm_set1_epi16(static_cast<int16_t>((static_cast<uint32_t>(a) >> 8) & 0xFF)),
                _mm_set1_epi16(static_cast<int16_t>((static_cast<uint32_t>(b) >> 8) & 0xFF)));
        };
        const __m128i full = _mm_set1_epi16(256), wu = weight(ua, ub), wv = weight(va, vb);
        const __m128i gu = _mm_sub_epi16(full, wu), gv = _mm_sub_epi16(full, wv);
        const __m128i top =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(lt, gu), _mm_mullo_epi16(rt, wu)), 8);
        const __m128i bottom =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(lb, gu), _mm_mullo_epi16(rb, wu)), 8);
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(top, gv), _mm_mullo_epi16(bottom, wv)), 8);
    }
    __m128i Nearest(int32_t u, int32_t v) const {
        return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(At(X(u >> 16), Y(v >> 16)))),
                                 _mm_setzero_si128());
    }
};

inline uint32_t Channel(int32_t v) {
    const int32_t c = v >> 16;
    return c < 0 ? 0u : (c > 255 ? 255u : static_cast<uint32_t>(c));
}

using namespace PairLanes;

// Pixels of short spans drawn together as one run, at most.
constexpr int32_t kGather = 256;

// What a primitive's pixels share: the shading and the frame mask.
struct HalfFrame {
    Shading S;
    bool Linear;
    uint32_t Mask;

    explicit HalfFrame(const DrawSetup &d)
        : S(d), Linear(d.Linear), Mask(((d.Fbmsk >> 3) & 0x1F) | ((d.Fbmsk >> 11) & 0x1F) << 5 |
                                       ((d.Fbmsk >> 19) & 0x1F) << 10 | ((d.Fbmsk >> 31) & 1) << 15) {}
};

// 16-bit frame values, each in four lanes ([w0 x 4, w1 x 4]), as RGBA
// lanes: 5-bit channels to the top of a byte, the alpha bit to 0x80.
inline __m128i ExpandPair(__m128i pair) {
    // Red left by 3; green, blue and alpha right by 2, 7 and 8.
    const __m128i left = _mm_mullo_epi16(pair, _mm_set_epi16(0, 0, 0, 8, 0, 0, 0, 8));
    const __m128i right =
        _mm_mulhi_epu16(pair, _mm_set_epi16(1 << 8, 1 << 9, 1 << 14, 0, 1 << 8, 1 << 9, 1 << 14, 0));
    return _mm_and_si128(_mm_or_si128(left, right),
                         _mm_set_epi16(0x80, 0xF8, 0xF8, 0xF8, 0x80, 0xF8, 0xF8, 0xF8));
}

inline __m128i Expand(uint32_t was0, uint32_t was1) {
    const __m128i x = _mm_cvtsi32_si128(static_cast<int>(was0 | was1 << 16));
    const __m128i twice = _mm_unpacklo_epi16(x, x);
    return ExpandPair(_mm_unpacklo_epi32(twice, twice));
}

// Four pixels' RGBA lanes (two in each vector, every lane 0 .. 255) as
// 16-bit values r | g << 5 | b << 10 | a << 15 in the low four lanes.
inline __m128i Pack4(__m128i p01, __m128i p23) {
    // Five bits of each colour, the alpha's top bit.
    const __m128i down = _mm_set_epi16(1 << 9, 1 << 13, 1 << 13, 1 << 13, 1 << 9, 1 << 13, 1 << 13, 1 << 13);
    const __m128i a = _mm_mulhi_epu16(p01, down), b = _mm_mulhi_epu16(p23, down);
    // Channel by channel: the four reds, greens, blues and alphas.
    const __m128i lo = _mm_unpacklo_epi16(a, b), hi = _mm_unpackhi_epi16(a, b);
    const __m128i rg = _mm_unpacklo_epi16(lo, hi), ba = _mm_unpackhi_epi16(lo, hi);
    const __m128i v = _mm_or_si128(
        _mm_mullo_epi16(rg, _mm_set_epi16(32, 32, 32, 32, 1, 1, 1, 1)),
        _mm_mullo_epi16(ba, _mm_set_epi16(-32768, -32768, -32768, -32768, 1024, 1024, 1024, 1024)));
    return _mm_or_si128(v, _mm_srli_si128(v, 8));
}

// Two pixels: fragment colours and texels as RGBA lanes, the frame's values;
// the two 16-bit values to store, the first in the low half.
template <Kind K>
inline uint32_t Pair(const HalfFrame &h, __m128i c, __m128i t, uint32_t was0, uint32_t was1) {
    const __m128i out = Shade<K>(h.S, c, t, [&] { return Expand(was0, was1); });
    return static_cast<uint32_t>(_mm_cvtsi128_si32(Pack4(out, _mm_setzero_si128())));
}

// The texels of a run (one past an odd run: pixels go in pairs), packed
// RGBA, before any pixel of it is written.
template <bool Linear, bool Repeat, bool Decoded>
void RunTexels(const TextureView &tv, int32_t n, const int32_t *u, const int32_t *v, __m128i *out) {
    const Texels<Repeat, Decoded> fetch(tv);
    for (int32_t i = 0; i < n; i += 2)
        out[i / 2] = Linear
                         ? fetch.Bilinear2(u + i, v + i)
                         : _mm_unpacklo_epi64(fetch.Nearest(u[i], v[i]), fetch.Nearest(u[i + 1], v[i + 1]));
}

// Repeating over decoded texels: each pixel's texel indexes (of the left
// texels above and below with the bilinear filter) and weights four pixels
// at a time, then the texels of those four.
// The coordinates of pixels past n + 1 are read and wrapped, never used.
template <bool Linear>
void RepeatedTexels(const TextureView &tv, int32_t n, const int32_t *u, const int32_t *v, __m128i *out) {
    const TextureCacheEntry &e = *tv.Entry;
    const uint32_t *texels = e.Texels.get();
    const __m128i maskU = _mm_set1_epi32(static_cast<int>(tv.Width - 1)),
                  maskV = _mm_set1_epi32(static_cast<int>(tv.Height - 1));
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(e.WidthShift));
    // A row's indexes from y << WidthShift: the column is the index's low bits.
    const uint32_t maskRight = tv.Width - 1;
    const __m128i one = _mm_set1_epi32(1), half = _mm_set1_epi32(Linear ? 0x8000 : 0);
    const __m128i weight = _mm_set1_epi32(0xFF << 7), zero = _mm_setzero_si128();
    auto two = [&](const uint32_t *index, int32_t i) __attribute__((always_inline)) {
        return _mm_unpacklo_epi8(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(texels[index[i]])),
                               _mm_cvtsi32_si128(static_cast<int>(texels[index[i + 1]]))),
            zero);
    };
    alignas(16) uint32_t top[4], bottom[4];
    // Pixels i .. i + 3: their left texels' indexes in the rows above and
    // below, and the columns and rows.
    const auto indexes = [&](int32_t i, __m128i & u0, __m128i & v0, __m128i & x0)
        __attribute__((always_inline)) {
        u0 = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(u + i)), half);
        v0 = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(v + i)), half);
        const __m128i yi = _mm_srai_epi32(v0, 16);
        x0 = _mm_and_si128(_mm_srai_epi32(u0, 16), maskU);
        _mm_store_si128(reinterpret_cast<__m128i *>(top),
                        _mm_add_epi32(_mm_sll_epi32(_mm_and_si128(yi, maskV), shift), x0));
        if constexpr (Linear)
            _mm_store_si128(
                reinterpret_cast<__m128i *>(bottom),
                _mm_add_epi32(_mm_sll_epi32(_mm_and_si128(_mm_add_epi32(yi, one), maskV), shift), x0));
    };
    if constexpr (!Linear) {
        for (int32_t i = 0; i < n; i += 4, out += 2) {
            __m128i u0, v0, x0;
            indexes(i, u0, v0, x0);
            out[0] = two(top, 0), out[1] = two(top, 2);
        }
        return;
    }
    // (a (256 - w) + b w) >> 8 is a + ((b - a) w >> 8), the high half of
    // 2 (b - a) x 128 w.
    const auto lerp = [](__m128i a, __m128i b, __m128i w128) __attribute__((always_inline)) {
        return _mm_add_epi16(a, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(b, a), 1), w128));
    };
    // Left and right texels of two pixels' row: [left a, left b] and
    // [right a, right b].
    const auto sideBySide = [&](const uint32_t *index, __m128i &left, __m128i &right)
        __attribute__((always_inline)) {
        const __m128i both = _mm_castpd_si128(_mm_loadh_pd(
            _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(texels + index[0]))),
            reinterpret_cast<const double *>(texels + index[1])));
        const __m128i lefts = _mm_shuffle_epi32(both, _MM_SHUFFLE(3, 1, 2, 0));
        left = _mm_unpacklo_epi8(lefts, zero), right = _mm_unpackhi_epi8(lefts, zero);
    };
    // A row's texel right of the last wraps to the row's first.
    const auto right = [&](const uint32_t *index, int32_t k) __attribute__((always_inline)) {
        const uint32_t a = index[k];
        return (a & maskRight) == maskRight ? a - maskRight : a + 1;
    };
    // Pixels k and k + 1 of the four, `wraps` when a right texel wraps.
    const auto pair = [&](int32_t k, bool wraps, __m128i wu, __m128i wv) __attribute__((always_inline)) {
        __m128i lt, rt, lb, rb;
        if (!wraps) {
            sideBySide(top + k, lt, rt);
            sideBySide(bottom + k, lb, rb);
        } else {
            const uint32_t rightOf[2][2] = {{right(top, k), right(top, k + 1)},
                                            {right(bottom, k), right(bottom, k + 1)}};
            lt = two(top, k), rt = two(rightOf[0], 0), lb = two(bottom, k), rb = two(rightOf[1], 0);
        }
        return lerp(lerp(lt, rt, wu), lerp(lb, rb, wu), wv);
    };
    // Each of four pixels' weights times 128 in the four 16-bit lanes of its
    // half of a vector: along u for pixels 0, 1 and 2, 3, then along v.
    const auto weights = [&](__m128i u0, __m128i v0, __m128i * w) __attribute__((always_inline)) {
        const __m128i wu = _mm_and_si128(_mm_srli_epi32(u0, 1), weight),
                      wv = _mm_and_si128(_mm_srli_epi32(v0, 1), weight);
        const __m128i tu = _mm_or_si128(wu, _mm_slli_epi32(wu, 16)),
                      tv4 = _mm_or_si128(wv, _mm_slli_epi32(wv, 16));
        w[0] = _mm_shuffle_epi32(tu, _MM_SHUFFLE(1, 1, 0, 0)),
        w[1] = _mm_shuffle_epi32(tu, _MM_SHUFFLE(3, 3, 2, 2));
        w[2] = _mm_shuffle_epi32(tv4, _MM_SHUFFLE(1, 1, 0, 0)),
        w[3] = _mm_shuffle_epi32(tv4, _MM_SHUFFLE(3, 3, 2, 2));
    };
    // A small texture keeps each texel's 2 x 2 (wrapping round) side by side.
    if (const uint32_t *quads = RepeatQuads(*tv.Entry)) {
        const __m128i quadShift = _mm_cvtsi32_si128(static_cast<int>(e.WidthShift + 2));
        const auto quadPair = [&](int32_t k, __m128i wu, __m128i wv) __attribute__((always_inline)) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(quads + top[k])),
                          b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(quads + top[k + 1]));
            // [top left a, top left b, top right a, top right b], then the bottom's.
            const __m128i row0 = _mm_unpacklo_epi32(a, b), row1 = _mm_unpackhi_epi32(a, b);
            return lerp(lerp(_mm_unpacklo_epi8(row0, zero), _mm_unpackhi_epi8(row0, zero), wu),
                        lerp(_mm_unpacklo_epi8(row1, zero), _mm_unpackhi_epi8(row1, zero), wu), wv);
        };
        for (int32_t i = 0; i < n; i += 4, out += 2) {
            const __m128i u0 = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(u + i)), half);
            const __m128i v0 = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(v + i)), half);
            const __m128i x0 = _mm_slli_epi32(_mm_and_si128(_mm_srai_epi32(u0, 16), maskU), 2);
            _mm_store_si128(
                reinterpret_cast<__m128i *>(top),
                _mm_add_epi32(_mm_sll_epi32(_mm_and_si128(_mm_srai_epi32(v0, 16), maskV), quadShift), x0));
            __m128i w[4];
            weights(u0, v0, w);
            out[0] = quadPair(0, w[0], w[2]), out[1] = quadPair(2, w[1], w[3]);
        }
        return;
    }
    for (int32_t i = 0; i < n; i += 4, out += 2) {
        __m128i u0, v0, x0;
        indexes(i, u0, v0, x0);
        const int wraps = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(x0, maskU)));
        __m128i w[4];
        weights(u0, v0, w);
        out[0] = pair(0, wraps & 3, w[0], w[2]), out[1] = pair(2, wraps & 12, w[1], w[3]);
    }
}

template <bool Linear>
void RunTexels(const TextureView &tv, int32_t n, const int32_t *u, const int32_t *v, __m128i *out) {
    const bool repeat = tv.Wms == 0 && tv.Wmt == 0, decoded = tv.Entry->TilesValid == tv.Entry->Tiles;
    if (repeat && decoded)
        RepeatedTexels<Linear>(tv, n, u, v, out);
    else if (repeat)
        RunTexels<Linear, true, false>(tv, n, u, v, out);
    else
        decoded ? RunTexels<Linear, false, true>(tv, n, u, v, out)
                : RunTexels<Linear, false, false>(tv, n, u, v, out);
}

// The frame's values at four units in the low lanes.
inline __m128i FrameFour(const uint8_t *bytes, const uint32_t *unit) {
    const auto at = [&](int k) {
        uint16_t w;
        std::memcpy(&w, bytes + size_t(unit[k]) * 2, 2);
        return w;
    };
    return _mm_insert_epi16(_mm_insert_epi16(_mm_insert_epi16(_mm_cvtsi32_si128(at(0)), at(1), 1), at(2), 2),
                            at(3), 3);
}

// Four pairs' RGBA lanes (as Shade takes them) as the reds, greens, blues
// and alphas of the eight pixels.
inline void Channels(const __m128i *pair, __m128i &r, __m128i &g, __m128i &b, __m128i &a) {
    const auto four =
        [](__m128i p01, __m128i p23, __m128i & rg, __m128i & ba) __attribute__((always_inline)) {
        const __m128i even = _mm_unpacklo_epi16(p01, p23), odd = _mm_unpackhi_epi16(p01, p23);
        rg = _mm_unpacklo_epi16(even, odd), ba = _mm_unpackhi_epi16(even, odd);
    };
    __m128i rg0, ba0, rg1, ba1;
    four(pair[0], pair[1], rg0, ba0);
    four(pair[2], pair[3], rg1, ba1);
    r = _mm_unpacklo_epi64(rg0, rg1), g = _mm_unpackhi_epi64(rg0, rg1);
    b = _mm_unpacklo_epi64(ba0, ba1), a = _mm_unpackhi_epi64(ba0, ba1);
}

// Eight pixels of the usual blend of a modulated texel with colour clamp,
// a channel to a vector: the 16-bit values to store (before the frame
// mask), from the texels', the colours' and the frame's channels. The same
// arithmetic as Shade<Kind::Common> and Pack4.
inline __m128i CommonEight(const __m128i t[4], const __m128i c[4], __m128i was, __m128i fba) {
    const __m128i max = _mm_set1_epi16(255), zero = _mm_setzero_si128(), top = _mm_set1_epi16(0xF8);
    const auto product = [&](int k) __attribute__((always_inline)) {
        return _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(t[k], c[k]), 7), max);
    };
    const __m128i alpha = product(3), k = _mm_slli_epi16(alpha, 7);
    // (Cs - Cd) As + Cd, clamped.
    const auto blend = [&](int ch, __m128i cd) __attribute__((always_inline)) {
        const __m128i scaled = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(product(ch), cd), 2), k);
        return _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(scaled, cd), zero), max);
    };
    const __m128i r = blend(0, _mm_and_si128(_mm_slli_epi16(was, 3), top));
    const __m128i g = blend(1, _mm_and_si128(_mm_srli_epi16(was, 2), top));
    const __m128i b = blend(2, _mm_and_si128(_mm_srli_epi16(was, 7), top));
    const __m128i a = _mm_or_si128(alpha, fba);
    return _mm_or_si128(_mm_or_si128(_mm_srli_epi16(r, 3), _mm_slli_epi16(_mm_and_si128(g, top), 2)),
                        _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b, top), 7),
                                     _mm_slli_epi16(_mm_and_si128(a, _mm_set1_epi16(0x80)), 8)));
}

// The pixels of a run after its texels: blended and stored, four at a
// time, then the last pair.
template <Kind K, bool Flat>
void WriteRun(const HalfFrame &h, uint32_t flatColour, const uint32_t *colour, const __m128i *texel,
              const uint32_t *unit, int32_t n, uint8_t *bytes) {
    const __m128i zero = _mm_setzero_si128();
    const uint32_t flatPair[2] = {flatColour, flatColour};
    const __m128i cflat =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(flatPair)), zero);
    const auto colours = [&](int32_t i) {
        if constexpr (Flat)
            return cflat;
        else
            return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(colour + i)), zero);
    };
    const uint32_t mask = h.Mask;
    const __m128i keep = _mm_set1_epi16(static_cast<int16_t>(mask));
    int32_t i = 0;
    // The pixels of a primitive are distinct: all eight (four) read before any is written.
    if constexpr (K == Kind::Common) {
        const __m128i fba = _mm_set1_epi16(static_cast<int16_t>(_mm_extract_epi16(h.S.Fba, 3)));
        const __m128i low = _mm_set1_epi32(0xFF);
        __m128i c[4];
        const auto channel = [&](uint32_t x) { return _mm_set1_epi16(static_cast<int16_t>(x & 0xFF)); };
        if constexpr (Flat)
            c[0] = channel(flatColour), c[1] = channel(flatColour >> 8), c[2] = channel(flatColour >> 16),
            c[3] = channel(flatColour >> 24);
        for (; i + 8 <= n; i += 8) {
            if constexpr (!Flat) {
                const __m128i w0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(colour + i)),
                              w1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(colour + i + 4));
                for (int k = 0; k < 4; ++k)
                    c[k] = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(w0, 8 * k), low),
                                           _mm_and_si128(_mm_srli_epi32(w1, 8 * k), low));
            }
            __m128i t[4];
            Channels(texel + i / 2, t[0], t[1], t[2], t[3]);
            uint32_t at[8];
            std::memcpy(at, unit + i, sizeof at);
            const auto frame = [&](int k) {
                uint16_t w;
                std::memcpy(&w, bytes + size_t(at[k]) * 2, 2);
                return w;
            };
            __m128i was = _mm_cvtsi32_si128(frame(0));
            was = _mm_insert_epi16(was, frame(1), 1), was = _mm_insert_epi16(was, frame(2), 2);
            was = _mm_insert_epi16(was, frame(3), 3), was = _mm_insert_epi16(was, frame(4), 4);
            was = _mm_insert_epi16(was, frame(5), 5), was = _mm_insert_epi16(was, frame(6), 6);
            was = _mm_insert_epi16(was, frame(7), 7);
            const __m128i out = Either(keep, was, CommonEight(t, c, was, fba));
            const auto store = [&](int k, int value) {
                const uint16_t w = static_cast<uint16_t>(value);
                std::memcpy(bytes + size_t(at[k]) * 2, &w, 2);
            };
            store(0, _mm_extract_epi16(out, 0)), store(1, _mm_extract_epi16(out, 1));
            store(2, _mm_extract_epi16(out, 2)), store(3, _mm_extract_epi16(out, 3));
            store(4, _mm_extract_epi16(out, 4)), store(5, _mm_extract_epi16(out, 5));
            store(6, _mm_extract_epi16(out, 6)), store(7, _mm_extract_epi16(out, 7));
        }
    }
    for (; i + 4 <= n; i += 4) {
        const __m128i was = FrameFour(bytes, unit + i), twice = _mm_unpacklo_epi16(was, was);
        const __m128i p01 = Shade<K>(h.S, colours(i), texel[i / 2],
                                     [&] { return ExpandPair(_mm_unpacklo_epi32(twice, twice)); });
        const __m128i p23 = Shade<K>(h.S, colours(i + 2), texel[i / 2 + 1],
                                     [&] { return ExpandPair(_mm_unpackhi_epi32(twice, twice)); });
        const __m128i v = Either(keep, was, Pack4(p01, p23));
        const uint16_t v0 = static_cast<uint16_t>(_mm_extract_epi16(v, 0)),
                       v1 = static_cast<uint16_t>(_mm_extract_epi16(v, 1)),
                       v2 = static_cast<uint16_t>(_mm_extract_epi16(v, 2)),
                       v3 = static_cast<uint16_t>(_mm_extract_epi16(v, 3));
        std::memcpy(bytes + size_t(unit[i]) * 2, &v0, 2);
        std::memcpy(bytes + size_t(unit[i + 1]) * 2, &v1, 2);
        std::memcpy(bytes + size_t(unit[i + 2]) * 2, &v2, 2);
        std::memcpy(bytes + size_t(unit[i + 3]) * 2, &v3, 2);
    }
    for (; i < n; i += 2) {
        uint16_t was0, was1;
        std::memcpy(&was0, bytes + size_t(unit[i]) * 2, 2);
        std::memcpy(&was1, bytes + size_t(unit[i + 1]) * 2, 2);
        const uint32_t two = Pair<K>(h, colours(i), texel[i / 2], was0, was1);
        const uint16_t v0 = static_cast<uint16_t>((was0 & mask) | (two & 0xFFFF & ~mask));
        if (v0 != was0)
            std::memcpy(bytes + size_t(unit[i]) * 2, &v0, 2);
        if (i + 1 < n) {
            const uint16_t v1 = static_cast<uint16_t>((was1 & mask) | ((two >> 16) & ~mask));
            if (v1 != was1)
                std::memcpy(bytes + size_t(unit[i + 1]) * 2, &v1, 2);
        }
    }
}

// Gouraud colours of pixels first .. first + n of a span.
void SpanColours(const Span &sp, int32_t first, int32_t n, uint32_t *colour) {
    for (int32_t i = 0; i <= n; ++i) {
        const uint32_t j = static_cast<uint32_t>(first + i);
        auto at = [j](int32_t v, int32_t dv) {
            return Channel(static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(dv) * j));
        };
        colour[i] = at(sp.R, sp.dR) | at(sp.G, sp.dG) << 8 | at(sp.B, sp.dB) << 16 | at(sp.A, sp.dA) << 24;
    }
}

// Texels, then the pixels, of a run whose coordinates and units are known.
void DrawRunPixels(const HalfFrame &h, const TextureView &tv, int32_t n, const int32_t *u, const int32_t *v,
                   bool flat, uint32_t flatColour, const uint32_t *colour, uint32_t *unit, uint8_t *bytes) {
    __m128i texel[kGather / 2 + 1];
    if (h.Linear)
        RunTexels<true>(tv, n, u, v, texel);
    else
        RunTexels<false>(tv, n, u, v, texel);
    unit[n] = unit[n - 1];
    WithKind(h.S, [&](auto k) {
        flat ? WriteRun<k.value, true>(h, flatColour, colour, texel, unit, n, bytes)
             : WriteRun<k.value, false>(h, flatColour, colour, texel, unit, n, bytes);
    });
}

} // namespace

// The largest texture decoded whole before its first run (in texels).
constexpr size_t kWholeDecode = 64 * 64;

bool DrawHalfFrameSpans(const DrawSetup &d, const Span *spans, int count) {
    if (!Applies(d))
        return false;
    // Spans of a mip level drawn alone keep to the general path.
    for (int k = 0; k < count; ++k)
        if (spans[k].Shift != 0)
            return false;
    // A small texture the frame cannot draw into is decoded whole at once:
    // its texels are what they would be when first sampled, and the runs
    // take the paths for decoded texels.
    TextureCacheEntry &e = *d.Tex.Entry;
    if (e.TilesValid != e.Tiles && size_t(e.Width) * e.Height <= kWholeDecode && TextureApartFromFrame(d))
        DecodeAllTiles(e);
    const HalfFrame h(d);
    const BufferRows rows(*d.Frame, d.Fbp, d.Fbw);
    uint8_t *bytes = State().Memory.Bytes();
    alignas(16) int32_t u[kGather + 4], v[kGather + 4];
    alignas(16) uint32_t colour[kGather + 2], unit[kGather + 8];
    // Over a repeating texture whose texels are all decoded, what pixels
    // read does not change as they are written: spans that fit go into
    // one run together, set up once (a sphere map's are a few pixels wide).
    const TextureView &tv = d.Tex;
    const bool together = tv.Wms == 0 && tv.Wmt == 0 && tv.Entry->TilesValid == tv.Entry->Tiles;
    int32_t gathered = 0;
    RowSteps steps;
    // Spans of one flat colour need no list of colours.
    bool oneColour = true;
    uint32_t runColour = 0;
    auto flush = [&] {
        if (gathered > 0)
            DrawRunPixels(h, tv, gathered, u, v, oneColour, runColour, colour, unit, bytes);
        gathered = 0;
    };
    const int32_t dropped = DroppedRows(d.ScanMsk);
    uint32_t rowY = 0;
    RowAddress frameRow = rows.Row(rowY);
    for (int k = 0; k < count; ++k) {
        const Span &sp = spans[k];
        if (sp.X1 <= sp.X0 || (sp.Y & 1) == dropped)
            continue;
        // A triangle's next row is the last one's below: inside a page its
        // row of the page table is the next.
        const uint32_t y = static_cast<uint32_t>(sp.Y);
        if (y == rowY + 1 && (y & rows.HeightMask) != 0)
            frameRow.Table += rows.WidthMask + 1;
        else if (y != rowY)
            frameRow = rows.Row(y);
        rowY = y;
        const bool flat = sp.dR == 0 && sp.dG == 0 && sp.dB == 0 && sp.dA == 0;
        const uint32_t flatColour = flat ? FlatColourOf(sp) : 0;
        float s = sp.S, t = sp.T, q = sp.Q;
        const int32_t w = sp.X1 - sp.X0;
        if (together && w <= kRun) {
            if (gathered + w > kGather)
                flush();
            RunCoordinates(sp, 0, w, s, t, q, u + gathered, v + gathered, steps);
            FillUnits(frameRow, static_cast<uint32_t>(sp.X0), w, unit + gathered);
            if (gathered == 0) {
                oneColour = flat, runColour = flatColour;
            } else if (oneColour && (!flat || flatColour != runColour)) {
                std::fill(colour, colour + gathered, runColour);
                oneColour = false;
            }
            if (!oneColour) {
                if (flat)
                    std::fill(colour + gathered, colour + gathered + w + 1, flatColour);
                else
                    SpanColours(sp, 0, w, colour + gathered);
            }
            gathered += w;
            continue;
        }
        flush();
        for (int32_t at = sp.X0; at < sp.X1; at += kRun) {
            const int32_t first = at - sp.X0, n = std::min(kRun, sp.X1 - at);
            RunCoordinates(sp, first, n, s, t, q, u, v, steps);
            FillUnits(frameRow, static_cast<uint32_t>(at), n, unit);
            if (!flat)
                SpanColours(sp, first, n, colour);
            DrawRunPixels(h, tv, n, u, v, flat, flatColour, colour, unit, bytes);
        }
    }
    flush();
    return true;
}

} // namespace Host::Gs
