#pragma once
// Small inline helpers shared by the world queries and ground positions.

#include <cmath>

#include "UMath/UMath.hpp"

namespace WCollisionMath {

inline UMath::Vector3 V3(const UMath::Vector4 &v) {
    return UMath::Vector3(v.x, v.y, v.z);
}
inline UMath::Vector4 V4(const UMath::Vector3 &v, float w = 1.0f) {
    return UMath::Vector4(v.x, v.y, v.z, w);
}

// The point p (row vector, w 1) carried by m.
inline UMath::Vector3 XForm(const UMath::Vector3 &p, const UMath::Matrix4 &m) {
    return UMath::Vector3(p.x * m.v0.x + p.y * m.v1.x + p.z * m.v2.x + m.v3.x,
                          p.x * m.v0.y + p.y * m.v1.y + p.z * m.v2.y + m.v3.y,
                          p.x * m.v0.z + p.y * m.v1.z + p.z * m.v2.z + m.v3.z);
}
// The same keeping p's w.
inline UMath::Vector4 XForm4(const UMath::Vector4 &p, const UMath::Matrix4 &m) {
    const UMath::Vector3 r = XForm(V3(p), m);
    return UMath::Vector4(r.x, r.y, r.z, p.w);
}

// Horizontal edge value of q against the edge a-b: cross(a - b, q - b).
template <class A, class B, class Q> inline float EdgeValue(const A &a, const B &b, const Q &q) {
    return (a.x - b.x) * (q.z - b.z) - (q.x - b.x) * (a.z - b.z);
}

template <class P, class Q> inline bool OnEitherWinding(const P &p0, const P &p1, const P &p2, const Q &q) {
    const float e1 = EdgeValue(p0, p1, q), e2 = EdgeValue(p1, p2, q), e3 = EdgeValue(p2, p0, q);
    return (e1 <= 0.0f && e2 <= 0.0f && e3 <= 0.0f) || (e1 > 0.0f && e2 >= 0.0f && e3 >= 0.0f);
}
template <class P, class Q> inline bool OnUpWinding(const P &p0, const P &p1, const P &p2, const Q &q) {
    return EdgeValue(p0, p1, q) <= 0.0f && EdgeValue(p1, p2, q) <= 0.0f && EdgeValue(p2, p0, q) <= 0.0f;
}
template <class P, class Q> inline bool OnOtherWinding(const P &p0, const P &p1, const P &p2, const Q &q) {
    return EdgeValue(p0, p1, q) >= 0.0f && EdgeValue(p1, p2, q) >= 0.0f && EdgeValue(p2, p0, q) >= 0.0f;
}

// e1 x e2 normalised ((0, 1, 0) when zero), turned up, y clipped to 0.9999.
inline UMath::Vector3 UpNormal(const UMath::Vector3 &e1, const UMath::Vector3 &e2) {
    UMath::Vector3 n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) {
        n = UMath::Vector3(0.0f, 1.0f, 0.0f);
    } else {
        const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        n = UMath::Vector3(n.x / l, n.y / l, n.z / l);
    }
    if (n.y < 0.0f)
        n = UMath::Vector3(-n.x, -n.y, -n.z);
    if (n.y >= 0.9999f)
        n.y = 0.9999f;
    return n;
}

} // namespace WCollisionMath
