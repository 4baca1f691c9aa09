/*
 * Checks the camera maths against the standard library or values worked out by hand. Angles are
 * 16-bit, with 65536 units to a full turn, so kTurn converts radians to units and AngleDiff
 * compares results across the wrap. Tolerances are given in those units for the inverse functions
 * and as plain floats elsewhere.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ICE/runtime/common/ICEMath.hpp"

namespace {

constexpr double kTurn = 65536.0 / (2.0 * 3.14159265358979323846);

// Shortest distance between two angles. Adding 98304, one and a half turns, keeps the fmod
// argument positive, and taking off half a turn centres the result: 65530 against -2 gives 163836,
// then 32764, then -4, so 4.
int AngleDiff(uint16_t a, double want) {
    const double d = std::fmod(static_cast<double>(a) - want + 98304.0, 65536.0) - 32768.0;
    return static_cast<int>(std::fabs(d));
}

TEST(ICEMath, StringHashStartsFromAllOnes) {
    EXPECT_EQ(ICE::StringHash(""), 0xFFFFFFFFu);
    // All ones acts as -1 in 32-bit arithmetic, so "A" gives -1 * 33 + 65 = 32, which is 0x20.
    EXPECT_EQ(ICE::StringHash("A"), 0x20u);
    EXPECT_EQ(ICE::StringHash("AB"), 0x20u * 33u + 66u);
}

TEST(ICEMath, FStopsAreThirdStops) {
    EXPECT_EQ(ICE::ConvertApertureNumberToFStop(0), 1.0f);
    EXPECT_EQ(ICE::ConvertApertureNumberToFStop(37), 64.0f);
    EXPECT_EQ(ICE::ConvertApertureNumberToFStop(36), 64.0f);
    // Three steps multiply the stop by the square root of 2, so step 36 reaches 64; numbers
    // outside the range stay at the ends.
    EXPECT_NEAR(ICE::ConvertApertureNumberToFStop(3), std::sqrt(2.0f), 1e-5f);
    EXPECT_EQ(ICE::ConvertApertureNumberToFStop(-4), 1.0f);
}

TEST(ICEMath, ArcSineWithinOneTableStep) {
    for (int i = -1000; i <= 1000; ++i) {
        const float x = static_cast<float>(i) / 1000.0f;
        SCOPED_TRACE(x);
        EXPECT_LE(AngleDiff(ICE::ASin(x), std::asin(static_cast<double>(x)) * kTurn), 16);
    }
    // Input beyond 1 is held at a quarter turn, and minus a quarter turn wraps to 0xC000.
    EXPECT_EQ(ICE::ASin(1.5f), 0x4000);
    EXPECT_EQ(ICE::ASin(-1.0f), 0xC000);
}

TEST(ICEMath, ArcTangentWithinOneTableStep) {
    for (int i = 0; i < 720; ++i) {
        const double a = i * 3.14159265358979323846 / 360.0;
        // Half-degree steps cover the whole circle, and a radius of 3 shows that the length does
        // not matter. ATan takes x first, unlike std::atan2.
        const float x = static_cast<float>(std::cos(a) * 3.0), y = static_cast<float>(std::sin(a) * 3.0);
        SCOPED_TRACE(i);
        EXPECT_LE(
            AngleDiff(ICE::ATan(x, y), std::atan2(static_cast<double>(y), static_cast<double>(x)) * kTurn),
            41);
    }
    EXPECT_EQ(ICE::ATan(0, 0), 0);
    EXPECT_EQ(ICE::ATan(2, 2), 0x2000);
    EXPECT_EQ(ICE::ATan(-2, -2), 0xA000);
}

TEST(ICEMath, SineSeriesAroundTheCircle) {
    for (int a = 0; a < 65536; a += 97) {
        float s, c;
        ICE::SinCos(static_cast<uint16_t>(a), &s, &c);
        EXPECT_NEAR(s, std::sin(a / kTurn), 2e-5);
        EXPECT_NEAR(c, std::cos(a / kTurn), 2e-5);
    }
}

TEST(ICEMath, LensLengthGivesAnEvenFieldOfView) {
    const uint16_t wide = ICE::ConvertLensLengthToFovAngle(10.0f);
    const uint16_t tele = ICE::ConvertLensLengthToFovAngle(500.0f);
    EXPECT_EQ(wide & 1, 0);
    EXPECT_GT(wide, tele);
    // 31.92 mm film: a 27.64 mm lens sees 60 degrees.
    EXPECT_NEAR(ICE::ConvertLensLengthToFovAngle(27.645f), 65536 / 6, 48);
}

TEST(ICEMath, InverseOfARigidMatrix) {
    ICE::Matrix4 m;
    ICE::IdentityMatrix(&m);
    // Source and destination are the same matrix, so the rotations must work in place. The
    // translation is set afterwards so that they do not turn it.
    ICE::RotateZ(&m, &m, 0x1234);
    ICE::RotateX(&m, &m, 0x0777);
    m.v3 = {3, -4, 5, 1};
    ICE::Matrix4 inv, prod;
    ICE::InvertTransformationMatrix(&inv, &m);
    ICE::MulMatrix(&prod, &inv, &m);
    // Walks the sixteen floats in a row; the diagonal sits at 0, 5, 10 and 15, the multiples of 5.
    const float *p = &prod.v0.x;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(p[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f) << i;
}

TEST(ICEMath, HsvPrimaries) {
    float r = -1, g = -1, b = -1;
    ICE::HSV2RGB(0.0f, 1.0f, 1.0f, &r, &g, &b);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 0.0f);
    ICE::HSV2RGB(0.5f, 1.0f, 1.0f, &r, &g, &b);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(b, 1.0f);
    // The result takes a non-negative value where % would give -1, and a divisor of 0 gives 0.
    EXPECT_EQ(ICE::SignedMod(-1, 30), 29);
    EXPECT_EQ(ICE::SignedMod(5, 0), 0);
}

// At 0.5 the value is still strictly between its ends; by 1.1 it rests exactly on the target and
// the state has dropped to 0.
TEST(ICEMath, HermiteFollowerReachesItsTarget) {
    ICE::Cubic1D f;
    f.mVal = 0.0f;
    f.mValDesired = 2.0f;
    f.mState = 2;
    f.Update(0.5f);
    EXPECT_GT(f.mVal, 0.0f);
    EXPECT_LT(f.mVal, 2.0f);
    f.Update(0.6f);
    EXPECT_EQ(f.mVal, 2.0f);
    EXPECT_EQ(f.mState, 0);
}

} // namespace
