#pragma once
// The pixel loops of the span pipeline and what they share: the fast
// path's runs of each depth format are built in a file of their own
// (PixelRuns*.cpp), which keeps each compile small.

#include "Host/gs/PixelPipeline.hpp"

#include "Host/gs/HalfFrameSpans.hpp"
#include "Host/gs/IndexedSpans.hpp"
#include "Host/gs/MipSpans.hpp"
#include "Host/gs/Wide.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <type_traits>

#if !defined(__SSE2__)
#error "the pixel pipeline works on SSE2 vectors"
#endif
#include <emmintrin.h>
#include <immintrin.h>

namespace Host::Gs::PixelKernels {

// Each file that builds a part of the pipeline uses some of these helpers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"

// Pixels right of a span whose lines are asked for ahead.
constexpr int32_t kAhead = 16;
// Spans narrower than this ask for no lines.
constexpr int32_t kPrefetchWidth = 4;

// v + d * n in 32-bit words that wrap, as the vector lanes stepping a span
// do: a steep gradient over a wide span is then defined, not an overflow.
static inline int32_t Stepped(int32_t v, int32_t d, int32_t n) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) +
                                static_cast<uint32_t>(d) * static_cast<uint32_t>(n));
}

// An interpolated 16.16 value as a byte; rounding may step just outside.
static inline uint32_t Channel(int32_t v) {
    int32_t c = v >> 16;
    return c < 0 ? 0u : (c > 255 ? 255u : static_cast<uint32_t>(c));
}

static uint32_t To16(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return (r >> 3) | (g >> 3) << 5 | (b >> 3) << 10 | (a >> 7) << 15;
}

static uint32_t Mask16(uint32_t m) {
    return ((m >> 3) & 0x1F) | ((m >> 11) & 0x1F) << 5 | ((m >> 19) & 0x1F) << 10 | ((m >> 31) & 1) << 15;
}

static inline uint32_t Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

// Texture coordinates of a run, texels with 16 fractional bits; s, t and q
// are carried from run to run, four pixels at a time.
// Constants of four lanes, each read by one load where registers run short.
alignas(16) constexpr float kOnes[4] = {1.0f, 1.0f, 1.0f, 1.0f},
                            kFixed16[4] = {65536.0f, 65536.0f, 65536.0f, 65536.0f},
                            kLimits[4] = {1073741824.0f, 1073741824.0f, 1073741824.0f, 1073741824.0f},
                            kLowLimits[4] = {-1073741824.0f, -1073741824.0f, -1073741824.0f, -1073741824.0f};

// The same in memory the compiler cannot see into (a plan's): read where
// they are used, not made again from scalars for every span.
struct CoordinateConstants {
    __m128 Ones, Fixed16, Limits, LowLimits;
};

static inline CoordinateConstants TheCoordinateConstants() {
    return {_mm_load_ps(kOnes), _mm_load_ps(kFixed16), _mm_load_ps(kLimits), _mm_load_ps(kLowLimits)};
}

static inline __m128i FloorToFixed16(__m128 v, const CoordinateConstants &k) {
    // Far-off and NaN coordinates stay in range; they only wrap or clamp.
    __m128 f = _mm_mul_ps(v, k.Fixed16);
    f = _mm_max_ps(_mm_min_ps(f, k.Limits), k.LowLimits);
    __m128i i = _mm_cvttps_epi32(f);
    return _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), f)));
}

// Coordinates of a level of a mip chain, from the base level's.
static inline void ShiftToLevel(uint32_t shift, int32_t n, int32_t *u, int32_t *v) {
    for (int32_t i = 0; shift != 0 && i < n; ++i)
        u[i] >>= shift, v[i] >>= shift;
}

// A loop of eights while more than four are left, then a four (no more
// is written past the run than by four at a time); next steps from one
// eight to the next. firstAlone: the first eight (most short spans' only
// one) by first, before the loop.
template <class First, class Eight, class Next, class Four>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void
Eights(int32_t n, bool firstAlone, First first, Eight eight, Next next, Four four) {
    int32_t i = 0;
    if (firstAlone && n > 4) {
        first();
        if (n <= 8)
            return;
        next();
        // The second eight too: most short spans end in it, and the loop's
        // count would be worked out for one pass.
        if (n <= 12) {
            four(8);
            return;
        }
        eight(8);
        if (n <= 16)
            return;
        next();
        i = 16;
    }
    for (; i + 4 < n; i += 8) {
        eight(i);
        next();
    }
    if (i < n)
        four(i);
}

// Whole eights from the first (at most three) for a short span of more than
// Whole - 1 eights' pixels: no test of its width. The lanes past it fall in
// the runs' slack (kShortSlack), where the next span or the run's padding
// writes over them.
template <int Whole, class Eight, class Next>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void WholeEights(Eight eight, Next next) {
    static_assert(Whole >= 1 && Whole <= 3);
    eight(0);
    if constexpr (Whole > 1) {
        next();
        eight(8);
    }
    if constexpr (Whole > 2) {
        next();
        eight(16);
    }
}

// FloorToFixed16 on eight lanes, the floor taken by rounding down: on the
// clamped value (never NaN) that is what truncating, and stepping back
// where that rose, gives.
[[gnu::always_inline]] static __attribute__((target("avx2"))) inline __m256i
FloorToFixed16(__m256 v, __m256 fixed16, __m256 limits, __m256 lowLimits) {
    __m256 f = _mm256_mul_ps(v, fixed16);
    f = _mm256_max_ps(_mm256_min_ps(f, limits), lowLimits);
    return _mm256_cvttps_epi32(_mm256_round_ps(f, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
}

[[gnu::always_inline]] static __attribute__((target("avx2"))) inline __m256 Halves(__m128 low, __m128 high) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

// Coordinates' loop eight pixels at a time. Each lane steps as its four-pixel
// lane does: by the step of four, twice a step, never by a step of eight
// (that rounds otherwise). While more than four are left; four then, so that
// no more is written past the run than by the four-pixel loop. From the
// first eight pixels' s8, t8, q8 on (ds, dt, dq: four pixels' step in every lane).
template <bool Unshifted>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void
CoordinatesFromEight(__m256 s8, __m256 t8, __m256 q8, __m256 ds, __m256 dt, __m256 dq, int32_t n, int32_t *u,
                     int32_t *v, float *q, uint32_t shift, const CoordinateConstants &k) {
    const __m128i by = _mm_cvtsi32_si128(static_cast<int>(shift));
    auto eight = [&](int32_t i, __m256 ones, __m256 fixed16, __m256 limits, __m256 lowLimits)
        __attribute__((target("avx2"), always_inline)) {
        const __m256 inv = _mm256_div_ps(ones, q8);
        const __m256i cu = FloorToFixed16(_mm256_mul_ps(s8, inv), fixed16, limits, lowLimits),
                      cv = FloorToFixed16(_mm256_mul_ps(t8, inv), fixed16, limits, lowLimits);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(u + i), Unshifted ? cu : _mm256_sra_epi32(cu, by));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(v + i), Unshifted ? cv : _mm256_sra_epi32(cv, by));
        if (q)
            _mm256_storeu_ps(q + i, q8);
    };
    auto next = [&]() __attribute__((target("avx2"), always_inline)) {
        s8 = _mm256_add_ps(_mm256_add_ps(s8, ds), ds), t8 = _mm256_add_ps(_mm256_add_ps(t8, dt), dt),
        q8 = _mm256_add_ps(_mm256_add_ps(q8, dq), dq);
    };
    auto four = [&](int32_t i) __attribute__((target("avx2"), always_inline)) {
        const __m128 s = _mm256_castps256_ps128(s8), t = _mm256_castps256_ps128(t8),
                     qv = _mm256_castps256_ps128(q8);
        const __m128 inv = _mm_div_ps(k.Ones, qv), su = _mm_mul_ps(s, inv), tv = _mm_mul_ps(t, inv);
        const __m128i cu = FloorToFixed16(su, k), cv = FloorToFixed16(tv, k);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(u + i), Unshifted ? cu : _mm_sra_epi32(cu, by));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(v + i), Unshifted ? cv : _mm_sra_epi32(cv, by));
        if (q)
            _mm_storeu_ps(q + i, qv);
    };
    Eights(
        n, false, [] {},
        [&](int32_t i) __attribute__((target("avx2"), always_inline)) {
            eight(i, _mm256_set1_ps(kOnes[0]), _mm256_set1_ps(kFixed16[0]), _mm256_set1_ps(kLimits[0]),
                  _mm256_set1_ps(kLowLimits[0]));
        },
        next, four);
}

// The same from the first four pixels' and the step of four.
template <bool Unshifted>
__attribute__((target("avx2"))) inline void
CoordinatesByEight(__m128 s4, __m128 t4, __m128 q4, __m128 ds4, __m128 dt4, __m128 dq4, int32_t n, int32_t *u,
                   int32_t *v, float *q, uint32_t shift, const CoordinateConstants &k) {
    CoordinatesFromEight<Unshifted>(Halves(s4, _mm_add_ps(s4, ds4)), Halves(t4, _mm_add_ps(t4, dt4)),
                                    Halves(q4, _mm_add_ps(q4, dq4)), Halves(ds4, ds4), Halves(dt4, dt4),
                                    Halves(dq4, dq4), n, u, v, q, shift, k);
}

// Coordinates' loop four pixels at a time, from the first four's s4, t4, q4.
// OnceQ: a reciprocal of q4 that stays is made once (the wide drawers').
template <bool Unshifted, bool OnceQ = false>
[[gnu::always_inline]] inline void CoordinatesByFour(__m128 s4, __m128 t4, __m128 q4, __m128 ds4, __m128 dt4,
                                                     __m128 dq4, int32_t n, int32_t *u, int32_t *v, float *q,
                                                     uint32_t shift, const CoordinateConstants &k) {
    const __m128i by = _mm_cvtsi32_si128(static_cast<int>(shift));
    // A step of Q of 0 (either sign) leaves q4 as it is from four to four
    // (a lane is -0 only where the step is -0 too), and so its reciprocal:
    // most short spans lie at one depth along x and need one division.
    const bool sameQ = OnceQ && _mm_cvtss_f32(dq4) == 0.0f;
    __m128 inv = OnceQ ? _mm_div_ps(k.Ones, q4) : q4;
    for (int32_t i = 0; i < n; i += 4) {
        if (!OnceQ || (i != 0 && !sameQ))
            inv = _mm_div_ps(k.Ones, q4);
        const __m128i cu = FloorToFixed16(_mm_mul_ps(s4, inv), k),
                      cv = FloorToFixed16(_mm_mul_ps(t4, inv), k);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(u + i), Unshifted ? cu : _mm_sra_epi32(cu, by));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(v + i), Unshifted ? cv : _mm_sra_epi32(cv, by));
        if (q) // only the level of detail per pixel needs Q
            _mm_storeu_ps(q + i, q4);
        s4 = _mm_add_ps(s4, ds4), t4 = _mm_add_ps(t4, dt4), q4 = _mm_add_ps(q4, dq4);
    }
}

// CoordinatesByFour's once-Q loop in the wide drawers (no Q stored) for a
// span from its start whose Q stays (a step of 0, either sign): every
// lane's Q is Q + dQ, so one division makes the reciprocal. Eight pixels a
// step, each lane's s and t as its four-pixel lane makes them (the high
// half one step of four on). SteadyQCoordinates takes the span's Q as steady.
// Whole: that many whole eights (WholeEights), n not read.
// Reciprocal: 1 / (Q + dQ), made by the caller (two passes over one span
// share it).
template <bool Unshifted, int Whole = 0>
__attribute__((target("avx2"))) inline void
SteadyQCoordinatesBy(const Span &sp, int32_t n, int32_t *u, int32_t *v, uint32_t shift, float reciprocal) {
    const __m128i by = _mm_cvtsi32_si128(static_cast<int>(shift));
    const __m256 inv8 = _mm256_set1_ps(reciprocal);
    const __m256 fixed16 = _mm256_set1_ps(kFixed16[0]), limits = _mm256_set1_ps(kLimits[0]),
                 lowLimits = _mm256_set1_ps(kLowLimits[0]);
    // S and T side by side, each in four lanes of its half: one product and
    // one sum make the first four pixels' s and t, as two would lane by lane.
    static_assert(offsetof(Span, T) == offsetof(Span, S) + 4 && offsetof(Span, dT) == offsetof(Span, dS) + 4);
    auto halves = [&](const float &first) __attribute__((target("avx2"), always_inline)) {
        // S and T lie four bytes apart from any eight: an unaligned load.
        const __m128 pair = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(&first)));
        return _mm256_permutevar8x32_ps(_mm256_castps128_ps256(pair),
                                        _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
    };
    const __m256 d = halves(sp.dS);
    const __m256 st = _mm256_add_ps(halves(sp.S), _mm256_mul_ps(_mm256_setr_ps(0, 1, 2, 3, 0, 1, 2, 3), d));
    auto fixed = [&](__m256 v) __attribute__((target("avx2"), always_inline)) {
        const __m256i c = FloorToFixed16(_mm256_mul_ps(v, inv8), fixed16, limits, lowLimits);
        return Unshifted ? c : _mm256_sra_epi32(c, by);
    };
    if (Whole == 0 && n <= 4) {
        const __m256i c = fixed(st);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(u), _mm256_castsi256_si128(c));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(v), _mm256_extracti128_si256(c, 1));
        return;
    }
    // The next four pixels' (a step of four on), and each half's step to
    // the next eight.
    const __m256 d4 = _mm256_mul_ps(d, _mm256_set1_ps(4.0f)), next4 = _mm256_add_ps(st, d4);
    const __m256 ds8 = _mm256_permute2f128_ps(d4, d4, 0x00), dt8 = _mm256_permute2f128_ps(d4, d4, 0x11);
    __m256 s8 = _mm256_permute2f128_ps(st, next4, 0x20), t8 = _mm256_permute2f128_ps(st, next4, 0x31);
    auto eight = [&](int32_t i) __attribute__((target("avx2"), always_inline)) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(u + i), fixed(s8));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(v + i), fixed(t8));
    };
    auto next = [&]() __attribute__((target("avx2"), always_inline)) {
        s8 = _mm256_add_ps(_mm256_add_ps(s8, ds8), ds8), t8 = _mm256_add_ps(_mm256_add_ps(t8, dt8), dt8);
    };
    // Four left: the low halves, as four lanes would make them.
    auto fourAt = [&](int32_t i) __attribute__((target("avx2"), always_inline)) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(u + i), _mm256_castsi256_si128(fixed(s8)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(v + i), _mm256_castsi256_si128(fixed(t8)));
    };
    if constexpr (Whole > 0)
        WholeEights<Whole>(eight, next);
    else
        Eights(
            n, true, [&]() __attribute__((target("avx2"), always_inline)) { eight(0); }, eight, next, fourAt);
}

template <bool Unshifted, int Whole = 0>
__attribute__((target("avx2"))) inline void SteadyQCoordinates(const Span &sp, int32_t n, int32_t *u,
                                                               int32_t *v, uint32_t shift) {
    SteadyQCoordinatesBy<Unshifted, Whole>(sp, n, u, v, shift, 1.0f / (sp.Q + sp.dQ));
}

// Whether a span's Q stays: a dQ of 0 or -0 by its bits, one integer test,
// not a compare of floats.
static inline bool SteadyQ(const Span &sp) {
    uint32_t dq;
    std::memcpy(&dq, &sp.dQ, 4);
    return (dq & 0x7FFFFFFFu) == 0;
}

// SteadyQCoordinates where Q stays; false, with nothing stored, where it steps.
template <bool Unshifted>
__attribute__((target("avx2"))) inline bool CoordinatesOfSteadyQ(const Span &sp, int32_t n, int32_t *u,
                                                                 int32_t *v, uint32_t shift) {
    if (!SteadyQ(sp))
        return false;
    SteadyQCoordinates<Unshifted>(sp, n, u, v, shift);
    return true;
}

// Texel coordinates of a run's pixels (their Q too where q is given: the
// fast paths have no use for it), halved `shift` times.
// Unshifted: shift is 0 (known ahead), and the coordinates are stored as made.
// FromStart: the run is the span's first pixels and s, t, qq its S, T, Q,
// read from it in one load.
// Eight: eight pixels a step (only where the 256-bit kernels may run).
// OnceQ: as CoordinatesByFour's; from the start, eight pixels a step where Q
// stays (CoordinatesOfSteadyQ).
template <bool Unshifted = false, bool FromStart = false, bool Eight = false, bool OnceQ = false>
[[gnu::always_inline]] inline void Coordinates(const Span &sp, int32_t first, int32_t n, float &s, float &t,
                                               float &qq, int32_t *u, int32_t *v, float *q, uint32_t shift,
                                               const CoordinateConstants &k) {
    if (sp.UseUV) {
        // One past the run as well: pixels go in pairs. Coordinates wrap
        // around as the registers' 32 bits do.
        const uint32_t du = static_cast<uint32_t>(sp.dU), dv = static_cast<uint32_t>(sp.dV);
        uint32_t cu = static_cast<uint32_t>(sp.U) + du * static_cast<uint32_t>(first),
                 cv = static_cast<uint32_t>(sp.V) + dv * static_cast<uint32_t>(first);
        for (int32_t i = 0; i <= n; ++i, cu += du, cv += dv) {
            u[i] = static_cast<int32_t>(cu), v[i] = static_cast<int32_t>(cv);
            if (q)
                q[i] = sp.Q;
        }
        ShiftToLevel(shift, n + 1, u, v);
        return;
    }
    if constexpr (OnceQ && FromStart)
        if (CoordinatesOfSteadyQ<Unshifted>(sp, n, u, v, shift)) {
            s += static_cast<float>(n) * sp.dS, t += static_cast<float>(n) * sp.dT,
                qq += static_cast<float>(n) * sp.dQ;
            return;
        }
    const __m128 steps = _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f);
    // Q and the three steps in one load, and four of each step in one product.
    static_assert(offsetof(Span, dS) == offsetof(Span, Q) + 4 &&
                  offsetof(Span, dT) == offsetof(Span, Q) + 8 &&
                  offsetof(Span, dQ) == offsetof(Span, Q) + 12);
    const __m128 d = _mm_loadu_ps(&sp.Q), d4 = _mm_mul_ps(d, _mm_set1_ps(4.0f));
    auto lane = [](__m128 v, auto k) {
        return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), decltype(k)::value));
    };
    using L1 = std::integral_constant<int, 0x55>;
    using L2 = std::integral_constant<int, 0xAA>;
    using L3 = std::integral_constant<int, 0xFF>;
    const __m128 ds = lane(d, L1{}), dt = lane(d, L2{}), dq = lane(d, L3{});
    const __m128 ds4 = lane(d4, L1{}), dt4 = lane(d4, L2{}), dq4 = lane(d4, L3{});
    static_assert(offsetof(Span, T) == offsetof(Span, S) + 4 && offsetof(Span, Q) == offsetof(Span, S) + 8);
    using L0 = std::integral_constant<int, 0x00>;
    const __m128 start = FromStart ? _mm_loadu_ps(&sp.S) : _mm_setzero_ps();
    const __m128 s0 = FromStart ? lane(start, L0{}) : _mm_set1_ps(s),
                 t0 = FromStart ? lane(start, L1{}) : _mm_set1_ps(t),
                 q0 = FromStart ? lane(start, L2{}) : _mm_set1_ps(qq);
    __m128 s4 = _mm_add_ps(s0, _mm_mul_ps(steps, ds));
    __m128 t4 = _mm_add_ps(t0, _mm_mul_ps(steps, dt));
    __m128 q4 = _mm_add_ps(q0, _mm_mul_ps(steps, dq));
    // Shifted to the level as they are stored.
    if constexpr (Eight) {
        CoordinatesByEight<Unshifted>(s4, t4, q4, ds4, dt4, dq4, n, u, v, q, shift, k);
        s += static_cast<float>(n) * sp.dS, t += static_cast<float>(n) * sp.dT,
            qq += static_cast<float>(n) * sp.dQ;
        return;
    }
    CoordinatesByFour<Unshifted, OnceQ>(s4, t4, q4, ds4, dt4, dq4, n, u, v, q, shift, k);
    s += static_cast<float>(n) * sp.dS, t += static_cast<float>(n) * sp.dT,
        qq += static_cast<float>(n) * sp.dQ;
}

[[gnu::always_inline]] static inline void Coordinates(const Span &sp, int32_t first, int32_t n, float &s,
                                                      float &t, float &qq, int32_t *u, int32_t *v, float *q) {
    Coordinates(sp, first, n, s, t, qq, u, v, q, sp.Shift, TheCoordinateConstants());
}

