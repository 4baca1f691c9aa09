#include "Host/gs/MipSpans.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include <immintrin.h>

#include "Host/gs/Wide.hpp"

namespace Host::Gs {

namespace MipDetail {

// As the general path samples a pixel: a level of the chain where the
// level of detail is above 0, else the base under the filter its sign picks
// (NaN takes the minifying one).
int ChoiceOfLod(const MipChain *chain, float lod) {
    if (chain && lod > 0.0f) {
        uint32_t level, weight;
        PickMipLevels(*chain, lod, &level, &weight);
        return weight == 0 ? static_cast<int>(level) : kBlend;
    }
    return lod <= 0.0f ? kMag : kMin;
}

namespace {

// A range of |Q| whose pixels all take one choice. The level of detail is
// K - log2|Q| 2^L; the ranges keep clear of where the choice changes by a
// factor of 1 + 1/256 on |Q| (a level of detail of about 1/180), far more than the
// rounding of log2 and of the sum can move a pixel.
struct QRange {
    float Lo, Hi;
    int Choice;
};

constexpr double kMargin = 1.0 / 256;
// Where the choice can change: 0, and each level, just above it (the
// weight of the next level becomes 1/256) and halfway to the next.
constexpr int kBounds = 1 + 3 * (kMaxMipLevel + 1);

struct Ranges {
    uint64_t Key = ~0ull; // of the set-up the ranges were made for
    int Count = 0;
    QRange R[kBounds + 1];
};

// What the ranges depend on: the chain's MMIN and MXL, L and K.
uint64_t KeyOf(const DrawSetup &d) {
    uint32_t k;
    std::memcpy(&k, &d.Tex.K, 4);
    const uint64_t chain = d.Mips ? 0x100u | d.Mips->MinMode << 4 | d.Mips->MaxLevel : 0;
    return uint64_t(k) << 32 | chain << 8 | d.Tex.L;
}

void Build(Ranges &r, const MipChain *chain, float k, uint32_t l) {
    double bounds[kBounds];
    int n = 0;
    bounds[n++] = 0.0;
    if (chain)
        for (uint32_t j = 0; j <= chain->MaxLevel; ++j)
            bounds[n++] = j, bounds[n++] = j + 1.0 / 256, bounds[n++] = j + 0.5;
    std::sort(bounds, bounds + n);
    n = static_cast<int>(std::unique(bounds, bounds + n) - bounds);
    const double s = static_cast<double>(1u << l);
    auto qAt = [&](double lod) { return std::exp2((static_cast<double>(k) - lod) / s); };
    const double inf = std::numeric_limits<double>::infinity();
    r.Count = 0;
    int last = -2; // the interval the last range came from
    // Interval i lies between bounds i - 1 and i in level of detail; |Q|
    // falls as the level of detail rises.
    for (int i = 0; i <= n; ++i) {
        const double lodLo = i == 0 ? -inf : bounds[i - 1], lodHi = i == n ? inf : bounds[i];
        const double mid = i == 0 ? bounds[0] - 1 : (i == n ? bounds[n - 1] + 1 : (lodLo + lodHi) / 2);
        const int choice = ChoiceOfLod(chain, static_cast<float>(mid));
        if (choice == kBlend)
            continue;
        const double lo = i == n ? 0.0 : qAt(lodHi) * (1 + kMargin);
        const double hi = i == 0 ? inf : qAt(lodLo) * (1 - kMargin);
        if (!(lo < hi))
            continue;
        if (last == i - 1 && r.R[r.Count - 1].Choice == choice) {
            // Neighbours of one choice: the bound between them changes nothing.
            r.R[r.Count - 1].Lo = static_cast<float>(lo);
        } else {
            r.R[r.Count++] = QRange{static_cast<float>(lo), static_cast<float>(hi), choice};
        }
        last = i;
    }
}

// The ranges of the last few set-ups: a frame's materials take turns.
// Made before the program starts: no guard to test on every call.
constexpr int kKept = 4;
struct KeptRanges {
    Ranges Of[kKept];
    int Next = 0;
};
[[gnu::always_inline]] inline KeptRanges &TheKeptRanges() {
    return Mine<struct KeptRangesTag, KeptRanges>::Get();
}

const Ranges &RangesOf(const DrawSetup &d) {
    const uint64_t key = KeyOf(d);
    KeptRanges &kept = TheKeptRanges();
    for (const Ranges &r : kept.Of)
        if (r.Key == key)
            return r;
    Ranges &r = kept.Of[kept.Next];
    kept.Next = (kept.Next + 1) % kKept;
    Build(r, d.Mips, d.Tex.K, d.Tex.L);
    r.Key = key;
    return r;
}

// Without Q in it the level of detail is K for every pixel.
bool FixedLod(const DrawSetup &d) {
    return d.Fst || d.Tex.Lcm;
}

// The range of |Q| a span's pixels may take, widened by what the float
// steps that make each pixel's Q can be off; false where that is not known.
[[gnu::always_inline]] inline bool QRangeOf(const Span &sp, double &lo, double &hi) {
    const double q0 = sp.Q, dq = sp.UseUV ? 0.0 : sp.dQ;
    const double width = static_cast<double>(sp.X1 - sp.X0);
    // Every value the pixels' Q is made from is at most this large: the
    // float steps that make it are off from Q0 + i dQ by far less than 2^-12 of it.
    const double size = std::fabs(q0) + std::fabs(dq) * (width + 4);
    if (!(size < 1e37))
        return false;
    const double q1 = q0 + dq * std::max(width - 1, 0.0);
    const double err = size * 0x1p-12;
    lo = std::min(std::fabs(q0), std::fabs(q1)), hi = std::max(std::fabs(q0), std::fabs(q1));
    if ((q0 < 0) != (q1 < 0))
        lo = 0;
    lo = std::max(lo - err, 0.0), hi += err;
    return true;
}

// The choice of the range holding [lo, hi]: the ranges do not overlap, so
// every part of it takes that choice.
[[gnu::always_inline]] inline int ChoiceOfQ(const Ranges &r, double lo, double hi) {
    for (int i = 0; i < r.Count; ++i)
        if (lo >= r.R[i].Lo && hi <= r.R[i].Hi)
            return r.R[i].Choice;
    return kBlend;
}

[[gnu::always_inline]] inline int ChoiceIn(const Ranges &r, const Span &sp) {
    double lo, hi;
    return QRangeOf(sp, lo, hi) ? ChoiceOfQ(r, lo, hi) : kBlend;
}

// The choice of the bounds four lanes of spans came to: from the least |Q|
// any pixel can take to the largest value any pixel's Q is made from (at
// least its |Q|), widened by twice the margin that value needs; kBlend
// where some value did not fit.
[[gnu::always_inline]] inline int ChoiceOfBounds(const Ranges &r, __m128 lo, __m128 largest, __m128 fits) {
    if (_mm_movemask_ps(fits) != 0xF)
        return kBlend;
    auto across = [](__m128 v, auto op) {
        v = op(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)));
        return _mm_cvtss_f32(op(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1))));
    };
    const float low = across(lo, [](__m128 x, __m128 y) { return _mm_min_ps(x, y); });
    const float high = across(largest, [](__m128 x, __m128 y) { return _mm_max_ps(x, y); });
    const float err = high * 0x1p-11f;
    if (!(low <= high))
        return kBlend;
    return ChoiceOfQ(r, std::max(low - err, 0.0f), high + err);
}

