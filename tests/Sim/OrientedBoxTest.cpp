// Oriented boxes and spheres of the light bodies, and the vehicle set-up's
// matrix and inertia helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "Sim/common/OBB.hpp"
#include "Sim/common/SimUtil.hpp"
#include "UMath/UMath.hpp"

namespace {

// Rows are the box's axes: a turn about x after a turn about y (both in turns).
UMath::Matrix4 Turned(float aboutY, float aboutX) {
    const float pi2 = 6.28318531f;
    const float cy = std::cos(aboutY * pi2), sy = std::sin(aboutY * pi2);
    const float cx = std::cos(aboutX * pi2), sx = std::sin(aboutX * pi2);
    const float y[3][3] = {{cy, 0, -sy}, {0, 1, 0}, {sy, 0, cy}};
    const float x[3][3] = {{1, 0, 0}, {0, cx, sx}, {0, -sx, cx}};
    // The product is x times y, so the x turn mixes rows the y turn has already moved: it goes
    // about the box's own first axis, and row 0 stays as the y turn left it. A quarter turn about
    // y alone gives the rows (0,0,-1), (0,1,0) and (1,0,0).
    float r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = x[i][0] * y[0][j] + x[i][1] * y[1][j] + x[i][2] * y[2][j];
    UMath::Matrix4 m = UMath::Matrix4::kIdentity;
    m.v0 = UMath::Vector4(r[0][0], r[0][1], r[0][2], 0);
    m.v1 = UMath::Vector4(r[1][0], r[1][1], r[1][2], 0);
    m.v2 = UMath::Vector4(r[2][0], r[2][1], r[2][2], 0);
    return m;
}

// hx, hy and hz are half sizes: two boxes of 0.5 meet when their centres are 1.0 apart.
OBB Box(float x, float y, float z, float hx, float hy, float hz,
        const UMath::Matrix4 &m = UMath::Matrix4::kIdentity) {
    OBB b;
    b.Reset(m, UMath::Vector3(x, y, z), UMath::Vector3(hx, hy, hz));
    return b;
}

OBB Ball(float x, float y, float z, float r) {
    return OBB(UMath::Vector3(x, y, z), r);
}

std::string V3(const UMath::Vector4 &v) {
    auto f = [](float x) {
        char buf[32];
        // Four significant digits hide rounding noise, so 0.70710678 reads 0.7071. Sizes below
        // 1e-6, a negative zero included, print as 0; without that a quarter turn's tiny cosine
        // would break the string comparisons.
        std::snprintf(buf, sizeof(buf), "%.4g", std::fabs(x) < 1e-6f ? 0.0f : x);
        return std::string(buf);
    };
    return "(" + f(v.x) + "," + f(v.y) + "," + f(v.z) + ")";
}

TEST(OrientedBox, OverlapTestsTheSixFaceAxes) {
    struct Case {
        const char *name;
        OBB a, b;
        bool overlap;
    };
    // A centre distance of 1.0 equals 0.5 + 0.5 and counts as overlap; 1.01 does not. The sphere
    // at 0.9 is 0.4 from the face, within its radius of 0.5; at the corner it is 0.4 off on two
    // axes, 0.566 in all, and misses. The askew bars must answer true: trying an edge-edge axis as
    // well would flip that case.
    Case cases[] = {
        {"touching faces", Box(0, 0, 0, 0.5f, 0.5f, 0.5f), Box(1.0f, 0, 0, 0.5f, 0.5f, 0.5f), true},
        {"a little apart", Box(0, 0, 0, 0.5f, 0.5f, 0.5f), Box(1.01f, 0, 0, 0.5f, 0.5f, 0.5f), false},
        {"apart along z", Box(0, 0, 0, 0.5f, 0.5f, 0.5f), Box(0, 0.2f, -1.2f, 0.5f, 0.5f, 0.5f), false},
        {"one inside the other", Box(0, 0, 0, 2, 2, 2), Box(0.5f, 0.5f, 0, 0.1f, 0.1f, 0.1f), true},
        // A turned box whose corner stops 0.093 short of the other's face.
        {"turned, apart on a face axis", Box(0, 0, 0, 0.5f, 0.5f, 0.5f),
         Box(1.3f, 0, 0, 0.5f, 0.5f, 0.5f, Turned(0.125f, 0)), false},
        // Two bars crossed askew: every face axis sees them overlap, and only
        // the cross product of their long edges parts them (by 0.09).
        {"apart only on an edge-edge axis", Box(0, 0, 0, 1, 0.2f, 0.2f),
         Box(-0.7f, 0, 0.85f, 1, 0.2f, 0.2f, Turned(-0.09375f, -0.125f)), true},
        {"sphere touching a box", Box(0, 0, 0, 0.5f, 0.5f, 0.5f), Ball(0.9f, 0, 0, 0.5f), true},
        {"sphere off a box's corner", Box(0, 0, 0, 0.5f, 0.5f, 0.5f), Ball(0.9f, 0.9f, 0, 0.5f), false},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.CheckOBBOverlap(&c.b), c.overlap);
        EXPECT_EQ(c.b.CheckOBBOverlap(&c.a), c.overlap);
    }
    // The box test fills no contact; the contact test does.
    OBB a = Box(0, 0, 0, 1, 0.2f, 0.2f), b = Box(-0.7f, 0, 0.85f, 1, 0.2f, 0.2f, Turned(-0.09375f, -0.125f));
    ASSERT_TRUE(a.CheckOBBOverlap(&b));
    // Depths are negative for overlap, and -100000 is what a freshly set box holds, so finding it
    // here shows that the plain test wrote no contact.
    EXPECT_EQ(a.GetPenetrationDepth(), -100000.0f);
    EXPECT_TRUE(a.CheckOBBOverlapAndFindIntersection(&b));
    EXPECT_LT(a.GetPenetrationDepth(), 0.0f);
    EXPECT_GT(a.GetPenetrationDepth(), -100000.0f);
}

