#pragma once
// Matrices of the base library: four rows, row vectors multiplied from the
// left, translation in row v3.

#include "Nokra/bVector.hpp"

struct alignas(16) bMatrix4 {
    bVector4 v0, v1, v2, v3;
};
static_assert(sizeof(bMatrix4) == 64);

// out = b * a: b applied first, then a. (UMath::Mult(a, b, out) is a * b.)
void bMulMatrix(bMatrix4 *out, const bMatrix4 *a, const bMatrix4 *b);
// out = v * m.
void bMulMatrix(bVector4 *out, const bMatrix4 *m, const bVector4 *v);
// The point v (w = 1) transformed by m.
void bMulMatrix(bVector3 *out, const bMatrix4 *m, const bVector3 *v);
// The vector turned by the matrix's rotation rows only (no translation).
void bRotateVector(bVector3 *out, const bMatrix4 *m, const bVector3 *v);
void bTransposeMatrix(bMatrix4 *out, const bMatrix4 *m);
// Inverse of an affine matrix; the fourth column becomes (0, 0, 0, 1).
void bInvertMatrix(bMatrix4 *out, const bMatrix4 *m);
float fDeterminant(const bMatrix4 *m);
void fInvertMatrix(bMatrix4 *out, const bMatrix4 *m);
// out = Bezier basis * m.
void bezier_basis(bMatrix4 *out, const bMatrix4 *m);
void bMatrixToQuaternion(bQuaternion *q, const bMatrix4 *m);
// The rotation of row-major rows m as a quaternion (x, y, z, w); both maths
// libraries convert through it.
void bRowsToQuaternion(const float (&m)[4][4], float (&q)[4]);
