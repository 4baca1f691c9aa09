#include "Host/gs/IndexedSpans.hpp"

#include "Host/gs/GsState.hpp"
#include "Host/gs/PairShading.hpp"
#include "Host/gs/TextureSampler.hpp"
#include "Host/gs/Wide.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <immintrin.h>

namespace Host::Gs {

namespace {

using namespace PairLanes;

// A span steps at most this far along its texel rows per pixel (16.16),
// so that a run's texels fit in a row of kRowTexels.
constexpr int32_t kMaxStep = 2 << 16;
constexpr int32_t kRowTexels = 2 * kRun + 8;

// Wrap modes under which a texel coordinate never falls as the pixel
// moves on: the clamp, and a region clamp inside the texture.
bool Monotone(uint32_t mode, uint32_t size, uint32_t min, uint32_t max) {
    return mode == 1 || (mode == 2 && min <= max && max < size);
}

bool Applies(const DrawSetup &d) {
    const TextureView &tv = d.Tex;
    const TextureCacheEntry *e = tv.Entry;
    return d.Tme && !d.PerPixelLod && d.Linear && e && e->Indexed && (e->Psm == PSMT8 || e->Psm == PSMT8H) &&
           (tv.Tfx == 0 || tv.Tfx == 1) && !d.Fge && (!d.Ate || d.Atst == 1) && !d.Date &&
           d.Frame->UnitBits == 32 && d.Frame->ValueBits == 32 && !(d.Zte && d.Ztst != 1) && !d.ZWrite &&
           Monotone(tv.Wms, tv.Width, tv.MinU, tv.MaxU) && Monotone(tv.Wmt, tv.Height, tv.MinV, tv.MaxV);
}

// UV spans along one texel row (V the same in every pixel), none a mip
// level's, none stepping further than kMaxStep.
bool SpansApply(const Span *spans, int count) {
    for (int k = 0; k < count; ++k) {
        const Span &sp = spans[k];
        // dU within [-kMaxStep, kMaxStep], asked as one unsigned compare.
        if (!sp.UseUV || (static_cast<uint32_t>(sp.dV) | sp.Shift) != 0 ||
            static_cast<uint32_t>(sp.dU) + uint32_t{kMaxStep} > 2u * kMaxStep)
            return false;
    }
    return true;
}

void MarkPage(uint32_t page, void *arg) {
    auto *pages = static_cast<uint64_t *>(arg);
    pages[page >> 6] |= 1ull << (page & 63);
}

inline __m128i SelectInt(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// A monotone wrap mode on four coordinates: clamped to [Lo, Hi].
struct Clamp4 {
    __m128i Lo, Hi;
    Clamp4(uint32_t mode, uint32_t size, uint32_t min, uint32_t max)
        : Lo(_mm_set1_epi32(mode == 1 ? 0 : static_cast<int>(min))),
          Hi(_mm_set1_epi32(static_cast<int>(mode == 1 ? size - 1 : max))) {}
    __m128i operator()(__m128i i) const {
        return SelectInt(_mm_cmpgt_epi32(Lo, i), Lo, SelectInt(_mm_cmpgt_epi32(i, Hi), Hi, i));
    }
};

// The palette colours of texels [lo, lo + n) of row y.
void RowColours(const TextureCacheEntry &e, const PsmLayout &l, const uint8_t *bytes, uint32_t y, uint32_t lo,
                uint32_t n, uint32_t *out) {
    alignas(16) uint32_t units[kRowTexels];
    RowAddress(l, e.Tbp, e.Tbw, y).Fill(lo, n, units);
    const uint32_t *palette = e.Palette;
    if (l.UnitBits == 8) {
        for (uint32_t i = 0; i < n; ++i)
            out[i] = palette[bytes[units[i]]];
        return;
    }
    // The index in the high bits of a word (a frame read back as indexes).
    const uint32_t shift = l.ValueShift;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t w;
        std::memcpy(&w, bytes + size_t(units[i]) * 4, 4);
        out[i] = palette[(w >> shift) & 0xFF];
    }
}

inline __m128i TwoTexels(uint32_t a, uint32_t b) {
    return _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b))),
        _mm_setzero_si128());
}

// Whether each pixel at an even x of a row and the next lie in one unit
// after the other, the first at an even unit (so that the two never
// straddle the end of memory), as in a 32-bit frame. The answer for the
// last layout asked is kept.
bool SideBySide(const PsmLayout &l) {
    static TW_GS_THREAD_LOCAL const PsmLayout *asked = nullptr;
    static TW_GS_THREAD_LOCAL bool answer = false;
    if (asked == &l)
        return answer;
    bool paired = l.UnitShift > 0 && l.PageWidth % 2 == 0;
    for (uint32_t k = 0; paired && k < l.PageWidth * l.PageHeight; k += 2)
        paired = (l.Table[k] & 1) == 0 && l.Table[k + 1] == l.Table[k] + 1;
    asked = &l, answer = paired;
    return paired;
}

// Whether every eight pixels of a page row from a multiple of eight lie in
// units 0 1 4 5 8 9 12 13 on from the first's, as in a 32-bit frame. The
// answer for the last layout asked is kept.
bool InEights(const PsmLayout &l) {
    static TW_GS_THREAD_LOCAL const PsmLayout *asked = nullptr;
    static TW_GS_THREAD_LOCAL bool answer = false;
    if (asked == &l)
        return answer;
    static constexpr uint16_t kAt[8] = {0, 1, 4, 5, 8, 9, 12, 13};
    bool eights = l.PageWidth % 8 == 0;
    for (uint32_t k = 0; eights && k < l.PageWidth * l.PageHeight; k += 8)
        for (uint32_t j = 0; j < 8; ++j)
            eights = eights && l.Table[k + j] == l.Table[k] + kAt[j];
    asked = &l, answer = eights;
    return eights;
}

