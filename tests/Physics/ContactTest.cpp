// The contact tests on box and sphere records and the impulse response.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "Physics/dynamics/DynamicsCollision.hpp"
#include "Physics/dynamics/DynamicsMath.hpp"
#include "Physics/dynamics/Moment.hpp"
#include "BitDigest.hpp"

namespace {

using Dynamics::Xyz;
using Dynamics::Collision::Friction;
using Dynamics::Collision::Geometry;
using Dynamics::Collision::Moment;
using Dynamics::Collision::Plane;

// Both are used as default arguments of Box, so they have to be declared above it.
const UMath::Vector3 kZero(0, 0, 0), kOne(1, 1, 1);

Geometry Box(const UMath::Vector3 &at, const UMath::Vector3 &half = kOne,
             const UMath::Vector3 &delta = kZero) {
    return Geometry(UMath::Matrix4::kIdentity, at, half, Sim::Collision::SHAPE_BOX, delta);
}

// The radius is repeated in all three dimensions, so the record does not depend on which of them
// the constructor keeps.
Geometry Sphere(const UMath::Vector3 &at, float r) {
    return Geometry(UMath::Matrix4::kIdentity, at, UMath::Vector3(r, r, r), Sim::Collision::SHAPE_SPHERE,
                    kZero);
}

// An aggregate, so an empty {} in a table row gives three zeros. The "apart" row uses that where
// no contact is compared.
struct V {
    float x, y, z;
};

TEST(CollisionGeometry, BoxesAndSpheresFromTheirStartingPlaces) {
    struct Case {
        const char *what;
        Geometry a, b;
        bool intoB; // the result goes into b
        bool hit;
        // Points from the other shape towards the one that receives the result, so it changes sign
        // between the first two rows.
        V normal;
        float overlap;
        V point;
        int penetrates;
    } cases[] = {
        {"overlapping by 0.5",
         Box(kZero),
         Box({1.5f, 0, 0}),
         false,
         true,
         {-1, 0, 0},
         -0.5f,
         {0.5f, 0, 0},
         0},
        {"the same into b", Box(kZero), Box({1.5f, 0, 0}), true, true, {1, 0, 0}, -0.5f, {0.5f, 0, 0}, 1},
        {"touching", Box(kZero), Box({2, 0, 0}), false, true, {-1, 0, 0}, 0.0f, {1, 0, 0}, 0},
        {"apart", Box(kZero), Box({2.5f, 0, 0}), false, false, {}, 0, {}, 0},
        // Less deep along x now, but it came down through the top face.
        {"came through the top",
         Box(kZero),
         Box({0.9f, 0.8f, 0}, {0.5f, 0.5f, 0.5f}, {0, -1, 0}),
         false,
         true,
         {0, -1, 0},
         -0.7f,
         {0.9f, 0.3f, 0},
         0},
        {"the same at rest",
         Box(kZero),
         Box({0.9f, 0.8f, 0}, {0.5f, 0.5f, 0.5f}),
         false,
         true,
         {-1, 0, 0},
         -0.6f,
         {0.4f, 0.8f, 0},
         0},
        {"spheres with one centre",
         Sphere({1, 2, 3}, 0.5f),
         Sphere({1, 2, 3}, 2),
         false,
         true,
         {0, -1, 0},
         -0.5f,
         {1, 2.5f, 3},
         1},
        // The point is a's surface point nearest b; a box contact lies on the box.
        {"spheres overlapping",
         Sphere(kZero, 1),
         Sphere({1.5f, 0, 0}, 1),
         false,
         true,
         {-1, 0, 0},
         -0.5f,
         {1, 0, 0},
         1},
        {"sphere on a box face",
         Sphere({0, 1.5f, 0}, 1),
         Box(kZero),
         false,
         true,
         {0, 1, 0},
         -0.5f,
         {0, 1, 0},
         0},
        {"box under a sphere",
         Box(kZero),
         Sphere({0, 1.5f, 0}, 1),
         false,
         true,
         {0, -1, 0},
         -0.5f,
         {0, 1, 0},
         1},
    };
    // The reference is not const because FindIntersection writes the contact into one of the row's
    // own records.
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The result is one of the two inputs, not a third record, and its choice settles which
        // way the normal points.
        Geometry *result = c.intoB ? &c.b : &c.a;
        // An ASSERT leaves the whole test at the first wrong answer, so the contact fields below
        // are not compared after a wrong hit or miss.
        ASSERT_EQ(Geometry::FindIntersection(&c.a, &c.b, result), c.hit);
        if (!c.hit)
            continue;
        EXPECT_NEAR(result->mCollision_normal.x, c.normal.x, 1e-6f);
        EXPECT_NEAR(result->mCollision_normal.y, c.normal.y, 1e-6f);
        EXPECT_NEAR(result->mCollision_normal.z, c.normal.z, 1e-6f);
        EXPECT_NEAR(result->mOverlap, c.overlap, 1e-6f);
        EXPECT_NEAR(result->mCollision_point.x, c.point.x, 1e-6f);
        EXPECT_NEAR(result->mCollision_point.y, c.point.y, 1e-6f);
        EXPECT_NEAR(result->mCollision_point.z, c.point.z, 1e-6f);
        EXPECT_EQ(result->mPenetratesOther, c.penetrates);
    }
}