// The choice of every span, where their ranges of Q together lie in one
// range (as a small primitive's mostly do); kBlend otherwise or where none
// has pixels. Four spans at a time in floats, over a range of |Q| at least
// as wide as QRangeOf's: twice its margin is far more than the rounding of
// the floats can take off it, and the group takes the margin of its largest
// span. Where the wider range fits, so does every span's; where it does not,
// each span takes its own choice, and those are the same ones. UV spans are
// taken as stepping by their dQ: that only widens their range.
// The bounds four lanes of spans came to (ChoiceOfBounds' arguments).
struct QBounds {
    __m128 Lo, Largest, Fits;
};

// The bounds for that choice; count: at least one.
QBounds BoundsOfAll(const Span *spans, int count) {
    const __m128 signs = _mm_set1_ps(-0.0f), four = _mm_set1_ps(4.0f), limit = _mm_set1_ps(1e37f);
    const __m128 infinity = _mm_set1_ps(std::numeric_limits<float>::infinity());
    __m128 lo = infinity, largest = _mm_setzero_ps(), fits = _mm_castsi128_ps(_mm_set1_epi32(-1));
    static_assert(offsetof(Span, X1) == offsetof(Span, X0) + 4 &&
                  offsetof(Span, dQ) == offsetof(Span, Q) + 12);
    // Four spans' X0, X1 and Q, dQ come in one load each, turned into
    // columns. A span taken twice changes none of the bounds, so a last
    // group of fewer than four takes spans before it (or the last again).
    auto group = [&](const Span &s0, const Span &s1, const Span &s2, const Span &s3)
        __attribute__((always_inline)) {
        auto ends = [](const Span &s) { return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(&s.X0)); };
        const __m128i e01 = _mm_unpacklo_epi32(ends(s0), ends(s1)),
                      e23 = _mm_unpacklo_epi32(ends(s2), ends(s3));
        const __m128i wi = _mm_sub_epi32(_mm_unpackhi_epi64(e01, e23), _mm_unpacklo_epi64(e01, e23));
        auto steps = [](const Span &s) { return _mm_loadu_ps(&s.Q); };
        const __m128 t0 = steps(s0), t1 = steps(s1), t2 = steps(s2), t3 = steps(s3);
        // Spans without pixels widen nothing.
        const __m128 some = _mm_castsi128_ps(_mm_cmpgt_epi32(wi, _mm_setzero_si128()));
        const __m128 q = _mm_and_ps(_mm_movelh_ps(_mm_unpacklo_ps(t0, t1), _mm_unpacklo_ps(t2, t3)), some);
        const __m128 d = _mm_and_ps(_mm_movehl_ps(_mm_unpackhi_ps(t2, t3), _mm_unpackhi_ps(t0, t1)), some);
        const __m128 w = _mm_cvtepi32_ps(wi);
        const __m128 a = _mm_andnot_ps(signs, q);
        const __m128 e = _mm_mul_ps(_mm_andnot_ps(signs, d), _mm_add_ps(w, four));
        const __m128 size = _mm_add_ps(a, e);
        // Not too large, and no NaN.
        fits = _mm_and_ps(fits, _mm_cmplt_ps(size, limit));
        // Every pixel's |Q| lies within e of the first pixel's (below 0
        // where Q can change sign on the way).
        largest = _mm_max_ps(largest, size);
        lo = _mm_min_ps(lo, _mm_or_ps(_mm_sub_ps(a, e), _mm_andnot_ps(some, infinity)));
    };
    int i = 0;
    for (; i + 4 <= count; i += 4)
        group(spans[i], spans[i + 1], spans[i + 2], spans[i + 3]);
    if (i < count) {
        if (count >= 4) {
            i = count - 4;
            group(spans[i], spans[i + 1], spans[i + 2], spans[i + 3]);
        } else {
            const int last = count - 1;
            group(spans[0], spans[std::min(1, last)], spans[std::min(2, last)], spans[last]);
        }
    }
    return QBounds{lo, largest, fits};
}

