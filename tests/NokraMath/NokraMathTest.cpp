/*
 * Checks the conversion, trigonometry, random, colour, vector and matrix helpers against
 * hand-worked values, with the trigonometry also compared with the standard library. Angles are in
 * units of 65536 to a full turn, so 16384 is a quarter turn. Matrices hold rows and multiply row
 * vectors, which puts a translation in v3. Translation and RotZ90 build inputs that the matrix
 * tests share.
 */
#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Conversion cuts toward zero, clamps to the int32_t range and turns NaN into 0. The unsigned form
// returns the bits of the signed result, so 3.0e9f, which would fit in a uint32_t, still gives
// 0x7FFFFFFF, and -1.9f becomes -1 and then 0xFFFFFFFF.
TEST(bFloatToInt, TruncatesSaturatesAndSharesTheSignedConversion) {
    struct Case {
        float f;
        int32_t i;
        uint32_t u;
    } cases[] = {
        {1.9f, 1, 1u},
        {-1.9f, -1, 0xFFFFFFFFu},
        {0.0f, 0, 0u},
        {3.0e9f, INT32_MAX, 0x7FFFFFFFu},
        {-3.0e9f, INT32_MIN, 0x80000000u},
        {2147483648.0f, INT32_MAX, 0x7FFFFFFFu},
        {std::numeric_limits<float>::infinity(), INT32_MAX, 0x7FFFFFFFu},
        {-std::numeric_limits<float>::infinity(), INT32_MIN, 0x80000000u},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0u},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(bFloatToInt(c.f), c.i) << c.f;
        EXPECT_EQ(bFloatToUInt(c.f), c.u) << c.f;
    }
    static_assert(bFloatToInt(-2.5f) == -2);
    EXPECT_EQ(bFloatToInt(-1.0e20), INT32_MIN);
}

// Pins single rows, so a shifted table fails here. Row 16 holds 5461, a twelfth of a turn, which
// ArcSine expects for 0.5.
TEST(bMathTables, KnownRows) {
    struct Row {
        int index;
        int angle;
        float slope;
    } rows[] = {{0, 0, 0.1592f}, {1, 326, 0.1593f}, {16, 5461, 0.1848f}, {191, 16146, 7.0938f}};
    for (const Row &r : rows) {
        EXPECT_EQ(bASinTable[r.index].Angle, r.angle) << r.index;
        EXPECT_FLOAT_EQ(bASinTable[r.index].Slope, r.slope) << r.index;
    }
    EXPECT_EQ(bFastATanTable[0], 0);
    EXPECT_EQ(bFastATanTable[256], 8192);
    EXPECT_EQ(bFastATanTable[257], 8192);
    // The two tables step differently: entry 32 of the low one is the arctangent of 1.0, while
    // entry 128 of the high one answers for 32.0, as FixedPointArcTangent shows.
    EXPECT_EQ(bFixATanTableHigh[1], 2555);
    EXPECT_EQ(bFixATanTableHigh[128], 16058);
    EXPECT_EQ(bFixATanTableLow[32], 8192);
}

TEST(bMath, SineAndCosine) {
    struct Case {
        bAngle a;
        float sin;
        float cos;
    } cases[] = {{0, 0.0f, 1.0f},
                 {16384, 1.0f, 0.0f},
                 {32768, 0.0f, -1.0f},
                 {49152, -1.0f, 0.0f},
                 {8192, 0.70710677f, 0.70710677f}};
    // The ninth-order series ends 3.5e-6 above 1 at a quarter turn.
    for (const Case &c : cases) {
        EXPECT_NEAR(bSin(c.a), c.sin, 4e-6f) << c.a;
        EXPECT_NEAR(bCos(c.a), c.cos, 4e-6f) << c.a;
        float s, co;
        bSinCos(&s, &co, c.a);
        EXPECT_NEAR(s, c.sin, 4e-6f) << c.a;
        EXPECT_NEAR(co, c.cos, 4e-6f) << c.a;
    }
    // Results are not clamped to 1, so a caller that needs a value within [-1, 1] has to allow for
    // this.
    EXPECT_GT(bSin(static_cast<bAngle>(16384)), 1.000003f);
    // The float overload takes radians and must match the bAngle one exactly; -pi/2 wraps to 65536
    // - 16384 = 49152.
    EXPECT_EQ(bSin(1.5707964f), bSin(static_cast<bAngle>(16384)));
    EXPECT_EQ(bSin(-1.5707964f), bSin(static_cast<bAngle>(49152)));
    for (int a = 0; a < 65536; a += 97) {
        EXPECT_NEAR(bSin(static_cast<bAngle>(a)), std::sin(a * 2.0 * M_PI / 65536.0), 2e-4) << a;
    }
}

