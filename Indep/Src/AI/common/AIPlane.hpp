#pragma once
// Ground-plane helpers of the computer drivers: world (x, z) as a 2-D
// vector, its dot product, and a clamp.

#include "AI/DriveLine/DriveLineGates.hpp"
#include "UMath/UMath.hpp"

namespace AIPlane {

typedef driveline::math::vector_2<float> vec2;

inline float Dot(const vec2 &a, const vec2 &b) {
    return a.x * b.x + a.y * b.y;
}
inline vec2 Flat(const UMath::Vector3 &v) {
    return vec2(v.x, v.z);
}
inline vec2 Flat(const UMath::Vector4 &v) {
    return vec2(v.x, v.z);
}
inline float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace AIPlane
