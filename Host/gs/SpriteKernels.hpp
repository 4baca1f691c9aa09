#pragma once
// The pixel loops of the sprite run and what they share: the loops of each
// frame format are built in files of their own (SpriteRunWord*.cpp,
// SpriteRunWord24.cpp, SpriteRunHalf.cpp), which keeps each compile small.

#include "Host/gs/SpriteRun.hpp"

#include "Host/gs/Wide.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <type_traits>

#if !defined(__SSE2__)
#error "the sprite path works on SSE2 vectors"
#endif
#include <emmintrin.h>
#include <immintrin.h>

namespace Host::Gs::SpriteKernels {

// Each file that builds a part of the pipeline uses some of these helpers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"

constexpr uint32_t kMaxColumns = 2048;
constexpr uint32_t kChunk = 64;
// Sprites reading pages they draw into are checked texel by texel up to
// this many texels; larger ones take the general path.
constexpr uint32_t kMostCheckedTexels = 8192;
// Bilinear rows fetched whole: at most this many texels, in at most this
// many stretches of consecutive columns.
constexpr uint32_t kMostSpread = 2 * kMaxColumns + 4, kMostStretches = 8;

enum : uint8_t { WRITE_FRAME = 1, WRITE_ALPHA = 2 };

// How a texel's stored value becomes its colour, as the texture cache
// decodes it.
enum TexelKind : uint8_t { TEX_WORD, TEX_WORD24, TEX_HALF, TEX_BYTE_INDEX, TEX_NIBBLE_INDEX, TEX_WORD_INDEX };

struct Texels {
    TexelKind Kind;
    const uint8_t *Bytes;
    const uint32_t *Palette;
    uint64_t Texa;
    uint32_t Shift, Mask; // TEX_WORD_INDEX: where the index sits in its word
    uint32_t Alpha0, Alpha1;
    bool Aem;
};

static TexelKind KindOf(const TextureCacheEntry &e, const PsmLayout &l) {
    if (e.Indexed)
        return l.UnitBits == 8 ? TEX_BYTE_INDEX : (l.UnitBits == 4 ? TEX_NIBBLE_INDEX : TEX_WORD_INDEX);
    if (l.UnitBits == 16)
        return TEX_HALF;
    return l.ValueBits == 32 ? TEX_WORD : TEX_WORD24;
}

static bool IsIndex(TexelKind k) {
    return k == TEX_BYTE_INDEX || k == TEX_NIBBLE_INDEX || k == TEX_WORD_INDEX;
}

static inline uint32_t Word(const uint8_t *bytes, uint32_t unit) {
    uint32_t w;
    std::memcpy(&w, bytes + unit * 4u, 4);
    return w;
}

static inline uint32_t Half(const uint8_t *bytes, uint32_t unit) {
    uint16_t h;
    std::memcpy(&h, bytes + unit * 2u, 2);
    return h;
}

// The palette index of an indexed texel.
template <TexelKind K> inline uint32_t IndexAt(const Texels &t, uint32_t unit) {
    if constexpr (K == TEX_BYTE_INDEX)
        return t.Bytes[unit];
    else if constexpr (K == TEX_NIBBLE_INDEX)
        return (t.Bytes[unit >> 1] >> ((unit & 1) * 4)) & 0xFu;
    else
        return (Word(t.Bytes, unit) >> t.Shift) & t.Mask;
}

template <TexelKind K> inline uint32_t TexelAt(const Texels &t, uint32_t unit) {
    if constexpr (K == TEX_WORD)
        return Word(t.Bytes, unit);
    else if constexpr (K == TEX_WORD24)
        return ExpandTexel24(Word(t.Bytes, unit) & 0xFFFFFF, t.Texa);
    else if constexpr (K == TEX_HALF)
        return ExpandTexel16(Half(t.Bytes, unit), t.Alpha0, t.Alpha1, t.Aem);
    else
        return t.Palette[IndexAt<K>(t, unit)];
}

// The texel columns of a sprite's pixels: for each, the page offset and the
// column inside the page of its texel (bilinear: of its left and right
// texels, and the weight of the right one in the four lanes of each pixel
// of a pair).
struct Columns {
    uint32_t Page[2][kMaxColumns + 1];
    uint16_t In[2][kMaxColumns + 1];
    __m128i Weight[kMaxColumns / 2 + 1], LeftWeight[kMaxColumns / 2 + 1];
    uint32_t MinX, MaxX;
    // Nearest texels of consecutive columns from First on.
    bool Contiguous;
    uint32_t First;
    // Bilinear over at most about two texels a pixel: a row's texels by
    // their column before it is clamped or wrapped, fetched once per row as
    // stretches of consecutive columns, so that each pixel's left and right
    // texels lie side by side from Left on.
    bool Spread;
    uint32_t Stretches;
    struct Stretch {
        uint32_t X, From, Count;
    } Stretch[kMostStretches];
    uint32_t SpreadCount;
    uint16_t Left[kMaxColumns + 1];
    // Spread at exactly two texels a pixel: one weight for every pixel.
    bool Halves;
    // 32-bit texels whose even columns and the odd ones after them are
    // neighbouring words.
    bool TexelPairs;
    // Columns of a layout whose units add a row's and a column's (RowsAdd)
    // over one stretch, read as word pairs from even columns, each pair's
    // unit in row 0 of its page (Pair), from the even column at or before
    // the first pixel's left texel: Halves over an even count of pixels,
    // or half a texel a pixel, each pair of pixels a texel on from the one
    // before and its second pixel's left texel the first's right, over a
    // multiple of four pixels.
    enum WordsKind : uint8_t { NO_WORDS, HALVES, HALF_STEPS } Words;
    bool WordsOdd;
    uint32_t MostPair;
    uint32_t Pair[kMaxColumns + 1];
    // Nearest: the places in their words of the columns' texels in page row
    // 0, as bits (0: not worked out).
    uint32_t Places;
    // What bilinear columns were made from (N ~0u: none), kept for the
    // next sprite: passes draw squares of the same columns row after row.
    struct Made {
        int32_t U, dU;
        uint32_t N = ~0u, Wms, Width, MinU, MaxU;
        const PsmLayout *Layout;
        bool Is(const TextureView &tv, const PsmLayout &l, int32_t u, int32_t du, uint32_t n) const {
            return N == n && U == u && dU == du && Wms == tv.Wms && Width == tv.Width && MinU == tv.MinU &&
                   MaxU == tv.MaxU && Layout == &l;
        }
    } From;
};

// WrapCoordinate's four modes as one rule, chosen once for many
// coordinates: a clamp, then bits kept and bits set.
struct WrapRule {
    int32_t Lo = INT32_MIN, Hi = INT32_MAX;
    uint32_t And, Or = 0;
    WrapRule(uint32_t mode, uint32_t size, uint32_t min, uint32_t max) : And(size - 1) {
        if (mode == 1)
            Lo = 0, Hi = static_cast<int32_t>(size - 1);
        else if (mode == 2)
            Lo = static_cast<int32_t>(min), Hi = static_cast<int32_t>(max);
        else if (mode == 3)
            And = min & (size - 1), Or = max & (size - 1);
    }
    uint32_t operator()(int32_t i) const {
        const int32_t c = i < Lo ? Lo : (i > Hi ? Hi : i);
        return (static_cast<uint32_t>(c) & And) | Or;
    }
};

static void Spread(const TextureView &tv, const int32_t *left, uint32_t n, Columns &c) {
    c.Spread = false;
    if (n == 0)
        return;
    const int32_t first = *std::min_element(left, left + n), last = *std::max_element(left, left + n) + 1;
    const uint32_t count = static_cast<uint32_t>(last - first) + 1;
    if (count > 2 * n + 4 || count > kMostSpread)
        return;
    uint32_t stretches = 0, previous = 0;
    for (uint32_t j = 0; j < count; ++j) {
        const uint32_t x =
            WrapCoordinate(first + static_cast<int32_t>(j), tv.Wms, tv.Width, tv.MinU, tv.MaxU);
        if (j == 0 || x != previous + 1) {
            if (stretches == kMostStretches)
                return;
            c.Stretch[stretches++] = {x, j, 0};
        }
        ++c.Stretch[stretches - 1].Count;
        previous = x;
    }
    for (uint32_t i = 0; i < n; ++i)
        c.Left[i] = static_cast<uint16_t>(left[i] - first);
    // Pairs read one past an odd width.
    c.Left[n] = c.Left[n - 1];
    c.Stretches = stretches, c.SpreadCount = count, c.Spread = true;
}

static bool PairsSideBySide(const PsmLayout &l);
static bool RowsAdd(const PsmLayout &l);

// Bilinear columns of pieces (count of them) start again from each one's
// texel column.
static void FillColumns(const TextureView &tv, const PsmLayout &l, bool linear, int32_t u, int32_t du,
                        uint32_t n, Columns &c, const RunPiece *pieces = nullptr, uint32_t count = 0) {
    if (linear && !pieces && c.From.Is(tv, l, u, du, n))
        return;
    c.From.N = ~0u;
    const uint32_t ws = l.PageWidthShift, pus = l.UnitShift + 5, wm = l.PageWidth - 1;
    uint32_t lo = ~0u, hi = 0;
    alignas(16) uint16_t weight[kMaxColumns + 2];
    int32_t left[kMaxColumns];
    auto put = [&](int k, uint32_t i, uint32_t x) {
        c.Page[k][i] = (x >> ws) << pus;
        c.In[k][i] = static_cast<uint16_t>(x & wm);
        lo = std::min(lo, x), hi = std::max(hi, x);
    };
    uint32_t at = static_cast<uint32_t>(u);
    if (!linear) {
        const WrapRule wrap(tv.Wms, tv.Width, tv.MinU, tv.MaxU);
        for (uint32_t i = 0; i < n; ++i, at += static_cast<uint32_t>(du))
            put(0, i, wrap(static_cast<int32_t>(at) >> 16));
    }
    const RunPiece whole{0, u};
    if (!pieces)
        pieces = &whole, count = 1;
    for (uint32_t k = 0; linear && k < count; ++k) {
        at = static_cast<uint32_t>(pieces[k].U);
        for (uint32_t i = pieces[k].At, end = k + 1 < count ? pieces[k + 1].At : n; i < end;
             ++i, at += static_cast<uint32_t>(du)) {
            const int32_t v = static_cast<int32_t>(at);
            const int32_t v0 = v - 0x8000;
            weight[i] = static_cast<uint16_t>((static_cast<uint32_t>(v0) >> 8) & 0xFF);
            left[i] = v0 >> 16;
            put(0, i, WrapCoordinate(v0 >> 16, tv.Wms, tv.Width, tv.MinU, tv.MaxU));
            put(1, i, WrapCoordinate((v0 >> 16) + 1, tv.Wms, tv.Width, tv.MinU, tv.MaxU));
        }
    }
    // Pairs read one past an odd width.
    for (int k = 0; k < 2; ++k)
        c.Page[k][n] = c.Page[k][n ? n - 1 : 0], c.In[k][n] = c.In[k][n ? n - 1 : 0];
    weight[n] = 0;
    if (linear)
        for (uint32_t i = 0; i < n; i += 2) {
            c.Weight[i / 2] = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<int16_t>(weight[i])),
                                                 _mm_set1_epi16(static_cast<int16_t>(weight[i + 1])));
            c.LeftWeight[i / 2] = _mm_sub_epi16(_mm_set1_epi16(256), c.Weight[i / 2]);
        }
    c.MinX = lo, c.MaxX = hi;
    if (linear)
        Spread(tv, left, n, c);
    else
        c.Spread = false;
    c.Halves = c.Spread && du == 0x20000;
    c.TexelPairs = c.Spread && PairsSideBySide(l);
    const bool words = c.TexelPairs && c.Stretches == 1 && RowsAdd(l);
    c.Words = words && c.Halves && c.Left[0] + 2 * n <= c.Stretch[0].Count && !(n & 1) ? Columns::HALVES
              : words && du == 0x8000 && !(n & 3) && c.Left[1] == c.Left[0] + 1 &&
                      c.Left[0] + n / 2 + 2 <= c.Stretch[0].Count
                  ? Columns::HALF_STEPS
                  : Columns::NO_WORDS;
    if (c.Words) {
        const uint32_t x = c.Stretch[0].X + c.Left[0], odd = x & 1;
        const uint32_t pairs = c.Words == Columns::HALVES ? n + odd : n / 4 + 1 + odd;
        c.WordsOdd = odd != 0, c.MostPair = 0;
        for (uint32_t i = 0; i < pairs; ++i) {
            const uint32_t column = (x + 2 * i - odd) & 2047;
            c.Pair[i] = ((column >> ws) << pus) + l.Table[column & wm];
            c.MostPair = std::max(c.MostPair, c.Pair[i]);
        }
    }
    c.First = linear || n == 0 ? 0 : (c.Page[0][0] >> pus << ws) + c.In[0][0];
    c.Contiguous = !linear && n > 0 && hi - lo + 1 == n && c.First == lo;
    for (uint32_t i = 1; c.Contiguous && i < n; ++i)
        c.Contiguous = (c.Page[0][i] >> pus << ws) + c.In[0][i] == lo + i;
    if (linear && pieces == &whole)
        c.From = {u, du, n, tv.Wms, tv.Width, tv.MinU, tv.MaxU, &l};
}

// The texel rows of one pixel row (bilinear: the upper and lower rows and
// the weight of the lower).
struct TexelRows {
    uint32_t Y[2], Weight;
};

[[gnu::always_inline]] static inline TexelRows RowsOf(const TextureView &tv, bool linear, int32_t v) {
    if (!linear) {
        const uint32_t y = WrapCoordinate(v >> 16, tv.Wmt, tv.Height, tv.MinV, tv.MaxV);
        return {{y, y}, 0};
    }
    const int32_t v0 = v - 0x8000;
    return {{WrapCoordinate(v0 >> 16, tv.Wmt, tv.Height, tv.MinV, tv.MaxV),
             WrapCoordinate((v0 >> 16) + 1, tv.Wmt, tv.Height, tv.MinV, tv.MaxV)},
            (static_cast<uint32_t>(v0) >> 8) & 0xFF};
}

static inline uint32_t UnitOf(const RowAddress &r, const Columns &c, int k, uint32_t i) {
    return (r.Base + c.Page[k][i] + r.Table[c.In[k][i]]) & r.Mask;
}

// The units of a stretch of pixels inside one page, straight from the page
// table.
struct PageUnits {
    uint32_t Page;
    const uint16_t *Table;
    uint32_t Mask;
    uint32_t operator[](size_t i) const { return (Page + Table[i]) & Mask; }
};

// PageUnits of a page far enough from the top of memory that no unit
// wraps: units from the page's own start.
struct UnitsInPage {
    const uint16_t *Table;
    uint32_t operator[](size_t i) const { return Table[i]; }
    static bool Fit(const PageUnits &u) { return u.Mask >= 0xFFFF && u.Page <= u.Mask - 0xFFFF; }
};

// Calls f(i, k, units) for pixels [i, i + k) of the n from x, a page at a
// time.
template <typename F> inline void InPages(const RowAddress &row, uint32_t x, uint32_t n, F f) {
    for (uint32_t i = 0; i < n;) {
        const uint32_t at = (x + i) & 2047, in = at & row.WidthMask;
        const uint32_t k = std::min(n - i, row.WidthMask + 1 - in);
        f(i, k,
          PageUnits{row.Base + ((at >> row.WidthShift) << row.PageUnitShift), row.Table + in, row.Mask});
        i += k;
    }
}

// The stretches of pixels [0, n) from x that InPages calls for, the same
// in every row of a buffer: each stretch's first pixel, its length, and its
// page's first unit and its first column in the page from the row's.
struct RowPages {
    // Pages are at least 64 pixels wide.
    struct Piece {
        uint32_t I, K, Page, In;
    } Pieces[kMaxColumns / 64 + 2];
    uint32_t Count = 0;
    RowPages(const BufferRows &b, uint32_t x, uint32_t n) { Fill(b, x, n); }
    // With every piece zeroed first: for holders built with no pixels, where
    // the compiler cannot see that only the first Count are read.
    struct Zeroed {};
    RowPages(const BufferRows &b, uint32_t x, uint32_t n, Zeroed) : Pieces{} { Fill(b, x, n); }
    void Fill(const BufferRows &b, uint32_t x, uint32_t n) {
        for (uint32_t i = 0; i < n && Count < std::size(Pieces);) {
            const uint32_t at = (x + i) & 2047, in = at & b.WidthMask;
            const uint32_t k = std::min(n - i, b.WidthMask + 1 - in);
            Pieces[Count++] = {i, k, (at >> b.WidthShift) << b.PageUnitShift, in};
            i += k;
        }
    }
    template <typename F> void In(const RowAddress &row, F f) const {
        for (uint32_t j = 0; j < Count; ++j) {
            const Piece &p = Pieces[j];
            f(p.I, p.K, PageUnits{row.Base + p.Page, row.Table + p.In, row.Mask});
        }
    }
};

// Texels of pixels [0, n) of a row, nearest.
template <TexelKind K>
void Nearest(const Texels &texels, const RowAddress &rowAddress, const Columns &c, uint32_t i0, uint32_t n,
             uint32_t *out) {
    // Copies: the stores could alias them.
    const Texels t = texels;
    const RowAddress row = rowAddress;
    if (c.Contiguous) {
        alignas(16) uint32_t units[kChunk + 1];
        row.Fill(c.First + i0, n, units);
        for (uint32_t i = 0; i < n; ++i)
            out[i] = TexelAt<K>(t, units[i]);
        return;
    }
    for (uint32_t i = 0; i < n; ++i)
        out[i] = TexelAt<K>(t, UnitOf(row, c, 0, i0 + i));
}

// Pixels i and i + 1 between their left and right texels.
static inline __m128i Along(__m128i left, __m128i right, const Columns &c, uint32_t i) {
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(left, c.LeftWeight[i / 2]), _mm_mullo_epi16(right, c.Weight[i / 2])),
        8);
}

// One texel row filtered along u (AlongU).
template <TexelKind K>
[[gnu::always_inline]] inline void AlongUOne(const Texels &t, const RowAddress &row, const Columns &c,
                                             uint32_t n, __m128i *out) {
    if (c.Spread) {
        // The row's texels once, decoded as they are read a page at a time,
        // then each pixel's pair from them.
        alignas(16) uint32_t texels[kMostSpread + 4];
        auto fetch = [&](auto decode) {
            for (uint32_t k = 0; k < c.Stretches; ++k) {
                uint32_t *to = texels + c.Stretch[k].From;
                InPages(row, c.Stretch[k].X, c.Stretch[k].Count,
                        [&](uint32_t i, uint32_t m, PageUnits units) { decode(to + i, m, units); });
            }
        };
        // Texels one word a unit: a page clear of the top of memory is read
        // from its start, without the add and wrap a texel (words from base).
        auto inWords = [&](PageUnits units, auto decode) {
            if (UnitsInPage::Fit(units))
                decode(UnitsInPage{units.Table}, t.Bytes + size_t{units.Page} * 4u);
            else
                decode(units, t.Bytes);
        };
        auto fetchWords = [&](auto decode) {
            fetch([&](uint32_t *to, size_t m, PageUnits units) {
                inWords(units, [&](auto u, const uint8_t *words) { decode(to, m, u, words); });
            });
        };
        // Left and right of both pixels, then the lefts and the rights.
        auto along = [&](__m128i both, __m128i leftWeight, __m128i weight) {
            const __m128i left = _mm_unpacklo_epi8(both, _mm_setzero_si128()),
                          right = _mm_unpackhi_epi8(both, _mm_setzero_si128());
            return _mm_srli_epi16(
                _mm_add_epi16(_mm_mullo_epi16(left, leftWeight), _mm_mullo_epi16(right, weight)), 8);
        };
        // Whole bytes of words through the palette (the high byte of 32-bit
        // words) are filtered as they are read too, each texel by its own unit.
        constexpr bool kIndexed = K == TEX_WORD_INDEX;
        if constexpr (K == TEX_WORD || kIndexed)
            if (c.Halves && (kIndexed ? t.Mask == 0xFF && (t.Shift & 7) == 0 : c.TexelPairs) &&
                c.Stretches == 1 && c.Left[0] + 2 * n <= c.Stretch[0].Count) {
                // Two texels a pixel from consecutive columns of 32-bit words
                // whose even columns and the odd ones after them neighbour:
                // filtered as they are read, a page at a time. From an odd
                // column, a pixel's right texel and the next one's left
                // neighbour; a pixel across a page edge takes its left texel
                // from the page before.
                const uint32_t x = c.Stretch[0].X + c.Left[0];
                const uint32_t *palette = kIndexed ? t.Palette : nullptr;
                const uint32_t byte = kIndexed ? t.Shift / 8 : 0;
                const __m128i leftWeight = c.LeftWeight[0], weight = c.Weight[0],
                              halves = _mm_unpacklo_epi64(leftWeight, weight);
                char *to = reinterpret_cast<char *>(out);
                uint32_t carried = 0;
                auto run = [&](auto oddColumn, uint32_t i, size_t m, auto units, const uint8_t *words) {
                    constexpr bool odd = decltype(oddColumn)::value;
                    const uint8_t *index = words + byte;
                    auto texel = [&](size_t j) {
                        if constexpr (kIndexed)
                            return palette[index[size_t{units[j]} * 4u]];
                        else
                            return Word(words, units[j]);
                    };
                    auto word = [&](size_t j) { return _mm_cvtsi32_si128(static_cast<int>(texel(j))); };
                    auto pair = [&](size_t j) {
                        if constexpr (kIndexed)
                            return _mm_unpacklo_epi32(word(j), word(j + 1));
                        else
                            return _mm_loadl_epi64(
                                reinterpret_cast<const __m128i *>(words + size_t{units[j]} * 4u));
                    };
                    auto texels = [&](size_t j) {
                        if constexpr (odd)
                            return _mm_unpacklo_epi32(word(j), word(j + 1));
                        else
                            return pair(j);
                    };
                    // A pixel alone from its left and right texels: their lanes summed.
                    auto single = [&](size_t p, __m128i texels) {
                        const __m128i both = _mm_unpacklo_epi8(texels, _mm_setzero_si128()),
                                      product = _mm_mullo_epi16(both, halves);
                        const __m128i v =
                            _mm_srli_epi16(_mm_add_epi16(product, _mm_srli_si128(product, 8)), 8);
                        if ((n & 1) && p + 1 == n) // and the one past an odd width: its left texel
                            _mm_store_si128(reinterpret_cast<__m128i *>(to + 8 * p),
                                            _mm_unpacklo_epi64(v, both));
                        else
                            _mm_storel_epi64(reinterpret_cast<__m128i *>(to + 8 * p), v);
                    };
                    size_t j = i & 1, p = (i + 1) / 2;
                    if (j)
                        single(p - 1,
                               _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(carried)), word(0)));
                    if ((p & 1) && j + 1 < m)
                        single(p++, texels(j)), j += 2;
                    // Stored through a pointer: no index to work out a pair.
                    __m128i *o = out + p / 2;
                    for (; j + 3 < m; j += 4)
                        *o++ =
                            along(kIndexed ? _mm_unpacklo_epi64(_mm_unpacklo_epi32(word(j), word(j + 2)),
                                                                _mm_unpacklo_epi32(word(j + 1), word(j + 3)))
                                  : odd    ? _mm_shuffle_epi32(
                                                 _mm_unpacklo_epi32(_mm_unpacklo_epi32(word(j), word(j + 3)),
                                                                    pair(j + 1)),
                                                 _MM_SHUFFLE(2, 1, 3, 0))
                                        : _mm_shuffle_epi32(_mm_unpacklo_epi64(pair(j), pair(j + 2)),
                                                            _MM_SHUFFLE(3, 1, 2, 0)),
                                  leftWeight, weight);
                    p = 2 * static_cast<size_t>(o - out);
                    if (j + 1 < m)
                        single(p++, texels(j)), j += 2;
                    if (j < m)
                        carried = texel(j);
                };
                InPages(row, x, 2 * n, [&](uint32_t i, size_t m, PageUnits units) {
                    inWords(units, [&](auto u, const uint8_t *words) {
                        if (!kIndexed && (x & 1))
                            run(std::true_type(), i, m, u, words);
                        else
                            run(std::false_type(), i, m, u, words);
                    });
                });
                return;
            }
        bool decoded = false;
        if constexpr (K == TEX_WORD_INDEX)
            if (t.Mask == 0xFF && (t.Shift & 7) == 0) {
                // A whole byte of each word: read as it is.
                const uint32_t *palette = t.Palette;
                fetchWords([&](uint32_t *to, size_t m, auto units, const uint8_t *words) {
                    const uint8_t *index = words + t.Shift / 8;
                    // Four at a time: the loop costs as much as a texel.
                    size_t x = 0;
                    for (; x + 4 <= m; x += 4) {
                        const size_t a = units[x], b = units[x + 1], c2 = units[x + 2], d = units[x + 3];
                        to[x] = palette[index[a * 4]], to[x + 1] = palette[index[b * 4]];
                        to[x + 2] = palette[index[c2 * 4]], to[x + 3] = palette[index[d * 4]];
                    }
                    for (; x < m; ++x)
                        to[x] = palette[index[size_t{units[x]} * 4]];
                });
                decoded = true;
            }
        if constexpr (K == TEX_WORD)
            if (c.TexelPairs) {
                // Even columns and the odd ones after them are neighbouring words: two at a time.
                fetchWords([&](uint32_t *to, size_t m, auto units, const uint8_t *words) {
                    size_t j = units[0] & 1;
                    if (j)
                        to[0] = Word(words, units[0]);
                    // Two word pairs a step, apart in memory, stored as one.
                    for (; j + 3 < m; j += 4)
                        _mm_storeu_si128(
                            reinterpret_cast<__m128i *>(to + j),
                            _mm_castpd_si128(_mm_loadh_pd(
                                _mm_castsi128_pd(_mm_loadl_epi64(
                                    reinterpret_cast<const __m128i *>(words + size_t{units[j]} * 4u))),
                                reinterpret_cast<const double *>(words + size_t{units[j + 2]} * 4u))));
                    for (; j + 1 < m; j += 2)
                        std::memcpy(to + j, words + size_t{units[j]} * 4u, 8);
                    if (j < m)
                        to[j] = Word(words, units[j]);
                });
                decoded = true;
            }
        if (!decoded)
            fetch([&](uint32_t *to, size_t m, PageUnits units) {
                for (size_t x = 0; x < m; ++x)
                    to[x] = TexelAt<K>(t, units[x]);
            });
        size_t i = 0;
        if (c.Halves) {
            // Two texels a pixel, one weight: both pixels' four texels lie side by side.
            const uint32_t *from = texels + c.Left[0];
            const __m128i leftWeight = c.LeftWeight[0], weight = c.Weight[0];
            for (; i + 1 < n; i += 2)
                out[i / 2] =
                    along(_mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 2 * i)),
                                            _MM_SHUFFLE(3, 1, 2, 0)),
                          leftWeight, weight);
        }
        for (size_t k = i / 2; 2 * k < n; ++k)
            out[k] =
                along(_mm_shuffle_epi32(
                          _mm_unpacklo_epi64(
                              _mm_loadl_epi64(reinterpret_cast<const __m128i *>(texels + c.Left[2 * k])),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i *>(texels + c.Left[2 * k + 1]))),
                          _MM_SHUFFLE(3, 1, 2, 0)),
                      c.LeftWeight[k], c.Weight[k]);
        return;
    }
    for (uint32_t i = 0; i < n; i += 2) {
        const __m128i left = _mm_unpacklo_epi8(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(TexelAt<K>(t, UnitOf(row, c, 0, i)))),
                               _mm_cvtsi32_si128(static_cast<int>(TexelAt<K>(t, UnitOf(row, c, 0, i + 1))))),
            _mm_setzero_si128());
        const __m128i right = _mm_unpacklo_epi8(
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(TexelAt<K>(t, UnitOf(row, c, 1, i)))),
                               _mm_cvtsi32_si128(static_cast<int>(TexelAt<K>(t, UnitOf(row, c, 1, i + 1))))),
            _mm_setzero_si128());
        out[i / 2] = Along(left, right, c, i);
    }
}

