/*
 * Evaluates one cubic segment from four control points held as the rows of fSplineMat. The spline
 * type selects a constant table, Evaluate combines it with the powers of t and the control rows,
 * and the tangent and curvature calls build on that. The type and control rows must be set before
 * evaluation. Point storage and spline objects both come from gFastMem.
 */
#include "UMath/USpline.hpp"

#include "Nokra/FastMem.hpp"

#include <cmath>

namespace {

// Rows belong to t cubed, t squared, t and 1, and columns to the four control points.
const UMath::Matrix4 kBezierBasis = {
    UMath::Vector4(-1.0f, 3.0f, -3.0f, 1.0f), UMath::Vector4(3.0f, -6.0f, 3.0f, 0.0f),
    UMath::Vector4(-3.0f, 3.0f, 0.0f, 0.0f), UMath::Vector4(1.0f, 0.0f, 0.0f, 0.0f)};
// Holds twice the curve weights, which keeps them whole numbers; EvaluateSpline halves the result.
const UMath::Matrix4 kCatMulRomBasis = {
    UMath::Vector4(-1.0f, 3.0f, -3.0f, 1.0f), UMath::Vector4(2.0f, -5.0f, 4.0f, -1.0f),
    UMath::Vector4(-1.0f, 0.0f, 1.0f, 0.0f), UMath::Vector4(0.0f, 2.0f, 0.0f, 0.0f)};
// The derivative of kBezierBasis: each row is multiplied by its power and moves down one. The
// cubic row (-1, 3, -3, 1) becomes the squared row (-3, 9, -9, 3).
const UMath::Matrix4 kBezierTangent = {
    UMath::Vector4(0.0f, 0.0f, 0.0f, 0.0f), UMath::Vector4(-3.0f, 9.0f, -9.0f, 3.0f),
    UMath::Vector4(6.0f, -12.0f, 6.0f, 0.0f), UMath::Vector4(-3.0f, 3.0f, 0.0f, 0.0f)};
const UMath::Matrix4 kCatMulRomTangent = {
    UMath::Vector4(0.0f, 0.0f, 0.0f, 0.0f), UMath::Vector4(-3.0f, 6.0f, 3.0f, 0.0f),
    UMath::Vector4(6.0f, -10.0f, 0.0f, 4.0f), UMath::Vector4(-3.0f, 4.0f, 1.0f, 0.0f)};
const UMath::Matrix4 kBezierSecond = {
    UMath::Vector4(0.0f, 0.0f, 0.0f, 0.0f), UMath::Vector4(0.0f, 0.0f, 0.0f, 0.0f),
    UMath::Vector4(-6.0f, 18.0f, -18.0f, 6.0f), UMath::Vector4(6.0f, -12.0f, 6.0f, 0.0f)};
const UMath::Matrix4 kCatMulRomSecond = {
    UMath::Vector4(0.0f, 0.0f, 0.0f, 0.0f), UMath::Vector4(0.0f, 0.0f, 0.0f, 0.0f),
    UMath::Vector4(-6.0f, 12.0f, 6.0f, 0.0f), UMath::Vector4(6.0f, -10.0f, 0.0f, 4.0f)};

// The fourth component is filler, as Evaluate does not read it.
UMath::Vector4 Row(const UMath::Vector3 &p) {
    return UMath::Vector4(p.x, p.y, p.z, 0.0f);
}

} // namespace

SplinePointList::~SplinePointList() {
    clear();
    if (mBegin) {
        // The size freed comes from mCapacity, not from the points in use, so this must run before
        // mCapacity is cleared.
        FreeVectorSpace(mBegin, mCapacity);
    }
    mBegin = nullptr;
    mCapacity = 0;
}

// count is in points, so 4 points take 64 bytes. The second argument is ignored.
UMath::Vector4 *SplinePointList::AllocVectorSpace(size_type count, size_type) {
    return static_cast<UMath::Vector4 *>(
        gFastMem.Alloc(static_cast<uint32_t>(count * sizeof(UMath::Vector4)), "SplinePointList"));
}

void SplinePointList::FreeVectorSpace(UMath::Vector4 *buffer, size_type count) {
    gFastMem.Free(buffer, static_cast<uint32_t>(count * sizeof(UMath::Vector4)), "SplinePointList");
}

USpline::USpline()
    : fSplineMat(UMath::Matrix4::kIdentity), fLookAt{UMath::Vector4(0.0f, 0.0f, 0.0f, 1.0f),
                                                     UMath::Vector4(0.0f, 0.0f, 0.0f, 1.0f)},
      fSplineType(kSpline_Invalid) {}

void *USpline::operator new(std::size_t size) {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "USpline");
}

// The sized form receives the object's byte count, which the pool is given again on release.
void USpline::operator delete(void *p, std::size_t size) {
    if (p) {
        gFastMem.Free(p, static_cast<uint32_t>(size), "USpline");
    }
}