// The palette under one flat colour as the modulated usual blend takes
// it: each entry's source colour (the texel times the colour, clamped; its
// alpha lane with FBA) and its alpha as the weight (<< 7), whose alpha lane
// weighs one so that the blend leaves the source alpha as it is.
struct BlendPalette {
    alignas(16) uint64_t Source[256], Weight[256];
    uint32_t Palette[256];
    uint32_t Colour = 0, Fba = 0;
    bool Known = false, Built = false;

    // Drops what was worked out from another palette or FBA.
    void From(const uint32_t *palette, uint32_t fba) {
        if (Known && Fba == fba && std::memcmp(Palette, palette, sizeof(Palette)) == 0)
            return;
        std::memcpy(Palette, palette, sizeof(Palette));
        Fba = fba, Known = true, Built = false;
    }
    void Under(uint32_t colour) {
        if (Built && Colour == colour)
            return;
        const __m128i c = TwoTexels(colour, colour), max = _mm_set1_epi16(255);
        const __m128i alpha = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
        const __m128i fba = _mm_set1_epi16(static_cast<int16_t>(Fba)), one = _mm_set1_epi16(128 << 7);
        for (uint32_t i = 0; i < 256; i += 2) {
            const __m128i cs = _mm_min_epi16(
                _mm_srli_epi16(_mm_mullo_epi16(TwoTexels(Palette[i], Palette[i + 1]), c), 7), max);
            const __m128i k = _mm_slli_epi16(_mm_shufflehi_epi16(_mm_shufflelo_epi16(cs, 0xFF), 0xFF), 7);
            _mm_store_si128(reinterpret_cast<__m128i *>(Source + i),
                            _mm_or_si128(cs, _mm_and_si128(alpha, fba)));
            _mm_store_si128(reinterpret_cast<__m128i *>(Weight + i), SelectInt(alpha, one, k));
        }
        Colour = colour, Built = true;
    }
};

// What a primitive's spans share.
struct Indexed {
    const DrawSetup &D;
    const TextureCacheEntry &E;
    const PsmLayout &Layout;
    const BufferRows Rows;
    uint8_t *Bytes;
    Shading S;
    Clamp4 ClampU;
    int32_t ULo, UHi, VLo, VHi;
    uint32_t Wmt, Height, MinV, MaxV, Mask;
    // A texel's index is the byte IndexByte of its unit of UnitBytes << IndexUnitShift.
    uint32_t IndexUnitShift, IndexByte;
    bool FramePaired, FrameEights;
    // Texel rows laid out as the frame's, the texture ToTexture units on.
    bool AlikeRows;
    uint32_t ToTexture;
    // Set where flat spans may take their pixels from the blend palette.
    BlendPalette *Own = nullptr;
    // The clamp's bounds as FlatAtOwnPlaces compares them: (ULo, -, VLo, -)
    // and (-, UHi + 1, -, VHi).
    __m128i Below, Above;

    explicit Indexed(const DrawSetup &d)
        : D(d), E(*d.Tex.Entry), Layout(LayoutOf(E.Psm)), Rows(*d.Frame, d.Fbp, d.Fbw),
          Bytes(State().Memory.Bytes()), S(d), ClampU(d.Tex.Wms, d.Tex.Width, d.Tex.MinU, d.Tex.MaxU),
          ULo(_mm_cvtsi128_si32(ClampU.Lo)), UHi(_mm_cvtsi128_si32(ClampU.Hi)),
          VLo(d.Tex.Wmt == 1 ? 0 : static_cast<int32_t>(d.Tex.MinV)),
          VHi(static_cast<int32_t>(d.Tex.Wmt == 1 ? d.Tex.Height - 1 : d.Tex.MaxV)), Wmt(d.Tex.Wmt),
          Height(d.Tex.Height), MinV(d.Tex.MinV), MaxV(d.Tex.MaxV), Mask(d.Fbmsk),
          IndexUnitShift(Layout.UnitBits == 8 ? 0 : 2),
          IndexByte(Layout.UnitBits == 8 ? 0 : Layout.ValueShift / 8), FramePaired(SideBySide(*d.Frame)),
          FrameEights(InEights(*d.Frame)),
          AlikeRows(Layout.Table == d.Frame->Table && Layout.PageWidth == d.Frame->PageWidth &&
                    Layout.PageHeight == d.Frame->PageHeight && Layout.UnitShift == d.Frame->UnitShift &&
                    E.Tbw == d.Fbw),
          ToTexture((E.Tbp - d.Fbp) << Layout.UnitShift), Below(_mm_set_epi32(0, VLo, 0, ULo)),
          Above(_mm_set_epi32(VHi, 0, UHi + 1, 0)) {}
};

// The filtered texels of a run's pixels, two a vector, from the texel
// rows above and below them (columns from lo on): each pixel's left and
// right columns and weight across, one weight down.
void Filtered(const uint32_t *upper, const uint32_t *lower, const int32_t *left, const int32_t *right,
              const int32_t *weight, int32_t lo, int32_t n, uint32_t fv, __m128i *out) {
    const __m128i full = _mm_set1_epi16(256);
    const __m128i wv = _mm_set1_epi16(static_cast<int16_t>(fv)), gv = _mm_sub_epi16(full, wv);
    for (int32_t i = 0; i < n; i += 2) {
        const int32_t l0 = left[i] - lo, l1 = left[i + 1] - lo, r0 = right[i] - lo, r1 = right[i + 1] - lo;
        const __m128i wu = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<int16_t>(weight[i])),
                                              _mm_set1_epi16(static_cast<int16_t>(weight[i + 1])));
        const __m128i gu = _mm_sub_epi16(full, wu);
        const __m128i top =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(TwoTexels(upper[l0], upper[l1]), gu),
                                         _mm_mullo_epi16(TwoTexels(upper[r0], upper[r1]), wu)),
                           8);
        const __m128i bottom =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(TwoTexels(lower[l0], lower[l1]), gu),
                                         _mm_mullo_epi16(TwoTexels(lower[r0], lower[r1]), wu)),
                           8);
        out[i / 2] = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(top, gv), _mm_mullo_epi16(bottom, wv)), 8);
    }
}

