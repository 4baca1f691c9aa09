/*
 * Checks the curve maths against small cases worked out by hand. Spline knots are stored as
 * fractions, with the actual ranges passed beside them, and most tests solve for the second
 * derivatives first and then hand all three arrays on to be evaluated or blended. The lookup map
 * is built from a curve of four control points and rebuilt when that curve has moved far enough.
 * The cubics are given a value, a target and a duration, marked as having a new target, and then
 * stepped through time. Each test builds its own data, so their order does not matter.
 */
#include "Math/Cubic.hpp"
#include "Math/Spline.hpp"
#include "Math/SplineMap.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace {

// An end slope above 999 is a signal and not a slope: the second derivative at that end is then
// zero. The 1000 used here is just past the limit, and other tests pass 1e30.
TEST(MathSpline, SlopesAbove999GiveNaturalEnds) {
    const float x[] = {0.0f, 0.3f, 0.6f, 1.0f};
    const float y[] = {0.0f, 0.8f, 0.2f, 1.0f};
    float y2[4];
    Math::spline(x, y, 4, 1000.0f, 1000.0f, y2);
    EXPECT_EQ(y2[0], 0.0f);
    EXPECT_EQ(y2[3], 0.0f);
    EXPECT_NE(y2[1], 0.0f);
    // A given end slope bends the end.
    Math::spline(x, y, 4, 0.0f, 0.0f, y2);
    EXPECT_NE(y2[0], 0.0f);
}

TEST(MathSpline, NaturalSplineThroughThreeKnots) {
    const float x[] = {0.0f, 0.5f, 1.0f};
    const float y[] = {0.0f, 1.0f, 0.0f};
    float y2[3];
    Math::spline(x, y, 3, 1e30f, 1e30f, y2);
    // h/3 * M1 = -2 - 2 for h = 0.5.
    EXPECT_FLOAT_EQ(y2[1], -12.0f);
    // 0.5 + 4.5 * h^2 / 6 at the middle of the first interval.
    EXPECT_NEAR(Math::splint(0.25f, 0.0f, 1.0f, 0.0f, 1.0f, x, y, y2, 3), 0.6875f, 1e-6f);
    // The same through actual ranges.
    EXPECT_NEAR(Math::splint(25.0f, 0.0f, 100.0f, 10.0f, 20.0f, x, y, y2, 3), 16.875f, 1e-4f);
    // 50 falls on the middle knot, where the curvature terms vanish. The knot's value of 1 is the
    // top of the range 10 to 20.
    EXPECT_FLOAT_EQ(Math::splint(50.0f, 0.0f, 100.0f, 10.0f, 20.0f, x, y, y2, 3), 20.0f);
}

TEST(MathSpline, SplintOutsideAndDegenerateRanges) {
    const float x[] = {0.0f, 0.5f, 1.0f};
    const float y[] = {0.2f, 1.0f, 0.6f};
    float y2[3];
    Math::spline(x, y, 3, 1e30f, 1e30f, y2);
    // Places outside the range are held at the nearest end: -5 reads the first knot, 100 + 0.2 *
    // 100 = 120, and 15 reads the last, 160.
    EXPECT_FLOAT_EQ(Math::splint(-5.0f, 0.0f, 10.0f, 100.0f, 200.0f, x, y, y2, 3), 120.0f);
    EXPECT_FLOAT_EQ(Math::splint(15.0f, 0.0f, 10.0f, 100.0f, 200.0f, x, y, y2, 3), 160.0f);
    // A range without width cannot be turned into a fraction. The result is the middle of the
    // output range, (100 + 200) / 2, and not the value of any knot.
    EXPECT_FLOAT_EQ(Math::splint(3.0f, 4.0f, 4.0f, 100.0f, 200.0f, x, y, y2, 3), 150.0f);
    // Two knots at one place have no interval to interpolate.
    const float xs[] = {0.5f, 0.5f};
    const float ys[] = {1.0f, 1.0f};
    const float zero[] = {0.0f, 0.0f};
    EXPECT_EQ(Math::splint(0.5f, 0.0f, 1.0f, 0.0f, 1.0f, xs, ys, zero, 2), 0.0f);
    // No knots at all reads the low end instead of running before the arrays.
    EXPECT_EQ(Math::splint(0.5f, 0.0f, 1.0f, 3.0f, 4.0f, xs, ys, zero, 0), 3.0f);
    // One knot: nothing to solve, nothing written past it.
    float one[2] = {7.0f, 7.0f};
    Math::spline(xs, ys, 1, 1e30f, 1e30f, one);
    EXPECT_EQ(one[0], 0.0f);
    EXPECT_EQ(one[1], 7.0f);
}