// The overlap test and the contact test try the same six face axes with the
// same arithmetic: over boxes from touching to apart they agree on every pair.
TEST(OrientedBox, OverlapAgreesWithTheContactTestOnEveryPair) {
    uint64_t state = 12345;
    auto next = [&state] {
        // The generator relies on unsigned overflow wrapping. It keeps the top 24 bits because a
        // float holds 24 bits exactly: divided by 2^24 they give values from 0 up to, but not
        // including, 1.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<float>((state >> 40) & 0xFFFFFF) / 16777216.0f;
    };
    int overlapping = 0;
    for (int i = 0; i < 20000; ++i) {
        OBB a = Box(0, 0, 0, 0.2f + next(), 0.2f + next(), 0.2f + next(), Turned(next(), next() - 0.5f));
        // Quantised distances make exact touches among the pairs.
        const float d = std::round((0.5f + 2.5f * next()) * 64.0f) / 64.0f;
        // Along x the distance runs from 0.5 to 3.0 in steps of 1/64, along y from 0 to 1 in steps
        // of 0.25. When i is a multiple of 3 the second box is left unturned.
        OBB b = Box(d, 0.25f * std::round(next() * 4), 0, 0.2f + next(), 0.25f, 0.2f + next(),
                    i % 3 ? Turned(next(), next() - 0.5f) : UMath::Matrix4::kIdentity);
        const bool overlap = a.CheckOBBOverlap(&b);
        // The contact goes into a copy, so a is unchanged for the reversed test below.
        OBB result = a;
        ASSERT_EQ(OBB::BoxVsBox(&a, &b, &result), overlap) << i;
        ASSERT_EQ(b.CheckOBBOverlap(&a), overlap) << i;
        overlapping += overlap;
    }
    // Between a fifth and four fifths of the pairs must overlap; ranges that left nearly all of
    // them apart, or nearly all overlapping, would make the agreement prove little.
    EXPECT_GT(overlapping, 4000);
    EXPECT_LT(overlapping, 16000);
}

