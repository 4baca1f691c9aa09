/*
 * Adds value-returning arithmetic to UMath::Vector3. The compound operators are built on the plain
 * ones, and Normalize goes through Magnitude and Dot. The alignment pads the object to 16 bytes,
 * and no operation here reads or writes the padding.
 */
#pragma once
// The dynamics code's vector: a Vector3 held in a full four-float register.

#include "UMath/UMath.hpp"

#include <cmath>

struct alignas(16) UVector3 : public UMath::Vector3 {
    UVector3() : UMath::Vector3(0.0f, 0.0f, 0.0f) {}
    UVector3(float x_, float y_, float z_) : UMath::Vector3(x_, y_, z_) {}
    // Implicit on purpose of use: a plain Vector3 can be passed wherever a UVector3 is expected.
    UVector3(const UMath::Vector3 &v) : UMath::Vector3(v) {}

    UVector3 operator-() const { return UVector3(-x, -y, -z); }
    UVector3 operator+(const UMath::Vector3 &o) const { return UVector3(x + o.x, y + o.y, z + o.z); }
    UVector3 operator-(const UMath::Vector3 &o) const { return UVector3(x - o.x, y - o.y, z - o.z); }
    UVector3 operator*(float s) const { return UVector3(x * s, y * s, z * s); }
    UVector3 &operator+=(const UMath::Vector3 &o) { return *this = *this + o; }
    UVector3 &operator-=(const UMath::Vector3 &o) { return *this = *this - o; }
    UVector3 &operator*=(float s) { return *this = *this * s; }

    float Dot(const UMath::Vector3 &o) const { return x * o.x + y * o.y + z * o.z; }
    // Right-handed order: (1, 0, 0) cross (0, 1, 0) gives (0, 0, 1), and swapping the operands
    // flips the sign.
    UVector3 Cross(const UMath::Vector3 &o) const {
        return UVector3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }
    float Magnitude() const { return std::sqrt(Dot(*this)); }
    // A zero vector stays zero.
    UVector3 &Normalize() {
        float m = Magnitude();
        // The test keeps 1 / m from dividing by zero; (3, 0, 4) has m = 5 and becomes about (0.6,
        // 0, 0.8).
        if (m > 0.0f) {
            *this *= 1.0f / m;
        }
        return *this;
    }
};
static_assert(sizeof(UVector3) == 16);

struct UTransform {
    UMath::Matrix4 fTransform;

    static const UTransform fgIdentityTransform;
};
