/*
 * Builds, multiplies and inverts 4 x 4 matrices for row vectors, and transforms points by them.
 * Products and transforms go through Combine, which multiplies one row by a matrix. The X, Y and Z
 * rotations take their angles through SinCos and eSin's polynomial, while
 * eCreateAxisRotationMatrix uses bSin and bCos. The shared identity and zero matrices are null
 * until eMathInit has run.
 */
#include "Lumivex/eMathE.hpp"

#include "Nokra/bMath.hpp"
#include "Nokra/bMemory.hpp"

#include <bit>
#include <cmath>
#include <cstdint>

bMatrix4 *eMathIdentityMatrix = nullptr;
bMatrix4 *eMathZeroMatrix = nullptr;

namespace {

constexpr float kAngleToRadians = std::bit_cast<float>(0x38C90FDBu);  // 2 pi / 65536
constexpr float kQuarterTurnPlus = std::bit_cast<float>(0x3FC90FDCu); // 1.57079649
constexpr float kTwoPi = std::bit_cast<float>(0x40C90FDBu);
constexpr float kPi = std::bit_cast<float>(0x40490FDBu);
constexpr float kHalfPi = std::bit_cast<float>(0x3FC90FDBu);
constexpr float kSin3 = std::bit_cast<float>(0xBE2AAAA4u);
constexpr float kSin5 = std::bit_cast<float>(0x3C08873Eu);
constexpr float kSin7 = std::bit_cast<float>(0xB94FB21Fu);
constexpr float kSin9 = std::bit_cast<float>(0x362E9C14u);

bVector4 Row(float x, float y, float z, float w) {
    return bVector4(x, y, z, w);
}

// x * r0 + y * r1 + z * r2 + w * r3, accumulated in that order.
bVector4 Combine(float x, float y, float z, float w, const bMatrix4 &m) {
    return bVector4(
        x * m.v0.x + y * m.v1.x + z * m.v2.x + w * m.v3.x, x * m.v0.y + y * m.v1.y + z * m.v2.y + w * m.v3.y,
        x * m.v0.z + y * m.v1.z + z * m.v2.z + w * m.v3.z, x * m.v0.w + y * m.v1.w + z * m.v2.w + w * m.v3.w);
}

void Identity(bMatrix4 *m) {
    m->v0 = Row(1, 0, 0, 0);
    m->v1 = Row(0, 1, 0, 0);
    m->v2 = Row(0, 0, 1, 0);
    m->v3 = Row(0, 0, 0, 1);
}

bVector3 Normalise(const bVector3 &v) {
    float len = bLength(&v);
    if (len == 0.0f)
        return v;
    float inv = 1.0f / len;
    return bVector3(v.x * inv, v.y * inv, v.z * inv);
}

// 65536 units make a turn: 16384 becomes about 1.5708, giving a sine near 1 and a cosine near 0.
// The cosine is the sine a quarter turn on.
void SinCos(unsigned short angle, float *s, float *c) {
    float a = static_cast<float>(angle) * kAngleToRadians;
    *c = eSin(a + kQuarterTurnPlus);
    *s = eSin(a);
}

} // namespace

void eMathInit() {
    // Both matrices share one block. A later call keeps the block and only refills it, so pointers
    // already handed out stay good; a failed allocation leaves both null.
    if (!eMathIdentityMatrix) {
        auto *m = static_cast<bMatrix4 *>(
            bMalloc(2 * static_cast<int>(sizeof(bMatrix4)), bMemoryAlignmentFlags(16)));
        if (!m)
            return;
        eMathIdentityMatrix = &m[0];
        eMathZeroMatrix = &m[1];
    }
    Identity(eMathIdentityMatrix);
    *eMathZeroMatrix = bMatrix4{Row(0, 0, 0, 0), Row(0, 0, 0, 0), Row(0, 0, 0, 0), Row(0, 0, 0, 0)};
}