TEST(MathSpline, BlendOfACurveWithItselfKeepsItsShape) {
    const float x[] = {0.0f, 0.5f, 1.0f};
    const float y[] = {0.0f, 0.5f, 1.0f};
    float y2[3];
    Math::spline(x, y, 3, 1e30f, 1e30f, y2);
    float xo[4], yo[4], y2o[4];
    float xmin, xmax, ymin, ymax;
    Math::blendSplines(x, y, y2, 0.0f, 100.0f, 0.0f, 10.0f, 3, x, y, y2, 0.0f, 100.0f, 0.0f, 10.0f, 3, 0.3f,
                       xo, yo, y2o, xmin, xmax, ymin, ymax, 4);
    const float expectX[] = {0.0f, 0.25f, 0.5f, 0.75f};
    // Four samples lie at k / 4, so the end of the range is not sampled. The last one, at 0.75,
    // has the actual value 7.5, which becomes the new maximum. The stored values are divided by
    // it: 2.5 / 7.5 = 1 / 3 for the second sample.
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(xo[k], expectX[k]);
        EXPECT_NEAR(yo[k], static_cast<float>(k) / 3.0f, 1e-5f);
    }
    EXPECT_FLOAT_EQ(ymin, 0.0f);
    EXPECT_NEAR(ymax, 7.5f, 1e-5f);
    EXPECT_FLOAT_EQ(xmin, 0.0f);
    EXPECT_FLOAT_EQ(xmax, 100.0f);
    EXPECT_EQ(y2o[0], 0.0f);
    EXPECT_EQ(y2o[3], 0.0f);
}

TEST(MathSpline, FullWeightTakesTheSecondCurveInTheFirstsUnits) {
    const float x[] = {0.0f, 0.5f, 1.0f};
    const float y[] = {0.0f, 0.5f, 1.0f};
    const float xb[] = {0.0f, 0.25f, 1.0f};
    const float yb[] = {0.0f, 0.25f, 1.0f};
    float y2[3], y2b[3];
    Math::spline(x, y, 3, 1e30f, 1e30f, y2);
    Math::spline(xb, yb, 3, 1e30f, 1e30f, y2b);
    float xo[5], yo[5], y2o[5];
    float xmin, xmax, ymin, ymax;
    // A weight of 1 takes everything from the second curve, its x range of 20 to 30 included.
    Math::blendSplines(x, y, y2, 0.0f, 10.0f, 0.0f, 10.0f, 3, xb, yb, y2b, 20.0f, 30.0f, 0.0f, 20.0f, 3, 1.0f,
                       xo, yo, y2o, xmin, xmax, ymin, ymax, 5);
    EXPECT_FLOAT_EQ(xmin, 20.0f);
    EXPECT_FLOAT_EQ(xmax, 30.0f);
    EXPECT_FLOAT_EQ(ymin, 0.0f);
    // B is y = 20 x; the last sample sits at 4/5.
    EXPECT_NEAR(ymax, 16.0f, 1e-4f);
    // Sample 2 of 5 is at 0.4, where the second curve is 20 * 0.4 = 8. Divided by the maximum of
    // 16 that gives 0.5.
    EXPECT_NEAR(yo[2], 0.5f, 1e-5f);
}

TEST(MathSpline, FlatBlendDividesByItsMaximum) {
    const float x[] = {0.0f, 1.0f};
    const float y[] = {1.0f, 1.0f};
    const float y2[] = {0.0f, 0.0f};
    float xo[3], yo[3], y2o[3];
    float xmin, xmax, ymin, ymax;
    // Both curves are 4 throughout, so the blend's range has no width. Scaling by it would divide
    // by zero, and the stored value is 4 / 4 = 1 instead.
    Math::blendSplines(x, y, y2, 0.0f, 1.0f, 0.0f, 4.0f, 2, x, y, y2, 0.0f, 1.0f, 0.0f, 4.0f, 2, 0.5f, xo, yo,
                       y2o, xmin, xmax, ymin, ymax, 3);
    EXPECT_FLOAT_EQ(ymin, 4.0f);
    EXPECT_FLOAT_EQ(ymax, 4.0f);
    EXPECT_FLOAT_EQ(yo[1], 1.0f);
}