// Texel rows (one or two) filtered along u for every pixel of the sprite,
// two pixels (eight 16-bit lanes) at a time: rows are shared by the pixel
// rows between them, so each is filtered once; where a pixel row needs
// two new ones, one call makes both.
template <TexelKind K>
void AlongU(const Texels &texels, const BufferRows &texRows, const uint32_t *rows, uint32_t count,
            const Columns &c, uint32_t n, __m128i *const *outs) {
    // 32-bit texels read their words and nothing else of the set-up.
    Texels t;
    if constexpr (K == TEX_WORD)
        t.Kind = K, t.Bytes = texels.Bytes;
    else
        t = texels;
    for (uint32_t r = 0; r < count; ++r) {
        const RowAddress row = texRows.Row(rows[r]);
        AlongUOne<K>(t, row, c, n, outs[r]);
    }
}

// Bilinear rows of whole index bytes of 32-bit words at two texels a pixel
// from one stretch, over an even number of pixels: AlongUOne's fused
// reading, with the stretch's pages (the same in every row) worked out
// once per sprite rather than a row, for layouts whose units add a row's
// and a column's (RowsAdd): each texel's unit is its column's (Unit) from
// its row's first less the page's. Rows whose units would wrap round the
// memory take AlongU.
struct IndexHalves {
    RowPages Pages;
    bool On;
    uint32_t MostUnit;
    uint32_t Unit[2 * kMaxColumns]; // bytes: 4 units
    static bool Applies(const Texels &t, const Columns &c, uint32_t n) {
        return n > 0 && !(n & 1) && t.Kind == TEX_WORD_INDEX && t.Mask == 0xFF && (t.Shift & 7) == 0 &&
               c.Spread && c.Halves && c.Stretches == 1 && c.Left[0] + 2 * n <= c.Stretch[0].Count;
    }
    // n 0: never on.
    IndexHalves(const Texels &t, const BufferRows &texRows, const PsmLayout &l, const Columns &c, uint32_t n)
        : Pages(texRows, n ? c.Stretch[0].X + c.Left[0] : 0, n && Applies(t, c, n) ? 2 * n : 0,
                RowPages::Zeroed{}),
          On(false), MostUnit(0) {
        uint32_t covered = 0;
        for (uint32_t j = 0; j < Pages.Count; ++j)
            covered += Pages.Pieces[j].K;
        On = covered != 0 && covered == 2 * n && RowsAdd(l);
        for (uint32_t j = 0; On && j < Pages.Count; ++j) {
            const RowPages::Piece &p = Pages.Pieces[j];
            for (uint32_t i = 0; i < p.K; ++i) {
                const uint32_t unit = p.Page + texRows.Table[p.In + i];
                Unit[p.I + i] = unit * 4u, MostUnit = std::max(MostUnit, unit);
            }
        }
    }
};

[[gnu::noinline]] static void IndexHalvesRows(const Texels &t, const BufferRows &texRows,
                                              const IndexHalves &h, const uint32_t *rows, uint32_t count,
                                              const Columns &c, uint32_t n, __m128i *const *outs) {
    const uint32_t *palette = t.Palette;
    const uint8_t *bytes = t.Bytes + t.Shift / 8;
    const __m128i leftWeight = c.LeftWeight[0], weight = c.Weight[0], zero = _mm_setzero_si128();
    // Left and right of both pixels, then the lefts and the rights.
    auto along = [&](__m128i both) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(both, zero), leftWeight),
                                            _mm_mullo_epi16(_mm_unpackhi_epi8(both, zero), weight)),
                              8);
    };
    // Each row's first unit less the page's, or -1 where its units would wrap.
    int64_t first[2] = {-1, -1};
    for (uint32_t r = 0; r < count; ++r) {
        const RowAddress row = texRows.Row(rows[r]);
        const int64_t f = int64_t{row.Base} + row.Table[0] - texRows.Table[0];
        first[r] = f >= 0 && f + h.MostUnit <= row.Mask ? f : -1;
    }
    const uint32_t *unit = h.Unit;
    auto word = [&](const uint8_t *index, uint32_t j) {
        return _mm_cvtsi32_si128(static_cast<int>(palette[index[unit[j]]]));
    };
    auto pair = [&](const uint8_t *index, uint32_t j) {
        return along(_mm_unpacklo_epi64(_mm_unpacklo_epi32(word(index, j), word(index, j + 2)),
                                        _mm_unpacklo_epi32(word(index, j + 1), word(index, j + 3))));
    };
    if (count == 2 && first[0] >= 0 && first[1] >= 0) {
        // Both rows in one pass over the columns.
        const uint8_t *top = bytes + size_t(first[0]) * 4u, *bottom = bytes + size_t(first[1]) * 4u;
        __m128i *a = outs[0], *b = outs[1];
        for (uint32_t k = 0; k < n / 2; ++k)
            a[k] = pair(top, 4 * k), b[k] = pair(bottom, 4 * k);
        return;
    }
    for (uint32_t r = 0; r < count; ++r) {
        if (first[r] < 0) {
            AlongU<TEX_WORD_INDEX>(t, texRows, rows + r, 1, c, n, outs + r);
            continue;
        }
        const uint8_t *index = bytes + size_t(first[r]) * 4u;
        __m128i *out = outs[r];
        for (uint32_t k = 0; k < n / 2; ++k)
            out[k] = pair(index, 4 * k);
    }
}

// AlongU for Words columns of 32-bit texels, the sprite's rows one after
// the other, each word pair's unit its column's (Pair) from its row's
// first less the page's: Halves take each pixel pair's four texels from
// two word pairs (and, from an odd column, the pair before), half steps
// two pixel pairs' from two. False, with nothing made, when a row's units
// would wrap round the memory.
template <Columns::WordsKind Kind, bool Odd>
bool AlongUWords(const Texels &t, const BufferRows &texRows, const uint32_t *rows, uint32_t count,
                 const Columns &c, uint32_t n, __m128i *const *outs) {
    const uint8_t *words[2];
    for (uint32_t r = 0; r < count; ++r) {
        const RowAddress row = texRows.Row(rows[r]);
        const int64_t first = int64_t{row.Base} + row.Table[0] - texRows.Table[0];
        if (first < 0 || first + c.MostPair + 1 > row.Mask)
            return false;
        words[r] = t.Bytes + size_t(first) * 4u;
    }
    const __m128i leftWeight = c.LeftWeight[0], weight = c.Weight[0], zero = _mm_setzero_si128();
    const uint32_t *pair = c.Pair;
    for (uint32_t r = 0; r < count; ++r) {
        const uint8_t *w = words[r];
        __m128i *out = outs[r];
        auto at = [&](size_t i) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(w + size_t{pair[i]} * 4u));
        };
        // Lefts in the low words, rights in the high ones.
        auto along = [&](size_t k, __m128i both) {
            out[k] = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(both, zero), leftWeight),
                                                  _mm_mullo_epi16(_mm_unpackhi_epi8(both, zero), weight)),
                                    8);
        };
        if constexpr (Kind == Columns::HALF_STEPS) {
            // Texels t0 t1 t2 t3 from pixel pair k's left one: pairs k and
            // k + 1 are t0 t1 t1 t2 and t1 t2 t2 t3.
            if constexpr (Odd) {
                __m128i a = at(1), from = _mm_unpacklo_epi64(at(0), a);
                for (size_t k = 0; 2 * k < n; k += 2) {
                    const __m128i b = at(k / 2 + 2), next = _mm_unpacklo_epi64(a, b);
                    along(k, _mm_shuffle_epi32(from, _MM_SHUFFLE(3, 2, 2, 1)));
                    along(k + 1, _mm_shuffle_epi32(next, _MM_SHUFFLE(2, 1, 1, 0)));
                    a = b, from = next;
                }
            } else {
                for (size_t k = 0; 2 * k < n; k += 2) {
                    const __m128i from = _mm_unpacklo_epi64(at(k / 2), at(k / 2 + 1));
                    along(k, _mm_shuffle_epi32(from, _MM_SHUFFLE(2, 1, 1, 0)));
                    along(k + 1, _mm_shuffle_epi32(from, _MM_SHUFFLE(3, 2, 2, 1)));
                }
            }
        } else if constexpr (Odd) {
            __m128i before = at(0);
            for (size_t k = 0; 2 * k < n; ++k) {
                const __m128i a = at(2 * k + 1), b = at(2 * k + 2);
                along(k, _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(_mm_unpacklo_epi64(before, a)),
                                                         _mm_castsi128_ps(_mm_unpacklo_epi64(a, b)),
                                                         _MM_SHUFFLE(2, 0, 3, 1))));
                before = b;
            }
        } else {
            for (size_t k = 0; 2 * k < n; ++k)
                along(k, _mm_shuffle_epi32(_mm_unpacklo_epi64(at(2 * k), at(2 * k + 1)),
                                           _MM_SHUFFLE(3, 1, 2, 0)));
        }
    }
    return true;
}

static bool WordRows(const Texels &t, const BufferRows &texRows, const uint32_t *rows, uint32_t count,
                     const Columns &c, uint32_t n, __m128i *const *outs) {
    using W = Columns;
    if (c.Words == W::HALVES)
        return c.WordsOdd ? AlongUWords<W::HALVES, true>(t, texRows, rows, count, c, n, outs)
                          : AlongUWords<W::HALVES, false>(t, texRows, rows, count, c, n, outs);
    return c.WordsOdd ? AlongUWords<W::HALF_STEPS, true>(t, texRows, rows, count, c, n, outs)
                      : AlongUWords<W::HALF_STEPS, false>(t, texRows, rows, count, c, n, outs);
}

typedef void (*NearestFn)(const Texels &, const RowAddress &, const Columns &, uint32_t, uint32_t,
                          uint32_t *);
typedef void (*AlongUFn)(const Texels &, const BufferRows &, const uint32_t *, uint32_t, const Columns &,
                         uint32_t, __m128i *const *);

static NearestFn NearestFor(TexelKind k) {
    switch (k) {
    case TEX_WORD:
        return Nearest<TEX_WORD>;
    case TEX_WORD24:
        return Nearest<TEX_WORD24>;
    case TEX_HALF:
        return Nearest<TEX_HALF>;
    case TEX_BYTE_INDEX:
        return Nearest<TEX_BYTE_INDEX>;
    case TEX_NIBBLE_INDEX:
        return Nearest<TEX_NIBBLE_INDEX>;
    default:
        return Nearest<TEX_WORD_INDEX>;
    }
}

static AlongUFn AlongUFor(TexelKind k) {
    switch (k) {
    case TEX_WORD:
        return AlongU<TEX_WORD>;
    case TEX_WORD24:
        return AlongU<TEX_WORD24>;
    case TEX_HALF:
        return AlongU<TEX_HALF>;
    case TEX_BYTE_INDEX:
        return AlongU<TEX_BYTE_INDEX>;
    case TEX_NIBBLE_INDEX:
        return AlongU<TEX_NIBBLE_INDEX>;
    default:
        return AlongU<TEX_WORD_INDEX>;
    }
}

// Two texel rows filtered along u, kept while pixel rows use them.
struct FilteredRows {
    __m128i Rows[2][kMaxColumns / 2 + 1];
    // Four more for pairs of rows drawn together, each from Quads[k] + 2:
    // quads at a piece's ends read up to three pixels either side of it,
    // and what they read there is never written (nor read uninitialised).
    static constexpr uint32_t kQuadsPad = 2;
    alignas(32) __m128i Quads[4][kMaxColumns / 2 + 1 + 2 * kQuadsPad] = {};
};

// Frame pixels by their storage, as the pixel pipeline keeps them.
enum Storage { WORD, WORD24, HALF };

static Storage StorageOf(const PsmLayout &l) {
    return l.UnitBits == 16 ? HALF : (l.ValueBits == 24 ? WORD24 : WORD);
}

template <Storage K> inline uint32_t Load(const uint8_t *m, uint32_t unit) {
    if constexpr (K == HALF)
        return Half(m, unit);
    else if constexpr (K == WORD24)
        return Word(m, unit) & 0xFFFFFF;
    else
        return Word(m, unit);
}

template <Storage K> inline void Store(uint8_t *m, uint32_t unit, uint32_t v) {
    if constexpr (K == HALF) {
        const uint16_t h = static_cast<uint16_t>(v);
        std::memcpy(m + unit * 2u, &h, 2);
    } else if constexpr (K == WORD24) {
        const uint32_t w = (Word(m, unit) & 0xFF000000u) | (v & 0xFFFFFF);
        std::memcpy(m + unit * 4u, &w, 4);
    } else {
        std::memcpy(m + unit * 4u, &v, 4);
    }
}

static inline uint32_t LoadAny(Storage k, const uint8_t *m, uint32_t unit) {
    return k == HALF ? Load<HALF>(m, unit) : (k == WORD24 ? Load<WORD24>(m, unit) : Load<WORD>(m, unit));
}

static inline uint32_t To16(uint32_t c) {
    return ((c & 0xFF) >> 3) | ((c >> 11) & 0x1F) << 5 | ((c >> 19) & 0x1F) << 10 | (c >> 31) << 15;
}

static inline uint32_t Mask16(uint32_t m) {
    return ((m >> 3) & 0x1F) | ((m >> 11) & 0x1F) << 5 | ((m >> 19) & 0x1F) << 10 | ((m >> 31) & 1) << 15;
}

// A frame value as RGBA for blending: 16-bit pixels widened, 24-bit ones
// with alpha 0x80.
template <Storage K> inline uint32_t Destination(uint32_t v) {
    if constexpr (K == HALF)
        return ((v & 0x1F) << 3) | (((v >> 5) & 0x1F) << 11) | (((v >> 10) & 0x1F) << 19) |
               ((v & 0x8000) ? 0x80u << 24 : 0);
    else if constexpr (K == WORD24)
        return v | 0x80000000u;
    else
        return v;
}

static inline __m128i Widen2(uint32_t a, uint32_t b) {
    return _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b))),
        _mm_setzero_si128());
}

static inline __m128i Alphas(__m128i v) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
}

static inline __m128i Choose(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// The blended colour lanes of v with the source's alpha lanes (and FBA,
// which holds only alpha lanes).
[[gnu::always_inline]] static inline __m128i WithSourceAlpha(__m128i v, __m128i cs, __m128i fba) {
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0),
                  colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    return _mm_or_si128(_mm_and_si128(v, colourLanes), _mm_or_si128(_mm_and_si128(cs, alphaLanes), fba));
}

static inline __m128i Lanes(bool on) {
    return _mm_set1_epi16(on ? -1 : 0);
}

// What every pixel of a sprite shares, as lane masks where the pixels
// choose: no choice is made pixel by pixel.
struct Shading {
    __m128i Fragment, Decal, FragmentAlpha;
    __m128i Blend, Pabe, Clamp, Fix, Fba;
    __m128i ASource, ADest, BSource, BDest, DSource, DDest, CSource, CDest, CFix;
    // FIX as Towards scales by it.
    __m128i FixTowards;
};

// 128 x 128 in the alpha lanes of a scale Towards takes: (Cs - Cd) 128 /
// 128 + Cd is Cs.
static inline __m128i WholeAlpha() {
    return _mm_set_epi16(16384, 0, 0, 0, 16384, 0, 0, 0);
}

static Shading ShadingOf(const DrawSetup &d, uint32_t colour) {
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    Shading s;
    s.Fragment = Widen2(colour, colour);
    s.Decal = Lanes(d.Tex.Tfx == 1);
    s.FragmentAlpha = d.Tex.Tcc ? _mm_setzero_si128() : alphaLanes;
    s.Blend = Lanes(d.Abe), s.Pabe = Lanes(d.Pabe), s.Clamp = Lanes(d.ColClamp);
    s.Fix = _mm_set1_epi16(static_cast<int16_t>(d.Fix));
    s.Fba = _mm_set_epi16(d.Fba ? 0x80 : 0, 0, 0, 0, d.Fba ? 0x80 : 0, 0, 0, 0);
    s.ASource = Lanes(d.BlendA == 0), s.ADest = Lanes(d.BlendA == 1);
    s.BSource = Lanes(d.BlendB == 0), s.BDest = Lanes(d.BlendB == 1);
    s.DSource = Lanes(d.BlendD == 0), s.DDest = Lanes(d.BlendD == 1);
    s.CSource = Lanes(d.BlendC == 0), s.CDest = Lanes(d.BlendC == 1), s.CFix = Lanes(d.BlendC >= 2);
    s.FixTowards = _mm_or_si128(_mm_andnot_si128(alphaLanes, _mm_slli_epi16(s.Fix, 7)), WholeAlpha());
    return s;
}

// The source colour of two pixels from their texels: the texture function.
[[gnu::always_inline]] static inline __m128i Source(const Shading &s, __m128i t) {
    const __m128i product =
        _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(t, s.Fragment), 7), _mm_set1_epi16(255));
    return Choose(s.FragmentAlpha, s.Fragment, Choose(s.Decal, t, product));
}

// d k / 128 rounded down, for d in [-255, 255] and k in [0, 255]: the high
// half of (4 d) (128 k) is d k 512 / 65536.
static inline __m128i Scaled(__m128i d, __m128i k) {
    return _mm_mulhi_epi16(_mm_slli_epi16(d, 2), _mm_slli_epi16(k, 7));
}

// (A - B) C / 128 + D of two pixels, clamped or wrapped; alpha the source's
// (with FBA). Lanes go to bytes by a saturating pack, which is the clamp
// where Simple has colours clamped.
template <bool Simple>
[[gnu::always_inline]] inline __m128i Blended(const Shading &s, __m128i cs, __m128i cd) {
    const __m128i max = _mm_set1_epi16(255);
    const __m128i a = _mm_or_si128(_mm_and_si128(s.ASource, cs), _mm_and_si128(s.ADest, cd));
    const __m128i b = _mm_or_si128(_mm_and_si128(s.BSource, cs), _mm_and_si128(s.BDest, cd));
    const __m128i d = _mm_or_si128(_mm_and_si128(s.DSource, cs), _mm_and_si128(s.DDest, cd));
    const __m128i k =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(s.CSource, Alphas(cs)), _mm_and_si128(s.CDest, Alphas(cd))),
                     _mm_and_si128(s.CFix, s.Fix));
    const __m128i mixed = _mm_add_epi16(Scaled(_mm_sub_epi16(a, b), k), d);
    const __m128i high = _mm_cmpgt_epi16(Alphas(cs), _mm_set1_epi16(0x7F));
    __m128i v = Choose(s.Blend, Simple ? mixed : Choose(_mm_andnot_si128(high, s.Pabe), cs, mixed), cs);
    if constexpr (!Simple)
        v = Choose(s.Clamp, _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), max), _mm_and_si128(v, max));
    return WithSourceAlpha(v, cs, s.Fba);
}

// A blend input: Cs, Cd or 0.
template <int Which> [[gnu::always_inline]] inline __m128i Input(__m128i cs, __m128i cd) {
    if constexpr (Which == 0)
        return cs;
    else if constexpr (Which == 1)
        return cd;
    else
        return _mm_setzero_si128();
}

// (Cs - Cd) C / 128 + Cd with colours clamped (by the pack after), the
// source's alpha (with FBA): every lane blended, the alpha lanes scaled by
// 128 so that they come out as the source's, with no lanes chosen after.
// Fba false: the set-up's FBA is off, so its lanes are not added.
template <int C, bool Fba = true>
[[gnu::always_inline]] inline __m128i Towards(const Shading &s, __m128i cs, __m128i cd) {
    __m128i k;
    if constexpr (C == 2)
        k = s.FixTowards;
    else
        k = _mm_or_si128(
            _mm_mullo_epi16(Alphas(C == 0 ? cs : cd), _mm_set_epi16(0, 128, 128, 128, 0, 128, 128, 128)),
            WholeAlpha());
    const __m128i mixed = _mm_add_epi16(cd, _mm_mulhi_epi16(k, _mm_slli_epi16(_mm_sub_epi16(cs, cd), 2)));
    return Fba ? _mm_or_si128(mixed, s.Fba) : mixed;
}

// Blended as A | B << 2 | C << 4 | D << 6 has it, without choosing the
// inputs pixel by pixel.
template <int Equation, bool Simple, bool Fba = true>
[[gnu::always_inline]] inline __m128i BlendedAs(const Shading &s, __m128i cs, __m128i cd) {
    constexpr int A = Equation & 3, B = (Equation >> 2) & 3, C = (Equation >> 4) & 3, D = (Equation >> 6) & 3;
    if constexpr (Simple && A == 0 && B == 1 && D == 1)
        return Towards<C, Fba>(s, cs, cd);
    const __m128i max = _mm_set1_epi16(255);
    const __m128i k = C == 0 ? Alphas(cs) : (C == 1 ? Alphas(cd) : s.Fix);
    const __m128i mixed =
        _mm_add_epi16(Scaled(_mm_sub_epi16(Input<A>(cs, cd), Input<B>(cs, cd)), k), Input<D>(cs, cd));
    __m128i v = mixed;
    if constexpr (!Simple) {
        const __m128i high = _mm_cmpgt_epi16(Alphas(cs), _mm_set1_epi16(0x7F));
        v = Choose(_mm_andnot_si128(high, s.Pabe), cs, mixed);
        v = Choose(s.Clamp, _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), max), _mm_and_si128(v, max));
    }
    return WithSourceAlpha(v, cs, Fba ? s.Fba : _mm_setzero_si128());
}

// The texture function as a constant of the pixel loops.
enum { TF_PLAIN, TF_MODULATE, TF_ANY };

// Blending as a constant of the pixel loops: none (the source as it is),
// the equations the passes use (as BlendedAs has them), any other.
enum BlendKind : int {
    BLEND_NONE = -1,
    BLEND_OTHER = -2,
    BLEND_USUAL = 0 | 1 << 2 | 0 << 4 | 1 << 6,     // (Cs - Cd) As + Cd
    BLEND_TOWARDS = 0 | 1 << 2 | 2 << 4 | 1 << 6,   // (Cs - Cd) FIX + Cd
    BLEND_BY_DEST = 0 | 1 << 2 | 1 << 4 | 1 << 6,   // (Cs - Cd) Ad + Cd
    BLEND_ADD_FIXED = 0 | 2 << 2 | 2 << 4 | 1 << 6, // Cs FIX + Cd
    BLEND_LESS_FIXED = 1 | 0 << 2 | 2 << 4 | 2 << 6 // (Cd - Cs) FIX: how targets are cleared
};

template <BlendKind Blends, bool Simple, bool Fba = true>
[[gnu::always_inline]] inline __m128i BlendedBy(const Shading &s, __m128i cs, __m128i cd) {
    if constexpr (Blends == BLEND_OTHER)
        return Blended<Simple>(s, cs, cd);
    else
        return BlendedAs<Blends, Simple, Fba>(s, cs, cd);
}

// What is tested and masked, the same for every pixel.
struct Tests {
    bool Ate;
    uint32_t Atst, Aref;
    uint8_t Failed;
    bool DepthRead;
    uint32_t Ztst, Zv;
    Storage Depth;
    // Bits of a frame value kept, with and without the alpha written.
    uint32_t Keep, KeepAlpha;
};

static inline uint8_t AlphaFlags(const Tests &t, uint32_t cs) {
    return !t.Ate || AlphaTest(t.Atst, cs >> 24, t.Aref) ? WRITE_FRAME | WRITE_ALPHA : t.Failed;
}

static inline bool DepthPasses(const Tests &t, const uint8_t *bytes, uint32_t unit) {
    const uint32_t stored = LoadAny(t.Depth, bytes, unit);
    return t.Ztst == 2 ? t.Zv >= stored : (t.Ztst == 3 ? t.Zv > stored : false);
}

// Writes a pixel's colour under the frame mask and what it may write.
template <Storage K>
inline void Put(const Tests &t, uint8_t *bytes, uint32_t unit, uint32_t was, uint8_t write, uint32_t c) {
    if (!(write & WRITE_FRAME))
        return;
    const uint32_t keep = (write & WRITE_ALPHA) ? t.Keep : t.KeepAlpha;
    const uint32_t v = K == HALF ? To16(c) : c;
    const uint32_t value = (was & keep) | (v & ~keep);
    if (value != was)
        Store<K>(bytes, unit, value);
}

// The same where the frame is not read otherwise: a whole word or only the
// alpha byte is stored without reading it.
template <Storage K>
inline void Put(const Tests &t, uint8_t *bytes, uint32_t unit, uint8_t write, uint32_t c) {
    if (!(write & WRITE_FRAME))
        return;
    if constexpr (K == WORD) {
        const uint32_t keep = (write & WRITE_ALPHA) ? t.Keep : t.KeepAlpha;
        if (keep == 0) {
            std::memcpy(bytes + unit * 4u, &c, 4);
            return;
        }
        if (keep == 0x00FFFFFFu) {
            bytes[unit * 4u + 3] = static_cast<uint8_t>(c >> 24);
            return;
        }
    }
    Put<K>(t, bytes, unit, Load<K>(bytes, unit), write, c);
}

template <int Tf> [[gnu::always_inline]] inline __m128i SourceOf(const Shading &s, __m128i tex) {
    if constexpr (Tf == TF_PLAIN)
        return tex;
    else if constexpr (Tf == TF_MODULATE)
        return _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(tex, s.Fragment), 7), _mm_set1_epi16(255));
    else
        return Source(s, tex);
}