// An input of 2.0 clamps to a quarter turn, and negative results wrap: -0.5 gives 65536 - 5461 =
// 60075.
TEST(bMath, ArcSine) {
    struct Case {
        float s;
        int angle;
    } cases[] = {{1.0f, 16384}, {-1.0f, 49152}, {0.5f, 5461},
                 {0.0f, 0},     {2.0f, 16384},  {-0.5f, 65536 - 5461}};
    for (const Case &c : cases) {
        EXPECT_EQ(bASin(c.s), c.angle) << c.s;
    }
    // Every x below 1, the rows near 1 included, stays near the true arcsine.
    for (float x : {0.1f, 0.7f, 0.9f, 0.999f, 0.99976f, 0.9999f, 0.99999994f}) {
        double want = std::asin(static_cast<double>(x)) * 65536.0 / (2.0 * M_PI);
        EXPECT_NEAR(bASin(x), want, 4.0) << x;
    }
}

// Arguments come as x then y, the reverse of std::atan2, and the result covers the full turn: (-1,
// -1) gives 40960, or 225 degrees. The origin is defined as 0.
TEST(bMath, ArcTangent) {
    struct Case {
        float x, y;
        int angle;
    } cases[] = {{1, 0, 0},    {0, 1, 16384}, {-1, 0, 32768},  {0, -1, 49152},
                 {1, 1, 8192}, {0, 0, 0},     {-1, -1, 40960}, {1, -1, 57344}};
    for (const Case &c : cases) {
        EXPECT_EQ(bATan(c.x, c.y), c.angle) << c.x << "," << c.y;
    }
    EXPECT_NEAR(bATan(1.0f, 0.5f), std::atan(0.5) * 65536.0 / (2.0 * M_PI), 2.0);
}

// Values are 16.16 fixed point, so 0x10000 is 1.0. The one-argument form returns a signed angle
// just short of a quarter turn at most; the two-argument form covers the full turn.
TEST(bMath, FixedPointArcTangent) {
    EXPECT_EQ(bFixATan(0), 0);
    EXPECT_EQ(bFixATan(0x10000), 8192);
    EXPECT_EQ(bFixATan(-0x10000), -8192);
    // The table ends are exact entries and read nothing beyond the tables.
    EXPECT_EQ(bFixATan(0x40000), bFixATanTableLow[128]);
    EXPECT_EQ(bFixATan(0x200000), 16058);
    EXPECT_EQ(bFixATan(0x7FFFFFFF), 16383);
    EXPECT_EQ(bFixATan(static_cast<int>(0x80000000u)), -16383);
    // bDiv(1, 1) is one unit below 1.0.
    EXPECT_EQ(bFixATan(1, 1), 8191);
    EXPECT_EQ(bFixATan(0, 5), 16384);
    EXPECT_EQ(bFixATan(-5, 0), 32768);
}