// Spans a and b in the two halves of a register: X0, X1 (and R, G), or Q
// to dQ.
__attribute__((target("avx2"))) inline __m256i EndsOf(const Span &a, const Span &b) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(&a.X0))),
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(&b.X0)), 1);
}
__attribute__((target("avx2"))) inline __m256 StepsOf(const Span &a, const Span &b) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(&a.Q)), _mm_loadu_ps(&b.Q), 1);
}

// The same lanes eight spans at a time: each lane does what the four-lane
// one does, and the bounds (minima and maxima, exact) come out the same.
__attribute__((target("avx2"))) QBounds BoundsOfAllWide(const Span *spans, int count) {
    const __m256 signs = _mm256_set1_ps(-0.0f), four = _mm256_set1_ps(4.0f), limit = _mm256_set1_ps(1e37f);
    const __m256 infinity = _mm256_set1_ps(std::numeric_limits<float>::infinity());
    __m256 lo = infinity, largest = _mm256_setzero_ps(), fits = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    auto group = [&](const Span &s0, const Span &s1, const Span &s2, const Span &s3, const Span &s4,
                     const Span &s5, const Span &s6, const Span &s7)
        __attribute__((target("avx2"), always_inline)) {
        const __m256i e01 = _mm256_unpacklo_epi32(EndsOf(s0, s4), EndsOf(s1, s5));
        const __m256i e23 = _mm256_unpacklo_epi32(EndsOf(s2, s6), EndsOf(s3, s7));
        const __m256i wi = _mm256_sub_epi32(_mm256_unpackhi_epi64(e01, e23), _mm256_unpacklo_epi64(e01, e23));
        const __m256 t04 = StepsOf(s0, s4), t15 = StepsOf(s1, s5);
        const __m256 t26 = StepsOf(s2, s6), t37 = StepsOf(s3, s7);
        const __m256 some = _mm256_castsi256_ps(_mm256_cmpgt_epi32(wi, _mm256_setzero_si256()));
        const __m256 q =
            _mm256_and_ps(_mm256_shuffle_ps(_mm256_unpacklo_ps(t04, t15), _mm256_unpacklo_ps(t26, t37),
                                            _MM_SHUFFLE(1, 0, 1, 0)),
                          some);
        const __m256 d =
            _mm256_and_ps(_mm256_shuffle_ps(_mm256_unpackhi_ps(t04, t15), _mm256_unpackhi_ps(t26, t37),
                                            _MM_SHUFFLE(3, 2, 3, 2)),
                          some);
        const __m256 w = _mm256_cvtepi32_ps(wi);
        const __m256 a = _mm256_andnot_ps(signs, q);
        const __m256 e = _mm256_mul_ps(_mm256_andnot_ps(signs, d), _mm256_add_ps(w, four));
        const __m256 size = _mm256_add_ps(a, e);
        fits = _mm256_and_ps(fits, _mm256_cmp_ps(size, limit, _CMP_LT_OS));
        largest = _mm256_max_ps(largest, size);
        lo = _mm256_min_ps(lo, _mm256_or_ps(_mm256_sub_ps(a, e), _mm256_andnot_ps(some, infinity)));
    };
    // A span taken twice changes none of the bounds: the last eight end
    // with the last span, fewer than eight take the last again.
    if (count >= 8) {
        const Span *const last = spans + (count - 8);
        for (const Span *s = spans; s < last; s += 8)
            group(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
        group(last[0], last[1], last[2], last[3], last[4], last[5], last[6], last[7]);
    } else {
        auto at = [&](int k) -> const Span & { return spans[std::min(k, count - 1)]; };
        group(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
    }
    // Low halves with high ones: four lanes' bounds.
    return QBounds{_mm_min_ps(_mm256_castps256_ps128(lo), _mm256_extractf128_ps(lo, 1)),
                   _mm_max_ps(_mm256_castps256_ps128(largest), _mm256_extractf128_ps(largest, 1)),
                   _mm_and_ps(_mm256_castps256_ps128(fits), _mm256_extractf128_ps(fits, 1))};
}

QBounds BoundsOfSpans(const Span *spans, int count) {
    return gWideKernels ? BoundsOfAllWide(spans, count) : BoundsOfAll(spans, count);
}

int ChoiceOfAll(const Ranges &r, const Span *spans, int count) {
    if (count <= 0)
        return kBlend;
    const QBounds b = BoundsOfSpans(spans, count);
    return ChoiceOfBounds(r, b.Lo, b.Largest, b.Fits);
}

} // namespace

int ChoiceOfSpan(const DrawSetup &d, const Span &sp) {
    return FixedLod(d) ? ChoiceOfLod(d.Mips, d.Tex.K) : ChoiceIn(RangesOf(d), sp);
}

} // namespace MipDetail

