#pragma once
// The texture function and the blend of two pixels at a time for the span
// paths that draw a primitive's pixels in one pass: each pixel's R, G, B, A
// in four 16-bit lanes, with the general path's arithmetic; and what else
// those paths share of a span (its units, flat colour, scan mask).

#include "Host/gs/PixelPipeline.hpp"

#if !defined(__SSE2__)
#error "the pixel pipeline works on SSE2 vectors"
#endif
#include <emmintrin.h>

#include <type_traits>

namespace Host::Gs::PairLanes {

// Lanes of a pixel pair: all ones where a choice takes its input.
inline __m128i When(bool on) {
    return _mm_set1_epi16(on ? -1 : 0);
}

inline __m128i Either(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

inline __m128i AlphaOfPair(__m128i v) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
}

// How much of a primitive's shading is fixed where Shade is compiled:
// nothing; the usual blend (Cs - Cd) As + Cd; that blend of the texel
// modulated, its alpha taken, the colours clamped (as most drawing is).
enum class Kind { Any, Usual, Common };

// The units of pixels x .. x + n - 1 of a row and of up to seven past
// them (n rounded up to eights, so that no pixel is filled alone).
[[gnu::always_inline]] inline void FillUnits(const RowAddress &row, uint32_t x, int32_t n, uint32_t *out) {
    row.FillEights(x, static_cast<uint32_t>((n + 7) & ~7), out);
}

// SCANMSK 2 drops the even rows, 3 the odd ones: the low bit of the rows
// it drops (-1 for none).
inline int32_t DroppedRows(uint32_t scanMsk) {
    return scanMsk == 2 ? 0 : scanMsk == 3 ? 1 : -1;
}

// A span's colour as RGBA when it is flat.
inline uint32_t FlatColourOf(const Span &sp) {
    const __m128i channels =
        _mm_packs_epi32(_mm_srai_epi32(_mm_set_epi32(sp.A, sp.B, sp.G, sp.R), 16), _mm_setzero_si128());
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(channels, channels)));
}

// What a primitive's pixels share: the texture function, the blend's
// inputs as lane masks.
struct Shading {
    bool Blend, Pabe, Usual, Modulated, ColClamp;
    Kind Known;
    __m128i Alpha, KeepAlpha, Product, SrcA, DstA, SrcB, DstB, SrcD, DstD, KSrc, KDst, Fix, Fba, Max;

    explicit Shading(const DrawSetup &d)
        : Blend(d.Abe), Pabe(d.Pabe),
          Usual(d.Abe && !d.Pabe && d.BlendA == 0 && d.BlendB == 1 && d.BlendC == 0 && d.BlendD == 1),
          Modulated(d.Tex.Tfx == 0 && d.Tex.Tcc), ColClamp(d.ColClamp),
          Known(Usual && Modulated && ColClamp ? Kind::Common
                : Usual                        ? Kind::Usual
                                               : Kind::Any),
          Alpha(_mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0)), KeepAlpha(_mm_and_si128(Alpha, When(!d.Tex.Tcc))),
          Product(When(d.Tex.Tfx == 0)), SrcA(When(d.BlendA == 0)), DstA(When(d.BlendA == 1)),
          SrcB(When(d.BlendB == 0)), DstB(When(d.BlendB == 1)), SrcD(When(d.BlendD == 0)),
          DstD(When(d.BlendD == 1)), KSrc(When(d.BlendC == 0)), KDst(When(d.BlendC == 1)),
          Fix(_mm_set1_epi16(static_cast<int16_t>(d.Fix))),
          Fba(_mm_set_epi16(d.Fba ? 0x80 : 0, 0, 0, 0, d.Fba ? 0x80 : 0, 0, 0, 0)), Max(_mm_set1_epi16(255)) {
    }
};

// Two pixels' fragment colours and texels: what they write, the source
// alpha (with FBA) in the alpha lanes. `destination()` gives the frame's
// pixels, read only where the blend needs them.
template <Kind K, class Destination>
inline __m128i Shade(const Shading &h, __m128i c, __m128i t, Destination destination) {
    constexpr bool Usual = K != Kind::Any;
    const bool modulated = K == Kind::Common || h.Modulated, clamped = K == Kind::Common || h.ColClamp;
    const __m128i product = _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(t, c), 7), h.Max);
    // Modulated with the texel's alpha, as most drawing is: no choice to make.
    const __m128i cs = modulated ? product : Either(h.KeepAlpha, c, Either(h.Product, product, t));
    __m128i out = cs;
    if (Usual || h.Blend) {
        const __m128i cd = destination(), zero = _mm_setzero_si128();
        __m128i diff, k, dd;
        if constexpr (Usual) {
            // (Cs - Cd) As + Cd.
            diff = _mm_sub_epi16(cs, cd), k = AlphaOfPair(cs), dd = cd;
        } else {
            const __m128i a = _mm_or_si128(_mm_and_si128(h.SrcA, cs), _mm_and_si128(h.DstA, cd));
            const __m128i b = _mm_or_si128(_mm_and_si128(h.SrcB, cs), _mm_and_si128(h.DstB, cd));
            k = _mm_or_si128(
                _mm_or_si128(_mm_and_si128(h.KSrc, AlphaOfPair(cs)), _mm_and_si128(h.KDst, AlphaOfPair(cd))),
                _mm_andnot_si128(_mm_or_si128(h.KSrc, h.KDst), h.Fix));
            diff = _mm_sub_epi16(a, b);
            dd = _mm_or_si128(_mm_and_si128(h.SrcD, cs), _mm_and_si128(h.DstD, cd));
        }
        // (A - B) C >> 7 in 16 bits: |A - B| and C are at most 255, so the
        // high half of 4 (A - B) x 128 C is the same floor.
        const __m128i scaled = _mm_mulhi_epi16(_mm_slli_epi16(diff, 2), _mm_slli_epi16(k, 7));
        out = _mm_add_epi16(scaled, dd);
        // PABE: only a source alpha with its top bit set blends.
        if (!Usual && h.Pabe)
            out = Either(_mm_cmpgt_epi16(AlphaOfPair(cs), _mm_set1_epi16(0x7F)), out, cs);
        out = clamped ? _mm_min_epi16(_mm_max_epi16(out, zero), h.Max) : _mm_and_si128(out, h.Max);
    }
    return Either(h.Alpha, _mm_or_si128(cs, h.Fba), out);
}

// Calls f with the shading's Kind as a constant (std::integral_constant).
template <class F> inline void WithKind(const Shading &h, F f) {
    switch (h.Known) {
    case Kind::Common:
        return f(std::integral_constant<Kind, Kind::Common>{});
    case Kind::Usual:
        return f(std::integral_constant<Kind, Kind::Usual>{});
    default:
        return f(std::integral_constant<Kind, Kind::Any>{});
    }
}

} // namespace Host::Gs::PairLanes
