/*
 * Implements the vector, quaternion and matrix routines that the inline UMath wrappers forward to.
 * Angles come in as turns, and the sine polynomial converts them to radians. The matrix products
 * and rotations here finish reading their inputs before they write, so an output may be the same
 * object as an input.
 */
#include "UMath/UMath.hpp"

#include "Nokra/bMatrix.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace UMath {

// These constants are constinit: they have their values before any dynamic initialiser runs, so
// static constructors in other units can read them.
constinit const Vector3 Vector3::kZero(0.0f, 0.0f, 0.0f);
constinit const Vector4 Vector4::kZero(0.0f, 0.0f, 0.0f, 0.0f);
constinit const Vector4 Vector4::kIdentity(0.0f, 0.0f, 0.0f, 1.0f);
constinit const Matrix4 Matrix4::kIdentity = {
    Vector4(1.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 1.0f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, 1.0f, 0.0f),
    Vector4(0.0f, 0.0f, 0.0f, 1.0f)};
constinit const Matrix4 Matrix4::kZero = {Vector4(0.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, 0.0f, 0.0f),
                                          Vector4(0.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, 0.0f, 0.0f)};
constinit const float Infinity = std::numeric_limits<float>::infinity();

// NaN is the one float value that differs from itself. Compiler options that assume no NaNs would
// let this test fold to false.
bool IsNaN(float f) {
    return f != f;
}

namespace {

// A plain array copy of a matrix, which allows indexing by row and column and leaves the source
// free to be overwritten.
struct Rows {
    float e[4][4];
};

Rows Load(const Matrix4 &m) {
    Rows r;
    std::memcpy(r.e, &m, sizeof(r.e));
    return r;
}

void Store(Matrix4 &m, const Rows &r) {
    std::memcpy(static_cast<void *>(&m), r.e, sizeof(r.e));
}

float Dot3(const Vector3 &a, const Vector3 &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3 Cross3(const Vector3 &a, const Vector3 &b) {
    return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Radians in one turn.
const float kTwoPi = 6.2831855f;

} // namespace

void Mult(const Vector4 &v, const Matrix4 &m, Vector4 &out) {
    Rows r = Load(m);
    // v is copied along with m, so out may be v or one of m's rows.
    float in[4] = {v.x, v.y, v.z, v.w};
    float o[4];
    for (int j = 0; j < 4; ++j) {
        o[j] = in[0] * r.e[0][j] + in[1] * r.e[1][j] + in[2] * r.e[2][j] + in[3] * r.e[3][j];
    }
    out = Vector4(o[0], o[1], o[2], o[3]);
}

namespace fpu {

void SetYRot(Matrix4 &m, float a) {
    float c = vpu::Cosa(a);
    float s = vpu::Sina(a);
    // A quarter turn (a = 0.25) has c near 0 and s near 1, so the x axis maps to -z and the z axis
    // to x.
    m.v0 = Vector4(c, 0.0f, -s, 0.0f);
    m.v1 = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    m.v2 = Vector4(s, 0.0f, c, 0.0f);
    m.v3 = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
}

// Rotates components (i, j) of every row: i' = i c - j s, j' = i s + j c.
static void RotateRows(const Matrix4 &m, float a, int i, int j, Matrix4 &out) {
    float c = vpu::Cosa(a);
    float s = vpu::Sina(a);
    Rows r = Load(m);
    // The fourth row is rotated too, so a translation in m turns with the axes: the result is m
    // followed by the rotation.
    for (int k = 0; k < 4; ++k) {
        float p = r.e[k][i];
        float q = r.e[k][j];
        r.e[k][i] = p * c - q * s;
        r.e[k][j] = p * s + q * c;
    }
    Store(out, r);
}

void MultXRot(const Matrix4 &m, float a, Matrix4 &out) {
    RotateRows(m, a, 1, 2, out);
}

// x' = x c + z s, z' = z c - x s: the (z, x) pair rotated.
void MultYRot(const Matrix4 &m, float a, Matrix4 &out) {
    RotateRows(m, a, 2, 0, out);
}

void MultZRot(const Matrix4 &m, float a, Matrix4 &out) {
    RotateRows(m, a, 0, 1, out);
}

void Matrix4ToQuaternion(const Matrix4 &mat, Vector4 &q) {
    Rows s = Load(mat);
    float out[4];
    bRowsToQuaternion(s.e, out);
    q = Vector4(out[0], out[1], out[2], out[3]);
}

// Reads the angles from single matrix elements, with -sin(y) in row 0, column 2. They are found in
// radians and divided into turns at the end.
void Matrix4ToEuler(const Matrix4 &mat, Vector3 &e) {
    Rows s = Load(mat);
    float(&m)[4][4] = s.e;
    float sy = m[0][2];
    // Rounding can push the element slightly past 1, which would make the square root below NaN.
    sy = sy < -1.0f ? -1.0f : (sy > 1.0f ? 1.0f : sy);
    float cy = std::sqrt(1.0f - sy * sy);
    // The square root loses the sign of cos(y). Taking it as negative when both diagonal terms are
    // negative reads a half turn about y as y alone, not as half turns about x and z together.
    if (m[0][0] < 0.0f && m[2][2] < 0.0f) {
        cy = -cy;
    }
    if (std::fabs(cy) > 0.001f) {
        e.x = std::atan2(m[1][2] / cy, m[2][2] / cy);
        e.y = -std::atan2(sy, cy);
        e.z = std::atan2(m[0][1] / cy, m[0][0] / cy);
    } else {
        // With cos(y) near 0, x and z turn about the same line and cannot be told apart, so z is
        // fixed at 0 and x takes the whole angle.
        e.x = std::atan2(-m[2][1], m[1][1]);
        e.y = -std::asin(sy);
        e.z = 0.0f;
    }
    e.x /= kTwoPi;
    e.y /= kTwoPi;
    e.z /= kTwoPi;
}

// For orthonormal rows the transpose is the inverse, so no determinant is needed. Scale or shear
// in mat would give a wrong result.
void OrthoInverse(Matrix4 &mat) {
    Rows s = Load(mat);
    Rows r = s;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r.e[i][j] = s.e[j][i];
        }
    }
    for (int j = 0; j < 3; ++j) {
        // The new translation is the old one negated and taken through the transposed rotation.
        // Without rotation, (1, 2, 3) becomes (-1, -2, -3).
        r.e[3][j] = -(s.e[3][0] * s.e[j][0] + s.e[3][1] * s.e[j][1] + s.e[3][2] * s.e[j][2]);
    }
    Store(mat, r);
}

} // namespace fpu

