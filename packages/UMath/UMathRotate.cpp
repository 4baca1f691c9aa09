#include "UMath/UMathRotate.hpp"

#include <cmath>

void BuildRotate(UMath::Matrix4 &m, float degrees, float x, float y, float z) {
    float a = degrees / 360.0f;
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
    float x = a[1] * b[2] - a[2] * b[1];
    float y = a[2] * b[0] - a[0] * b[2];
    float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void v3sub(int n, const float *a, const float *b, float *out) {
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
