#pragma once
// Small arithmetic shared by the stateless physics models.

#include <cmath>

namespace Physics::Core {

inline float Clamp(float x, float lo, float hi) {
    return x < lo ? lo : (x > hi ? hi : x);
}

inline float Max(float a, float b) {
    return a > b ? a : b;
}

inline float Min(float a, float b) {
    return a < b ? a : b;
}

inline float Sign(float x) {
    return x < 0.0f ? -1.0f : 1.0f;
}

// A divisor kept at least 1e-6 away from zero, so that degenerate data gives
// large but finite results; larger divisors are used as they are.
inline float NonZero(float d) {
    if (std::fabs(d) >= 1e-6f)
        return d;
    return d < 0.0f ? -1e-6f : 1e-6f;
}

} // namespace Physics::Core