TEST(CollisionGeometry, UnknownShapesAndSphereRecords) {
    Geometry unknown, box = Box(kZero);
    // A miss still writes to the result: the overlap becomes exactly -100000 and mPenetratesOther
    // 0, as the next two checks require. A large negative overlap therefore does not mean a deep
    // contact; the return value has to be read first.
    EXPECT_FALSE(Geometry::FindIntersection(&box, &unknown, &box));
    EXPECT_EQ(box.mOverlap, -100000.0f);
    EXPECT_EQ(box.mPenetratesOther, 0);
    // The value 7 is cast in to show that the constructor stores SHAPE_UNKNOWN for it rather than
    // keeping the number.
    Geometry odd(UMath::Matrix4::kIdentity, kZero, kOne, static_cast<Sim::Collision::Shape>(7), kZero);
    EXPECT_EQ(odd.GetShape(), Sim::Collision::SHAPE_UNKNOWN);
    EXPECT_FALSE(Geometry::FindIntersection(&odd, &box, &box));

    // The matrix holds nothing but zeros, so the 1 expected in mNormal[0].w cannot have been
    // copied from it.
    UMath::Matrix4 turned = UMath::Matrix4::kZero;
    // The three dimensions differ on purpose: both x and z come back as 2, the largest of 0.5, 2
    // and 1, so a sphere record has one radius on these axes.
    Geometry s(turned, kZero, UMath::Vector3(0.5f, 2, 1), Sim::Collision::SHAPE_SPHERE, kZero);
    EXPECT_EQ(s.mDimension.x, 2.0f);
    EXPECT_EQ(s.mDimension.z, 2.0f);
    EXPECT_EQ(s.mNormal[0].w, 1.0f) << "a sphere ignores the orientation";
}

// The sphere is at (0.8, 0.5) and moved by (0.8, -0.4), so it started at (0, 0.9), only 0.1 from
// the +y face. Now the +x face is 0.2 away and the +y face 0.5. Leaving through +y takes 0.5 plus
// the radius 0.2, which gives the overlap of -0.7; the nearer +x face would have given -0.4.
TEST(CollisionGeometry, ASphereInsideLeavesThroughTheFaceItCameFrom) {
    // At the start it was nearest the +y face; now it is nearer the +x face.
    Geometry s(UMath::Matrix4::kIdentity, {0.8f, 0.5f, 0}, {0.2f, 0.2f, 0.2f}, Sim::Collision::SHAPE_SPHERE,
               {0.8f, -0.4f, 0});
    Geometry b = Box(kZero);
    ASSERT_TRUE(Geometry::FindIntersection(&s, &b, &s));
    EXPECT_NEAR(s.mCollision_normal.y, 1.0f, 1e-6f);
    EXPECT_NEAR(s.mOverlap, -0.7f, 1e-6f);
    // And the box-first form answers the same, into the box.
    Geometry s2 = s, b2 = Box(kZero), b3 = Box(kZero);
    // Each call gets its own box, since both write their answer into it. The two results are then
    // compared for exact equality, so the two argument orders may not differ even by rounding.
    ASSERT_TRUE(Geometry::BoxVsSphere(&b2, &s2, &b2));
    ASSERT_TRUE(Geometry::SphereVsBox(&s2, &b3, &b3));
    EXPECT_EQ(b2.mCollision_normal.y, b3.mCollision_normal.y);
    EXPECT_EQ(b2.mOverlap, b3.mOverlap);
    EXPECT_EQ(b2.mPenetratesOther, 1);
}