namespace vpu {

void Mult(const Matrix4 &a, const Matrix4 &b, Matrix4 &out) {
#if defined(__SSE2__)
    // Row i: a[i][0] * b's row 0 + ... + a[i][3] * b's row 3, summed in that
    // order in every lane, as the scalar form does.
    const __m128 b0 = _mm_load_ps(&b.v0.x), b1 = _mm_load_ps(&b.v1.x), b2 = _mm_load_ps(&b.v2.x),
                 b3 = _mm_load_ps(&b.v3.x);
    auto row = [&](const Vector4 &ai) {
        return _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(ai.x), b0), _mm_mul_ps(_mm_set1_ps(ai.y), b1)),
                       _mm_mul_ps(_mm_set1_ps(ai.z), b2)),
            _mm_mul_ps(_mm_set1_ps(ai.w), b3));
    };
    // All four rows are computed before the first store, so out may be a or b. The aligned loads
    // and stores rely on the 16-byte alignment of Vector4.
    const __m128 r[4] = {row(a.v0), row(a.v1), row(a.v2), row(a.v3)};
    _mm_store_ps(&out.v0.x, r[0]);
    _mm_store_ps(&out.v1.x, r[1]);
    _mm_store_ps(&out.v2.x, r[2]);
    _mm_store_ps(&out.v3.x, r[3]);
#else
    Rows ra = Load(a);
    Rows rb = Load(b);
    Rows r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.e[i][j] = ra.e[i][0] * rb.e[0][j] + ra.e[i][1] * rb.e[1][j] + ra.e[i][2] * rb.e[2][j] +
                        ra.e[i][3] * rb.e[3][j];
        }
    }
    Store(out, r);
#endif
}