// One step of the bilinear weighting per 16-bit lane: (a (256 - w) + b w)
// / 256 rounded down, which is a + (b - a) w / 256 rounded down; with the
// weight given doubled (2 w, below 512), 128 (b - a) times it fits in the
// high half of the 16-bit product.
static inline __m128i Towards(__m128i a, __m128i b, __m128i twiceW) {
    return _mm_add_epi16(a, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(b, a), 7), twiceW));
}

// The bilinear weighting of two pixels' texels: the left and right texels of
// their top and bottom rows, each a pair of pixels in 16-bit lanes, and
// the weights (doubled) in each pixel's four lanes.
static inline __m128i Filter(__m128i leftTop, __m128i rightTop, __m128i leftBottom, __m128i rightBottom,
                             __m128i wu, __m128i wv) {
    return Towards(Towards(leftTop, rightTop, wu), Towards(leftBottom, rightBottom, wu), wv);
}

// Two texels as the 16-bit lanes of two pixels.
static inline __m128i TexelPair(uint32_t a, uint32_t b) {
    return _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b))),
        _mm_setzero_si128());
}

// Texels of a texture for a run with one filter: wrapped, their tiles decoded
// on first use, two pixels at a time.
struct TexelFetch {
    TextureCacheEntry &E;
    const uint32_t *Texels; // decoding tiles fills them in place: the pointer stays
    uint32_t Wms, Wmt, Width, Height, MinU, MaxU, MinV, MaxV, MaskU, MaskV, Shift;
    bool Decoded, Repeat;

    explicit TexelFetch(const TextureView &tv)
        : E(*tv.Entry), Texels(tv.Entry->Texels.get()), Wms(tv.Wms), Wmt(tv.Wmt), Width(tv.Width),
          Height(tv.Height), MinU(tv.MinU), MaxU(tv.MaxU), MinV(tv.MinV), MaxV(tv.MaxV), MaskU(tv.Width - 1),
          MaskV(tv.Height - 1), Shift(tv.Entry->WidthShift), Decoded(DecodedOf(tv)), Repeat(RepeatsOf(tv)) {}

    // Told from the view alone, for paths that choose before making a fetch.
    static bool DecodedOf(const TextureView &tv) { return tv.Entry->TilesValid == tv.Entry->Tiles; }
    static bool RepeatsOf(const TextureView &tv) { return tv.Wms == 0 && tv.Wmt == 0; }

    uint32_t WrapU(int32_t i) const {
        return Repeat ? static_cast<uint32_t>(i) & MaskU : WrapCoordinate(i, Wms, Width, MinU, MaxU);
    }
    uint32_t WrapV(int32_t i) const {
        return Repeat ? static_cast<uint32_t>(i) & MaskV : WrapCoordinate(i, Wmt, Height, MinV, MaxV);
    }
    uint32_t At(uint32_t x, uint32_t y) const {
        if (!Decoded)
            EnsureTexel(E, x, y);
        return Texels[(y << Shift) + x];
    }
    // Texel coordinates with 16 fractional bits.
    __m128i Nearest(const int32_t *u, const int32_t *v) const {
        return TexelPair(At(WrapU(u[0] >> 16), WrapV(v[0] >> 16)), At(WrapU(u[1] >> 16), WrapV(v[1] >> 16)));
    }
    __m128i Bilinear(const int32_t *u, const int32_t *v) const {
        uint32_t c[2][4], fu[2], fv[2];
        for (int32_t k = 0; k < 2; ++k) {
            int32_t u0 = u[k] - 0x8000, v0 = v[k] - 0x8000;
            fu[k] = (static_cast<uint32_t>(u0) >> 8) & 0xFF, fv[k] = (static_cast<uint32_t>(v0) >> 8) & 0xFF;
            uint32_t x0 = WrapU(u0 >> 16), x1 = WrapU((u0 >> 16) + 1);
            uint32_t y0 = WrapV(v0 >> 16), y1 = WrapV((v0 >> 16) + 1);
            c[k][0] = At(x0, y0), c[k][1] = At(x1, y0), c[k][2] = At(x0, y1), c[k][3] = At(x1, y1);
        }
        __m128i wu = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<int16_t>(2 * fu[0])),
                                        _mm_set1_epi16(static_cast<int16_t>(2 * fu[1])));
        __m128i wv = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<int16_t>(2 * fv[0])),
                                        _mm_set1_epi16(static_cast<int16_t>(2 * fv[1])));
        return Filter(TexelPair(c[0][0], c[1][0]), TexelPair(c[0][1], c[1][1]), TexelPair(c[0][2], c[1][2]),
                      TexelPair(c[0][3], c[1][3]), wu, wv);
    }
};

static void Sample(const DrawSetup &d, int32_t n, const int32_t *u, const int32_t *v, const float *q,
                   uint32_t *texel) {
    const TextureView &tv = d.Tex;
    if (!d.PerPixelLod) {
        // One filter for the run, two pixels at a time.
        TexelFetch fetch(tv);
        for (int32_t i = 0; i < n; i += 2) {
            __m128i two = d.Linear ? fetch.Bilinear(u + i, v + i) : fetch.Nearest(u + i, v + i);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(texel + i), _mm_packus_epi16(two, two));
        }
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        float lod = tv.K;
        if (!d.Fst && !tv.Lcm)
            lod += -std::log2(std::fabs(q[i])) * static_cast<float>(1u << tv.L);
        if (d.Mips && lod > 0.0f) {
            texel[i] = SampleMip(*d.Mips, lod, u[i], v[i]);
            continue;
        }
        bool linear = lod <= 0.0f ? tv.MagLinear : tv.MinLinear;
        texel[i] = linear ? SampleBilinear(tv, u[i], v[i]) : SampleNearest(tv, u[i], v[i]);
    }
}

enum : uint8_t { WRITE_FRAME = 1, WRITE_ALPHA = 2, WRITE_DEPTH = 4, WRITE_CHANGED = 8 };

// Buffer pixels by their storage: a whole word, the low 24 bits of a word,
// or a halfword (the formats a frame or depth buffer can have).
enum Storage { WORD, WORD24, HALF };

static Storage StorageOf(const PsmLayout &l) {
    return l.UnitBits == 16 ? HALF : (l.ValueBits == 24 ? WORD24 : WORD);
}

template <Storage K> inline uint32_t Load(const uint8_t *m, uint32_t unit) {
    if constexpr (K == HALF) {
        uint16_t h;
        std::memcpy(&h, m + size_t(unit) * 2, 2);
        return h;
    } else {
        uint32_t w;
        std::memcpy(&w, m + size_t(unit) * 4, 4);
        return K == WORD24 ? (w & 0xFFFFFF) : w;
    }
}

template <Storage K> inline void Store(uint8_t *m, uint32_t unit, uint32_t v) {
    if constexpr (K == HALF) {
        uint16_t h = static_cast<uint16_t>(v);
        std::memcpy(m + size_t(unit) * 2, &h, 2);
    } else if constexpr (K == WORD24) {
        uint32_t w;
        std::memcpy(&w, m + size_t(unit) * 4, 4);
        w = (w & 0xFF000000u) | (v & 0xFFFFFF);
        std::memcpy(m + size_t(unit) * 4, &w, 4);
    } else {
        std::memcpy(m + size_t(unit) * 4, &v, 4);
    }
}

// Calls f with the storage of a buffer as a constant.
template <class F> inline void WithStorage(Storage k, F f) {
    switch (k) {
    case WORD:
        f(std::integral_constant<Storage, WORD>());
        break;
    case WORD24:
        f(std::integral_constant<Storage, WORD24>());
        break;
    default:
        f(std::integral_constant<Storage, HALF>());
        break;
    }
}

// The depth test and the depth writes of a run.
template <Storage K>
void Depths(uint8_t *m, const Span &sp, int32_t first, int32_t n, const uint32_t *unit, bool read,
            uint32_t ztst, uint32_t zMax, uint8_t *write) {
    int64_t z = sp.Z + sp.dZ * first;
    const int64_t dz = sp.dZ;
    for (int32_t i = 0; i < n; ++i, z += dz) {
        if (!write[i])
            continue;
        int64_t zi = z >> 16;
        uint32_t zv = zi < 0 ? 0u : (zi > zMax ? zMax : static_cast<uint32_t>(zi));
        if (read) {
            uint32_t stored = Load<K>(m, unit[i]);
            bool pass = ztst == 2 ? zv >= stored : (ztst == 3 ? zv > stored : false);
            if (!pass) {
                write[i] = 0;
                continue;
            }
        }
        if (write[i] & WRITE_DEPTH)
            Store<K>(m, unit[i], zv);
    }
}

// Colours are worked on two pixels at a time: eight 16-bit lanes holding R,
// G, B, A of one pixel, then of the next.
static inline __m128i Unpack2(const uint32_t *two) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(two)), _mm_setzero_si128());
}

static inline void Pack2(__m128i v, uint32_t *two) {
    _mm_storel_epi64(reinterpret_cast<__m128i *>(two), _mm_packus_epi16(v, v));
}

// Each pixel's alpha in all four of its lanes.
static inline __m128i AlphaOf(__m128i v) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
}

static inline __m128i Clamp255(__m128i v) {
    return _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(255));
}

static inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// Fragment colours of a run from the span's 16.16 values.
static void Fragments(const Span &sp, int32_t first, int32_t n, uint32_t *out) {
    __m128i step = _mm_set_epi32(sp.dA, sp.dB, sp.dG, sp.dR);
    __m128i at = _mm_set_epi32(Stepped(sp.A, sp.dA, first), Stepped(sp.B, sp.dB, first),
                               Stepped(sp.G, sp.dG, first), Stepped(sp.R, sp.dR, first));
    for (int32_t i = 0; i < n; i += 2) {
        __m128i next = _mm_add_epi32(at, step);
        __m128i two = _mm_packs_epi32(_mm_srai_epi32(at, 16), _mm_srai_epi32(next, 16));
        Pack2(Clamp255(two), out + i);
        at = _mm_add_epi32(next, step);
    }
}

// The texture function on the fragment colours.
static void Combine(uint32_t tfx, bool tcc, int32_t n, const uint32_t *texel, uint32_t *colour) {
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0), max = _mm_set1_epi16(255);
    for (int32_t i = 0; i < n; i += 2) {
        __m128i t = Unpack2(texel + i), c = Unpack2(colour + i), out;
        __m128i product = _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(t, c), 7), max);
        switch (tfx) {
        case 0: // modulate
            out = tcc ? product : Select(alphaLanes, c, product);
            break;
        case 1: // decal
            out = tcc ? t : Select(alphaLanes, c, t);
            break;
        default: { // highlight, highlight 2: the fragment's alpha added
            __m128i ca = AlphaOf(c);
            __m128i lit = _mm_min_epi16(_mm_add_epi16(product, ca), max);
            __m128i alpha = !tcc ? c : (tfx == 2 ? _mm_min_epi16(_mm_add_epi16(t, c), max) : t);
            out = Select(alphaLanes, alpha, lit);
            break;
        }
        }
        Pack2(out, colour + i);
    }
}

static void Fog(const Span &sp, int32_t first, int32_t n, uint32_t fogColour, uint32_t *colour) {
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    uint32_t two[2] = {fogColour, fogColour};
    __m128i fog = Unpack2(two);
    int32_t f = Stepped(sp.F, sp.dF, first);
    for (int32_t i = 0; i < n; i += 2) {
        int16_t f0 = static_cast<int16_t>(Channel(f)),
                f1 = static_cast<int16_t>(Channel(Stepped(f, sp.dF, 1)));
        f = Stepped(f, sp.dF, 2);
        __m128i w = _mm_set_epi16(f1, f1, f1, f1, f0, f0, f0, f0);
        __m128i c = Unpack2(colour + i);
        __m128i mixed = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(w, c), _mm_mullo_epi16(_mm_sub_epi16(_mm_set1_epi16(255), w), fog)),
            8);
        Pack2(Select(alphaLanes, c, mixed), colour + i);
    }
}

// A blend input's lanes: 0 takes Cs, 1 Cd, 2 nothing.
struct BlendInput {
    __m128i FromSource, FromDestination;
    explicit BlendInput(uint32_t sel)
        : FromSource(_mm_set1_epi16(sel == 0 ? -1 : 0)), FromDestination(_mm_set1_epi16(sel == 1 ? -1 : 0)) {}
    __m128i operator()(__m128i cs, __m128i cd) const {
        return _mm_or_si128(_mm_and_si128(FromSource, cs), _mm_and_si128(FromDestination, cd));
    }
};

struct Blending {
    bool On, Pabe, Clamp, Dither, Usual;
    uint32_t C;
    __m128i Fix, Fba;
    BlendInput A, B, D;
    int32_t Dimx[4];
};

// (A - B) C / 128 + D per colour lane, the source alpha (with FBA) kept.
static void Blend(const Blending &b, int32_t x, int32_t n, const uint32_t *source,
                  const uint32_t *destination, uint32_t *out) {
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    for (int32_t i = 0; i < n; i += 2) {
        __m128i cs = Unpack2(source + i), cd = Unpack2(destination + i), v = cs;
        if (b.On) {
            __m128i k = b.C == 0 ? AlphaOf(cs) : (b.C == 1 ? AlphaOf(cd) : b.Fix);
            __m128i diff = _mm_sub_epi16(b.A(cs, cd), b.B(cs, cd));
            __m128i lo = _mm_mullo_epi16(diff, k), hi = _mm_mulhi_epi16(diff, k);
            __m128i p0 = _mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 7);
            __m128i p1 = _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 7);
            __m128i blended = _mm_add_epi16(_mm_packs_epi32(p0, p1), b.D(cs, cd));
            // PABE: only pixels whose source alpha has its top bit blend.
            v = b.Pabe ? Select(_mm_cmpgt_epi16(AlphaOf(cs), _mm_set1_epi16(0x7F)), blended, cs) : blended;
        }
        if (b.Dither) {
            int16_t d0 = static_cast<int16_t>(b.Dimx[(x + i) & 3]),
                    d1 = static_cast<int16_t>(b.Dimx[(x + i + 1) & 3]);
            v = _mm_add_epi16(v, _mm_set_epi16(0, d1, d1, d1, 0, d0, d0, d0));
        }
        v = b.Clamp ? Clamp255(v) : _mm_and_si128(v, _mm_set1_epi16(255));
        v = Select(alphaLanes, _mm_or_si128(cs, b.Fba), v);
        Pack2(v, out + i);
    }
}

static uint32_t Expand16(uint32_t v) {
    return ((v & 0x1F) << 3) | (((v >> 5) & 0x1F) << 11) | (((v >> 10) & 0x1F) << 19) |
           ((v & 0x8000) ? 0x80u << 24 : 0);
}

struct RunConstants;

// The drawing most of the game does, in one pass over each pair of pixels:
// texture-mapped (one filter for the span), modulated or decal, no fog, no
// alpha tests, a 32-bit frame, any depth buffer.
struct FastSpan {
    bool Linear, Decal, Tcc, DepthRead, DepthWrite;
    uint32_t Ztst, ZMax, Fbmsk;
    const Blending &Blend;
    // The alpha test; where only pixels passing it write depth, their
    // depths are written after the run's colours (DepthAfterAlpha).
    bool Ate;
    uint32_t Atst, Aref, Afail;
    bool DepthAfterAlpha;
    // Frame and depth in pages of their own (FrameAndDepthApart).
    bool Apart;
    // What the pixel loops take from these, made once for the set-up.
    const RunConstants *K = nullptr;
};

// The three pixels past a run's end as copies of its last, for loops that
// work on four pixels at a time (four are written: the arrays have room).
template <class T> inline void PadWith(T *a, int32_t n) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(a + n), _mm_set1_epi32(static_cast<int>(a[n - 1])));
}

static inline void PadRun(int32_t n, uint32_t *unit, uint32_t *dunit, int32_t *u, int32_t *v,
                          uint32_t *colour) {
    PadWith(unit, n), PadWith(dunit, n), PadWith(u, n), PadWith(v, n);
    if (colour)
        PadWith(colour, n);
}

// A run's pixels: texel coordinates, frame and depth units, depths
// (clamped to the buffer's range) and colours (Gouraud; flat: one pair).
struct RunPixels {
    const int32_t *U, *V;
    const uint32_t *FrameUnit, *DepthUnit, *Depth, *Colour;
    const uint32_t *Flat;
    // Without a list of depths, those of the run are Z + DZ i (16
    // fractional bits), none outside the buffer's range.
    int64_t Z = 0, DZ = 0;
    // Where set, the Gouraud colours are not listed: they are the span's
    // from its pixel First on.
    const Span *Shade = nullptr;
    int32_t First = 0;
    // The run starts at an even x of one row: in buffers of whole words,
    // pixels 2k and 2k + 1 lie in neighbouring words.
    bool Paired = false;
    // The run's lines of frame and depth are asked for already (or came in
    // with an earlier run over the same pixels).
    bool Asked = false;
};

// Frame and depth in pages of their own over the scissor: no pixel's depth
// is another's colour.
static bool FrameAndDepthApart(const DrawSetup &d) {
    uint32_t f0, f1, z0, z1;
    return PagesOf(*d.Frame, d.Fbp, d.Fbw, d, f0, f1) && PagesOf(*d.Depth, d.Zbp, d.Fbw, d, z0, z1) &&
           (f1 < z0 || z1 < f0);
}

// An alpha test that may fail, whose failing pixels write no depth while
// the passing ones do: the run's depths are tested before its texels are
// known and written once their alphas are, after the colours.
static bool DepthAfterAlpha(const DrawSetup &d) {
    return d.Ate && d.ZWrite && d.Atst != 1 && d.Afail != 2;
}

// Writing depth after the colours draws the same where the two are apart.
static bool FastPathApplies(const DrawSetup &d, Storage frame) {
    return d.Tme && !d.PerPixelLod && (d.Tex.Tfx == 0 || d.Tex.Tfx == 1) && !d.Fge &&
           (!DepthAfterAlpha(d) || FrameAndDepthApart(d)) && !d.Date && frame == WORD &&
           d.Frame->ValueBits == 32;
}

// Blending in the fast path: none with no frame mask (the frame is only
// written, never read), none, the usual (Cs - Cd) C + Cd, the frame scaled
// (Cd - 0) C + 0 (a detail pass darkening what is below), or any other.
enum BlendKind { BLEND_OFF_UNMASKED, BLEND_OFF, BLEND_USUAL, BLEND_SCALED, BLEND_OTHER };

// Four pixels of a buffer at units unit[0 .. 3]. Paired, the pixels are
// two pairs of neighbouring words (a column of a 32-bit buffer holds its
// pixels two by two): two 64-bit accesses.
template <Storage K, bool Paired = false>
__attribute__((always_inline)) inline void Store4(uint8_t *m, const uint32_t *unit, __m128i v) {
    if constexpr (Paired && K == WORD) {
        // Both units are read before the first store, which could alias them.
        const size_t low = unit[0], high = unit[2];
        _mm_storel_epi64(reinterpret_cast<__m128i *>(m + low * 4), v);
        _mm_storeh_pi(reinterpret_cast<__m64 *>(m + high * 4), _mm_castsi128_ps(v));
    } else {
        Store<K>(m, unit[0], static_cast<uint32_t>(_mm_cvtsi128_si32(v)));
        Store<K>(m, unit[1], static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(v, 0x55))));
        Store<K>(m, unit[2], static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(v, 0xAA))));
        Store<K>(m, unit[3], static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(v, 0xFF))));
    }
}

template <Storage K, bool Paired = false>
__attribute__((always_inline)) inline __m128i Load4(const uint8_t *m, const uint32_t *unit) {
    if constexpr (Paired && K == WORD) {
        const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(m + size_t(unit[0]) * 4));
        return _mm_castps_si128(
            _mm_loadh_pi(_mm_castsi128_ps(low), reinterpret_cast<const __m64 *>(m + size_t(unit[2]) * 4)));
    } else if constexpr (K == WORD) {
        // Each word straight into a lane: no trip through the integer registers.
        auto word = [&](int k) { return _mm_cvtsi32_si128(static_cast<int>(Load<WORD>(m, unit[k]))); };
        return _mm_unpacklo_epi64(_mm_unpacklo_epi32(word(0), word(1)), _mm_unpacklo_epi32(word(2), word(3)));
    } else {
        return _mm_set_epi32(static_cast<int>(Load<K>(m, unit[3])), static_cast<int>(Load<K>(m, unit[2])),
                             static_cast<int>(Load<K>(m, unit[1])), static_cast<int>(Load<K>(m, unit[0])));
    }
}