TEST(bMath, FixedPointDivideAndModulo) {
    // Quotients are 16.16 and can come out slightly low: 1/2 is exactly 32768 but gives 32766. A
    // zero divisor saturates by the sign of a, and 0/0 is 0.
    struct Div {
        int a, b, q;
    } divs[] = {{1, 2, 32766}, {5, 0, 0x7FFFFFFF}, {0, 0, 0}, {-5, 0, static_cast<int>(0x80000000u)}};
    for (const Div &d : divs) {
        EXPECT_EQ(bDiv(d.a, d.b), d.q) << d.a << "/" << d.b;
    }
    // The remainder is expected non-negative: % gives -1 for -6 and 5, and adding 5 makes 4, while
    // an exact multiple must stay 0. INT32_MIN with -1 is listed because that % overflows in C++.
    struct Mod {
        int a, m, r;
    } mods[] = {{-5, 5, 0}, {-6, 5, 4}, {7, -5, 2}, {-1, 5, 4}, {7, 0, 0}, {INT32_MIN, -1, 0}};
    for (const Mod &m : mods) {
        EXPECT_EQ(bSignedMod(m.a, m.m), m.r) << m.a << " mod " << m.m;
    }
    EXPECT_FLOAT_EQ(bFMod(-1.0f, 4.0f), 3.0f);
    EXPECT_FLOAT_EQ(bFMod(5.0f, -4.0f), 1.0f);
}

TEST(bMath, RandomStreams) {
    uint32_t a, b;
    bSetRandomSeed(42, &a);
    bSetRandomSeed(42, &b);
    for (int i = 0; i < 20; ++i) {
        int x = bRandom(1000, &a);
        EXPECT_EQ(x, bRandom(1000, &b));
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 1000);
    }
    uint32_t s = 0x12345678;
    EXPECT_EQ(bRandom(0, &s), 0);
    EXPECT_EQ(s, 0x12345678u);
    // One step by hand: t = s ^ 0x1D872B41, u = t ^ (t >> 5), s' = (t >> 5) ^ (u << 27).
    uint32_t t = 0x12345678u ^ 0x1D872B41u;
    uint32_t expect = (t >> 5) ^ ((t ^ (t >> 5)) << 27);
    // The draw uses the state before the step: 0x12345678 is 305419896, so the result is 6. Then t
    // = 0x0FB37D39, t >> 5 = 0x007D9BE9 and u << 27 = 0x80000000 make the new state 0x807D9BE9.
    EXPECT_EQ(bRandom(10, &s), static_cast<int>(0x12345678u % 10u));
    EXPECT_EQ(s, expect);
    float f = bRandom(2.0f, &s);
    EXPECT_GE(f, 0.0f);
    EXPECT_LE(f, 2.0f);
}

TEST(bMath, Colour) {
    float r = -1, g = -1, b = -1;
    HSV2RGB(0.0f, 0.0f, 0.5f, &r, &g, &b);
    EXPECT_FLOAT_EQ(r, 0.5f);
    EXPECT_FLOAT_EQ(g, 0.5f);
    EXPECT_FLOAT_EQ(b, 0.5f);
    float h, s, v;
    RGB2HSV(0.0f, 0.0f, 1.0f, &h, &s, &v);
    EXPECT_FLOAT_EQ(h, 4.0f / 6.0f);
    EXPECT_FLOAT_EQ(s, 1.0f);
    EXPECT_FLOAT_EQ(v, 1.0f);
    RGB2HSV(1.0f, 0.0f, 0.5f, &h, &s, &v);
    HSV2RGB(h, s, v, &r, &g, &b);
    EXPECT_NEAR(r, 1.0f, 1e-6f);
    EXPECT_NEAR(g, 0.0f, 1e-6f);
    EXPECT_NEAR(b, 0.5f, 1e-6f);
    // A hue of exactly 1.0 lies past the last of the six sectors and leaves r unwritten, so hues
    // passed in need to be below 1.
    r = 7.0f;
    HSV2RGB(1.0f, 1.0f, 1.0f, &r, &g, &b);
    EXPECT_EQ(r, 7.0f);
}