TEST(MathSpline, DeformAddsALineInActualUnits) {
    const float x[] = {0.0f, 0.5f, 1.0f};
    const float y[] = {0.1f, 0.5f, 0.9f};
    const float y2[] = {0.0f, 0.0f, 0.0f};
    float xo[3], yo[3], y2o[3];
    float xmin, xmax, ymin, ymax;
    // The added line runs from 1 at the first knot to 3 at the last. The first knot is 10 + 0.1 *
    // 10 = 11 and becomes 12, stored as 0.2. The output range stays 10 to 20, so a stored value
    // may pass 1: the last knot goes from 19 to 22, or 1.2.
    ASSERT_TRUE(Math::deformSpline(x, y, y2, 1.0f, 2.0f, 10.0f, 20.0f, 3, 1.0f, 3.0f, xo, yo, y2o, xmin, xmax,
                                   ymin, ymax, 3));
    EXPECT_FLOAT_EQ(yo[0], 0.2f);
    EXPECT_FLOAT_EQ(yo[1], 0.7f);
    EXPECT_FLOAT_EQ(yo[2], 1.2f);
    EXPECT_FLOAT_EQ(xo[1], 0.5f);
    EXPECT_EQ(xmin, 1.0f);
    EXPECT_EQ(ymax, 20.0f);
    // An output too small for the knots is refused untouched.
    float small[2] = {-1.0f, -1.0f};
    EXPECT_FALSE(Math::deformSpline(x, y, y2, 1.0f, 2.0f, 10.0f, 20.0f, 3, 1.0f, 3.0f, small, small, small,
                                    xmin, xmax, ymin, ymax, 2));
    EXPECT_EQ(small[0], -1.0f);
}

TEST(MathSpline, InvertNeedsStrictlyMonotonicValues) {
    float xo[4], yo[4], y2o[4];
    float xmin, xmax, ymin, ymax;
    const float x[] = {0.0f, 0.5f, 1.0f};
    const float bad[] = {0.0f, 0.5f, 0.4f};
    const float y2[] = {0.0f, 0.0f, 0.0f};
    // The values rise and then fall, so one value could belong to two places and no inverse
    // exists. Two equal neighbours, as in the next case, are refused for the same reason.
    EXPECT_FALSE(Math::invertSpline(x, bad, y2, 0, 1, 0, 1, 3, xo, yo, y2o, xmin, xmax, ymin, ymax, 4));
    const float flat[] = {0.2f, 0.2f, 0.4f};
    EXPECT_FALSE(Math::invertSpline(x, flat, y2, 0, 1, 0, 1, 3, xo, yo, y2o, xmin, xmax, ymin, ymax, 4));

    const float up[] = {0.0f, 0.2f, 1.0f};
    // This curve can be inverted, but the output has room for two knots and three are needed.
    EXPECT_FALSE(Math::invertSpline(x, up, y2, 0, 1, 0, 1, 3, xo, yo, y2o, xmin, xmax, ymin, ymax, 2));
    // Places and values trade roles, and so do their ranges: the old y range of 30 to 40 becomes
    // the x range, and 1 to 2 becomes the y range.
    ASSERT_TRUE(Math::invertSpline(x, up, y2, 1, 2, 30, 40, 3, xo, yo, y2o, xmin, xmax, ymin, ymax, 3));
    EXPECT_EQ(xo[1], 0.2f);
    EXPECT_EQ(yo[1], 0.5f);
    EXPECT_EQ(xmin, 30.0f);
    EXPECT_EQ(xmax, 40.0f);
    EXPECT_EQ(ymin, 1.0f);
    EXPECT_EQ(ymax, 2.0f);

    const float down[] = {1.0f, 0.6f, 0.1f};
    // A falling curve is written out back to front, so that the new places still rise: 0.1, 0.6,
    // 1.0, paired with 1.0, 0.5, 0.0.
    ASSERT_TRUE(Math::invertSpline(x, down, y2, 0, 1, 0, 1, 3, xo, yo, y2o, xmin, xmax, ymin, ymax, 3));
    EXPECT_EQ(xo[0], 0.1f);
    EXPECT_EQ(yo[0], 1.0f);
    EXPECT_EQ(xo[2], 1.0f);
    EXPECT_EQ(yo[2], 0.0f);

    const float twoDown[] = {0.9f, 0.3f};
    // With a count of 2 the first two places, 0 and 0.5, are used, which is why the lowest value
    // maps to 0.5 and not to 1.
    ASSERT_TRUE(Math::invertSpline(x, twoDown, y2, 0, 1, 0, 1, 2, xo, yo, y2o, xmin, xmax, ymin, ymax, 2));
    EXPECT_EQ(xo[0], 0.3f);
    EXPECT_EQ(yo[0], 0.5f);
    // A single knot has no neighbour to break the order, so it is accepted and copied across.
    ASSERT_TRUE(Math::invertSpline(x, twoDown, y2, 0, 1, 0, 1, 1, xo, yo, y2o, xmin, xmax, ymin, ymax, 1));
    EXPECT_EQ(xo[0], 0.9f);
    EXPECT_EQ(y2o[0], 0.0f);
}