// A box whose faces lie exactly parallel to a wall's is pressed 0.1 m into
// the wall's large face, at and away from that face's middle, square and
// turned about the axis they share, half over the wall's edge too: each way
// round and into either record they meet, 0.1 m deep, at a point of both.
TEST(CollisionGeometry, BoxesWithParallelFacesMeetWhereverTheirFacesOverlap) {
    const UMath::Vector3 wallHalf(0.25f, 1.5f, 4.0f), boxHalf(0.5f, 0.4f, 0.6f);
    const float depth = 0.1f;
    // Centre distance at which the faces are pressed together by depth: 0.25 + 0.5 - 0.1 = 0.65.
    const float x = wallHalf.x + boxHalf.x - depth;
    // In each place the overlap along y and z stays larger than the 0.1 along x, so x remains the
    // shallowest axis. The closest case is "half over the top", with 1.5 + 0.4 - 1.7 = 0.2 along
    // y.
    const struct Place {
        const char *what;
        float y, z;
    } places[] = {
        {"at the middle", 0.0f, 0.0f},     {"off along y", 1.0f, 0.0f},
        {"off along z", 0.0f, -3.2f},      {"off along both", -1.05f, 3.3f},
        {"half over the top", 1.7f, 0.5f}, {"half past the end", 0.2f, 4.3f},
    };
    for (const float turn : {0.0f, 0.05f}) {
        // Only the second and third axes are turned, so the x axis stays shared and the large
        // faces stay exactly parallel. The angle of 0.05 leaves the other edges almost, but not
        // quite, parallel.
        UMath::Matrix4 about = UMath::Matrix4::kIdentity;
        about.v1 = UMath::Vector4(0.0f, std::cos(turn), std::sin(turn), 0.0f);
        about.v2 = UMath::Vector4(0.0f, -std::sin(turn), std::cos(turn), 0.0f);
        for (const Place &p : places) {
            const UMath::Vector3 at(x, p.y, p.z);
            const Geometry wall(UMath::Matrix4::kIdentity, kZero, wallHalf, Sim::Collision::SHAPE_BOX, kZero);
            const Geometry box(about, at, boxHalf, Sim::Collision::SHAPE_BOX, kZero);
            for (const bool boxFirst : {true, false}) {
                for (const bool intoFirst : {true, false}) {
                    SCOPED_TRACE(std::string(p.what) + (turn > 0.0f ? ", turned" : "") +
                                 (boxFirst ? ", box first" : ", wall first") +
                                 (intoFirst ? ", into the first" : ", into the second"));
                    // Fresh copies for each round, because the result is written into one of them
                    // and wall and box must stay as built.
                    Geometry a = boxFirst ? box : wall, b = boxFirst ? wall : box;
                    Geometry *result = intoFirst ? &a : &b;
                    ASSERT_TRUE(Geometry::FindIntersection(&a, &b, result));
                    // True when the result goes into the box: into the first record with the box
                    // first, or into the second with the wall first.
                    const bool intoBox = intoFirst == boxFirst;
                    // From the other shape towards the result's.
                    EXPECT_NEAR(result->mCollision_normal.x, intoBox ? 1.0f : -1.0f, 1e-6f);
                    EXPECT_NEAR(result->mCollision_normal.y, 0.0f, 1e-6f);
                    EXPECT_NEAR(result->mCollision_normal.z, 0.0f, 1e-6f);
                    EXPECT_NEAR(result->mOverlap, -depth, 1e-5f);
                    const UVector3 point = Xyz(result->mCollision_point);
                    // The offset from each centre, projected on that shape's own axes, may not
                    // exceed its half size. This works for the turned box too, where comparing
                    // plain coordinates would not.
                    for (const Geometry *g : {&wall, &box})
                        for (int i = 0; i < 3; ++i)
                            EXPECT_LE(std::fabs((point - Xyz(g->mPosition)).Dot(Xyz(g->mNormal[i]))),
                                      (&g->mDimension.x)[i] + 1e-5f)
                                << "the point lies in both, axis " << i;
                }
            }
        }
    }
}

// A 1000 kg body resting 1 m above a contact point straight below it.
Moment Falling(float vy) {
    // The arguments run turn, mass, inertia, centre of gravity, velocity, spin and position, as
    // RandomMoment names them. With the contact straight below the centre, an upward push has no
    // lever arm and so gives no spin.
    return Moment(UMath::Matrix4::kIdentity, 1000.0f, UMath::Vector3(500, 500, 500), kZero,
                  UMath::Vector3(0, vy, 0), kZero, UMath::Vector3(0, 1, 0));
}

// Takes us before uk, while Friction is built with uk first, so Ground(1.0f, 0.5f) makes
// Friction(0.5f, 1.0f). Swapping either order would exchange holding and sliding friction without
// a compile error.
Plane Ground(float us = 0.0f, float uk = 0.0f) {
    Plane p;
    p.point = UVector3(0, 0, 0);
    // The length of 2 must not scale the result: a body falling at 5 still has to report a closing
    // velocity of -5, not -10.
    p.normal = UVector3(0, 2, 0); // any length
    p.friction = Friction(uk, us);
    return p;
}