// The same when the pixels step one texel each (a mesh laid texel on
// pixel): the right column follows the left, the weight across is one.
void FilteredInStep(const uint32_t *upper, const uint32_t *lower, uint32_t fu, uint32_t fv, int32_t n,
                    __m128i *out) {
    const __m128i zero = _mm_setzero_si128();
    auto two = [zero](const uint32_t *t) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(t)), zero);
    };
    if (fu == 0 && fv == 0) {
        // On the texels' centres: the left texel above, whatever the others hold.
        for (int32_t i = 0; i < n; i += 2)
            out[i / 2] = two(upper + i);
        return;
    }
    const __m128i full = _mm_set1_epi16(256);
    const __m128i wu = _mm_set1_epi16(static_cast<int16_t>(fu)), gu = _mm_sub_epi16(full, wu);
    const __m128i wv = _mm_set1_epi16(static_cast<int16_t>(fv)), gv = _mm_sub_epi16(full, wv);
    for (int32_t i = 0; i < n; i += 2) {
        const __m128i top = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(two(upper + i), gu), _mm_mullo_epi16(two(upper + i + 1), wu)), 8);
        const __m128i bottom = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(two(lower + i), gu), _mm_mullo_epi16(two(lower + i + 1), wu)), 8);
        out[i / 2] = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(top, gv), _mm_mullo_epi16(bottom, wv)), 8);
    }
}

// The frame's words at four units.
inline __m128i FrameFour(const uint8_t *bytes, const uint32_t *unit) {
    const auto at = [&](int k) {
        uint32_t w;
        std::memcpy(&w, bytes + size_t(unit[k]) * 4, 4);
        return _mm_cvtsi32_si128(static_cast<int>(w));
    };
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(at(0), at(1)), _mm_unpacklo_epi32(at(2), at(3)));
}

// Room for a run's units filled from an eight of x on, eights at a time.
using RunUnitBuffer = uint32_t[kRun + 16];

// The units of pixels x .. x + n - 1 of a row, from the pointer answered
// into `buffer` (filled eights at a time from the eight x is in, so that
// no page's pixels are filled alone), the last pixel's unit copied into
// the three after it.
const uint32_t *RunUnits(const RowAddress &row, uint32_t x, int32_t n, RunUnitBuffer &buffer) {
    const uint32_t lead = x & 7;
    FillUnits(row, x - lead, n + static_cast<int32_t>(lead), buffer);
    uint32_t *out = buffer + lead;
    out[n] = out[n + 1] = out[n + 2] = out[n - 1];
    return out;
}

// Pixels first .. first + n - 1 of a span (a run) from their texels, which
// texels(i, unit) gives for pixels i and i + 1 (up to n + 1; `unit` holds
// the pixels' units in the frame): the colours, the
// texture function and blend, four pixels at a time. In a frame whose
// pixels lie side by side in twos the fours from an even x are read and
// written two pixels at once; with `align`, a run from an odd x draws its
// first pixel alone to bring the fours onto even x.
template <Kind K, bool Gouraud, class Texels>
void WritePixels(const Indexed &x, const Span &sp, int32_t first, int32_t n, const RowAddress &frameRow,
                 bool align, Texels texels) {
    alignas(16) RunUnitBuffer units;
    const uint32_t *unit = RunUnits(frameRow, static_cast<uint32_t>(sp.X0 + first), n, units);
    const __m128i zero = _mm_setzero_si128();
    __m128i c01 = zero, c23 = zero, shade = zero, shadeStep = zero;
    if constexpr (Gouraud) {
        const uint32_t k = static_cast<uint32_t>(first);
        auto at = [k](int32_t v, int32_t dv) {
            return static_cast<int>(static_cast<uint32_t>(v) + static_cast<uint32_t>(dv) * k);
        };
        shade = _mm_set_epi32(at(sp.A, sp.dA), at(sp.B, sp.dB), at(sp.G, sp.dG), at(sp.R, sp.dR));
        shadeStep = _mm_set_epi32(sp.dA, sp.dB, sp.dG, sp.dR);
    } else {
        const uint32_t flat = FlatColourOf(sp);
        c01 = c23 = TwoTexels(flat, flat);
    }
    // Colours of the pixel at `shade` and the next.
    auto shaded = [&](__m128i at) {
        return _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(_mm_srai_epi32(at, 16),
                                                           _mm_srai_epi32(_mm_add_epi32(at, shadeStep), 16)),
                                           zero),
                             _mm_set1_epi16(255));
    };
    const __m128i keep = _mm_set1_epi32(static_cast<int>(x.Mask)), twoSteps = _mm_slli_epi32(shadeStep, 1);
    uint8_t *bytes = x.Bytes;
    const auto word = [bytes](uint32_t u) { return bytes + size_t(u) * 4; };
    int32_t i = 0;
    // Pixels i .. i + m - 1 (m at most 4), side by side in twos or not.
    const auto draw = [&](int32_t m, bool paired) __attribute__((always_inline)) {
        if constexpr (Gouraud) {
            c01 = shaded(shade), c23 = shaded(_mm_add_epi32(shade, twoSteps));
            shade = _mm_add_epi32(shade, m == 4 ? _mm_slli_epi32(shadeStep, 2) : shadeStep);
        }
        const __m128i old =
            paired ? _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(word(unit[i]))),
                                        _mm_loadl_epi64(reinterpret_cast<const __m128i *>(word(unit[i + 2]))))
                   : FrameFour(bytes, unit + i);
        const __m128i out01 =
            Shade<K>(x.S, c01, texels(i, unit), [&] { return _mm_unpacklo_epi8(old, zero); });
        const __m128i out23 =
            Shade<K>(x.S, c23, texels(i + 2, unit), [&] { return _mm_unpackhi_epi8(old, zero); });
        const __m128i out = SelectInt(keep, old, _mm_packus_epi16(out01, out23));
        if (paired) {
            _mm_storel_epi64(reinterpret_cast<__m128i *>(word(unit[i])), out);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(word(unit[i + 2])), _mm_unpackhi_epi64(out, out));
        } else {
            alignas(16) uint32_t words[4];
            _mm_store_si128(reinterpret_cast<__m128i *>(words), out);
            for (int k = 0; k < m; ++k)
                std::memcpy(word(unit[i + k]), &words[k], 4);
        }
        i += m;
    };
    const bool odd = (sp.X0 + first) & 1;
    if (align && odd)
        draw(1, false);
    if (x.FramePaired && (align || !odd))
        while (i + 4 <= n)
            draw(4, true);
    while (i < n)
        draw(std::min(4, n - i), false);
}