// Holds one control point in the x and y of each row. The ends are fixed at (0, 0) and (1, 1), so
// the two inner points alone shape the curve.
bMatrix4 Curve(float x1, float y1, float x2, float y2) {
    bMatrix4 m;
    m.v0 = bVector4(0, 0, 0, 0);
    m.v1 = bVector4(x1, y1, 0, 0);
    m.v2 = bVector4(x2, y2, 0, 0);
    m.v3 = bVector4(1, 1, 0, 0);
    return m;
}

TEST(SplineMapTest, StraightCurveMapsXToItself) {
    SplineMap map;
    ASSERT_TRUE(map.Update(Curve(1.0f / 3.0f, 1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f)));
    EXPECT_NEAR(map.GetMapValue(0.3f), 0.3f, 1e-5f);
    EXPECT_NEAR(map.GetMapValue(0.9f), 0.9f, 1e-5f);
    // Backwards after a lookup further on.
    EXPECT_NEAR(map.GetMapValue(0.1f), 0.1f, 1e-5f);
    // Lookups beyond either end are held at the end values, 0 and 1.
    EXPECT_EQ(map.GetMapValue(-1.0f), 0.0f);
    EXPECT_EQ(map.GetMapValue(2.0f), 1.0f);
}

TEST(SplineMapTest, SmallChangesKeepTheMap) {
    SplineMap map;
    ASSERT_TRUE(map.Update(Curve(0.2f, 0.6f, 0.8f, 0.9f)));
    const float before = map.mMap[20].y;
    // A move of 0.005 is too small to rebuild, while the 0.02 further down is enough. The stored
    // curve also stays at 0.2, so changes are measured from the curve last built and small steps
    // can add up to a rebuild.
    EXPECT_FALSE(map.Update(Curve(0.205f, 0.6f, 0.8f, 0.9f)));
    EXPECT_EQ(map.mMap[20].y, before);
    EXPECT_EQ(map.mCurve.v1.x, 0.2f);
    EXPECT_TRUE(map.Update(Curve(0.22f, 0.6f, 0.8f, 0.9f)));
    EXPECT_EQ(map.mCurve.v1.x, 0.22f);
}

TEST(Cubic, HermiteCoefficients) {
    tCubic1D c;
    c.Val = 2.0f;
    c.dVal = 1.0f;
    c.ValDesired = 5.0f;
    c.dValDesired = -1.0f;
    c.MakeCoeffs();
    // Coefficients run from the cubic term down. The first is 2 * 2 + 1 - 2 * 5 - 1 = -6, the
    // second is 3 * (5 - 2) - 2 * 1 + 1 = 8, and the last two are the starting rate and value.
    EXPECT_FLOAT_EQ(c.Coeff[0], -6.0f);
    EXPECT_FLOAT_EQ(c.Coeff[1], 8.0f);
    EXPECT_FLOAT_EQ(c.Coeff[2], 1.0f);
    EXPECT_FLOAT_EQ(c.Coeff[3], 2.0f);
    EXPECT_FLOAT_EQ(c.GetVal(1.0f), 5.0f);
    EXPECT_FLOAT_EQ(c.GetdVal(1.0f), -1.0f);
    EXPECT_FLOAT_EQ(c.GetddVal(0.0f), 16.0f);
    // The coefficients work on a time from 0 to 1. Rates in seconds are divided by the duration, 1
    // / 2 = 0.5, and accelerations by its square, 16 / 4 = 4.
    c.duration = 2.0f;
    EXPECT_FLOAT_EQ(c.GetDerivative(0.0f), 0.5f);
    EXPECT_FLOAT_EQ(c.GetSecondDerivative(0.0f), 4.0f);
}

