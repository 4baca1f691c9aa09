#pragma once
// The engine's small vector and matrix types. Points are row vectors
// multiplied on the left; the translation is the fourth row.

struct FEVector2 {
    float x, y;
};

struct FEVector3 {
    float x, y, z;
};

inline FEVector2 operator+(const FEVector2 &a, const FEVector2 &b) {
    return {a.x + b.x, a.y + b.y};
}
inline FEVector2 operator-(const FEVector2 &a, const FEVector2 &b) {
    return {a.x - b.x, a.y - b.y};
}
inline FEVector3 operator+(const FEVector3 &a, const FEVector3 &b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline FEVector3 operator-(const FEVector3 &a, const FEVector3 &b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

struct FEVector4 {
    float x, y, z, w;
};

struct FEPoint {
    float h, v;
};

struct FERect {
    float left, top, right, bottom;
};

struct FEMatrix4 {
    float m11, m12, m13, m14;
    float m21, m22, m23, m24;
    float m31, m32, m33, m34;
    float m41, m42, m43, m44;

    void Identify();
};

struct FEQuaternion {
    float x, y, z, w;

    // The Hamilton product this (x) q.
    FEQuaternion operator*(const FEQuaternion &q) const {
        return {w * q.x + q.w * x + (y * q.z - z * q.y), w * q.y + q.w * y + (z * q.x - x * q.z),
                w * q.z + q.w * z + (x * q.y - y * q.x), w * q.w - (x * q.x + y * q.y + z * q.z)};
    }
    void GetMatrix(FEMatrix4 *m) const;
};

struct FEQuad {
    FEVector3 Corners[4];

    void MultMatrix(const FEMatrix4 *m);
    float GetMinX() const;
    float GetMaxX() const;
    float GetMinY() const;
    float GetMaxY() const;
};

// out = b * a; out may be either input.
void FEMultMatrix(FEMatrix4 *out, const FEMatrix4 *a, const FEMatrix4 *b);
// The point v (as a row vector, w = 1) through m.
void FEMultMatrix(FEVector3 *out, const FEMatrix4 *m, const FEVector3 *v);

static_assert(sizeof(FEVector2) == 8 && sizeof(FEVector3) == 12 && sizeof(FEQuaternion) == 16);
static_assert(sizeof(FEMatrix4) == 64);