// React approaches its answer in passes, so 16 of them leave a small remainder: -5.7e-6 instead of
// 0. The tolerance of 1e-6 is tight enough to tell the two apart, so a change in how the passes
// converge fails here.
TEST(ContactResponse, AFallingBodyStopsOrBouncesWithoutSpin) {
    struct Case {
        float elasticity, leaves;
    } cases[] = {{0.0f, -5.7e-6f}, {1.0f, 4.99999f}};
    for (const Case &c : cases) {
        Moment m = Falling(-5.0f);
        m.SetElasticity(c.elasticity);
        ASSERT_TRUE(m.React(Ground(), 16));
        EXPECT_NEAR(m.GetLinearVelocity().y, c.leaves, c.elasticity > 0.0f ? 1e-5f : 1e-6f) << c.elasticity;
        EXPECT_EQ(m.GetAngularVelocity().Magnitude(), 0.0f);
        EXPECT_EQ(m.GetFrictionState(), Friction::Static) << "no sliding to cancel";
        // The closing velocity is the one measured before the impulse. It stays at -5 although the
        // body has by then stopped or bounced.
        EXPECT_NEAR(m.GetClosingVelocity().y, -5.0f, 1e-6f);
        EXPECT_GT(m.GetForce().y, 0.0f);
    }
    // One pass only measures.
    Moment once = Falling(-5.0f);
    // A single pass returns true and records the closing velocity, yet leaves velocity and force
    // alone. ClosingTwoBodyReactionsGiveThePinnedVelocities relies on this to probe a contact.
    ASSERT_TRUE(once.React(Ground(), 1));
    EXPECT_EQ(once.GetLinearVelocity().y, -5.0f);
    EXPECT_EQ(once.GetForce().Magnitude(), 0.0f);
    EXPECT_NEAR(once.GetClosingVelocity().y, -5.0f, 1e-6f);
    // Leaving, or no passes at all, changes nothing.
    Moment leaving = Falling(2.0f), none = Falling(-5.0f);
    // A return of false means that no reaction took place, either because the body moves away
    // along the normal or because there are no passes to run.
    EXPECT_FALSE(leaving.React(Ground(), 16));
    EXPECT_FALSE(none.React(Ground(), 0));
    EXPECT_EQ(none.GetLinearVelocity().y, -5.0f);
}

// The body slides at 2 while falling at 5, so holding it needs a coefficient of about 2 / 5 = 0.4:
// us = 1 is enough and us = 0.1 is not. When it slides, uk = 0.05 takes about 0.05 * 5 = 0.25 from
// the 2 if the fall is just stopped, hence the bound of 1.5.
TEST(ContactResponse, FrictionHoldsOrSlides) {
    struct Case {
        float us, uk;
        Friction::State state;
    } cases[] = {{1.0f, 0.5f, Friction::Static}, {0.1f, 0.05f, Friction::Dynamic}};
    for (const Case &c : cases) {
        Moment m(UMath::Matrix4::kIdentity, 1000.0f, kZero, kZero, UMath::Vector3(2, -5, 0), kZero,
                 UMath::Vector3(0, 1, 0));
        ASSERT_TRUE(m.React(Ground(c.us, c.uk), 16));
        EXPECT_EQ(m.GetFrictionState(), c.state);
        if (c.state == Friction::Static)
            EXPECT_LT(std::fabs(m.GetLinearVelocity().x), 0.01f) << "the slide is cancelled";
        else
            EXPECT_GT(m.GetLinearVelocity().x, 1.5f) << "only a little is taken off";
    }
}