TEST(Cubic, SeekReachesItsTargetAfterItsDuration) {
    tCubic1D c;
    c.ValDesired = 10.0f;
    c.duration = 1.0f;
    c.state = tCubic1D::STATE_NEW_TARGET;
    for (int i = 0; i < 4; ++i)
        cPoint::SplineSeek(&c, 0.25f, 0.0f, 0.0f);
    // Four quarter steps bring the time to exactly the duration, and the curve still counts as
    // moving. It takes one more step to turn it idle.
    EXPECT_EQ(c.time, 1.0f);
    EXPECT_EQ(c.state, tCubic1D::STATE_MOVING);
    EXPECT_FLOAT_EQ(c.Val, 10.0f);
    cPoint::SplineSeek(&c, 0.25f, 0.0f, 0.0f);
    EXPECT_EQ(c.state, tCubic1D::STATE_IDLE);
    EXPECT_FLOAT_EQ(c.Val, 10.0f);
    // Idle curves stay put.
    c.ValDesired = 20.0f;
    // Writing the target alone does not start a curve. The state must also be set to
    // STATE_NEW_TARGET, or the step is ignored.
    cPoint::SplineSeek(&c, 0.25f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(c.Val, 10.0f);
}

TEST(Cubic, FlaggedCurveRestartsEveryStep) {
    tCubic1D c;
    c.ValDesired = 1.0f;
    c.flags = 1;
    c.state = tCubic1D::STATE_NEW_TARGET;
    // With the flag set, the state goes back to a new target after the step, so the next step
    // starts a fresh curve from the value reached. That is why the time reads 0.5 after both.
    // Halfway from 0 to 1 the value is 3 * 0.25 - 2 * 0.125 = 0.5.
    cPoint::SplineSeek(&c, 0.5f, 0.0f, 0.0f);
    EXPECT_EQ(c.state, tCubic1D::STATE_NEW_TARGET);
    EXPECT_FLOAT_EQ(c.Val, 0.5f);
    EXPECT_FLOAT_EQ(c.time, 0.5f);
    cPoint::SplineSeek(&c, 0.5f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(c.time, 0.5f);
    EXPECT_GT(c.Val, 0.5f);
}

TEST(Cubic, AccelerationLimitFlattensTheStart) {
    tCubic1D c;
    c.ValDesired = 100.0f;
    c.duration = 1.0f;
    c.state = tCubic1D::STATE_NEW_TARGET;
    cPoint::SplineSeek(&c, 0.1f, 0.0f, 50.0f);
    // Unlimited the start would accelerate at 600 per second squared.
    EXPECT_FLOAT_EQ(c.GetSecondDerivative(0.0f), 50.0f);
    // The limit holds at both ends, with the sign turned round where the curve slows down.
    EXPECT_FLOAT_EQ(c.GetSecondDerivative(1.0f), -50.0f);

    tCubic1D d = c;
    d.MakeCoeffs();
    // A limit far above the curve's own acceleration changes nothing, which the false result
    // reports.
    EXPECT_FALSE(d.ClampSecondDerivative(1e6f));
}

TEST(Cubic, RateLimitCapsTheTargetRate) {
    tCubic1D c;
    c.duration = 2.0f;
    c.Coeff[2] = 10.0f; // a stale rate of 10 / 2 per second at the end
    // The limit is per second and dValDesired is per whole curve, so 3 times the duration of 2
    // gives 6. The sign of the rate is kept, as the second case shows.
    c.ClampDerivative(3.0f);
    EXPECT_FLOAT_EQ(c.dValDesired, 6.0f);
    c.Coeff[2] = -10.0f;
    c.ClampDerivative(3.0f);
    EXPECT_FLOAT_EQ(c.dValDesired, -6.0f);
    c.dValDesired = 0.0f;
    // The end rate of 5 per second is within this limit, so dValDesired keeps the zero written
    // above.
    c.ClampDerivative(100.0f);
    EXPECT_FLOAT_EQ(c.dValDesired, 0.0f);
}

TEST(Cubic, TwoDimensionalTargetsRestartOnlyChangedAxes) {
    tCubic2D c;
    c.x.Val = 1.0f;
    c.y.Val = 2.0f;
    // x is already at 1 and stays idle. y has to go from 2 to 3 and is marked as a new target,
    // each axis being a curve with its own state.
    c.SetValDesired(bVector2(1.0f, 3.0f));
    EXPECT_EQ(c.x.state, tCubic1D::STATE_IDLE);
    EXPECT_EQ(c.y.state, tCubic1D::STATE_NEW_TARGET);
    for (int i = 0; i < 5; ++i)
        cPoint::SplineSeek(&c, 0.25f);
    bVector2 v;
    c.GetVal(v);
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, 3.0f);
}

TEST(Cubic, PointUpdateCallsItsFunction) {
    // A local struct cannot hold a free function, so a static member supplies one of the plain
    // type that mUpdateFunc takes.
    struct Probe {
        static void Update(cPoint *p, float dt) { p->mZBias += dt; }
    };
    cPoint p;
    // No function is set yet, so the update leaves the point as it is.
    p.Update(1.0f);
    EXPECT_EQ(p.mZBias, 0.0f);
    p.mUpdateFunc = &Probe::Update;
    p.Update(0.5f);
    EXPECT_EQ(p.mZBias, 0.5f);
}

} // namespace
