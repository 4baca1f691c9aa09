#pragma once
// The renderer's matrix and vector routines, written for the vector
// co-processor's four-lane single-precision arithmetic: row vectors
// (p' = p * M), products A * B applying A first, 16-bit angles.

#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"

// Chains refer to these, so eMathInit places them in the arena.
extern bMatrix4 *eMathIdentityMatrix;
extern bMatrix4 *eMathZeroMatrix;
inline constexpr bVector4 eUnitVector4(0.0f, 0.0f, 0.0f, 1.0f);

void eMathInit();

// r = a * b; r may be a or b.
void eMulMatrix(bMatrix4 *r, const bMatrix4 *a, const bMatrix4 *b);
// r = v * m.
void eMulVector(bVector4 *r, const bMatrix4 *m, const bVector4 *v);
// r = (v.xyz, 1) * m, all four lanes stored (r->pad takes w).
void eMulVector(bVector3 *r, const bMatrix4 *m, const bVector3 *v);
// p = (v.xyz, 1) * m; r = (p.xyz / p.w, p.w).
void eRotTransPers(bVector4 *r, const bMatrix4 *m, const bVector4 *v);
// Six flags of p = (vertex.xyz, 1) * m outside |p.w|: x >, x <, y >, y <, z >, z <.
int eGetClipFlags(const bVector4 *vertex, const bMatrix4 *m);
void eCreateAxisRotationMatrix(bMatrix4 *m, const bVector3 &axis, unsigned short angle);
void eCreateLookAtMatrix(bMatrix4 *m, const bVector3 &eye, const bVector3 &target, const bVector3 &up);
float eSin(float radians);
void eCreateRotationZ(bMatrix4 *m, unsigned short angle);
void eRotateX(bMatrix4 *r, const bMatrix4 *m, unsigned short angle);
void eRotateY(bMatrix4 *r, const bMatrix4 *m, unsigned short angle);
void eRotateZ(bMatrix4 *r, const bMatrix4 *m, unsigned short angle);
// r = m * T(v).
void eTranslate(bMatrix4 *r, const bMatrix4 *m, const bVector3 *v);
void eCreateTranslationMatrix(bMatrix4 *m, const bVector3 &v);
// The inverse of a rigid transform.
bMatrix4 *eInvertTransformationMatrix(bMatrix4 *r, const bMatrix4 *m);
// The transpose with row 3 and column 3 cleared.
bMatrix4 *eInvertRotationMatrix(bMatrix4 *r, const bMatrix4 *m);
