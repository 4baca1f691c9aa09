/*
 * Checks the maths library against hand-worked values: trigonometry, matrices, quaternions, packed
 * vectors, UVector3 and USpline. Matrix tests treat a point as a row vector, so the left factor of
 * a product acts first and v3 holds the translation. Sina and Cosa take turns, where 0.25 is a
 * quarter circle. Zero tolerances and EXPECT_EQ demand the exact value, while tolerances of 0.004
 * and 0.011 leave room for the error of the sine series.
 */
#include "UMath/UMath.hpp"
#include "UMath/UMathRotate.hpp"
#include "UMath/USpline.hpp"
#include "UMath/UVector3.hpp"

#include "Nokra/bMatrix.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using UMath::Matrix4;
using UMath::Vector3;
using UMath::Vector4;

// Reads each matrix as 16 consecutive floats starting at v0.x, so it relies on the four rows lying
// next to each other without padding. An eps of 0 demands equal values.
void ExpectMatrixNear(const Matrix4 &a, const Matrix4 &b, float eps) {
    const float *x = &a.v0.x;
    const float *y = &b.v0.x;
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(x[i], y[i], eps) << "element " << i;
    }
}

TEST(UMathTrig, TurnsSineAndCosine) {
    EXPECT_NEAR(UMath::Sina(0.25f), 1.0f, 1e-6f);
    EXPECT_NEAR(UMath::Cosa(0.0f), 1.0f, 1e-6f);
    // Whole turns must drop out exactly: 1.25 - 1 and -0.75 + 1 are both 0.25 without rounding, so
    // equality is demanded, not closeness.
    EXPECT_EQ(UMath::Sina(1.25f), UMath::Sina(0.25f));
    EXPECT_EQ(UMath::Sina(-0.75f), UMath::Sina(0.25f));
    // Sweeps one turn in steps of 0.001 and keeps the largest error and its angle. The checks
    // below pin both, so the error must lie between 0.0028 and 0.0038 near half a turn; a more
    // accurate series would fail here too.
    float worst = 0.0f, where = 0.0f;
    for (int i = 0; i <= 1000; ++i) {
        float a = static_cast<float>(i) / 1000.0f;
        float err = std::fabs(UMath::vpu::Sina(a) - static_cast<float>(std::sin(a * 2.0 * M_PI)));
        if (err > worst) {
            worst = err;
            where = a;
        }
    }
    EXPECT_NEAR(worst, 0.0033f, 0.0005f);
    EXPECT_NEAR(std::fabs(where - 0.5f), 0.0f, 0.01f);
}

TEST(UMathMatrix, MultStoresATimesB) {
    Matrix4 rot, move = Matrix4::kIdentity, out;
    UMath::SetYRot(rot, 0.25f);
    move.v3 = Vector4(5.0f, 0.0f, 0.0f, 1.0f);
    // a (rotation) first, then b (translation): row 3 of a * b is b's translation.
    UMath::Mult(rot, move, out);
    EXPECT_NEAR(out.v3.x, 5.0f, 1e-6f);
    Vector4 p(1.0f, 0.0f, 0.0f, 1.0f), r;
    // The turn takes (1, 0, 0) to (0, 0, -1), then the translation adds 5 to x, giving (5, 0, -1).
    // In the opposite order the point would move to (6, 0, 0) first and end near (0, 0, -6).
    UMath::Mult(p, out, r);
    // Cosa(0.25) carries the series' half-turn error of about 0.0033.
    EXPECT_NEAR(r.x, 5.0f, 0.004f);
    EXPECT_NEAR(r.z, -1.0f, 1e-6f);
    // bMulMatrix(out, a, b) keeps the other order: b * a.
    bMatrix4 ba, bb, bo;
    // The bytes are copied between the two matrix types, which therefore need the same size and
    // element order. With ba as the translation and bb as the rotation, b * a is again rotation
    // times translation, and it must match without tolerance.
    std::memcpy(&ba, &move, sizeof(ba));
    std::memcpy(&bb, &rot, sizeof(bb));
    bMulMatrix(&bo, &ba, &bb);
    Matrix4 same;
    std::memcpy(&same, &bo, sizeof(same));
    ExpectMatrixNear(same, out, 0.0f);
}