// The threshold of 50 lies between the two momenta: 100 * 0.6 = 60 breaks A free, 100 * 0.4 = 40
// does not.
TEST(ContactResponse, AnImmobileBodyBreaksAwayAboveItsThreshold) {
    // A at rest above, B of 100 kg coming up: the first-pass momentum is -100 * vB.
    struct Case {
        float vB;
        bool breaks;
    } cases[] = {{0.6f, true}, {0.4f, false}};
    for (const Case &c : cases) {
        Moment A(UMath::Matrix4::kIdentity, 100.0f, kOne, kZero, kZero, kZero, UMath::Vector3(0, 1, 0));
        Moment B(UMath::Matrix4::kIdentity, 100.0f, kOne, kZero, UMath::Vector3(0, c.vB, 0), kZero,
                 UMath::Vector3(0, -1, 0));
        A.MakeImmobile(true, 50.0f);
        Plane p = Ground();
        ASSERT_TRUE(A.React(B, p, 32));
        // React itself clears the flag when the threshold is passed, so a caller has to read
        // IsImmobile again afterwards.
        EXPECT_EQ(A.IsImmobile(), !c.breaks) << c.vB;
        if (c.breaks) {
            EXPECT_GT(A.GetLinearVelocity().y, 0.0f) << "it takes its share";
            EXPECT_NEAR(A.GetLinearVelocity().y, B.GetLinearVelocity().y, 0.01f);
        } else {
            // Compared exactly, because a body that holds must not pick up even a rounding error.
            EXPECT_EQ(A.GetLinearVelocity().y, 0.0f);
            EXPECT_NEAR(B.GetLinearVelocity().y, 0.0f, 1e-5f) << "B stops against it";
        }
        // Exact equality: both bodies get the same impulse with opposite signs, also when A holds
        // and does not move.
        EXPECT_EQ(A.GetForce().y, -B.GetForce().y);
    }
    // Two immobile records react as mobile ones.
    Moment A(UMath::Matrix4::kIdentity, 100.0f, kOne, kZero, kZero, kZero, UMath::Vector3(0, 1, 0));
    // The masses are equal and B comes up at 1, so sharing the momentum leaves both at 100 * 1 /
    // 200 = 0.5.
    Moment B(UMath::Matrix4::kIdentity, 100.0f, kOne, kZero, UMath::Vector3(0, 1, 0), kZero,
             UMath::Vector3(0, -1, 0));
    A.MakeImmobile(true, 0.0f);
    B.MakeImmobile(true, 0.0f);
    ASSERT_TRUE(A.React(B, Ground(), 32));
    EXPECT_NEAR(A.GetLinearVelocity().y, 0.5f, 1e-3f);
    EXPECT_NEAR(B.GetLinearVelocity().y, 0.5f, 1e-3f);
}

TEST(ContactResponse, AFixedCentreOfGravityOnlyTurns) {
    // A sits at x = 1 while the contact is at the origin, so a push along y has a lever arm and
    // turns it about z. B is straight below the contact and closes on it.
    Moment A(UMath::Matrix4::kIdentity, 100.0f, kOne, kZero, kZero, kZero, UMath::Vector3(1, 1, 0));
    Moment B(UMath::Matrix4::kIdentity, 100.0f, kOne, kZero, UMath::Vector3(0, 1, 0), kZero,
             UMath::Vector3(0, -1, 0));
    A.SetFixedCG(true);
    ASSERT_TRUE(A.React(B, Ground(), 32));
    EXPECT_EQ(A.GetLinearVelocity().Magnitude(), 0.0f);
    EXPECT_NE(A.GetAngularVelocity().z, 0.0f) << "hit off its centre, it turns";
}

// Random shapes, poses and motions; every test's and every reaction's
// results are pinned, so any change to what they compute shows here.
struct Draw {
    // A fixed seed, so each test that makes its own Draw gets the same sequence whatever other
    // tests ran before. The pinned digests depend on this number.
    uint64_t s = 0x9E3779B97F4A7C15ull;
    float operator()(float lo, float hi) {
        // The unsigned product wraps modulo 2^64 by design; wrapping is well defined for uint64_t
        // and is part of the sequence.
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        // Uses the top 24 bits, which a float holds exactly, and divides by 2^24. For example,
        // 0x800000 is half of the range, so a draw from -1 to 1 gives 0.
        return lo + (hi - lo) * static_cast<float>((s >> 40) & 0xFFFFFF) / 16777216.0f;
    }
    UMath::Vector3 Vec(float lo, float hi) {
        // C++ does not fix the order in which arguments are evaluated, so x and y are drawn before
        // the call and only z inside it. Three draws in the argument list could swap components
        // between compilers and change the digests.
        const float x = (*this)(lo, hi), y = (*this)(lo, hi);
        return UMath::Vector3(x, y, (*this)(lo, hi));
    }
    UMath::Matrix4 Turn() {
        UVector3 axis = Vec(-1, 1);
        axis.Normalize();
        // Half of the rotation angle, as a quaternion takes it, so turns reach 3.2 radians either
        // way, a little past half a turn.
        const float a = (*this)(-1.6f, 1.6f);
        const float s = std::sin(a);
        UMath::Matrix4 m;
        UMath::QuaternionToMatrix4(UMath::Vector4(axis.x * s, axis.y * s, axis.z * s, std::cos(a)), m);
        return m;
    }
};

// The contact is only defined on a hit.
void Add(PhysicsTest::BitDigest &d, const Geometry &g, bool hit) {
    // The overlap is added on a miss as well, since FindIntersection writes it there too.
    d.Float(g.mOverlap);
    if (!hit)
        return;
    d.Vec(g.mCollision_point);
    d.Vec(g.mCollision_normal);
    d.Word(g.mPenetratesOther);
}