// The depth test and writes of a run, four pixels at a time: bit i of the
// result is set when pixel i passed. A pixel that fails is written back as
// it was (no two pixels of a run share a unit), which costs less than
// choosing. The test reading depth is GREATER or (not Greater) GEQUAL.
// Listed: the depths are depth[i], else worked out from z0 and dz.
// Eight pixels a step of DepthPasses for the processors with 256-bit
// integer units, lane for lane the same as its four.
struct WideDepths {
    // The depths (z >> 16, below 2^32) of pixels 0 to 3 (in zLow's 64-bit
    // lanes) and 4 to 7 (zHigh's), in order: the low words of the first
    // and the high of the second, then put in order.
    __attribute__((target("avx2"), always_inline)) static inline __m256i Depths(__m256i zLow, __m256i zHigh) {
        return _mm256_permutevar8x32_epi32(
            _mm256_blend_epi32(_mm256_srli_epi64(zLow, 16), _mm256_slli_epi64(zHigh, 16), 0xAA),
            _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
    }
    // The test and writes of the eight pixels at unit[0 .. 7] whose depths
    // are z: bit k of the result is set where pixel k passed. `now`, where
    // given, takes the words as written.
    template <Storage Depth, bool Read, bool Write, bool Greater, bool Paired>
    __attribute__((target("avx2"), always_inline)) static inline uint32_t
    Eight(uint8_t *bytes, const uint32_t *unit, __m256i z, __m256i *now = nullptr) {
        const __m256i bias = _mm256_set1_epi32(INT32_MIN);
        const __m256i keep = _mm256_set1_epi32(static_cast<int>(0xFF000000u)),
                      value = _mm256_set1_epi32(0xFFFFFF);
        // Every unit read before the first store, which could alias them.
        alignas(32) uint32_t at[8];
        _mm256_store_si256(reinterpret_cast<__m256i *>(at),
                           _mm256_loadu_si256(reinterpret_cast<const __m256i *>(unit)));
        __m256i words = _mm256_setzero_si256();
        if (Read || Depth == WORD24) {
            if constexpr (Paired) {
                auto two = [&](int k) {
                    return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(bytes + size_t(at[k]) * 4));
                };
                words = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(two(0), two(2))),
                                                _mm_unpacklo_epi64(two(4), two(6)), 1);
            } else {
                words = _mm256_inserti128_si256(_mm256_castsi128_si256(Load4<WORD>(bytes, at)),
                                                Load4<WORD>(bytes, at + 4), 1);
            }
        }
        const __m256i written = Depth == WORD24 ? _mm256_or_si256(_mm256_and_si256(words, keep), z) : z;
        __m256i out = written;
        uint32_t passed = 0xFF;
        if constexpr (Read) {
            __m256i stored = Depth == WORD24 ? _mm256_and_si256(words, value) : words, atZ = z;
            if constexpr (Depth == WORD)
                stored = _mm256_xor_si256(stored, bias), atZ = _mm256_xor_si256(atZ, bias);
            const __m256i greater =
                Greater ? _mm256_cmpgt_epi32(atZ, stored) : _mm256_cmpgt_epi32(stored, atZ);
            const uint32_t bits = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(greater)));
            passed = Greater ? bits : bits ^ 0xFF;
            if constexpr (Depth == WORD24) {
                const __m256i replaced =
                    Greater ? _mm256_and_si256(greater, value) : _mm256_andnot_si256(greater, value);
                out = _mm256_or_si256(_mm256_and_si256(replaced, z), _mm256_andnot_si256(replaced, words));
            } else {
                out = Greater ? _mm256_or_si256(_mm256_and_si256(greater, written),
                                                _mm256_andnot_si256(greater, words))
                              : _mm256_or_si256(_mm256_and_si256(greater, words),
                                                _mm256_andnot_si256(greater, written));
            }
        }
        if constexpr (Write) {
            const __m128i low = _mm256_castsi256_si128(out), high = _mm256_extracti128_si256(out, 1);
            if constexpr (Paired) {
                _mm_storel_epi64(reinterpret_cast<__m128i *>(bytes + size_t(at[0]) * 4), low);
                _mm_storeh_pi(reinterpret_cast<__m64 *>(bytes + size_t(at[2]) * 4), _mm_castsi128_ps(low));
                _mm_storel_epi64(reinterpret_cast<__m128i *>(bytes + size_t(at[4]) * 4), high);
                _mm_storeh_pi(reinterpret_cast<__m64 *>(bytes + size_t(at[6]) * 4), _mm_castsi128_ps(high));
            } else {
                auto put = [&](int k, uint32_t w) { std::memcpy(bytes + size_t(at[k]) * 4, &w, 4); };
                put(0, static_cast<uint32_t>(_mm_cvtsi128_si32(low)));
                put(1, static_cast<uint32_t>(_mm_extract_epi32(low, 1)));
                put(2, static_cast<uint32_t>(_mm_extract_epi32(low, 2)));
                put(3, static_cast<uint32_t>(_mm_extract_epi32(low, 3)));
                put(4, static_cast<uint32_t>(_mm_cvtsi128_si32(high)));
                put(5, static_cast<uint32_t>(_mm_extract_epi32(high, 1)));
                put(6, static_cast<uint32_t>(_mm_extract_epi32(high, 2)));
                put(7, static_cast<uint32_t>(_mm_extract_epi32(high, 3)));
            }
        }
        if (now)
            *now = out;
        return passed;
    }
    // From pixel 0 for as many whole eights as the run holds, then, in a
    // run of eight or more, its last pixels by the eight that ends with
    // the run; returns where it stopped. That eight tests and writes some
    // pixels again: a pixel's depth comes out as the first time (one that
    // passed holds its own depth; one that failed is as it was and fails
    // again), and its bit is or'd in, so a GREATER pixel failing against
    // its own depth stays passed.
    template <Storage Depth, bool Read, bool Write, bool Greater, bool Paired, bool Listed>
    __attribute__((target("avx2"), always_inline)) static inline int32_t
    Eights(uint8_t *bytes, const uint32_t *unit, const uint32_t *depth, int64_t z0, int64_t dz, int32_t n,
           uint64_t &passed) {
        __m256i zLow = _mm256_set_epi64x(z0 + 3 * dz, z0 + 2 * dz, z0 + dz, z0),
                zHigh = _mm256_set_epi64x(z0 + 7 * dz, z0 + 6 * dz, z0 + 5 * dz, z0 + 4 * dz);
        const __m256i step = _mm256_set1_epi64x(8 * dz);
        uint64_t bits8 = 0;
        int32_t i = 0;
        // Where the eight that ends with the run starts.
        const int32_t last = n - 8;
        for (; i <= last;
             i += 8, zLow = _mm256_add_epi64(zLow, step), zHigh = _mm256_add_epi64(zHigh, step)) {
            const __m256i z = Listed ? _mm256_loadu_si256(reinterpret_cast<const __m256i *>(depth + i))
                                     : Depths(zLow, zHigh);
            bits8 |= uint64_t(Eight<Depth, Read, Write, Greater, Paired>(bytes, unit + i, z)) << i;
        }
        // Unit by unit: that eight may start at an odd pixel, off the pairs.
        if (last >= 0 && i < last + 8) {
            const int64_t zj = z0 + dz * last;
            const __m256i z =
                Listed ? _mm256_loadu_si256(reinterpret_cast<const __m256i *>(depth + last))
                       : Depths(_mm256_set_epi64x(zj + 3 * dz, zj + 2 * dz, zj + dz, zj),
                                _mm256_set_epi64x(zj + 7 * dz, zj + 6 * dz, zj + 5 * dz, zj + 4 * dz));
            bits8 |= uint64_t(Eight<Depth, Read, Write, Greater, false>(bytes, unit + last, z)) << last;
            i = last + 8;
        }
        passed |= bits8;
        return i;
    }
};

// From pixel i on, the pixels before it done (their bits in `passed`).
template <Storage Depth, bool Read, bool Write, bool Greater, bool Paired, bool Listed>
__attribute__((always_inline)) inline uint64_t DepthPassesFrom(uint8_t *bytes, const uint32_t *unit,
                                                               const uint32_t *depth, int64_t z0, int64_t dz,
                                                               int32_t n, int32_t i, uint64_t passed) {
    // Whole words are read and written: a 24-bit depth keeps the top byte.
    constexpr Storage Unit = Depth == WORD24 ? WORD : Depth;
    // 32-bit depths compare in unsigned order (as signed, biased); the
    // others are below 2^24 and compare as they are.
    const __m128i bias = _mm_set1_epi32(INT32_MIN);
    const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFF000000u)), value = _mm_set1_epi32(0xFFFFFF);
    // Not negative, so the logical shift is the arithmetic one.
    const int64_t zi = z0 + dz * i;
    __m128i z01 = _mm_set_epi64x(zi + dz, zi), z23 = _mm_set_epi64x(zi + 3 * dz, zi + 2 * dz);
    const __m128i step = _mm_set1_epi64x(4 * dz);
    for (; i + 4 <= n; i += 4, z01 = _mm_add_epi64(z01, step), z23 = _mm_add_epi64(z23, step)) {
        const __m128i z =
            Listed ? _mm_load_si128(reinterpret_cast<const __m128i *>(depth + i))
                   : _mm_unpacklo_epi64(_mm_shuffle_epi32(_mm_srli_epi64(z01, 16), _MM_SHUFFLE(3, 1, 2, 0)),
                                        _mm_shuffle_epi32(_mm_srli_epi64(z23, 16), _MM_SHUFFLE(3, 1, 2, 0)));
        __m128i words = _mm_setzero_si128();
        if (Read || Depth == WORD24)
            words = Load4<Unit, Paired>(bytes, unit + i);
        const __m128i written = Depth == WORD24 ? _mm_or_si128(_mm_and_si128(words, keep), z) : z;
        if constexpr (Read) {
            __m128i stored = Depth == WORD24 ? _mm_and_si128(words, value) : words, at = z;
            if constexpr (Depth == WORD)
                stored = _mm_xor_si128(stored, bias), at = _mm_xor_si128(at, bias);
            // GREATER passes where z > stored, GEQUAL fails where stored > z.
            const __m128i greater = Greater ? _mm_cmpgt_epi32(at, stored) : _mm_cmpgt_epi32(stored, at);
            const uint32_t bits = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(greater)));
            passed |= uint64_t(Greater ? bits : bits ^ 0xF) << i;
            if constexpr (Write && Depth == WORD24) {
                // The low 24 bits of the words that passed replaced.
                const __m128i replaced =
                    Greater ? _mm_and_si128(greater, value) : _mm_andnot_si128(greater, value);
                Store4<Unit, Paired>(bytes, unit + i, Select(replaced, z, words));
            } else if constexpr (Write) {
                Store4<Unit, Paired>(bytes, unit + i,
                                     Greater ? Select(greater, written, words)
                                             : Select(greater, words, written));
            }
        } else {
            passed |= uint64_t(0xF) << i;
            if constexpr (Write)
                Store4<Unit, Paired>(bytes, unit + i, written);
        }
    }
    for (; i < n; ++i) {
        const uint32_t zv = Listed ? depth[i] : static_cast<uint32_t>((z0 + dz * i) >> 16);
        bool ok = true;
        if constexpr (Read) {
            const uint32_t stored = Load<Depth>(bytes, unit[i]);
            ok = Greater ? zv > stored : zv >= stored;
        }
        passed |= uint64_t(ok) << i;
        if (Write && ok)
            Store<Depth>(bytes, unit[i], zv);
    }
    return passed;
}

// The eights first, then the rest: a function of its own, so that its
// caller holds nothing over the call and hands the run over.
template <Storage Depth, bool Read, bool Write, bool Greater, bool Paired, bool Listed>
__attribute__((target("avx2"), noinline)) uint64_t DepthPassesByEights(uint8_t *bytes, const uint32_t *unit,
                                                                       const uint32_t *depth, int64_t z0,
                                                                       int64_t dz, int32_t n) {
    uint64_t passed = 0;
    const int32_t i = WideDepths::Eights<Depth, Read, Write, Greater, Paired, Listed>(bytes, unit, depth, z0,
                                                                                      dz, n, passed);
    return DepthPassesFrom<Depth, Read, Write, Greater, Paired, Listed>(bytes, unit, depth, z0, dz, n, i,
                                                                        passed);
}

template <Storage Depth, bool Read, bool Write, bool Greater, bool Paired, bool Listed, bool Wide>
__attribute__((always_inline)) inline uint64_t
DepthPasses(uint8_t *bytes, const uint32_t *unit, const uint32_t *depth, int64_t z0, int64_t dz, int32_t n) {
    if constexpr (Wide && Depth != HALF)
        return DepthPassesByEights<Depth, Read, Write, Greater, Paired, Listed>(bytes, unit, depth, z0, dz,
                                                                                n);
    else
        return DepthPassesFrom<Depth, Read, Write, Greater, Paired, Listed>(bytes, unit, depth, z0, dz, n, 0,
                                                                            0);
}

template <Storage Depth, bool Wide>
__attribute__((always_inline)) inline uint64_t DepthPassesOf(uint8_t *bytes, const RunPixels &px, int32_t n,
                                                             bool read, uint32_t ztst, bool write) {
    const uint32_t *unit = px.DepthUnit, *depth = px.Depth;
    const int64_t z = px.Z, dz = px.DZ;
    if (read && ztst != 2 && ztst != 3)
        return 0; // NEVER passes no pixel and changes nothing
    if (!read && !write)
        return n >= 64 ? ~0ull : (1ull << n) - 1;
    auto run = [&](auto paired, auto listed) {
        constexpr bool P = decltype(paired)::value, L = decltype(listed)::value;
        if (!read)
            return DepthPasses<Depth, false, true, false, P, L, Wide>(bytes, unit, depth, z, dz, n);
        if (ztst == 3)
            return write ? DepthPasses<Depth, true, true, true, P, L, Wide>(bytes, unit, depth, z, dz, n)
                         : DepthPasses<Depth, true, false, true, P, L, Wide>(bytes, unit, depth, z, dz, n);
        return write ? DepthPasses<Depth, true, true, false, P, L, Wide>(bytes, unit, depth, z, dz, n)
                     : DepthPasses<Depth, true, false, false, P, L, Wide>(bytes, unit, depth, z, dz, n);
    };
    if constexpr (Depth != HALF)
        if (px.Paired)
            return depth ? run(std::true_type(), std::true_type()) : run(std::true_type(), std::false_type());
    return depth ? run(std::false_type(), std::true_type()) : run(std::false_type(), std::false_type());
}

template <Storage Depth>
uint64_t DepthPasses(uint8_t *bytes, const RunPixels &px, int32_t n, bool read, uint32_t ztst, bool write) {
    return DepthPassesOf<Depth, false>(bytes, px, n, read, ztst, write);
}

// The same loops built for the processors with 256-bit integer units (VEX
// encoding, SSE4.1 extracts and inserts): the same arithmetic.
template <Storage Depth>
__attribute__((target("avx2"))) uint64_t DepthPassesWide(uint8_t *bytes, const RunPixels &px, int32_t n,
                                                         bool read, uint32_t ztst, bool write) {
    return DepthPassesOf<Depth, true>(bytes, px, n, read, ztst, write);
}

// The depths of a run's pixels whose bits are set in `mask`, written once
// their tests are done.
// Held here, each loop with its own source: the stores could alias the run's pixels.
template <Storage Depth> void DepthWrites(uint8_t *bytes, const RunPixels &px, uint64_t mask) {
    const uint32_t *unit = px.DepthUnit, *depth = px.Depth;
    if (depth) {
        for (; mask; mask &= mask - 1) {
            const int32_t i = __builtin_ctzll(mask);
            Store<Depth>(bytes, unit[i], depth[i]);
        }
        return;
    }
    const int64_t z = px.Z, dz = px.DZ;
    for (; mask; mask &= mask - 1) {
        const int32_t i = __builtin_ctzll(mask);
        Store<Depth>(bytes, unit[i], static_cast<uint32_t>((z + dz * i) >> 16));
    }
}

// Depths tested before the colours of a run (DepthApart), or with them
// four pixels at a time, GREATER or (not Greater) GEQUAL, and not written.
struct DepthApart {};
template <bool Greater> struct DepthTogether {};

// The depth test of four pixels of a run whose depths are listed, `left`
// of them still in the run: bit j is set where pixel j passed. Those past
// the run (copies of its last) do not pass.
template <Storage Depth, bool Greater>
__attribute__((always_inline)) inline uint32_t DepthsTogether(const uint8_t *bytes, const uint32_t *unit,
                                                              const uint32_t *depth, int32_t left,
                                                              DepthTogether<Greater>) {
    constexpr Storage Unit = Depth == WORD24 ? WORD : Depth;
    const __m128i z = _mm_load_si128(reinterpret_cast<const __m128i *>(depth));
    const __m128i words = Load4<Unit>(bytes, unit);
    __m128i stored = Depth == WORD24 ? _mm_and_si128(words, _mm_set1_epi32(0xFFFFFF)) : words, at = z;
    if constexpr (Depth == WORD) {
        const __m128i bias = _mm_set1_epi32(INT32_MIN);
        stored = _mm_xor_si128(stored, bias), at = _mm_xor_si128(at, bias);
    }
    const __m128i greater = Greater ? _mm_cmpgt_epi32(at, stored) : _mm_cmpgt_epi32(stored, at);
    uint32_t bits = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(greater)));
    if constexpr (!Greater)
        bits ^= 0xF;
    if (left < 4)
        bits &= (1u << left) - 1;
    return bits;
}

// Lanes of four pixels whose bits are set in `bits` (the low four).
static inline __m128i LanesOf(uint32_t bits) {
    const __m128i lane = _mm_set_epi32(8, 4, 2, 1);
    return _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(bits)), lane), lane);
}

// The alpha test on each pixel's alpha (in all four of its lanes): all ones
// where it fails.
static inline __m128i AlphaFails(__m128i alpha, __m128i ref, __m128i onLess, __m128i onEqual,
                                 __m128i onGreater) {
    const __m128i pass = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_cmpgt_epi16(ref, alpha), onLess),
                                                   _mm_and_si128(_mm_cmpeq_epi16(alpha, ref), onEqual)),
                                      _mm_and_si128(_mm_cmpgt_epi16(alpha, ref), onGreater));
    return _mm_xor_si128(pass, _mm_set1_epi32(-1));
}

// What the pixel loops take from a primitive's choices, made once for its
// set-up. Stores into local memory could alias it and have it read again
// pixel by pixel: the loops that run most read little of it.
struct RunConstants {
    bool Decal, Tcc, Pabe, Clamp, Ate, ReadFrame;
    // A frame mask or an alpha test: a pixel may keep some of its old value.
    bool Keeps;
    // Modulated with the texture's alpha; blended (if at all) by the source
    // alpha, without PABE, clamped.
    bool Modulated, ByAlpha;
    // What the set-up decides of whether a run's depths are tested and
    // written with its colours, eight at a time (WideEight::TestedSteps).
    bool TestedEights;
    // The same of whether a detail pass's depths are tested (not written)
    // with its colours, four or eight at a time.
    bool ScaledTogether;
    uint32_t C;
    // FIX times 8 in each lane; FBA's bit in the packed pixels' alpha.
    __m128i Fix8, Fba, Fbmsk;
    BlendInput A, B, D;
    // The alpha test: AREF, whether less, equal and greater pass, and what
    // a failed pixel keeps (all, nothing, or its alpha).
    __m128i Aref, OnLess, OnEqual, OnGreater, Failed;

