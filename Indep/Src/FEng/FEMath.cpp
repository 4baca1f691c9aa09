/*
 * Turns quaternions into matrices, combines matrices and carries points and quad corners through
 * them. Vectors are rows, so translation sits in m41 to m43 and the left factor of a product acts
 * first. Both multiply functions finish in a local before they write the result, which lets
 * FEQuad::MultMatrix transform its corners in place.
 */
#include "FEng/FEMath.hpp"

void FEMatrix4::Identify() {
    *this = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Expects a unit quaternion, as nothing is normalised here. With z = w = 0.7071 the first row
// becomes (0, 1, 0): the x axis turns onto y.
void FEQuaternion::GetMatrix(FEMatrix4 *m) const {
    m->m11 = 1.0f - 2.0f * (y * y + z * z);
    m->m12 = 2.0f * (x * y + w * z);
    m->m13 = 2.0f * (x * z - w * y);
    m->m14 = 0.0f;
    m->m21 = 2.0f * (x * y - w * z);
    m->m22 = 1.0f - 2.0f * (x * x + z * z);
    m->m23 = 2.0f * (y * z + w * x);
    m->m24 = 0.0f;
    m->m31 = 2.0f * (x * z + w * y);
    m->m32 = 2.0f * (y * z - w * x);
    m->m33 = 1.0f - 2.0f * (x * x + y * y);
    m->m34 = 0.0f;
    m->m41 = m->m42 = m->m43 = 0.0f;
    m->m44 = 1.0f;
}

void FEMultMatrix(FEMatrix4 *out, const FEMatrix4 *a, const FEMatrix4 *b) {
    const float *pa = &a->m11;
    const float *pb = &b->m11;
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i * 4 + j] = pb[i * 4 + 0] * pa[0 * 4 + j] + pb[i * 4 + 1] * pa[1 * 4 + j] +
                           pb[i * 4 + 2] * pa[2 * 4 + j] + pb[i * 4 + 3] * pa[3 * 4 + j];
    float *po = &out->m11;
    for (int k = 0; k < 16; ++k)
        po[k] = r[k];
}

// The fourth column is ignored and nothing is divided by w, so m has to be affine.
void FEMultMatrix(FEVector3 *out, const FEMatrix4 *m, const FEVector3 *v) {
    FEVector3 r = {v->x * m->m11 + v->y * m->m21 + v->z * m->m31 + m->m41,
                   v->x * m->m12 + v->y * m->m22 + v->z * m->m32 + m->m42,
                   v->x * m->m13 + v->y * m->m23 + v->z * m->m33 + m->m43};
    *out = r;
}

void FEQuad::MultMatrix(const FEMatrix4 *m) {
    for (FEVector3 &c : Corners)
        FEMultMatrix(&c, m, &c);
}

namespace {
// The smallest or largest of one coordinate over the corners.
float Extreme(const FEVector3 (&corners)[4], float FEVector3::*axis, bool largest) {
    // Starting from a real corner, not from 0, gives the right maximum when every coordinate is
    // negative.
    float r = corners[0].*axis;
    for (const FEVector3 &c : corners)
        r = (largest ? c.*axis > r : c.*axis < r) ? c.*axis : r;
    return r;
}
} // namespace

float FEQuad::GetMinX() const {
    return Extreme(Corners, &FEVector3::x, false);
}

float FEQuad::GetMaxX() const {
    return Extreme(Corners, &FEVector3::x, true);
}

float FEQuad::GetMinY() const {
    return Extreme(Corners, &FEVector3::y, false);
}

float FEQuad::GetMaxY() const {
    return Extreme(Corners, &FEVector3::y, true);
}
