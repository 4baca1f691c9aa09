#pragma once
// The few vector steps the camera code writes often; render axes.

#include "Nokra/bVector.hpp"

#include <cmath>

namespace CameraVector {

inline bVector3 Sub(const bVector3 &a, const bVector3 &b) {
    return bVector3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline bVector3 Add(const bVector3 &a, const bVector3 &b) {
    return bVector3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline bVector3 Scale(const bVector3 &a, float s) {
    return bVector3(a.x * s, a.y * s, a.z * s);
}
inline float Len(const bVector3 &a) {
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}
// A zero vector stays zero.
inline bVector3 Unit(const bVector3 &a) {
    const float l = Len(a);
    return l > 0.0f ? Scale(a, 1.0f / l) : bVector3(0, 0, 0);
}
inline bVector3 Row3(const bVector4 &r) {
    return bVector3(r.x, r.y, r.z);
}

} // namespace CameraVector