    RunConstants(const FastSpan &f, BlendKind blend)
        : Decal(f.Decal), Tcc(f.Tcc), Pabe(f.Blend.Pabe), Clamp(f.Blend.Clamp), Ate(f.Ate),
          // Unblended and unmasked, the frame is only written (but an alpha
          // test that fails may keep the alpha).
          ReadFrame(blend != BLEND_OFF_UNMASKED || f.Ate), Keeps(f.Fbmsk != 0 || f.Ate),
          Modulated(!f.Decal && f.Tcc), ByAlpha(f.Blend.C == 0 && !f.Blend.Pabe && f.Blend.Clamp),
          TestedEights(blend == BLEND_OFF_UNMASKED && Modulated && !Keeps && f.Apart && f.DepthRead &&
                       f.DepthWrite && !f.DepthAfterAlpha && (f.Ztst == 2 || f.Ztst == 3)),
          ScaledTogether(blend == BLEND_SCALED && Modulated && !Keeps && ByAlpha && f.Apart && f.DepthRead &&
                         !f.DepthWrite && !f.DepthAfterAlpha && (f.Ztst == 2 || f.Ztst == 3)),
          C(f.Blend.C), Fix8(_mm_slli_epi16(f.Blend.Fix, 3)), Fba(_mm_packus_epi16(f.Blend.Fba, f.Blend.Fba)),
          Fbmsk(_mm_set1_epi32(static_cast<int>(f.Fbmsk))), A(f.Blend.A), B(f.Blend.B), D(f.Blend.D),
          Aref(_mm_set1_epi16(static_cast<int16_t>(f.Aref))),
          OnLess(_mm_set1_epi16(f.Atst == 1 || f.Atst == 2 || f.Atst == 3 || f.Atst == 7 ? -1 : 0)),
          OnEqual(_mm_set1_epi16(f.Atst == 1 || f.Atst == 3 || f.Atst == 4 || f.Atst == 5 ? -1 : 0)),
          OnGreater(_mm_set1_epi16(f.Atst == 1 || f.Atst >= 5 ? -1 : 0)),
          Failed(_mm_set1_epi32(
              static_cast<int>(f.Afail == 1 ? 0u : (f.Afail == 3 ? 0xFF000000u : 0xFFFFFFFFu)))) {}

    // All ones in the 32-bit lanes of pixels whose alpha (in 16-bit lanes,
    // two pixels each) fails the test.
    __m128i AlphaFailures(__m128i cs01, __m128i cs23) const {
        return _mm_packs_epi16(AlphaFails(AlphaOf(cs01), Aref, OnLess, OnEqual, OnGreater),
                               AlphaFails(AlphaOf(cs23), Aref, OnLess, OnEqual, OnGreater));
    }
};

// A wrap mode of CLAMP on four coordinates at a time, as WrapCoordinate
// does it: clamped to [Lo, Hi] (below Lo first), then Or and And applied.
struct Wrap4 {
    __m128i Lo, Hi, And, Or, Mask;
    Wrap4(uint32_t mode, uint32_t size, uint32_t min, uint32_t max)
        : Lo(_mm_set1_epi32(mode == 1 ? 0 : (mode == 2 ? static_cast<int>(min) : INT32_MIN))),
          Hi(_mm_set1_epi32(mode == 1 ? static_cast<int>(size - 1)
                                      : (mode == 2 ? static_cast<int>(max) : INT32_MAX))),
          And(_mm_set1_epi32(mode == 3 ? static_cast<int>(min) : -1)),
          Or(_mm_set1_epi32(mode == 3 ? static_cast<int>(max) : 0)),
          Mask(_mm_set1_epi32(static_cast<int>(size - 1))) {}
    __m128i operator()(__m128i i) const {
        const __m128i c = Select(_mm_cmpgt_epi32(Lo, i), Lo, Select(_mm_cmpgt_epi32(i, Hi), Hi, i));
        return _mm_and_si128(_mm_or_si128(_mm_and_si128(c, And), Or), Mask);
    }
};

// The lower and higher of each lane (SSE2 has no 32-bit minimum), and the
// lowest and highest of four.
static inline __m128i Lowest(__m128i a, __m128i b) {
    return Select(_mm_cmpgt_epi32(a, b), b, a);
}
static inline __m128i Highest(__m128i a, __m128i b) {
    return Select(_mm_cmpgt_epi32(a, b), a, b);
}
static inline uint32_t Lowest(__m128i a) {
    a = Lowest(a, _mm_shuffle_epi32(a, _MM_SHUFFLE(1, 0, 3, 2)));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(Lowest(a, _mm_shuffle_epi32(a, _MM_SHUFFLE(2, 3, 0, 1)))));
}
static inline uint32_t Highest(__m128i a) {
    a = Highest(a, _mm_shuffle_epi32(a, _MM_SHUFFLE(1, 0, 3, 2)));
    return static_cast<uint32_t>(
        _mm_cvtsi128_si32(Highest(a, _mm_shuffle_epi32(a, _MM_SHUFFLE(2, 3, 0, 1)))));
}

// Whether every tile holding a texel of columns x0 .. x1 and rows y0 .. y1
// is decoded already: a run whose texels all are needs none looked up.
static bool TilesDecoded(const TextureCacheEntry &e, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
    for (uint32_t ty = y0 >> 3; ty <= y1 >> 3; ++ty)
        for (uint32_t tx = x0 >> 3; tx <= x1 >> 3; ++tx) {
            const uint32_t tile = (ty << e.TilesShift) + tx;
            if (!(e.TileValid[tile >> 6] >> (tile & 63) & 1))
                return false;
        }
    return true;
}

// Decodes the tiles of the box not decoded yet, those next to each other
// in a row together (up to eight).
static void DecodeTiles(TextureCacheEntry &e, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1) {
    auto missing = [&](uint32_t tile) { return !(e.TileValid[tile >> 6] >> (tile & 63) & 1); };
    for (uint32_t ty = y0 >> 3; ty <= y1 >> 3; ++ty)
        for (uint32_t tx = x0 >> 3; tx <= x1 >> 3; ++tx) {
            const uint32_t tile = (ty << e.TilesShift) + tx;
            if (!missing(tile))
                continue;
            uint32_t count = 1;
            while (count < 8 && tx + count <= x1 >> 3 && missing(tile + count))
                ++count;
            DecodeTileRun(e, tile, count);
            tx += count - 1;
        }
}

// Repeating and bilinear: the indexes of the left texels of both rows and
// the weights of a run's pixels, four at a time, then their tiles. The
// right texel follows the left one unless the left is in the last column
// (a bit of Wrapped), where it is the row's first.
struct BilinearRun {
    alignas(32) uint32_t Top[kRun + 4], Bottom[kRun + 4];
    // Each pixel's weight, doubled, in four 16-bit lanes, two pixels a vector.
    alignas(32) __m128i WeightU[(kRun + 4) / 2], WeightV[(kRun + 4) / 2];
    uint64_t Wrapped = 0;
    // Pixels whose texels are not a pair of neighbours in one row above a
    // pair in the next: the right one wraps (Wrapped), or the bottom row is
    // the texture's first.
    uint64_t Irregular = 0;
    // The other wrap modes: the right texels' indexes, every bit of Wrapped set.
    alignas(32) uint32_t TopRight[kRun + 4], BottomRight[kRun + 4];
    bool Separate = false;

    // Each of four pixels' weights along u and v in the four 16-bit lanes of
    // its half of a vector (below 512, they pack as they are).
    static __attribute__((always_inline)) void Spread(__m128i wu, __m128i wv, __m128i *outU, __m128i *outV) {
        const __m128i both = _mm_packs_epi32(wu, wv);
        const __m128i twiceU = _mm_unpacklo_epi16(both, both), twiceV = _mm_unpackhi_epi16(both, both);
        outU[0] = _mm_shuffle_epi32(twiceU, _MM_SHUFFLE(1, 1, 0, 0));
        outU[1] = _mm_shuffle_epi32(twiceU, _MM_SHUFFLE(3, 3, 2, 2));
        outV[0] = _mm_shuffle_epi32(twiceV, _MM_SHUFFLE(1, 1, 0, 0));
        outV[1] = _mm_shuffle_epi32(twiceV, _MM_SHUFFLE(3, 3, 2, 2));
    }

    // The coordinates a wrap mode other than region repeat leaves as they
    // are: within the clamp range (all of them when repeating) and the
    // texture. Empty when lo > hi.
    static bool Unwrapped(uint32_t mode, uint32_t size, uint32_t min, uint32_t max, int32_t &lo,
                          int32_t &hi) {
        if (mode == 3)
            return false;
        lo = mode == 2 ? static_cast<int32_t>(min) : 0;
        hi = static_cast<int32_t>(size - 1);
        if (mode == 2 && static_cast<int32_t>(max) < hi)
            hi = static_cast<int32_t>(max);
        return true;
    }

    void Prepare(const int32_t *u, const int32_t *v, int32_t n, const TexelFetch &fetch, const DrawSetup &d) {
        PrepareOf<false>(u, v, n, fetch, d);
    }
    // The same built for the processors with 256-bit integer units.
    __attribute__((target("avx2"))) void PrepareWide(const int32_t *u, const int32_t *v, int32_t n,
                                                     const TexelFetch &fetch, const DrawSetup &d) {
        PrepareOf<true>(u, v, n, fetch, d);
    }
    // Spread for eight pixels: pixels 0 to 3 in the low halves of wu and
    // wv, 4 to 7 in the high ones; each half as Spread does it.
    static __attribute__((target("avx2"), always_inline)) void SpreadEight(__m256i wu, __m256i wv,
                                                                           __m128i *outU, __m128i *outV) {
        const __m256i both = _mm256_packs_epi32(wu, wv);
        const __m256i twiceU = _mm256_unpacklo_epi16(both, both), twiceV = _mm256_unpackhi_epi16(both, both);
        // Pixels 0, 1 and 4, 5; 2, 3 and 6, 7.
        const __m256i u04 = _mm256_shuffle_epi32(twiceU, _MM_SHUFFLE(1, 1, 0, 0)),
                      u26 = _mm256_shuffle_epi32(twiceU, _MM_SHUFFLE(3, 3, 2, 2));
        const __m256i v04 = _mm256_shuffle_epi32(twiceV, _MM_SHUFFLE(1, 1, 0, 0)),
                      v26 = _mm256_shuffle_epi32(twiceV, _MM_SHUFFLE(3, 3, 2, 2));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(outU), _mm256_permute2x128_si256(u04, u26, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(outU + 2), _mm256_permute2x128_si256(u04, u26, 0x31));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(outV), _mm256_permute2x128_si256(v04, v26, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(outV + 2), _mm256_permute2x128_si256(v04, v26, 0x31));
    }
    // The repeating loop eight pixels a step for as many whole eights as
    // the run holds, each lane as the four-pixel loop works on it; returns
    // where it stopped.
    __attribute__((target("avx2"))) int32_t RepeatEights(const int32_t *u, const int32_t *v, int32_t n,
                                                         const TexelFetch &fetch, uint64_t &wrapped,
                                                         uint64_t &irregular) {
        const __m256i half = _mm256_set1_epi32(0x8000), one = _mm256_set1_epi32(1),
                      twice255 = _mm256_set1_epi32(0x1FE);
        const __m256i maskU = _mm256_set1_epi32(static_cast<int>(fetch.MaskU)),
                      maskV = _mm256_set1_epi32(static_cast<int>(fetch.MaskV));
        const __m128i rowShift = _mm_cvtsi32_si128(static_cast<int>(fetch.Shift));
        int32_t i = 0;
        for (; i + 8 <= n; i += 8) {
            const __m256i u0 =
                _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(u + i)), half);
            const __m256i v0 =
                _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(v + i)), half);
            const __m256i yi = _mm256_srai_epi32(v0, 16), row = _mm256_and_si256(yi, maskV);
            const __m256i x0 = _mm256_and_si256(_mm256_srai_epi32(u0, 16), maskU);
            const __m256i y0 = _mm256_sll_epi32(row, rowShift);
            const __m256i y1 = _mm256_sll_epi32(_mm256_and_si256(_mm256_add_epi32(yi, one), maskV), rowShift);
            _mm256_store_si256(reinterpret_cast<__m256i *>(Top + i), _mm256_add_epi32(y0, x0));
            _mm256_store_si256(reinterpret_cast<__m256i *>(Bottom + i), _mm256_add_epi32(y1, x0));
            const __m256i right = _mm256_cmpeq_epi32(x0, maskU), below = _mm256_cmpeq_epi32(row, maskV);
            wrapped |= uint64_t(static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(right)))) << i;
            irregular |= uint64_t(static_cast<uint32_t>(
                             _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(right, below)))))
                         << i;
            SpreadEight(_mm256_and_si256(_mm256_srli_epi32(u0, 7), twice255),
                        _mm256_and_si256(_mm256_srli_epi32(v0, 7), twice255), WeightU + i / 2,
                        WeightV + i / 2);
        }
        return i;
    }
    // The clamping loop's pixels whose texels the wraps leave as they are,
    // eight a step from pixel 0 while whole eights of them are left, each
    // lane as the four-pixel loop works on it: their boxes widen `low` and
    // `high` unless the tiles are decoded. Returns where it stopped.
    __attribute__((target("avx2"))) int32_t UnwrappedEights(const int32_t *u, const int32_t *v, int32_t n,
                                                            const TexelFetch &fetch, __m128i inLow,
                                                            __m128i inHigh, __m128i &low, __m128i &high) {
        const __m256i half = _mm256_set1_epi32(0x8000), twice255 = _mm256_set1_epi32(0x1FE);
        const __m256i below = _mm256_broadcastsi128_si256(inLow), above = _mm256_broadcastsi128_si256(inHigh);
        const __m128i rowShift = _mm_cvtsi32_si128(static_cast<int>(fetch.Shift));
        __m256i lows = _mm256_broadcastsi128_si256(low), highs = _mm256_broadcastsi128_si256(high);
        const bool box = !fetch.Decoded;
        int32_t i = 0;
        for (; i + 8 <= n; i += 8) {
            const __m256i u0 =
                _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(u + i)), half);
            const __m256i v0 =
                _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(v + i)), half);
            const __m256i xi = _mm256_srai_epi32(u0, 16), yi = _mm256_srai_epi32(v0, 16);
            const __m256i both = _mm256_packs_epi32(xi, yi);
            const __m256i out =
                _mm256_or_si256(_mm256_cmpgt_epi16(below, both), _mm256_cmpgt_epi16(both, above));
            if (!_mm256_testz_si256(out, out))
                break;
            SpreadEight(_mm256_and_si256(_mm256_srli_epi32(u0, 7), twice255),
                        _mm256_and_si256(_mm256_srli_epi32(v0, 7), twice255), WeightU + i / 2,
                        WeightV + i / 2);
            if (box)
                lows = _mm256_min_epi16(lows, both), highs = _mm256_max_epi16(highs, both);
            _mm256_store_si256(reinterpret_cast<__m256i *>(Top + i),
                               _mm256_add_epi32(_mm256_sll_epi32(yi, rowShift), xi));
        }
        low = _mm_min_epi16(_mm256_castsi256_si128(lows), _mm256_extracti128_si256(lows, 1));
        high = _mm_max_epi16(_mm256_castsi256_si128(highs), _mm256_extracti128_si256(highs, 1));
        return i;
    }
    template <bool Wide>
    __attribute__((always_inline)) void PrepareOf(const int32_t *u, const int32_t *v, int32_t n,
                                                  const TexelFetch &fetch, const DrawSetup &d) {
        const __m128i half = _mm_set1_epi32(0x8000), one = _mm_set1_epi32(1),
                      twice255 = _mm_set1_epi32(0x1FE);
        const __m128i maskU = _mm_set1_epi32(static_cast<int>(fetch.MaskU)),
                      maskV = _mm_set1_epi32(static_cast<int>(fetch.MaskV));
        const __m128i rowShift = _mm_cvtsi32_si128(static_cast<int>(fetch.Shift));
        uint64_t wrapped = 0, irregular = 0;
        __m128i *wu = WeightU, *wv = WeightV;
        if (!fetch.Repeat) {
            const Wrap4 wrapU(fetch.Wms, fetch.Width, fetch.MinU, fetch.MaxU),
                wrapV(fetch.Wmt, fetch.Height, fetch.MinV, fetch.MaxV);
            // Four pixels whose left columns and top rows (16-bit lanes:
            // columns low, rows high; an arithmetic shift by 16 leaves 16
            // bits) lie in [inLow, inHigh] have all their texels where the
            // wraps leave them: neighbours, as with repeating, with no wrap
            // to apply. Region repeats have none such.
            int32_t loU, hiU, loV, hiV;
            const bool some = Unwrapped(fetch.Wms, fetch.Width, fetch.MinU, fetch.MaxU, loU, hiU) &&
                              Unwrapped(fetch.Wmt, fetch.Height, fetch.MinV, fetch.MaxV, loV, hiV);
            auto lanes = [](int32_t a, int32_t b) {
                const int16_t x = static_cast<int16_t>(a), y = static_cast<int16_t>(b);
                return _mm_set_epi16(y, y, y, y, x, x, x, x);
            };
            const __m128i inLow = some ? lanes(loU, loV) : _mm_set1_epi16(INT16_MAX),
                          inHigh = some ? lanes(hiU - 1, hiV - 1) : _mm_set1_epi16(INT16_MIN);
            // The texels' box, while tiles may still be missing: of the
            // wrapped coordinates, and of the left columns and top rows of
            // the four pixels left as they are.
            __m128i lowX = _mm_set1_epi32(INT32_MAX), highX = _mm_set1_epi32(-1), lowY = lowX, highY = highX;
            __m128i low = _mm_set1_epi16(INT16_MAX), high = _mm_set1_epi16(INT16_MIN);
            int32_t start = 0;
            if constexpr (Wide)
                if (some)
                    start = UnwrappedEights(u, v, n, fetch, inLow, inHigh, low, high);
            wu += start / 2, wv += start / 2;
            for (int32_t i = start; i < n; i += 4, wu += 2, wv += 2) {
                const __m128i u0 =
                    _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(u + i)), half);
                const __m128i v0 =
                    _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(v + i)), half);
                const __m128i xi = _mm_srai_epi32(u0, 16), yi = _mm_srai_epi32(v0, 16);
                Spread(_mm_and_si128(_mm_srli_epi32(u0, 7), twice255),
                       _mm_and_si128(_mm_srli_epi32(v0, 7), twice255), wu, wv);
                const __m128i both = _mm_packs_epi32(xi, yi);
                if (!_mm_movemask_epi8(
                        _mm_or_si128(_mm_cmpgt_epi16(inLow, both), _mm_cmpgt_epi16(both, inHigh)))) {
                    if (!fetch.Decoded)
                        low = _mm_min_epi16(low, both), high = _mm_max_epi16(high, both);
                    _mm_store_si128(reinterpret_cast<__m128i *>(Top + i),
                                    _mm_add_epi32(_mm_sll_epi32(yi, rowShift), xi));
                    continue;
                }
                const __m128i x0 = wrapU(xi), x1 = wrapU(_mm_add_epi32(xi, one));
                const __m128i r0 = wrapV(yi), r1 = wrapV(_mm_add_epi32(yi, one));
                if (!fetch.Decoded) {
                    lowX = Lowest(lowX, Lowest(x0, x1)), highX = Highest(highX, Highest(x0, x1));
                    lowY = Lowest(lowY, Lowest(r0, r1)), highY = Highest(highY, Highest(r0, r1));
                }
                const __m128i y0 = _mm_sll_epi32(r0, rowShift), y1 = _mm_sll_epi32(r1, rowShift);
                _mm_store_si128(reinterpret_cast<__m128i *>(Top + i), _mm_add_epi32(y0, x0));
                _mm_store_si128(reinterpret_cast<__m128i *>(TopRight + i), _mm_add_epi32(y0, x1));
                _mm_store_si128(reinterpret_cast<__m128i *>(Bottom + i), _mm_add_epi32(y1, x0));
                _mm_store_si128(reinterpret_cast<__m128i *>(BottomRight + i), _mm_add_epi32(y1, x1));
                // Away from the clamped edges the four texels are neighbours
                // as with repeating: the right one next, the bottom row next.
                const __m128i regular = _mm_and_si128(_mm_cmpeq_epi32(x1, _mm_add_epi32(x0, one)),
                                                      _mm_cmpeq_epi32(r1, _mm_add_epi32(r0, one)));
                irregular |=
                    uint64_t(static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(regular))) ^ 0xFu) << i;
            }
            // (The right and bottom indexes are read only where irregular.)
            Wrapped = ~0ull, Irregular = irregular, Separate = true;
            if (fetch.Decoded)
                return;
            // The left columns and top rows left as they are go with the
            // next column and row.
            high = _mm_sub_epi16(high, _mm_set1_epi16(-1));
            const __m128i fromLow = _mm_srai_epi32(_mm_unpacklo_epi16(low, low), 16),
                          fromHigh = _mm_srai_epi32(_mm_unpacklo_epi16(high, high), 16);
            const __m128i rowsLow = _mm_srai_epi32(_mm_unpackhi_epi16(low, low), 16),
                          rowsHigh = _mm_srai_epi32(_mm_unpackhi_epi16(high, high), 16);
            // (An empty 16-bit box is INT16_MAX .. INT16_MIN + 1: lowest and
            // highest stay those of the wrapped ones.)
            const uint32_t boxX0 = Lowest(Lowest(lowX, fromLow)), boxX1 = Highest(Highest(highX, fromHigh));
            const uint32_t boxY0 = Lowest(Lowest(lowY, rowsLow)), boxY1 = Highest(Highest(highY, rowsHigh));
            if (TilesDecoded(fetch.E, boxX0, boxX1, boxY0, boxY1))
                return;
            // The whole box at once where the draw cannot change its texels
            // (a tile decoded before its first read holds what that read
            // would find; a later write drops the entry's tiles); otherwise
            // only the tiles the pixels read.
            if (TextureApartFromFrame(d)) {
                DecodeTiles(fetch.E, boxX0, boxX1, boxY0, boxY1);
                return;
            }
            const uint32_t mu = fetch.MaskU, shift = fetch.Shift;
            for (int32_t i = 0; i < n; ++i) {
                if ((irregular >> i) & 1) {
                    for (const uint32_t at : {Top[i], TopRight[i], Bottom[i], BottomRight[i]})
                        EnsureTexel(fetch.E, at & mu, at >> shift);
                    continue;
                }
                // The right texel next, the row below next.
                const uint32_t x = Top[i] & mu, y = Top[i] >> shift;
                EnsureTexel(fetch.E, x, y), EnsureTexel(fetch.E, x + 1, y);
                EnsureTexel(fetch.E, x, y + 1), EnsureTexel(fetch.E, x + 1, y + 1);
            }
            return;
        }
        int32_t start = 0;
        if constexpr (Wide)
            start = RepeatEights(u, v, n, fetch, wrapped, irregular);
        wu += start / 2, wv += start / 2;
        for (int32_t i = start; i < n; i += 4, wu += 2, wv += 2) {
            const __m128i u0 = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(u + i)), half);
            const __m128i v0 = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(v + i)), half);
            const __m128i yi = _mm_srai_epi32(v0, 16), row = _mm_and_si128(yi, maskV);
            const __m128i x0 = _mm_and_si128(_mm_srai_epi32(u0, 16), maskU);
            const __m128i y0 = _mm_sll_epi32(row, rowShift);
            const __m128i y1 = _mm_sll_epi32(_mm_and_si128(_mm_add_epi32(yi, one), maskV), rowShift);
            _mm_store_si128(reinterpret_cast<__m128i *>(Top + i), _mm_add_epi32(y0, x0));
            _mm_store_si128(reinterpret_cast<__m128i *>(Bottom + i), _mm_add_epi32(y1, x0));
            const __m128i right = _mm_cmpeq_epi32(x0, maskU), below = _mm_cmpeq_epi32(row, maskV);
            wrapped |= uint64_t(static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(right)))) << i;
            irregular |=
                uint64_t(static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(right, below)))))
                << i;
            Spread(_mm_and_si128(_mm_srli_epi32(u0, 7), twice255),
                   _mm_and_si128(_mm_srli_epi32(v0, 7), twice255), wu, wv);
        }
        Wrapped = wrapped, Irregular = irregular;
        if (!fetch.Decoded) {
            const uint32_t mu = fetch.MaskU, shift = fetch.Shift;
            for (int32_t i = 0; i < n; ++i) {
                const uint32_t x0 = Top[i] & mu, x1 = (x0 + 1) & mu;
                EnsureTexel(fetch.E, x0, Top[i] >> shift);
                EnsureTexel(fetch.E, x1, Top[i] >> shift);
                EnsureTexel(fetch.E, x0, Bottom[i] >> shift);
                EnsureTexel(fetch.E, x1, Bottom[i] >> shift);
            }
        }
    }

    // The left and right texels of one row of pixels i and i + 1: the left
    // ones in the low half.
    // Neither pixel's left texel is in the last column (no bit of Wrapped).
    static __attribute__((always_inline)) __m128i Row(const uint32_t *texels, const uint32_t *left,
                                                      int32_t i) {
        return _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(texels + left[i])),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i *>(texels + left[i + 1])));
    }
    __attribute__((always_inline)) __m128i Row(const uint32_t *texels, const uint32_t *left,
                                               const uint32_t *right, int32_t i, uint32_t mu) const {
        if (!((Wrapped >> i) & 3))
            return Row(texels, left, i);
        auto pair = [&](int k) {
            const uint32_t l = left[i + k];
            const uint32_t r = Separate ? right[i + k] : (((Wrapped >> (i + k)) & 1) ? l - mu : l + 1);
            return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(texels[l])),
                                      _mm_cvtsi32_si128(static_cast<int>(texels[r])));
        };
        return _mm_unpacklo_epi32(pair(0), pair(1));
    }
};

