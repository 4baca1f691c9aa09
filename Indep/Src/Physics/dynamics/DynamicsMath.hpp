#pragma once
// Small vector steps of the dynamics code on the UMath records.

#include <xmmintrin.h>

#include "UMath/UMath.hpp"
#include "UMath/UVector3.hpp"

namespace Dynamics {

inline UVector3 Xyz(const UMath::Vector4 &v) {
    return UVector3(v.x, v.y, v.z);
}
inline UMath::Vector4 Point4(const UMath::Vector3 &v, float w) {
    return UMath::Vector4(v.x, v.y, v.z, w);
}

// A body-frame vector in world axes: v.x * row 0 + v.y * row 1 + v.z * row 2.
inline UVector3 RotateByRows(const UMath::Vector3 &v, const UMath::Matrix4 &m) {
    return UVector3(v.x * m.v0.x + v.y * m.v1.x + v.z * m.v2.x, v.x * m.v0.y + v.y * m.v1.y + v.z * m.v2.y,
                    v.x * m.v0.z + v.y * m.v1.z + v.z * m.v2.z);
}
// A world vector in body axes: (v . row 0, v . row 1, v . row 2).
inline UVector3 RotateIntoRows(const UMath::Vector3 &v, const UMath::Matrix4 &m) {
    const UVector3 w(v);
    return UVector3(w.Dot(Xyz(m.v0)), w.Dot(Xyz(m.v1)), w.Dot(Xyz(m.v2)));
}

inline void Transpose(const UMath::Matrix4 &m, UMath::Matrix4 &t) {
    __m128 r0 = _mm_load_ps(&m.v0.x), r1 = _mm_load_ps(&m.v1.x), r2 = _mm_load_ps(&m.v2.x),
           r3 = _mm_load_ps(&m.v3.x);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _mm_store_ps(&t.v0.x, r0);
    _mm_store_ps(&t.v1.x, r1);
    _mm_store_ps(&t.v2.x, r2);
    _mm_store_ps(&t.v3.x, r3);
}

} // namespace Dynamics