// Pixels first .. first + n - 1 of a span (a run): the texel columns and
// weights of each, the texel rows, the filtered texels, then the pixels.
template <Kind K, bool Gouraud>
void DrawRun(const Indexed &x, const Span &sp, int32_t first, int32_t n, uint32_t top, uint32_t bottom,
             uint32_t fv, const RowAddress &frameRow) {
    alignas(16) int32_t left[kRun + 4], right[kRun + 4], weight[kRun + 4];
    const __m128i half = _mm_set1_epi32(0x8000), one = _mm_set1_epi32(1);
    // Pixels 0 .. 3 from the run's first: U + dU k.
    const uint32_t du = static_cast<uint32_t>(sp.dU);
    __m128i u = _mm_add_epi32(
        _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(sp.U) + du * static_cast<uint32_t>(first))),
        _mm_set_epi32(static_cast<int>(3u * du), static_cast<int>(2u * du), sp.dU, 0));
    const __m128i step4 = _mm_set1_epi32(static_cast<int>(4u * du));
    for (int32_t i = 0; i < n; i += 4, u = _mm_add_epi32(u, step4)) {
        const __m128i u0 = _mm_sub_epi32(u, half), xi = _mm_srai_epi32(u0, 16);
        _mm_store_si128(reinterpret_cast<__m128i *>(left + i), x.ClampU(xi));
        _mm_store_si128(reinterpret_cast<__m128i *>(right + i), x.ClampU(_mm_add_epi32(xi, one)));
        _mm_store_si128(reinterpret_cast<__m128i *>(weight + i),
                        _mm_and_si128(_mm_srli_epi32(u0, 8), _mm_set1_epi32(0xFF)));
    }
    // Pairs of pixels: an odd run's last pairs with a copy of itself.
    left[n] = left[n - 1], right[n] = right[n - 1], weight[n] = weight[n - 1];
    const int32_t lo = std::min(left[0], left[n - 1]), hi = std::max(right[0], right[n - 1]);
    const uint32_t count = static_cast<uint32_t>(hi - lo + 1);
    // A texel a pixel, none clamped: every column lies one right of the last.
    const bool inStep = sp.dU == 0x10000 && left[n - 1] - left[0] == n - 1 && right[0] == left[0] + 1 &&
                        right[n - 1] == left[n - 1] + 1;
    alignas(16) uint32_t rowTop[kRowTexels + 4], rowBottom[kRowTexels + 4];
    RowColours(x.E, x.Layout, x.Bytes, top, static_cast<uint32_t>(lo), count, rowTop);
    const uint32_t *below = rowTop;
    // Weighted by 0, the row below is not needed.
    if (bottom != top && fv != 0) {
        RowColours(x.E, x.Layout, x.Bytes, bottom, static_cast<uint32_t>(lo), count, rowBottom);
        below = rowBottom;
    }
    __m128i texel[kRun / 2 + 2];
    if (inStep) {
        // The pixel past an odd run reads a column past the row: set it.
        rowTop[count] = rowTop[count - 1], rowBottom[count] = below[count - 1];
        FilteredInStep(rowTop, below, static_cast<uint32_t>(weight[0]), fv, n, texel);
    } else {
        Filtered(rowTop, below, left, right, weight, lo, n, fv, texel);
    }
    texel[(n + 1) / 2] = texel[(n - 1) / 2];
    WritePixels<K, Gouraud>(x, sp, first, n, frameRow, false,
                            [&](int32_t i, const uint32_t *) { return texel[i / 2]; });
}

// A run whose texels lie on its pixels' centres, one a pixel from column
// `column` on, none clamped: each pixel takes its own texel's colour (the
// others weigh 0), read as it is drawn. A texture laid out as the frame and
// read at the pixels' own places has each texel `ToTexture` units on from
// its pixel.
template <Kind K, bool Gouraud>
void DrawCentredRun(const Indexed &x, const Span &sp, int32_t first, int32_t n, int32_t column, uint32_t row,
                    const RowAddress &frameRow) {
    const uint8_t *index = x.Bytes + x.IndexByte;
    const uint32_t *palette = x.E.Palette;
    const uint32_t shift = x.IndexUnitShift;
    if (x.AlikeRows && column == sp.X0 + first && row == static_cast<uint32_t>(sp.Y)) {
        const uint32_t to = x.ToTexture, mask = x.Rows.Mask;
        const auto colour = [&](uint32_t u) { return palette[index[size_t((u + to) & mask) << shift]]; };
        WritePixels<K, Gouraud>(x, sp, first, n, frameRow, true, [&](int32_t i, const uint32_t *unit) {
            return TwoTexels(colour(unit[i]), colour(unit[i + 1]));
        });
        return;
    }
    alignas(16) RunUnitBuffer units;
    const uint32_t *at =
        RunUnits(RowAddress(x.Layout, x.E.Tbp, x.E.Tbw, row), static_cast<uint32_t>(column), n, units);
    const auto colour = [&](int32_t i) { return palette[index[size_t(at[i]) << shift]]; };
    WritePixels<K, Gouraud>(x, sp, first, n, frameRow, true,
                            [&](int32_t i, const uint32_t *) { return TwoTexels(colour(i), colour(i + 1)); });
}