// Repeating, with the texture's 2 x 2 texels from each one at hand: the
// places of four pixels' top left texels among them (four words each) and
// their weights, worked out as the pixels are drawn (none for those whose
// depth failed).
struct QuadIndex {
    __m128i Half, Twice255, MaskU, MaskV, RowShift, TexelRowShift;

    explicit QuadIndex(const TexelFetch &fetch)
        : Half(_mm_set1_epi32(0x8000)), Twice255(_mm_set1_epi32(0x1FE)),
          MaskU(_mm_set1_epi32(static_cast<int>(fetch.MaskU))),
          MaskV(_mm_set1_epi32(static_cast<int>(fetch.MaskV))),
          RowShift(_mm_cvtsi32_si128(static_cast<int>(fetch.Shift + 2))),
          TexelRowShift(_mm_cvtsi32_si128(static_cast<int>(fetch.Shift))) {}

    // The places, and the weights (doubled) one pixel a lane.
    __attribute__((always_inline)) void Places(const int32_t *u, const int32_t *v, uint32_t *top, __m128i &wu,
                                               __m128i &wv) const {
        const __m128i u0 = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(u)), Half);
        const __m128i v0 = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(v)), Half);
        const __m128i x0 = _mm_slli_epi32(_mm_and_si128(_mm_srai_epi32(u0, 16), MaskU), 2);
        const __m128i y0 = _mm_sll_epi32(_mm_and_si128(_mm_srai_epi32(v0, 16), MaskV), RowShift);
        _mm_store_si128(reinterpret_cast<__m128i *>(top), _mm_add_epi32(y0, x0));
        wu = _mm_and_si128(_mm_srli_epi32(u0, 7), Twice255),
        wv = _mm_and_si128(_mm_srli_epi32(v0, 7), Twice255);
    }
    __attribute__((always_inline)) void Four(const int32_t *u, const int32_t *v, uint32_t *top, __m128i *wu,
                                             __m128i *wv) const {
        __m128i fu, fv;
        Places(u, v, top, fu, fv);
        BilinearRun::Spread(fu, fv, wu, wv);
    }
    // The filtered alphas of four pixels' texels, a 16-bit lane each (the
    // same as filtering all four channels), from the texture's table of each
    // texel's four alphas in one word (RepeatAlphaQuads): a word a pixel,
    // whose 16-bit halves are its top and bottom rows, the left alpha low.
    __attribute__((always_inline)) __m128i Alphas(const uint32_t *alphaQuads, const int32_t *u,
                                                  const int32_t *v) const {
        const __m128i u0 = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(u)), Half);
        const __m128i v0 = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(v)), Half);
        const __m128i x0 = _mm_and_si128(_mm_srai_epi32(u0, 16), MaskU);
        const __m128i y0 = _mm_sll_epi32(_mm_and_si128(_mm_srai_epi32(v0, 16), MaskV), TexelRowShift);
        alignas(16) uint32_t at[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(at), _mm_add_epi32(y0, x0));
        auto word = [&](int j) { return _mm_cvtsi32_si128(static_cast<int>(alphaQuads[at[j]])); };
        const __m128i words =
            _mm_unpacklo_epi64(_mm_unpacklo_epi32(word(0), word(1)), _mm_unpacklo_epi32(word(2), word(3)));
        // Each pixel's weight along u in both halves of its word; along v in the low one.
        const __m128i fu = _mm_and_si128(_mm_srli_epi32(u0, 7), Twice255),
                      fv = _mm_and_si128(_mm_srli_epi32(v0, 7), Twice255);
        const __m128i rows = Towards(_mm_and_si128(words, _mm_set1_epi16(0xFF)), _mm_srli_epi16(words, 8),
                                     _mm_or_si128(fu, _mm_slli_epi32(fu, 16)));
        // The top rows in the low halves, the bottom ones moved there: the
        // high halves stay 0; the four alphas go to the low four 16-bit lanes.
        const __m128i alphas =
            Towards(_mm_and_si128(rows, _mm_set1_epi32(0xFFFF)), _mm_srli_epi32(rows, 16), fv);
        return _mm_packs_epi32(alphas, alphas);
    }
};

// Four pixels of the plain bilinear loop (texels from the 2 x 2 table,
// modulated, blended if at all by the source alpha) in one 256-bit vector:
// pixels 0 and 1 in its low half, 2 and 3 in the high one, each lane worked
// on as the 128-bit code works on it. Unpacks and shifts keep to their
// halves, so the halves stay in that order.
struct WideFour {
    __attribute__((target("avx2"))) static inline __m256i Towards(__m256i a, __m256i b, __m256i twiceW) {
        return _mm256_add_epi16(a, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(b, a), 7), twiceW));
    }
    __attribute__((target("avx2"))) static inline __m256i Halves(__m128i low, __m128i high) {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    }
    __attribute__((target("avx2"))) static inline __m128i Packed(__m256i v) {
        return _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    }
    // The bilinear filter of two pairs of pixels (Filter), each pair given
    // as its top and bottom rows of left and right texels and its weights.
    __attribute__((target("avx2"))) static inline void Filter(__m128i top01, __m128i bottom01, __m128i top23,
                                                              __m128i bottom23, __m128i wu01, __m128i wu23,
                                                              __m128i wv01, __m128i wv23, __m128i &t01,
                                                              __m128i &t23) {
        const __m256i zero = _mm256_setzero_si256(), wu = Halves(wu01, wu23);
        const __m256i row0 = Halves(top01, top23), row1 = Halves(bottom01, bottom23);
        const __m256i t =
            Towards(Towards(_mm256_unpacklo_epi8(row0, zero), _mm256_unpackhi_epi8(row0, zero), wu),
                    Towards(_mm256_unpacklo_epi8(row1, zero), _mm256_unpackhi_epi8(row1, zero), wu),
                    Halves(wv01, wv23));
        t01 = _mm256_castsi256_si128(t), t23 = _mm256_extracti128_si256(t, 1);
    }
    // The four pixels' colours, packed, with FBA's bit: their texels at
    // quads + at[j], their weights (doubled) one a 32-bit lane, the colours
    // modulating them (Modulate) two a half, the frame's old pixels.
    template <BlendKind Blend, bool Modulate>
    __attribute__((target("avx2"))) static inline __m128i Plain(const uint32_t *quads, const uint32_t *at,
                                                                __m128i fu, __m128i fv, __m128i c01,
                                                                __m128i c23, __m128i old, __m128i fba) {
        return Plain<Blend, Modulate>(quads, at, _mm256_broadcastsi128_si256(_mm_packs_epi32(fu, fv)), c01,
                                      c23, old, fba);
    }
    // The same with the weights along u and v packed (16-bit lanes, u low)
    // in both halves of `both`.
    template <BlendKind Blend, bool Modulate>
    __attribute__((target("avx2"))) static inline __m128i Plain(const uint32_t *quads, const uint32_t *at,
                                                                __m256i both, __m128i c01, __m128i c23,
                                                                __m128i old, __m128i fba) {
        const __m256i zero = _mm256_setzero_si256();
        // Each pixel's weights in the four lanes of its quarter.
        const __m256i wu =
            _mm256_shuffle_epi8(both, _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 4, 5,
                                                       4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7));
        const __m256i wv = _mm256_shuffle_epi8(
            both, _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 10, 11, 10, 11, 10, 11, 10, 11, 12, 13, 12, 13, 12,
                                   13, 12, 13, 14, 15, 14, 15, 14, 15, 14, 15));
        const __m256i a = Halves(_mm_loadu_si128(reinterpret_cast<const __m128i *>(quads + at[0])),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i *>(quads + at[2])));
        const __m256i b = Halves(_mm_loadu_si128(reinterpret_cast<const __m128i *>(quads + at[1])),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i *>(quads + at[3])));
        const __m256i row0 = _mm256_unpacklo_epi32(a, b), row1 = _mm256_unpackhi_epi32(a, b);
        const __m256i t =
            Towards(Towards(_mm256_unpacklo_epi8(row0, zero), _mm256_unpackhi_epi8(row0, zero), wu),
                    Towards(_mm256_unpacklo_epi8(row1, zero), _mm256_unpackhi_epi8(row1, zero), wu), wv);
        const __m256i max = _mm256_set1_epi16(255);
        const __m256i cs =
            Modulate ? _mm256_min_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(t, Halves(c01, c23)), 7), max)
                     : t;
        __m128i out = Packed(cs);
        if constexpr (Blend >= BLEND_USUAL) {
            const __m256i cd = _mm256_cvtepu8_epi16(old);
            const __m256i c8 =
                _mm256_slli_epi16(_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(cs, 0xFF), 0xFF), 3);
            const __m256i diff = Blend == BLEND_USUAL ? _mm256_sub_epi16(cs, cd) : cd;
            const __m256i product = _mm256_mulhi_epi16(_mm256_slli_epi16(diff, 6), c8);
            const __m256i blended = Blend == BLEND_USUAL ? _mm256_add_epi16(product, cd) : product;
            out = Select(_mm_set1_epi32(0x00FFFFFF), Packed(blended), out);
        }
        return _mm_or_si128(out, fba);
    }
    // The frame of four pixels scaled by their filtered texel alphas
    // (QuadIndex::Alphas, the table's words gathered in one step), modulated
    // by the colour's alpha unless Neutral, with FBA's bit.
    template <bool Neutral>
    __attribute__((target("avx2"))) static inline __m128i
    Scaled(const QuadIndex &q, const uint32_t *alphaQuads, const int32_t *u, const int32_t *v,
           __m128i flatAlpha, __m128i old, __m128i fba) {
        const __m128i u0 = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(u)), q.Half);
        const __m128i v0 = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(v)), q.Half);
        const __m128i x0 = _mm_and_si128(_mm_srai_epi32(u0, 16), q.MaskU);
        const __m128i y0 = _mm_sll_epi32(_mm_and_si128(_mm_srai_epi32(v0, 16), q.MaskV), q.TexelRowShift);
        const __m128i words =
            _mm_i32gather_epi32(reinterpret_cast<const int *>(alphaQuads), _mm_add_epi32(y0, x0), 4);
        const __m128i fu = _mm_and_si128(_mm_srli_epi32(u0, 7), q.Twice255),
                      fv = _mm_and_si128(_mm_srli_epi32(v0, 7), q.Twice255);
        const __m128i rows =
            PixelKernels::Towards(_mm_and_si128(words, _mm_set1_epi16(0xFF)), _mm_srli_epi16(words, 8),
                                  _mm_or_si128(fu, _mm_slli_epi32(fu, 16)));
        const __m128i alphas =
            PixelKernels::Towards(_mm_and_si128(rows, _mm_set1_epi32(0xFFFF)), _mm_srli_epi32(rows, 16), fv);
        __m128i as = _mm_packs_epi32(alphas, alphas);
        if constexpr (!Neutral)
            as = _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(as, flatAlpha), 7), _mm_set1_epi16(255));
        // Each pixel's alpha in the four lanes of its quarter.
        const __m256i a =
            _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(as),
                                _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 4, 5, 4, 5,
                                                 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7));
        // Cd As / 128 rounded down; the alpha lanes scale 128 into As.
        const __m128i cd =
            _mm_or_si128(_mm_and_si128(old, _mm_set1_epi32(0x00FFFFFF)), _mm_set1_epi32(INT32_MIN));
        return _mm_or_si128(Packed(_mm256_srli_epi16(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(cd), a), 7)),
                            fba);
    }
    // Eight pixels' coordinates less half a texel and the places of their
    // top left texels, one a 32-bit lane.
    struct EightPlaces {
        __m256i U0, V0, At;
    };
    __attribute__((target("avx2"), always_inline)) static inline EightPlaces
    PlacesOfEight(const QuadIndex &q, const int32_t *u, const int32_t *v) {
        const __m256i half = _mm256_broadcastsi128_si256(q.Half);
        const __m256i u0 = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(u)), half);
        const __m256i v0 = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(v)), half);
        const __m256i x0 = _mm256_and_si256(_mm256_srai_epi32(u0, 16), _mm256_broadcastsi128_si256(q.MaskU));
        const __m256i y0 = _mm256_sll_epi32(
            _mm256_and_si256(_mm256_srai_epi32(v0, 16), _mm256_broadcastsi128_si256(q.MaskV)),
            q.TexelRowShift);
        return EightPlaces{u0, v0, _mm256_add_epi32(y0, x0)};
    }
    // The table's words (RepeatAlphaQuads) of eight pixels' texels.
    __attribute__((target("avx2"), always_inline)) static inline __m256i
    AlphaWordsOfEight(const QuadIndex &q, const uint32_t *alphaQuads, const int32_t *u, const int32_t *v) {
        return _mm256_i32gather_epi32(reinterpret_cast<const int *>(alphaQuads), PlacesOfEight(q, u, v).At,
                                      4);
    }
    // The same word by word: where the gather's own wait is longer than
    // the loads'.
    __attribute__((target("avx2"), always_inline)) static inline __m256i
    AlphaWordsOfEightByLoads(const QuadIndex &q, const uint32_t *alphaQuads, const int32_t *u,
                             const int32_t *v) {
        alignas(32) uint32_t at[8];
        _mm256_store_si256(reinterpret_cast<__m256i *>(at), PlacesOfEight(q, u, v).At);
        auto word = [&](int j) { return _mm_cvtsi32_si128(static_cast<int>(alphaQuads[at[j]])); };
        const __m128i low =
            _mm_unpacklo_epi64(_mm_unpacklo_epi32(word(0), word(1)), _mm_unpacklo_epi32(word(2), word(3)));
        const __m128i high =
            _mm_unpacklo_epi64(_mm_unpacklo_epi32(word(4), word(5)), _mm_unpacklo_epi32(word(6), word(7)));
        return Halves(low, high);
    }
    // Scaled for eight pixels whose table words are `words`
    // (AlphaWordsOfEight): their frame `old` one a 32-bit lane, each lane
    // worked on as Scaled works on its pixel. The unpacks keep to their
    // halves, so pixels 0, 1, 4, 5 are scaled in one vector and 2, 3, 6, 7
    // in the other, and the packing puts them back in order.
    template <bool Neutral>
    __attribute__((target("avx2"))) static inline __m256i
    ScaledEight(const QuadIndex &q, __m256i words, const int32_t *u, const int32_t *v, __m128i flatAlpha,
                __m256i old, __m256i fba) {
        const __m256i twice255 = _mm256_broadcastsi128_si256(q.Twice255);
        const EightPlaces p = PlacesOfEight(q, u, v);
        const __m256i u0 = p.U0, v0 = p.V0;
        const __m256i fu = _mm256_and_si256(_mm256_srli_epi32(u0, 7), twice255),
                      fv = _mm256_and_si256(_mm256_srli_epi32(v0, 7), twice255);
        // Low bytes and halves split off by shifts and a blend: masks would be
        // constants rebuilt every step, the registers being all taken.
        const __m256i zero = _mm256_setzero_si256();
        const __m256i rows =
            Towards(_mm256_srli_epi16(_mm256_slli_epi16(words, 8), 8), _mm256_srli_epi16(words, 8),
                    _mm256_or_si256(fu, _mm256_slli_epi32(fu, 16)));
        const __m256i alphas = Towards(_mm256_blend_epi16(rows, zero, 0xAA), _mm256_srli_epi32(rows, 16), fv);
        // Pixels 0 to 3 in the low 64 bits of the low half, 4 to 7 of the high.
        __m256i as = _mm256_packs_epi32(alphas, alphas);
        if constexpr (!Neutral)
            as = _mm256_min_epi16(
                _mm256_srli_epi16(_mm256_mullo_epi16(as, _mm256_broadcastsi128_si256(flatAlpha)), 7),
                _mm256_set1_epi16(255));
        // Each pixel's alpha in the four lanes of its quarter: pixels 0, 1
        // (4, 5) and 2, 3 (6, 7).
        const __m256i a01 =
            _mm256_shuffle_epi8(as, _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 0, 1, 0,
                                                     1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3));
        const __m256i a23 =
            _mm256_shuffle_epi8(as, _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7, 4, 5, 4,
                                                     5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7));
        // Cd As / 128 rounded down with the alpha lanes 0; the source alpha
        // (below 256) put in the top byte afterwards, pixels in order.
        const __m256i cd = _mm256_srli_epi32(_mm256_slli_epi32(old, 8), 8);
        const __m256i scaled = _mm256_packus_epi16(
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(cd, zero), a01), 7),
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(cd, zero), a23), 7));
        const __m256i alpha = _mm256_slli_epi32(_mm256_unpacklo_epi16(zero, as), 8);
        return _mm256_or_si256(_mm256_or_si256(scaled, alpha), fba);
    }
};