TEST(bVector, BoxesLinesAndPolygons) {
    bVector3 min0(0, 0, 0), max0(1, 1, 1), min1(1, 0, 0), max1(2, 1, 1), min2(0.5f, 0.5f, 0.5f),
        max2(3, 3, 3);
    EXPECT_FALSE(bBoundingBoxOverlapping(&min0, &max0, &min1, &max1));
    EXPECT_TRUE(bBoundingBoxOverlapping(&min0, &max0, &min2, &max2));
    bVector3 p(1.05f, 0.5f, 0.5f);
    EXPECT_FALSE(bBoundingBoxIsInside(&min0, &max0, &p, 0.0f));
    EXPECT_TRUE(bBoundingBoxIsInside(&min0, &max0, &p, 0.1f));

    bVector3 lo, hi;
    // The box starts inside out, so the first point expanded into it sets both corners, here
    // widened by the radius of 1.
    bInitializeBoundingBox(&lo, &hi);
    EXPECT_EQ(lo.x, FLT_MAX);
    EXPECT_EQ(hi.z, -FLT_MAX);
    bVector3 q(1, 2, 3);
    bExpandBoundingBox(&lo, &hi, &q, 1.0f);
    EXPECT_EQ(lo.x, 0.0f);
    EXPECT_EQ(hi.z, 4.0f);

    bVector2 zero(0, 0), n;
    bNormalize(&n, &zero);
    EXPECT_EQ(n.x, 1.0f);
    EXPECT_EQ(n.y, 0.0f);

    bVector2 a(0, 0), b(10, 0);
    // The 2D form measures to the segment, not the endless line: (-3, 4) is nearest to a, at
    // sqrt(9 + 16) = 5.
    struct Dist {
        bVector2 p;
        float d;
    } dists[] = {{{5, 3}, 3.0f}, {{-3, 4}, 5.0f}, {{13, -4}, 5.0f}, {{5, -2}, 2.0f}};
    for (const Dist &d : dists) {
        EXPECT_FLOAT_EQ(bDistToLine(&d.p, &a, &b), d.d);
    }
    // The 3D form measures to the endless line: lp lies far past lb at z = 100, yet the distance
    // is sqrt(9 + 16) = 5.
    bVector3 la(0, 0, 0), lb(0, 0, 1), lp(3, 4, 100);
    EXPECT_FLOAT_EQ(bDistToLine(&lp, &la, &lb), 5.0f);

    bVector2 square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    bVector2 in(2, 2), out(5, 2);
    EXPECT_TRUE(bIsPointInPoly(&in, square, 4));
    EXPECT_FALSE(bIsPointInPoly(&out, square, 4));
    EXPECT_FALSE(bIsPointInPoly(&in, square, 0));
}

// The offset sits in the last row, so it is added in proportion to a vector's w; zero offsets give
// the identity.
bMatrix4 Translation(float x, float y, float z) {
    return {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(x, y, z, 1)};
}

