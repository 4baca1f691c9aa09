#pragma once
// Small vector steps of the dynamics code on the UMath records.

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
    const UMath::Matrix4 s = m;
    t.v0 = UMath::Vector4(s.v0.x, s.v1.x, s.v2.x, s.v3.x);
    t.v1 = UMath::Vector4(s.v0.y, s.v1.y, s.v2.y, s.v3.y);
    t.v2 = UMath::Vector4(s.v0.z, s.v1.z, s.v2.z, s.v3.z);
    t.v3 = UMath::Vector4(s.v0.w, s.v1.w, s.v2.w, s.v3.w);
}

} // namespace Dynamics
