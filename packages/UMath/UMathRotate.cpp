/*
 * Builds rotations from an axis and angle or from two directions, and works on packed float
 * triples. The matrix follows the row-vector layout of UMath, and the quaternions keep their
 * scalar part in w.
 */
#include "UMath/UMathRotate.hpp"

#include <cmath>

void BuildRotate(UMath::Matrix4 &m, float degrees, float x, float y, float z) {
    float a = degrees / 360.0f;
    // The axis is not read for a zero angle, so it may be zero here. For other angles it needs a
    // length above 0, but not unit length.
    if (a == 0.0f) {
        m = UMath::Matrix4::kIdentity;
        return;
    }
    float len = std::sqrt(x * x + y * y + z * z);
    x /= len;
    y /= len;
    z /= len;
    float c = UMath::vpu::Cosa(a);
    float s = UMath::vpu::Sina(a);
    float C = 1.0f - c;
    m.v0 = UMath::Vector4(C * x * x + c, C * x * y + s * z, C * x * z - s * y, 0.0f);
    m.v1 = UMath::Vector4(C * x * y - s * z, C * y * y + c, C * y * z + s * x, 0.0f);
    m.v2 = UMath::Vector4(C * x * z + s * y, C * y * z - s * x, C * z * z + c, 0.0f);
    m.v3 = UMath::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
}

void v3crossprod(const float *a, const float *b, float *out) {
    // Results wait in locals, so out may be a or b.
    float x = a[1] * b[2] - a[2] * b[1];
    float y = a[2] * b[0] - a[0] * b[2];
    float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void v3sub(int n, const float *a, const float *b, float *out) {
    // b is read once up front, so writing out over it cannot change later vectors.
    float bx = b[0], by = b[1], bz = b[2];
    for (int i = 0; i < n; ++i, a += 3, out += 3) {
        out[0] = a[0] - bx;
        out[1] = a[1] - by;
        out[2] = a[2] - bz;
    }
}

void v3add(int n, const float *a, const float *b, float *out) {
    float bx = b[0], by = b[1], bz = b[2];
    for (int i = 0; i < n; ++i, a += 3, out += 3) {
        out[0] = a[0] + bx;
        out[1] = a[1] + by;
        out[2] = a[2] + bz;
    }
}

namespace UMath {

Vector4 QuaternionMult(const Vector4 &a, const Vector4 &b) {
    return Vector4(
        a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y), a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
        a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x), a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z));
}

Vector4 ShortestArc(const Vector3 &a, const Vector3 &d) {
    float c = a.x * d.x + a.y * d.y + a.z * d.z;
    if (c >= 1.0f)
        return Vector4::kIdentity;
    float x[3];
    v3crossprod(&a.x, &d.x, x);
    // Close to opposite, s below nears 0, so the normalised cross product serves as the axis of a
    // half turn (w = 0).
    if (c < -0.99999f) {
        float len = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
        if (len <= 0.0f) {
            // Exactly opposite: any axis perpendicular to a gives the half turn.
            float ax = std::fabs(a.x), ay = std::fabs(a.y), az = std::fabs(a.z);
            float other[3] = {0.0f, 0.0f, 0.0f};
            // Crossing with the axis of a's smallest component cannot give zero. For a = (1, 0, 0)
            // this picks y, and the half turn is about z.
            other[ax <= ay && ax <= az ? 0 : (ay <= az ? 1 : 2)] = 1.0f;
            v3crossprod(&a.x, other, x);
            len = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
        }
        return Vector4(x[0] / len, x[1] / len, x[2] / len, 0.0f);
    }
    // s is twice the cosine of the half angle. From x to y, c = 0 and s is about 1.414, giving (0,
    // 0, 0.707, 0.707).
    float s = std::sqrt(2.0f * (c + 1.0f));
    return Vector4(x[0] / s, x[1] / s, x[2] / s, s * 0.5f);
}

} // namespace UMath