// Whole eights of a frame page row from column g on, below b (their pairs
// 16 bytes apart), blended as DrawOwnPlaces' pairs are: two pairs a
// 256-bit vector, each lane as the 128-bit pair does it. Gives the column
// after the last eight. Without FBA, the weights come from the sources'
// alphas (as Under works them out) rather than from their table.
template <bool WeightsOfSources>
__attribute__((target("avx2"), noinline)) uint32_t BlendEightsWide(uint8_t *frame, const uint16_t *row,
                                                                   uint32_t g, uint32_t b, ptrdiff_t toIndex,
                                                                   const BlendPalette &bp) {
    // Entries a, b, c and d of a table, a quarter each.
    const auto four = [&](const uint64_t *t, size_t a, size_t b, size_t c, size_t d)
        __attribute__((target("avx2"), always_inline)) {
        const auto two = [&](size_t p, size_t q) {
            return _mm_castps_si128(
                _mm_loadh_pi(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(t + p))),
                             reinterpret_cast<const __m64 *>(t + q)));
        };
        return _mm256_inserti128_si256(_mm256_castsi128_si256(two(a, b)), two(c, d), 1);
    };
    // Each pixel's alpha lane in all four of its lanes.
    const __m256i alphas = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6,
                                            7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    // The pairs at `to` and `to + 16`, blended, not yet packed.
    const auto pairs = [&](const uint8_t *to, size_t e0, size_t e1, size_t e2, size_t e3)
        __attribute__((target("avx2"), always_inline)) {
        const __m128i old = _mm_castps_si128(
            _mm_loadh_pi(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(to))),
                         reinterpret_cast<const __m64 *>(to + 16)));
        const __m256i cd = _mm256_cvtepu8_epi16(old);
        const __m256i cs = four(bp.Source, e0, e1, e2, e3);
        const __m256i k = WeightsOfSources
                              ? _mm256_blend_epi16(_mm256_slli_epi16(_mm256_shuffle_epi8(cs, alphas), 7),
                                                   _mm256_set1_epi16(128 << 7), 0x88)
                              : four(bp.Weight, e0, e1, e2, e3);
        return _mm256_add_epi16(_mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(cs, cd), 2), k), cd);
    };
    for (; g + 8 <= b; g += 8) {
        uint8_t *to = frame + size_t{row[g]} * 4;
        const uint8_t *ix = to + toIndex;
        // Lanes: (to, to + 32) and (to + 16, to + 48).
        const __m256i packed = _mm256_packus_epi16(pairs(to, ix[0], ix[4], ix[16], ix[20]),
                                                   pairs(to + 32, ix[32], ix[36], ix[48], ix[52]));
        const __m128i low = _mm256_castsi256_si128(packed), high = _mm256_extracti128_si256(packed, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(to), low);
        _mm_storeh_pi(reinterpret_cast<__m64 *>(to + 32), _mm_castsi128_ps(low));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(to + 16), high);
        _mm_storeh_pi(reinterpret_cast<__m64 *>(to + 48), _mm_castsi128_ps(high));
    }
    return g;
}