// The pixels of a chunk of a row from their texels (or filtered rows).
// Tf: the texel is the source colour (decal, its own alpha), modulated
// (its own alpha), or either by the set-up's choice; Simple: colours clamp
// and PABE is off; Blends:
// the equation is not Cs, which leaves the source as it is (with FBA).
// Inlined into the row loop, whose copies of the set-up they read.
template <Storage K, bool Linear, int Tf, BlendKind Blends, bool Simple>
[[gnu::always_inline]] inline void Draw(const Shading &s, const Tests &t, uint8_t *bytes, uint32_t n,
                                        const uint32_t *texel, const __m128i *top, const __m128i *bottom,
                                        uint32_t fv, const uint32_t *unit, const uint32_t *depthUnit) {
    if constexpr (Tf == TF_PLAIN && Blends == BLEND_NONE && !Linear) {
        const uint32_t fba = static_cast<uint32_t>(_mm_extract_epi16(s.Fba, 3)) << 24;
        if (K == WORD && !t.Ate && t.Keep == 0x00FFFFFFu && (!t.DepthRead || t.Depth != HALF)) {
            // Only alpha bytes, each pixel's depth tested against a 32- or 24-bit buffer or not at all.
            const uint32_t zv = t.Zv, ztst = t.DepthRead ? t.Ztst : 1,
                           low = t.Depth == WORD24 ? 0xFFFFFFu : ~0u;
            for (uint32_t i = 0; i < n; ++i) {
                if (ztst != 1) {
                    const uint32_t stored = Word(bytes, depthUnit[i]) & low;
                    if (!(ztst == 2 ? zv >= stored : (ztst == 3 && zv > stored)))
                        continue;
                }
                bytes[unit[i] * 4u + 3] = static_cast<uint8_t>((texel[i] | fba) >> 24);
            }
            return;
        }
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t write = t.Ate ? AlphaFlags(t, texel[i]) : WRITE_FRAME | WRITE_ALPHA;
            if (t.DepthRead && write && !DepthPasses(t, bytes, depthUnit[i]))
                write = 0;
            Put<K>(t, bytes, unit[i], write, texel[i] | fba);
        }
        return;
    }
    const __m128i wv = _mm_set1_epi16(static_cast<int16_t>(fv)),
                  gv = _mm_set1_epi16(static_cast<int16_t>(256 - fv));
    // Every pixel written whole: no test, no mask, 32-bit words.
    const bool whole = K == WORD && !t.Ate && !t.DepthRead && t.Keep == 0;
    for (uint32_t i = 0; i < n; i += 2) {
        __m128i tex;
        if constexpr (Linear)
            tex = _mm_srli_epi16(
                _mm_add_epi16(_mm_mullo_epi16(top[i / 2], gv), _mm_mullo_epi16(bottom[i / 2], wv)), 8);
        else
            tex = Widen2(texel[i], texel[i + 1]);
        const __m128i cs = SourceOf<Tf>(s, tex);
        uint8_t write[2] = {WRITE_FRAME | WRITE_ALPHA, WRITE_FRAME | WRITE_ALPHA};
        if (t.Ate) {
            write[0] = AlphaFlags(t, static_cast<uint32_t>(_mm_extract_epi16(cs, 3)) << 24);
            write[1] = AlphaFlags(t, static_cast<uint32_t>(_mm_extract_epi16(cs, 7)) << 24);
        }
        if (t.DepthRead) {
            if (write[0] && !DepthPasses(t, bytes, depthUnit[i]))
                write[0] = 0;
            if (i + 1 < n && write[1] && !DepthPasses(t, bytes, depthUnit[i + 1]))
                write[1] = 0;
        }
        if constexpr (Blends != BLEND_NONE) {
            const uint32_t was0 = Load<K>(bytes, unit[i]), was1 = Load<K>(bytes, unit[i + 1]);
            const __m128i cd = Widen2(Destination<K>(was0), Destination<K>(was1));
            const __m128i out = BlendedBy<Blends, Simple>(s, cs, cd);
            const __m128i packed = _mm_packus_epi16(out, out);
            const uint32_t c0 = static_cast<uint32_t>(_mm_cvtsi128_si32(packed)),
                           c1 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_epi64(packed, 32)));
            if (whole) {
                std::memcpy(bytes + unit[i] * 4u, &c0, 4);
                if (i + 1 < n)
                    std::memcpy(bytes + unit[i + 1] * 4u, &c1, 4);
                continue;
            }
            Put<K>(t, bytes, unit[i], was0, write[0], c0);
            if (i + 1 < n)
                Put<K>(t, bytes, unit[i + 1], was1, write[1], c1);
        } else {
            const __m128i out = _mm_or_si128(cs, s.Fba);
            const __m128i packed = _mm_packus_epi16(out, out);
            Put<K>(t, bytes, unit[i], write[0], static_cast<uint32_t>(_mm_cvtsi128_si32(packed)));
            if (i + 1 < n)
                Put<K>(t, bytes, unit[i + 1], write[1],
                       static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_epi64(packed, 32))));
        }
    }
}

// Two pixels' words from their texels (16-bit lanes) and the words they
// replace (low half), under the frame mask.
template <Storage K, int Tf, BlendKind Blends, bool Simple, bool Masked, bool Fba = true>
[[gnu::always_inline]] inline __m128i Written2(const Shading &s, __m128i tex, __m128i was, __m128i keep) {
    const __m128i cs = SourceOf<Tf>(s, tex);
    __m128i out;
    if constexpr (Blends == BLEND_NONE) {
        out = Fba ? _mm_or_si128(cs, s.Fba) : cs;
    } else {
        __m128i d = was;
        if constexpr (K == WORD24)
            d = _mm_or_si128(_mm_and_si128(d, _mm_set1_epi32(0xFFFFFF)), _mm_set1_epi32(INT32_MIN));
        const __m128i cd = _mm_unpacklo_epi8(d, _mm_setzero_si128());
        out = BlendedBy<Blends, Simple, Fba>(s, cs, cd);
    }
    const __m128i packed = _mm_packus_epi16(out, out);
    return Masked ? _mm_or_si128(_mm_and_si128(was, keep), _mm_andnot_si128(keep, packed)) : packed;
}

// DrawPairs for untextured, unblended pixels: every pixel is the one word
// under the frame mask.
template <Storage K, int Tf, typename Units>
[[gnu::always_inline]] inline void FlatPairs(const Shading &s, uint32_t keepBits, uint8_t *bytes, uint32_t n,
                                             uint32_t colour, Units unit) {
    const __m128i keep = _mm_set1_epi32(static_cast<int>(keepBits));
    const __m128i put = _mm_andnot_si128(keep, Written2<K, Tf, BLEND_NONE, false, false>(
                                                   s, Widen2(colour, colour), _mm_setzero_si128(), keep));
    const uint32_t word = static_cast<uint32_t>(_mm_cvtsi128_si32(put));
    auto one = [&](size_t i) {
        uint8_t *at = bytes + size_t{unit[i]} * 4u;
        const uint32_t v = (Word(at, 0) & keepBits) | word;
        std::memcpy(at, &v, 4);
    };
    size_t i = unit[0] & 1;
    if (i)
        one(0);
    if (keepBits == 0)
        for (const size_t last = n - 1; i < last; i += 2)
            _mm_storel_epi64(reinterpret_cast<__m128i *>(bytes + size_t{unit[i]} * 4u), put);
    else
        for (const size_t last = n - 1; i < last; i += 2) {
            uint8_t *at = bytes + size_t{unit[i]} * 4u;
            const __m128i was = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(at));
            _mm_storel_epi64(reinterpret_cast<__m128i *>(at), _mm_or_si128(_mm_and_si128(was, keep), put));
        }
    if (i < n)
        one(i);
}

// Two filtered rows taken between by the row weights (gv above, wv below).
// Filtered and modulated: the sum of the rows (at most 255 x 256) with its
// low byte cleared is the texel times 256, and its high half against twice
// the colour is the texel times the colour over 128.
template <bool Folded>
[[gnu::always_inline]] inline __m128i Between(__m128i a, __m128i b, __m128i gv, __m128i wv, __m128i twice) {
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, gv), _mm_mullo_epi16(b, wv));
    if constexpr (Folded)
        return _mm_min_epi16(_mm_mulhi_epu16(_mm_and_si128(sum, _mm_set1_epi16(-256)), twice),
                             _mm_set1_epi16(255));
    else
        return _mm_srli_epi16(sum, 8);
}

// Untested pixels of 32- and 24-bit frames whose even and odd pixels are
// neighbouring words: two at a time, read and written as one.
template <Storage K, bool Linear, int Tf, BlendKind Blends, bool Simple, typename Units>
[[gnu::always_inline]] inline void DrawPairs(const Shading &s, const Tests &tests, uint8_t *bytes, uint32_t n,
                                             const uint32_t *texel, const char *topBytes,
                                             const char *bottomBytes, uint32_t fv, Units unit) {
    if constexpr (std::is_same_v<Units, PageUnits>)
        if (UnitsInPage::Fit(unit)) {
            // Addresses from the page's start and the table alone: no wrap, no add a pair.
            DrawPairs<K, Linear, Tf, Blends, Simple>(s, tests, bytes + size_t{unit.Page} * 4u, n, texel,
                                                     topBytes, bottomBytes, fv, UnitsInPage{unit.Table});
            return;
        }
    const uint32_t keepBits = tests.Keep;
    const __m128i keep = _mm_set1_epi32(static_cast<int>(keepBits));
    const __m128i wv = _mm_set1_epi16(static_cast<int16_t>(fv)),
                  gv = _mm_set1_epi16(static_cast<int16_t>(256 - fv));
    constexpr bool Folded = Linear && Tf == TF_MODULATE;
    constexpr int TfOfTexels = Folded ? TF_PLAIN : Tf;
    const __m128i twice = _mm_slli_epi16(s.Fragment, 1);
    auto between = [&](__m128i a, __m128i b) { return Between<Folded>(a, b, gv, wv, twice); };
    // Pixels i and i + 1 as 16-bit lanes: each pixel's four lanes are eight
    // bytes of the filtered rows, so a pair starting at an odd pixel is one
    // unaligned load.
    auto texels = [&](size_t i) {
        if constexpr (Linear) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(topBytes + 8 * i)),
                          b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bottomBytes + 8 * i));
            return between(a, b);
        } else {
            return Widen2(texel[i], texel[i + 1]);
        }
    };
    // Masked: the frame mask keeps bits, read from the words replaced.
    auto run = [&](auto masked, auto fba) {
        constexpr bool Masked = decltype(masked)::value, reads = Masked || Blends != BLEND_NONE,
                       Fba = decltype(fba)::value;
        auto one = [&](uint32_t i) {
            __m128i tex;
            if constexpr (Linear)
                tex = between(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(topBytes + 8 * i)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i *>(bottomBytes + 8 * i)));
            else
                tex = Widen2(texel[i], texel[i]);
            uint8_t *at = bytes + size_t{unit[i]} * 4u;
            const __m128i was =
                reads ? _mm_cvtsi32_si128(static_cast<int>(Word(at, 0))) : _mm_setzero_si128();
            const uint32_t v = static_cast<uint32_t>(
                _mm_cvtsi128_si32(Written2<K, TfOfTexels, Blends, Simple, Masked, Fba>(s, tex, was, keep)));
            std::memcpy(at, &v, 4);
        };
        uint32_t i = unit[0] & 1;
        if (i)
            one(0);
        // Indexes as wide as pointers address without extending them.
        size_t j = i;
        for (const size_t last = n - 1; j < last; j += 2) {
            uint8_t *at = bytes + size_t{unit[j]} * 4u;
            const __m128i was =
                reads ? _mm_loadl_epi64(reinterpret_cast<const __m128i *>(at)) : _mm_setzero_si128();
            _mm_storel_epi64(reinterpret_cast<__m128i *>(at),
                             Written2<K, TfOfTexels, Blends, Simple, Masked, Fba>(s, texels(j), was, keep));
        }
        i = static_cast<uint32_t>(j);
        if (i < n)
            one(i);
    };
    if (n == 0)
        return;
    // The smear's draw without FBA has its own loops that leave it out.
    constexpr bool WithoutFba = Folded && Blends == BLEND_USUAL && Simple;
    if (WithoutFba && _mm_movemask_epi8(_mm_cmpeq_epi8(s.Fba, _mm_setzero_si128())) == 0xFFFF) {
        if (keepBits)
            run(std::true_type(), std::bool_constant<!WithoutFba>());
        else
            run(std::false_type(), std::bool_constant<!WithoutFba>());
        return;
    }
    if (keepBits)
        run(std::true_type(), std::true_type());
    else
        run(std::false_type(), std::true_type());
}

// HalvesRow's filtered pairs of plain, unblended texels, two pairs (four
// pixels) a 256-bit step from pair k while four pixels are left: each
// 128-bit lane does what HalvesRow's lane does for one pair. Returns the
// pair it stopped at; before carries the pairs of an odd column on.
// Near: word pairs 2m + 1 lie 4 words after pairs 2m (PairsNear), and the
// rows' words go on 8 words past their last pair, so that one 32-byte
// load from pair 2m holds both.
template <bool Masked, bool Odd, bool Near = false>
[[gnu::always_inline, gnu::target("avx2")]] inline size_t
PlainHalvesSteps(uint8_t *page, const uint16_t *table, const uint32_t *pair, const uint8_t *top,
                 const uint8_t *bottom, size_t k, uint32_t n, __m256i leftWeight, __m256i weight, __m256i gv,
                 __m256i wv, __m256i fba, __m256i keep, __m128i *before) {
    const __m256i zero = _mm256_setzero_si256();
    auto at = [&](const uint8_t *w, size_t i) __attribute__((target("avx2"), always_inline)) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(w + size_t{pair[i]} * 4u));
    };
    auto two = [&](__m128i lo, __m128i hi) __attribute__((target("avx2"), always_inline)) {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    };
    // Pairs i and i + 1 (i even) in the low halves of the two lanes.
    auto near = [&](const uint8_t *w, size_t i) __attribute__((target("avx2"), always_inline)) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(w + size_t{pair[i]} * 4u));
    };
    // Near and from an odd column: pairs 2k and 2k + 1 of each row, the
    // last load of the step before.
    __m256i held[2] = {zero, zero};
    if constexpr (Near && Odd)
        held[0] = near(top, 2 * k), held[1] = near(bottom, 2 * k);
    // Lefts low, rights high of pairs k and k + 1, one a lane.
    auto both = [&](const uint8_t *w, size_t k, __m128i &carried, __m256i &last)
        __attribute__((target("avx2"), always_inline)) {
        if constexpr (Near) {
            const __m256i b = near(w, 2 * k + 2);
            if constexpr (Odd) {
                // x: pairs 2k .. 2k + 3, y: pairs 2k + 1 .. 2k + 4.
                const __m256i c = near(w, 2 * k + 4), evens = _mm256_permute2x128_si256(last, b, 0x20),
                              odds = _mm256_permute2x128_si256(last, b, 0x31);
                const __m256i x = _mm256_unpacklo_epi64(evens, odds),
                              y = _mm256_unpacklo_epi64(odds, _mm256_permute2x128_si256(b, c, 0x20));
                last = c;
                return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(x), _mm256_castsi256_ps(y),
                                                             _MM_SHUFFLE(2, 0, 3, 1)));
            } else {
                // Pairs 2k, 2k + 1 | 2k + 2, 2k + 3 word by word.
                const __m256i a = near(w, 2 * k);
                return _mm256_unpacklo_epi32(_mm256_permute2x128_si256(a, b, 0x20),
                                             _mm256_permute2x128_si256(a, b, 0x31));
            }
        } else if constexpr (Odd) {
            const __m128i a = at(w, 2 * k + 1), b = at(w, 2 * k + 2), c = at(w, 2 * k + 3),
                          d = at(w, 2 * k + 4);
            const __m256i x = two(_mm_unpacklo_epi64(carried, a), _mm_unpacklo_epi64(b, c)),
                          y = two(_mm_unpacklo_epi64(a, b), _mm_unpacklo_epi64(c, d));
            carried = d;
            return _mm256_castps_si256(
                _mm256_shuffle_ps(_mm256_castsi256_ps(x), _mm256_castsi256_ps(y), _MM_SHUFFLE(2, 0, 3, 1)));
        } else {
            return _mm256_shuffle_epi32(two(_mm_unpacklo_epi64(at(w, 2 * k), at(w, 2 * k + 1)),
                                            _mm_unpacklo_epi64(at(w, 2 * k + 2), at(w, 2 * k + 3))),
                                        _MM_SHUFFLE(3, 1, 2, 0));
        }
    };
    auto along = [&](__m256i v) __attribute__((target("avx2"), always_inline)) {
        return _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), leftWeight),
                             _mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), weight)),
            8);
    };
    for (; 2 * k + 4 <= n; k += 2) {
        const __m256i a = along(both(top, k, before[0], held[0])),
                      b = along(both(bottom, k, before[1], held[1]));
        const __m256i tex =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, gv), _mm256_mullo_epi16(b, wv)), 8);
        const __m256i out = _mm256_or_si256(tex, fba);
        __m256i packed = _mm256_packus_epi16(out, out);
        uint8_t *to0 = page + size_t{table[2 * k]} * 4u, *to1 = page + size_t{table[2 * k + 2]} * 4u;
        if constexpr (Masked) {
            const __m256i was = two(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(to0)),
                                    _mm_loadl_epi64(reinterpret_cast<const __m128i *>(to1)));
            packed = _mm256_or_si256(_mm256_and_si256(was, keep), _mm256_andnot_si256(keep, packed));
        }
        _mm_storel_epi64(reinterpret_cast<__m128i *>(to0), _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(to1), _mm256_extracti128_si256(packed, 1));
    }
    // The tail reads the low word pair of what is carried.
    if constexpr (Near && Odd)
        before[0] = _mm256_castsi256_si128(held[0]), before[1] = _mm256_castsi256_si128(held[1]);
    return k;
}

// Whether each even word pair's next lies 4 words on (the two columns of a
// 32-bit block row beside it), for PlainHalvesSteps' Near loads of pairs
// 0 .. last.
[[gnu::always_inline]] static inline bool PairsNear(const uint32_t *pair, uint32_t last) {
    for (uint32_t i = 0; i + 1 <= last; i += 2)
        if (pair[i + 1] != pair[i] + 4)
            return false;
    return true;
}

template <bool Masked, bool Odd>
[[gnu::noinline, gnu::target("avx2")]] size_t
PlainHalvesWide(uint8_t *page, const uint16_t *table, const uint32_t *pair, const uint8_t *top,
                const uint8_t *bottom, size_t k, uint32_t n, const __m128i *weights, __m128i *before) {
    return PlainHalvesSteps<Masked, Odd>(
        page, table, pair, top, bottom, k, n, _mm256_broadcastsi128_si256(weights[0]),
        _mm256_broadcastsi128_si256(weights[1]), _mm256_broadcastsi128_si256(weights[2]),
        _mm256_broadcastsi128_si256(weights[3]), _mm256_broadcastsi128_si256(weights[4]),
        _mm256_broadcastsi128_si256(weights[5]), before);
}

// The words of HalvesRow's two texel rows; false when either would wrap
// round the memory or the frame row does not start at an even unit of one
// page that ends before the memory does.
[[gnu::always_inline]] static inline bool HalvesWords(const BufferRows &texRows, const uint8_t *texBytes,
                                                      const uint32_t *want, const Columns &c, PageUnits units,
                                                      const uint8_t **words) {
    for (int r = 0; r < 2; ++r) {
        const RowAddress row = texRows.Row(want[r]);
        const int64_t first = int64_t{row.Base} + row.Table[0] - texRows.Table[0];
        if (first < 0 || first + c.MostPair + 1 > row.Mask)
            return false;
        words[r] = texBytes + size_t(first) * 4u;
    }
    // The frame's units are words, at most a page's 2048 on from Page.
    constexpr uint32_t kLastInPage = 2047;
    return units.Mask >= kLastInPage && units.Page <= units.Mask - kLastInPage && !(units.Table[0] & 1);
}

// Lefts in the low words, rights in the high ones, of HalvesRow's pair k of
// a row's words; from an odd column, the pair before carried over.
template <bool Odd>
[[gnu::always_inline]] inline __m128i PairOf(const uint8_t *w, const uint32_t *pair, size_t k,
                                             __m128i &before) {
    auto at = [&](size_t i) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(w + size_t{pair[i]} * 4u));
    };
    if constexpr (Odd) {
        const __m128i a = at(2 * k + 1), b = at(2 * k + 2);
        const __m128i v = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(_mm_unpacklo_epi64(before, a)),
                                                          _mm_castsi128_ps(_mm_unpacklo_epi64(a, b)),
                                                          _MM_SHUFFLE(2, 0, 3, 1)));
        before = b;
        return v;
    } else {
        return _mm_shuffle_epi32(_mm_unpacklo_epi64(at(2 * k), at(2 * k + 1)), _MM_SHUFFLE(3, 1, 2, 0));
    }
}

// What a sprite's rows share for PlainHalvesRowsWide.
struct HalvesSprite {
    BufferRows TexRows, FrameRows;
    WrapRule RowWrap;
    const uint8_t *TexBytes;
    uint8_t *Bytes;
    const Columns *C;
    const int32_t *V;
    int32_t Y0;
    uint32_t N, ScanMsk, Page, In;
    bool HalfWeights;
    __m128i Fba, Keep;
};

// Halves columns of 32-bit texels straight into a frame row inside one
// page that needs no wrapping, both texel rows new: each pixel pair's four
// texels of both rows filtered along u as AlongUWords does, between the
// rows and drawn as DrawPairs does, with no filtered rows kept. The rows'
// words as AlongUWords finds them; false, with nothing drawn, when either
// would wrap round the memory or the frame row starts at an odd unit.
template <Storage K, int Tf, BlendKind Blends, bool Simple>
[[gnu::always_inline]] inline bool HalvesRow(const Shading &s, const Tests &tests, uint8_t *bytes,
                                             const BufferRows &texRows, const uint8_t *texBytes,
                                             const uint32_t *want, const Columns &c, uint32_t n, uint32_t fv,
                                             bool halfWeights, bool halfFix, PageUnits units, bool wide) {
    const uint8_t *words[2];
    if (!HalvesWords(texRows, texBytes, want, c, units, words))
        return false;
    uint8_t *page = bytes + size_t{units.Page} * 4u;
    const uint16_t *table = units.Table;
    const uint32_t keepBits = tests.Keep;
    const __m128i keep = _mm_set1_epi32(static_cast<int>(keepBits));
    const __m128i wv = _mm_set1_epi16(static_cast<int16_t>(fv)),
                  gv = _mm_set1_epi16(static_cast<int16_t>(256 - fv));
    constexpr bool Folded = Tf == TF_MODULATE;
    constexpr int TfOfTexels = Folded ? TF_PLAIN : Tf;
    const __m128i twice = _mm_slli_epi16(s.Fragment, 1);
    const __m128i leftWeight = c.LeftWeight[0], weight = c.Weight[0], zero = _mm_setzero_si128();
    const uint32_t *pair = c.Pair;
    const uint8_t *top = words[0], *bottom = words[1];
    const bool average = !Folded && fv == 128 && halfWeights;
    auto at = [&](const uint8_t *w, size_t i) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(w + size_t{pair[i]} * 4u));
    };
    auto along = [&](__m128i both) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(both, zero), leftWeight),
                                            _mm_mullo_epi16(_mm_unpackhi_epi8(both, zero), weight)),
                              8);
    };
    auto between = [&](__m128i a, __m128i b) { return Between<Folded>(a, b, gv, wv, twice); };
    auto run = [&](auto masked, auto odd) {
        constexpr bool Masked = decltype(masked)::value, Odd = decltype(odd)::value,
                       reads = Masked || Blends != BLEND_NONE;
        // Lefts in the low words, rights in the high ones; from an odd
        // column, the pair before carried over.
        __m128i beforeTop = zero, beforeBottom = zero;
        if constexpr (Odd)
            beforeTop = at(top, 0), beforeBottom = at(bottom, 0);
        auto both = [&](const uint8_t *w, size_t k, __m128i &before) {
            return PairOf<Odd>(w, pair, k, before);
        };
        size_t k = 0;
        if (average) {
            // Every weight a half: (l 128 + r 128) >> 8 is the floor of
            // the mean, made of the bytes of four pixels at once. Lefts
            // and rights of pixels 4g .. 4g + 3 from word pairs 4g (from
            // an odd column: to 4g + 4).
            const __m128i low7 = _mm_set1_epi8(0x7F);
            auto mean = [&](__m128i a, __m128i b) {
                return _mm_add_epi8(_mm_and_si128(a, b),
                                    _mm_and_si128(_mm_srli_epi16(_mm_xor_si128(a, b), 1), low7));
            };
            auto meanOf = [&](const uint8_t *w, size_t g, __m128i &before) {
                const size_t j = 4 * g;
                __m128i l, r;
                if constexpr (Odd) {
                    const __m128i p1 = at(w, j + 1), p2 = at(w, j + 2), p3 = at(w, j + 3), p4 = at(w, j + 4);
                    l = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(_mm_unpacklo_epi64(before, p1)),
                                                        _mm_castsi128_ps(_mm_unpacklo_epi64(p2, p3)),
                                                        _MM_SHUFFLE(3, 1, 3, 1)));
                    r = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(_mm_unpacklo_epi64(p1, p2)),
                                                        _mm_castsi128_ps(_mm_unpacklo_epi64(p3, p4)),
                                                        _MM_SHUFFLE(2, 0, 2, 0)));
                    before = p4;
                } else {
                    const __m128 a = _mm_castsi128_ps(_mm_unpacklo_epi64(at(w, j), at(w, j + 1))),
                                 b = _mm_castsi128_ps(_mm_unpacklo_epi64(at(w, j + 2), at(w, j + 3)));
                    l = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
                    r = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
                }
                return mean(l, r);
            };
            // Cs FIX / 128 + Cd at FIX 64 into 32-bit words, colours clamped:
            // half of each colour byte added to the frame's, saturating, as
            // the pack clamps; alpha the source's (with FBA).
            if constexpr (K == WORD && Tf == TF_PLAIN && Blends == BLEND_ADD_FIXED && Simple)
                if (halfFix) {
                    const __m128i alphas = _mm_set1_epi32(INT32_MIN >> 7),
                                  fba = _mm_packus_epi16(s.Fba, s.Fba);
                    for (size_t g = 0; 4 * g + 4 <= n; ++g, k += 2) {
                        const __m128i tex = mean(meanOf(top, g, beforeTop), meanOf(bottom, g, beforeBottom));
                        uint8_t *to0 = page + size_t{table[2 * k]} * 4u,
                                *to1 = page + size_t{table[2 * k + 2]} * 4u;
                        const __m128i was =
                            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(to0)),
                                               _mm_loadl_epi64(reinterpret_cast<const __m128i *>(to1)));
                        const __m128i sum = _mm_adds_epu8(_mm_and_si128(_mm_srli_epi16(tex, 1), low7), was);
                        __m128i out = _mm_or_si128(_mm_andnot_si128(alphas, sum),
                                                   _mm_or_si128(_mm_and_si128(alphas, tex), fba));
                        if constexpr (Masked)
                            out = _mm_or_si128(_mm_and_si128(was, keep), _mm_andnot_si128(keep, out));
                        _mm_storel_epi64(reinterpret_cast<__m128i *>(to0), out);
                        _mm_storel_epi64(reinterpret_cast<__m128i *>(to1), _mm_unpackhi_epi64(out, out));
                    }
                }
            for (size_t g = k / 2; 4 * g + 4 <= n; ++g, k += 2) {
                const __m128i tex = mean(meanOf(top, g, beforeTop), meanOf(bottom, g, beforeBottom));
                uint8_t *to0 = page + size_t{table[2 * k]} * 4u, *to1 = page + size_t{table[2 * k + 2]} * 4u;
                const __m128i was0 = reads ? _mm_loadl_epi64(reinterpret_cast<const __m128i *>(to0)) : zero,
                              was1 = reads ? _mm_loadl_epi64(reinterpret_cast<const __m128i *>(to1)) : zero;
                _mm_storel_epi64(reinterpret_cast<__m128i *>(to0),
                                 Written2<K, TfOfTexels, Blends, Simple, Masked>(
                                     s, _mm_unpacklo_epi8(tex, zero), was0, keep));
                _mm_storel_epi64(reinterpret_cast<__m128i *>(to1),
                                 Written2<K, TfOfTexels, Blends, Simple, Masked>(
                                     s, _mm_unpackhi_epi8(tex, zero), was1, keep));
            }
        }
        if constexpr (Blends == BLEND_NONE && Tf == TF_PLAIN)
            if (wide && 2 * k + 4 <= n) {
                const __m128i weights[6] = {leftWeight, weight, gv, wv, s.Fba, keep};
                __m128i carried[2] = {beforeTop, beforeBottom};
                k = PlainHalvesWide<Masked, Odd>(page, table, pair, top, bottom, k, n, weights, carried);
                beforeTop = carried[0], beforeBottom = carried[1];
            }
        for (; 2 * k < n; ++k) {
            const __m128i tex = between(along(both(top, k, beforeTop)), along(both(bottom, k, beforeBottom)));
            uint8_t *to = page + size_t{table[2 * k]} * 4u;
            const __m128i was =
                reads ? _mm_loadl_epi64(reinterpret_cast<const __m128i *>(to)) : _mm_setzero_si128();
            _mm_storel_epi64(reinterpret_cast<__m128i *>(to),
                             Written2<K, TfOfTexels, Blends, Simple, Masked>(s, tex, was, keep));
        }
    };
    if (keepBits)
        c.WordsOdd ? run(std::true_type(), std::true_type()) : run(std::true_type(), std::false_type());
    else
        c.WordsOdd ? run(std::false_type(), std::true_type()) : run(std::false_type(), std::false_type());
    return true;
}