// Adding, dropping or reordering a field here changes the pinned digests of all three random
// reaction tests.
void Add(PhysicsTest::BitDigest &d, const Moment &m) {
    d.Vec(m.GetLinearVelocity());
    d.Vec(m.GetAngularVelocity());
    d.Vec(m.GetClosingVelocity());
    d.Vec(m.GetSlidingVelocity());
    d.Vec(m.GetForce());
    d.Vec(m.GetFriction());
    // Packs both values into one word. The immobile flag is worth 4, so they stay distinct as long
    // as the friction states are below 4.
    d.Word(m.GetFrictionState() | (m.IsImmobile() ? 4u : 0u));
}

TEST(CollisionGeometry, RandomPairsGiveThePinnedContacts) {
    Draw r;
    PhysicsTest::BitDigest d;
    int hits = 0;
    for (int i = 0; i < 3000; ++i) {
        // The two cycles of 5 and 3 repeat together every 15 rounds and cover all four pairings;
        // sphere against sphere comes at i % 15 == 14.
        const Sim::Collision::Shape sa =
            i % 5 == 4 ? Sim::Collision::SHAPE_SPHERE : Sim::Collision::SHAPE_BOX;
        const Sim::Collision::Shape sb =
            i % 3 == 2 ? Sim::Collision::SHAPE_SPHERE : Sim::Collision::SHAPE_BOX;
        // Draws in separate declarations, not in the constructor's arguments, so the order of the
        // numbers is fixed. The shape does not affect how many are drawn.
        auto make = [&r](float reach, Sim::Collision::Shape shape) {
            const UMath::Matrix4 turn = r.Turn();
            const UMath::Vector3 at = r.Vec(-reach, reach), half = r.Vec(0.2f, 1.2f),
                                 delta = r.Vec(-0.2f, 0.2f);
            return Geometry(turn, at, half, shape, delta);
        };
        // The first shape stays near the origin and the second ranges up to 1.8 away on each axis,
        // which gives a mix of hits and misses.
        const Geometry a = make(0.3f, sa);
        const Geometry b = make(1.8f, sb);
        Geometry intoA = a, intoB = b;
        const bool hitA = Geometry::FindIntersection(&intoA, &b, &intoA);
        const bool hitB = Geometry::FindIntersection(&a, &intoB, &intoB);
        hits += hitA;
        // Bit 0 is the answer into a and bit 1 the answer into b, so a pair where only one of them
        // hits shows in the digest.
        d.Word(hitA | (hitB ? 2u : 0u));
        Add(d, intoA, hitA);
        Add(d, intoB, hitB);
    }
    // The two bounds make sure that hits and misses are both well represented; a digest over
    // nearly all misses would pin little.
    EXPECT_GT(hits, 600);
    EXPECT_LT(hits, 2400);
    // On a mismatch the message prints the computed digest in hex along with the hit count, which
    // hints at whether the hits themselves changed or only their values.
    EXPECT_EQ(d.h, 0x67010386e5c83a6bull) << std::hex << d.h << std::dec << " with " << hits << " hits";
}

// How deep two boxes overlap along the fifteen separating axes of the
// pair: the smallest overlap, negative when some axis separates them.
float Overlap(const Geometry &a, const Geometry &b) {
    const UVector3 r = Xyz(a.mPosition) - Xyz(b.mPosition);
    float least = 1e9f;
    auto along = [&](UVector3 u) {
        // Two parallel edges have a cross product of about zero, which is no axis. Skipping it
        // avoids dividing by a length near zero; the face axes already cover that case.
        const float l2 = u.Dot(u);
        if (l2 < 1e-6f)
            return;
        u = u * (1.0f / std::sqrt(l2));
        float reach = 0.0f;
        for (int k = 0; k < 3; ++k)
            reach += (&a.mDimension.x)[k] * std::fabs(u.Dot(Xyz(a.mNormal[k]))) +
                     (&b.mDimension.x)[k] * std::fabs(u.Dot(Xyz(b.mNormal[k])));
        // Both shapes' half extents along u, less the centre distance along u. For two
        // unaligned-free boxes of half size 1 set 1.5 apart on x this is 1 + 1 - 1.5 = 0.5.
        least = std::min(least, reach - std::fabs(r.Dot(u)));
    };
    for (int i = 0; i < 3; ++i) {
        along(Xyz(a.mNormal[i]));
        along(Xyz(b.mNormal[i]));
        for (int j = 0; j < 3; ++j)
            along(UVector3(Xyz(a.mNormal[i])).Cross(Xyz(b.mNormal[j])));
    }
    return least;
}

