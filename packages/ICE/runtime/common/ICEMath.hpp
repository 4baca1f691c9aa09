#pragma once
// The shot engine's small maths library: name hashes, 16-bit angles of a
// turn, row-vector matrices with z up, and the Hermite followers.

#include <cstddef>
#include <cmath>
#include <cstdint>

#include "Nokra/bFloatToInt.hpp"

namespace ICE {

struct Vector3 {
    float x, y, z;
};
struct Vector4 {
    float x, y, z, w;
};
struct Quat {
    float x, y, z, w;
};
// Rows: forward, left, up, position; points transform as p x M.
struct Matrix4 {
    Vector4 v0, v1, v2, v3;
};

uint32_t StringHash(const char *s);

float Sqrt(float x);
inline float Min(float a, float b) {
    return a < b ? a : b;
}
inline float Max(float a, float b) {
    return a > b ? a : b;
}
inline int Min(int a, int b) {
    return a < b ? a : b;
}
inline int Max(int a, int b) {
    return a > b ? a : b;
}
inline float Clamp(float v, float lo, float hi) {
    return Min(hi, Max(v, lo));
}
inline int Clamp(int v, int lo, int hi) {
    return Min(hi, Max(v, lo));
}
void Clamp(Vector3 *out, const Vector3 *v, const Vector3 *lo, const Vector3 *hi);
int SignedMod(int a, int m);

float Sin(uint16_t a);
void SinCos(uint16_t a, float *s, float *c);
uint16_t ASin(float x);
uint16_t ATan(float x, float y);

void Normalize(Vector3 *out, const Vector3 *v);
float Length(const Vector3 *v);
float Dot(const Vector3 *a, const Vector3 *b);
void Cross(Vector3 *out, const Vector3 *a, const Vector3 *b);

void IdentityMatrix(Matrix4 *m);
// out = B x A: p x out = (p x B) x A.
void MulMatrix(Matrix4 *out, const Matrix4 *a, const Matrix4 *b);
// p x M with the translation row.
void MulMatrix(Vector3 *out, const Matrix4 *m, const Vector3 *p);
void TransposeMatrix(Matrix4 *out, const Matrix4 *m);
void InvertTransformationMatrix(Matrix4 *out, const Matrix4 *m);
// R(a) x M, R a rotation about M's own axis.
void RotateX(Matrix4 *out, const Matrix4 *m, uint16_t a);
void RotateY(Matrix4 *out, const Matrix4 *m, uint16_t a);
void RotateZ(Matrix4 *out, const Matrix4 *m, uint16_t a);
void QuatToMatrix(Matrix4 *out, const Quat *q);

uint16_t ConvertLensLengthToFovAngle(float mm);
float ConvertApertureNumberToFStop(float n);
void HSV2RGB(float h, float s, float v, float *r, float *g, float *b);

void StrCpy(char *dst, const char *src, int size);
void StrNCpy(char *dst, const char *src, int n, int size);

// Rounds halves up, as stored values are rounded; defined out of range.
inline int RoundHalfUp(float v) {
    const float fl = std::floor(v);
    const int i = bFloatToInt(fl);
    return v - fl >= 0.5f && i != INT32_MAX ? i + 1 : i;
}

// One Hermite follower; slopes are per unit of the normalised parameter.
struct Cubic1D {
    float mVal = 0.0f;
    float mDVal = 0.0f;
    float mValDesired = 0.0f;
    float mDValDesired = 0.0f;
    float mCoeff[4] = {};
    float mTime = 0.0f;
    float mDuration = 1.0f;
    int16_t mState = 0;
    int16_t mFlags = 0;

    void MakeCoeffs();
    float GetVal(float t) const { return ((mCoeff[0] * t + mCoeff[1]) * t + mCoeff[2]) * t + mCoeff[3]; }
    float GetDVal(float t) const { return (3.0f * mCoeff[0] * t + 2.0f * mCoeff[1]) * t + mCoeff[2]; }
    void Update(float dt);
};

struct Cubic3D {
    Cubic1D x, y, z;

    void SetValDesired(const Vector3 *v);
    void GetVal(Vector3 *out) const;
    void Update(float dt);
    void *operator new(std::size_t size) noexcept;
    void operator delete(void *p, std::size_t size);
};

} // namespace ICE