// HalvesRow's plain, unblended rows with the wide steps, from row y while
// each is drawn that way with no filtered row held, the sprite's set-up
// made once. Returns the row it stopped at.
template <bool Masked, bool Odd>
[[gnu::noinline, gnu::target("avx2")]] int32_t PlainHalvesRowsWide(const HalvesSprite &h, const Shading &s,
                                                                   int32_t y, int32_t y1) {
    const Columns &c = *h.C;
    const uint32_t n = h.N;
    const __m256i leftWeight = _mm256_broadcastsi128_si256(c.LeftWeight[0]),
                  weight = _mm256_broadcastsi128_si256(c.Weight[0]), fba = _mm256_broadcastsi128_si256(h.Fba),
                  keep = _mm256_broadcastsi128_si256(h.Keep);
    const __m128i zero = _mm_setzero_si128();
    auto along = [&](__m128i both) __attribute__((target("avx2"), always_inline)) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(both, zero), c.LeftWeight[0]),
                                            _mm_mullo_epi16(_mm_unpackhi_epi8(both, zero), c.Weight[0])),
                              8);
    };
    // Pairs 0 .. n (from an odd column) or n - 1 read.
    const bool near = PairsNear(c.Pair, Odd ? n : n - 1);
    const uint8_t *wordsEnd = h.TexBytes + (size_t{h.TexRows.Mask} + 1) * 4u;
    for (; y <= y1; ++y) {
        if ((h.ScanMsk == 2 && !(y & 1)) || (h.ScanMsk == 3 && (y & 1)))
            continue;
        const RowAddress frameRow = h.FrameRows.Row(static_cast<uint32_t>(y));
        const int32_t v0 = h.V[y - h.Y0] - 0x8000;
        const uint32_t want[2] = {h.RowWrap(v0 >> 16), h.RowWrap((v0 >> 16) + 1)},
                       fv = (static_cast<uint32_t>(v0) >> 8) & 0xFF;
        const PageUnits units{frameRow.Base + h.Page, frameRow.Table + h.In, frameRow.Mask};
        const uint8_t *words[2];
        // Halved weights at 128 take HalvesRow's means instead.
        if (!HalvesWords(h.TexRows, h.TexBytes, want, c, units, words) || (fv == 128 && h.HalfWeights))
            return y;
        uint8_t *page = h.Bytes + size_t{units.Page} * 4u;
        const uint16_t *table = units.Table;
        const __m128i wv = _mm_set1_epi16(static_cast<int16_t>(fv)),
                      gv = _mm_set1_epi16(static_cast<int16_t>(256 - fv));
        // Near loads read 8 words from the last pair, and carry their own.
        const size_t reach = (size_t{c.MostPair} + 8) * 4u;
        const bool nearRow = near && std::max(words[0], words[1]) + reach <= wordsEnd;
        __m128i before[2] = {zero, zero};
        if constexpr (Odd)
            if (!nearRow)
                for (int r = 0; r < 2; ++r)
                    before[r] =
                        _mm_loadl_epi64(reinterpret_cast<const __m128i *>(words[r] + size_t{c.Pair[0]} * 4u));
        const __m256i gv2 = _mm256_broadcastsi128_si256(gv), wv2 = _mm256_broadcastsi128_si256(wv);
        size_t k = nearRow
                       ? PlainHalvesSteps<Masked, Odd, true>(page, table, c.Pair, words[0], words[1], 0, n,
                                                             leftWeight, weight, gv2, wv2, fba, keep, before)
                       : PlainHalvesSteps<Masked, Odd>(page, table, c.Pair, words[0], words[1], 0, n,
                                                       leftWeight, weight, gv2, wv2, fba, keep, before);
        for (; 2 * k < n; ++k) {
            const __m128i tex =
                Between<false>(along(PairOf<Odd>(words[0], c.Pair, k, before[0])),
                               along(PairOf<Odd>(words[1], c.Pair, k, before[1])), gv, wv, zero);
            uint8_t *to = page + size_t{table[2 * k]} * 4u;
            const __m128i was = Masked ? _mm_loadl_epi64(reinterpret_cast<const __m128i *>(to)) : zero;
            _mm_storel_epi64(reinterpret_cast<__m128i *>(to),
                             Written2<WORD, TF_PLAIN, BLEND_NONE, false, Masked>(s, tex, was, h.Keep));
        }
    }
    return y;
}

// IndexHalvesRows' two rows and DrawPairs' plain, unblended pixels in one
// pass, for a palette whose entries share their colour bytes: those bytes
// filter to themselves (the weights sum to 256), so that each pixel is the
// palette's colour with its alpha filtered from its four texels' alphas,
// eight pixels to a vector, the same weights and the same 16-bit sums.
// False, with nothing drawn, when either row's units would wrap round the
// memory.
[[gnu::always_inline]] static inline bool AlphaHalvesRow(const Texels &t, const BufferRows &texRows,
                                                         const IndexHalves &h, const uint32_t *want,
                                                         const Columns &c, uint32_t n, uint32_t fv,
                                                         const uint16_t *alpha, uint32_t colour, uint32_t fba,
                                                         uint32_t keepBits, uint8_t *bytes,
                                                         const RowAddress &frameRow, const RowPages &pages) {
    const uint8_t *index[2];
    for (int r = 0; r < 2; ++r) {
        const RowAddress row = texRows.Row(want[r]);
        const int64_t f = int64_t{row.Base} + row.Table[0] - texRows.Table[0];
        if (f < 0 || f + h.MostUnit > row.Mask)
            return false;
        index[r] = t.Bytes + t.Shift / 8 + size_t(f) * 4u;
    }
    const uint8_t *top = index[0], *bottom = index[1];
    const uint32_t *unit = h.Unit;
    const uint32_t weight = static_cast<uint32_t>(_mm_cvtsi128_si32(c.Weight[0])) & 0xFFFFu;
    const __m128i w = _mm_set1_epi16(static_cast<int16_t>(weight)),
                  lw = _mm_set1_epi16(static_cast<int16_t>(256 - weight)),
                  wv = _mm_set1_epi16(static_cast<int16_t>(fv)),
                  gv = _mm_set1_epi16(static_cast<int16_t>(256 - fv)), zero = _mm_setzero_si128(),
                  word = _mm_set1_epi32(static_cast<int>((colour & 0xFFFFFFu) | fba));
    alignas(16) uint32_t words[kMaxColumns + 8];
    auto filtered = [&](__m128i tl, __m128i tr, __m128i bl, __m128i br, uint32_t i) {
        const __m128i a = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(tl, lw), _mm_mullo_epi16(tr, w)), 8),
                      b = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(bl, lw), _mm_mullo_epi16(br, w)), 8);
        const __m128i v = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, gv), _mm_mullo_epi16(b, wv)), 8);
        _mm_store_si128(reinterpret_cast<__m128i *>(words + i),
                        _mm_or_si128(_mm_slli_epi32(_mm_unpacklo_epi16(v, zero), 24), word));
        _mm_store_si128(reinterpret_cast<__m128i *>(words + i + 4),
                        _mm_or_si128(_mm_slli_epi32(_mm_unpackhi_epi16(v, zero), 24), word));
    };
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m128i tl = zero, tr = zero, bl = zero, br = zero;
        const uint32_t *u = unit + 2 * i;
        auto lane = [&](auto k) {
            constexpr int K = decltype(k)::value;
            const size_t l = u[2 * K], r = u[2 * K + 1];
            tl = _mm_insert_epi16(tl, alpha[top[l]], K), tr = _mm_insert_epi16(tr, alpha[top[r]], K);
            bl = _mm_insert_epi16(bl, alpha[bottom[l]], K), br = _mm_insert_epi16(br, alpha[bottom[r]], K);
        };
        lane(std::integral_constant<int, 0>()), lane(std::integral_constant<int, 1>());
        lane(std::integral_constant<int, 2>()), lane(std::integral_constant<int, 3>());
        lane(std::integral_constant<int, 4>()), lane(std::integral_constant<int, 5>());
        lane(std::integral_constant<int, 6>()), lane(std::integral_constant<int, 7>());
        filtered(tl, tr, bl, br, i);
    }
    if (i < n) {
        alignas(16) uint16_t l4[4][8] = {};
        for (uint32_t k = 0; i + k < n; ++k) {
            const size_t l = unit[2 * (i + k)], r = unit[2 * (i + k) + 1];
            l4[0][k] = alpha[top[l]], l4[1][k] = alpha[top[r]], l4[2][k] = alpha[bottom[l]],
            l4[3][k] = alpha[bottom[r]];
        }
        auto at = [&](int j) { return _mm_load_si128(reinterpret_cast<const __m128i *>(l4[j])); };
        filtered(at(0), at(1), at(2), at(3), i);
    }
    // Into the frame as DrawPairs writes: a pixel alone before an odd
    // unit, then pairs of words, under the frame mask.
    const __m128i keep = _mm_set1_epi32(static_cast<int>(keepBits));
    pages.In(frameRow, [&](uint32_t from, uint32_t k, PageUnits units) {
        const uint32_t *v = words + from;
        auto one = [&](size_t j) {
            uint8_t *at = bytes + size_t{units[j]} * 4u;
            const uint32_t value = (Word(at, 0) & keepBits) | (v[j] & ~keepBits);
            std::memcpy(at, &value, 4);
        };
        size_t j = units[0] & 1;
        if (j)
            one(0);
        for (const size_t last = k - 1; j < last; j += 2) {
            uint8_t *at = bytes + size_t{units[j]} * 4u;
            const __m128i put = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(v + j));
            _mm_storel_epi64(
                reinterpret_cast<__m128i *>(at),
                keepBits ? _mm_or_si128(_mm_and_si128(_mm_loadl_epi64(reinterpret_cast<__m128i *>(at)), keep),
                                        _mm_andnot_si128(keep, put))
                         : put);
        }
        if (j < k)
            one(j);
    });
    return true;
}

struct Prepared;

// The rows of a sprite, with the pixel loop its set-up chooses.
typedef void (*RowsFn)(const DrawSetup &, const SpriteRows &, const Prepared &, const Columns &,
                       FilteredRows &);

template <Storage K, bool Linear, int Tf, BlendKind Blends, bool Simple, bool Paired>
void PixelRows(const DrawSetup &d, const SpriteRows &s, const Prepared &p, const Columns &c, FilteredRows &f);

template <Storage K, bool Linear, int Tf, bool Simple> RowsFn RowsFor(BlendKind blend, bool paired) {
    if constexpr (K != HALF)
        if (paired)
            switch (blend) {
            case BLEND_NONE:
                return PixelRows<K, Linear, Tf, BLEND_NONE, false, true>;
            case BLEND_USUAL:
                return PixelRows<K, Linear, Tf, BLEND_USUAL, Simple, true>;
            case BLEND_TOWARDS:
                return PixelRows<K, Linear, Tf, BLEND_TOWARDS, Simple, true>;
            case BLEND_BY_DEST:
                return PixelRows<K, Linear, Tf, BLEND_BY_DEST, Simple, true>;
            case BLEND_ADD_FIXED:
                return PixelRows<K, Linear, Tf, BLEND_ADD_FIXED, Simple, true>;
            case BLEND_LESS_FIXED:
                return PixelRows<K, Linear, Tf, BLEND_LESS_FIXED, Simple, true>;
            default:
                return PixelRows<K, Linear, Tf, BLEND_OTHER, Simple, true>;
            }
    return blend == BLEND_NONE    ? PixelRows<K, Linear, Tf, BLEND_NONE, false, false>
           : blend == BLEND_USUAL ? PixelRows<K, Linear, Tf, BLEND_USUAL, Simple, false>
                                  : PixelRows<K, Linear, Tf, BLEND_OTHER, Simple, false>;
}

// 32-bit frames have instances for the texture functions and blending the
// passes use, 24-bit ones for plain texels with colours clamped; others take
// the general choices.
template <Storage K, bool Linear> RowsFn RowsFor(int tf, bool simple, BlendKind blend, bool paired) {
    if constexpr (K == WORD24)
        if (simple && tf == TF_PLAIN)
            return RowsFor<K, Linear, TF_PLAIN, true>(blend, paired);
    if constexpr (K == WORD) {
        if (simple)
            return tf == TF_PLAIN      ? RowsFor<K, Linear, TF_PLAIN, true>(blend, paired)
                   : tf == TF_MODULATE ? RowsFor<K, Linear, TF_MODULATE, true>(blend, paired)
                                       : RowsFor<K, Linear, TF_ANY, true>(blend, paired);
        return tf == TF_PLAIN      ? RowsFor<K, Linear, TF_PLAIN, false>(blend, paired)
               : tf == TF_MODULATE ? RowsFor<K, Linear, TF_MODULATE, false>(blend, paired)
                                   : RowsFor<K, Linear, TF_ANY, false>(blend, paired);
    }
    return tf == TF_PLAIN ? RowsFor<K, Linear, TF_PLAIN, false>(blend, paired)
                          : RowsFor<K, Linear, TF_ANY, false>(blend, paired);
}

// Nearest indexed texels whose pixels do not depend on the frame: the
// written colour and what is written are worked out once per index.
template <Storage K, TexelKind T, typename PixelUnit>
void DrawIndexed(const Texels &texels, const Tests &tests, const uint32_t *colour, const uint8_t *flags,
                 uint8_t *bytes, const RowAddress &rowAddress, const Columns &c, uint32_t i0, uint32_t n,
                 PixelUnit unit, const uint32_t *depthUnit) {
    const Texels tx = texels;
    const Tests t = tests;
    const RowAddress row = rowAddress;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t index = IndexAt<T>(tx, UnitOf(row, c, 0, i0 + i));
        uint8_t write = flags[index];
        if (t.DepthRead && write && !DepthPasses(t, bytes, depthUnit[i]))
            write = 0;
        Put<K>(t, bytes, unit(i), write, colour[index]);
    }
}

// Pages [0, 512) as bits.
struct PageSet {
    uint64_t Bits[LOCAL_MEMORY_PAGES / 64] = {};
    bool Meets(const PageSet &o) const {
        for (uint32_t i = 0; i < LOCAL_MEMORY_PAGES / 64; ++i)
            if (Bits[i] & o.Bits[i])
                return true;
        return false;
    }
};

static void Mark(uint32_t page, void *arg) {
    auto *s = static_cast<PageSet *>(arg);
    s->Bits[page >> 6] |= 1ull << (page & 63);
}

// The first and last page a rectangle of a buffer can touch (the last
// past the end when the buffer wraps around the memory).
static void PageRange(const PsmLayout &l, uint32_t bp, uint32_t bw, uint32_t x0, uint32_t y0, uint32_t x1,
                      uint32_t y1, uint32_t *first, uint32_t *last) {
    uint32_t perRow = (bw * 64) >> l.PageWidthShift;
    perRow = perRow == 0 ? 1 : perRow;
    *first = (bp >> 5) + (y0 >> l.PageHeightShift) * perRow + (x0 >> l.PageWidthShift);
    *last = (bp >> 5) + (y1 >> l.PageHeightShift) * perRow + (x1 >> l.PageWidthShift) + ((bp & 31) ? 1 : 0);
}

// The bits of its storage word a texel's value comes from.
static uint32_t ReadBits(TexelKind k, uint32_t unit, const PsmLayout &l) {
    switch (k) {
    case TEX_WORD:
        return 0xFFFFFFFFu;
    case TEX_WORD24:
        return 0x00FFFFFFu;
    case TEX_HALF:
        return 0xFFFFu << ((unit & 1) * 16);
    case TEX_BYTE_INDEX:
        return 0xFFu << ((unit & 3) * 8);
    case TEX_NIBBLE_INDEX:
        return 0xFu << ((unit & 7) * 4);
    default:
        return ((1u << l.ValueBits) - 1) << l.ValueShift;
    }
}

// Whether the place of every texel of a format in its word is that of its
// column (in page row 0) plus that of its row (in page column 0).
inline bool PlacesAdd(const PsmLayout &l, uint32_t place) {
    static TW_GS_THREAD_LOCAL int8_t known[64] = {};
    int8_t &k = known[l.Psm & 63];
    if (k == 0) {
        bool adds = true;
        for (uint32_t y = 0; y < l.PageHeight; ++y)
            for (uint32_t x = 0; x < l.PageWidth; ++x)
                adds = adds && (l.Table[(y << l.PageWidthShift) + x] & place) ==
                                   (l.Table[x] & place) + (l.Table[y << l.PageWidthShift] & place);
        k = adds ? 1 : -1;
    }
    return k > 0;
}

// The places in their words (as bits) of the texels of columns [0, n) of
// the first `sets` sets, in page row 0.
static uint32_t ColumnPlaces(const PsmLayout &l, const Columns &c, int sets, uint32_t n) {
    const uint32_t place = l.UnitBits < 32 ? 32 / l.UnitBits - 1 : 0;
    uint32_t columns = 0;
    for (int j = 0; j < sets; ++j)
        for (uint32_t i = 0; i < n; ++i)
            columns |= 1u << (l.Table[c.In[j][i]] & place);
    return columns;
}

// Whether no texel of a sprite holds bits the frame mask lets through,
// wherever the buffers lie (the bits' places in their words do not depend
// on the bases).
static bool BitsApart(const DrawSetup &d, const SpriteRows &s, const Texels &tx, const PsmLayout &tl,
                      const Columns &c, uint32_t frameBits, const WrapRule &rowWrap) {
    const TextureView &tv = d.Tex;
    const bool linear = d.Linear;
    const uint32_t n = static_cast<uint32_t>(s.X1 - s.X0), rows = static_cast<uint32_t>(s.Y1 - s.Y0 + 1);
    const uint32_t written = frameBits == 16   ? (~Mask16(d.Fbmsk) & 0xFFFFu) * 0x10001u
                             : frameBits == 24 ? ~d.Fbmsk & 0x00FFFFFFu
                                               : ~d.Fbmsk;
    // Bits that no pixel writes, wherever they are.
    const bool perTexel = tx.Kind == TEX_HALF || tx.Kind == TEX_BYTE_INDEX || tx.Kind == TEX_NIBBLE_INDEX;
    if (!perTexel && (ReadBits(tx.Kind, 0, tl) & written) == 0)
        return true;
    if (perTexel && uint64_t(rows) * n * (linear ? 4 : 1) <= kMostCheckedTexels) {
        // A texel's bits are its unit's place in the word times its width.
        const uint32_t width = tx.Kind == TEX_HALF ? 16 : (tx.Kind == TEX_BYTE_INDEX ? 8 : 4);
        const uint32_t place = 32 / width - 1, bits = ReadBits(tx.Kind, 0, tl);
        // Pages and buffer bases hold whole words: the place is the page table's, the sum
        // of its column's and its row's.
        const uint32_t heightMask = tl.PageHeight - 1;
        uint32_t columns = linear ? 0 : c.Places, texelRows = 0, read = 0;
        if (columns == 0)
            columns = ColumnPlaces(tl, c, linear ? 2 : 1, n);
        // The bits read by the columns' texels in the rows seen so far.
        auto readOf = [&](uint32_t rowPlaces) {
            uint32_t places = 0, bitsRead = 0;
            for (uint32_t m = columns; m; m &= m - 1)
                places |= rowPlaces << __builtin_ctz(m);
            for (uint32_t m = places; m; m &= m - 1)
                bitsRead |= bits << (width * static_cast<uint32_t>(__builtin_ctz(m)));
            return bitsRead;
        };
        for (uint32_t y = 0; y < rows && !(read & written); ++y) {
            const TexelRows r =
                linear ? RowsOf(tv, linear, s.V[y]) : TexelRows{{rowWrap(s.V[y] >> 16), 0}, 0};
            for (int k = 0; k < (linear ? 2 : 1); ++k) {
                const uint32_t row = 1u << (tl.Table[(r.Y[k] & heightMask) << tl.PageWidthShift] & place);
                if (!(texelRows & row))
                    texelRows |= row, read = readOf(texelRows);
            }
        }
        if (PlacesAdd(tl, place) && !(read & written))
            return true;
    }
    return false;
}

static void TexelRowRange(const DrawSetup &d, const SpriteRows &s, uint32_t *minY, uint32_t *maxY);
static bool PagesApart(const DrawSetup &d, const SpriteRows &s, const PsmLayout &tl, uint32_t minX,
                       uint32_t maxX, uint32_t minY, uint32_t maxY);

// Whether a sprite reads only what it does not write: the bits of its
// texels against the bits the frame mask lets through, then the texels'
// pages against the frame's.
static bool ReadsOnlyUnwritten(const DrawSetup &d, const SpriteRows &s, const Texels &tx, const PsmLayout &tl,
                               const Columns &c, uint32_t frameBits, const WrapRule &rowWrap) {
    if (BitsApart(d, s, tx, tl, c, frameBits, rowWrap))
        return true;
    uint32_t minY, maxY;
    TexelRowRange(d, s, &minY, &maxY);
    return PagesApart(d, s, tl, c.MinX, c.MaxX, minY, maxY);
}

// The first and last texel row a sprite reads.
static void TexelRowRange(const DrawSetup &d, const SpriteRows &s, uint32_t *minY, uint32_t *maxY) {
    const uint32_t rows = static_cast<uint32_t>(s.Y1 - s.Y0 + 1);
    *minY = ~0u, *maxY = 0;
    if (d.Tex.Wmt == 1 || d.Tex.Wmt == 2) {
        // Clamps keep the order of coordinates: the rows of the least and the
        // greatest (in ordered rows, the first and the last).
        int32_t lo = std::min(s.V[0], s.V[rows - 1]), hi = std::max(s.V[0], s.V[rows - 1]);
        if (!s.Ordered)
            for (uint32_t y = 1; y + 1 < rows; ++y)
                lo = std::min(lo, s.V[y]), hi = std::max(hi, s.V[y]);
        const TexelRows a = RowsOf(d.Tex, d.Linear, lo), b = RowsOf(d.Tex, d.Linear, hi);
        *minY = std::min({a.Y[0], a.Y[1], b.Y[0], b.Y[1]}),
        *maxY = std::max({a.Y[0], a.Y[1], b.Y[0], b.Y[1]});
        return;
    }
    for (uint32_t y = 0; y < rows; ++y) {
        const TexelRows r = RowsOf(d.Tex, d.Linear, s.V[y]);
        *minY = std::min({*minY, r.Y[0], r.Y[1]}), *maxY = std::max({*maxY, r.Y[0], r.Y[1]});
    }
}

// Whether the texels of columns minX..maxX of rows minY..maxY lie in pages
// the sprite's pixels do not.
static bool PagesApart(const DrawSetup &d, const SpriteRows &s, const PsmLayout &tl, uint32_t minX,
                       uint32_t maxX, uint32_t minY, uint32_t maxY) {
    const TextureCacheEntry &e = *d.Tex.Entry;
    const uint32_t x0 = static_cast<uint32_t>(s.X0), x1 = static_cast<uint32_t>(s.X1 - 1);
    const uint32_t y0 = static_cast<uint32_t>(s.Y0), y1 = static_cast<uint32_t>(s.Y1);
    uint32_t f0, f1, t0, t1;
    PageRange(*d.Frame, d.Fbp, d.Fbw, x0, y0, x1, y1, &f0, &f1);
    PageRange(tl, e.Tbp, e.Tbw, minX, minY, maxX, maxY, &t0, &t1);
    if (f1 < LOCAL_MEMORY_PAGES && t1 < LOCAL_MEMORY_PAGES && (f1 < t0 || t1 < f0))
        return true;
    PageSet frame, texels;
    ForEachPage(*d.Frame, d.Fbp, d.Fbw, x0, y0, x1, y1, Mark, &frame);
    ForEachPage(tl, e.Tbp, e.Tbw, minX, minY, maxX, maxY, Mark, &texels);
    return !texels.Meets(frame);
}

// Whether `check` holds for a 32-bit layout: worked out once for the colour
// and the depth layout (each caller's check is its own type, so its own
// answers); false for any other layout.
template <class Check> bool HoldsFor32(const PsmLayout &l, Check check) {
    static const PsmLayout &colour = LayoutOf(PSMCT32), &depth = LayoutOf(PSMZ32);
    static const bool onColour = check(colour), onDepth = check(depth);
    return l.UnitBits == 32 && ((l.Table == colour.Table && onColour) || (l.Table == depth.Table && onDepth));
}

// Whether a 32-bit layout keeps each even pixel of a page row at an even
// word and the odd pixel after it at the next word.
static bool PairsSideBySide(const PsmLayout &l) {
    return HoldsFor32(l, [](const PsmLayout &k) {
        for (uint32_t i = 0; i < k.PageWidth * k.PageHeight; i += 2)
            if ((k.Table[i] & 1) || k.Table[i + 1] != k.Table[i] + 1)
                return false;
        return true;
    });
}

// Whether a 32-bit layout's unit of each pixel of a page is that of its
// row's first pixel plus that of its column's in row 0, less that of the
// page's first.
static bool RowsAdd(const PsmLayout &l) {
    return HoldsFor32(l, [](const PsmLayout &k) {
        for (uint32_t y = 0; y < k.PageHeight; ++y)
            for (uint32_t x = 0; x < k.PageWidth; ++x)
                if (k.Table[y * k.PageWidth + x] + k.Table[0] != k.Table[y * k.PageWidth] + k.Table[x])
                    return false;
        return true;
    });
}
// What the folded colours and flags were worked out from.
struct FoldedFrom {
    uint32_t Count = 0; // none yet
    Shading Shade{};
    bool Ate = false;
    uint32_t Atst = 0, Aref = 0;
    uint8_t Failed = 0;
    uint32_t Palette[256] = {};
};

// What of a kept shape (below) comes from the set-up, the same for every sprite of it.
struct ShapeState {
    uint32_t Tbw, Fbw, Fbmsk, ScanMsk, Wms, Wmt, Width, Height, MinU, MaxU, MinV, MaxV, Kind, FrameBits;
    const PsmLayout *TexLayout, *FrameLayout;
};

struct KeptShape;