// Boxes the size of cars, one run into the other at random turns, places
// and speeds: every pair that overlaps gives a contact, and moving the
// result's box by its separation makes the overlap smaller.
TEST(CollisionGeometry, OverlappingBoxesAlwaysMeetAndTheirSeparationPartsThem) {
    Draw r;
    const UMath::Vector3 car(0.85f, 0.7f, 1.95f);
    int overlapping = 0;
    for (int i = 0; i < 4000; ++i) {
        // Here the draws do sit in the argument list, so their order may vary between compilers.
        // That is acceptable because this test pins no digest and only checks bounds.
        const Geometry a(r.Turn(), r.Vec(-0.2f, 0.2f), car, Sim::Collision::SHAPE_BOX, r.Vec(-0.6f, 0.6f));
        const Geometry b(r.Turn(), r.Vec(-3.0f, 3.0f), car, Sim::Collision::SHAPE_BOX, r.Vec(-0.6f, 0.6f));
        const float depth = Overlap(a, b);
        // Leaves out pairs that barely touch, where rounding could decide between hit and miss.
        if (depth <= 0.01f)
            continue;
        ++overlapping;
        for (const bool intoA : {true, false}) {
            // Copied again for each direction, as Move shifts the result's box and the second
            // round has to start from the drawn poses.
            Geometry x = a, y = b;
            Geometry *result = intoA ? &x : &y;
            ASSERT_TRUE(Geometry::FindIntersection(&x, &y, result)) << i << ": overlapping by " << depth;
            EXPECT_LE(result->mOverlap, 0.0f) << i;
            // The overlap is zero or negative, so negating it gives a distance along the normal,
            // away from the other box.
            result->Move(Xyz(result->mCollision_normal) * -result->mOverlap);
            // Asks for a smaller overlap, not for none, so a contact axis other than the very
            // shallowest is accepted.
            EXPECT_LT(Overlap(x, y), depth)
                << i << ": overlapping by " << depth << ", moved by " << -result->mOverlap;
        }
    }
    EXPECT_GT(overlapping, 1000);
}

// A body of random turn, mass, inertia, centre of gravity and motion, drawn
// in a fixed order so that the pinned digests stay reproducible.
Moment RandomMoment(Draw &r) {
    const UMath::Matrix4 turn = r.Turn();
    const float mass = r(50.0f, 2000.0f);
    const UMath::Vector3 inertia = r.Vec(10.0f, 500.0f), cg = r.Vec(-0.2f, 0.2f);
    const UMath::Vector3 v = r.Vec(-6, 6), w = r.Vec(-2, 2), at = r.Vec(-1, 1);
    return Moment(turn, mass, inertia, cg, v, w, at);
}

TEST(ContactResponse, RandomReactionsGiveThePinnedVelocities) {
    Draw r;
    PhysicsTest::BitDigest d;
    int reacted = 0;
    for (int i = 0; i < 2000; ++i) {
        Moment A = RandomMoment(r), B = RandomMoment(r);
        Plane p;
        p.point = r.Vec(-1, 1);
        p.normal = r.Vec(-1, 1);
        const float uk = r(0.0f, 0.6f);
        p.friction = Friction(uk, r(0.3f, 1.0f));
        A.SetElasticity(r(0.0f, 1.0f));
        B.SetElasticity(r(0.0f, 1.0f));
        // This is also the round that selects the two-body plane reaction below, so the immobile
        // side is exercised there. Half of these rounds draw a threshold and half use 0; the extra
        // draw shifts the numbers that follow, so the condition is part of the pinned sequence.
        if (i % 4 == 1)
            A.MakeImmobile(true, i % 8 == 1 ? r(10.0f, 3000.0f) : 0.0f);
        if (i % 6 == 5)
            B.SetFixedCG(true);
        Dynamics::Collision::Joint j;
        // Drawn in every round, even when the plane is used, so the choice of reaction does not
        // alter the sequence.
        j.fulcrum = r.Vec(-1, 1);
        const int steps = 1 + i % 32;
        bool ran = false;
        switch (i % 4) {
        case 0:
            ran = A.React(p, steps);
            break;
        case 1:
            ran = A.React(B, p, 32);
            break;
        case 2:
            ran = A.React(B, j, steps);
            break;
        default:
            ran = A.React(j, steps);
            break;
        }
        reacted += ran;
        d.Word(ran);
        // Both bodies are added even when B took no part, so the sequence of digested words has
        // the same shape in each round.
        Add(d, A);
        Add(d, B);
    }
    EXPECT_GT(reacted, 500);
    EXPECT_EQ(d.h, 0xe1ce06d553d49001ull)
        << std::hex << d.h << std::dec << " with " << reacted << " reactions";
}

