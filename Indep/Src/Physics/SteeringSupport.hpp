#pragma once
// Small maths shared by the steering models.

#include <algorithm>

namespace SteeringSupport {

inline constexpr float kTiny = 1e-6f;

inline float Clamp(float v, float a, float b) {
    return std::min(std::max(v, a), b);
}

// x with the sign of s: negated when s is not above 0.
inline float WithSign(float x, float s) {
    return s > 0.0f ? x : -x;
}

// u = clamp((x - a) / (b - a), 0, 1), 0 where the span is empty.
inline float Blend(float x, float a, float b) {
    const float span = b - a;
    return span <= kTiny ? 0.0f : Clamp((x - a) / span, 0.0f, 1.0f);
}

} // namespace SteeringSupport