TEST(OrientedBox, BoxContactIsTheAxisOfLeastPenetration) {
    struct Case {
        const char *name;
        float bx, by, bz;
        const char *normalFromA, *normalFromB, *point;
        float depth;
    };
    // For x the centres are 0.9 apart against a reach of 1.0, so the depth is 0.9 - 1.0 = -0.1.
    // The point is b's centre moved back 0.5 along the normal, 0.9 - 0.5 = 0.4, with b's own
    // values on the other axes.
    const Case cases[] = {
        {"x", 0.9f, 0.3f, 0, "(1,0,0)", "(-1,0,0)", "(0.4,0.3,0)", -0.1f},
        {"y", 0.3f, -0.85f, 0.2f, "(0,-1,0)", "(0,1,0)", "(0.3,-0.35,0.2)", -0.15f},
        // Equal on z and y: z comes first in a box's axis order.
        {"z before y", 0, 0.8f, 0.8f, "(0,0,1)", "(0,0,-1)", "(0,0.8,0.3)", -0.2f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OBB a = Box(0, 0, 0, 0.5f, 0.5f, 0.5f), b = Box(c.bx, c.by, c.bz, 0.5f, 0.5f, 0.5f);
        ASSERT_TRUE(OBB::BoxVsBox(&a, &b, &a));
        EXPECT_NEAR(a.GetPenetrationDepth(), c.depth, 1e-6f);
        EXPECT_EQ(V3(a.GetCollisionNormal()), c.normalFromA);
        EXPECT_EQ(V3(a.GetCollisionPoint()), c.point);
        ASSERT_TRUE(b.CheckOBBOverlapAndFindIntersection(&a));
        EXPECT_NEAR(b.GetPenetrationDepth(), c.depth, 1e-6f);
        EXPECT_EQ(V3(b.GetCollisionNormal()), c.normalFromB);
    }
    OBB a = Box(0, 0, 0, 0.5f, 0.5f, 0.5f), far = Box(0, 1.2f, 0, 0.5f, 0.5f, 0.5f);
    EXPECT_FALSE(OBB::BoxVsBox(&a, &far, &a));
}

TEST(OrientedBox, SphereContacts) {
    struct Case {
        const char *name;
        OBB sphere, other;
        bool hit;
        const char *normalFromSphere, *point;
        float depth;
        // False for the pair with one centre, where no direction between the centres exists to be
        // reversed.
        bool turnsRound = true;
    };
    // The normal points from the sphere to the other object, and the depth is the gap less the
    // radius: beside the edge the centre is 0.3 off on two axes, 0.4243 away, giving -0.0757.
    // Spheres whose distance equals the sum of their radii, 2 = 1 + 1, do not hit, unlike boxes
    // with touching faces.
    Case cases[] = {
        // Centre inside: out through the nearest face (y: 0.5 to go, x: 0.9, z: 2.1).
        {"centre inside a box", Ball(0.3f, 0.2f, 0.1f, 0.2f), Box(0, 0, 0, 1, 0.5f, 2), true, "(0,-1,0)",
         "(0.3,0.5,0.1)", -0.5f},
        {"centre inside, below", Ball(0.3f, -0.2f, 0.1f, 0.2f), Box(0, 0, 0, 1, 0.5f, 2), true, "(0,1,0)",
         "(0.3,-0.5,0.1)", -0.5f},
        {"beside an edge", Ball(0.8f, 0.8f, 0, 0.5f), Box(0, 0, 0, 0.5f, 0.5f, 0.5f), true,
         "(-0.7071,-0.7071,0)", "(0.5,0.5,0)", 0.4242641f - 0.5f},
        {"past an edge", Ball(0.9f, 0.9f, 0, 0.5f), Box(0, 0, 0, 0.5f, 0.5f, 0.5f), false, "", "", 0},
        {"past a face", Ball(0, 0, 1.5f, 0.5f), Box(0, 0, 0, 0.5f, 0.5f, 0.5f), false, "", "", 0},
        {"two spheres", Ball(0, 0, 0, 1), Ball(1.5f, 0, 0, 1), true, "(1,0,0)", "(1,0,0)", -0.5f},
        // At one centre each sees (0, 1, 0), the first of a pair's fixed answer.
        {"one centre", Ball(2, 3, 4, 1), Ball(2, 3, 4, 0.5f), true, "(0,1,0)", "(2,4,4)", -1.0f, false},
        {"two spheres apart", Ball(0, 0, 0, 1), Ball(2, 0, 0, 1), false, "", "", 0},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.sphere.GetShape(), OBB::SPHERE);
        ASSERT_EQ(c.sphere.CheckOBBOverlapAndFindIntersection(&c.other), c.hit);
        if (!c.hit)
            continue;
        EXPECT_EQ(V3(c.sphere.GetCollisionNormal()), c.normalFromSphere);
        EXPECT_EQ(V3(c.sphere.GetCollisionPoint()), c.point);
        EXPECT_NEAR(c.sphere.GetPenetrationDepth(), c.depth, 1e-6f);
        // Seen from the other object the normal turns round.
        ASSERT_TRUE(c.other.CheckOBBOverlapAndFindIntersection(&c.sphere));
        if (!c.turnsRound)
            continue;
        const UMath::Vector4 &n = c.sphere.GetCollisionNormal();
        EXPECT_EQ(V3(c.other.GetCollisionNormal()), V3(UMath::Vector4(-n.x, -n.y, -n.z, 0)));
    }
    OBB a = Ball(0, 0, 0, 1), b = Ball(0, 0, 0, 1);
    // With one centre the fixed normal belongs to the first argument; written into the second
    // sphere it comes out reversed.
    ASSERT_TRUE(OBB::SphereVsSphere(&a, &b, &b));
    EXPECT_EQ(V3(b.GetCollisionNormal()), "(0,-1,0)");
    ASSERT_TRUE(OBB::SphereVsSphere(&a, &b, &a));
    EXPECT_EQ(V3(a.GetCollisionNormal()), "(0,1,0)");
}