void eMulMatrix(bMatrix4 *r, const bMatrix4 *a, const bMatrix4 *b) {
    // Without the copies, writing r->v0 would spoil rows still to be read when r is a or b.
    const bMatrix4 sa = *a, sb = *b;
    r->v0 = Combine(sa.v0.x, sa.v0.y, sa.v0.z, sa.v0.w, sb);
    r->v1 = Combine(sa.v1.x, sa.v1.y, sa.v1.z, sa.v1.w, sb);
    r->v2 = Combine(sa.v2.x, sa.v2.y, sa.v2.z, sa.v2.w, sb);
    r->v3 = Combine(sa.v3.x, sa.v3.y, sa.v3.z, sa.v3.w, sb);
}

void eMulVector(bVector4 *r, const bMatrix4 *m, const bVector4 *v) {
    *r = Combine(v->x, v->y, v->z, v->w, *m);
}

void eMulVector(bVector3 *r, const bMatrix4 *m, const bVector3 *v) {
    bVector4 p = Combine(v->x, v->y, v->z, 1.0f, *m);
    r->x = p.x;
    r->y = p.y;
    r->z = p.z;
    r->pad = p.w;
}

void eRotTransPers(bVector4 *r, const bMatrix4 *m, const bVector4 *v) {
    // v->w is ignored. p.w must not be zero, as x, y and z are divided by it.
    bVector4 p = Combine(v->x, v->y, v->z, 1.0f, *m);
    *r = bVector4(p.x / p.w, p.y / p.w, p.z / p.w, p.w);
}

int eGetClipFlags(const bVector4 *vertex, const bMatrix4 *m) {
    bVector4 p = Combine(vertex->x, vertex->y, vertex->z, 1.0f, *m);
    // The absolute value keeps the limits in order when w is negative. For p = (3, 0, -5, 2), x >
    // 2 gives 1 and z < -2 gives 32, so 33; a point exactly on a limit sets no flag.
    float w = std::fabs(p.w);
    int flags = 0;
    flags |= p.x > w ? 1 : 0;
    flags |= p.x < -w ? 2 : 0;
    flags |= p.y > w ? 4 : 0;
    flags |= p.y < -w ? 8 : 0;
    flags |= p.z > w ? 16 : 0;
    flags |= p.z < -w ? 32 : 0;
    return flags;
}

void eCreateAxisRotationMatrix(bMatrix4 *m, const bVector3 &axis, unsigned short angle) {
    // The axis must have unit length. For axis (0, 0, 1), row 0 is (c, -s, 0), the transpose of
    // eCreateRotationZ's layout, so the same angle turns the other way.
    float c = bCos(angle), s = bSin(angle), t = 1.0f - c;
    float x = axis.x, y = axis.y, z = axis.z;
    m->v0 = Row(t * x * x + c, t * x * y - s * z, t * x * z + s * y, 0);
    m->v1 = Row(t * x * y + s * z, t * y * y + c, t * y * z - s * x, 0);
    m->v2 = Row(t * x * z - s * y, t * y * z + s * x, t * z * z + c, 0);
    m->v3 = Row(0, 0, 0, 1);
}

void eCreateLookAtMatrix(bMatrix4 *m, const bVector3 &eye, const bVector3 &target, const bVector3 &up) {
    bVector3 forward(target.x - eye.x, target.y - eye.y, target.z - eye.z);
    bVector3 z = Normalise(forward);
    // Negating up makes the view's y axis point down: looking along +z with up (0, 1, 0), y
    // becomes (0, -1, 0). If up is parallel to the view direction the cross product is zero, and x
    // and y stay zero.
    bVector3 down(-up.x, -up.y, -up.z), x, y;
    bCross(&x, &down, &z);
    x = Normalise(x);
    bCross(&y, &z, &x);
    y = Normalise(y);
    bMatrix4 rotation{Row(x.x, y.x, z.x, 0), Row(x.y, y.y, z.y, 0), Row(x.z, y.z, z.z, 0), Row(0, 0, 0, 1)};
    bMatrix4 translation;
    Identity(&translation);
    translation.v3 = Row(-eye.x, -eye.y, -eye.z, 1);
    eMulMatrix(m, &translation, &rotation);
}

