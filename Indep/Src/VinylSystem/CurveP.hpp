#pragma once
// A cubic Bezier segment walked by forward differences at an adjustable step.

#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"

namespace VinylSystem {

struct Segment {
    bVector2 p0, p1, p2, p3;
};

class CurveP {
public:
    // Per axis: third, second and first difference and the current value.
    float ax, bx, cx, dx;
    float ay, by, cy, dy;

    static const bMatrix4 *m_pBezierToOptimal;
    static const bMatrix4 *m_pCurveETransform;
    static const bMatrix4 *m_pCurveLTransform;
    static const bMatrix4 *m_pCurveLInvTransform;

    explicit CurveP(const Segment &segment);
    // One step on.
    void ETransform();
    // Half the step.
    void LTransform();
    // Twice the step.
    void LInvTransform();
    // The point one step on, without moving.
    bVector2 Next() const { return bVector2(dx + cx, dy + cy); }
    bVector2 Current() const { return bVector2(dx, dy); }

    static void PreMulMatrix(bVector4 &dest, const bMatrix4 &a, const bVector4 &b);

private:
    void Apply(const bMatrix4 &m);
};

} // namespace VinylSystem
