/*
 * Turns rows of studio-range YCbCr into 32-bit texels. Row takes eight texels at a time through
 * Eight when chroma is halved across, and leaves the rest of the row, or a full-chroma row, to the
 * table-driven Texel. Both paths must give the same integers, so a coefficient changed in Make has
 * to change in Eight too.
 */
#include "Host/ipu/Bt601.hpp"

#include <cstring>
#include <emmintrin.h>

namespace Bt601 {

namespace {
Tables Make() {
    Tables t{};
    for (int i = 0; i < 256; ++i) {
        // The rounding 128 sits in the luma term alone, so each channel's sum gets it once. Y 16
        // gives 128, which shifts down to 0; Y 235 gives 65390, which shifts down to 255.
        t.y[i] = 298 * (i - 16) + 128;
        t.rv[i] = 409 * (i - 128);
        t.gu[i] = -100 * (i - 128);
        t.gv[i] = -208 * (i - 128);
        t.bu[i] = 516 * (i - 128);
    }
    return t;
}
const Tables gTables = Make();
} // namespace

const Tables &GetTables() {
    return gTables;
}

namespace {

// Eight texels of 4:2:0 or 4:2:2 rows at once: the same integers as Texel
// (the products summed in 32 bits by pairs, shifted, then clamped by the
// saturating packs).
inline void Eight(uint32_t *out, const uint8_t *y, const uint8_t *cb, const uint8_t *cr) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i yv = _mm_sub_epi16(
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(y)), zero), _mm_set1_epi16(16));
    // Four chroma samples, each for two texels.
    uint32_t cb4, cr4;
    std::memcpy(&cb4, cb, 4);
    std::memcpy(&cr4, cr, 4);
    __m128i u = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(cb4)), zero);
    __m128i v = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(cr4)), zero);
    // Unpacking a register with itself doubles each sample: c0 c0 c1 c1 and so on.
    u = _mm_sub_epi16(_mm_unpacklo_epi16(u, u), _mm_set1_epi16(128));
    v = _mm_sub_epi16(_mm_unpacklo_epi16(v, v), _mm_set1_epi16(128));
    const __m128i one = _mm_set1_epi16(1);
    const __m128i round = _mm_set1_epi32(128);
    auto channel = [&](__m128i a, __m128i b, __m128i ab, __m128i c, __m128i cd) {
        // (a * ab.lo + b * ab.hi) + (c * cd.lo + 1 * cd.hi), per 32-bit lane.
        const __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), ab),
                                         _mm_madd_epi16(_mm_unpacklo_epi16(c, one), cd));
        const __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), ab),
                                         _mm_madd_epi16(_mm_unpackhi_epi16(c, one), cd));
        return _mm_packs_epi32(_mm_srai_epi32(lo, 8), _mm_srai_epi32(hi, 8));
    };
    const __m128i r = channel(yv, v, _mm_set1_epi32(298 | 409 << 16), zero, _mm_set1_epi32(0 | 128 << 16));
    // The masks keep a negative factor inside its 16 bits; unmasked, the sign bits of -208 would
    // overwrite the 128 in the upper half.
    const __m128i g = channel(yv, u, _mm_set1_epi32(298 | (-100 & 0xFFFF) << 16), v,
                              _mm_set1_epi32((-208 & 0xFFFF) | 128 << 16));
    const __m128i b = channel(yv, u, _mm_set1_epi32(298 | 516 << 16), zero, _mm_set1_epi32(0 | 128 << 16));
    (void)round;
    const __m128i r8 = _mm_packus_epi16(r, zero), g8 = _mm_packus_epi16(g, zero),
                  b8 = _mm_packus_epi16(b, zero);
    const __m128i a8 = _mm_set1_epi8(static_cast<char>(0x80));
    // Interleaving bytes, then 16-bit pairs, yields R, G, B, A for each texel.
    const __m128i rg = _mm_unpacklo_epi8(r8, g8), ba = _mm_unpacklo_epi8(b8, a8);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi16(rg, ba));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4), _mm_unpackhi_epi16(rg, ba));
}

} // namespace

void Row(uint32_t *out, const uint8_t *y, const uint8_t *cb, const uint8_t *cr, int width, int shift) {
    const Tables &t = gTables;
    int x = 0;
    if (shift == 1)
        for (; x + 8 <= width; x += 8)
            Eight(out + x, y + x, cb + x / 2, cr + x / 2);
    // Takes up where the loop above stopped: at shift 1 a width of 20 leaves texels 16 to 19.
    for (; x < width; ++x)
        out[x] = Texel(t, y[x], cb[x >> shift], cr[x >> shift]);
}

} // namespace Bt601
