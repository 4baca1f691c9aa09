#pragma once
// Rotation builder and packed-vector operations on arrays of three floats.

#include "UMath/UMath.hpp"

// Rotation of `degrees` about the axis (x, y, z); 0 degrees gives the identity.
void BuildRotate(UMath::Matrix4 &m, float degrees, float x, float y, float z);

void v3crossprod(const float *a, const float *b, float *out);
// out[i] = a[i] - b (or + b) for n consecutive vectors of a and one vector b.
void v3sub(int n, const float *a, const float *b, float *out);
void v3add(int n, const float *a, const float *b, float *out);