// What the sprites of one set-up share, kept while the set-up stays.
struct Prepared {
    DrawSetup Key;
    uint64_t Generation = ~0ull;
    // Where the set-up last drawn was kept, and SetupBuilds then.
    const DrawSetup *At = nullptr;
    uint64_t Builds = 0;
    uint32_t Colour = 0;
    const PsmLayout *TexLayout = nullptr;
    Texels Tex{};
    Shading Shade{};
    Tests Test{};
    uint32_t FrameBits = 0;
    Storage Frame = WORD;
    bool FramePairs = false;
    BufferRows TexRows{LayoutOf(PSMCT32), 0, 1}, FrameRows{LayoutOf(PSMCT32), 0, 1},
        DepthRows{LayoutOf(PSMCT32), 0, 1};
    // Nearest texel rows.
    WrapRule RowWrap{0, 1, 0, 0};
    // 16-bit texels into a 16-bit frame as they are: the alpha bit by the
    // texel's own (and, under AEM, whether its colour is black).
    bool Copy16 = false;
    uint16_t AlphaBit[4] = {};
    // 32-bit texels' alpha into a 32-bit frame's alpha only, decal, unblended.
    bool AlphaCopy = false;
    // Untextured into a 32-bit frame's alpha only, unblended, untested: the
    // alpha byte every pixel takes.
    bool AlphaFill = false;
    uint8_t FillAlpha = 0;
    // Untextured into a 24- or 32-bit frame, untested, every pixel taking
    // the same word whatever it held: the bits kept and those set.
    bool WordFill = false;
    uint32_t FillKeep = 0, FillPut = 0;
    // Nearest indexed texels whose pixels do not depend on the frame: each
    // index's colour and what it writes.
    bool Folded = false, Simple = false, AllWrite = false;
    int Tf = TF_ANY;
    BlendKind Blends = BLEND_NONE;
    // Filtered whole index bytes through a palette whose entries share their
    // colour bytes (Colour): only alpha differs from texel to texel.
    bool AlphaPalette = false;
    uint32_t PaletteColour = 0;
    uint16_t PaletteAlpha[256] = {}; // 16 bits: a lane inserted straight from the table
    uint32_t FoldedColour[256] = {};
    uint8_t FoldedAlpha[256] = {}; // FoldedColour's alpha bytes
    uint8_t FoldedFlags[256] = {};
    FoldedFrom From;
    // The set-up's part of the kept shapes' keys, and a number that changes
    // when it does.
    ShapeState Shape{};
    uint64_t ShapeStateId = 0;
    // Local memory, and the loop that draws kept shapes for the frame and texels.
    uint8_t *Memory = nullptr;
    // Where the texture and the frame begin (units), and how many units
    // are left of the memory from there.
    uint32_t TexUnit = 0, FrameUnit = 0;
    uint64_t TexUnitsLeft = 0, FrameUnitsLeft = 0;
    void (*DrawShape)(const Prepared &, const KeptShape &, uint32_t, uint32_t) = nullptr;
};

// The nearest columns of narrow sprites seen lately, by what they are made
// from: full-screen passes send the same few columns again and again.
constexpr uint32_t kKeptColumns = 32, kKeptSets = 64; // a set for each 6-bit hash

struct KeptColumns {
    int32_t U = 0, dU = 0;
    uint32_t N = ~0u, Wms = 0, Width = 0, MinU = 0, MaxU = 0;
    const PsmLayout *Layout = nullptr;
    uint32_t Page[kKeptColumns + 1];
    uint16_t In[kKeptColumns + 1];
    uint32_t MinX, MaxX, First, Places;
    bool Contiguous;
    bool Is(const TextureView &tv, const PsmLayout &l, int32_t u, int32_t du, uint32_t n) const {
        return U == u && dU == du && N == n && Wms == tv.Wms && Width == tv.Width && MinU == tv.MinU &&
               MaxU == tv.MaxU && Layout == &l;
    }
};

// The units of the texels and pixels of small nearest sprites seen lately,
// as if both buffers began at unit 0: passes draw the same few shapes page
// after page, and only the bases move.
constexpr uint32_t kShapeColumns = kKeptColumns, kShapeRows = 4, kShapePixels = kShapeColumns * kShapeRows;
constexpr uint32_t kShapeSets = 256, kShapeWays = 4;

struct ShapeKey {
    int32_t X0, X1, Y0, Y1, U, dU, V[kShapeRows];
    ShapeState State;
};

struct KeptShape {
    ShapeKey Key;
    bool Valid = false;
    // Whether the texels' bits are none the pixels write, so that the
    // shape may be drawn at any bases.
    bool Apart = false;
    uint32_t Count = 0, MaxTexel = 0, MaxPixel = 0;
    // Otherwise the texels' columns and rows, for the pages they lie in.
    uint32_t MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
    uint64_t LastUse = 0, Made = 0; // Made: when it was made, for the hints that point at it
    uint32_t Texel[kShapePixels], Pixel[kShapePixels];
    uint32_t PixelByte[kShapePixels]; // of 32-bit pixels: Pixel * 4
};

struct Work {
    Prepared P;
    Columns C;
    FilteredRows F;
    KeptColumns Kept[kKeptSets];
    // Set by set; only what a shape is made of is written when it is made.
    std::unique_ptr<KeptShape[]> Shapes{new KeptShape[kShapeSets * kShapeWays]};
    uint64_t ShapeClock = 0, ShapesMade = 0, States = 0;
};

// FillColumns for nearest texels of at most kKeptColumns columns, from the
// kept sets when it has made them before.
static void NearestColumns(KeptColumns *kept, const TextureView &tv, const PsmLayout &l, int32_t u,
                           int32_t du, uint32_t n, Columns &c) {
    // Mixed so that the top bits, which pick the set, depend on every bit of the key.
    uint32_t hash = static_cast<uint32_t>(u) * 0x9E3779B1u + static_cast<uint32_t>(du) * 0x85EBCA6Bu + n;
    hash = (hash ^ (hash >> 16)) * 0x7FEB352Du;
    KeptColumns &k = kept[(hash ^ (hash >> 15)) >> 26];
    if (k.Is(tv, l, u, du, n)) {
        c.From.N = ~0u;
        std::memcpy(c.Page[0], k.Page, (n + 1) * sizeof(uint32_t));
        std::memcpy(c.In[0], k.In, (n + 1) * sizeof(uint16_t));
        c.MinX = k.MinX, c.MaxX = k.MaxX, c.First = k.First, c.Contiguous = k.Contiguous, c.Spread = false;
        c.Places = k.Places;
        return;
    }
    FillColumns(tv, l, false, u, du, n, c);
    c.Places = k.Places = ColumnPlaces(l, c, 1, n);
    k.U = u, k.dU = du, k.N = n, k.Wms = tv.Wms, k.Width = tv.Width, k.MinU = tv.MinU, k.MaxU = tv.MaxU;
    k.Layout = &l;
    std::memcpy(k.Page, c.Page[0], (n + 1) * sizeof(uint32_t));
    std::memcpy(k.In, c.In[0], (n + 1) * sizeof(uint16_t));
    k.MinX = c.MinX, k.MaxX = c.MaxX, k.First = c.First, k.Contiguous = c.Contiguous;
}

[[gnu::always_inline]] inline Work &TheWork() {
    return Mine<struct WorkTag, Work>::Get();
}

static void Prepare(const DrawSetup &d, uint32_t colour, uint32_t z, Prepared &p) {
    const TextureCacheEntry *e = d.Tme ? d.Tex.Entry : nullptr;
    const PsmLayout &tl = LayoutOf(e ? e->Psm : PSMCT32);
    p.TexLayout = &tl;
    p.Memory = State().Memory.Bytes();
    p.TexUnit = e ? e->Tbp << tl.UnitShift : 0, p.FrameUnit = d.Fbp << d.Frame->UnitShift;
    p.TexUnitsLeft = (1ull << (14 + tl.UnitShift)) - p.TexUnit;
    p.FrameUnitsLeft = (1ull << (14 + d.Frame->UnitShift)) - p.FrameUnit;
    p.Tex = Texels{e ? KindOf(*e, tl) : TEX_WORD,
                   p.Memory,
                   e ? e->Palette : nullptr,
                   e ? e->Texa : 0,
                   tl.ValueShift,
                   tl.ValueBits >= 32 ? 0xFFFFFFFFu : (1u << tl.ValueBits) - 1,
                   e ? Bits(e->Texa, 0, 8) : 0,
                   e ? Bits(e->Texa, 32, 8) : 0,
                   e && Bits(e->Texa, 15, 1) != 0};
    p.TexRows = BufferRows(tl, e ? e->Tbp : 0, e ? e->Tbw : 1);
    p.FrameRows = BufferRows(*d.Frame, d.Fbp, d.Fbw), p.DepthRows = BufferRows(*d.Depth, d.Zbp, d.Fbw);
    p.Colour = colour;
    p.Shade = ShadingOf(d, colour);
    p.FrameBits = d.Frame->ValueBits == 24 ? 24 : d.Frame->UnitBits;
    p.Frame = StorageOf(*d.Frame);
    p.FramePairs = PairsSideBySide(*d.Frame);
    Tests &t = p.Test;
    t.Ate = d.Ate, t.Atst = d.Atst, t.Aref = d.Aref;
    t.Failed = d.Afail == 1 ? WRITE_FRAME | WRITE_ALPHA : (d.Afail == 3 ? WRITE_FRAME : 0);
    // A test that always passes, or whose failing pixels write all a passing one does, tests nothing.
    if (d.Atst == 1 || t.Failed == (WRITE_FRAME | WRITE_ALPHA))
        t.Ate = false;
    t.DepthRead = d.Zte && d.Ztst != 1, t.Ztst = d.Ztst;
    t.Zv = std::min(z, d.ZMax);
    t.Depth = StorageOf(*d.Depth);
    if (p.FrameBits == 16) {
        t.Keep = Mask16(d.Fbmsk), t.KeepAlpha = t.Keep | 0x8000u;
    } else {
        t.Keep = d.Fbmsk | (p.FrameBits == 32 ? 0u : 0xFF000000u), t.KeepAlpha = d.Fbmsk | 0xFF000000u;
    }
    const bool usesFrame = d.Abe && (d.BlendA == 1 || d.BlendB == 1 || d.BlendC == 1 || d.BlendD == 1);
    // Untextured, the colour is the source.
    p.Tf = !d.Tme || (d.Tex.Tfx == 1 && d.Tex.Tcc) ? TF_PLAIN
                                                   : (d.Tex.Tfx == 0 && d.Tex.Tcc ? TF_MODULATE : TF_ANY);
    p.Simple = d.ColClamp && !d.Pabe;
    // (A - A) C + Cs is Cs.
    const int equation = static_cast<int>(d.BlendA | d.BlendB << 2 | d.BlendC << 4 | d.BlendD << 6);
    p.Blends = !d.Abe || (d.BlendA == d.BlendB && d.BlendD == 0) ? BLEND_NONE
               : equation == BLEND_USUAL || equation == BLEND_TOWARDS || equation == BLEND_BY_DEST ||
                       equation == BLEND_ADD_FIXED
                   ? static_cast<BlendKind>(equation)
                   : BLEND_OTHER;
    // (A - A) C + Cd, unless PABE lets Cs through, is the colour already
    // there: only alpha is written.
    const bool keepsColour = d.Abe && d.BlendA == d.BlendB && d.BlendD == 1 && !d.Pabe;
    if (keepsColour) {
        const uint32_t colourBits = p.FrameBits == 16 ? 0x7FFFu : 0x00FFFFFFu;
        t.Keep |= colourBits, t.KeepAlpha |= colourBits;
        p.Blends = BLEND_NONE;
    }
    // A 24-bit frame keeps its alpha byte, so that only the colour lanes of
    // the source reach it. Untested and unblended (or blended (Cs - Cd)
    // FIX / 128 + Cd at FIX 128, which is Cs exactly), a decal texel or one
    // modulated by 0x80 in each colour channel is the texel's colour bytes,
    // which 32-bit words hold as 24-bit texels have them: filtered rows are
    // read as words, as plain texels.
    if (d.Linear && e && p.Frame == WORD24 && !t.Ate &&
        (p.Tex.Kind == TEX_WORD || p.Tex.Kind == TEX_WORD24) &&
        (p.Blends == BLEND_NONE || (p.Blends == BLEND_TOWARDS && d.Fix == 128)) &&
        (d.Tex.Tfx == 1 || (d.Tex.Tfx == 0 && (colour & 0xFFFFFFu) == 0x808080u)))
        p.Blends = BLEND_NONE, p.Tf = TF_PLAIN, p.Tex.Kind = TEX_WORD;
    p.RowWrap = WrapRule(d.Tex.Wmt, d.Tex.Height, d.Tex.MinV, d.Tex.MaxV);
    p.Copy16 = p.Frame == HALF && e && p.Tex.Kind == TEX_HALF && p.Tf == TF_PLAIN && p.Blends == BLEND_NONE &&
               !d.Linear && !t.Ate && !t.DepthRead;
    if (p.Copy16) {
        const uint32_t fba = d.Fba ? 0x80 : 0;
        p.AlphaBit[0] = static_cast<uint16_t>((p.Tex.Alpha0 | fba) >> 7);
        p.AlphaBit[1] = static_cast<uint16_t>((p.Tex.Alpha1 | fba) >> 7);
        p.AlphaBit[2] = p.AlphaBit[3] = static_cast<uint16_t>(fba >> 7);
    }
    p.AlphaCopy = p.Frame == WORD && e && p.Tex.Kind == TEX_WORD && p.Tf == TF_PLAIN &&
                  p.Blends == BLEND_NONE && !d.Linear && !t.Ate && t.Keep == 0x00FFFFFFu &&
                  (!t.DepthRead || t.Depth != HALF);
    p.AlphaFill = !d.Tme && p.Frame == WORD && p.Blends == BLEND_NONE && !t.Ate && !t.DepthRead &&
                  t.Keep == 0x00FFFFFFu;
    if (p.AlphaFill)
        p.FillAlpha = static_cast<uint8_t>(
            static_cast<uint32_t>(_mm_cvtsi128_si32(Written2<WORD, TF_PLAIN, BLEND_NONE, false, false>(
                p.Shade, Widen2(colour, colour), _mm_setzero_si128(), _mm_setzero_si128()))) >>
            24);
    // (Cd - Cs) FIX / 128 with colours clamped (and PABE blending it) from
    // every colour channel at 255 is at most 0 in each: the colour bytes 0,
    // alpha the source's (with FBA), whatever the frame holds.
    p.WordFill = !d.Tme && p.Frame != HALF && !t.Ate && !t.DepthRead && !keepsColour && d.Abe &&
                 equation == BLEND_LESS_FIXED && d.ColClamp && (colour & 0xFFFFFFu) == 0xFFFFFFu &&
                 (!d.Pabe || (colour >> 31) != 0);
    if (p.WordFill) {
        const uint32_t word =
            static_cast<uint32_t>(_mm_cvtsi128_si32(Written2<WORD, TF_PLAIN, BLEND_OTHER, false, false>(
                p.Shade, Widen2(colour, colour), _mm_setzero_si128(), _mm_setzero_si128())));
        p.FillKeep = t.Keep, p.FillPut = word & ~t.Keep;
    }
    p.AlphaPalette = false;
    if (d.Linear && e && p.Tex.Kind == TEX_WORD_INDEX && p.Tex.Mask == 0xFF && (p.Tex.Shift & 7) == 0) {
        const uint32_t *palette = e->Palette, colour0 = palette[0] & 0xFFFFFFu;
        bool same = true;
        for (uint32_t i = 0; i < 256; ++i)
            same = same && (palette[i] & 0xFFFFFFu) == colour0,
            p.PaletteAlpha[i] = uint16_t(palette[i] >> 24);
        p.AlphaPalette = same, p.PaletteColour = colour0;
    }
    p.Folded = e && IsIndex(p.Tex.Kind) && !d.Linear && !(usesFrame && !keepsColour);
    if (p.Folded) {
        const uint32_t count =
            p.Tex.Kind == TEX_NIBBLE_INDEX || (p.Tex.Kind == TEX_WORD_INDEX && tl.ValueBits == 4) ? 16 : 256;
        // Passes change pages under one palette and shading: what is worked out from them stays.
        FoldedFrom &f = p.From;
        if (f.Count == count && f.Ate == t.Ate && f.Atst == t.Atst && f.Aref == t.Aref &&
            f.Failed == t.Failed && std::memcmp(&f.Shade, &p.Shade, sizeof(Shading)) == 0 &&
            std::memcmp(f.Palette, e->Palette, count * sizeof(uint32_t)) == 0)
            return;
        f.Count = count, f.Ate = t.Ate, f.Atst = t.Atst, f.Aref = t.Aref, f.Failed = t.Failed,
        f.Shade = p.Shade;
        std::memcpy(f.Palette, e->Palette, count * sizeof(uint32_t));
        for (uint32_t i = 0; i < count; i += 2) {
            const __m128i cs = Source(p.Shade, Widen2(e->Palette[i], e->Palette[i + 1]));
            const __m128i out =
                _mm_packus_epi16(Blended<false>(p.Shade, cs, _mm_setzero_si128()), _mm_setzero_si128());
            const __m128i source = _mm_packus_epi16(cs, cs);
            p.FoldedColour[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(out));
            p.FoldedColour[i + 1] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_epi64(out, 32)));
            p.FoldedAlpha[i] = static_cast<uint8_t>(p.FoldedColour[i] >> 24);
            p.FoldedAlpha[i + 1] = static_cast<uint8_t>(p.FoldedColour[i + 1] >> 24);
            p.FoldedFlags[i] = AlphaFlags(t, static_cast<uint32_t>(_mm_cvtsi128_si32(source)));
            p.FoldedFlags[i + 1] =
                AlphaFlags(t, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_epi64(source, 32))));
        }
        p.AllWrite = std::all_of(p.FoldedFlags, p.FoldedFlags + count,
                                 [](uint8_t f) { return f == (WRITE_FRAME | WRITE_ALPHA); });
    }
}

// Whether n pixels from x lie in one page row of a buffer.
static inline bool InOnePage(const BufferRows &b, uint32_t x, uint32_t n) {
    return ((x & 2047) & b.WidthMask) + n <= b.WidthMask + 1;
}

// The first unit of the page of a row's pixel x, and the row's page table
// from x on.
struct PageRun {
    uint32_t Page;
    const uint16_t *Table;
};

static inline PageRun RunOf(const RowAddress &r, uint32_t x) {
    x &= 2047;
    return {r.Base + ((x >> r.WidthShift) << r.PageUnitShift), r.Table + (x & r.WidthMask)};
}

// Whether a run's page lies below the end of the memory, so that its units
// need no wrapping.
static inline bool Inside(const PageRun &r, const BufferRows &b) {
    return r.Page + ((1u << b.PageUnitShift) - 1) <= b.Mask;
}

// What check answers for two buffers' layouts (their tables, and the page
// sizes that go with them), kept for the last few pairs asked: passes ask
// about the same two or three over and over (each check its own type, so
// its own answers).
template <class Check> bool LayoutsAnswer(const BufferRows &a, const BufferRows &b, Check check) {
    struct Kept {
        const uint16_t *A = nullptr, *B = nullptr;
        bool Answer = false;
    };
    static thread_local Kept kept[4];
    static thread_local uint32_t next = 0;
    for (const Kept &k : kept)
        if (k.A == a.Table && k.B == b.Table)
            return k.Answer;
    Kept &k = kept[next++ & 3];
    k.A = a.Table, k.B = b.Table, k.Answer = check(a, b);
    return k.Answer;
}

// Whether every 8 x 2 column of a page of 32-bit pixels (from a multiple
// of 8 of an even row) lies in 16 words, in the same order in the frame's
// layout as in the depth's.
static bool SameColumns(const BufferRows &a, const BufferRows &b) {
    return LayoutsAnswer(a, b, [](const BufferRows &a, const BufferRows &b) {
        bool same = a.WidthMask == 63 && b.WidthMask == 63 && a.HeightMask == 31 && b.HeightMask == 31;
        for (uint32_t y = 0; same && y < 32; ++y)
            for (uint32_t x = 0; x < 64; ++x) {
                const uint32_t i = y * 64 + x, c = (y & ~1u) * 64 + (x & ~7u);
                same = same && (a.Table[i] >> 4) == (a.Table[c] >> 4) &&
                       (b.Table[i] >> 4) == (b.Table[c] >> 4) && (a.Table[i] & 15) == (b.Table[i] & 15);
            }
        return same;
    });
}

// Calls f with the units of a run of n pixels from x (i -> unit of pixel
// x + i): straight from the page table when the run stays in one page.
template <typename F> inline void WithUnits(const RowAddress &row, uint32_t x, uint32_t n, F f) {
    x &= 2047;
    if ((x & row.WidthMask) + n <= row.WidthMask + 1) {
        const uint32_t page = row.Base + ((x >> row.WidthShift) << row.PageUnitShift), mask = row.Mask;
        const uint16_t *table = row.Table + (x & row.WidthMask);
        f([=](uint32_t i) { return (page + table[i]) & mask; });
        return;
    }
    alignas(16) uint32_t units[kChunk];
    row.Fill(x, n, units);
    f([&](uint32_t i) { return units[i]; });
}

// The rows of a nearest sprite whose pixels need only their texel row, run
// by run of up to kChunk pixels: each run gets its texel row, its frame row,
// the pixel row, its first pixel and its place in the sprite.
template <typename Run> inline void NearestRow(const SpriteRows &s, const Prepared &p, int32_t y, Run &run) {
    const uint32_t n = static_cast<uint32_t>(s.X1 - s.X0), x0 = static_cast<uint32_t>(s.X0);
    const RowAddress top = p.TexRows.Row(p.RowWrap(s.V[y - s.Y0] >> 16));
    const RowAddress frameRow = p.FrameRows.Row(static_cast<uint32_t>(y));
    for (uint32_t i = 0; i < n; i += kChunk)
        run(top, frameRow, static_cast<uint32_t>(y), x0 + i, i, std::min(kChunk, n - i));
}

template <typename Run>
void NearestRuns(const DrawSetup &d, const SpriteRows &s, const Prepared &p, Run run) {
    for (int32_t y = s.Y0; y <= s.Y1; ++y) {
        if ((d.ScanMsk == 2 && !(y & 1)) || (d.ScanMsk == 3 && (y & 1)))
            continue;
        NearestRow(s, p, y, run);
    }
}

template <Storage K, TexelKind T>
void IndexedRows(const DrawSetup &d, const SpriteRows &s, const Prepared &p, const Columns &c) {
    uint8_t *bytes = State().Memory.Bytes();
    if (K == WORD && !p.Test.DepthRead && p.Test.Keep == 0x00FFFFFFu) {
        // Alpha bytes only: a pixel writes its alpha or nothing (KeepAlpha keeps all).
        const Texels tx = p.Tex;
        const uint32_t *colour = p.FoldedColour;
        const uint8_t *flags = p.FoldedFlags;
        const bool every = p.AllWrite;
        const auto rows = [&](const RowAddress &top, const RowAddress &frameRow, uint32_t, uint32_t x,
                              uint32_t i0, uint32_t m) {
            auto draw = [&](auto writes) {
                if (T == TEX_WORD_INDEX && c.Contiguous) {
                    // A texture laid out as the frame, read at each pixel's own place: a texel's
                    // unit is its pixel's from the same page table.
                    const PageRun t = RunOf(top, c.First + i0), f = RunOf(frameRow, x);
                    if (t.Table == f.Table && InOnePage(p.FrameRows, x, m) && Inside(t, p.TexRows) &&
                        Inside(f, p.FrameRows)) {
                        const uint8_t *from = tx.Bytes + size_t{t.Page} * 4u;
                        uint8_t *to = bytes + size_t{f.Page} * 4u + 3;
                        const auto each = [&](auto indexAt) {
                            for (uint32_t i = 0; i < m; ++i) {
                                const uint32_t at = t.Table[i], index = indexAt(at);
                                if (writes(index))
                                    to[at * 4u] = static_cast<uint8_t>(colour[index] >> 24);
                            }
                        };
                        // The high byte (T8H) read as a byte.
                        if (tx.Shift == 24 && tx.Mask == 0xFF)
                            each([&](uint32_t at) { return uint32_t{from[at * 4u + 3]}; });
                        else
                            each([&](uint32_t at) { return (Word(from, at) >> tx.Shift) & tx.Mask; });
                        return;
                    }
                }
                const RowAddress row = top;
                WithUnits(frameRow, x, m, [&](auto unit) {
                    for (uint32_t i = 0; i < m; ++i) {
                        const uint32_t index = IndexAt<T>(tx, UnitOf(row, c, 0, i0 + i));
                        if (writes(index))
                            bytes[unit(i) * 4u + 3] = static_cast<uint8_t>(colour[index] >> 24);
                    }
                });
            };
            if (every)
                draw([](uint32_t) { return true; });
            else
                draw([&](uint32_t index) { return flags[index] == (WRITE_FRAME | WRITE_ALPHA); });
        };
        const uint32_t n = static_cast<uint32_t>(s.X1 - s.X0), x0 = static_cast<uint32_t>(s.X0);
        if (T == TEX_WORD_INDEX && every && c.Contiguous && tx.Shift == 24 && tx.Mask == 0xFF &&
            d.ScanMsk < 2 && ((x0 | c.First | n) & 7) == 0 && InOnePage(p.FrameRows, x0, n) &&
            InOnePage(p.TexRows, c.First, n) && SameColumns(p.FrameRows, p.FrameRows)) {
            // High bytes at each pixel's own place, every pixel written: even rows whose texel
            // row's successor is the next row's, a 16-pixel column at a time, its words in order.
            const uint8_t *alpha = p.FoldedAlpha;
            for (int32_t y = s.Y0; y <= s.Y1; ++y) {
                const uint32_t ty = p.RowWrap(s.V[y - s.Y0] >> 16);
                if (!(y & 1) && y < s.Y1 && p.RowWrap(s.V[y + 1 - s.Y0] >> 16) == ty + 1) {
                    const PageRun t = RunOf(p.TexRows.Row(ty), c.First),
                                  f = RunOf(p.FrameRows.Row(static_cast<uint32_t>(y)), x0);
                    if (t.Table == f.Table && Inside(t, p.TexRows) && Inside(f, p.FrameRows)) {
                        for (uint32_t i = 0; i < n; i += 8) {
                            const uint32_t at = (f.Table[i] & ~15u) * 4u + 3;
                            const uint8_t *from = tx.Bytes + size_t{t.Page} * 4u + at;
                            uint8_t *to = bytes + size_t{f.Page} * 4u + at;
#pragma GCC unroll 16
                            for (uint32_t k = 0; k < 64; k += 4)
                                to[k] = alpha[from[k]];
                        }
                        ++y;
                        continue;
                    }
                }
                NearestRow(s, p, y, rows);
            }
            return;
        }
        NearestRuns(d, s, p, rows);
        return;
    }
    NearestRuns(d, s, p,
                [&](const RowAddress &top, const RowAddress &frameRow, uint32_t y, uint32_t x, uint32_t i,
                    uint32_t m) {
                    alignas(16) uint32_t depthUnit[kChunk];
                    if (p.Test.DepthRead)
                        p.DepthRows.Row(y).Fill(x, m, depthUnit);
                    WithUnits(frameRow, x, m, [&](auto unit) {
                        DrawIndexed<K, T>(p.Tex, p.Test, p.FoldedColour, p.FoldedFlags, bytes, top, c, i, m,
                                          unit, depthUnit);
                    });
                });
}

