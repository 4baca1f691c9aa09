// The renderer's vector-unit maths: the routines' algebra and the sine's
// polynomial to the bit.

#include "Lumivex/eMathE.hpp"

#include "Nokra/bMath.hpp"
#include "Nokra/bPtr32.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// Arguments run in memory order, row by row. Vectors multiply from the left, so a translation sits
// in the last four.
bMatrix4 M(float a, float b, float c, float d, float e, float f, float g, float h, float i, float j, float k,
           float l, float m, float n, float o, float p) {
    return bMatrix4{bVector4(a, b, c, d), bVector4(e, f, g, h), bVector4(i, j, k, l), bVector4(m, n, o, p)};
}

// Views the matrix as 16 floats in a row, which relies on the four vectors lying back to back
// without padding.
const float *Elements(const bMatrix4 &m) {
    return &m.v0.x;
}

// An eps of 0 asks for equal values, as the rotation tests do, though it does not tell -0 from 0.
void ExpectNear(const bMatrix4 &a, const bMatrix4 &b, float eps) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(Elements(a)[i], Elements(b)[i], eps) << "element " << i;
}

// Row i of a * b, summed in double: the reference the products are held to.
bMatrix4 Product(const bMatrix4 &a, const bMatrix4 &b) {
    bMatrix4 r;
    float *out = &r.v0.x;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += double(Elements(a)[i * 4 + k]) * Elements(b)[k * 4 + j];
            out[i * 4 + j] = static_cast<float>(s);
        }
    return r;
}

// The shared matrices come from eMathInit, so it runs before each test, and tests may use the
// identity without setting it up.
class eMathE : public ::testing::Test {
protected:
    void SetUp() override { eMathInit(); }
};

