#pragma once
// Geometry helpers of the vehicle set-up.

#include "UMath/UMath.hpp"

// Rows side, up, forward and no translation, from a forward direction and an
// up direction ((0, 1, 0) when null). Any input gives a finite orthonormal
// matrix: a zero forward counts as (0, 0, 1), and for a forward along the up
// the world axis least aligned with the forward serves as up.
UMath::Matrix4 Util_GenerateMatrix(const UMath::Vector3 &forward, const UMath::Vector3 *InUp);

// Diagonal of the inertia tensor of a solid box of the given mass and half
// sizes, each axis scaled by tensorScale.
UMath::Vector3 Util_GenerateCarTensor(float mass, float x, float height, float z,
                                      const UMath::Vector3 &tensorScale);