using namespace MipDetail;

namespace {

// Spans of a level handed on at a time: as many as a call of held spans
// brings, which the short-span drawer sets up for at once.
constexpr int kGroup = 64;

// The set-up a choice other than kBlend draws under: a level's, or the
// base's under one filter. Kept with d where the primitive set-up keeps d
// (made once), else made into `alone` unless it was made for that choice.
const DrawSetup &SetupOfChoice(const DrawSetup &d, ChoiceSetups *kept, DrawSetup &alone, int &made,
                               int choice) {
    const bool level = choice <= static_cast<int>(kMaxMipLevel);
    auto make = [&](DrawSetup &one) {
        one = d;
        one.PerPixelLod = false, one.Mips = nullptr;
        one.Tex = level ? d.Mips->Level[choice] : d.Tex;
        one.Linear = level ? d.Mips->MinMode >= 4 : (choice == kMag ? d.Tex.MagLinear : d.Tex.MinLinear);
    };
    const uint32_t bit = 1u << choice;
    if (kept && !(kept->Made & bit))
        make(kept->Of[choice]), kept->Made |= bit;
    else if (!kept && made != choice)
        make(alone), made = choice;
    return kept ? kept->Of[choice] : alone;
}

uint32_t ShiftOfChoice(int choice) {
    return choice <= static_cast<int>(kMaxMipLevel) ? static_cast<uint32_t>(choice) : 0;
}

// The spans go to draw(set-up, spans, count, shift): a shift of 0 leaves
// each span's own, any other is every span's.
template <class Draw> void DrawMipSpansWith(const DrawSetup &d, const Span *spans, int count, Draw draw) {
    // Kept from call to call: made afresh it would cost more than most
    // primitives' pixels (the GS draws one primitive at a time). A set-up
    // the primitive set-up keeps has its choices' kept with it.
    DrawSetup &alone = Mine<struct AloneTag, DrawSetup>::Get();
    ChoiceSetups *const kept = ChoiceSetupsOf(d);
    int made = kBlend; // the choice `alone` was made for in this call
    auto flush = [&](int begin, int end, int choice) {
        if (begin >= end)
            return;
        if (choice == kBlend) {
            draw(d, spans + begin, end - begin, 0u);
            return;
        }
        const DrawSetup &one = SetupOfChoice(d, kept, alone, made, choice);
        const uint32_t shift = ShiftOfChoice(choice);
        if (shift == 0) {
            draw(one, spans + begin, end - begin, 0u);
            return;
        }
        for (int i = begin; i < end; i += kGroup)
            draw(one, spans + i, std::min(kGroup, end - i), shift);
    };
    if (FixedLod(d)) {
        flush(0, count, ChoiceOfLod(d.Mips, d.Tex.K));
        return;
    }
    const Ranges &ranges = RangesOf(d);
    const int all = ChoiceOfAll(ranges, spans, count);
    if (all != kBlend) {
        flush(0, count, all);
        return;
    }
    int begin = 0, current = kBlend;
    for (int i = 0; i < count; ++i) {
        // Empty spans draw nothing: they join the run they are in.
        if (spans[i].X1 <= spans[i].X0)
            continue;
        const int choice = ChoiceIn(ranges, spans[i]);
        if (choice != current) {
            flush(begin, i, current);
            begin = i, current = choice;
        }
    }
    flush(begin, count, current);
}

} // namespace