// Columns [x0, x1) of a flat span (or of flat spans of its row that share
// its colour and place) of the modulated usual blend whose texels lie on
// its pixels' centres at their own places in a texture laid out as the
// frame: a page
// of pixels at a time, each pair's texels' entries of the blend palette
// and the pair read and written as one. Pages whose texels would wrap
// round the end of memory (or that do not begin a page) go as before.
// With Whole, the batch's frame starts on a page and its texture a whole
// number of pages on, so that no page is asked about, and the frame lies
// in eights. With Wide, whole eights go to the 256-bit kernel.
template <bool Masked, bool Whole = false, bool Wide = false>
__attribute__((always_inline)) inline void DrawOwnPlaces(const Indexed &x, const Span &sp, int32_t x0,
                                                         int32_t x1, const BlendPalette &bp,
                                                         const RowAddress &frameRow) {
    const __m128i zero = _mm_setzero_si128(), keep = _mm_set1_epi32(static_cast<int>(x.Mask));
    const uint32_t pageUnits = 1u << frameRow.PageUnitShift, mask = frameRow.Mask;
    // Entries a and b of a table, one in each half.
    const auto two = [](const uint64_t *t, size_t a, size_t b) {
        return _mm_castps_si128(
            _mm_loadh_pi(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(t + a))),
                         reinterpret_cast<const __m64 *>(t + b)));
    };
    // (Cs - Cd) As + Cd of pixels whose sources and weights are cs and k;
    // packing clamps.
    const auto blend = [&](__m128i cs, __m128i k, __m128i old) {
        const __m128i cd = _mm_unpacklo_epi8(old, zero);
        const __m128i out = _mm_add_epi16(_mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(cs, cd), 2), k), cd);
        const __m128i packed = _mm_packus_epi16(out, out);
        return Masked ? SelectInt(keep, old, packed) : packed;
    };
    for (int32_t at = x0; at < x1;) {
        const uint32_t px = static_cast<uint32_t>(at) & 2047, in = px & frameRow.WidthMask;
        const int32_t m = std::min(x1 - at, static_cast<int32_t>(frameRow.WidthMask + 1 - in));
        const uint32_t page = frameRow.Base + ((px >> frameRow.WidthShift) << frameRow.PageUnitShift);
        const uint32_t fp = page & mask, tp = (fp + x.ToTexture) & mask;
        if (!Whole && ((page & (pageUnits - 1)) != 0 || tp > mask - (pageUnits - 1))) {
            for (int32_t k = 0; k < m; k += kRun)
                DrawCentredRun<Kind::Common, false>(x, sp, at - sp.X0 + k, std::min(kRun, m - k), at + k,
                                                    sp.Y, frameRow);
            at += m;
            continue;
        }
        uint8_t *frame = x.Bytes + size_t{fp} * 4;
        // A pixel's index byte lies this far on from its word.
        const ptrdiff_t toIndex = (static_cast<ptrdiff_t>(tp) - static_cast<ptrdiff_t>(fp)) * 4 + 3;
        const uint16_t *table = frameRow.Table + in;
        const auto one = [&](int32_t i) {
            uint8_t *to = frame + size_t{table[i]} * 4;
            const size_t e = to[toIndex];
            uint32_t v;
            std::memcpy(&v, to, 4);
            v = static_cast<uint32_t>(_mm_cvtsi128_si32(
                blend(two(bp.Source, e, e), two(bp.Weight, e, e), _mm_cvtsi32_si128(static_cast<int>(v)))));
            std::memcpy(to, &v, 4);
        };
        // The pixel pair whose first word is at `to`.
        const auto pair = [&](uint8_t * to) __attribute__((always_inline)) {
            const size_t e0 = to[toIndex], e1 = to[toIndex + 4];
            const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(to));
            _mm_storel_epi64(reinterpret_cast<__m128i *>(to),
                             blend(two(bp.Source, e0, e1), two(bp.Weight, e0, e1), old));
        };
        if (Whole || x.FrameEights) {
            // Pairs from even a to even b, eights at a time where they fill
            // an eight (its pairs 16 bytes apart); a lone first or last pixel.
            const uint16_t *row = frameRow.Table;
            uint32_t a = in, b = in + static_cast<uint32_t>(m);
            const auto eights = [&](uint32_t g) __attribute__((always_inline)) {
                if constexpr (Wide)
                    return bp.Fba ? BlendEightsWide<false>(frame, row, g, b, toIndex, bp)
                                  : BlendEightsWide<true>(frame, row, g, b, toIndex, bp);
                for (; g + 8 <= b; g += 8) {
                    uint8_t *to = frame + size_t{row[g]} * 4;
                    pair(to), pair(to + 16), pair(to + 32), pair(to + 48);
                }
                return g;
            };
            if (((a | b) & 7) == 0) {
                // Whole eights only (a mesh cell's row in a page).
                eights(a);
                at += m;
                continue;
            }
            if (a & 1)
                one(0), ++a;
            if ((b & 1) && b > a)
                --b, one(static_cast<int32_t>(b - in));
            uint32_t g = a & ~7u;
            if (a < b && g + 8 > b) {
                uint8_t *to = frame + size_t{row[g]} * 4;
                for (uint32_t q = a - g; q < b - g; q += 2)
                    pair(to + q * 8);
            } else if (a < b) {
                if (a != g) {
                    uint8_t *to = frame + size_t{row[g]} * 4;
                    switch ((a - g) / 2) {
                    case 1:
                        pair(to + 16);
                        [[fallthrough]];
                    case 2:
                        pair(to + 32);
                        [[fallthrough]];
                    default:
                        pair(to + 48);
                    }
                    g += 8;
                }
                g = eights(g);
                if (g < b) {
                    uint8_t *to = frame + size_t{row[g]} * 4;
                    switch ((b - g) / 2) {
                    case 3:
                        pair(to + 32);
                        [[fallthrough]];
                    case 2:
                        pair(to + 16);
                        [[fallthrough]];
                    default:
                        pair(to);
                    }
                }
            }
            at += m;
            continue;
        }
        int32_t i = 0;
        if (px & 1)
            one(i++);
#pragma GCC unroll 2
        for (; i + 2 <= m; i += 2)
            pair(frame + size_t{table[i]} * 4);
        if (i < m)
            one(i);
        at += m;
    }
}

// Whether a flat span's texels lie on its pixels' centres at their own
// places, none clamped: the spans DrawSpan sends to DrawOwnPlaces.
inline bool OwnPlaces(const Indexed &x, const Span &sp) {
    // Most such spans start on a texel column and row inside the clamp,
    // so that x0 and the clamped row are X0 and Y themselves: U - 1/2 and
    // V - 1/2 are then X0 and Y plus less than 1/256.
    const uint32_t du = static_cast<uint32_t>(sp.U) - 0x8000u - (static_cast<uint32_t>(sp.X0) << 16);
    const uint32_t dv = static_cast<uint32_t>(sp.V) - 0x8000u - (static_cast<uint32_t>(sp.Y) << 16);
    if (sp.dU == 0x10000 && (du | dv) < 0x100 && sp.X0 >= x.ULo && sp.X1 - 1 <= x.UHi && sp.Y >= x.VLo &&
        sp.Y <= x.VHi)
        return true;
    const int32_t u0 = static_cast<int32_t>(static_cast<uint32_t>(sp.U) - 0x8000u), x0 = u0 >> 16;
    const int32_t v0 = static_cast<int32_t>(static_cast<uint32_t>(sp.V) - 0x8000u), yi = v0 >> 16;
    const int32_t top = yi < x.VLo ? x.VLo : (yi > x.VHi ? x.VHi : yi);
    return sp.dU == 0x10000 && ((u0 | v0) & 0xFF00) == 0 && x0 == sp.X0 && x0 >= x.ULo &&
           sp.X1 - 1 <= x.UHi && top == sp.Y;
}

