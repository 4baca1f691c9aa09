/*
 * Builds an orthonormal frame from a forward and an up vector, and the inertia of a solid box.
 * Lengths are tested before they are divided by, so zero, overflowing or parallel input falls back
 * to a fixed axis.
 */
#include "Sim/common/SimUtil.hpp"

#include <bit>
#include <cfloat>
#include <cmath>

namespace {

inline UMath::Vector3 Cross(const UMath::Vector3 &a, const UMath::Vector3 &b) {
    return UMath::Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline float LengthSquared(const UMath::Vector3 &v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

inline UMath::Vector3 Scale(const UMath::Vector3 &v, float s) {
    return UMath::Vector3(v.x * s, v.y * s, v.z * s);
}

// A squared length outside this range cannot be normalised to a finite vector.
inline bool Degenerate(float lengthSquared) {
    // Written as a negated range test so that NaN, for which both comparisons are false, counts as
    // degenerate too.
    return !(lengthSquared >= FLT_MIN && lengthSquared <= FLT_MAX);
}

// The world axis least aligned with a unit vector.
UMath::Vector3 LeastAlignedAxis(const UMath::Vector3 &f) {
    const float ax = std::fabs(f.x), ay = std::fabs(f.y), az = std::fabs(f.z);
    if (ax <= ay && ax <= az)
        return UMath::Vector3(1.0f, 0.0f, 0.0f);
    if (ay <= az)
        return UMath::Vector3(0.0f, 1.0f, 0.0f);
    return UMath::Vector3(0.0f, 0.0f, 1.0f);
}

const float kOneTwelfth = std::bit_cast<float>(0x3DAAAAABu);

} // namespace

UMath::Matrix4 Util_GenerateMatrix(const UMath::Vector3 &forward, const UMath::Vector3 *InUp) {
    UMath::Vector3 up = InUp ? *InUp : UMath::Vector3(0.0f, 1.0f, 0.0f);
    UMath::Vector3 f(0.0f, 0.0f, 1.0f);
    const float forwardSquared = LengthSquared(forward);
    if (!Degenerate(forwardSquared))
        f = Scale(forward, 1.0f / std::sqrt(forwardSquared));
    UMath::Vector3 side = Cross(up, f);
    float sideSquared = LengthSquared(side);
    if (Degenerate(sideSquared)) {
        // The smallest component of a unit vector is at most about 0.577, so the cross product
        // with that axis cannot vanish.
        up = LeastAlignedAxis(f);
        side = Cross(up, f);
        sideSquared = LengthSquared(side);
    }
    side = Scale(side, 1.0f / std::sqrt(sideSquared));
    // Needs no normalising, since f and side are perpendicular unit vectors.
    const UMath::Vector3 second = Cross(f, side);
    UMath::Matrix4 m;
    m.v0 = UMath::Vector4(side.x, side.y, side.z, 0.0f);
    m.v1 = UMath::Vector4(second.x, second.y, second.z, 0.0f);
    m.v2 = UMath::Vector4(f.x, f.y, f.z, 0.0f);
    m.v3 = UMath::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    return m;
}

UMath::Vector3 Util_GenerateCarTensor(float mass, float x, float height, float z,
                                      const UMath::Vector3 &scale) {
    const float X = 2.0f * x, Y = 2.0f * height, Z = 2.0f * z;
    // Half sizes 1, 0.5 and 2 give full sizes 2, 1 and 4; with mass 12 the x entry is 1 + 16 = 17
    // before scaling.
    return UMath::Vector3(mass * (Y * Y + Z * Z) * kOneTwelfth * scale.x,
                          mass * (X * X + Z * Z) * kOneTwelfth * scale.y,
                          mass * (X * X + Y * Y) * kOneTwelfth * scale.z);
}