bMatrix4 RotZ90() {
    return {bVector4(0, 1, 0, 0), bVector4(-1, 0, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
}

TEST(bMatrix, MulMatrixStoresBTimesA) {
    bMatrix4 rot = RotZ90();
    bMatrix4 move = Translation(5, 0, 0);
    bMatrix4 out;
    // b (the rotation) first, then a (the translation).
    bMulMatrix(&out, &move, &rot);
    // The point (1, 0, 0) turns to (0, 1, 0) and then moves to (5, 1, 0). The opposite order would
    // move it to (6, 0, 0) and end at (0, 6, 0).
    bVector3 p(1, 0, 0), r;
    bMulMatrix(&r, &out, &p);
    EXPECT_FLOAT_EQ(r.x, 5.0f);
    EXPECT_FLOAT_EQ(r.y, 1.0f);
    // Product rows: row 3 of b * a is the translation.
    EXPECT_FLOAT_EQ(out.v3.x, 5.0f);
    EXPECT_FLOAT_EQ(out.v0.y, 1.0f);
    // In place.
    bMulMatrix(&rot, &move, &rot);
    EXPECT_EQ(std::memcmp(&rot, &out, sizeof(out)), 0);

    bVector4 v(1, 2, 3, 1), o;
    bMulMatrix(&o, &move, &v);
    EXPECT_FLOAT_EQ(o.x, 6.0f);
    EXPECT_FLOAT_EQ(o.w, 1.0f);

    // A direction turns with the rotation and ignores the translation.
    bVector3 d(1, 0, 2), turned;
    bRotateVector(&turned, &out, &d);
    EXPECT_FLOAT_EQ(turned.x, 0.0f);
    EXPECT_FLOAT_EQ(turned.y, 1.0f);
    EXPECT_FLOAT_EQ(turned.z, 2.0f);
}

TEST(bMatrix, InversesAndTranspose) {
    bMatrix4 rot = RotZ90(), move = Translation(1, 2, 3), m, inv, id;
    bMulMatrix(&m, &move, &rot);
    bInvertMatrix(&inv, &m);
    bMulMatrix(&id, &inv, &m);
    // Views id as 16 consecutive floats, where indices 0, 5, 10 and 15 are the diagonal. The
    // pointer stays valid when id is refilled below.
    const float *e = &id.v0.x;
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(e[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-6f) << i;
    }
    bMatrix4 g = {bVector4(2, 0, 0, 1), bVector4(0, 3, 0, 0), bVector4(0, 0, 4, 0), bVector4(1, 0, 0, 1)};
    EXPECT_FLOAT_EQ(fDeterminant(&g), 12.0f);
    fInvertMatrix(&inv, &g);
    bMulMatrix(&id, &g, &inv);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(e[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-6f) << i;
    }
    bMatrix4 t;
    bTransposeMatrix(&t, &g);
    EXPECT_EQ(t.v3.x, 1.0f);
    EXPECT_EQ(t.v0.w, 1.0f);
}

TEST(bMatrix, BezierBasisAndQuaternion) {
    bMatrix4 id = Translation(0, 0, 0), out;
    bezier_basis(&out, &id);
    EXPECT_EQ(out.v0.x, -1.0f);
    EXPECT_EQ(out.v1.y, -6.0f);
    EXPECT_EQ(out.v3.x, 1.0f);
    bMatrix4 m = {bVector4(1, 2, 3, 4), bVector4(5, 6, 7, 8), bVector4(9, 10, 11, 12),
                  bVector4(13, 14, 15, 16)};
    bezier_basis(&out, &m);
    EXPECT_EQ(out.v3.x, 1.0f);
    // Row 0 of the basis is (-1, 3, -3, 1); against the x column 1, 5, 9, 13 that sums to 0.
    EXPECT_EQ(out.v0.x, -1.0f + 15.0f - 27.0f + 13.0f);

    // In a half turn the rotation part has trace -1, so w is 0 and the other components cannot be
    // found by dividing by it. The sign is pinned too, although q and -q describe the same
    // rotation.
    struct Case {
        bMatrix4 m;
        bQuaternion q;
    } cases[] = {
        {Translation(0, 0, 0), {0, 0, 0, 1}},
        {RotZ90(), {0, 0, 0.70710677f, 0.70710677f}},
        // Half turn about X: trace -1, x the largest axis.
        {{bVector4(1, 0, 0, 0), bVector4(0, -1, 0, 0), bVector4(0, 0, -1, 0), bVector4(0, 0, 0, 1)},
         {1, 0, 0, 0}},
        // Half turn about Z: z chosen only because m22 exceeds m00 and m11.
        {{bVector4(-1, 0, 0, 0), bVector4(0, -1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)},
         {0, 0, 1, 0}},
    };
    for (const Case &c : cases) {
        bQuaternion q;
        bMatrixToQuaternion(&q, &c.m);
        EXPECT_NEAR(q.x, c.q.x, 1e-6f);
        EXPECT_NEAR(q.y, c.q.y, 1e-6f);
        EXPECT_NEAR(q.z, c.q.z, 1e-6f);
        EXPECT_NEAR(q.w, c.q.w, 1e-6f);
    }
}

} // namespace