// OwnPlaces' first test on a flat span, its lanes at once: no colour
// steps, the texel centres within 1/256 of (X0, Y), a step of one texel
// across and none down, the columns and row inside the clamp.
inline bool FlatAtOwnPlaces(const Indexed &x, const Span &sp) {
    static_assert(offsetof(Span, X0) == 4 && offsetof(Span, X1) == 8 &&
                  offsetof(Span, dA) == offsetof(Span, dR) + 12 &&
                  offsetof(Span, V) == offsetof(Span, U) + 4 && offsetof(Span, dU) == offsetof(Span, U) + 8 &&
                  offsetof(Span, dV) == offsetof(Span, U) + 12);
    const auto load = [](const int32_t *at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    };
    const __m128i head = load(&sp.Y); // Y X0 X1 R
    const __m128i evens = _mm_set_epi32(0, -1, 0, -1), odds = _mm_set_epi32(-1, 0, -1, 0);
    const __m128i xy =
        _mm_and_si128(_mm_shuffle_epi32(head, _MM_SHUFFLE(3, 3, 0, 1)), _mm_set_epi32(0, 0, -1, -1));
    const __m128i want = _mm_add_epi32(_mm_slli_epi32(xy, 16), _mm_set_epi32(0, 0x10000, 0x8000, 0x8000));
    const __m128i off = _mm_and_si128(_mm_sub_epi32(load(&sp.U), want), _mm_set_epi32(-1, -1, ~0xFF, ~0xFF));
    // (ULo > X0, X1 > UHi + 1, VLo > Y, Y > VHi)
    const __m128i outside = _mm_cmpgt_epi32(
        _mm_or_si128(_mm_and_si128(_mm_shuffle_epi32(head, _MM_SHUFFLE(0, 0, 2, 2)), odds), x.Below),
        _mm_or_si128(_mm_and_si128(_mm_shuffle_epi32(head, _MM_SHUFFLE(0, 0, 1, 1)), evens), x.Above));
    const __m128i bad = _mm_or_si128(_mm_or_si128(off, load(&sp.dR)), outside);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(bad, _mm_setzero_si128())) == 0xFFFF;
}

template <Kind K, bool Gouraud> void DrawSpan(const Indexed &x, const Span &sp) {
    const int32_t v0 = sp.V - 0x8000, yi = v0 >> 16;
    const uint32_t fv = (static_cast<uint32_t>(v0) >> 8) & 0xFF;
    const uint32_t top = WrapCoordinate(yi, x.Wmt, x.Height, x.MinV, x.MaxV);
    const RowAddress frameRow = x.Rows.Row(static_cast<uint32_t>(sp.Y));
    // Texels on the pixels' centres, one a pixel (a mesh laid texel on
    // pixel, as the fog's is): columns x0 .. x0 + width - 1.
    const int32_t u0 = static_cast<int32_t>(static_cast<uint32_t>(sp.U) - 0x8000u), x0 = u0 >> 16,
                  width = sp.X1 - sp.X0;
    if (sp.dU == 0x10000 && (u0 & 0xFF00) == 0 && fv == 0 && x0 >= x.ULo && x0 <= x.UHi - (width - 1)) {
        if constexpr (K == Kind::Common && !Gouraud)
            if (x.Own && x0 == sp.X0 && top == static_cast<uint32_t>(sp.Y)) {
                x.Own->Under(FlatColourOf(sp));
                if (x.Mask)
                    DrawOwnPlaces<true>(x, sp, sp.X0, sp.X1, *x.Own, frameRow);
                else
                    DrawOwnPlaces<false>(x, sp, sp.X0, sp.X1, *x.Own, frameRow);
                return;
            }
        for (int32_t at = 0; at < width; at += kRun)
            DrawCentredRun<K, Gouraud>(x, sp, at, std::min(kRun, width - at), x0 + at, top, frameRow);
        return;
    }
    const uint32_t bottom = WrapCoordinate(yi + 1, x.Wmt, x.Height, x.MinV, x.MaxV);
    for (int32_t at = sp.X0; at < sp.X1; at += kRun)
        DrawRun<K, Gouraud>(x, sp, at - sp.X0, std::min(kRun, sp.X1 - at), top, bottom, fv, frameRow);
}

// A primitive's spans in order; flat ones at their own places drawn here
// as DrawSpan would (under FBMSK when Masked), with all they share held.
// Such spans of a row that touch and share a colour (a mesh cell's two
// triangles) draw the same bytes as one span over both: each row's are
// gathered into one and drawn before any other span of that row, rows
// apart in any order (no pixel of one is another's).
template <bool Masked, bool Whole, bool Wide = false>
void DrawAll(const Indexed &x, const Span *spans, int count, int32_t dropped) {
    // The last own-place span's row: the next row of the same page row
    // only steps its table on.
    uint32_t rowY = 0;
    RowAddress row = x.Rows.Row(0);
    // The gathered spans of up to 64 rows, by row modulo 64: columns
    // [X0, X1) of row Y, the first span's colour and place.
    struct Gathered {
        int32_t Y, X0, X1;
        uint32_t Colour;
        int First;
    } gathered[64];
    uint64_t open = 0;
    const auto draw = [&](const Gathered &g) __attribute__((always_inline)) {
        x.Own->Under(g.Colour);
        const uint32_t y = static_cast<uint32_t>(g.Y) & 2047;
        if (y == rowY + 1 && (y & x.Rows.HeightMask) != 0)
            row.Table += 1u << x.Rows.WidthShift;
        else if (y != rowY)
            row = x.Rows.Row(y);
        rowY = y;
        DrawOwnPlaces<Masked, Whole, Wide>(x, spans[g.First], g.X0, g.X1, *x.Own, row);
    };
    // Gathers an own-place span of row slot `slot` (its gathered run drawn
    // first where the span can't join it).
    const auto gather = [&](const Span &sp, int k, uint32_t slot) __attribute__((always_inline)) {
        Gathered &g = gathered[slot];
        const uint32_t colour = FlatColourOf(sp);
        if ((open >> slot) & 1) {
            if (g.Y == sp.Y && g.Colour == colour && (g.X1 == sp.X0 || sp.X1 == g.X0)) {
                g.X0 = std::min(g.X0, sp.X0), g.X1 = std::max(g.X1, sp.X1);
                return;
            }
            draw(g);
        }
        g = Gathered{sp.Y, sp.X0, sp.X1, colour, k};
        open |= uint64_t{1} << slot;
    };
    int k = 0;
    // Most batches hold nothing else: no other kind of span to look out for
    // until the first.
    if (x.Own)
        for (; k < count; ++k) {
            const Span &sp = spans[k];
            if (sp.X1 <= sp.X0 || (sp.Y & 1) == dropped)
                continue;
            if (!FlatAtOwnPlaces(x, sp) && ((sp.dR | sp.dG | sp.dB | sp.dA) != 0 || !OwnPlaces(x, sp)))
                break;
            gather(sp, k, static_cast<uint32_t>(sp.Y) & 63);
        }
    for (; k < count; ++k) {
        const Span &sp = spans[k];
        if (sp.X1 <= sp.X0 || (sp.Y & 1) == dropped)
            continue;
        const uint32_t slot = static_cast<uint32_t>(sp.Y) & 63;
        const bool flat = sp.dR == 0 && sp.dG == 0 && sp.dB == 0 && sp.dA == 0;
        if (x.Own && (FlatAtOwnPlaces(x, sp) || (flat && OwnPlaces(x, sp)))) {
            gather(sp, k, slot);
            continue;
        }
        if (((open >> slot) & 1) && gathered[slot].Y == sp.Y) {
            draw(gathered[slot]);
            open &= ~(uint64_t{1} << slot);
        }
        WithKind(x.S,
                 [&](auto k) { flat ? DrawSpan<k.value, false>(x, sp) : DrawSpan<k.value, true>(x, sp); });
    }
    for (; open != 0; open &= open - 1)
        draw(gathered[__builtin_ctzll(open)]);
}

} // namespace