TEST(OrientedBox, SphereFormAndReaders) {
    OBB s(UMath::Vector3(1, 2, 3), 0.75f);
    EXPECT_EQ(s.GetShape(), OBB::SPHERE);
    EXPECT_EQ(s.GetDimension()[0], 0.75f);
    EXPECT_EQ(V3(s.GetPosition()), "(1,2,3)");
    OBB *heap = new OBB;
    heap->Reset(Turned(0.25f, 0), UMath::Vector3(0, 0, 0), UMath::Vector3(1, 2, 3));
    EXPECT_EQ(heap->GetShape(), OBB::BOX);
    UMath::Matrix4 m;
    heap->GetOrientation(m);
    EXPECT_EQ(V3(m.v0), "(0,0,-1)");
    // extent holds each axis scaled by its half size: the quarter turn makes the third axis
    // (1,0,0), here times 3.
    EXPECT_EQ(V3(heap->extent[2]), "(3,0,0)");
    EXPECT_EQ(heap->GetPenetrationDepth(), -100000.0f);
    delete heap;
}

float Dot(const UMath::Vector4 &a, const UMath::Vector4 &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

TEST(SimUtil, GenerateMatrixRowsAreSideUpForward) {
    // With no up given, y is up, and the side row is up x forward: (0,1,0) x (1,0,0) = (0,0,-1).
    UMath::Matrix4 m = Util_GenerateMatrix(UMath::Vector3(1, 0, 0), nullptr);
    EXPECT_EQ(V3(m.v0), "(0,0,-1)");
    EXPECT_EQ(V3(m.v1), "(0,1,0)");
    EXPECT_EQ(V3(m.v2), "(1,0,0)");
    EXPECT_EQ(V3(m.v3), "(0,0,0)");
    EXPECT_EQ(m.v3.w, 1.0f);
    m = Util_GenerateMatrix(UMath::Vector3(0, 0, 5), nullptr);
    EXPECT_EQ(V3(m.v0), "(1,0,0)");
    EXPECT_EQ(V3(m.v1), "(0,1,0)");
    EXPECT_EQ(V3(m.v2), "(0,0,1)");
    UMath::Vector3 up(1, 0, 0);
    m = Util_GenerateMatrix(UMath::Vector3(0, 0, 1), &up);
    EXPECT_EQ(V3(m.v0), "(0,-1,0)");
    EXPECT_EQ(V3(m.v1), "(1,0,0)");
}

TEST(SimUtil, GenerateMatrixOfDegenerateInputsIsOrthonormal) {
    const UMath::Vector3 x(1, 0, 0), zero(0, 0, 0), down(0, -3, 0);
    struct Case {
        const char *name;
        UMath::Vector3 forward;
        const UMath::Vector3 *up;
        const char *third;
    };
    // The square of 1e-30 is 1e-60, which a float rounds to 0, so that forward is treated like the
    // zero vector and becomes (0,0,1). Where forward lies along the up, forward is kept and the up
    // row gives way; which side and up are chosen then is not pinned, just that the rows are
    // orthonormal.
    const Case cases[] = {
        {"zero forward", UMath::Vector3(0, 0, 0), nullptr, "(0,0,1)"},
        {"forward along the up", UMath::Vector3(0, 4, 0), nullptr, "(0,1,0)"},
        {"forward against the up", UMath::Vector3(0, -0.5f, 0), nullptr, "(0,-1,0)"},
        {"forward along a given up", UMath::Vector3(-2, 0, 0), &x, "(-1,0,0)"},
        {"up against the forward", UMath::Vector3(0, 3, 0), &down, "(0,1,0)"},
        {"zero up", UMath::Vector3(0, 0, 1), &zero, "(0,0,1)"},
        {"forward too small to normalise", UMath::Vector3(1e-30f, 0, 0), nullptr, "(0,0,1)"},
        {"forward almost along the up", UMath::Vector3(1e-21f, 1, 0), nullptr, "(0,1,0)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const UMath::Matrix4 m = Util_GenerateMatrix(c.forward, c.up);
        const UMath::Vector4 *rows[3] = {&m.v0, &m.v1, &m.v2};
        for (int i = 0; i < 3; ++i) {
            // Dividing by a zero length would show here as infinity or NaN.
            ASSERT_TRUE(std::isfinite(rows[i]->x) && std::isfinite(rows[i]->y) && std::isfinite(rows[i]->z));
            EXPECT_NEAR(Dot(*rows[i], *rows[i]), 1.0f, 1e-6f);
            for (int j = i + 1; j < 3; ++j)
                EXPECT_NEAR(Dot(*rows[i], *rows[j]), 0.0f, 1e-6f);
        }
        // Right-handed, as the identity is: side x up = forward.
        const UMath::Vector4 &s = m.v0, &u = m.v1;
        // A mirrored matrix would pass the length and right-angle checks above as well; the cross
        // product tells it apart.
        UMath::Vector4 cross(s.y * u.z - s.z * u.y, s.z * u.x - s.x * u.z, s.x * u.y - s.y * u.x, 0);
        EXPECT_EQ(V3(cross), V3(m.v2));
        EXPECT_EQ(V3(m.v2), c.third);
    }
}

TEST(SimUtil, CarTensorIsASolidBox) {
    // The sizes are half sizes, so each term is a third of the mass times the sum of the other two
    // squared: x = 400 * (0.49 + 4.84) = 2132, y = 400 * (1 + 4.84) = 2336, z = 400 * (1 + 0.49) =
    // 596.
    const UMath::Vector3 t = Util_GenerateCarTensor(1200, 1, 0.7f, 2.2f, UMath::Vector3(1, 1, 1));
    EXPECT_NEAR(t.x, 2132.0f, 0.01f);
    EXPECT_NEAR(t.y, 2336.0f, 0.01f);
    EXPECT_NEAR(t.z, 596.0f, 0.01f);
    // The last argument scales the result by component: half of 2132, twice 2336, and exactly
    // zero.
    const UMath::Vector3 s = Util_GenerateCarTensor(1200, 1, 0.7f, 2.2f, UMath::Vector3(0.5f, 2, 0));
    EXPECT_NEAR(s.x, 1066.0f, 0.01f);
    EXPECT_NEAR(s.y, 4672.0f, 0.02f);
    EXPECT_EQ(s.z, 0.0f);
}

} // namespace