TEST_F(eMathE, InitBuildsTheIdentityAndZeroMatricesInTheArena) {
    ASSERT_NE(eMathIdentityMatrix, nullptr);
    EXPECT_TRUE(bArenaContains(eMathIdentityMatrix));
    EXPECT_TRUE(bArenaContains(eMathZeroMatrix));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(eMathIdentityMatrix) % 16, 0u);
    for (int i = 0; i < 16; ++i) {
        // Indices 0, 5, 10 and 15 are the diagonal.
        EXPECT_EQ(Elements(*eMathIdentityMatrix)[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
        EXPECT_EQ(Elements(*eMathZeroMatrix)[i], 0.0f) << i;
    }
    EXPECT_EQ(eUnitVector4.w, 1.0f);
    EXPECT_EQ(eUnitVector4.x, 0.0f);
}

TEST_F(eMathE, ProductsMayWriteOverEitherInput) {
    const bMatrix4 a = M(1, 2, 3, 4, 5, 6, 7, 8, -1, 0.5f, 2, 0, 3, -2, 1, 1);
    const bMatrix4 b = M(0.5f, 0, 1, 0, 2, 1, 0, 0, 0, -1, 3, 1, 4, 2, 0, 1);
    const bMatrix4 expected = Product(a, b);
    bMatrix4 r = a;
    // The output is also the first input. A routine that stored a row before it had finished
    // reading the inputs would fail here or in the second case, where every output row still needs
    // all of b.
    eMulMatrix(&r, &r, &b);
    ExpectNear(r, expected, 1e-5f);
    r = b;
    eMulMatrix(&r, &a, &r);
    ExpectNear(r, expected, 1e-5f);
    // A applied first: a point through a * b is a point through a, then b.
    bVector4 p(1, 2, 3, 1), viaA, viaAB, direct;
    eMulVector(&viaA, &a, &p);
    eMulVector(&viaAB, &b, &viaA);
    eMulVector(&direct, &expected, &p);
    EXPECT_NEAR(viaAB.x, direct.x, 1e-4f);
    EXPECT_NEAR(viaAB.w, direct.w, 1e-4f);
}

TEST_F(eMathE, PointProductStoresAllFourLanes) {
    // The point is taken as (1, 2, 3, 1), so x is 1 * 1 + 10 = 11, and the fourth lane is 1 * 0.5
    // + 1 * 2 = 2.5.
    bMatrix4 m = M(1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 2);
    bVector3 v(1, 2, 3), r;
    // A marker that the product cannot yield, to show that the fourth lane is written too.
    r.pad = -7.0f;
    eMulVector(&r, &m, &v);
    EXPECT_EQ(r.x, 11.0f);
    EXPECT_EQ(r.y, 22.0f);
    EXPECT_EQ(r.z, 33.0f);
    EXPECT_EQ(r.pad, 2.5f); // w of (1, 2, 3, 1) * m
}

TEST_F(eMathE, PerspectiveDividesByTheTransformedW) {
    bMatrix4 m = *eMathIdentityMatrix;
    m.v3.w = 2.0f;
    // The point is taken with w = 1, so the transformed w is 2 and x is 4 / 2 = 2. The result
    // keeps the undivided w, not 1.
    bVector4 v(4, 6, 8, 99), r; // w of the input is not used
    eRotTransPers(&r, &m, &v);
    EXPECT_EQ(r.x, 2.0f);
    EXPECT_EQ(r.y, 3.0f);
    EXPECT_EQ(r.z, 4.0f);
    EXPECT_EQ(r.w, 2.0f);
}

// Each axis has two bits, the positive side first: 1 and 2 for x, 4 and 8 for y, 16 and 32 for z.
// A coordinate equal to w counts as inside, and several sides add up, as (3, 3, -3) gives 1 + 4 +
// 32.
TEST_F(eMathE, ClipFlagsNameTheSidesOutsideW) {
    struct Case {
        bVector4 p;
        int flags;
    } cases[] = {
        {bVector4(0, 0, 0, 1), 0},   {bVector4(2, 0, 0, 1), 1},  {bVector4(-2, 0, 0, 1), 2},
        {bVector4(0, 2, 0, 1), 4},   {bVector4(0, -2, 0, 1), 8}, {bVector4(0, 0, 2, 1), 16},
        {bVector4(0, 0, -2, 1), 32}, {bVector4(1, -1, 1, 1), 0}, {bVector4(3, 3, -3, 1), 1 | 4 | 32},
    };
    for (const Case &c : cases)
        EXPECT_EQ(eGetClipFlags(&c.p, eMathIdentityMatrix), c.flags) << c.p.x << " " << c.p.y << " " << c.p.z;
    // A negative w counts by its size.
    bMatrix4 flip = *eMathIdentityMatrix;
    flip.v3.w = -4.0f;
    // The transformed w is -4. Measured by its size, 3 lies within 4 and sets no flag.
    bVector4 inside(3, 0, 0, 1);
    EXPECT_EQ(eGetClipFlags(&inside, &flip), 0);
}

TEST_F(eMathE, SineFollowsThePolynomialToTheBit) {
    struct Case {
        float x;
        uint32_t bits;
    } cases[] = {
        {0.5f, 0x3EF57744}, {1.0f, 0x3F576AA5}, {2.0f, 0x3F68C7B8},  {3.0f, 0x3E1081C9},
        {4.5f, 0xBF7A3F6B}, {7.0f, 0x3F283044}, {-1.0f, 0xBF576AA5}, {100.0f, 0xBF01A1B7},
    };
    // Comparing bit patterns catches a change in the last place, such as one caused by reordering
    // the polynomial's terms.
    for (const Case &c : cases)
        EXPECT_EQ(std::bit_cast<uint32_t>(eSin(c.x)), c.bits) << c.x;
    const float pi = std::bit_cast<float>(0x40490FDBu);
    EXPECT_NEAR(eSin(-pi / 2), -1.0f, 1e-6f);
    // The second constant is the float nearest to two pi. Taking one turn off by hand must give
    // the very same result as the routine's own range reduction.
    EXPECT_EQ(eSin(7.0f), eSin(7.0f - std::bit_cast<float>(0x40C90FDBu)));
}

TEST_F(eMathE, RotationsTurnBySixteenBitAngles) {
    struct Case {
        unsigned short angle;
        uint32_t c, s;
    } cases[] = {{0, 0x3F800000, 0x00000000},
                 {16384, 0xB4800000, 0x3F800000},
                 {5000, 0x3F63252E, 0x3EEC24F3},
                 {40000, 0xBF44E3F5, 0xBF239DAA}};
    // A full turn is 65536, so 16384 is a quarter. Its expected cosine is -2^-22 and not zero,
    // which is why the quarter turn further down is checked with a tolerance.
    for (const Case &k : cases) {
        bMatrix4 m;
        eCreateRotationZ(&m, k.angle);
        float c = std::bit_cast<float>(k.c), s = std::bit_cast<float>(k.s);
        ExpectNear(m, M(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), 0.0f);
        bMatrix4 x, y, z;
        eRotateX(&x, eMathIdentityMatrix, k.angle);
        ExpectNear(x, M(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1), 0.0f);
        // The signs sit the other way round from X and Z: the negative sine is in the first row.
        eRotateY(&y, eMathIdentityMatrix, k.angle);
        ExpectNear(y, M(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1), 0.0f);
        eRotateZ(&z, eMathIdentityMatrix, k.angle);
        ExpectNear(z, m, 0.0f);
    }
    bMatrix4 quarter;
    eCreateRotationZ(&quarter, 16384);
    EXPECT_NEAR(quarter.v0.y, 1.0f, 1e-6f);
    EXPECT_NEAR(quarter.v1.x, -1.0f, 1e-6f);
}

TEST_F(eMathE, AxisRotationUsesTheTableSineAndCosine) {
    bVector3 axis(0, 0, 1);
    bMatrix4 m;
    eCreateAxisRotationMatrix(&m, axis, 12000);
    float c = bCos(bAngle(12000)), s = bSin(bAngle(12000));
    EXPECT_EQ(m.v0.x, c);
    // The sines have the opposite signs from eCreateRotationZ, so the same angle about z turns the
    // other way here. The two are not interchangeable.
    EXPECT_EQ(m.v0.y, -s);
    EXPECT_EQ(m.v1.x, s);
    EXPECT_EQ(m.v2.z, 1.0f);
    EXPECT_EQ(m.v3.w, 1.0f);
    // About x the y axis turns towards z.
    bVector3 x(1, 0, 0);
    eCreateAxisRotationMatrix(&m, x, 16384);
    bVector4 y(0, 1, 0, 0), r;
    eMulVector(&r, &m, &y);
    EXPECT_NEAR(r.y, 0.0f, 1e-6f);
    // Just the size is checked, so this leaves open which way along z the axis ends up.
    EXPECT_NEAR(std::fabs(r.z), 1.0f, 1e-5f);
}

TEST_F(eMathE, LookAtMapsPointsIntoTheEyesFrame) {
    // The target is (3, 0, 4) from the eye, a distance of 5, which gives the z expected below.
    bVector3 eye(1, 2, 3), target(4, 2, 7), up(0, 0, 1);
    bMatrix4 m;
    eCreateLookAtMatrix(&m, eye, target, up);
    // The target lies straight ahead, 5 units along z.
    bVector3 t(target), r;
    eMulVector(&r, &m, &t);
    EXPECT_NEAR(r.x, 0.0f, 1e-5f);
    EXPECT_NEAR(r.y, 0.0f, 1e-5f);
    EXPECT_NEAR(r.z, 5.0f, 1e-5f);
    EXPECT_NEAR(r.pad, 1.0f, 1e-6f);
    bVector3 eyeImage;
    eMulVector(&eyeImage, &m, &eye);
    EXPECT_NEAR(eyeImage.x, 0.0f, 1e-5f);
    EXPECT_NEAR(eyeImage.z, 0.0f, 1e-5f);
    // x = normalise(-up x z), y = normalise(z x x): a point above the eye
    // has a negative y in the eye's frame.
    bVector3 above(1, 2, 4);
    // One unit up from the eye. With the view direction (0.6, 0, 0.8) the frame's y axis is (0.8,
    // 0, -0.6), so y comes out as -0.6.
    eMulVector(&r, &m, &above);
    EXPECT_LT(r.y, 0.0f);
    EXPECT_NEAR(r.x, 0.0f, 1e-5f);
}

TEST_F(eMathE, TranslationsAndInverses) {
    bVector3 v(5, -6, 7);
    bMatrix4 t, r;
    eCreateTranslationMatrix(&t, v);
    ExpectNear(t, M(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, -6, 7, 1), 0.0f);
    bMatrix4 rotation;
    eCreateRotationZ(&rotation, 9000);
    // The offset is applied after the rotation and is not turned by it: the last row becomes (5,
    // -6, 7, 1).
    eTranslate(&r, &rotation, &v);
    ExpectNear(r, Product(rotation, t), 1e-6f);
    // Rotation then translation, inverted: their product is the identity.
    bMatrix4 rigid, inverse, product;
    eRotateX(&rigid, &r, 3000);
    // Replaces the row left from the earlier translation, so the matrix is a pure rotation
    // followed by a known move.
    rigid.v3 = bVector4(3, 4, -5, 1);
    EXPECT_EQ(eInvertTransformationMatrix(&inverse, &rigid), &inverse);
    eMulMatrix(&product, &rigid, &inverse);
    ExpectNear(product, *eMathIdentityMatrix, 1e-5f);
    bMatrix4 turned = rotation;
    // Values in the last row and the w column that the inverse must ignore. It transposes the 3 by
    // 3 part and zeroes the rest, the last corner included, so the result has w = 0 for any point.
    turned.v3 = bVector4(1, 2, 3, 4);
    turned.v0.w = 9;
    EXPECT_EQ(eInvertRotationMatrix(&inverse, &turned), &inverse);
    ExpectNear(inverse,
               M(rotation.v0.x, rotation.v1.x, rotation.v2.x, 0, rotation.v0.y, rotation.v1.y, rotation.v2.y,
                 0, rotation.v0.z, rotation.v1.z, rotation.v2.z, 0, 0, 0, 0, 0),
               0.0f);
}

} // namespace