template <Storage K>
void IndexedRowsOf(TexelKind k, const DrawSetup &d, const SpriteRows &s, const Prepared &p,
                   const Columns &c) {
    switch (k) {
    case TEX_BYTE_INDEX:
        return IndexedRows<K, TEX_BYTE_INDEX>(d, s, p, c);
    case TEX_NIBBLE_INDEX:
        return IndexedRows<K, TEX_NIBBLE_INDEX>(d, s, p, c);
    default:
        return IndexedRows<K, TEX_WORD_INDEX>(d, s, p, c);
    }
}

// 16-bit texels into 16-bit pixels: colour bits as they are, the alpha bit
// by the texel's own (under AEM: and whether its colour is black).
template <bool Aem, typename TexelUnit, typename PixelUnit>
inline void CopyHalves(const uint8_t *texels, uint8_t *bytes, uint32_t keep, const uint16_t *alphaBit,
                       uint32_t n, TexelUnit texelUnit, PixelUnit pixelUnit) {
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t h = Half(texels, texelUnit(i)), low = h & 0x7FFF;
        const uint32_t v = low | uint32_t(alphaBit[(h >> 15) | (Aem && low == 0 ? 2 : 0)]) << 15;
        const uint32_t at = pixelUnit(i), was = Half(bytes, at);
        const uint16_t value = static_cast<uint16_t>((was & keep) | (v & ~keep));
        std::memcpy(bytes + at * 2u, &value, 2);
    }
}

// Calls f with the masks of units (none where every page is inside).
template <typename F> inline void WithMasks(bool inside, uint32_t a, uint32_t b, uint32_t c, F f) {
    if (inside)
        f(std::true_type(), ~0u, ~0u, ~0u);
    else
        f(std::false_type(), a, b, c);
}

// The pixels of a 16 x 2 column of every 16-bit arrangement lie in the 16
// words of 64 bytes, pixels x and x + 8 of a row in one word, the words in
// the same order in each: 8 pixels from a multiple of 8 of an even row and
// the 8 below them are the halves at one parity of those words. Copies the
// column holding texel unit tu's into the one holding pixel unit fu's, half
// for half, under the written bits of each parity.
// CopyColumn's copy of the column at `from` into the one at `to`, the
// texel halves moving by Move, under the written bits w.
template <bool Aem, bool Own, int Move>
[[gnu::always_inline]] inline void CopyColumnMoved(const uint8_t *from, uint8_t *to, __m128i w,
                                                   const __m128i *alpha) {
    const auto quarter = [&](uint32_t j) {
        const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + j));
        __m128i v = Move > 0 ? _mm_slli_epi32(h, 16) : (Move < 0 ? _mm_srli_epi32(h, 16) : h);
        if (!Own) {
            // The colour bits, and the alpha bit by the texel's (and under AEM whether it is black).
            const __m128i low = _mm_and_si128(v, _mm_set1_epi16(0x7FFF)), set = _mm_srai_epi16(v, 15);
            __m128i a = Choose(set, alpha[1], alpha[0]);
            if (Aem)
                a = Choose(_mm_cmpeq_epi16(low, _mm_setzero_si128()), Choose(set, alpha[3], alpha[2]), a);
            v = _mm_or_si128(low, a);
        }
        const __m128i was = _mm_loadu_si128(reinterpret_cast<const __m128i *>(to + j));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + j), Choose(w, v, was));
    };
    quarter(0), quarter(16), quarter(32), quarter(48);
}

// CopyColumnMoved two quarters a 256-bit step: each 32-bit lane the same
// steps.
template <bool Aem, bool Own, int Move>
[[gnu::always_inline, gnu::target("avx2")]] inline void
CopyColumnMovedWide(const uint8_t *from, uint8_t *to, __m128i w128, const __m128i *alpha) {
    auto choose = [&](__m256i mask, __m256i a, __m256i b) __attribute__((target("avx2"), always_inline)) {
        return _mm256_or_si256(_mm256_and_si256(mask, a), _mm256_andnot_si256(mask, b));
    };
    const __m256i w = _mm256_broadcastsi128_si256(w128), a0 = _mm256_broadcastsi128_si256(alpha[0]),
                  a1 = _mm256_broadcastsi128_si256(alpha[1]), a2 = _mm256_broadcastsi128_si256(alpha[2]),
                  a3 = _mm256_broadcastsi128_si256(alpha[3]);
    auto half = [&](uint32_t j) __attribute__((target("avx2"), always_inline)) {
        const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + j));
        __m256i v = Move > 0 ? _mm256_slli_epi32(h, 16) : (Move < 0 ? _mm256_srli_epi32(h, 16) : h);
        if (!Own) {
            const __m256i low = _mm256_and_si256(v, _mm256_set1_epi16(0x7FFF)),
                          set = _mm256_srai_epi16(v, 15);
            __m256i a = choose(set, a1, a0);
            if (Aem)
                a = choose(_mm256_cmpeq_epi16(low, _mm256_setzero_si256()), choose(set, a3, a2), a);
            v = _mm256_or_si256(low, a);
        }
        const __m256i was = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(to + j));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + j), choose(w, v, was));
    };
    half(0), half(32);
}

// One column a pair of rows down a page row, the tables two rows on each.
struct ColumnsDown {
    const uint8_t *From;
    uint8_t *To;
    const uint16_t *TTable, *FTable;
    uint32_t TStep, FStep, Pairs;
    template <typename Column> void Each(Column column) const {
        const uint16_t *tTable = TTable, *fTable = FTable;
        for (uint32_t j = 0; j < Pairs; ++j, tTable += TStep, fTable += FStep)
            column(From + (tTable[0] & ~31u) * 2u, To + (fTable[0] & ~31u) * 2u);
    }
};

template <bool Aem, bool Own, int Move>
[[gnu::noinline, gnu::flatten, gnu::target("avx2")]] void CopyColumnsDownWide(const ColumnsDown &c, __m128i w,
                                                                              const __m128i *alpha) {
    c.Each([&](const uint8_t *from, uint8_t *to)
               __attribute__((target("avx2"))) { CopyColumnMovedWide<Aem, Own, Move>(from, to, w, alpha); });
}

// The pixels of a 16 x 2 column of every 16-bit arrangement lie in the 16
// words of 64 bytes, pixels x and x + 8 of a row in one word, the words in
// the same order in each: 8 pixels from a multiple of 8 of an even row and
// the 8 below them are the halves at one parity of those words. Copies the
// column holding texel unit tu's into the one holding pixel unit fu's, half
// for half, under the written bits of each parity (the texel half moves up
// (1), down (-1) or stays).
template <bool Aem, bool Own>
[[gnu::always_inline]] inline void CopyColumn(const uint8_t *texels, uint8_t *bytes, uint32_t tu, uint32_t fu,
                                              const __m128i *write, const __m128i *alpha) {
    const uint32_t pt = tu & 1, pf = fu & 1;
    const uint8_t *from = texels + (tu & ~31u) * 2u;
    uint8_t *to = bytes + (fu & ~31u) * 2u;
    if (pf > pt)
        CopyColumnMoved<Aem, Own, 1>(from, to, write[pf], alpha);
    else if (pf < pt)
        CopyColumnMoved<Aem, Own, -1>(from, to, write[pf], alpha);
    else
        CopyColumnMoved<Aem, Own, 0>(from, to, write[pf], alpha);
}

// How many pairs of rows from an even one, whose texel rows are row and
// row + 1, go on so (at most `most`): each next pair's texel rows (the
// wrapped V of v[2j], v[2j + 1]) the two after the last pair's.
static uint32_t PairsFollowing(const WrapRule &wrap, const int32_t *v, uint32_t row, uint32_t most) {
    const __m128i lo = _mm_set1_epi32(wrap.Lo), hi = _mm_set1_epi32(wrap.Hi);
    const __m128i keep = _mm_set1_epi32(static_cast<int>(wrap.And)),
                  set = _mm_set1_epi32(static_cast<int>(wrap.Or));
    __m128i expected = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(row + 2)), _mm_set_epi32(3, 2, 1, 0));
    uint32_t j = 1;
    // Where the rule leaves every row up to the last so, rows as they stand that are the
    // expected ones are (others may still wrap onto them: the loop after looks again).
    const uint32_t last = row + 2 * most - 1;
    if (wrap.Or == 0 && (wrap.And & (wrap.And + 1)) == 0 && last <= wrap.And &&
        int64_t{wrap.Lo} <= int64_t{row} && int64_t{last} <= int64_t{wrap.Hi})
        for (; j + 2 <= most; j += 2, expected = _mm_add_epi32(expected, _mm_set1_epi32(4))) {
            const __m128i i =
                _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(v + 2 * j)), 16);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(i, expected)) != 0xFFFF)
                break;
        }
    // Two pairs at a time, clamped in the rule's order (low bound first).
    for (; j + 2 <= most; j += 2, expected = _mm_add_epi32(expected, _mm_set1_epi32(4))) {
        const __m128i i = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(v + 2 * j)), 16);
        __m128i c = Choose(_mm_cmpgt_epi32(i, hi), hi, i);
        c = Choose(_mm_cmpgt_epi32(lo, i), lo, c);
        c = _mm_or_si128(_mm_and_si128(c, keep), set);
        const int same = _mm_movemask_epi8(_mm_cmpeq_epi32(c, expected));
        if (same != 0xFFFF)
            return (same & 0xFF) == 0xFF ? j + 1 : j;
    }
    if (j < most && wrap(v[2 * j] >> 16) == row + 2 * j && wrap(v[2 * j + 1] >> 16) == row + 2 * j + 1)
        ++j;
    return j;
}

// Whether every unit of an even row of a page has the parity of the one
// above it in row 0, in both layouts: then a column's halves move the same
// way down a page.
static bool ParityByColumn(const BufferRows &a, const BufferRows &b) {
    return LayoutsAnswer(a, b, [](const BufferRows &a, const BufferRows &b) {
        bool same = true;
        for (const BufferRows *r : {&a, &b})
            for (uint32_t y = 0; same && y <= r->HeightMask; y += 2)
                for (uint32_t x = 0; x <= r->WidthMask; ++x)
                    same = same && (r->Table[(y << r->WidthShift) + x] & 1) == (r->Table[x] & 1);
        return same;
    });
}

// Copy16Rows where each row's texels (consecutive columns from tx) and
// pixels (from fx) lie in one page row each: units straight from the page
// tables; runs of whole 8-pixel stretches over pairs of rows a column at a
// time. Own: the alpha bit is the texel's own.
template <bool Aem, bool Own>
void Copy16PageRows(const DrawSetup &d, const SpriteRows &s, const Prepared &p, uint32_t tx, uint32_t fx,
                    uint32_t n) {
    uint8_t *bytes = State().Memory.Bytes();
    const uint8_t *texels = p.Tex.Bytes;
    const uint32_t keep = p.Test.Keep, tm = p.TexRows.Mask, fm = p.FrameRows.Mask;
    const uint16_t alphaBit[4] = {p.AlphaBit[0], p.AlphaBit[1], p.AlphaBit[2], p.AlphaBit[3]};
    const bool columns = (tx & 7) == 0 && (fx & 7) == 0 && (n & 7) == 0 && d.ScanMsk < 2;
    const bool wide = WideKernels();
    const __m128i write[2] = {_mm_set1_epi32(static_cast<int>(~keep & 0xFFFFu)),
                              _mm_set1_epi32(static_cast<int>((~keep & 0xFFFFu) << 16))};
    const __m128i alpha[4] = {_mm_set1_epi16(static_cast<int16_t>(alphaBit[0] << 15)),
                              _mm_set1_epi16(static_cast<int16_t>(alphaBit[1] << 15)),
                              _mm_set1_epi16(static_cast<int16_t>(alphaBit[2] << 15)),
                              _mm_set1_epi16(static_cast<int16_t>(alphaBit[3] << 15))};
    for (int32_t y = s.Y0; y <= s.Y1; ++y) {
        if ((d.ScanMsk == 2 && !(y & 1)) || (d.ScanMsk == 3 && (y & 1)))
            continue;
        const uint32_t ty = p.RowWrap(s.V[y - s.Y0] >> 16);
        PageRun t = RunOf(p.TexRows.Row(ty), tx);
        PageRun f = RunOf(p.FrameRows.Row(static_cast<uint32_t>(y)), fx);
        const bool inside = Inside(t, p.TexRows) && Inside(f, p.FrameRows);
        // An even row whose texel row is even and followed by the next one's.
        if (columns && inside && !(y & 1) && !(ty & 1) && y < s.Y1 &&
            p.RowWrap(s.V[y + 1 - s.Y0] >> 16) == ty + 1) {
            // Pairs below in the same page rows whose texel rows go on following theirs take the
            // page tables two rows on.
            const uint32_t tStep = 2u << p.TexRows.WidthShift, fStep = 2u << p.FrameRows.WidthShift;
            // Copies: stores into local memory could alias them and have them read again each pair.
            const WrapRule wrap = p.RowWrap;
            const int32_t *v = s.V, y0 = s.Y0, y1 = s.Y1;
            const uint32_t fHeight = p.FrameRows.HeightMask, tHeight = p.TexRows.HeightMask;
            const uint32_t tPage = t.Page, fPage = f.Page;
            const uint16_t *tTable = t.Table, *fTable = f.Table;
            const uint32_t most =
                std::min({static_cast<uint32_t>(y1 - y + 1) / 2, (fHeight + 1 - (uint32_t(y) & fHeight)) / 2,
                          (tHeight + 1 - (ty & tHeight)) / 2});
            const uint32_t pairs = PairsFollowing(wrap, v + (y - y0), ty, most);
            if (n == 8 && ParityByColumn(p.TexRows, p.FrameRows)) {
                // One column a pair, its halves moving as the first pair's (pages begin at
                // multiples of a column's units).
                const uint32_t pt = tTable[0] & 1, pf = fTable[0] & 1;
                const uint8_t *from = texels + size_t{tPage} * 2u;
                uint8_t *to = bytes + size_t{fPage} * 2u;
                const auto down = [&, w = write[pf]](auto move) {
                    constexpr int Move = decltype(move)::value;
                    const ColumnsDown c{from, to, tTable, fTable, tStep, fStep, pairs};
                    if (wide)
                        CopyColumnsDownWide<Aem, Own, Move>(c, w, alpha);
                    else
                        c.Each([&](const uint8_t *a, uint8_t *b) {
                            CopyColumnMoved<Aem, Own, Move>(a, b, w, alpha);
                        });
                };
                if (pf > pt)
                    down(std::integral_constant<int, 1>());
                else if (pf < pt)
                    down(std::integral_constant<int, -1>());
                else
                    down(std::integral_constant<int, 0>());
            } else {
                for (uint32_t j = 0; j < pairs; ++j, tTable += tStep, fTable += fStep)
                    for (uint32_t i = 0; i < n; i += 8)
                        CopyColumn<Aem, Own>(texels, bytes, tPage + tTable[i], fPage + fTable[i], write,
                                             alpha);
            }
            y += static_cast<int32_t>(2 * pairs - 1);
            continue;
        }
        WithMasks(inside, tm, fm, 0, [&](auto unmasked, uint32_t tk, uint32_t fk, uint32_t) {
            constexpr bool U = decltype(unmasked)::value;
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t tu = U ? t.Page + t.Table[i] : (t.Page + t.Table[i]) & tk;
                const uint32_t h = Half(texels, tu), low = h & 0x7FFF;
                const uint32_t v =
                    Own ? h : low | uint32_t(alphaBit[(h >> 15) | (Aem && low == 0 ? 2 : 0)]) << 15;
                const uint32_t at = U ? f.Page + f.Table[i] : (f.Page + f.Table[i]) & fk,
                               was = Half(bytes, at);
                const uint16_t value = static_cast<uint16_t>((was & keep) | (v & ~keep));
                std::memcpy(bytes + at * 2u, &value, 2);
            }
        });
    }
}

// A depth test for four pixels at once: the sprite's depth biased for
// signed compares, the stored depths' bits compared, and the alpha bit FBA
// sets.
struct DepthPass {
    __m128i Zv, Low, Fba;
};

// The alpha copy of one 64-byte column of 16 pixels: texel alpha (with
// FBA) into each pixel whose depth passes (Equal: GEQUAL, else GREATER),
// colour bytes kept. Plain: no FBA, and the sprite's and the stored depths
// (24 bits) compare as signed as they stand.
template <bool DepthRead, bool Equal, bool Plain>
[[gnu::always_inline]] inline void AlphaColumn(const uint8_t *texels, uint8_t *pixels, const uint8_t *depths,
                                               const DepthPass &t) {
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u)),
                  bias = _mm_set1_epi32(static_cast<int>(0x80000000u));
    auto quarter = [&](uint32_t j) {
        const __m128i texel = _mm_loadu_si128(reinterpret_cast<const __m128i *>(texels + j));
        const __m128i was = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels + j));
        __m128i write = alpha;
        if (DepthRead) {
            const __m128i bits =
                _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(depths + j)), t.Low);
            const __m128i stored = Plain ? bits : _mm_xor_si128(bits, bias);
            // zv >= stored fails where stored > zv; zv > stored passes as it stands.
            write = Equal ? _mm_andnot_si128(_mm_cmpgt_epi32(stored, t.Zv), alpha)
                          : _mm_and_si128(_mm_cmpgt_epi32(t.Zv, stored), alpha);
        }
        const __m128i v = Plain ? texel : _mm_or_si128(texel, t.Fba);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(pixels + j),
                         _mm_xor_si128(was, _mm_and_si128(_mm_xor_si128(was, v), write)));
    };
    quarter(0), quarter(16), quarter(32), quarter(48);
}

// AlphaColumn two quarters a 256-bit step: each 32-bit lane the same steps.
template <bool DepthRead, bool Equal, bool Plain>
[[gnu::always_inline, gnu::target("avx2")]] inline void
AlphaColumnWide(const uint8_t *texels, uint8_t *pixels, const uint8_t *depths, const DepthPass &t) {
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u)),
                  bias = _mm256_set1_epi32(static_cast<int>(0x80000000u)),
                  zv = _mm256_broadcastsi128_si256(t.Zv), low = _mm256_broadcastsi128_si256(t.Low),
                  fba = _mm256_broadcastsi128_si256(t.Fba);
    auto half = [&](uint32_t j) __attribute__((target("avx2"), always_inline)) {
        const __m256i texel = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(texels + j));
        const __m256i was = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pixels + j));
        __m256i write = alpha;
        if (DepthRead) {
            const __m256i bits =
                _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(depths + j)), low);
            const __m256i stored = Plain ? bits : _mm256_xor_si256(bits, bias);
            write = Equal ? _mm256_andnot_si256(_mm256_cmpgt_epi32(stored, zv), alpha)
                          : _mm256_and_si256(_mm256_cmpgt_epi32(zv, stored), alpha);
        }
        const __m256i v = Plain ? texel : _mm256_or_si256(texel, fba);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(pixels + j),
                            _mm256_xor_si256(was, _mm256_and_si256(_mm256_xor_si256(was, v), write)));
    };
    half(0), half(32);
}

// Pairs of rows down a page row: each pair's pixels outside whole columns
// (Edges), then its columns in order.
template <typename Edges> struct AlphaPairs {
    const uint8_t *Tex;
    uint8_t *Frame;
    const uint8_t *Zs;
    const uint16_t *Ft, *Zt;
    uint32_t Pairs, Below, Head, End, N;
    const Edges &Edge;
    template <typename Column> void Each(Column column) const {
        const uint16_t *ft = Ft, *zt = Zt;
        for (uint32_t j = 0; j < Pairs; ++j, ft += 2 * Below, zt += 2 * Below) {
            if (Head != 0 || End != N)
                for (const uint32_t r : {j * 2 * Below, j * 2 * Below + Below})
                    Edge(r, 0, Head), Edge(r, End, N);
            for (uint32_t i = Head; i < End; i += 8) {
                const uint32_t at = (ft[i] & ~15u) * 4u;
                column(Tex + at, Frame + at, Zs + (zt[i] & ~15u) * 4u);
            }
        }
    }
};

template <bool DepthRead, bool Equal, bool Plain, typename Edges>
// Flattened: Each and its column into one loop.
[[gnu::noinline, gnu::flatten, gnu::target("avx2")]] void AlphaColumnPairsWide(const AlphaPairs<Edges> &a,
                                                                               const DepthPass &t) {
    a.Each([&](const uint8_t *tex, uint8_t *frame, const uint8_t *z) __attribute__((target("avx2"))) {
        AlphaColumnWide<DepthRead, Equal, Plain>(tex, frame, z, t);
    });
}

// 32-bit texels' alpha (with FBA) into the alpha bytes of a 32-bit frame,
// each pixel's depth tested against a 32- or 24-bit buffer or not at all,
// where each row's texels (consecutive columns from tx) and pixels (from
// fx) lie in one page row each.
template <bool DepthRead>
void AlphaCopyPageRows(const DrawSetup &d, const SpriteRows &s, const Prepared &p, uint32_t tx, uint32_t fx,
                       uint32_t n) {
    uint8_t *bytes = State().Memory.Bytes();
    const uint32_t fba = d.Fba ? 0x80000000u : 0, tm = p.TexRows.Mask, fm = p.FrameRows.Mask,
                   zm = p.DepthRows.Mask;
    const uint32_t zv = p.Test.Zv, ztst = p.Test.Ztst, low = p.Test.Depth == WORD24 ? 0xFFFFFFu : ~0u;
    // GEQUAL passes what GREATER does and equal depths; NEVER passes none.
    if (DepthRead && ztst != 2 && ztst != 3)
        return;
    const uint32_t equal = ztst == 2 ? 1 : 0;
    const bool columns = d.ScanMsk < 2 && SameColumns(p.FrameRows, DepthRead ? p.DepthRows : p.FrameRows);
    const bool wide = WideKernels();
    // 24-bit depths and a sprite depth below 2^31 need no bias.
    const bool plain = fba == 0 && (!DepthRead || (low == 0xFFFFFFu && zv < 0x80000000u));
    const DepthPass test = {_mm_set1_epi32(static_cast<int>(plain ? zv : zv ^ 0x80000000u)),
                            _mm_set1_epi32(static_cast<int>(low)), _mm_set1_epi32(static_cast<int>(fba))};
    for (int32_t y = s.Y0; y <= s.Y1; ++y) {
        if ((d.ScanMsk == 2 && !(y & 1)) || (d.ScanMsk == 3 && (y & 1)))
            continue;
        const uint32_t ty = p.RowWrap(s.V[y - s.Y0] >> 16);
        const PageRun t = RunOf(p.TexRows.Row(ty), tx);
        PageRun f = RunOf(p.FrameRows.Row(static_cast<uint32_t>(y)), fx);
        PageRun z = DepthRead ? RunOf(p.DepthRows.Row(static_cast<uint32_t>(y)), fx) : f;
        const bool inside =
            Inside(t, p.TexRows) && Inside(f, p.FrameRows) && (!DepthRead || Inside(z, p.DepthRows));
        if (inside && t.Table == f.Table) {
            // Texels at their pixels' own places in a texture laid out as the frame: one table
            // entry a pixel for both.
            const uint8_t *from = bytes + size_t{t.Page} * 4u + 3, *depth = bytes + size_t{z.Page} * 4u;
            uint8_t *to = bytes + size_t{f.Page} * 4u + 3;
            const auto pixels = [&](uint32_t row, uint32_t i0, uint32_t i1) {
                const uint16_t *ft = f.Table + row, *zt = z.Table + row;
                for (uint32_t i = i0; i < i1; ++i) {
                    if (DepthRead && uint64_t(zv) + equal <= (Word(depth, zt[i]) & low))
                        continue;
                    const uint32_t at = ft[i] * 4u;
                    to[at] = static_cast<uint8_t>(from[at] | (fba >> 24));
                }
            };
            // An even row whose texel row's successor is the next row's: the rows' 8-pixel
            // stretches a column at a time.
            if (columns && !(y & 1) && y < s.Y1 && p.RowWrap(s.V[y + 1 - s.Y0] >> 16) == ty + 1) {
                const uint32_t head = std::min(n, (8u - (fx & 7u)) & 7u), end = head + ((n - head) & ~7u);
                const uint32_t below = p.FrameRows.WidthMask + 1;
                // Pairs below in the same page rows whose texel rows go on following theirs take
                // the page tables two rows on (the texture's and the depth's page rows end with the
                // frame's: their rows lie at the frame's places in pages as tall).
                const uint32_t height = p.FrameRows.HeightMask;
                const uint32_t most = std::min(static_cast<uint32_t>(s.Y1 - y + 1) / 2,
                                               (height + 1 - (static_cast<uint32_t>(y) & height)) / 2);
                const uint32_t pairs = PairsFollowing(p.RowWrap, s.V + (y - s.Y0), ty, most);
                const auto each = [&](auto equalDepths, auto isPlain) {
                    constexpr bool E = decltype(equalDepths)::value, P = decltype(isPlain)::value;
                    const uint8_t *tex = from - 3, *zs = depth;
                    uint8_t *frame = to - 3;
                    const uint16_t *ft = f.Table, *zt = z.Table;
                    const AlphaPairs<decltype(pixels)> a{tex,   frame, zs,  ft, zt,    pairs,
                                                         below, head,  end, n,  pixels};
                    if (wide)
                        AlphaColumnPairsWide<DepthRead, E, P>(a, test);
                    else
                        a.Each([&](const uint8_t *t, uint8_t *f, const uint8_t *z) {
                            AlphaColumn<DepthRead, E, P>(t, f, z, test);
                        });
                };
                const auto byDepths = [&](auto isPlain) {
                    if (equal)
                        each(std::true_type(), isPlain);
                    else
                        each(std::false_type(), isPlain);
                };
                if (plain)
                    byDepths(std::true_type());
                else
                    byDepths(std::false_type());
                y += static_cast<int32_t>(2 * pairs - 1);
                continue;
            }
            pixels(0, 0, n);
            continue;
        }
        WithMasks(inside, tm, fm, zm, [&](auto unmasked, uint32_t tk, uint32_t fk, uint32_t zk) {
            constexpr bool U = decltype(unmasked)::value;
            for (uint32_t i = 0; i < n; ++i) {
                // zv >= stored or zv > stored, as zv + 1 > stored for GEQUAL (in 64 bits).
                const uint32_t zu = U ? z.Page + z.Table[i] : (z.Page + z.Table[i]) & zk;
                if (DepthRead && uint64_t(zv) + equal <= (Word(bytes, zu) & low))
                    continue;
                const uint32_t tu = U ? t.Page + t.Table[i] : (t.Page + t.Table[i]) & tk;
                const uint32_t fu = U ? f.Page + f.Table[i] : (f.Page + f.Table[i]) & fk;
                bytes[fu * 4u + 3] = static_cast<uint8_t>(bytes[tu * 4u + 3] | (fba >> 24));
            }
        });
    }
}