TEST(UMathMatrix, RotationsAboutTheAxes) {
    Matrix4 m = Matrix4::kIdentity, out;
    // Only the translation row is compared below. For the x axis, a quarter turn sends (y, z) to
    // (-z, y), so (1, 2, 3) becomes (1, -3, 2).
    m.v3 = Vector4(1.0f, 2.0f, 3.0f, 1.0f);
    struct Case {
        void (*mult)(const Matrix4 &, float, Matrix4 &);
        Vector4 row3;
    } cases[] = {
        {UMath::MultXRot, Vector4(1.0f, -3.0f, 2.0f, 1.0f)},
        {UMath::MultYRot, Vector4(3.0f, 2.0f, -1.0f, 1.0f)},
        {UMath::MultZRot, Vector4(-2.0f, 1.0f, 3.0f, 1.0f)},
    };
    // Quarter turns; the cosine of a quarter turn is 0.0033 off.
    for (const Case &c : cases) {
        c.mult(m, 0.25f, out);
        // The cosine error is scaled by the coordinate it multiplies: the largest here is 3, and 3
        // * 0.0033 is 0.0099, just inside 0.011.
        EXPECT_NEAR(out.v3.x, c.row3.x, 0.011f);
        EXPECT_NEAR(out.v3.y, c.row3.y, 0.011f);
        EXPECT_NEAR(out.v3.z, c.row3.z, 0.011f);
        EXPECT_EQ(out.v3.w, 1.0f);
    }
    Matrix4 y;
    UMath::SetYRot(y, 0.25f);
    EXPECT_NEAR(y.v0.z, -1.0f, 1e-6f);
    EXPECT_NEAR(y.v2.x, 1.0f, 1e-6f);
    EXPECT_NEAR(y.v0.x, 0.0f, 0.004f);
}

TEST(UMathMatrix, OrthoInverseTwiceRestores) {
    // An exactly orthonormal rotation (3-4-5) with a translation.
    Matrix4 m = {Vector4(0.6f, 0.0f, -0.8f, 0.0f), Vector4(0.0f, 1.0f, 0.0f, 0.0f),
                 Vector4(0.8f, 0.0f, 0.6f, 0.0f), Vector4(4.0f, -2.0f, 7.0f, 1.0f)};
    Matrix4 inv;
    // OrthoInverse works in place, so it gets a copy and m stays available for both comparisons.
    // The inverse's translation is each row of m dotted with (4, -2, 7) and negated: x is -(2.4 -
    // 5.6) = 3.2, and the whole row is (3.2, 2, -7.4).
    inv = m;
    UMath::OrthoInverse(inv);
    Matrix4 id;
    UMath::Mult(m, inv, id);
    ExpectMatrixNear(id, Matrix4::kIdentity, 1e-5f);
    UMath::OrthoInverse(inv);
    ExpectMatrixNear(inv, m, 1e-5f);
}

TEST(UMathQuaternion, RotateMatrixAndBack) {
    // A quarter turn about z.
    float h = std::sqrt(0.5f);
    // A rotation quaternion holds the axis times the sine of half the angle, and the cosine of
    // that half in w. Half of 90 degrees is 45, whose sine and cosine are both the square root of
    // 0.5.
    Vector4 q(0.0f, 0.0f, h, h);
    Vector3 out;
    UMath::Rotate(Vector3(1.0f, 0.0f, 0.0f), q, out);
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out.y, 1.0f, 1e-6f);
    UMath::RotateTranslate(Vector3(1.0f, 0.0f, 0.0f), q, Vector3(0.0f, 0.0f, 2.0f), out);
    EXPECT_NEAR(out.z, 2.0f, 1e-6f);
    Matrix4 m;
    UMath::QuaternionToMatrix4(q, m);
    EXPECT_NEAR(m.v0.y, 1.0f, 1e-6f);
    Vector4 back;
    UMath::Matrix4ToQuaternion(m, back);
    // The negated quaternion would describe the same rotation, but the conversion is held to the
    // positive sign here.
    EXPECT_NEAR(back.z, h, 1e-6f);
    EXPECT_NEAR(back.w, h, 1e-6f);
    Vector3 x;
    UMath::ExtractXAxis(q, x);
    EXPECT_NEAR(x.y, 1.0f, 1e-6f);
    UMath::ExtractZAxis(q, x);
    EXPECT_NEAR(x.z, 1.0f, 1e-6f);
    Vector3 e;
    UMath::Matrix4ToEuler(m, e);
    // Euler angles come back in turns, so a quarter turn reads 0.25.
    EXPECT_NEAR(e.z, 0.25f, 1e-6f);
    EXPECT_NEAR(e.x, 0.0f, 1e-6f);
}