// The frame writes of four pixels at unit[0 .. 3]: what each keeps of its
// old value is the frame mask's, a failed alpha test's (`failures`), or
// all of it where the pixel failed the depth test or lies past the run (a
// clear bit of `live`). Plain: no frame mask and no alpha test.
template <bool Paired, bool Plain>
__attribute__((always_inline)) inline void WriteFour(uint8_t *bytes, const uint32_t *unit, uint32_t live,
                                                     __m128i old, __m128i out, __m128i failures,
                                                     const RunConstants &k) {
    if (live == 0xF && (Plain || !k.Keeps)) {
        Store4<WORD, Paired>(bytes, unit, out);
        return;
    }
    __m128i keep = _mm_or_si128(k.Fbmsk, _mm_xor_si128(LanesOf(live), _mm_set1_epi32(-1)));
    if (!Plain && k.Ate)
        keep = _mm_or_si128(keep, _mm_and_si128(k.Failed, failures));
    const __m128i w = Select(keep, old, out);
    if (live == 0xF) {
        Store4<WORD, Paired>(bytes, unit, w);
        return;
    }
    alignas(16) uint32_t ws[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(ws), w);
    for (uint32_t left = live; left; left &= left - 1) {
        const int j = __builtin_ctz(left);
        Store<WORD>(bytes, unit[j], ws[j]);
    }
}

// The frames of eight pixels at unit[0 .. 7], read and written as two
// fours are (Load4, WriteFour): the same words, in the same order.
struct WideEight {
    template <bool Paired>
    // Word by word, as the fours: a gather of them waited longer.
    __attribute__((target("avx2"))) static inline __m256i Load(const uint8_t *m, const uint32_t *unit) {
        return WideFour::Halves(Load4<WORD, Paired>(m, unit), Load4<WORD, Paired>(m, unit + 4));
    }
    // Plain writes (no frame mask, no alpha test) of the pixels whose bits
    // are set in `live`.
    template <bool Paired>
    __attribute__((target("avx2"), always_inline)) static inline void
    Write(uint8_t *m, const uint32_t *unit, uint32_t live, __m256i old, __m256i out, const RunConstants &k) {
        Write<Paired>(m, unit, live, old, _mm256_castsi256_si128(out), _mm256_extracti128_si256(out, 1), k);
    }
    // The same with the new pixels in two fours.
    template <bool Paired>
    __attribute__((target("avx2"), always_inline)) static inline void
    Write(uint8_t *m, const uint32_t *unit, uint32_t live, __m256i old, __m128i low, __m128i high,
          const RunConstants &k) {
        // Most eights are whole: their stores in line, the rest out of it.
        if (__builtin_expect(live == 0xFF, 1)) {
            Store4<WORD, Paired>(m, unit, low);
            Store4<WORD, Paired>(m, unit + 4, high);
            return;
        }
        const __m128i zero = _mm_setzero_si128();
        if (live & 0xF)
            WriteFour<Paired, true>(m, unit, live & 0xF, _mm256_castsi256_si128(old), low, zero, k);
        if (live >> 4)
            WriteFour<Paired, true>(m, unit + 4, live >> 4, _mm256_extracti128_si256(old, 1), high, zero, k);
    }
    // DepthsTogether of eight pixels, more than four of them in the run,
    // lane for lane as its four.
    template <Storage Depth, bool Greater>
    __attribute__((target("avx2"), always_inline)) static inline uint32_t
    DepthsTogether(const uint8_t *bytes, const uint32_t *unit, const uint32_t *depth, int32_t left,
                   DepthTogether<Greater> four) {
        if constexpr (Depth == HALF) {
            return PixelKernels::DepthsTogether<Depth>(bytes, unit, depth, left, four) |
                   PixelKernels::DepthsTogether<Depth>(bytes, unit + 4, depth + 4, left - 4, four) << 4;
        } else {
            const __m256i z = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(depth));
            const __m256i words = WideFour::Halves(Load4<WORD>(bytes, unit), Load4<WORD>(bytes, unit + 4));
            uint32_t bits = PassingDepths<Depth, Greater>(words, z);
            if (left < 8)
                bits &= (1u << left) - 1;
            return bits;
        }
    }
    // The test of eight depths z against the buffer's words: bit k is set
    // where pixel k passes.
    template <Storage Depth, bool Greater>
    __attribute__((target("avx2"), always_inline)) static inline uint32_t PassingDepths(__m256i words,
                                                                                        __m256i z) {
        // The low 24 bits by shifts: a mask would be a constant rebuilt every step.
        __m256i stored = Depth == WORD24 ? _mm256_srli_epi32(_mm256_slli_epi32(words, 8), 8) : words, at = z;
        if constexpr (Depth == WORD) {
            const __m256i bias = _mm256_set1_epi32(INT32_MIN);
            stored = _mm256_xor_si256(stored, bias), at = _mm256_xor_si256(at, bias);
        }
        const __m256i greater = Greater ? _mm256_cmpgt_epi32(at, stored) : _mm256_cmpgt_epi32(stored, at);
        const uint32_t bits = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(greater)));
        return Greater ? bits : bits ^ 0xFF;
    }
    // QuadIndex::Places of eight pixels: their places into `top`, and their
    // weights packed as Plain takes them, pixels 0 to 3 in the low half and
    // 4 to 7 in the high one.
    __attribute__((target("avx2"))) static inline __m256i Places(const QuadIndex &q, const int32_t *u,
                                                                 const int32_t *v, uint32_t *top) {
        return Places(PlaceKeys(q), u, v, top);
    }
    // Places' constants in both halves, made once before a loop of eights.
    struct PlaceKeys {
        __m256i Half, MaskU, MaskV, Twice255;
        __m128i RowShift;
        __attribute__((target("avx2"), always_inline)) explicit PlaceKeys(const QuadIndex &q)
            : Half(_mm256_broadcastsi128_si256(q.Half)), MaskU(_mm256_broadcastsi128_si256(q.MaskU)),
              MaskV(_mm256_broadcastsi128_si256(q.MaskV)), Twice255(_mm256_broadcastsi128_si256(q.Twice255)),
              RowShift(q.RowShift) {}
    };
    __attribute__((target("avx2"), always_inline)) static inline __m256i
    Places(const PlaceKeys &c, const int32_t *u, const int32_t *v, uint32_t *top) {
        const __m256i u0 = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(u)), c.Half);
        const __m256i v0 = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(v)), c.Half);
        const __m256i x0 = _mm256_slli_epi32(_mm256_and_si256(_mm256_srai_epi32(u0, 16), c.MaskU), 2);
        const __m256i y0 = _mm256_sll_epi32(_mm256_and_si256(_mm256_srai_epi32(v0, 16), c.MaskV), c.RowShift);
        _mm256_store_si256(reinterpret_cast<__m256i *>(top), _mm256_add_epi32(y0, x0));
        return _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(u0, 7), c.Twice255),
                                  _mm256_and_si256(_mm256_srli_epi32(v0, 7), c.Twice255));
    }
    // A step of the plain loop (WideFour::Plain on each four) on eight
    // pixels of one colour, some of them live.
    template <bool Paired, BlendKind Blend, bool Modulate>
    __attribute__((target("avx2"), always_inline)) static inline void
    Plain(uint8_t *m, const uint32_t *unit, uint32_t live, const QuadIndex &q, const uint32_t *quads,
          const int32_t *u, const int32_t *v, __m128i colour, __m128i fba, const RunConstants &k) {
        alignas(32) uint32_t at[8];
        const __m256i both = Places(q, u, v, at);
        const __m256i old = Blend != BLEND_OFF_UNMASKED ? Load<Paired>(m, unit) : _mm256_setzero_si256();
        const __m128i low =
            WideFour::Plain<Blend, Modulate>(quads, at, _mm256_permute4x64_epi64(both, 0x44), colour, colour,
                                             _mm256_castsi256_si128(old), fba);
        const __m128i high =
            WideFour::Plain<Blend, Modulate>(quads, at + 4, _mm256_permute4x64_epi64(both, 0xEE), colour,
                                             colour, _mm256_extracti128_si256(old, 1), fba);
        Write<Paired>(m, unit, live, old, low, high, k);
    }
    // The words of a column of 16 at places `at` (below 16; `upper`: bit 3 in the sign).
    __attribute__((target("avx2"), always_inline)) static inline __m256i Look(const uint32_t *column,
                                                                              __m256i at, __m256 upper) {
        const __m256i *c = reinterpret_cast<const __m256i *>(column);
        return _mm256_castps_si256(_mm256_blendv_ps(
            _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(_mm256_load_si256(c), at)),
            _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(_mm256_load_si256(c + 1), at)), upper));
    }
    // Plain, unblended, for a texture of at most 16 texel places: each of
    // the 2 x 2 texels of the eight pixels looked up in its column of the
    // quads (RepeatQuadColumns) by permutes, no place stored and read back. Each
    // lane is worked on as Plain works on it; the unpacks keep to their
    // halves, so pixels 0, 1, 4, 5 are filtered in one vector and 2, 3, 6, 7
    // in the other, and the packing puts them back in order.
    // PlainSmall's constants in both halves, made once before a loop of
    // eights: broadcast in each step they cost an instruction apiece.
    struct SmallKeys {
        __m256i Half, MaskU, MaskV, Twice255, Colour, Fba;
        __m128i Shift;
        __attribute__((target("avx2"), always_inline))
        SmallKeys(const QuadIndex &q, __m128i colour, __m128i fba)
            : Half(_mm256_broadcastsi128_si256(q.Half)), MaskU(_mm256_broadcastsi128_si256(q.MaskU)),
              MaskV(_mm256_broadcastsi128_si256(q.MaskV)), Twice255(_mm256_broadcastsi128_si256(q.Twice255)),
              Colour(_mm256_broadcastsi128_si256(colour)), Fba(_mm256_broadcastsi128_si256(fba)),
              Shift(q.TexelRowShift) {}
        // The same from the texture's view, no QuadIndex made first.
        __attribute__((target("avx2"), always_inline))
        SmallKeys(const TextureView &tv, __m128i colour, __m128i fba)
            : Half(_mm256_set1_epi32(0x8000)), MaskU(_mm256_set1_epi32(static_cast<int>(tv.Width - 1))),
              MaskV(_mm256_set1_epi32(static_cast<int>(tv.Height - 1))), Twice255(_mm256_set1_epi32(0x1FE)),
              Colour(_mm256_broadcastsi128_si256(colour)), Fba(_mm256_broadcastsi128_si256(fba)),
              Shift(_mm_cvtsi32_si128(static_cast<int>(tv.Entry->WidthShift))) {}
    };
    template <bool Paired, bool Modulate>
    __attribute__((target("avx2"), always_inline)) static inline void
    PlainSmall(uint8_t *m, const uint32_t *unit, uint32_t live, const QuadIndex &q, const uint32_t *columns,
               const int32_t *u, const int32_t *v, __m128i colour, __m128i fba, const RunConstants &k) {
        PlainSmall<Paired, Modulate>(m, unit, live, SmallKeys(q, colour, fba), columns, u, v, k);
    }
    template <bool Paired, bool Modulate>
    __attribute__((target("avx2"), always_inline)) static inline void
    PlainSmall(uint8_t *m, const uint32_t *unit, uint32_t live, const SmallKeys &c, const uint32_t *columns,
               const int32_t *u, const int32_t *v, const RunConstants &k) {
        Write<Paired>(m, unit, live, _mm256_setzero_si256(), SmallEight<Modulate>(c, columns, u, v), k);
    }
    // PlainSmall's colours of the eight pixels, not written.
    template <bool Modulate>
    __attribute__((target("avx2"), always_inline)) static inline __m256i
    SmallEight(const SmallKeys &c, const uint32_t *columns, const int32_t *u, const int32_t *v) {
        const __m256i twice255 = c.Twice255;
        const __m256i u0 = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(u)), c.Half);
        const __m256i v0 = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(v)), c.Half);
        const __m256i at =
            _mm256_add_epi32(_mm256_sll_epi32(_mm256_and_si256(_mm256_srai_epi32(v0, 16), c.MaskV), c.Shift),
                             _mm256_and_si256(_mm256_srai_epi32(u0, 16), c.MaskU));
        // Places 8 to 15 from the upper half of a column: bit 3 to the sign.
        const __m256 upper = _mm256_castsi256_ps(_mm256_slli_epi32(at, 28));
        const __m256i tl = Look(columns, at, upper), tr = Look(columns + 16, at, upper),
                      bl = Look(columns + 32, at, upper), br = Look(columns + 48, at, upper);
        const __m256i both = _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(u0, 7), twice255),
                                                _mm256_and_si256(_mm256_srli_epi32(v0, 7), twice255));
        // Each pixel's weights in the four lanes of its quarter: pixels 0, 1
        // (4, 5) and 2, 3 (6, 7).
        const __m256i wu01 =
            _mm256_shuffle_epi8(both, _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 0, 1,
                                                       0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3));
        const __m256i wu23 =
            _mm256_shuffle_epi8(both, _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7, 4, 5,
                                                       4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7));
        const __m256i wv01 = _mm256_shuffle_epi8(
            both, _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 10, 11, 10, 11, 10, 11, 10, 11, 8, 9, 8, 9, 8, 9,
                                   8, 9, 10, 11, 10, 11, 10, 11, 10, 11));
        const __m256i wv23 = _mm256_shuffle_epi8(
            both, _mm256_setr_epi8(12, 13, 12, 13, 12, 13, 12, 13, 14, 15, 14, 15, 14, 15, 14, 15, 12, 13, 12,
                                   13, 12, 13, 12, 13, 14, 15, 14, 15, 14, 15, 14, 15));
        const __m256i zero = _mm256_setzero_si256();
        const __m256i t01 = WideFour::Towards(
            WideFour::Towards(_mm256_unpacklo_epi8(tl, zero), _mm256_unpacklo_epi8(tr, zero), wu01),
            WideFour::Towards(_mm256_unpacklo_epi8(bl, zero), _mm256_unpacklo_epi8(br, zero), wu01), wv01);
        const __m256i t23 = WideFour::Towards(
            WideFour::Towards(_mm256_unpackhi_epi8(tl, zero), _mm256_unpackhi_epi8(tr, zero), wu23),
            WideFour::Towards(_mm256_unpackhi_epi8(bl, zero), _mm256_unpackhi_epi8(br, zero), wu23), wv23);
        const __m256i max = _mm256_set1_epi16(255), colour = c.Colour;
        const __m256i cs01 =
            Modulate ? _mm256_min_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(t01, colour), 7), max) : t01;
        const __m256i cs23 =
            Modulate ? _mm256_min_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(t23, colour), 7), max) : t23;
        return _mm256_or_si256(_mm256_packus_epi16(cs01, cs23), c.Fba);
    }
    // A step of the detail pass (WideFour::ScaledEight) on eight pixels,
    // some of them live, whose texels' alphas are `words`.
    template <bool Paired, bool Neutral>
    __attribute__((target("avx2"), always_inline)) static inline void
    Scaled(uint8_t *m, const uint32_t *unit, uint32_t live, const QuadIndex &q, __m256i words,
           const int32_t *u, const int32_t *v, __m128i flatAlpha, __m256i fba, const RunConstants &k) {
        const __m256i old = Load<Paired>(m, unit);
        Write<Paired>(m, unit, live, old, WideFour::ScaledEight<Neutral>(q, words, u, v, flatAlpha, old, fba),
                      k);
    }
    // Plain's steps on a shaded run whose colours are listed (a colour for
    // each pixel, no span to step along; the arrays hold them past the run
    // too), depths tested before, from pixel 0 while more than four are
    // left; returns where they stopped. As Steps: each four is made and
    // written as by the loop of fours.
    template <bool Paired, BlendKind Blend>
    __attribute__((target("avx2"))) static int32_t
    ShadedSteps(uint8_t *m, const uint32_t *frameUnit, uint64_t passed, int32_t n, const QuadIndex &q,
                const uint32_t *quads, const int32_t *u, const int32_t *v, const uint32_t *colours,
                const RunConstants &k) {
        // Made before the loop: stores into local memory could alias the originals.
        const PlaceKeys keys(q);
        const __m128i fba = k.Fba;
        int32_t i = 0;
        for (; n - i > 4; i += 8) {
            const uint32_t live = static_cast<uint32_t>(passed >> i) & 0xFF;
            if (!live)
                continue;
            alignas(32) uint32_t at[8];
            const __m256i both = Places(keys, u + i, v + i, at);
            const __m256i old =
                Blend != BLEND_OFF_UNMASKED ? Load<Paired>(m, frameUnit + i) : _mm256_setzero_si256();
            const __m128i low = WideFour::Plain<Blend, true>(quads, at, _mm256_permute4x64_epi64(both, 0x44),
                                                             Unpack2(colours + i), Unpack2(colours + i + 2),
                                                             _mm256_castsi256_si128(old), fba);
            const __m128i high = WideFour::Plain<Blend, true>(
                quads, at + 4, _mm256_permute4x64_epi64(both, 0xEE), Unpack2(colours + i + 4),
                Unpack2(colours + i + 6), _mm256_extracti128_si256(old, 1), fba);
            Write<Paired>(m, frameUnit + i, live, old, low, high, k);
        }
        return i;
    }
    // PlainSmall's eights of an unmasked unblended run of at least eight
    // pixels with each eight's depths (listed, no pixel's depth another's
    // colour) tested and written as its colours are made: one pass. The
    // last pixels are drawn by the eight that ends with the run, which
    // draws some again as the first time (see WideDepths::Eights; the
    // frame is only written).
    template <Storage Depth, bool Greater, bool Neutral>
    __attribute__((target("avx2"))) static void TestedSteps(uint8_t *m, const RunPixels &px, int32_t n,
                                                            const TextureView &tv, const uint32_t *columns,
                                                            const RunConstants &k) {
        // Made before the loop: stores into local memory could alias the originals.
        const uint32_t *frameUnit = px.FrameUnit, *depthUnit = px.DepthUnit, *depths = px.Depth;
        const int32_t *u = px.U, *v = px.V;
        const SmallKeys keys(tv, Unpack2(px.Flat), k.Fba);
        for (int32_t i = 0;;) {
            const __m256i z = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(depths + i));
            const uint32_t live = WideDepths::Eight<Depth, true, true, Greater, false>(m, depthUnit + i, z);
            if (live)
                PlainSmall<false, !Neutral>(m, frameUnit + i, live, keys, columns, u + i, v + i, k);
            if (i + 8 >= n)
                break;
            i = std::min(i + 8, n - 8);
        }
    }
    // The steps of a run of one colour (Scaled for the detail pass, else
    // Plain) on each eight pixels with some of them live, from pixel 0 while
    // more than four are left; returns where they stopped. Each pixel's frame
    // is read once and written once, as by the fours, and no pixel's depth is
    // another's colour (DepthTogether) nor its frame (a run's units are its
    // own), so the order of reads and writes changes nothing.
    template <Storage Depth, bool Paired, BlendKind Blend, bool Neutral, bool Small, class Test>
    __attribute__((target("avx2"))) static int32_t
    Steps(uint8_t *m, const uint32_t *frameUnit, const uint32_t *depthUnit, const uint32_t *depths,
          uint64_t passed, int32_t n, Test test, const QuadIndex &q, const uint32_t *quads,
          const uint32_t *alphaQuads, const int32_t *u, const int32_t *v, __m128i flat, __m128i flatAlpha,
          const RunConstants &k) {
        // Copies: stores into local memory could alias the originals and
        // have them read again every step.
        const QuadIndex index = q;
        const __m128i fba = k.Fba;
        const SmallKeys keys(index, flat, fba);
        int32_t i = 0;
        // The detail pass gathers the alphas of each eight a step ahead: the
        // gather takes long to come in, and the step before hides it.
        __m256i words = _mm256_setzero_si256();
        if constexpr (Blend == BLEND_SCALED)
            words = WideFour::AlphaWordsOfEight(index, alphaQuads, u, v);
        for (; n - i > 4; i += 8) {
            const __m256i theseWords = words;
            if constexpr (Blend == BLEND_SCALED)
                if (n - i > 12)
                    words = WideFour::AlphaWordsOfEight(index, alphaQuads, u + i + 8, v + i + 8);
            uint32_t live;
            if constexpr (std::is_same_v<Test, DepthApart>)
                live = static_cast<uint32_t>(passed >> i) & 0xFF;
            else
                live = DepthsTogether<Depth>(m, depthUnit + i, depths + i, n - i, test);
            if (!live)
                continue;
            if constexpr (!Paired) {
                // The pixels past the run are copies of its last and come out
                // as it does: where all of the run's are live, they are
                // written with it, in one go.
                const uint32_t past = 0xFFu << std::min(n - i, 8) & 0xFF;
                if ((live | past) == 0xFF)
                    live = 0xFF;
            }
            if constexpr (Blend == BLEND_SCALED)
                Scaled<Paired, Neutral>(m, frameUnit + i, live, index, theseWords, u + i, v + i, flatAlpha,
                                        keys.Fba, k);
            else if constexpr (Small && Blend == BLEND_OFF_UNMASKED)
                PlainSmall<Paired, !Neutral>(m, frameUnit + i, live, keys, quads, u + i, v + i, k);
            else
                Plain<Paired, Blend, !Neutral>(m, frameUnit + i, live, index, quads, u + i, v + i, flat, fba,
                                               k);
        }
        return i;
    }
};