// Two bodies closing across a plane, most held closed through many passes
// while friction holds, slides, or turns from one to the other; some with an
// immobile side that may break free or a fixed centre of gravity.
TEST(ContactResponse, ClosingTwoBodyReactionsGiveThePinnedVelocities) {
    Draw r;
    PhysicsTest::BitDigest d;
    int closedToTheEnd = 0, sliding = 0;
    for (int i = 0; i < 3000; ++i) {
        Moment A = RandomMoment(r), B = RandomMoment(r);
        Plane p;
        // Every other contact between the bodies, without restitution: the
        // passes end where the contact would still be measured again.
        const bool held = i % 2 == 0;
        // For held contacts the point lies near the midpoint of the two bodies; for the others it
        // lies near the origin, wherever the bodies are.
        p.point = UVector3(r.Vec(-0.2f, 0.2f)) +
                  (held ? (UVector3(A.GetPosition()) + B.GetPosition()) * 0.5f : UVector3());
        p.normal = r.Vec(-1, 1);
        // Every seventh round has no sliding friction, with the sign of the zero alternating
        // between odd and even i, so both zeros go through the reaction.
        const float uk = i % 7 == 3 ? (i % 2 ? -0.0f : 0.0f) : r(0.0f, 0.8f);
        p.friction = Friction(uk, r(0.0f, 1.2f));
        A.SetElasticity(held ? 0.0f : r(0.0f, 1.0f));
        B.SetElasticity(held || i % 3 ? 0.0f : r(0.0f, 1.0f));
        // Together with the next condition this also gives pairs with both sides immobile, for
        // example at i = 22, where 22 % 5 = 2 and 22 % 9 = 4.
        if (i % 5 == 2)
            A.MakeImmobile(true, i % 10 == 2 ? r(10.0f, 3000.0f) : 0.0f);
        if (i % 9 == 4)
            B.MakeImmobile(true, r(0.0f, 2000.0f));
        if (i % 11 == 6)
            A.SetFixedCG(true);
        // Three rounds in four run 32 passes; the multiples of 4 vary the count from 1 to 37.
        const int steps = i % 4 ? 32 : 1 + i % 40;
        // Turned the other way, a plane the bodies leave is one they close on.
        Moment probeA = A, probeB = B;
        // One pass only measures, and it runs on copies, so A and B enter the real reaction with
        // nothing recorded in them.
        if (!probeA.React(probeB, p, 1))
            p.normal = UVector3(p.normal) * -1.0f;
        const bool ran = A.React(B, p, steps);
        // Still closing when the last pass measures: the contact was held throughout.
        Moment afterA = A, afterB = B;
        // The && skips the extra pass unless the contact was held and the reaction ran. It also
        // works on copies, so the A and B added to the digest below are as the real reaction left
        // them.
        closedToTheEnd += held && ran && afterA.React(afterB, p, 1);
        sliding += A.GetFrictionState() == Friction::Dynamic;
        d.Word(ran);
        Add(d, A);
        Add(d, B);
    }
    // Without these two counts the digest could end up pinning mostly contacts that part early or
    // never slide.
    EXPECT_GT(closedToTheEnd, 300);
    EXPECT_GT(sliding, 1000);
    EXPECT_EQ(d.h, 0x1b1ceec396ee40d2ull) << std::hex << d.h << std::dec << " with " << closedToTheEnd
                                          << " closed to the end, " << sliding << " sliding";
}

TEST(ContactResponse, FrictionlessReactionsGiveThePinnedVelocities) {
    Draw r;
    PhysicsTest::BitDigest d;
    int sliding = 0;
    for (int i = 0; i < 600; ++i) {
        Moment A = RandomMoment(r), B = RandomMoment(r);
        Plane p;
        p.point = r.Vec(-1, 1);
        p.normal = r.Vec(-1, 1);
        // No sliding friction; some hold still while others slide freely.
        p.friction = Friction(i % 3 == 2 ? -0.0f : 0.0f, i % 2 ? r(0.3f, 1.0f) : 0.0f);
        A.SetElasticity(r(0.0f, 1.0f));
        // Odd rounds run both bodies with 32 passes. Even rounds run A alone against the plane
        // with 1 to 31 passes, and B is then digested as it was drawn.
        const bool ran = i % 2 ? A.React(B, p, 32) : A.React(p, 1 + i % 32);
        sliding += A.GetFrictionState() == Friction::Dynamic;
        d.Word(ran);
        Add(d, A);
        Add(d, B);
    }
    // Shows that sliding without friction really occurs in these rounds, alongside the contacts
    // that hold.
    EXPECT_GT(sliding, 100);
    EXPECT_EQ(d.h, 0xfd53b04e2a1dcc7aull) << std::hex << d.h << std::dec << " with " << sliding << " sliding";
}

} // namespace
