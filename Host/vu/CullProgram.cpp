// The scenery culler's VU0 program: four instances' pixel sizes at once,
// from their boxes against the view's six planes and their distances from
// the camera, square root and reciprocal approximated from float bit
// patterns as the vector unit's code does. The four lanes are worked on
// side by side, each with the operations, in the order, of one lane alone.

#include "Host/vu/CullContract.hpp"
#include "Host/vu/StripContract.hpp"
#include "Host/vu/VuMemory.hpp"
#include "Host/vu/VuPrograms.hpp"

#include <cstring>

#include <emmintrin.h>

namespace Host::Vu::Cull {

namespace {

// bits(x) as a signed integer, to float, times a plus b, truncated back to
// an integer whose bits are the result; four lanes at once.
__m128 Approx(__m128 x, __m128 a, __m128 b) {
    const __m128 v = _mm_add_ps(_mm_mul_ps(a, _mm_cvtepi32_ps(_mm_castps_si128(x))), b);
    return _mm_castsi128_ps(_mm_cvttps_epi32(v));
}

// Lanes of a where the sign bit of m is set, else b.
__m128 WhereNegative(__m128 m, __m128 a, __m128 b) {
    const __m128 sign = _mm_castsi128_ps(_mm_srai_epi32(_mm_castps_si128(m), 31));
    return _mm_or_ps(_mm_and_ps(sign, a), _mm_andnot_ps(sign, b));
}

uint32_t Init(VuContext &ctx) {
    std::memset(ctx.Vu.Quadword(kOutput[0]), 0, 32);
    return ENTRY_INIT / 8 + 1;
}

uint32_t CullGroup(VuContext &ctx) {
    VuUnit &u = ctx.Vu;
    const uint32_t in = u.Vi[1], out_at = u.Vi[2];
    if (in + 7 > u.DataQw || out_at >= u.DataQw)
        return ENTRY_CULL / 8 + 1;
    const uint8_t *group = u.Quadword(in);
    // Lanes side by side, as the vector unit holds them.
    const auto *f = reinterpret_cast<const float *>(group);
    const __m128 px = _mm_loadu_ps(f), py = _mm_loadu_ps(f + 4), pz = _mm_loadu_ps(f + 8);
    const __m128 rad = _mm_loadu_ps(f + 12);
    // The box: six rows of four 16-bit offsets, minima then maxima.
    const __m128i box01 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(group + 64));
    const __m128i box23 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(group + 80));
    const __m128i box45 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(group + 96));
    auto low = [](__m128i q) { return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(q, q), 16)); };
    auto high = [](__m128i q) { return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(q, q), 16)); };
    const float *planes = reinterpret_cast<const float *>(u.Quadword(kPlanes));
    const float *absN = reinterpret_cast<const float *>(u.Quadword(kAbsNormals));
    const float *cam = reinterpret_cast<const float *>(u.Quadword(kCamera));
    const float *k = reinterpret_cast<const float *>(u.Quadword(kConstants));
    const float *ki = reinterpret_cast<const float *>(u.Quadword(kInvConstants));
    const __m128 k0 = _mm_set1_ps(k[0]), half = _mm_set1_ps(0.5f);
    // Centre and half extent along an axis.
    auto axis = [&](__m128 at, __m128 lo, __m128 hi, __m128 &m, __m128 &h) {
        const __m128 mn = _mm_add_ps(at, _mm_mul_ps(k0, lo));
        const __m128 mx = _mm_add_ps(at, _mm_mul_ps(k0, hi));
        m = _mm_mul_ps(_mm_add_ps(mn, mx), half);
        h = _mm_sub_ps(mx, m);
    };
    __m128 mX, mY, mZ, hX, hY, hZ;
    axis(px, low(box01), high(box23), mX, hX);
    axis(py, high(box01), low(box45), mY, hY);
    axis(pz, low(box23), high(box45), mZ, hZ);
    // The signed distance of the box from a plane.
    auto distance = [&](int plane) __attribute__((always_inline)) {
        const float *n = planes + 4 * plane, *an = absN + 4 * plane;
        const __m128 centre = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(n[0]), mX), _mm_mul_ps(_mm_set1_ps(n[1]), mY)),
                       _mm_mul_ps(_mm_set1_ps(n[2]), mZ)),
            _mm_set1_ps(n[3]));
        const __m128 extent =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(an[0]), hX), _mm_mul_ps(_mm_set1_ps(an[1]), hY)),
                       _mm_mul_ps(_mm_set1_ps(an[2]), hZ));
        return _mm_add_ps(centre, extent);
    };
    // The least of the six: d where d < v, else v, as the vector unit's
    // minimum takes it.
    __m128 v = distance(0);
    v = _mm_min_ps(distance(1), v);
    v = _mm_min_ps(distance(2), v);
    v = _mm_min_ps(distance(3), v);
    v = _mm_min_ps(distance(4), v);
    v = _mm_min_ps(distance(5), v);
    const __m128 r = _mm_add_ps(rad, _mm_set1_ps(k[1]));
    const __m128 dx = _mm_sub_ps(px, _mm_set1_ps(cam[0])), dy = _mm_sub_ps(py, _mm_set1_ps(cam[1])),
                 dz = _mm_sub_ps(pz, _mm_set1_ps(cam[2]));
    const __m128 q = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    const __m128 d = Approx(q, _mm_set1_ps(k[2]), _mm_set1_ps(k[3]));
    const __m128 t = _mm_sub_ps(d, r);
    const __m128 inv = Approx(t, _mm_set1_ps(ki[0]), _mm_set1_ps(ki[1]));
    const __m128 height = _mm_set1_ps(cam[3]);
    const __m128 ePx = _mm_mul_ps(_mm_mul_ps(r, height), inv);
    const __m128 sel = _mm_sub_ps(r, t);
    const __m128 result = WhereNegative(v, _mm_setzero_ps(), WhereNegative(sel, ePx, height));
    _mm_storeu_ps(reinterpret_cast<float *>(u.Quadword(out_at)), result);
    return ENTRY_CULL / 8 + 1;
}

} // namespace

void RegisterCullPrograms() {
    const uint64_t init = Strip::Signature(ENTRY_INIT), cull = Strip::Signature(ENTRY_CULL);
    RegisterVuProgram(0, ENTRY_INIT / 8, &init, 1, "vu0InitMicroCode", Init);
    RegisterVuProgram(0, ENTRY_CULL / 8, &cull, 1, "vu0VectorizedCull", CullGroup);
}

void LoadCullPrograms() {
    RegisterCullPrograms();
    VuUnit &vu = VuOf(0);
    vu.Micro[ENTRY_INIT / 8] = Strip::Signature(ENTRY_INIT);
    vu.Micro[ENTRY_CULL / 8] = Strip::Signature(ENTRY_CULL);
    MicroMemoryChanged(0);
}

} // namespace Host::Vu::Cull
