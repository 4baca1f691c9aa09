#pragma once
// Vector types of the base library (renderer, world and older game code).
// Points are row vectors: p' = p * M.

#include <cfloat>

struct bVector2 {
    float x, y;

    bVector2() = default;
    constexpr bVector2(float x_, float y_) : x(x_), y(y_) {}
};
static_assert(sizeof(bVector2) == 8);

// The fourth float may be overwritten by vector operations.
struct alignas(16) bVector3 {
    float x, y, z, pad;

    bVector3() = default;
    constexpr bVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_), pad(0.0f) {}
};
static_assert(sizeof(bVector3) == 16);

struct alignas(16) bVector4 {
    float x, y, z, w;

    bVector4() = default;
    constexpr bVector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};
static_assert(sizeof(bVector4) == 16);

struct bQuaternion {
    float x, y, z, w;

    bQuaternion() = default;
    constexpr bQuaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};
static_assert(sizeof(bQuaternion) == 16);

inline constexpr bQuaternion bIdentityQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
inline constexpr bVector3 bUnitVector3(1.0f, 0.0f, 0.0f);
inline constexpr bVector4 bUnitVector4(1.0f, 0.0f, 0.0f, 0.0f);
inline constexpr bVector3 bVector3FLT_MAX(FLT_MAX, FLT_MAX, FLT_MAX);

inline float bDot(const bVector2 *a, const bVector2 *b) {
    return a->x * b->x + a->y * b->y;
}
inline float bDot(const bVector3 *a, const bVector3 *b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}
float bLength(const bVector2 *v);
float bLength(const bVector3 *v);
void bCross(bVector3 *out, const bVector3 *a, const bVector3 *b);

// A zero vector normalises to (1, 0).
void bNormalize(bVector2 *out, const bVector2 *in);
bool bEqual(const bVector2 *a, const bVector2 *b, float epsilon);
bool bEqual(const bVector4 *a, const bVector4 *b, float epsilon);

bool bBoundingBoxIsInside(const bVector2 *min, const bVector2 *max, const bVector2 *p, float epsilon);
bool bBoundingBoxIsInside(const bVector3 *min, const bVector3 *max, const bVector3 *p, float epsilon);
// Boxes that only touch do not overlap.
bool bBoundingBoxOverlapping(const bVector2 *minA, const bVector2 *maxA, const bVector2 *minB,
                             const bVector2 *maxB);
bool bBoundingBoxOverlapping(const bVector3 *minA, const bVector3 *maxA, const bVector3 *minB,
                             const bVector3 *maxB);
void bInitializeBoundingBox(bVector3 *min, bVector3 *max);
void bInitializeBoundingBox(bVector3 *min, bVector3 *max, const bVector3 *p);
void bExpandBoundingBox(bVector3 *min, bVector3 *max, const bVector3 *p);
void bExpandBoundingBox(bVector3 *min, bVector3 *max, const bVector3 *p, float radius);
void bExpandBoundingBox(bVector3 *min, bVector3 *max, const bVector3 *pmin, const bVector3 *pmax);

// Distance to the segment a-b.
float bDistToLine(const bVector2 *p, const bVector2 *a, const bVector2 *b);
// Distance to the infinite line through a and b.
float bDistToLine(const bVector3 *p, const bVector3 *a, const bVector3 *b);

// Even-odd rule in x and y.
bool bIsPointInPoly(const bVector2 *p, const bVector2 *vertices, int n);
bool bIsPointInPoly(const bVector3 *p, const bVector3 *vertices, int n);