// The one alpha byte (alpha) into each pixel of a 32-bit frame, colour
// bytes kept (Word: the one word's set bits into each 32-bit word, its kept
// bits kept): pairs of rows from an even one down a page row a 16-pixel
// column (16 words) at a time where the frame's 8 x 2 columns lie in them,
// the rest (and pages that would wrap round the end of memory) a pixel at a
// time.
template <bool Word>
void AlphaFillRows(const DrawSetup &d, const SpriteRows &s, const Prepared &p, uint8_t alpha) {
    uint8_t *bytes = State().Memory.Bytes();
    const uint32_t keepBits = Word ? p.FillKeep : 0x00FFFFFFu, putBits = p.FillPut;
    const uint32_t n = static_cast<uint32_t>(s.X1 - s.X0), x0 = static_cast<uint32_t>(s.X0);
    const bool columns = d.ScanMsk < 2 && SameColumns(p.FrameRows, p.FrameRows);
    const __m128i keep = _mm_set1_epi32(static_cast<int>(keepBits)),
                  put = _mm_set1_epi32(static_cast<int>(Word ? putBits : uint32_t{alpha} << 24));
    const uint32_t width = p.FrameRows.WidthMask + 1, height = p.FrameRows.HeightMask + 1,
                   pageUnits = 1u << p.FrameRows.PageUnitShift;
    const auto fill = [&](uint8_t *at) {
        const auto quarter = [&](uint32_t q) {
            const __m128i was = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + q));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(at + q),
                             _mm_or_si128(_mm_and_si128(was, keep), put));
        };
        quarter(0), quarter(16), quarter(32), quarter(48);
    };
    for (int32_t y = s.Y0; y <= s.Y1;) {
        if ((d.ScanMsk == 2 && !(y & 1)) || (d.ScanMsk == 3 && (y & 1))) {
            ++y;
            continue;
        }
        // Rows y .. y + rows - 1: pairs down to the page row's end or the sprite's last pair, or one.
        const uint32_t rows = columns && !(y & 1) && y < s.Y1
                                  ? 2 * std::min((height - (static_cast<uint32_t>(y) & (height - 1))) / 2,
                                                 static_cast<uint32_t>(s.Y1 - y + 1) / 2)
                                  : 1;
        InPages(p.FrameRows.Row(static_cast<uint32_t>(y)), x0, n, [&](uint32_t i, uint32_t k, PageUnits u) {
            const auto bytesOf = [&](uint32_t row, uint32_t j0, uint32_t j1) {
                for (uint32_t j = j0; j < j1; ++j) {
                    uint8_t *at = bytes + size_t{(u.Page + u.Table[row * width + j]) & u.Mask} * 4u;
                    if constexpr (Word) {
                        const uint32_t v = (SpriteKernels::Word(at, 0) & keepBits) | putBits;
                        std::memcpy(at, &v, 4);
                    } else {
                        at[3] = alpha;
                    }
                }
            };
            if (rows == 1 || u.Page + (pageUnits - 1) > u.Mask) {
                for (uint32_t r = 0; r < rows; ++r)
                    bytesOf(r, 0, k);
                return;
            }
            const uint32_t head = std::min(k, (8u - ((x0 + i) & 7u)) & 7u), end = head + ((k - head) & ~7u);
            uint8_t *page = bytes + size_t{u.Page} * 4u;
            for (uint32_t r = 0; r < rows; r += 2) {
                if (head != 0 || end != k)
                    for (const uint32_t row : {r, r + 1})
                        bytesOf(row, 0, head), bytesOf(row, end, k);
                const uint16_t *table = u.Table + r * width;
                for (uint32_t j = head; j < end; j += 8)
                    fill(page + (table[j] & ~15u) * 4u);
            }
        });
        y += static_cast<int32_t>(rows);
    }
}

template <bool Word> void AlphaFillRows(const DrawSetup &d, const SpriteRows &s, const Prepared &p) {
    AlphaFillRows<Word>(d, s, p, p.FillAlpha);
}

// 16-bit texels into a 16-bit frame, decal, unblended, untested: colour
// bits as they are, the alpha bit from TEXA (and FBA).
template <bool Aem>
void Copy16Rows(const DrawSetup &d, const SpriteRows &s, const Prepared &p, const Columns &c) {
    uint8_t *bytes = State().Memory.Bytes();
    const uint8_t *texels = p.Tex.Bytes;
    const uint32_t keep = p.Test.Keep;
    const uint16_t *alphaBit = p.AlphaBit;
    const uint32_t n = static_cast<uint32_t>(s.X1 - s.X0), x0 = static_cast<uint32_t>(s.X0);
    if (c.Contiguous && InOnePage(p.TexRows, c.First, n) && InOnePage(p.FrameRows, x0, n)) {
        if (!Aem && alphaBit[0] == 0 && alphaBit[1] == 1)
            Copy16PageRows<false, true>(d, s, p, c.First, x0, n);
        else
            Copy16PageRows<Aem, false>(d, s, p, c.First, x0, n);
        return;
    }
    NearestRuns(d, s, p,
                [&](const RowAddress &row, const RowAddress &frameRow, uint32_t, uint32_t x, uint32_t i0,
                    uint32_t n) {
                    WithUnits(frameRow, x, n, [&](auto pixel) {
                        if (c.Contiguous)
                            WithUnits(row, c.First + i0, n, [&](auto texel) {
                                CopyHalves<Aem>(texels, bytes, keep, alphaBit, n, texel, pixel);
                            });
                        else
                            CopyHalves<Aem>(
                                texels, bytes, keep, alphaBit, n,
                                [&](uint32_t i) { return UnitOf(row, c, 0, i0 + i); }, pixel);
                    });
                });
}

// The smear's texel columns in a layout whose units add a row's and a
// column's (RowsAdd): each spread texel's byte offset (its column's unit in
// row 0, in bytes) from its row's first unit less the page's, worked out once
// a sprite. Rows whose units would wrap round the memory, and Halves
// columns, read through AlongU.
struct SpreadTexels {
    const bool Direct;
    uint32_t Most = 0; // the highest unit of At
    alignas(16) uint32_t At[kMostSpread];
    SpreadTexels(const Prepared &p, const Columns &c, uint32_t n)
        : Direct(c.Spread && !c.Halves && n > 0 && RowsAdd(*p.TexLayout)) {
        const BufferRows &t = p.TexRows;
        for (uint32_t k = 0; Direct && k < c.Stretches; ++k)
            for (uint32_t i = 0; i < c.Stretch[k].Count; ++i) {
                const uint32_t at = (c.Stretch[k].X + i) & 2047;
                const uint32_t u = ((at >> t.WidthShift) << t.PageUnitShift) + t.Table[at & t.WidthMask];
                At[c.Stretch[k].From + i] = u * 4u, Most = std::max(Most, u);
            }
    }
    // The unit At counts from in texel row y, or -1 for a row read through
    // AlongU.
    int64_t First(const BufferRows &t, uint32_t y) const {
        const RowAddress row = t.Row(y);
        const int64_t first = int64_t{row.Base} + row.Table[0] - t.Table[0];
        return !Direct || first < 0 || first + Most > row.Mask ? -1 : first;
    }
};

static inline uint32_t WordAt(const uint8_t *bytes, uint32_t at) {
    uint32_t w;
    std::memcpy(&w, bytes + at, 4);
    return w;
}

// The smear's draw: 32-bit texels filtered and modulated, blended by the
// source's alpha into a 32-bit frame with no mask, no test and no depth,
// the columns' texels gathered a row at a time (no Words columns). The
// same rows, filtered rows and pixels as PixelRows and DrawPairs make,
// with what every row and page piece shares worked out once a sprite.
// Fba: the set-up's FBA is on.
template <bool Fba>
[[gnu::noinline]] void SmearRows(const SpriteRows &s, const Prepared &p, const Columns &c, uint32_t scanMsk,
                                 FilteredRows &f) {
    const uint32_t n = static_cast<uint32_t>(s.X1 - s.X0), x0 = static_cast<uint32_t>(s.X0);
    const BufferRows texRows = p.TexRows, frameRows = p.FrameRows;
    const WrapRule rowWrap = p.RowWrap;
    const Shading shade = p.Shade;
    const Texels tex = p.Tex;
    uint8_t *const bytes = State().Memory.Bytes();
    const RowPages rowPages(frameRows, x0, n);
    const __m128i twice = _mm_slli_epi16(shade.Fragment, 1), zero = _mm_setzero_si128();
    uint32_t held[2] = {~0u, ~0u};
    const SpreadTexels spreadTexels(p, c, n);
    const uint32_t *const texelAt = spreadTexels.At;
    const uint32_t spread = c.SpreadCount, filtered = (n + 1) / 2;
    // Where a pair's right pixel has its left texel 0, 1 or 2 on from the
    // left pixel's, the pair's four texels are among the four words from
    // the left one: one load and a pshufd. Pairs before runEnd[r] (from the
    // run before) take the step runStep[r]; 3 reads two texel pairs. Short
    // runs cost more than they save, so then one run of 3.
    uint16_t runEnd[kMaxColumns / 2 + 1];
    uint8_t runStep[kMaxColumns / 2 + 1];
    uint32_t runs = 0;
    for (uint32_t k = 0; k < filtered; ++k) {
        const int d = int{c.Left[2 * k + 1]} - int{c.Left[2 * k]};
        const uint8_t step = d >= 0 && d <= 2 ? static_cast<uint8_t>(d) : 3;
        if (runs == 0 || runStep[runs - 1] != step)
            runStep[runs++] = step;
        runEnd[runs - 1] = static_cast<uint16_t>(k + 1);
    }
    if (runs * 4 > filtered)
        runs = filtered > 0, runStep[0] = 3, runEnd[0] = static_cast<uint16_t>(filtered);
    // One texel row's words, then each pixel pair's left and right texels
    // filtered along u as AlongUOne does.
    auto filter = [&](uint32_t texelRow, __m128i *out) {
        const int64_t first = spreadTexels.First(texRows, texelRow);
        if (first < 0) {
            AlongU<TEX_WORD>(tex, texRows, &texelRow, 1, c, n, &out);
            return;
        }
        alignas(16) uint32_t texels[kMostSpread + 4];
        const uint8_t *words = tex.Bytes + size_t(first) * 4u;
        // Four at a time: the loop costs as much as a texel.
        uint32_t j = 0;
#pragma GCC unroll 2
        for (; j + 4 <= spread; j += 4) {
            const uint32_t a = WordAt(words, texelAt[j]), b = WordAt(words, texelAt[j + 1]);
            const uint32_t e = WordAt(words, texelAt[j + 2]), g = WordAt(words, texelAt[j + 3]);
            texels[j] = a, texels[j + 1] = b, texels[j + 2] = e, texels[j + 3] = g;
        }
        for (; j < spread; ++j)
            texels[j] = WordAt(words, texelAt[j]);
        // The last pairs' four words run past the texels.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(texels + spread), zero);
        auto from = [&](size_t i) { return reinterpret_cast<const __m128i *>(texels + i); };
        // Pair k from its left texels and right ones (L0 L1 R0 R1).
        auto pair = [&](size_t k, __m128i both) {
            out[k] =
                _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(both, zero), c.LeftWeight[k]),
                                             _mm_mullo_epi16(_mm_unpackhi_epi8(both, zero), c.Weight[k])),
                               8);
        };
        auto stepped = [&](size_t k, size_t end, auto step) {
            constexpr int d = decltype(step)::value;
#pragma GCC unroll 2
            for (; k < end; ++k)
                pair(k, _mm_shuffle_epi32(_mm_loadu_si128(from(c.Left[2 * k])), _MM_SHUFFLE(d + 1, 1, d, 0)));
        };
        for (uint32_t r = 0; r < runs; ++r) {
            const size_t k = r == 0 ? 0 : runEnd[r - 1], end = runEnd[r];
            switch (runStep[r]) {
            case 0:
                stepped(k, end, std::integral_constant<int, 0>{});
                break;
            case 1:
                stepped(k, end, std::integral_constant<int, 1>{});
                break;
            case 2:
                stepped(k, end, std::integral_constant<int, 2>{});
                break;
            default:
#pragma GCC unroll 2
                for (size_t i = k; i < end; ++i)
                    pair(i, _mm_shuffle_epi32(_mm_unpacklo_epi64(_mm_loadl_epi64(from(c.Left[2 * i])),
                                                                 _mm_loadl_epi64(from(c.Left[2 * i + 1]))),
                                              _MM_SHUFFLE(3, 1, 2, 0)));
            }
        }
    };
    const int32_t *v = s.V, y0 = s.Y0, y1 = s.Y1;
    for (int32_t y = y0; y <= y1; ++y) {
        if ((scanMsk == 2 && !(y & 1)) || (scanMsk == 3 && (y & 1)))
            continue;
        const RowAddress frameRow = frameRows.Row(static_cast<uint32_t>(y));
        const int32_t v0 = v[y - y0] - 0x8000;
        const uint32_t want[2] = {rowWrap(v0 >> 16), rowWrap((v0 >> 16) + 1)},
                       weight = (static_cast<uint32_t>(v0) >> 8) & 0xFF;
        const __m128i *rows[2];
        uint32_t make[2], missing = 0;
        __m128i *into[2];
        for (int k = 0; k < 2; ++k) {
            int slot = held[0] == want[k] ? 0 : (held[1] == want[k] ? 1 : -1);
            if (slot < 0) {
                slot = held[0] == want[1 - k] ? 1 : 0;
                make[missing] = want[k], into[missing++] = f.Rows[slot];
                held[slot] = want[k];
            }
            rows[k] = f.Rows[slot];
        }
        for (uint32_t r = 0; r < missing; ++r)
            filter(make[r], into[r]);
        const __m128i wv = _mm_set1_epi16(static_cast<int16_t>(weight)),
                      gv = _mm_set1_epi16(static_cast<int16_t>(256 - weight));
        const char *const top = reinterpret_cast<const char *>(rows[0]), *const bottom =
                                                                             reinterpret_cast<const char *>(
                                                                                 rows[1]);
        // Pixels [0, m) of a piece whose filtered rows start at a and b, as
        // DrawPairs draws them unmasked.
        auto pairs = [&](uint8_t *base, uint32_t m, const char *a, const char *b, auto unit) {
            auto one = [&](size_t i) {
                const __m128i t = Between<true>(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(a + 8 * i)),
                                                _mm_loadl_epi64(reinterpret_cast<const __m128i *>(b + 8 * i)),
                                                gv, wv, twice);
                uint8_t *at = base + size_t{unit[i]} * 4u;
                const __m128i was = _mm_cvtsi32_si128(static_cast<int>(Word(at, 0)));
                const uint32_t w = static_cast<uint32_t>(_mm_cvtsi128_si32(
                    Written2<WORD, TF_PLAIN, BLEND_USUAL, true, false, Fba>(shade, t, was, zero)));
                std::memcpy(at, &w, 4);
            };
            size_t j = unit[0] & 1;
            if (j)
                one(0);
#pragma GCC unroll 2
            for (const size_t last = m - 1; j < last; j += 2) {
                uint8_t *at = base + size_t{unit[j]} * 4u;
                const __m128i t = Between<true>(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a + 8 * j)),
                                                _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + 8 * j)),
                                                gv, wv, twice);
                _mm_storel_epi64(reinterpret_cast<__m128i *>(at),
                                 Written2<WORD, TF_PLAIN, BLEND_USUAL, true, false, Fba>(
                                     shade, t, _mm_loadl_epi64(reinterpret_cast<const __m128i *>(at)), zero));
            }
            if (j < m)
                one(j);
        };
        for (uint32_t j = 0; j < rowPages.Count; ++j) {
            const RowPages::Piece &piece = rowPages.Pieces[j];
            const PageUnits units{frameRow.Base + piece.Page, frameRow.Table + piece.In, frameRow.Mask};
            const char *a = top + 8 * size_t{piece.I}, *b = bottom + 8 * size_t{piece.I};
            if (UnitsInPage::Fit(units))
                pairs(bytes + size_t{units.Page} * 4u, piece.K, a, b, UnitsInPage{units.Table});
            else
                pairs(bytes, piece.K, a, b, units);
        }
    }
}

// Whether a 64 x 32 page table keeps pixels x .. x + 3 (x a multiple of 4)
// of an even row y at words u, u + 1, u + 4, u + 5 and those of row y + 1
// at u + 2, u + 3, u + 6, u + 7: two rows' four pixels in 32 bytes.
inline bool QuadsOfRowPairs(const BufferRows &b) {
    static const uint16_t *const table = LayoutOf(PSMCT32).Table;
    static const bool holds = [] {
        for (uint32_t y = 0; y < 32; y += 2)
            for (uint32_t x = 0; x < 64; x += 4) {
                const uint32_t u = table[y * 64 + x];
                for (uint32_t i = 0; i < 4; ++i)
                    if (table[y * 64 + x + i] != u + (i & 1) + 4 * (i >> 1) ||
                        table[(y + 1) * 64 + x + i] != u + 2 + (i & 1) + 4 * (i >> 1))
                        return false;
            }
        return true;
    }();
    return holds && b.Table == table && b.WidthMask == 63 && b.HeightMask == 31;
}

// The words of a row pair's quad (the upper row's pixels 0 1 at words
// 0 1 and 2 3 at 4 5, the lower's at 2 3 and 6 7) of the pixels whose bits
// are set in lanes, as a byte mask.
struct QuadLaneMasks {
    alignas(32) int32_t Words[16][8];
};
constexpr QuadLaneMasks MakeQuadLaneMasks() {
    QuadLaneMasks t{};
    for (uint32_t k = 0; k < 16; ++k)
        for (uint32_t w = 0; w < 8; ++w)
            t.Words[k][w] = (k >> ((w & 1) + 2 * (w >> 2))) & 1 ? -1 : 0;
    return t;
}
constexpr QuadLaneMasks kQuadLaneMasks = MakeQuadLaneMasks();
[[gnu::target("avx2")]] static inline __m256i QuadLanes(uint32_t lanes) {
    return _mm256_load_si256(reinterpret_cast<const __m256i *>(kQuadLaneMasks.Words[lanes]));
}

// SmearRows four pixels to a 256-bit vector: the same rows, filtered rows
// and pixels, lane for lane the same integer steps (16-bit lanes, the same
// shifts and rounding). Pixels j, j + 1 and j + 2, j + 3 of a piece (j from
// an even unit) are two word pairs, read and written as SmearRows writes
// each; odd heads and tails, pieces that would wrap round memory and rows
// whose texels would take SmearRows' way as it does.
template <bool Fba>
[[gnu::noinline, gnu::target("avx2")]] void
SmearRowsWide(const SpriteRows &s, const Prepared &p, const Columns &c, uint32_t scanMsk, FilteredRows &f) {
    const uint32_t n = static_cast<uint32_t>(s.X1 - s.X0), x0 = static_cast<uint32_t>(s.X0);
    const BufferRows texRows = p.TexRows, frameRows = p.FrameRows;
    const WrapRule rowWrap = p.RowWrap;
    const Shading shade = p.Shade;
    const Texels tex = p.Tex;
    uint8_t *const bytes = State().Memory.Bytes();
    const RowPages rowPages(frameRows, x0, n);
    const __m128i twice = _mm_slli_epi16(shade.Fragment, 1), zero = _mm_setzero_si128();
    const __m256i twice4 = _mm256_broadcastsi128_si256(twice), fba4 = _mm256_broadcastsi128_si256(shade.Fba),
                  high4 = _mm256_set1_epi16(-256), max4 = _mm256_set1_epi16(255),
                  whole4 = _mm256_broadcastsi128_si256(WholeAlpha()),
                  alphas4 = _mm256_broadcastsi128_si256(
                      _mm_set_epi8(15, 14, 15, 14, 15, 14, 15, 14, 7, 6, 7, 6, 7, 6, 7, 6));
    uint32_t held[2] = {~0u, ~0u};
    const SpreadTexels spreadTexels(p, c, n);
    const uint32_t *const texelAt = spreadTexels.At;
    const uint32_t spread = c.SpreadCount, filtered = (n + 1) / 2;
    // Where each four pixels from a multiple of 4 have their left texels no
    // more than two on from the first one's (about half a texel a pixel),
    // their texels are one load picked apart: the words of each pixel's
    // left and right texels in the four from the first's, a byte each.
    alignas(8) uint64_t pickLefts[kMaxColumns / 4 + 1], pickRights[kMaxColumns / 4 + 1];
    bool pickFour = true;
    for (uint32_t k = 0; pickFour && k + 1 < filtered; k += 2) {
        uint64_t lefts = 0;
        for (uint32_t j = 0; pickFour && j < 4; ++j) {
            const uint32_t d = static_cast<uint32_t>(c.Left[2 * k + j] - c.Left[2 * k]);
            pickFour = d <= 2, lefts |= uint64_t{2 * d | (2 * d + 1) << 8} << 16 * j;
        }
        pickLefts[k / 2] = lefts, pickRights[k / 2] = lefts + 0x0202020202020202u;
    }
    // Where even columns and the odd ones after them are neighbouring
    // words, each stretch is read a word pair at a time from the even column
    // at or before its first (pairAt, as At has them; stretch k's pairs from
    // pairFrom[k]). A pair may run one texel into a neighbouring stretch, so
    // every stretch's first and last texels are read again alone after.
    alignas(16) uint32_t pairAt[kMostSpread / 2 + kMostStretches];
    uint32_t pairFrom[kMostStretches + 1] = {}, pairMost = 0;
    const bool texelPairs = spreadTexels.Direct && c.TexelPairs;
    for (uint32_t k = 0, m = 0; texelPairs && k < c.Stretches; ++k) {
        const uint32_t odd = c.Stretch[k].X & 1, from = c.Stretch[k].From;
        for (uint32_t i = 0; 2 * i < odd + c.Stretch[k].Count; ++i, ++m) {
            pairAt[m] = i == 0 && odd ? texelAt[from] - 4 : texelAt[from - odd + 2 * i];
            pairMost = std::max(pairMost, pairAt[m] / 4 + 1);
        }
        pairFrom[k + 1] = m;
    }
    auto filter = [&](uint32_t texelRow, __m128i * out) __attribute__((target("avx2"), always_inline)) {
        const int64_t first = spreadTexels.First(texRows, texelRow);
        if (first < 0) {
            AlongU<TEX_WORD>(tex, texRows, &texelRow, 1, c, n, &out);
            return;
        }
        // The texels widened to 16 bits as they are fetched, so that a
        // pixel's left and right texels are one 128-bit load. Room for a
        // pair from one before the first.
        alignas(32) uint64_t texelRoom[kMostSpread + 8];
        uint64_t *const texels = texelRoom + 4;
        const uint8_t *words = tex.Bytes + size_t(first) * 4u;
        auto widened = [&](uint32_t at) __attribute__((target("avx2"), always_inline)) {
            return _mm_cvtepu8_epi16(_mm_cvtsi32_si128(static_cast<int>(WordAt(words, at))));
        };
        // A size_t: a 32-bit one takes an add a texel to index with.
        size_t j = 0;
        if (texelPairs && uint64_t(first) + pairMost <= texRows.Mask) {
            for (uint32_t k = 0; k < c.Stretches; ++k) {
                uint64_t *to = texels + c.Stretch[k].From - (c.Stretch[k].X & 1);
                const uint32_t *at = pairAt + pairFrom[k], *const end = pairAt + pairFrom[k + 1];
                auto pair = [&](uint32_t a) __attribute__((target("avx2"), always_inline)) {
                    return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(words + a));
                };
                auto two = [&](uint32_t a, uint32_t b) __attribute__((target("avx2"), always_inline)) {
                    return _mm256_cvtepu8_epi16(_mm_castpd_si128(_mm_loadh_pd(
                        _mm_castsi128_pd(pair(a)), reinterpret_cast<const double *>(words + b))));
                };
                for (; end - at >= 4; at += 4, to += 8) {
                    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to), two(at[0], at[1]));
                    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + 4), two(at[2], at[3]));
                }
                for (; at < end; ++at, to += 2)
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(to), _mm_cvtepu8_epi16(pair(*at)));
            }
            for (uint32_t k = 0; k < c.Stretches; ++k)
                for (const uint32_t i : {c.Stretch[k].From, c.Stretch[k].From + c.Stretch[k].Count - 1})
                    _mm_storel_epi64(reinterpret_cast<__m128i *>(texels + i), widened(texelAt[i]));
            j = spread;
        }
#pragma GCC unroll 2
        for (; j + 4 <= spread; j += 4) {
            const uint32_t a = WordAt(words, texelAt[j]), b = WordAt(words, texelAt[j + 1]);
            const uint32_t e = WordAt(words, texelAt[j + 2]), g = WordAt(words, texelAt[j + 3]);
            _mm256_store_si256(reinterpret_cast<__m256i *>(texels + j),
                               _mm256_cvtepu8_epi16(_mm_set_epi32(static_cast<int>(g), static_cast<int>(e),
                                                                  static_cast<int>(b), static_cast<int>(a))));
        }
        for (; j < spread; ++j)
            _mm_storel_epi64(reinterpret_cast<__m128i *>(texels + j), widened(texelAt[j]));
        auto texelPair = [&](size_t i) __attribute__((target("avx2"), always_inline)) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i *>(texels + c.Left[i]));
        };
        // Pixels 2k .. 2k + 3 from their left and right texels (in pixel order).
        auto filter4 = [&](size_t k, __m256i lefts, __m256i rights)
            __attribute__((target("avx2"), always_inline)) {
            const __m256i sum = _mm256_add_epi16(
                _mm256_mullo_epi16(lefts,
                                   _mm256_loadu_si256(reinterpret_cast<const __m256i *>(c.LeftWeight + k))),
                _mm256_mullo_epi16(rights,
                                   _mm256_loadu_si256(reinterpret_cast<const __m256i *>(c.Weight + k))));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + k), _mm256_srli_epi16(sum, 8));
        };
        // Each pixel's left and right texels, four pixels at a time: the
        // lefts of pixels 0 1 | 2 3 in one vector, the rights in another.
        size_t k = 0;
        if (pickFour) {
            // All of them among the four texels from the first pixel's left.
#pragma GCC unroll 2
            for (; k + 1 < filtered; k += 2) {
                const __m256i four =
                    _mm256_loadu_si256(reinterpret_cast<const __m256i *>(texels + c.Left[2 * k]));
                auto words = [&](const uint64_t *at) __attribute__((target("avx2"), always_inline)) {
                    return _mm256_cvtepu8_epi32(
                        _mm_loadl_epi64(reinterpret_cast<const __m128i *>(at + k / 2)));
                };
                filter4(k, _mm256_permutevar8x32_epi32(four, words(pickLefts)),
                        _mm256_permutevar8x32_epi32(four, words(pickRights)));
            }
        }
        // Unrolled: the loop's own steps cost as much as a load.