// Expands q * v * conjugate(q) into cross and dot products without building a matrix. q must be of
// unit length, as the result is scaled by its squared length.
void Rotate(const Vector3 &v, const Vector4 &q, Vector3 &out) {
    Vector3 u(q.x, q.y, q.z);
    Vector3 c = Cross3(u, v);
    Vector3 t(c.x + q.w * v.x, c.y + q.w * v.y, c.z + q.w * v.z);
    float d = Dot3(u, v);
    Vector3 tu = Cross3(t, u);
    out = Vector3(q.w * t.x + u.x * d - tu.x, q.w * t.y + u.y * d - tu.y, q.w * t.z + u.z * d - tu.z);
}

void RotateTranslate(const Vector3 &v, const Vector4 &q, const Vector3 &t, Vector3 &out) {
    Vector3 r;
    vpu::Rotate(v, q, r);
    out = Vector3(r.x + t.x, r.y + t.y, r.z + t.z);
}

// Sine of a turns by an odd polynomial up to the ninth power. The fold moves a by one turn at
// most, so callers must first bring it within -1.5 to 1.5.
static float SinPoly(float a) {
    if (a > 0.5f) {
        a -= 1.0f;
    } else if (a < -0.5f) {
        a += 1.0f;
    }
    float x = a * kTwoPi;
    float x2 = x * x;
    float x3 = x2 * x;
    float x5 = x3 * x2;
    float x7 = x5 * x2;
    float x9 = x7 * x2;
    return x + (-0.16666657f) * x3 + 0.0083330255f * x5 + (-0.00019807414f) * x7 + 2.6018870e-6f * x9;
}

float Sina(float a) {
    return SinPoly(a - std::floor(a));
}

float Cosa(float a) {
    // Cosine is sine a quarter turn ahead. For a = 0.5 the sum is 0.75, which folds to -0.25 and
    // gives about -1.
    return SinPoly(a - std::floor(a) + 0.25f);
}

// Blends linearly and renormalises, so the angular speed is not constant over t. Both inputs
// should be unit quaternions.
void Slerp(const Vector4 &a, const Vector4 &b, float t, Vector4 &out) {
    float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z, dw = b.w - a.w;
    float sx = b.x + a.x, sy = b.y + a.y, sz = b.z + a.z, sw = b.w + a.w;
    float diff = dx * dx + dy * dy + dz * dz + dw * dw;
    float sum = sx * sx + sy * sy + sz * sz + sw * sw;
    float u = 1.0f - t;
    // diff exceeds sum exactly when the dot product is negative. q and -q are the same rotation,
    // so flipping a's weight takes the shorter way. Blending (0, 0, 0, 1) with (0, 0, 0, -1) at t
    // = 0.5 then gives (0, 0, 0, -1) instead of a zero length.
    if (diff > sum) {
        u = -u;
    }
    Vector4 r(t * b.x + u * a.x, t * b.y + u * a.y, t * b.z + u * a.z, t * b.w + u * a.w);
    float len2 = r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w;
    float inv = 1.0f / std::sqrt(len2);
    out = Vector4(r.x * inv, r.y * inv, r.z * inv, r.w * inv);
}

// Row i is the image of axis i, matching Rotate for a unit q. Other lengths do not give a
// rotation.
void QuaternionToMatrix4(const Vector4 &q, Matrix4 &m) {
    float x = q.x, y = q.y, z = q.z, w = q.w;
    m.v0 = Vector4(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w), 0.0f);
    m.v1 = Vector4(2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w), 0.0f);
    m.v2 = Vector4(2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y), 0.0f);
    m.v3 = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
}

// The rotated x axis is row 0 of the matrix; the y and z versions read rows 1 and 2.
void ExtractXAxis(const Vector4 &q, Vector3 &out) {
    Matrix4 m;
    vpu::QuaternionToMatrix4(q, m);
    out = Vector3(m.v0.x, m.v0.y, m.v0.z);
}

void ExtractYAxis(const Vector4 &q, Vector3 &out) {
    Matrix4 m;
    vpu::QuaternionToMatrix4(q, m);
    out = Vector3(m.v1.x, m.v1.y, m.v1.z);
}

void ExtractZAxis(const Vector4 &q, Vector3 &out) {
    Matrix4 m;
    vpu::QuaternionToMatrix4(q, m);
    out = Vector3(m.v2.x, m.v2.y, m.v2.z);
}

} // namespace vpu

} // namespace UMath
