/*
 * Converts Bezier control points into forward-difference form and moves or rescales that state
 * with fixed 4x4 matrices. The constructor sets up both axes, and each later transform updates x
 * and y together, so they stay at the same step.
 */
#include "VinylSystem/CurveP.hpp"

#include <bit>

#include "VinylSystem/VinylConstants.hpp"

namespace VinylSystem {

namespace {

// The constants are stored as bit patterns, so the floats come out exact, with no decimal
// rounding.
constexpr bVector4 Row(const uint32_t (&bits)[16], int r) {
    return bVector4(std::bit_cast<float>(bits[4 * r]), std::bit_cast<float>(bits[4 * r + 1]),
                    std::bit_cast<float>(bits[4 * r + 2]), std::bit_cast<float>(bits[4 * r + 3]));
}

constexpr bMatrix4 Matrix(const uint32_t (&bits)[16]) {
    return bMatrix4{Row(bits, 0), Row(bits, 1), Row(bits, 2), Row(bits, 3)};
}

constexpr bMatrix4 cBezierToOptimal = Matrix(Constants::kBezierToOptimalBits);
constexpr bMatrix4 cCurveETransform = Matrix(Constants::kCurveETransformBits);
constexpr bMatrix4 cCurveLTransform = Matrix(Constants::kCurveLTransformBits);
constexpr bMatrix4 cCurveLInvTransform = Matrix(Constants::kCurveLInvTransformBits);

} // namespace

// These point at compile-time constants, so they're valid even for curves built during static
// initialization.
const bMatrix4 *CurveP::m_pBezierToOptimal = &cBezierToOptimal;
const bMatrix4 *CurveP::m_pCurveETransform = &cCurveETransform;
const bMatrix4 *CurveP::m_pCurveLTransform = &cCurveLTransform;
const bMatrix4 *CurveP::m_pCurveLInvTransform = &cCurveLInvTransform;

// Multiplies each row of a by the column vector b. The results are gathered in out first because
// callers pass the same vector as dest and b; writing straight into dest would spoil the later
// rows.
void CurveP::PreMulMatrix(bVector4 &dest, const bMatrix4 &a, const bVector4 &b) {
    const bVector4 *rows[4] = {&a.v0, &a.v1, &a.v2, &a.v3};
    float out[4];
    for (int i = 0; i < 4; ++i)
        out[i] = rows[i]->x * b.x + rows[i]->y * b.y + rows[i]->z * b.z + rows[i]->w * b.w;
    dest = bVector4(out[0], out[1], out[2], out[3]);
}

CurveP::CurveP(const Segment &s) {
    bVector4 x(s.p0.x, s.p1.x, s.p2.x, s.p3.x), y(s.p0.y, s.p1.y, s.p2.y, s.p3.y);
    PreMulMatrix(x, *m_pBezierToOptimal, x);
    PreMulMatrix(y, *m_pBezierToOptimal, y);
    ax = x.x, bx = x.y, cx = x.z, dx = x.w;
    ay = y.x, by = y.y, cy = y.z, dy = y.w;
}

void CurveP::Apply(const bMatrix4 &m) {
    bVector4 x(ax, bx, cx, dx), y(ay, by, cy, dy);
    PreMulMatrix(x, m, x);
    PreMulMatrix(y, m, y);
    ax = x.x, bx = x.y, cx = x.z, dx = x.w;
    ay = y.x, by = y.y, cy = y.z, dy = y.w;
}

void CurveP::ETransform() {
    Apply(*m_pCurveETransform);
}

void CurveP::LTransform() {
    Apply(*m_pCurveLTransform);
}

void CurveP::LInvTransform() {
    Apply(*m_pCurveLInvTransform);
}

} // namespace VinylSystem