#pragma GCC unroll 2
        for (; k + 1 < filtered; k += 2) {
            const __m256i p02 = _mm256_inserti128_si256(_mm256_castsi128_si256(texelPair(2 * k)),
                                                        texelPair(2 * k + 2), 1),
                          p13 = _mm256_inserti128_si256(_mm256_castsi128_si256(texelPair(2 * k + 1)),
                                                        texelPair(2 * k + 3), 1);
            filter4(k, _mm256_unpacklo_epi64(p02, p13), _mm256_unpackhi_epi64(p02, p13));
        }
        for (; k < filtered; ++k) {
            const __m128i p0 = texelPair(2 * k), p1 = texelPair(2 * k + 1);
            out[k] =
                _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi64(p0, p1), c.LeftWeight[k]),
                                             _mm_mullo_epi16(_mm_unpackhi_epi64(p0, p1), c.Weight[k])),
                               8);
        }
    };
    const int32_t *v = s.V, y0 = s.Y0, y1 = s.Y1;
    // Row y's two texel rows and the weight of the lower.
    auto wantsOf = [&](int32_t y, uint32_t *want) {
        const int32_t v0 = v[y - y0] - 0x8000;
        want[0] = rowWrap(v0 >> 16), want[1] = rowWrap((v0 >> 16) + 1);
        return (static_cast<uint32_t>(v0) >> 8) & 0xFF;
    };
    // Pairs of rows from an even one, both drawn, are drawn together where
    // the frame keeps them in the same 32 bytes, their texel rows filtered
    // before the upper row is drawn. Sprites come here only when their
    // texels lie in pages their pixels do not (ReadsOnlyUnwritten), so a
    // filtered row is the same whenever it is made.
    const bool twoRows = scanMsk < 2 && y1 > y0 && QuadsOfRowPairs(frameRows);
    __m128i *const slots[4] = {f.Quads[0] + f.kQuadsPad, f.Quads[1] + f.kQuadsPad, f.Quads[2] + f.kQuadsPad,
                               f.Quads[3] + f.kQuadsPad};
    uint32_t held4[4] = {~0u, ~0u, ~0u, ~0u};
    // The filtered rows of count texel rows, made into slots holding none
    // of them.
    auto rowsOf = [&](const uint32_t *want, int count, const __m128i **rows)
        __attribute__((target("avx2"), always_inline)) {
        for (int k = 0; k < count; ++k) {
            const uint32_t w = want[k];
            int slot =
                held4[0] == w ? 0 : (held4[1] == w ? 1 : (held4[2] == w ? 2 : (held4[3] == w ? 3 : 4)));
            if (slot == 4) {
                slot = 0;
                while (std::find(want, want + count, held4[slot]) != want + count)
                    ++slot;
                held4[slot] = want[k];
                filter(want[k], slots[slot]);
            }
            rows[k] = slots[slot];
        }
    };
    struct Weights {
        __m128i Gv, Wv;
        __m256i Gv4, Wv4;
    };
    auto weightsOf = [](uint32_t weight) __attribute__((target("avx2"), always_inline)) {
        const __m128i wv = _mm_set1_epi16(static_cast<int16_t>(weight)),
                      gv = _mm_set1_epi16(static_cast<int16_t>(256 - weight));
        return Weights{gv, wv, _mm256_broadcastsi128_si256(gv), _mm256_broadcastsi128_si256(wv)};
    };
    // Between<true> of four pixels.
    auto between4 = [&](const char *a, const char *b, const Weights &w)
        __attribute__((target("avx2"), always_inline)) {
        const __m256i sum = _mm256_add_epi16(
            _mm256_mullo_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(a)), w.Gv4),
            _mm256_mullo_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(b)), w.Wv4));
        return _mm256_min_epi16(_mm256_mulhi_epu16(_mm256_and_si256(sum, high4), twice4), max4);
    };
    // Written2<WORD, TF_PLAIN, BLEND_USUAL, true, false, Fba> (Towards by
    // the source's alpha) of four pixels, before the pack.
    auto towards4 = [&](__m256i cs, __m256i cd) __attribute__((target("avx2"), always_inline)) {
        // Alpha times 128 in the colour lanes, whole in the alpha ones: a
        // shift and a blend rather than a multiply, a register fewer.
        const __m256i k =
            _mm256_blend_epi16(_mm256_slli_epi16(_mm256_shuffle_epi8(cs, alphas4), 7), whole4, 0x88);
        const __m256i mixed =
            _mm256_add_epi16(cd, _mm256_mulhi_epi16(k, _mm256_slli_epi16(_mm256_sub_epi16(cs, cd), 2)));
        return Fba ? _mm256_or_si256(mixed, fba4) : mixed;
    };
    // Pixels [0, m) of a piece whose filtered rows start at a and b, as
    // SmearRows draws them.
    auto pairs = [&](uint8_t * base, uint32_t m, const char *a, const char *b, auto unit, const Weights &w)
        __attribute__((target("avx2"), always_inline)) {
        auto one = [&](size_t i) __attribute__((target("avx2"), always_inline)) {
            const __m128i t = Between<true>(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(a + 8 * i)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i *>(b + 8 * i)),
                                            w.Gv, w.Wv, twice);
            uint8_t *at = base + size_t{unit[i]} * 4u;
            const __m128i was = _mm_cvtsi32_si128(static_cast<int>(Word(at, 0)));
            const uint32_t word = static_cast<uint32_t>(_mm_cvtsi128_si32(
                Written2<WORD, TF_PLAIN, BLEND_USUAL, true, false, Fba>(shade, t, was, zero)));
            std::memcpy(at, &word, 4);
        };
        size_t j = unit[0] & 1;
        if (j)
            one(0);
        for (; j + 4 <= m; j += 4) {
            uint8_t *const at0 = base + size_t{unit[j]} * 4u, *const at2 = base + size_t{unit[j + 2]} * 4u;
            const __m256i cs = between4(a + 8 * j, b + 8 * j, w);
            const __m128i was = _mm_castpd_si128(
                _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(at0))),
                             reinterpret_cast<const double *>(at2)));
            const __m256i out = towards4(cs, _mm256_cvtepu8_epi16(was));
            const __m128i packed =
                _mm_packus_epi16(_mm256_castsi256_si128(out), _mm256_extracti128_si256(out, 1));
            _mm_storel_epi64(reinterpret_cast<__m128i *>(at0), packed);
            _mm_storeh_pd(reinterpret_cast<double *>(at2), _mm_castsi128_pd(packed));
        }
        if (j + 2 <= m) {
            uint8_t *at = base + size_t{unit[j]} * 4u;
            const __m128i t = Between<true>(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a + 8 * j)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + 8 * j)),
                                            w.Gv, w.Wv, twice);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(at),
                             Written2<WORD, TF_PLAIN, BLEND_USUAL, true, false, Fba>(
                                 shade, t, _mm_loadl_epi64(reinterpret_cast<const __m128i *>(at)), zero));
            j += 2;
        }
        if (j < m)
            one(j);
    };
    auto drawRow = [&](int32_t y, const __m128i *const *rows, const Weights &w)
        __attribute__((target("avx2"), always_inline)) {
        const RowAddress frameRow = frameRows.Row(static_cast<uint32_t>(y));
        const char *const top = reinterpret_cast<const char *>(rows[0]), *const bottom =
                                                                             reinterpret_cast<const char *>(
                                                                                 rows[1]);
        for (uint32_t j = 0; j < rowPages.Count; ++j) {
            const RowPages::Piece &piece = rowPages.Pieces[j];
            const PageUnits units{frameRow.Base + piece.Page, frameRow.Table + piece.In, frameRow.Mask};
            const char *a = top + 8 * size_t{piece.I}, *b = bottom + 8 * size_t{piece.I};
            if (UnitsInPage::Fit(units))
                pairs(bytes + size_t{units.Page} * 4u, piece.K, a, b, UnitsInPage{units.Table}, w);
            else
                pairs(bytes, piece.K, a, b, units, w);
        }
    };
    // The quad of rows y and y + 1 (y even) at at whose upper row's pixels
    // are filtered from a and b, the lower's from a2 and b2, only the pixels
    // of lanes (a bit each) written: the rest of its 32 bytes are stored as
    // they were.
    const __m256i none4 = _mm256_setzero_si256();
    auto quad = [&](uint8_t * at, const char *a, const char *b, const char *a2, const char *b2,
                    uint32_t lanes, const Weights &w, const Weights &w2)
        __attribute__((target("avx2"), always_inline)) {
        const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
        const __m256i cs = between4(a, b, w), cs2 = between4(a2, b2, w2);
        // Within each 128-bit half the upper row's two words come first, the
        // lower's next: unpacked, each row's four pixels in cs's order.
        const __m256i out = towards4(cs, _mm256_unpacklo_epi8(raw, none4)),
                      out2 = towards4(cs2, _mm256_unpackhi_epi8(raw, none4));
        __m256i packed = _mm256_packus_epi16(out, out2);
        if (lanes != 15)
            packed = _mm256_blendv_epi8(raw, packed, QuadLanes(lanes));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(at), packed);
    };
    // Rows y and y + 1 (y even): in each piece the pixels from x a multiple
    // of 4 four at a time in both rows (32 bytes: the upper row's pairs at
    // 0 and 16, the lower's at 8 and 24), the rest a row at a time.
    auto drawRowPair = [&](int32_t y, const __m128i *const *rows, const Weights &w, const Weights &w2)
        __attribute__((target("avx2"), always_inline)) {
        // Row y + 1 lies in the same page row, its table row the next.
        const RowAddress frameRow = frameRows.Row(static_cast<uint32_t>(y));
        for (uint32_t j = 0; j < rowPages.Count; ++j) {
            const RowPages::Piece &piece = rowPages.Pieces[j];
            const PageUnits units{frameRow.Base + piece.Page, frameRow.Table + piece.In, frameRow.Mask},
                below{units.Page, units.Table + 64, units.Mask};
            const size_t at = 8 * size_t{piece.I};
            const char *a = reinterpret_cast<const char *>(rows[0]) + at,
                       *b = reinterpret_cast<const char *>(rows[1]) + at,
                       *a2 = reinterpret_cast<const char *>(rows[2]) + at,
                       *b2 = reinterpret_cast<const char *>(rows[3]) + at;
            if (!UnitsInPage::Fit(units)) {
                pairs(bytes, piece.K, a, b, units, w);
                pairs(bytes, piece.K, a2, b2, below, w2);
                continue;
            }
            uint8_t *const page = bytes + size_t{units.Page} * 4u;
            // The quad from pixel i of the piece (i + In a multiple of 4).
            auto quadOf = [&](ptrdiff_t i, uint32_t lanes) __attribute__((target("avx2"), always_inline)) {
                quad(page + size_t{units.Table[i]} * 4u, a + 8 * i, b + 8 * i, a2 + 8 * i, b2 + 8 * i, lanes,
                     w, w2);
            };
            const ptrdiff_t m = piece.K, s = piece.In & 3u;
            ptrdiff_t i = -s;
            if (s != 0 || m < 4) {
                quadOf(i, (1u << std::min<ptrdiff_t>(4, s + m)) - (1u << s));
                i += 4;
            }
            for (const ptrdiff_t last = m - 4; i <= last; i += 4)
                quadOf(i, 15);
            if (i < m)
                quadOf(i, (1u << (m - i)) - 1);
        }
    };
    // A row pair's quads in one loop over its pages: a quad's unit is its
    // page's and its column's in the page's row 0 (quadAt, from the quad
    // holding pixel 0) from the unit of the pair's first page's row (the
    // table's rows add). Row pairs with a page that could wrap round memory
    // take drawRowPair.
    static const bool tableAdds = RowsAdd(LayoutOf(PSMCT32)) && LayoutOf(PSMCT32).Table[0] == 0;
    const bool flat = twoRows && n > 0 && tableAdds;
    const uint32_t lead = x0 & 3, quadCount = (lead + n + 3) / 4, lastQuad = quadCount - 1;
    const uint32_t headLanes = (15u << lead) & 15u, tailLanes = 15u >> ((4 - ((lead + n) & 3)) & 3);
    alignas(32) uint32_t quadAt[kMaxColumns / 4 + 2];
    uint32_t mostPage = 0;
    for (uint32_t j = 0; flat && j < rowPages.Count; ++j)
        mostPage = std::max(mostPage, rowPages.Pieces[j].Page);
    for (uint32_t q = 0; flat && q < quadCount; ++q) {
        const uint32_t at = (x0 - lead + 4 * q) & 2047;
        quadAt[q] = 4u * (((at >> frameRows.WidthShift) << frameRows.PageUnitShift) +
                          frameRows.Table[at & frameRows.WidthMask]);
    }
    auto drawFlatRowPair = [&](int32_t y, const __m128i *const *rows, const Weights &w, const Weights &w2)
        __attribute__((target("avx2"), always_inline)) {
        const RowAddress frameRow = frameRows.Row(static_cast<uint32_t>(y));
        if (frameRow.Mask < 0xFFFF || frameRow.Base + mostPage > frameRow.Mask - 0xFFFF) {
            drawRowPair(y, rows, w, w2);
            return;
        }
        uint8_t *const base = bytes + size_t{frameRow.Base + frameRow.Table[0]} * 4u;
        const ptrdiff_t from = -8 * ptrdiff_t{lead};
        const char *const a = reinterpret_cast<const char *>(rows[0]) + from,
                          *const b = reinterpret_cast<const char *>(rows[1]) + from,
                          *const a2 = reinterpret_cast<const char *>(rows[2]) + from,
                          *const b2 = reinterpret_cast<const char *>(rows[3]) + from;
        auto quadOf = [&](uint32_t q, uint32_t lanes) __attribute__((target("avx2"), always_inline)) {
            const size_t i = 32 * size_t{q};
            quad(base + quadAt[q], a + i, b + i, a2 + i, b2 + i, lanes, w, w2);
        };
        uint32_t q = 0;
        if (headLanes != 15 || lastQuad == 0) {
            quadOf(0, lastQuad == 0 ? headLanes & tailLanes : headLanes);
            q = 1;
        }
#pragma GCC unroll 2
        for (; q < lastQuad; ++q)
            quadOf(q, 15);
        if (q == lastQuad)
            quadOf(q, tailLanes);
    };
    for (int32_t y = y0; y <= y1; ++y) {
        if ((scanMsk == 2 && !(y & 1)) || (scanMsk == 3 && (y & 1)))
            continue;
        uint32_t want[4];
        const __m128i *rows[4];
        const uint32_t weight = wantsOf(y, want);
        if (twoRows) {
            if (!(y & 1) && y < y1) {
                const uint32_t weight2 = wantsOf(y + 1, want + 2);
                rowsOf(want, 4, rows);
                if (flat)
                    drawFlatRowPair(y, rows, weightsOf(weight), weightsOf(weight2));
                else
                    drawRowPair(y, rows, weightsOf(weight), weightsOf(weight2));
                ++y;
                continue;
            }
            rowsOf(want, 2, rows);
            drawRow(y, rows, weightsOf(weight));
            continue;
        }
        uint32_t make[2], missing = 0;
        __m128i *into[2];
        for (int k = 0; k < 2; ++k) {
            int slot = held[0] == want[k] ? 0 : (held[1] == want[k] ? 1 : -1);
            if (slot < 0) {
                slot = held[0] == want[1 - k] ? 1 : 0;
                make[missing] = want[k], into[missing++] = f.Rows[slot];
                held[slot] = want[k];
            }
            rows[k] = f.Rows[slot];
        }
        for (uint32_t r = 0; r < missing; ++r)
            filter(make[r], into[r]);
        drawRow(y, rows, weightsOf(weight));
    }
}

// Whether a set-up's sprites take the smear's draw: filtered 32-bit
// texels modulated, blended by their alpha into a 32-bit frame that keeps
// pixel pairs side by side, unmasked, untested, colours clamped.
static bool SmearSetUp(const DrawSetup &d, const Prepared &p) {
    return d.Tme && d.Linear && p.Frame == WORD && !p.Folded && !p.Copy16 && !p.AlphaFill && !p.WordFill &&
           p.Tf == TF_MODULATE && p.Colour != 0x80808080u && p.Simple && p.Blends == BLEND_USUAL &&
           p.FramePairs && p.Tex.Kind == TEX_WORD && p.Test.Keep == 0 && !p.Test.DepthRead && !p.Test.Ate;
}

// The same for a sprite of those columns (no Words columns).
static bool Smears(const DrawSetup &d, const Prepared &p, const Columns &c) {
    return c.Words == Columns::NO_WORDS && SmearSetUp(d, p);
}

static void Smear(const DrawSetup &d, const SpriteRows &s, const Prepared &p, const Columns &c,
                  FilteredRows &f) {
    // Modulated by a colour of alpha 0, every source alpha is 0 whatever the
    // texels: blended by it, the colour stays and only the alpha is written.
    if (p.Colour >> 24 == 0) {
        AlphaFillRows<false>(d, s, p, d.Fba ? 0x80 : 0);
        return;
    }
    const bool fba = _mm_movemask_epi8(_mm_cmpeq_epi8(p.Shade.Fba, _mm_setzero_si128())) != 0xFFFF;
    if (WideKernels())
        (fba ? SmearRowsWide<true> : SmearRowsWide<false>)(s, p, c, d.ScanMsk, f);
    else
        (fba ? SmearRows<true> : SmearRows<false>)(s, p, c, d.ScanMsk, f);
}

// Flattened: the row set-up (row addresses, wrapped texel rows, frame units)
// is inlined into the loop.
template <Storage K, bool Linear, int Tf, BlendKind Blends, bool Simple, bool Paired>
[[gnu::flatten]] void PixelRows(const DrawSetup &d, const SpriteRows &s, const Prepared &p, const Columns &c,
                                FilteredRows &f) {
    const bool textured = d.Tme;
    const uint32_t n = static_cast<uint32_t>(s.X1 - s.X0), x0 = static_cast<uint32_t>(s.X0);
    // Filtered rows draw every row's stretches as the first row's.
    const RowPages rowPages(p.FrameRows, x0, Linear && Paired ? n : 0);
    // Shrinks by two of 32-bit texels into rows in one frame page.
    const bool halvesRows = Linear && Paired && c.Words == Columns::HALVES && p.Tex.Kind == TEX_WORD &&
                            rowPages.Count == 1 && rowPages.Pieces[0].K == n;
    // Halves at a half texel each side, as the shrinks of full-screen passes sample.
    const bool halfWeights =
        halvesRows && _mm_movemask_epi8(_mm_cmpeq_epi16(c.Weight[0], _mm_set1_epi16(128))) == 0xFFFF;
    const bool wideHalves = halvesRows && WideKernels();
    const int32_t *v = s.V, y0 = s.Y0, y1 = s.Y1;
    const uint32_t scanMsk = d.ScanMsk;
    int32_t from = y0;
    // Plain rows of a shrink go row after row in one wide call, until a row
    // needs the general way; a sprite they all take needs none of its set-up.
    if constexpr (Blends == BLEND_NONE && Tf == TF_PLAIN && K != HALF)
        if (wideHalves) {
            const HalvesSprite h{p.TexRows,
                                 p.FrameRows,
                                 p.RowWrap,
                                 p.Tex.Bytes,
                                 State().Memory.Bytes(),
                                 &c,
                                 v,
                                 y0,
                                 n,
                                 scanMsk,
                                 rowPages.Pieces[0].Page,
                                 rowPages.Pieces[0].In,
                                 halfWeights,
                                 p.Shade.Fba,
                                 _mm_set1_epi32(static_cast<int>(p.Test.Keep))};
            const bool masked = p.Test.Keep != 0;
            from = masked ? (c.WordsOdd ? PlainHalvesRowsWide<true, true>(h, p.Shade, y0, y1)
                                        : PlainHalvesRowsWide<true, false>(h, p.Shade, y0, y1))
                          : (c.WordsOdd ? PlainHalvesRowsWide<false, true>(h, p.Shade, y0, y1)
                                        : PlainHalvesRowsWide<false, false>(h, p.Shade, y0, y1));
            if (from > y1)
                return;
        }
    // Filtered rows keep copies, as below, rather than read the set-up
    // again a row; nearest ones do better reading it.
    using Rows = std::conditional_t<Linear, BufferRows, const BufferRows &>;
    const Rows texRows = p.TexRows, frameRows = p.FrameRows, depthRows = p.DepthRows;
    const WrapRule rowWrap = p.RowWrap;
    const NearestFn nearest = NearestFor(p.Tex.Kind);
    const AlongUFn alongU = AlongUFor(p.Tex.Kind);
    // Copies: stores into local memory could alias the set-up and have it
    // read again pixel by pixel.
    const Shading shade = p.Shade;
    const Tests test = p.Test;
    uint8_t *bytes = State().Memory.Bytes();
    // Paired pixels take their units from the page table a page at a time.
    auto draw = [&](uint32_t m, const uint32_t *texel, const __m128i *top, const __m128i *bottom, uint32_t fv,
                    const uint32_t *unit, const uint32_t *depthUnit) {
        Draw<K, Linear, Tf, Blends, Simple>(shade, test, bytes, m, texel, top, bottom, fv, unit, depthUnit);
    };
    auto pairs = [&](const RowAddress &frameRow, const RowPages &pages, const uint32_t *texel,
                     const __m128i *top, const __m128i *bottom, uint32_t fv) {
        pages.In(frameRow, [&](uint32_t i, uint32_t k, PageUnits units) {
            const char *topBytes = nullptr, *bottomBytes = nullptr;
            if constexpr (Linear)
                topBytes = reinterpret_cast<const char *>(top) + 8 * i,
                bottomBytes = reinterpret_cast<const char *>(bottom) + 8 * i;
            DrawPairs<K, Linear, Tf, Blends, Simple>(shade, test, bytes, k, texel + i, topBytes, bottomBytes,
                                                     fv, units);
        });
    };
    const bool depthRead = test.DepthRead;
    alignas(16) uint32_t texel[kChunk + 1], unit[kChunk + 1], depthUnit[kChunk + 1];
    // The texel row each filtered row holds (none yet).
    uint32_t held[2] = {~0u, ~0u};
    // Untextured, every pixel's source is the colour.
    if (!textured)
        std::fill(texel, texel + kChunk + 1, p.Colour);
    const IndexHalves halves(p.Tex, texRows, *p.TexLayout, c, Linear && textured ? n : 0);
    // Plain index bytes through a palette of one colour: alpha alone filtered.
    const bool alphaRows =
        K == WORD && Tf == TF_PLAIN && Blends == BLEND_NONE && Paired && halves.On && p.AlphaPalette;
    [[maybe_unused]] const uint32_t fba = static_cast<uint32_t>(_mm_extract_epi16(shade.Fba, 3)) << 24;
    for (int32_t y = from; y <= y1; ++y) {
        if ((scanMsk == 2 && !(y & 1)) || (scanMsk == 3 && (y & 1)))
            continue;
        const RowAddress frameRow = frameRows.Row(static_cast<uint32_t>(y));
        if constexpr (Linear) {
            // The upper and lower texel rows and the weight of the lower.
            const int32_t v0 = v[y - y0] - 0x8000;
            const uint32_t want[2] = {rowWrap(v0 >> 16), rowWrap((v0 >> 16) + 1)},
                           weight = (static_cast<uint32_t>(v0) >> 8) & 0xFF;
            // The filtered rows this pixel row needs, each made once, those
            // missing in one call.
            // Both rows new: straight from the texels into the frame.
            if (halvesRows && want[0] != held[0] && want[0] != held[1] && want[1] != held[0] &&
                want[1] != held[1]) {
                const RowPages::Piece &piece = rowPages.Pieces[0];
                if (HalvesRow<K, Tf, Blends, Simple>(
                        shade, test, bytes, texRows, p.Tex.Bytes, want, c, n, weight, halfWeights,
                        d.Fix == 64,
                        PageUnits{frameRow.Base + piece.Page, frameRow.Table + piece.In, frameRow.Mask},
                        wideHalves))
                    continue;
            }
            if constexpr (K == WORD && Tf == TF_PLAIN && Blends == BLEND_NONE && Paired)
                if (alphaRows && AlphaHalvesRow(p.Tex, texRows, halves, want, c, n, weight, p.PaletteAlpha,
                                                p.PaletteColour, fba, test.Keep, bytes, frameRow, rowPages))
                    continue;
            const __m128i *rows[2];
            uint32_t make[2], missing = 0;
            __m128i *into[2];
            for (int k = 0; k < 2; ++k) {
                int slot = held[0] == want[k] ? 0 : (held[1] == want[k] ? 1 : -1);
                if (slot < 0) {
                    // Not the slot of the other row.
                    slot = held[0] == want[1 - k] ? 1 : 0;
                    make[missing] = want[k], into[missing++] = f.Rows[slot];
                    held[slot] = want[k];
                }
                rows[k] = f.Rows[slot];
            }
            if (missing && halves.On)
                IndexHalvesRows(p.Tex, texRows, halves, make, missing, c, n, into);
            else if (missing && !(c.Words && p.Tex.Kind == TEX_WORD &&
                                  WordRows(p.Tex, texRows, make, missing, c, n, into))) {
                // 32-bit texels' rows inline: no call a row.
                if (p.Tex.Kind == TEX_WORD)
                    AlongU<TEX_WORD>(p.Tex, texRows, make, missing, c, n, into);
                else
                    alongU(p.Tex, texRows, make, missing, c, n, into);
            }
            if constexpr (Paired) {
                pairs(frameRow, rowPages, texel, rows[0], rows[1], weight);
                continue;
            }
            for (uint32_t i = 0; i < n; i += kChunk) {
                const uint32_t m = std::min(kChunk, n - i);
                frameRow.Fill(x0 + i, m, unit);
                unit[m] = unit[m - 1];
                if (depthRead)
                    depthRows.Row(static_cast<uint32_t>(y)).Fill(x0 + i, m, depthUnit);
                draw(m, texel, rows[0] + i / 2, rows[1] + i / 2, weight, unit, depthUnit);
            }
        } else {
            const uint32_t row = textured ? rowWrap(v[y - y0] >> 16) : 0;
            for (uint32_t i = 0; i < n; i += kChunk) {
                const uint32_t m = std::min(kChunk, n - i);
                if constexpr (Paired) {
                    if constexpr (Blends == BLEND_NONE)
                        if (!textured) {
                            InPages(frameRow, x0 + i, m, [&](uint32_t, uint32_t k, PageUnits units) {
                                FlatPairs<K, Tf>(shade, test.Keep, bytes, k, p.Colour, units);
                            });
                            continue;
                        }
                    if (textured)
                        nearest(p.Tex, texRows.Row(row), c, i, m + (m & 1), texel);
                    pairs(frameRow, RowPages(frameRows, x0 + i, m), texel, nullptr, nullptr, 0);
                    continue;
                }
                frameRow.Fill(x0 + i, m, unit);
                unit[m] = unit[m - 1];
                if (depthRead)
                    depthRows.Row(static_cast<uint32_t>(y)).Fill(x0 + i, m, depthUnit);
                if (textured)
                    nearest(p.Tex, texRows.Row(row), c, i, m + (m & 1), texel);
                draw(m, texel, nullptr, nullptr, 0, unit, depthUnit);
            }
        }
    }
}

// The pixel loop of a sprite's rows for a frame format, texture function,
// blending and pairing; each built by its own file.
RowsFn WordLinearRows(int tf, bool simple, BlendKind blend, bool paired);
RowsFn WordNearestRows(int tf, bool simple, BlendKind blend, bool paired);
// The 32-bit frames' loops of the texture functions that modulate or do
// anything else, bilinear and nearest: four more files, as those of 32-bit
// frames are the most.
RowsFn WordLinearModulateRows(bool simple, BlendKind blend, bool paired);
RowsFn WordLinearAnyRows(bool simple, BlendKind blend, bool paired);
RowsFn WordNearestModulateRows(bool simple, BlendKind blend, bool paired);
RowsFn WordNearestAnyRows(bool simple, BlendKind blend, bool paired);
RowsFn Word24Rows(bool linear, int tf, bool simple, BlendKind blend, bool paired);
RowsFn HalfRows(bool linear, int tf, bool simple, BlendKind blend, bool paired);

#pragma GCC diagnostic pop

} // namespace Host::Gs::SpriteKernels