float eSin(float x) {
    // Folds x into the first quarter turn before the polynomial. For x = 4, subtracting pi leaves
    // 0.8584 with sign -1, and the result is about -0.7568. Each pass removes one turn, so time
    // grows with the size of x.
    while (x > kTwoPi)
        x -= kTwoPi;
    while (x < 0.0f)
        x += kTwoPi;
    float sign = 1.0f;
    if (x >= kPi) {
        x -= kPi;
        sign = -1.0f;
    }
    if (x >= kHalfPi)
        x = kPi - x;
    float x2 = x * x, x3 = x2 * x, x5 = x3 * x2, x7 = x5 * x2, x9 = x7 * x2;
    return sign * (x + kSin3 * x3 + kSin5 * x5 + kSin7 * x7 + kSin9 * x9);
}

void eCreateRotationZ(bMatrix4 *m, unsigned short angle) {
    float s, c;
    SinCos(angle, &s, &c);
    m->v0 = Row(c, s, 0, 0);
    m->v1 = Row(-s, c, 0, 0);
    m->v2 = Row(0, 0, 1, 0);
    m->v3 = Row(0, 0, 0, 1);
}

void eRotateX(bMatrix4 *r, const bMatrix4 *m, unsigned short angle) {
    float s, c;
    SinCos(angle, &s, &c);
    // The new rotation goes on the right, so it applies after m.
    bMatrix4 rx{Row(1, 0, 0, 0), Row(0, c, s, 0), Row(0, -s, c, 0), Row(0, 0, 0, 1)};
    eMulMatrix(r, m, &rx);
}

void eRotateY(bMatrix4 *r, const bMatrix4 *m, unsigned short angle) {
    float s, c;
    SinCos(angle, &s, &c);
    bMatrix4 ry{Row(c, 0, -s, 0), Row(0, 1, 0, 0), Row(s, 0, c, 0), Row(0, 0, 0, 1)};
    eMulMatrix(r, m, &ry);
}

void eRotateZ(bMatrix4 *r, const bMatrix4 *m, unsigned short angle) {
    bMatrix4 rz;
    eCreateRotationZ(&rz, angle);
    eMulMatrix(r, m, &rz);
}

void eTranslate(bMatrix4 *r, const bMatrix4 *m, const bVector3 *v) {
    bMatrix4 t;
    eCreateTranslationMatrix(&t, *v);
    eMulMatrix(r, m, &t);
}

void eCreateTranslationMatrix(bMatrix4 *m, const bVector3 &v) {
    Identity(m);
    m->v3 = Row(v.x, v.y, v.z, 1);
}

bMatrix4 *eInvertTransformationMatrix(bMatrix4 *r, const bMatrix4 *m) {
    // Holds only for rotation plus translation: the transpose undoes a rotation, but a scale of 2
    // would be applied again instead of halved.
    bMatrix4 transposed{Row(m->v0.x, m->v1.x, m->v2.x, 0), Row(m->v0.y, m->v1.y, m->v2.y, 0),
                        Row(m->v0.z, m->v1.z, m->v2.z, 0), Row(0, 0, 0, 1)};
    bMatrix4 translation;
    Identity(&translation);
    translation.v3 = Row(-m->v3.x, -m->v3.y, -m->v3.z, 1);
    eMulMatrix(r, &translation, &transposed);
    return r;
}

bMatrix4 *eInvertRotationMatrix(bMatrix4 *r, const bMatrix4 *m) {
    bTransposeMatrix(r, m);
    // Transposing moved m's translation into the w column, which is cleared here. Row 3 is zero in
    // w as well, so the result suits directions, not points.
    r->v0.w = r->v1.w = r->v2.w = 0.0f;
    r->v3 = Row(0, 0, 0, 0);
    return r;
}