// Whether no page of the texture is one the frame (or the depth buffer,
// when written) has inside the scissor: then no pixel of the primitive
// changes a texel, and local memory holds what the texture cache would.
// The answer for the last set-up is kept.
bool TextureApartFromFrame(const DrawSetup &d) {
    struct Asked {
        const TextureCacheEntry *Entry = nullptr;
        uint64_t Key[3] = {};
        const PsmLayout *Frame = nullptr, *Depth = nullptr;
        uint32_t Fbp = 0, Fbw = 0, Zbp = 0;
        bool ZWrite = false;
        int32_t X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;
        bool Apart = false;
    };
    Asked &last = Mine<struct AskedTag, Asked>::Get();
    const TextureCacheEntry &e = *d.Tex.Entry;
    if (last.Entry == &e && std::memcmp(last.Key, e.Key, sizeof(e.Key)) == 0 && last.Frame == d.Frame &&
        last.Fbp == d.Fbp && last.Fbw == d.Fbw && last.X0 == d.ScX0 && last.X1 == d.ScX1 &&
        last.Y0 == d.ScY0 && last.Y1 == d.ScY1 && last.ZWrite == d.ZWrite &&
        (!d.ZWrite || (last.Depth == d.Depth && last.Zbp == d.Zbp)))
        return last.Apart;
    uint64_t frame[LOCAL_MEMORY_PAGES / 64] = {};
    bool apart = d.ScX0 <= d.ScX1 && d.ScY0 <= d.ScY1;
    if (apart) {
        ForEachPage(*d.Frame, d.Fbp, d.Fbw, static_cast<uint32_t>(d.ScX0), static_cast<uint32_t>(d.ScY0),
                    static_cast<uint32_t>(d.ScX1), static_cast<uint32_t>(d.ScY1), MarkPage, frame);
        if (d.ZWrite)
            ForEachPage(*d.Depth, d.Zbp, d.Fbw, static_cast<uint32_t>(d.ScX0), static_cast<uint32_t>(d.ScY0),
                        static_cast<uint32_t>(d.ScX1), static_cast<uint32_t>(d.ScY1), MarkPage, frame);
        for (uint32_t i = 0; i < LOCAL_MEMORY_PAGES / 64; ++i)
            apart = apart && (frame[i] & e.Pages[i]) == 0;
    }
    last.Entry = &e, std::memcpy(last.Key, e.Key, sizeof(e.Key)), last.Frame = d.Frame;
    last.Fbp = d.Fbp, last.Fbw = d.Fbw, last.X0 = d.ScX0, last.X1 = d.ScX1, last.Y0 = d.ScY0,
    last.Y1 = d.ScY1, last.ZWrite = d.ZWrite, last.Depth = d.Depth, last.Zbp = d.Zbp;
    last.Apart = apart;
    return apart;
}

bool IndexedSpansMayApply(const DrawSetup &d) {
    return Applies(d);
}

bool DrawIndexedSpans(const DrawSetup &d, const Span *spans, int count) {
    if (!Applies(d) || !SpansApply(spans, count) || !TextureApartFromFrame(d))
        return false;
    Indexed x(d);
    if (x.S.Known == Kind::Common && x.AlikeRows && x.FramePaired) {
        BlendPalette &own = Mine<struct OwnPaletteTag, BlendPalette>::Get();
        own.From(x.E.Palette, d.Fba ? 0x80 : 0);
        x.Own = &own;
    }
    const int32_t dropped = DroppedRows(d.ScanMsk);
    // A frame from a page's start has every page row of its rows start a
    // page (its units a multiple of a page's on from the start); a texture
    // a whole number of pages on then has its page there too, none past
    // the end of memory.
    const uint32_t pageUnits = 1u << x.Rows.PageUnitShift;
    const bool whole = x.Own && x.FrameEights && ((x.Rows.Start | x.ToTexture) & (pageUnits - 1)) == 0;
    if (x.Own && x.Mask)
        whole ? DrawAll<true, true>(x, spans, count, dropped)
              : DrawAll<true, false>(x, spans, count, dropped);
    else
        whole ? (gWideKernels ? DrawAll<false, true, true>(x, spans, count, dropped)
                              : DrawAll<false, true>(x, spans, count, dropped))
              : DrawAll<false, false>(x, spans, count, dropped);
    return true;
}

} // namespace Host::Gs