void DrawMipSpans(const DrawSetup &d, const Span *spans, int count, SpanDrawer draw) {
    // The spans of a level as copies that carry its shift.
    struct Group {
        Span Of[kGroup];
    };
    Span *const group = Mine<struct GroupTag, Group>::Get().Of;
    DrawMipSpansWith(d, spans, count, [&](const DrawSetup &under, const Span *s, int n, uint32_t shift) {
        if (shift == 0) {
            draw(under, s, n);
            return;
        }
        for (int k = 0; k < n; ++k) {
            group[k] = s[k];
            group[k].Shift = shift;
        }
        draw(under, group, n);
    });
}

void DrawMipSpans(const DrawSetup &d, const Span *spans, int count, ShiftedSpanDrawer draw) {
    DrawMipSpansWith(d, spans, count, draw);
}

bool SetupsOfSpans(const DrawSetup *const *d, int setups, const Span *spans, int count,
                   const DrawSetup **under, uint32_t *shift) {
    // The spans' bounds of Q, found for the first set-up that needs them.
    QBounds bounds;
    bool found = false;
    for (int k = 0; k < setups; ++k) {
        if (!d[k]->PerPixelLod) {
            under[k] = d[k], shift[k] = 0;
            continue;
        }
        ChoiceSetups *const kept = ChoiceSetupsOf(*d[k]);
        if (!kept || count <= 0)
            return false;
        int choice;
        if (FixedLod(*d[k])) {
            choice = ChoiceOfLod(d[k]->Mips, d[k]->Tex.K);
        } else {
            if (!found)
                bounds = BoundsOfSpans(spans, count), found = true;
            choice = ChoiceOfBounds(RangesOf(*d[k]), bounds.Lo, bounds.Largest, bounds.Fits);
        }
        if (choice == kBlend)
            return false;
        // Never made into: the set-up is a kept one.
        DrawSetup &alone = Mine<struct AloneTag, DrawSetup>::Get();
        int made = kBlend;
        under[k] = &SetupOfChoice(*d[k], kept, alone, made, choice);
        shift[k] = ShiftOfChoice(choice);
    }
    return true;
}

} // namespace Host::Gs
