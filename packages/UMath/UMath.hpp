#pragma once
// Foundation maths of the simulation code. Angles are fractions of a turn
// (1.0 = 360 degrees). Matrices are row-vector (p' = p * M), translation in
// v3. UMath::Mult(a, b, out) stores a * b (bMulMatrix stores b * a).
//
// The console has two implementations: `fpu` in plain floating point and
// `vpu` on the vector unit. Here both are plain single-precision code that
// computes what the vector-unit routines compute.

#include <cstdint>

namespace UMath {

struct Vector2 {
    float x, y;

    Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
};
static_assert(sizeof(Vector2) == 8);

struct Vector3 {
    float x, y, z;

    Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static const Vector3 kZero;
};
static_assert(sizeof(Vector3) == 12);

struct alignas(16) Vector4 {
    float x, y, z, w;

    Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static const Vector4 kZero;
    // The identity quaternion (0, 0, 0, 1).
    static const Vector4 kIdentity;
};
static_assert(sizeof(Vector4) == 16);

typedef Vector4 Quaternion;

struct alignas(16) Matrix4 {
    Vector4 v0, v1, v2, v3;

    static const Matrix4 kIdentity;
    static const Matrix4 kZero;
};
static_assert(sizeof(Matrix4) == 64);

extern const float Infinity;

bool IsNaN(float f);

namespace fpu {
void SetYRot(Matrix4 &m, float a);
void MultXRot(const Matrix4 &m, float a, Matrix4 &out);
void MultYRot(const Matrix4 &m, float a, Matrix4 &out);
void MultZRot(const Matrix4 &m, float a, Matrix4 &out);
void Matrix4ToQuaternion(const Matrix4 &m, Vector4 &q);
// Euler angles in turns.
void Matrix4ToEuler(const Matrix4 &m, Vector3 &e);
// In place, for a matrix of rotation and translation only.
void OrthoInverse(Matrix4 &m);
} // namespace fpu

namespace vpu {
void Mult(const Matrix4 &a, const Matrix4 &b, Matrix4 &out);
void Rotate(const Vector3 &v, const Vector4 &q, Vector3 &out);
void RotateTranslate(const Vector3 &v, const Vector4 &q, const Vector3 &t, Vector3 &out);
float Sina(float a);
float Cosa(float a);
void Slerp(const Vector4 &a, const Vector4 &b, float t, Vector4 &out);
void QuaternionToMatrix4(const Vector4 &q, Matrix4 &m);
void ExtractXAxis(const Vector4 &q, Vector3 &out);
void ExtractYAxis(const Vector4 &q, Vector3 &out);
void ExtractZAxis(const Vector4 &q, Vector3 &out);
} // namespace vpu

inline void SetYRot(Matrix4 &m, float a) {
    fpu::SetYRot(m, a);
}
inline void MultXRot(const Matrix4 &m, float a, Matrix4 &out) {
    fpu::MultXRot(m, a, out);
}
inline void MultYRot(const Matrix4 &m, float a, Matrix4 &out) {
    fpu::MultYRot(m, a, out);
}
inline void MultZRot(const Matrix4 &m, float a, Matrix4 &out) {
    fpu::MultZRot(m, a, out);
}
inline void Matrix4ToQuaternion(const Matrix4 &m, Vector4 &q) {
    fpu::Matrix4ToQuaternion(m, q);
}
inline void Matrix4ToEuler(const Matrix4 &m, Vector3 &e) {
    fpu::Matrix4ToEuler(m, e);
}
inline void OrthoInverse(Matrix4 &m) {
    fpu::OrthoInverse(m);
}

inline void Mult(const Matrix4 &a, const Matrix4 &b, Matrix4 &out) {
    vpu::Mult(a, b, out);
}
inline void Rotate(const Vector3 &v, const Vector4 &q, Vector3 &out) {
    vpu::Rotate(v, q, out);
}
inline void RotateTranslate(const Vector3 &v, const Vector4 &q, const Vector3 &t, Vector3 &out) {
    vpu::RotateTranslate(v, q, t, out);
}
inline void RotateTranslate(const Vector4 &q, const Vector3 &v, const Vector3 &t, Vector3 &out) {
    vpu::RotateTranslate(v, q, t, out);
}
inline float Sina(float a) {
    return vpu::Sina(a);
}
inline float Cosa(float a) {
    return vpu::Cosa(a);
}
inline void Slerp(const Vector4 &a, const Vector4 &b, float t, Vector4 &out) {
    vpu::Slerp(a, b, t, out);
}
inline void QuaternionToMatrix4(const Vector4 &q, Matrix4 &m) {
    vpu::QuaternionToMatrix4(q, m);
}
inline void ExtractXAxis(const Vector4 &q, Vector3 &out) {
    vpu::ExtractXAxis(q, out);
}
inline void ExtractYAxis(const Vector4 &q, Vector3 &out) {
    vpu::ExtractYAxis(q, out);
}
inline void ExtractZAxis(const Vector4 &q, Vector3 &out) {
    vpu::ExtractZAxis(q, out);
}

// Row vector times matrix, all four components.
void Mult(const Vector4 &v, const Matrix4 &m, Vector4 &out);

} // namespace UMath
