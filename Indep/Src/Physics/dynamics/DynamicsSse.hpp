#pragma once
// The dynamics code's vector steps on four-float registers, for the hot
// loops. Each lane does exactly the scalar step's operations in the scalar
// order, so results match the UVector3 forms to the bit; the fourth lane is
// kept zero.

#include <emmintrin.h>

#include "UMath/UMath.hpp"
#include "UMath/UVector3.hpp"

namespace Dynamics {
namespace Sse {

typedef __m128 V;

// Three floats and a zero; the caller's vector may end where its z does.
inline V Load(const UMath::Vector3 &v) {
    return _mm_setr_ps(v.x, v.y, v.z, 0.0f);
}
// A row's x, y and z.
inline V LoadRow(const UMath::Vector4 &r) {
    return _mm_and_ps(_mm_load_ps(&r.x), _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)));
}
inline UVector3 Store(V v) {
    UVector3 out;
    _mm_store_ps(&out.x, v);
    return out;
}
inline float X(V v) {
    return _mm_cvtss_f32(v);
}
inline V Splat(float s) {
    return _mm_set1_ps(s);
}
// Lane 0 to every lane.
inline V Splat0(V v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
}
inline V Add(V a, V b) {
    return _mm_add_ps(a, b);
}
inline V Sub(V a, V b) {
    return _mm_sub_ps(a, b);
}
inline V Mul(V a, V b) {
    return _mm_mul_ps(a, b);
}
inline V Neg(V a) {
    return _mm_xor_ps(a, _mm_set1_ps(-0.0f));
}
// (x * x' + y * y') + z * z' in lane 0.
inline V Dot(V a, V b) {
    const V m = _mm_mul_ps(a, b);
    const V y = _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 1, 1, 1));
    const V z = _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 2, 2, 2));
    return _mm_add_ss(_mm_add_ss(m, y), z);
}
// Dot() in every lane.
inline V DotAll(V a, V b) {
    const V m = _mm_mul_ps(a, b);
    const V x = _mm_shuffle_ps(m, m, _MM_SHUFFLE(0, 0, 0, 0));
    const V y = _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 1, 1, 1));
    const V z = _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 2, 2, 2));
    return _mm_add_ps(_mm_add_ps(x, y), z);
}
// The same four bit patterns (a float compare would take -0 for +0).
inline bool SameBits(V a, V b) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(a), _mm_castps_si128(b))) == 0xFFFF;
}
// a x b, each lane the scalar cross product's term.
inline V Cross(V a, V b) {
    const V a1 = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const V b1 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    const V a2 = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
    const V b2 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    return _mm_sub_ps(_mm_mul_ps(a1, b1), _mm_mul_ps(a2, b2));
}
// A fixed right-hand side of cross products, turned once: Cross(w) is
// Cross(w, r) to the bit.
struct CrossRight {
    V zxy, yzx;
    explicit CrossRight(V r)
        : zxy(_mm_shuffle_ps(r, r, _MM_SHUFFLE(3, 1, 0, 2))),
          yzx(_mm_shuffle_ps(r, r, _MM_SHUFFLE(3, 0, 2, 1))) {}
    V Cross(V w) const {
        const V a1 = _mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 0, 2, 1));
        const V a2 = _mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 1, 0, 2));
        return _mm_sub_ps(_mm_mul_ps(a1, zxy), _mm_mul_ps(a2, yzx));
    }
};
// The correctly rounded square root of lane 0, as std::sqrt gives it.
inline V Sqrt(V a) {
    return _mm_sqrt_ss(a);
}

// c0 * v.x + c1 * v.y + c2 * v.z, summed in that order.
struct Columns {
    V c0, c1, c2;
    V operator()(V v) const {
        const V x = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
        const V y = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
        const V z = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
        return Of(x, y, z);
    }
    // The same from v's components, each given in every lane.
    V Of(V x, V y, V z) const { return Add(Add(Mul(c0, x), Mul(c1, y)), Mul(c2, z)); }
};

} // namespace Sse
} // namespace Dynamics
