#pragma once
// Rotation builder and packed-vector operations on arrays of three floats.

#include "UMath/UMath.hpp"

// Rotation of `degrees` about the axis (x, y, z); 0 degrees gives the identity.
void BuildRotate(UMath::Matrix4 &m, float degrees, float x, float y, float z);

void v3crossprod(const float *a, const float *b, float *out);
// out[i] = a[i] - b (or + b) for n consecutive vectors of a and one vector b.
void v3sub(int n, const float *a, const float *b, float *out);
void v3add(int n, const float *a, const float *b, float *out);

namespace UMath {
// The Hamilton product a * b (rotating by it rotates by b first).
Vector4 QuaternionMult(const Vector4 &a, const Vector4 &b);
// The shortest rotation that turns the unit vector from onto the unit vector
// to. Opposite vectors give a half turn about an axis perpendicular to from,
// never a zero quaternion.
Vector4 ShortestArc(const Vector3 &from, const Vector3 &to);
} // namespace UMath