// Asks for a run's lines of frame and depth (a line holds at least eight
// pixels of a row) before its texels and depths are worked out: all of them
// on their way at once, they come in the time one would. Lines asked for
// rows ahead may be gone again when the cache is shared with busy work.
template <Storage Depth>
__attribute__((always_inline)) inline void AskForLines(const uint8_t *bytes, const RunPixels &px, int32_t n,
                                                       bool depth) {
    constexpr size_t depthBytes = Depth == HALF ? 2 : 4;
    const char *at = reinterpret_cast<const char *>(bytes);
    for (int32_t i = 0; i < n; i += 8)
        _mm_prefetch(at + size_t(px.FrameUnit[i]) * 4, _MM_HINT_T0);
    _mm_prefetch(at + size_t(px.FrameUnit[n - 1]) * 4, _MM_HINT_T0);
    if (!depth)
        return;
    for (int32_t i = 0; i < n; i += 8)
        _mm_prefetch(at + size_t(px.DepthUnit[i]) * depthBytes, _MM_HINT_T0);
    _mm_prefetch(at + size_t(px.DepthUnit[n - 1]) * depthBytes, _MM_HINT_T0);
}

// Calls `body` with whether the depth test is "greater" and whether the
// colour is neutral as types, so that each of the four is a loop of its own.
template <class Body>
__attribute__((always_inline)) inline void ByTestAndNeutral(bool greater, bool neutral, Body &&body) {
    const std::true_type yes;
    const std::false_type no;
    if (greater)
        neutral ? body(yes, yes) : body(yes, no);
    else
        neutral ? body(no, yes) : body(no, no);
}

// The filter, the shading and the blending are constants of each
// instance: the loop carries no choice the primitive has made. The run's
// arrays hold three pixels past its end (copies of its last).
// A detail pass of one colour over a repeating texture whose quads are
// made, its depths tested as its colours are worked out, eight pixels a
// step and the last four or fewer by a four.
template <Storage Depth, bool Greater, bool Neutral>
__attribute__((target("avx2"), noinline, flatten)) void
ScaledTogetherRun(uint8_t *bytes, const RunPixels &px, int32_t n, const TextureView &tv,
                  const uint32_t *quads, const uint32_t *alphaQuads, const RunConstants &k) {
    const QuadIndex quadIndex{TexelFetch(tv)};
    const __m128i flat = Unpack2(px.Flat), zero = _mm_setzero_si128();
    const __m128i flatAlpha = _mm_set1_epi16(static_cast<int16_t>(px.Flat[0] >> 24));
    const uint32_t *frameUnit = px.FrameUnit, *depthUnit = px.DepthUnit, *depths = px.Depth;
    const int32_t *u = px.U, *v = px.V;
    const DepthTogether<Greater> test;
    int32_t i = 0;
    if (n > 4)
        i = WideEight::Steps<Depth, false, BLEND_SCALED, Neutral, false>(
            bytes, frameUnit, depthUnit, depths, 0, n, test, quadIndex, quads, alphaQuads, u, v, flat,
            flatAlpha, k);
    for (; i < n; i += 4) {
        const uint32_t live = DepthsTogether<Depth>(bytes, depthUnit + i, depths + i, n - i, test);
        if (!live)
            continue;
        const __m128i old = Load4<WORD>(bytes, frameUnit + i);
        WriteFour<false, true>(
            bytes, frameUnit + i, live, old,
            WideFour::Scaled<Neutral>(quadIndex, alphaQuads, u + i, v + i, flatAlpha, old, k.Fba), zero, k);
    }
}

// The entry of a repeating, decoded texture whose quads are made; null
// elsewhere, and where they are not made yet (the rest of a run's set-up
// makes them, and the next run finds them).
[[gnu::always_inline]] static inline const TextureCacheEntry *MadeQuadsOf(const TextureView &tv) {
    if (!TexelFetch::RepeatsOf(tv) || !TexelFetch::DecodedOf(tv))
        return nullptr;
    const TextureCacheEntry &e = *tv.Entry;
    return e.QuadsValid && e.Quads ? &e : nullptr;
}

// The runs that take a loop of eights of their own, tried before the rest
// of a run's set-up, none of which they need: a small repeating texture
// whose depths are tested and written with the colours, and a detail pass
// (ScaledTogetherRun). False where the run is neither.
template <Storage Depth, BlendKind Blend>
__attribute__((target("avx2"), always_inline)) inline bool
EightsRun(const FastSpan &f, const DrawSetup &d, int32_t n, const RunPixels &px, uint8_t *bytes) {
    const RunConstants &k = *f.K;
    const TextureView &tv = d.Tex;
    if constexpr (Blend == BLEND_OFF_UNMASKED) {
        if (!(k.TestedEights && px.Depth && !px.Paired && n >= 8 && TexelFetch::RepeatsOf(tv) &&
              TexelFetch::DecodedOf(tv)))
            return false;
        // Quads not made yet are made by the rest of the set-up (the next
        // run comes here): no call is made but the loop's, and no register
        // saved for one. (The columns are made with the quads.)
        const TextureCacheEntry &e = *tv.Entry;
        if (!e.QuadsValid || !e.Quads)
            return false;
        const uint32_t *columns = RepeatQuadColumns(e);
        if (!columns)
            return false;
        auto tested = [&](auto greater, auto neutral) __attribute__((always_inline)) {
            WideEight::TestedSteps<Depth, decltype(greater)::value, decltype(neutral)::value>(bytes, px, n,
                                                                                              tv, columns, k);
        };
        ByTestAndNeutral(f.Ztst == 3, px.Flat[0] == 0x80808080u, tested);
        return true;
    } else {
        if (!(k.ScaledTogether && px.Depth && !px.Paired))
            return false;
        // As above: alphas not made yet are made by the rest.
        const TextureCacheEntry *e = MadeQuadsOf(tv);
        if (!e || !e->AlphaQuadsValid)
            return false;
        const uint32_t *quads = e->Quads.get(), *alphaQuads = e->AlphaQuads.get();
        auto scaled = [&](auto greater, auto neutral) __attribute__((always_inline)) {
            ScaledTogetherRun<Depth, decltype(greater)::value, decltype(neutral)::value>(
                bytes, px, n, tv, quads, alphaQuads, k);
        };
        ByTestAndNeutral(f.Ztst == 3, px.Flat[0] >> 24 == 0x80, scaled);
        return true;
    }
}

// The arrays of a run of both passes, in one block: the loops reach all of
// them from one address.
struct TwoPassArrays {
    // Runs of both passes' loop together are up to twice as long.
    static constexpr int32_t kSize = 2 * kRun + 8;
    alignas(32) int32_t U1[kSize], V1[kSize], U2[kSize], V2[kSize];
    alignas(32) uint32_t Unit[kSize], Dest[kSize], Depth[kSize], Colour[kSize];
};

// A model's first pass (unblended over a small repeating texture, its
// depths tested and written, as TestedSteps draws it) and its detail pass
// (as ScaledTogetherRun) on the same run, eight pixels at a time (every
// array holds copies of the last pixel up to the eighth): the first pass's
// colours go into the detail's blend as they are made, the frame read only
// where the first pass left a pixel as it was.
// The two come out as one after the other: a pixel is no other's (the
// run's units are its own, no depth another's colour) and what is sampled
// is not drawn into. The last eight ends with the run; the pixels it
// shares with the eight before are not drawn again, which the first pass
// alone may do but the detail's blend may not.
template <Storage Depth, bool Greater1, bool Neutral1, bool Greater2, bool Neutral2>
__attribute__((target("avx2"), noinline, flatten)) void
TestedThenScaledRun(uint8_t *bytes, const TwoPassArrays &a, const uint32_t *flat, int32_t n,
                    const TextureView &tv1, const uint32_t *columns, const RunConstants &k1,
                    const TextureView &tv2, const uint32_t *alphaQuads, const RunConstants &k2) {
    const uint32_t *frameUnit = a.Unit, *depthUnit = a.Dest, *depths = a.Depth;
    const int32_t *u1 = a.U1, *v1 = a.V1, *u2 = a.U2, *v2 = a.V2;
    const WideEight::SmallKeys keys(tv1, Unpack2(flat), k1.Fba);
    const QuadIndex quadIndex{TexelFetch(tv2)};
    const __m128i flatAlpha = _mm_set1_epi16(static_cast<int16_t>(flat[0] >> 24));
    const __m256i fba = _mm256_broadcastsi128_si256(k2.Fba),
                  bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    auto lanes = [&](uint32_t live) __attribute__((target("avx2"), always_inline)) {
        return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(live)), bits), bits);
    };
    // The detail's texels' words loaded an eight ahead, as its own loop
    // gathers them.
    __m256i words = WideFour::AlphaWordsOfEightByLoads(quadIndex, alphaQuads, u2, v2);
    // The eight at i, its lanes `fresh` drawn (the others were drawn by the
    // eight before, or lie past the run), the next one's words loaded
    // (at `next`) unless it is the last.
    auto eight = [&](int32_t i, uint32_t fresh, int32_t next, bool more)
        __attribute__((target("avx2"), always_inline)) {
        const __m256i these = words;
        if (more)
            words = WideFour::AlphaWordsOfEightByLoads(quadIndex, alphaQuads, u2 + next, v2 + next);
        const __m256i z = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(depths + i));
        __m256i now;
        const uint32_t live1 =
            WideDepths::Eight<Depth, true, true, Greater1, false>(bytes, depthUnit + i, z, &now) & fresh;
        // The detail's test against the depths the first pass left, as its
        // own loop makes it (WideEight::DepthsTogether).
        const uint32_t live2 = WideEight::PassingDepths<Depth, Greater2>(now, z) & fresh;
        if (live1 | live2) {
            __m256i frame = WideEight::SmallEight<!Neutral1>(keys, columns, u1 + i, v1 + i);
            if (live1 != 0xFF)
                frame = _mm256_blendv_epi8(WideEight::Load<false>(bytes, frameUnit + i), frame, lanes(live1));
            __m256i out = frame;
            if (live2) {
                const __m256i scaled =
                    WideFour::ScaledEight<Neutral2>(quadIndex, these, u2 + i, v2 + i, flatAlpha, frame, fba);
                out = live2 == 0xFF ? scaled : _mm256_blendv_epi8(frame, scaled, lanes(live2));
            }
            WideEight::Write<false>(bytes, frameUnit + i, live1 | live2, frame, out, k2);
        }
    };
    // Whole eights while more follow; the last ends with the run. A run of
    // fewer than eight is drawn by one eight whose lanes past it hold
    // copies of its last pixel: they test and write its depth as it does,
    // and write no colour.
    int32_t i = 0;
    for (; i + 8 < n; i += 8)
        eight(i, 0xFFu, std::min(i + 8, n - 8), true);
    const int32_t last = n >= 8 ? n - 8 : 0;
    eight(last, n >= 8 ? (0xFFu << (i - last)) & 0xFFu : (1u << n) - 1, 0, false);
}

// What TestedThenScaledRun reads of the textures: the first's columns of
// quads and the detail's table of alphas. Found where both passes take
// their loops of eights; once found, they stay (drawing changes no texel).
struct TwoPassTables {
    const uint32_t *Columns = nullptr, *AlphaQuads = nullptr;
};
static __attribute__((target("avx2"))) bool TwoPassTablesOf(const FastSpan &f1, const DrawSetup &d1,
                                                            const FastSpan &f2, const DrawSetup &d2,
                                                            TwoPassTables &t) {
    const RunConstants &k1 = *f1.K, &k2 = *f2.K;
    if (!(k1.TestedEights && k2.ScaledTogether))
        return false;
    const TextureCacheEntry *e1 = MadeQuadsOf(d1.Tex), *e2 = MadeQuadsOf(d2.Tex);
    if (!e1 || !e2 || !e2->AlphaQuadsValid)
        return false;
    t.Columns = RepeatQuadColumns(*e1), t.AlphaQuads = e2->AlphaQuads.get();
    return t.Columns != nullptr;
}

// TestedThenScaledRun over a run, with the textures' tables
// (TwoPassTablesOf: where the first pass's runs and the detail pass's take
// their loops of eights, as EightsRun would for runs of eight pixels or
// more).
template <Storage Depth>
__attribute__((target("avx2"))) void
DrawTwoPassEights(const FastSpan &f1, const DrawSetup &d1, const FastSpan &f2, const DrawSetup &d2, int32_t n,
                  const RunPixels &px, const TwoPassArrays &a, uint8_t *bytes, const TwoPassTables &t) {
    const RunConstants &k1 = *f1.K, &k2 = *f2.K;
    const TextureView &tv1 = d1.Tex, &tv2 = d2.Tex;
    const uint32_t *columns = t.Columns, *alphaQuads = t.AlphaQuads;
    auto both = [&](auto greater1, auto neutral1) __attribute__((always_inline)) {
        ByTestAndNeutral(f2.Ztst == 3, px.Flat[0] >> 24 == 0x80, [&](auto greater2, auto neutral2) {
            TestedThenScaledRun<Depth, decltype(greater1)::value, decltype(neutral1)::value,
                                decltype(greater2)::value, decltype(neutral2)::value>(
                bytes, a, px.Flat, n, tv1, columns, k1, tv2, alphaQuads, k2);
        });
    };
    ByTestAndNeutral(f1.Ztst == 3, px.Flat[0] == 0x80808080u, both);
}

// A shaded, unblended run over a repeating texture whose quads are made,
// its colours listed: its depths tested (and written) first, then eight
// pixels a step and the last four or fewer by a four, as FastRunOf draws it.
template <Storage Depth, bool Paired, BlendKind Blend>
__attribute__((target("avx2"), noinline, flatten)) void
ShadedRun(const FastSpan &f, int32_t n, const RunPixels &px, uint8_t *bytes, const TextureView &tv,
          const uint32_t *quads) {
    const RunConstants &k = *f.K;
    const uint64_t passed = DepthPassesWide<Depth>(bytes, px, n, f.DepthRead, f.Ztst, f.DepthWrite);
    const QuadIndex quadIndex{TexelFetch(tv)};
    const __m128i zero = _mm_setzero_si128();
    const uint32_t *frameUnit = px.FrameUnit, *colours = px.Colour;
    const int32_t *u = px.U, *v = px.V;
    int32_t i = 0;
    if (n > 4)
        i = WideEight::ShadedSteps<Paired, Blend>(bytes, frameUnit, passed, n, quadIndex, quads, u, v,
                                                  colours, k);
    for (; i < n; i += 4) {
        const uint32_t live = static_cast<uint32_t>(passed >> i) & 0xF;
        if (!live)
            continue;
        alignas(16) uint32_t at[4];
        __m128i fu, fv;
        quadIndex.Places(u + i, v + i, at, fu, fv);
        const __m128i old = Blend != BLEND_OFF_UNMASKED ? Load4<WORD, Paired>(bytes, frameUnit + i) : zero;
        const __m128i out = WideFour::Plain<Blend, true>(quads, at, fu, fv, Unpack2(colours + i),
                                                         Unpack2(colours + i + 2), old, k.Fba);
        WriteFour<Paired, true>(bytes, frameUnit + i, live, old, out, zero, k);
    }
}

// ShadedRun where it draws the run as the rest would (the plain loop with
// depths tested apart, no span to step the colours along); false elsewhere.
template <Storage Depth, BlendKind Blend>
__attribute__((target("avx2"), always_inline)) inline bool
ShadedEightsRun(const FastSpan &f, const DrawSetup &d, int32_t n, const RunPixels &px, uint8_t *bytes) {
    const RunConstants &k = *f.K;
    const TextureView &tv = d.Tex;
    if (px.Shade || !k.Modulated || k.Keeps || f.DepthAfterAlpha)
        return false;
    const TextureCacheEntry *e = MadeQuadsOf(tv);
    // Depths tested with the colours (FastRunOf's `together`) are not for here.
    if (!e ||
        (f.Apart && px.Depth && !px.Paired && f.DepthRead && !f.DepthWrite && (f.Ztst == 2 || f.Ztst == 3)))
        return false;
    if (px.Paired)
        ShadedRun<Depth, true, Blend>(f, n, px, bytes, tv, e->Quads.get());
    else
        ShadedRun<Depth, false, Blend>(f, n, px, bytes, tv, e->Quads.get());
    return true;
}