// The end point p3 comes before the inner point p2 in the argument list, but the rows are stored
// in curve order.
void USpline::BuildSplineEx(const UMath::Vector3 &p0, const UMath::Vector3 &p1, const UMath::Vector3 &p3,
                            const UMath::Vector3 &p2) {
    // A spline that already has two or more listed points is left untouched.
    if (fSplinePtList.size() >= 2) {
        return;
    }
    fSplineType = kSpline_Bezier;
    fSplineMat.v0 = Row(p0);
    fSplineMat.v1 = Row(p1);
    fSplineMat.v2 = Row(p2);
    fSplineMat.v3 = Row(p3);
}

const UMath::Matrix4 &USpline::GetBasisMatrix(SplineType type) {
    // Every type other than kSpline_CatMulRom, including kSpline_Invalid, gets the Bezier table.
    return type == kSpline_CatMulRom ? kCatMulRomBasis : kBezierBasis;
}

const UMath::Matrix4 &USpline::GetTangentBasisMatrix(SplineType type) {
    return type == kSpline_CatMulRom ? kCatMulRomTangent : kBezierTangent;
}

const UMath::Matrix4 &USpline::Get2ndBasisMatrix(SplineType type) {
    return type == kSpline_CatMulRom ? kCatMulRomSecond : kBezierSecond;
}

void USpline::Evaluate(const UMath::Matrix4 &basis, float t, UMath::Vector4 &out) const {
    // The parameter's powers weight the basis rows, the weights the control
    // rows: two vector products instead of a matrix product per point.
    const float t2 = t * t, t3 = t2 * t;
    const UMath::Vector4 &b0 = basis.v0, &b1 = basis.v1, &b2 = basis.v2, &b3 = basis.v3;
    // For the Bezier basis, t = 0 leaves weights (1, 0, 0, 0) and t = 1 leaves (0, 0, 0, 1), so
    // the curve starts at row v0 and ends at v3.
    const float w[4] = {t3 * b0.x + t2 * b1.x + t * b2.x + b3.x, t3 * b0.y + t2 * b1.y + t * b2.y + b3.y,
                        t3 * b0.z + t2 * b1.z + t * b2.z + b3.z, t3 * b0.w + t2 * b1.w + t * b2.w + b3.w};
    const UMath::Matrix4 &m = fSplineMat;
    out.x = w[0] * m.v0.x + w[1] * m.v1.x + w[2] * m.v2.x + w[3] * m.v3.x;
    out.y = w[0] * m.v0.y + w[1] * m.v1.y + w[2] * m.v2.y + w[3] * m.v3.y;
    out.z = w[0] * m.v0.z + w[1] * m.v1.z + w[2] * m.v2.z + w[3] * m.v3.z;
    // w is 1 for derivatives as well, so it carries no meaning there.
    out.w = 1.0f;
}

void USpline::EvaluateSpline(float t, UMath::Vector4 &out) const {
    Evaluate(GetBasisMatrix(fSplineType), t, out);
    // At t = 0 the table gives weights (0, 2, 0, 0), and halving lands the curve exactly on the
    // second control point.
    if (fSplineType == kSpline_CatMulRom) {
        out.x *= 0.5f;
        out.y *= 0.5f;
        out.z *= 0.5f;
    }
}

void USpline::EvaluateDerivative(float t, UMath::Vector4 &out) const {
    Evaluate(GetTangentBasisMatrix(fSplineType), t, out);
}

void USpline::Evaluate2ndDerivative(float t, UMath::Vector4 &out) const {
    Evaluate(Get2ndBasisMatrix(fSplineType), t, out);
}

namespace {

// Signed curvature of the path seen in the XZ plane, positive when it turns from x towards z.
// Height is ignored. With d = (2, 0) and dd = (0, 4) in x and z, it is 8 / 8 = 1.
float CurvatureXZ(const UMath::Vector4 &d, const UMath::Vector4 &dd) {
    float h = d.x * d.x + d.z * d.z;
    float v3 = h * std::sqrt(h);
    // At almost no horizontal speed (below about 0.046) the quotient would blow up, so a fixed
    // large value stands for a very tight bend.
    if (std::fabs(v3) <= 0.0001f) {
        return 1000.0f;
    }
    return (d.x * dd.z - dd.x * d.z) / v3;
}

void Normalise3(UMath::Vector4 &out) {
    float len = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z);
    // A zero vector stays zero instead of becoming NaN; w is left alone.
    if (len > 0.0f) {
        out.x /= len;
        out.y /= len;
        out.z /= len;
    }
}

} // namespace

void USpline::EvaluateTangent(float t, UMath::Vector4 &out) const {
    EvaluateDerivative(t, out);
    Normalise3(out);
}

float USpline::EvaluateCurvatureXZ(float t) const {
    UMath::Vector4 d, dd;
    EvaluateDerivative(t, d);
    Evaluate2ndDerivative(t, dd);
    return CurvatureXZ(d, dd);
}

float USpline::EvaluateTangentAndCurvatureXZ(float t, UMath::Vector4 &tangent) const {
    UMath::Vector4 dd;
    EvaluateDerivative(t, tangent);
    Evaluate2ndDerivative(t, dd);
    // Curvature needs the derivative at full length, so it is taken before the tangent is
    // normalised. In the example at CurvatureXZ, the reverse order would give 4 instead of 1.
    const float k = CurvatureXZ(tangent, dd);
    Normalise3(tangent);
    return k;
}
