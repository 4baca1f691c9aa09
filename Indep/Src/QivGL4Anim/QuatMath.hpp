#pragma once
// Quaternion arithmetic of the channels, four floats x, y, z, w. The
// product a x b is the rotation a followed by the rotation b; Euler angles
// turn about X, then Y, then Z.

#include <cmath>

namespace QivGL4Anim {

// out = a x b; out may be a or b.
inline void QuatMult(const float *a, const float *b, float *out) {
    const float x = b[3] * a[0] + b[0] * a[3] + b[1] * a[2] - b[2] * a[1];
    const float y = b[3] * a[1] - b[0] * a[2] + b[1] * a[3] + b[2] * a[0];
    const float z = b[3] * a[2] + b[0] * a[1] - b[1] * a[0] + b[2] * a[3];
    const float w = b[3] * a[3] - b[0] * a[0] - b[1] * a[1] - b[2] * a[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

// a x b for an a whose y and z are zero.
inline void QuatMultXxQ(const float *a, const float *b, float *out) {
    const float x = b[3] * a[0] + b[0] * a[3];
    const float y = b[1] * a[3] + b[2] * a[0];
    const float z = -b[1] * a[0] + b[2] * a[3];
    const float w = b[3] * a[3] - b[0] * a[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

// a x b for a b whose x and y are zero.
inline void QuatMultQxZ(const float *a, const float *b, float *out) {
    const float x = b[3] * a[0] - b[2] * a[1];
    const float y = b[3] * a[1] + b[2] * a[0];
    const float z = b[3] * a[2] + b[2] * a[3];
    const float w = b[3] * a[3] - b[2] * a[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

// (a x b) x c for a with only x and w, b with only y and w, c with only z and w.
inline void QuatMultXxYxZ(const float *a, const float *b, const float *c, float *out) {
    // a x b: x = bw ax, y = by aw, z = -by ax, w = bw aw.
    const float ab[4] = {b[3] * a[0], b[1] * a[3], -b[1] * a[0], b[3] * a[3]};
    QuatMultQxZ(ab, c, out);
}

// The quaternion of Euler angles X, Y, Z in radians.
inline void EulerQuat(float ax, float ay, float az, float *out) {
    const float cx = std::cos(ax / 2.0f), sx = std::sin(ax / 2.0f);
    const float cy = std::cos(ay / 2.0f), sy = std::sin(ay / 2.0f);
    const float cz = std::cos(az / 2.0f), sz = std::sin(az / 2.0f);
    out[0] = sx * cy * cz - cx * sy * sz;
    out[1] = cx * sy * cz + sx * cy * sz;
    out[2] = cx * cy * sz - sx * sy * cz;
    out[3] = cx * cy * cz + sx * sy * sz;
}

// q divided by its length (one reciprocal square root).
inline void QuatNormalise(float *q) {
    const float inv = 1.0f / std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    q[0] *= inv;
    q[1] *= inv;
    q[2] *= inv;
    q[3] *= inv;
}

} // namespace QivGL4Anim