// The filter, the shading and the blending are constants of each
// instance: the loop carries no choice the primitive has made. The run's
// arrays hold three pixels past its end (copies of its last). Unless Ask,
// its lines are asked for (AskForLines) already.
template <Storage Depth, bool Linear, bool Gouraud, BlendKind Blend, bool Wide, bool Ask = true>
__attribute__((always_inline)) inline void FastRunOf(const FastSpan &f, const DrawSetup &d, int32_t n,
                                                     const RunPixels &px, uint8_t *bytes) {
    const int32_t *u = px.U, *v = px.V;
    const uint32_t *frameUnit = px.FrameUnit;
    if (Ask && !px.Asked)
        AskForLines<Depth>(bytes, px, n, f.DepthRead || f.DepthWrite);
    const RunConstants &k = *f.K;
    const TexelFetch fetch(d.Tex);
    const uint32_t *texels = fetch.Texels;
    const uint32_t mu = fetch.MaskU, mv = fetch.MaskV, shift = fetch.Shift;
    const bool repeat = fetch.Repeat;
    const __m128i zero = _mm_setzero_si128(), max = _mm_set1_epi16(255);
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const uint32_t *colours = px.Colour;
    // Nearest and repeating: the texel of each pixel.
    alignas(16) uint32_t nearest[kRun + 4];
    if (!Linear && repeat) {
        const __m128i maskU = _mm_set1_epi32(static_cast<int>(mu)),
                      maskV = _mm_set1_epi32(static_cast<int>(mv));
        const __m128i rowShift = _mm_cvtsi32_si128(static_cast<int>(shift));
        for (int32_t i = 0; i < n; i += 4) {
            const __m128i x = _mm_and_si128(
                _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(u + i)), 16), maskU);
            const __m128i y = _mm_and_si128(
                _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(v + i)), 16), maskV);
            _mm_store_si128(reinterpret_cast<__m128i *>(nearest + i),
                            _mm_add_epi32(_mm_sll_epi32(y, rowShift), x));
        }
        if (!fetch.Decoded)
            for (int32_t i = 0; i < n; ++i)
                EnsureTexel(fetch.E, nearest[i] & mu, nearest[i] >> shift);
    }
    // Nearest and clamping: the texels of the whole run are read before any
    // of its pixels is written, as with the other filters and the general
    // path, so a texture that is the frame itself reads the frame as it was.
    alignas(16) uint32_t clamped[kRun + 4];
    if (!Linear && !repeat) {
        for (int32_t i = 0; i < n; ++i)
            clamped[i] = fetch.At(fetch.WrapU(u[i] >> 16), fetch.WrapV(v[i] >> 16));
        for (int32_t i = n; i < ((n + 3) & ~3); ++i)
            clamped[i] = 0;
    }
    BilinearRun bilinear;
    const uint32_t *quads = Linear && repeat && fetch.Decoded ? RepeatQuads(fetch.E) : nullptr;
    const QuadIndex quadIndex(fetch);
    // The quads of a small texture as columns, for the eights.
    const uint32_t *columns = Wide && quads ? RepeatQuadColumns(fetch.E) : nullptr;
    // A detail pass of one colour takes only the texels' alphas.
    const uint32_t *alphaQuads =
        Blend == BLEND_SCALED && !Gouraud && quads ? RepeatAlphaQuads(fetch.E) : nullptr;
    if (Linear && !quads)
        Wide ? bilinear.PrepareWide(u, v, n, fetch, d) : bilinear.Prepare(u, v, n, fetch, d);
    // Depth first, over the whole run (written later where it waits for the
    // alpha test).
    const bool depthAfter = f.DepthAfterAlpha;
    // (An alpha test keeps, so also waits for no depth.)
    const bool plain = Linear && quads && k.Modulated && !k.Keeps && (Blend < BLEND_USUAL || k.ByAlpha);
    // Plain, with listed depths tested GEQUAL or GREATER but not written
    // (a detail pass), and no pixel's depth another's colour: each four
    // pixels' depths are tested as their colours are worked out, in one
    // pass. (Tests that write depth cost more so: registers run short.)
    const bool together = plain && f.Apart && px.Depth && !px.Paired && f.DepthRead && !f.DepthWrite &&
                          (f.Ztst == 2 || f.Ztst == 3);
    const uint64_t passed =
        together ? 0
        : Wide   ? DepthPassesWide<Depth>(bytes, px, n, f.DepthRead, f.Ztst, f.DepthWrite && !depthAfter)
                 : DepthPasses<Depth>(bytes, px, n, f.DepthRead, f.Ztst, f.DepthWrite && !depthAfter);
    uint64_t alphaPassed = 0;
    // The filtered texels of pixels i to i + 3, two a vector, with their
    // weights along u and v.
    const uint64_t irregular = bilinear.Irregular;
    const uint32_t *below = texels + (size_t(1) << shift); // the texels one row down
    // Plain: the 2 x 2 texel table at hand.
    auto texelsOf = [&](auto plain, int32_t i, const __m128i *wu, const __m128i *wv, __m128i &t01,
                        __m128i &t23) __attribute__((always_inline)) {
        if (Linear) {
            auto filter = [&](__m128i row0, __m128i row1, int32_t k) __attribute__((always_inline)) {
                return Filter(_mm_unpacklo_epi8(row0, zero), _mm_unpackhi_epi8(row0, zero),
                              _mm_unpacklo_epi8(row1, zero), _mm_unpackhi_epi8(row1, zero), wu[k], wv[k]);
            };
            if (decltype(plain)::value || quads) {
                alignas(16) uint32_t at[4];
                __m128i qu[2], qv[2];
                quadIndex.Four(u + i, v + i, at, qu, qv);
                auto two = [&](int32_t j) __attribute__((always_inline)) {
                    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(quads + at[j]));
                    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(quads + at[j + 1]));
                    const __m128i row0 = _mm_unpacklo_epi32(a, b), row1 = _mm_unpackhi_epi32(a, b);
                    return Filter(_mm_unpacklo_epi8(row0, zero), _mm_unpackhi_epi8(row0, zero),
                                  _mm_unpacklo_epi8(row1, zero), _mm_unpackhi_epi8(row1, zero), qu[j / 2],
                                  qv[j / 2]);
                };
                if constexpr (Wide) {
                    const __m128i q0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(quads + at[0]));
                    const __m128i q1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(quads + at[1]));
                    const __m128i q2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(quads + at[2]));
                    const __m128i q3 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(quads + at[3]));
                    WideFour::Filter(_mm_unpacklo_epi32(q0, q1), _mm_unpackhi_epi32(q0, q1),
                                     _mm_unpacklo_epi32(q2, q3), _mm_unpackhi_epi32(q2, q3), qu[0], qu[1],
                                     qv[0], qv[1], t01, t23);
                    return;
                }
                t01 = two(0), t23 = two(2);
                return;
            }
            const uint32_t *top = bilinear.Top;
            if (!((irregular >> i) & 0xF)) {
                if constexpr (Wide) {
                    WideFour::Filter(BilinearRun::Row(texels, top, i), BilinearRun::Row(below, top, i),
                                     BilinearRun::Row(texels, top, i + 2),
                                     BilinearRun::Row(below, top, i + 2), wu[0], wu[1], wv[0], wv[1], t01,
                                     t23);
                    return;
                }
                t01 = filter(BilinearRun::Row(texels, top, i), BilinearRun::Row(below, top, i), 0);
                t23 = filter(BilinearRun::Row(texels, top, i + 2), BilinearRun::Row(below, top, i + 2), 1);
                return;
            }
            for (int32_t k = 0; k < 2; ++k) {
                const __m128i row0 = bilinear.Row(texels, top, bilinear.TopRight, i + 2 * k, mu);
                const __m128i row1 =
                    bilinear.Row(texels, bilinear.Bottom, bilinear.BottomRight, i + 2 * k, mu);
                (k ? t23 : t01) = filter(row0, row1, k);
            }
            return;
        }
        if (repeat) {
            t01 = TexelPair(texels[nearest[i]], texels[nearest[i + 1]]);
            t23 = TexelPair(texels[nearest[i + 2]], texels[nearest[i + 3]]);
            return;
        }
        t01 = TexelPair(clamped[i], clamped[i + 1]), t23 = TexelPair(clamped[i + 2], clamped[i + 3]);
    };
    // The texture function on the colours of pixels i and i + 1.
    const __m128i flat = Unpack2(px.Flat);
    const __m128i flatAlpha = _mm_set1_epi16(static_cast<int16_t>(px.Flat[0] >> 24));
    // Modulating by 0x80 (t 128 / 128) leaves a texel as it is: models draw
    // in that colour.
    const bool neutral = !Gouraud && px.Flat[0] == 0x80808080u,
               neutralAlpha = !Gouraud && px.Flat[0] >> 24 == 0x80;
    // Modulated with the texture's alpha (the common case) where `modulated`.
    auto sourceOf = [&](auto modulated, __m128i t, __m128i two) __attribute__((always_inline)) {
        if (!decltype(modulated)::value && k.Decal)
            return k.Tcc ? t : Select(alphaLanes, two, t);
        const __m128i product = _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(t, two), 7), max);
        return decltype(modulated)::value || k.Tcc ? product : Select(alphaLanes, two, product);
    };
    // Blending against the frame, colour lanes only: they are clamped by
    // the packing that follows, and the alpha written is the source's.
    // Where `byAlpha`, C is the source alpha, without PABE, clamped.
    auto blend = [&](auto byAlpha, __m128i cs, __m128i cd) __attribute__((always_inline)) {
        constexpr bool plain = decltype(byAlpha)::value;
        __m128i out = cs;
        if constexpr (Blend >= BLEND_USUAL) {
            const __m128i c8 = plain || k.C == 0 ? _mm_slli_epi16(AlphaOf(cs), 3)
                                                 : (k.C == 1 ? _mm_slli_epi16(AlphaOf(cd), 3) : k.Fix8);
            // (Cs - Cd) C + Cd, the usual blend, without choosing inputs.
            const __m128i diff = Blend == BLEND_USUAL    ? _mm_sub_epi16(cs, cd)
                                 : Blend == BLEND_SCALED ? cd
                                                         : _mm_sub_epi16(k.A(cs, cd), k.B(cs, cd));
            // (A - B) C / 128 rounded down: A - B and C are below 256 in
            // size, so 64 (A - B) and 8 C fit in 16 bits and the high half
            // of their product is it.
            const __m128i product = _mm_mulhi_epi16(_mm_slli_epi16(diff, 6), c8);
            const __m128i blended = Blend == BLEND_USUAL    ? _mm_add_epi16(product, cd)
                                    : Blend == BLEND_SCALED ? product
                                                            : _mm_add_epi16(product, k.D(cs, cd));
            out = !plain && k.Pabe ? Select(_mm_cmpgt_epi16(AlphaOf(cs), _mm_set1_epi16(0x7F)), blended, cs)
                                   : blended;
            if (!plain && !k.Clamp)
                out = _mm_and_si128(out, max);
        }
        return out;
    };
    const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF), alphaOf128 = _mm_set1_epi32(INT32_MIN);
    // Gouraud colours of the span (16.16 per channel) from the run's first
    // pixel: the even pixels' and the odd ones'.
    const Span *sp = px.Shade;
    __m128i even = zero, odd = zero, step2 = zero;
    if (Gouraud && sp) {
        even = _mm_set_epi32(sp->A + sp->dA * px.First, sp->B + sp->dB * px.First, sp->G + sp->dG * px.First,
                             sp->R + sp->dR * px.First);
        const __m128i step = _mm_set_epi32(sp->dA, sp->dB, sp->dG, sp->dR);
        odd = _mm_add_epi32(even, step), step2 = _mm_add_epi32(step, step);
    }
    const __m128i step4 = _mm_add_epi32(step2, step2);
    // Held here: stores into local memory could alias the run's pixels.
    const uint32_t *depthUnit = px.DepthUnit, *depths = px.Depth;
    // Plain: texels from the 2 x 2 table modulated with their alpha, no
    // alpha test, no frame mask, blended (if at all) by the source alpha.
    // Neutral: plain and flat in the colour 0x80 (the detail pass: its
    // alpha), which modulates nothing.
    auto pixels = [&](auto paired, auto plain, auto depth, auto neutral) __attribute__((always_inline)) {
        constexpr bool Paired = decltype(paired)::value, Plain = decltype(plain)::value,
                       Neutral = decltype(neutral)::value;
        const __m128i *wu = bilinear.WeightU, *wv = bilinear.WeightV;
        int32_t start = 0;
        if constexpr (Wide && Plain && Blend != BLEND_OTHER && !Gouraud)
            // Eight pixels a step while more than four are left (the arrays
            // hold three past the run, so eight are there to read); the last
            // four or fewer as below.
            if (n > 4) {
                // Small: `columns` takes the place of the quads.
                if (Blend == BLEND_OFF_UNMASKED && columns)
                    start = WideEight::Steps<Depth, Paired, Blend, Neutral, true>(
                        bytes, frameUnit, depthUnit, depths, passed, n, depth, quadIndex, columns, alphaQuads,
                        u, v, flat, flatAlpha, k);
                else
                    start = WideEight::Steps<Depth, Paired, Blend, Neutral, false>(
                        bytes, frameUnit, depthUnit, depths, passed, n, depth, quadIndex, quads, alphaQuads,
                        u, v, flat, flatAlpha, k);
            }
        wu += start / 2, wv += start / 2;
        for (int32_t i = start; i < n;
             i += 4, wu += 2, wv += 2, even = _mm_add_epi32(even, step4), odd = _mm_add_epi32(odd, step4)) {
            uint32_t live;
            if constexpr (std::is_same_v<decltype(depth), DepthApart>)
                live = static_cast<uint32_t>(passed >> i) & 0xF;
            else
                live = DepthsTogether<Depth>(bytes, depthUnit + i, depths + i, n - i, depth);
            if (!live)
                continue;
            __m128i c01 = flat, c23 = flat;
            if (Gouraud && sp) {
                // Clamped to bytes by the packing.
                const __m128i four =
                    _mm_packus_epi16(_mm_packs_epi32(_mm_srai_epi32(even, 16), _mm_srai_epi32(odd, 16)),
                                     _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(even, step2), 16),
                                                     _mm_srai_epi32(_mm_add_epi32(odd, step2), 16)));
                c01 = _mm_unpacklo_epi8(four, zero), c23 = _mm_unpackhi_epi8(four, zero);
            } else if (Gouraud) {
                c01 = Unpack2(colours + i), c23 = Unpack2(colours + i + 2);
            }
            if constexpr (Plain && Blend == BLEND_SCALED && !Gouraud) {
                // The frame scaled by the source alpha, which is the texels'
                // filtered alpha modulated by the colour's: alphas only.
                if constexpr (Wide) {
                    const __m128i old = Load4<WORD, Paired>(bytes, frameUnit + i);
                    WriteFour<Paired, Plain>(
                        bytes, frameUnit + i, live, old,
                        WideFour::Scaled<Neutral>(quadIndex, alphaQuads, u + i, v + i, flatAlpha, old, k.Fba),
                        zero, k);
                    continue;
                }
                __m128i as = quadIndex.Alphas(alphaQuads, u + i, v + i);
                if constexpr (!Neutral)
                    as = _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(as, flatAlpha), 7), max);
                const __m128i twice = _mm_unpacklo_epi16(as, as);
                const __m128i a01 = _mm_unpacklo_epi32(twice, twice), a23 = _mm_unpackhi_epi32(twice, twice);
                const __m128i old = Load4<WORD, Paired>(bytes, frameUnit + i);
                // Cd As / 128 rounded down (below 2^16, so the low half of
                // the product is all of it); the alpha lanes scale 128 and
                // come out as the source alpha itself.
                const __m128i cd = _mm_or_si128(_mm_and_si128(old, colourBytes), alphaOf128);
                const __m128i scaled =
                    _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(cd, zero), a01), 7),
                                     _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(cd, zero), a23), 7));
                WriteFour<Paired, Plain>(bytes, frameUnit + i, live, old, _mm_or_si128(scaled, k.Fba), zero,
                                         k);
                continue;
            }
            if constexpr (Wide && Plain && Blend != BLEND_OTHER) {
                alignas(16) uint32_t at[4];
                __m128i fu, fv;
                quadIndex.Places(u + i, v + i, at, fu, fv);
                const __m128i old =
                    Blend != BLEND_OFF_UNMASKED ? Load4<WORD, Paired>(bytes, frameUnit + i) : zero;
                const __m128i out = WideFour::Plain<Blend, !Neutral>(quads, at, fu, fv, c01, c23, old, k.Fba);
                WriteFour<Paired, Plain>(bytes, frameUnit + i, live, old, out, zero, k);
                continue;
            }
            __m128i t01, t23;
            texelsOf(plain, i, wu, wv, t01, t23);
            // The choices are made once for four pixels.
            __m128i cs01, cs23;
            if constexpr (Neutral)
                cs01 = t01, cs23 = t23;
            else if (Plain || k.Modulated)
                cs01 = sourceOf(std::true_type(), t01, c01), cs23 = sourceOf(std::true_type(), t23, c23);
            else
                cs01 = sourceOf(std::false_type(), t01, c01), cs23 = sourceOf(std::false_type(), t23, c23);
            const bool readFrame = Plain ? Blend != BLEND_OFF_UNMASKED : k.ReadFrame;
            const __m128i old = readFrame ? Load4<WORD, Paired>(bytes, frameUnit + i) : zero;
            const __m128i cd01 = _mm_unpacklo_epi8(old, zero), cd23 = _mm_unpackhi_epi8(old, zero);
            __m128i out;
            if (Plain || k.ByAlpha)
                out = _mm_packus_epi16(blend(std::true_type(), cs01, cd01),
                                       blend(std::true_type(), cs23, cd23));
            else
                out = _mm_packus_epi16(blend(std::false_type(), cs01, cd01),
                                       blend(std::false_type(), cs23, cd23));
            if constexpr (Blend >= BLEND_USUAL)
                out = Select(colourBytes, out, _mm_packus_epi16(cs01, cs23));
            out = _mm_or_si128(out, k.Fba);
            const __m128i failures = !Plain && k.Ate ? k.AlphaFailures(cs01, cs23) : zero;
            if (!Plain && depthAfter)
                alphaPassed |= uint64_t(_mm_movemask_ps(_mm_castsi128_ps(failures)) ^ 0xF) << i;
            WriteFour<Paired, Plain>(bytes, frameUnit + i, live, old, out, failures, k);
        }
    };
    const std::true_type yes;
    const std::false_type no;
    auto plainRuns = [&](auto neutral) __attribute__((always_inline)) {
        if (together)
            f.Ztst == 3 ? pixels(no, yes, DepthTogether<true>(), neutral)
                        : pixels(no, yes, DepthTogether<false>(), neutral);
        else
            px.Paired ? pixels(yes, yes, DepthApart(), neutral) : pixels(no, yes, DepthApart(), neutral);
    };
    if (!plain)
        px.Paired ? pixels(yes, no, DepthApart(), no) : pixels(no, no, DepthApart(), no);
    else if (Gouraud || !(Blend == BLEND_SCALED ? neutralAlpha : neutral))
        plainRuns(no);
    else if constexpr (!Gouraud)
        plainRuns(yes);
    if (depthAfter)
        DepthWrites<Depth>(bytes, px, passed & alphaPassed);
}

template <Storage Depth, bool Linear, bool Gouraud, BlendKind Blend>
void FastRun(const FastSpan &f, const DrawSetup &d, int32_t n, const RunPixels &px, uint8_t *bytes) {
    FastRunOf<Depth, Linear, Gouraud, Blend, false>(f, d, n, px, bytes);
}

// The bilinear runs built for processors with 256-bit integer units: the
// filter, modulation and blending of four pixels a step where the other
// does two, the rest as there.
template <Storage Depth, bool Linear, bool Gouraud, BlendKind Blend>
__attribute__((target("avx2"), noinline)) void FastRunWideOf(const FastSpan &f, const DrawSetup &d, int32_t n,
                                                             const RunPixels &px, uint8_t *bytes) {
    FastRunOf<Depth, Linear, Gouraud, Blend, true, false>(f, d, n, px, bytes);
}

// The instances with loops of eights of their own (EightsRun) choose them
// before the rest, out of line: its large frame costs every run that
// enters it.
template <Storage Depth, bool Linear, bool Gouraud, BlendKind Blend>
__attribute__((target("avx2"))) void FastRunWide(const FastSpan &f, const DrawSetup &d, int32_t n,
                                                 const RunPixels &px, uint8_t *bytes) {
    constexpr bool eights =
        Linear && !Gouraud && ((Blend == BLEND_OFF_UNMASKED && Depth != HALF) || Blend == BLEND_SCALED);
    constexpr bool shaded = Linear && Gouraud && Blend < BLEND_USUAL;
    if constexpr (eights || shaded) {
        if (!px.Asked)
            AskForLines<Depth>(bytes, px, n, f.DepthRead || f.DepthWrite);
        bool drawn;
        if constexpr (eights)
            drawn = EightsRun<Depth, Blend>(f, d, n, px, bytes);
        else
            drawn = ShadedEightsRun<Depth, Blend>(f, d, n, px, bytes);
        if (!drawn)
            FastRunWideOf<Depth, Linear, Gouraud, Blend>(f, d, n, px, bytes);
    } else {
        FastRunOf<Depth, Linear, Gouraud, Blend, true>(f, d, n, px, bytes);
    }
}

typedef void (*FastRunFn)(const FastSpan &, const DrawSetup &, int32_t, const RunPixels &, uint8_t *);

template <Storage Depth, bool Linear, bool Gouraud, BlendKind Blend> FastRunFn FastRunChosen(bool wide) {
    if constexpr (Linear && Depth != HALF)
        if (wide)
            return FastRunWide<Depth, Linear, Gouraud, Blend>;
    return FastRun<Depth, Linear, Gouraud, Blend>;
}

template <Storage Depth, bool Linear, bool Gouraud> FastRunFn FastRunFor(BlendKind blend) {
    const bool wide = WideKernels();
    switch (blend) {
    case BLEND_OFF_UNMASKED:
        return FastRunChosen<Depth, Linear, Gouraud, BLEND_OFF_UNMASKED>(wide);
    case BLEND_OFF:
        return FastRunChosen<Depth, Linear, Gouraud, BLEND_OFF>(wide);
    case BLEND_USUAL:
        return FastRunChosen<Depth, Linear, Gouraud, BLEND_USUAL>(wide);
    case BLEND_SCALED:
        return FastRunChosen<Depth, Linear, Gouraud, BLEND_SCALED>(wide);
    default:
        return FastRunChosen<Depth, Linear, Gouraud, BLEND_OTHER>(wide);
    }
}

template <Storage Depth> FastRunFn FastRunFor(bool linear, bool gouraud, BlendKind blend) {
    if (linear)
        return gouraud ? FastRunFor<Depth, true, true>(blend) : FastRunFor<Depth, true, false>(blend);
    return gouraud ? FastRunFor<Depth, false, true>(blend) : FastRunFor<Depth, false, false>(blend);
}

// The instance of the fast path for a depth format, each built by its own file.
FastRunFn WordLinearRun(bool gouraud, BlendKind blend);
FastRunFn Word24LinearRun(bool gouraud, BlendKind blend);
FastRunFn HalfRun(bool linear, bool gouraud, BlendKind blend);
FastRunFn NearestRun(Storage depth, bool gouraud, BlendKind blend);

#pragma GCC diagnostic pop

} // namespace Host::Gs::PixelKernels