TEST(UMathQuaternion, SlerpOfOppositeQuaternionsKeepsTheRotation) {
    Vector4 q(0.0f, 0.6f, 0.0f, 0.8f), nq(-0.0f, -0.6f, -0.0f, -0.8f), out;
    // q and nq are the same rotation with a dot product of -1. A plain blend would cancel to zero
    // halfway (0.5 * 0.6 - 0.5 * 0.6); the result must instead be a unit quaternion, with the sign
    // of the second argument.
    UMath::Slerp(q, nq, 0.5f, out);
    EXPECT_NEAR(out.y, -0.6f, 1e-6f);
    EXPECT_NEAR(out.w, -0.8f, 1e-6f);
    UMath::Slerp(Vector4::kIdentity, q, 0.0f, out);
    EXPECT_NEAR(out.w, 1.0f, 1e-6f);
    EXPECT_TRUE(UMath::IsNaN(std::nanf("")));
    EXPECT_FALSE(UMath::IsNaN(UMath::Infinity));
}

TEST(UMathRotate, BuildRotate) {
    Matrix4 m;
    // A zero angle about a zero axis must still give the exact identity, although such an axis has
    // no direction to normalize.
    BuildRotate(m, 0.0f, 0.0f, 0.0f, 0.0f);
    ExpectMatrixNear(m, Matrix4::kIdentity, 0.0f);
    // The angle is in degrees and the axis need not have unit length: with (0, 0, 2) the sine
    // entries must still be 1 and -1, not scaled by 2.
    BuildRotate(m, 90.0f, 0.0f, 0.0f, 2.0f);
    EXPECT_NEAR(m.v0.x, 0.0f, 0.004f);
    EXPECT_NEAR(m.v0.y, 1.0f, 1e-6f);
    EXPECT_NEAR(m.v1.x, -1.0f, 1e-6f);
    EXPECT_EQ(m.v3.w, 1.0f);
    EXPECT_EQ(m.v3.x, 0.0f);
}

TEST(UMathRotate, PackedVectors) {
    float a[] = {1, 0, 0, 0, 1, 0}, b[] = {0, 1, 0}, out[6] = {};
    v3crossprod(a, b, out);
    EXPECT_EQ(out[2], 1.0f);
    // The count is in vectors of three floats, and the single vector in b is applied to each
    // vector of a. The second result is (0, 1, 0) - (0, 1, 0), hence three zeros.
    v3sub(2, a, b, out);
    float sub[] = {1, -1, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(out[i], sub[i]);
    }
    v3add(2, a, b, out);
    EXPECT_EQ(out[4], 2.0f);
    // The 9 is a marker: a count of 0 must leave the output untouched.
    out[0] = 9.0f;
    v3add(0, a, b, out);
    EXPECT_EQ(out[0], 9.0f);
}

TEST(UVector3, UsualOperations) {
    UVector3 v(3.0f, 0.0f, 4.0f);
    EXPECT_EQ(v.Magnitude(), 5.0f);
    EXPECT_EQ((-v).x, -3.0f);
    EXPECT_EQ(v.Dot(UVector3(1.0f, 1.0f, 1.0f)), 7.0f);
    UVector3 c = UVector3(1, 0, 0).Cross(UVector3(0, 1, 0));
    EXPECT_EQ(c.z, 1.0f);
    v.Normalize();
    EXPECT_NEAR(v.Magnitude(), 1.0f, 1e-6f);
    // A byte comparison is stricter than comparing floats, since 0 and -0 would differ.
    EXPECT_EQ(std::memcmp(&UTransform::fgIdentityTransform.fTransform, &Matrix4::kIdentity, sizeof(Matrix4)),
              0);
}

TEST(USpline, ConstructionAndBezierEnds) {
    USpline *s = new USpline;
    EXPECT_EQ(s->GetType(), kSpline_Invalid);
    ExpectMatrixNear(s->fSplineMat, Matrix4::kIdentity, 0.0f);
    EXPECT_EQ(s->fLookAt[1].w, 1.0f);
    // The end point is the third argument and its control point the fourth, but the matrix stores
    // them in curve order: (2, 0, 2) in v2 and (3, 0, 3) in v3. The stored rows have w = 0, yet an
    // evaluated point must have w = 1.
    s->BuildSplineEx(Vector3(0, 0, 0), Vector3(1, 0, 1), Vector3(3, 0, 3), Vector3(2, 0, 2));
    EXPECT_EQ(s->GetType(), kSpline_Bezier);
    EXPECT_EQ(s->fSplineMat.v3.x, 3.0f);
    EXPECT_EQ(s->fSplineMat.v2.x, 2.0f);
    EXPECT_EQ(s->fSplineMat.v3.w, 0.0f);
    Vector4 p;
    s->EvaluateSpline(0.0f, p);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.w, 1.0f);
    s->EvaluateSpline(1.0f, p);
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_EQ(p.z, 3.0f);
    // The tangent is normalized. The control points are evenly spaced, so the derivative is (3, 0,
    // 3) at every t, and its unit x is the square root of 0.5.
    s->EvaluateTangent(0.5f, p);
    EXPECT_NEAR(p.x, std::sqrt(0.5f), 1e-6f);
    // Straight in x and z: no curvature.
    EXPECT_NEAR(s->EvaluateCurvatureXZ(0.5f), 0.0f, 1e-6f);
    delete s;
}

TEST(USpline, CurvatureOfASplineAlongYIsTheLimit) {
    USpline s;
    s.BuildSplineEx(Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(0, 3, 0), Vector3(0, 2, 0));
    // Along y neither x nor z changes, so the curvature in the xz plane would be zero divided by
    // zero; the fixed value 1000 is expected in its place.
    EXPECT_EQ(s.EvaluateCurvatureXZ(0.3f), 1000.0f);
}

TEST(USpline, PointListLimitsBuildAndCatmullRomHalves) {
    USpline s;
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(s.AddToSplinePtList(Vector4(static_cast<float>(i), 0, 0, 1)));
    }
    EXPECT_EQ(s.GetPointListSize(), 40);
    s.BuildSplineEx(Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(1, 1, 1));
    EXPECT_EQ(s.GetType(), kSpline_Invalid);
    s.ClearSplinePtList();
    EXPECT_EQ(s.GetPointListSize(), 0);

    // The type and the control points are set directly here, without a build call, so evaluation
    // must work from these two fields.
    s.fSplineType = kSpline_CatMulRom;
    s.fSplineMat.v0 = Vector4(0, 0, 0, 0);
    s.fSplineMat.v1 = Vector4(1, 0, 0, 0);
    s.fSplineMat.v2 = Vector4(2, 0, 0, 0);
    s.fSplineMat.v3 = Vector4(3, 0, 0, 0);
    Vector4 p;
    // Catmull-Rom passes through the second control point at t = 0.
    s.EvaluateSpline(0.0f, p);
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    s.EvaluateSpline(1.0f, p);
    EXPECT_FLOAT_EQ(p.x, 2.0f);
    // Comparing addresses shows that a type value outside the known ones gets the very Bezier
    // matrix object, not just an equal one.
    EXPECT_EQ(&USpline::GetBasisMatrix(static_cast<SplineType>(7)), &USpline::GetBasisMatrix(kSpline_Bezier));
    EXPECT_EQ(USpline::GetTangentBasisMatrix(kSpline_CatMulRom).v1.y, 6.0f);
    EXPECT_EQ(USpline::Get2ndBasisMatrix(kSpline_Bezier).v2.y, 18.0f);
}

} // namespace
