// Light bodies: their pool record, the integration of one tick and the
// overlap maps of the pass, with and without the simulation workspace.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Interfaces/Simables/IRigidBody.hpp"
#include "PhysicsObjectSupport.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/behaviors/SimpleRigidBody.hpp"

namespace PhysicsTest {
namespace {

const UCrc32 kSimpleRigidBody("SimpleRigidBody"), kRigidBody("RigidBody");
const UCrc32 kBody = UCrc32(0x8BA55001u); // BEHAVIOR_MECHANIC_RIGIDBODY
constexpr float kDt = 1.0f / 60.0f;

// The map is an array of 64-bit words: the bits above the low six choose the word, and the low six
// choose the bit in it. Bit 70, for example, is word 1, bit 6.
bool Has(const SimCollisionMap &m, unsigned int bit) {
    return (m.fBitMap[bit >> 6] >> (bit & 63u)) & 1u;
}

class LightBodies : public ObjectFixture {
protected:
    // Each Thing still listed is killed before the simulation goes down. A test that kills one
    // itself must also take it out of mThings, or it would be killed a second time here.
    void TearDown() override {
        for (Thing *t : mThings)
            t->Kill();
        mThings.clear();
        ObjectFixture::TearDown();
    }
    SimpleRigidBody *Light(const UMath::Vector3 &pos, float radius, unsigned int flags,
                           SimableType type = SIMABLE_SMACKABLE,
                           const UMath::Vector3 &vel = UMath::Vector3(0, 0, 0), float mass = 10.0f) {
        mThings.push_back(new Thing("unordered", type));
        const UMath::Vector3 zero(0, 0, 0);
        RBSimpleParams params(pos, vel, zero, UMath::Matrix4::kIdentity, radius, mass);
        auto *b =
            static_cast<SimpleRigidBody *>(mThings.back()->LoadBehavior(kBody, kSimpleRigidBody, params));
        // The first argument clears bits and the second sets them, so clearing all of them leaves
        // exactly the flags asked for, whatever the body was built with.
        if (b)
            b->ModifyFlags(~0u, flags);
        return b;
    }
    RigidBody *Full(const UMath::Vector3 &pos) {
        mThings.push_back(new Thing("unordered"));
        const UMath::Vector3 zero(0, 0, 0), moment(1, 1, 1), half(1, 0.5f, 2);
        RBComplexParams params(pos, zero, zero, UMath::Matrix4::kIdentity, 1500.0f, moment, half, true,
                               nullptr, 0);
        return static_cast<RigidBody *>(mThings.back()->LoadBehavior(kBody, kRigidBody, params));
    }
    static const SimCollisionMap &Map(SimpleRigidBody *b) { return *b->GetCollisionMap(); }
    // Light bodies follow the full bodies in the map, so a light body's bit is its slot moved up
    // by kNumRigidBodies, while a full body's bit is its index alone.
    static unsigned int SimpleBit(SimpleRigidBody *b) {
        return SimCollisionMap::kNumRigidBodies + b->GetIndex();
    }

    std::vector<Thing *> mThings;
};

// The offsets pin the record as four rows of 16 bytes. Position opens the second row at 16, radius
// ends the third at 32 + 12 = 44 and mass ends the fourth at 48 + 12 = 60, so a change that shifts
// them fails here.
TEST_F(LightBodies, TheRecordIsFourRowsInOnePool) {
    static_assert(sizeof(SimpleRigidBody::Volatile) == 64);
    SimpleRigidBody *a = Light(UMath::Vector3(1, 2, 3), 0.5f, 0);
    ASSERT_NE(a, nullptr);
    const auto &d = a->GetData();
    const auto *row = reinterpret_cast<const unsigned char *>(&d);
    EXPECT_EQ(reinterpret_cast<const unsigned char *>(&d.position) - row, 16);
    EXPECT_EQ(reinterpret_cast<const unsigned char *>(&d.radius) - row, 44);
    EXPECT_EQ(reinterpret_cast<const unsigned char *>(&d.mass) - row, 60);
    EXPECT_EQ(d.integrate, 1);
    EXPECT_EQ(d.flags, 0);
    EXPECT_EQ(SimpleRigidBody::Get(a->GetIndex()), static_cast<IRigidBody *>(a));
    EXPECT_EQ(SimpleRigidBody::Get(96), nullptr);
}

// Four bodies with the same velocity differ in their flags; the last also spins and has
// integration turned off. They stand 50 apart so that no pair can overlap. One tick at 6 m/s moves
// a body 6 / 60 = 0.1. With friction the speed first drops to 6 x 0.99 = 5.94, which gives 0.099.
TEST_F(LightBodies, FlagsDecideWhatMoves) {
    const UMath::Vector3 v(0, 0, 6);
    SimpleRigidBody *still = Light(UMath::Vector3(0, 0, 0), 0.5f, 0, SIMABLE_SMACKABLE, v);
    SimpleRigidBody *moving =
        Light(UMath::Vector3(50, 0, 0), 0.5f, kSimpleBodyFlag_Moves, SIMABLE_SMACKABLE, v);
    SimpleRigidBody *rubbing = Light(UMath::Vector3(100, 0, 0), 0.5f,
                                     kSimpleBodyFlag_Moves | kSimpleBodyFlag_Friction, SIMABLE_SMACKABLE, v);
    SimpleRigidBody *frozen = Light(
        UMath::Vector3(150, 0, 0), 0.5f,
        kSimpleBodyFlag_Moves | kSimpleBodyFlag_Friction | kSimpleBodyFlag_Rotates, SIMABLE_SMACKABLE, v);
    ASSERT_TRUE(still && moving && rubbing && frozen);
    // The spin is there so that w would leave 1 if the disabled body were still turned.
    frozen->SetAngularVelocity(UMath::Vector3(0, 3, 0));
    frozen->DisableIntegration();
    still->Accelerate(UMath::Vector3(0, 0, 60), kDt);
    EXPECT_EQ(still->GetLinearVelocity().z, 6.0f) << "accelerating needs the moves bit";
    SimpleRigidBody::Update(kDt, nullptr);
    EXPECT_EQ(still->GetPosition().z, 0.0f);
    EXPECT_EQ(moving->GetPosition().z, 6.0f * kDt);
    EXPECT_EQ(rubbing->GetLinearVelocity().z, 6.0f * 0.99f);
    EXPECT_EQ(rubbing->GetPosition().z, 6.0f * 0.99f * kDt) << "friction before the step";
    EXPECT_EQ(frozen->GetPosition().z, 0.0f);
    EXPECT_EQ(frozen->GetLinearVelocity().z, 6.0f);
    EXPECT_EQ(frozen->GetOrientation().w, 1.0f);
}

TEST_F(LightBodies, RotationFollowsTheAngularVelocity) {
    SimpleRigidBody *b = Light(UMath::Vector3(0, 0, 0), 0.5f, kSimpleBodyFlag_Rotates);
    ASSERT_NE(b, nullptr);
    // A quarter turn a second about up, for a second.
    b->SetAngularVelocity(UMath::Vector3(0, 1.5707964f, 0));
    // Sixty steps of 1/60 s at pi/2 radians a second make the quarter turn, so forward goes from
    // the z axis to the x axis. The absolute value below leaves the sense of the turn open, and
    // the length check shows that the quaternion stays a unit one over the steps.
    for (int i = 0; i < 60; ++i)
        SimpleRigidBody::Update(kDt, nullptr);
    const UMath::Vector4 &q = b->GetOrientation();
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
    UMath::Vector3 forward, side;
    b->GetForwardVector(forward);
    b->GetRightVector(side);
    EXPECT_NEAR(std::fabs(forward.x), 1.0f, 0.01f);
    EXPECT_NEAR(forward.z, 0.0f, 0.01f);
    // The point one metre ahead in body axes is where the forward vector says.
    UMath::Vector3 p(0, 0, 1);
    b->ConvertLocalToWorld(p, true);
    EXPECT_NEAR(p.x, forward.x, 1e-5f);
    b->ConvertWorldToLocal(p, true);
    EXPECT_NEAR(p.z, 1.0f, 1e-5f);
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
}

TEST_F(LightBodies, PairsOfLightBodies) {
    struct Case {
        const char *what;
        float radiusA, radiusB, apart;
        unsigned int flagsA, flagsB;
        SimableType typeA, typeB;
        bool overlap;
    };
    const unsigned int explosion = kSimpleBodyFlag_SweptSphereAgainstBodies | kSimpleBodyFlag_IgnoreSameType |
                                   kSimpleBodyFlag_HitsTriggers;
    // The first two cases fix the lower limit on the radius: 0.1 counts as 0.25, so the sum is
    // 0.5, which reaches across 0.45 but does not overlap at exactly 0.5. The no-light-bodies case
    // sets its bit on one body and expects the pair to be absent from both maps. The last case
    // shows that the box test needs the bit on both bodies; with one, the spheres decide, 1.5
    // against 1 + 1.
    const Case cases[] = {
        {"small radii count as 0.25", 0.1f, 0.1f, 0.45f, 0, 0, SIMABLE_SMACKABLE, SIMABLE_SMACKABLE, true},
        {"touching is not overlapping", 0.1f, 0.1f, 0.5f, 0, 0, SIMABLE_SMACKABLE, SIMABLE_SMACKABLE, false},
        {"radii add", 1.0f, 2.0f, 2.9f, 0, 0, SIMABLE_SMACKABLE, SIMABLE_SMACKABLE, true},
        {"two explosions", 2.0f, 2.0f, 1.0f, explosion, explosion, SIMABLE_EXPLOSION, SIMABLE_EXPLOSION,
         false},
        {"explosion and fragment", 2.0f, 0.5f, 1.0f, explosion, 0, SIMABLE_EXPLOSION, SIMABLE_FRAGMENT, true},
        {"same type without the bit", 2.0f, 2.0f, 1.0f, 0, 0, SIMABLE_EXPLOSION, SIMABLE_EXPLOSION, true},
        {"no light bodies", 2.0f, 2.0f, 1.0f, kSimpleBodyFlag_NoSimpleBodies, 0, SIMABLE_SMACKABLE,
         SIMABLE_SMACKABLE, false},
        // At rest a stretched box has no length: the spheres meet, the boxes do not.
        {"stretched boxes at rest", 1.0f, 1.0f, 1.5f, kSimpleBodyFlag_StretchedBox,
         kSimpleBodyFlag_StretchedBox, SIMABLE_SMACKABLE, SIMABLE_SMACKABLE, false},
        {"one stretched box", 1.0f, 1.0f, 1.5f, kSimpleBodyFlag_StretchedBox, 0, SIMABLE_SMACKABLE,
         SIMABLE_SMACKABLE, true},
    };
    for (const Case &c : cases) {
        SimpleRigidBody *a = Light(UMath::Vector3(0, 0, 0), c.radiusA, c.flagsA, c.typeA);
        SimpleRigidBody *b = Light(UMath::Vector3(0, 0, c.apart), c.radiusB, c.flagsB, c.typeB);
        ASSERT_TRUE(a && b) << c.what;
        SimpleRigidBody::Update(kDt, nullptr);
        EXPECT_EQ(Has(Map(a), SimpleBit(b)), c.overlap) << c.what;
        EXPECT_EQ(Has(Map(b), SimpleBit(a)), c.overlap) << c.what << ": both ways";
        EXPECT_FALSE(Has(Map(a), SimpleBit(a))) << c.what;
        for (Thing *t : mThings)
            t->Kill();
        // The list is emptied so that TearDown does not kill these again, and the tick lets the
        // killed bodies leave before the next pair is placed at the same spot.
        mThings.clear();
        Ticks(1);
    }
}

// At this spacing of 1.5 the boxes at rest do not meet in PairsOfLightBodies. Both velocities are
// the same, so it is each body's own motion along z, not a closing speed, that gives its box
// length.
TEST_F(LightBodies, StretchedBoxesMeetWhenMoving) {
    const unsigned int flags = kSimpleBodyFlag_StretchedBox;
    SimpleRigidBody *a =
        Light(UMath::Vector3(0, 0, 0), 1.0f, flags, SIMABLE_SMACKABLE, UMath::Vector3(0, 0, 1));
    SimpleRigidBody *b =
        Light(UMath::Vector3(0, 0, 1.5f), 1.0f, flags, SIMABLE_SMACKABLE, UMath::Vector3(0, 0, 1));
    ASSERT_TRUE(a && b);
    SimpleRigidBody::Update(kDt, nullptr);
    EXPECT_TRUE(Has(Map(a), SimpleBit(b)));
}

// The car's half extents put its corners sqrt(1 + 0.25 + 4), about 2.29, from the centre, so the
// spheres meet below about 2.79: a body at 2.5 is inside and one at 3.5 outside. With the swept
// bit, the sphere at 2.6 begins at z = 2.1, short of the box's end, and the one at 2.4 begins at
// 1.9, inside it.
TEST_F(LightBodies, FullBodiesShowOnlyInTheLightBodysMap) {
    RigidBody *car = Full(UMath::Vector3(0, 0, 0));
    ASSERT_NE(car, nullptr);
    SimpleRigidBody *near = Light(UMath::Vector3(0, 0, 2.5f), 0.5f, 0);
    SimpleRigidBody *far = Light(UMath::Vector3(0, 0, 3.5f), 0.5f, 0);
    SimpleRigidBody *blind = Light(UMath::Vector3(0, 0, 2.5f), 0.5f, kSimpleBodyFlag_NoRigidBodies);
    // Swept, the shapes themselves must meet: the sphere reaches the box's end at z = 2.
    SimpleRigidBody *sweptFar =
        Light(UMath::Vector3(0, 0, 2.6f), 0.5f, kSimpleBodyFlag_SweptSphereAgainstBodies);
    SimpleRigidBody *sweptNear =
        Light(UMath::Vector3(0, 0, 2.4f), 0.5f, kSimpleBodyFlag_SweptSphereAgainstBodies);
    SimpleRigidBody *box = Light(UMath::Vector3(0, 0, 2.4f), 0.5f, kSimpleBodyFlag_BoxAgainstBodies);
    ASSERT_TRUE(near && far && blind && sweptFar && sweptNear && box);
    const unsigned int bit = car->GetIndex();
    // The pass against full bodies reads the full pool where it is between passes.
    SimpleRigidBody::Update(kDt, nullptr);
    EXPECT_TRUE(Has(Map(near), bit)) << "within radius + radius";
    EXPECT_FALSE(Has(Map(far), bit));
    EXPECT_FALSE(Has(Map(blind), bit));
    EXPECT_FALSE(Has(Map(sweptFar), bit)) << "the spheres meet, the shapes do not";
    EXPECT_TRUE(Has(Map(sweptNear), bit));
    EXPECT_TRUE(Has(Map(box), bit));
    // Light pairs among these show as usual; nothing is written for the full body.
    EXPECT_TRUE(Has(Map(near), SimpleBit(blind)));
    car->DisableModeling();
    // The second pass has to build the map afresh: near has not moved, so a bit left from the
    // first pass would fail the check.
    SimpleRigidBody::Update(kDt, nullptr);
    EXPECT_FALSE(Has(Map(near), bit)) << "a body out of the model is not tested";
}

TEST_F(LightBodies, TheWorkspaceGivesTheSameResultAndHandsTheRecordsBack) {
    alignas(16) static unsigned char workspace[16 * 1024];
    SimpleRigidBody *a = Light(UMath::Vector3(0, 0, 0), 0.5f, kSimpleBodyFlag_Moves, SIMABLE_SMACKABLE,
                               UMath::Vector3(0, 0, 3));
    SimpleRigidBody *b = Light(UMath::Vector3(0, 0, 0.8f), 0.5f, kSimpleBodyFlag_Moves);
    ASSERT_TRUE(a && b);
    // The address is taken before the pass, so that a record left in the workspace would show as a
    // different one.
    const UMath::Vector3 *before = &a->GetPosition();
    SimpleRigidBody::Update(kDt, workspace);
    EXPECT_EQ(&a->GetPosition(), before) << "the record is back in main memory";
    EXPECT_EQ(a->GetPosition().z, 3.0f * kDt);
    EXPECT_TRUE(Has(Map(a), SimpleBit(b)));
    // The second pass starts from what the first handed back: 0.05 and another 0.05. A result lost
    // with the workspace would leave 0.05 here.
    SimpleRigidBody::Update(kDt, workspace);
    EXPECT_EQ(a->GetPosition().z, 3.0f * kDt + 3.0f * kDt);
}

TEST_F(LightBodies, ForcesMassAndTriggers) {
    SimpleRigidBody *massless = Light(UMath::Vector3(0, 0, 0), 0.5f, kSimpleBodyFlag_Moves, SIMABLE_SMACKABLE,
                                      UMath::Vector3(0, 0, 0), 0.0f);
    SimpleRigidBody *heavy = Light(UMath::Vector3(9, 0, 0), 0.5f, kSimpleBodyFlag_Moves, SIMABLE_SMACKABLE,
                                   UMath::Vector3(0, 0, 0), 4.0f);
    ASSERT_TRUE(massless && heavy);
    // A mass of zero has an inverse mass of zero, so a force leaves the body at rest and nothing
    // is divided by zero. A mass of 4 gives 0.25, and a force of 240 adds 240 / 4 = 60 times the
    // time step.
    EXPECT_EQ(massless->GetOOMass(), 0.0f);
    massless->ResolveForce(UMath::Vector3(100, 0, 0));
    EXPECT_EQ(massless->GetSpeed(), 0.0f);
    EXPECT_EQ(heavy->GetOOMass(), 0.25f);
    heavy->Resolve(UMath::Vector3(240, 0, 0), UMath::Vector3(0, 9, 0));
    EXPECT_EQ(heavy->GetLinearVelocity().x, 240.0f / 4.0f * Sim::GetTimeStep());
    EXPECT_EQ(heavy->GetAngularVelocity().y, 0.0f) << "torque is ignored";

    EXPECT_EQ(heavy->GetTriggerFlags(), 0u) << "without the trigger bit";
    heavy->ModifyFlags(0, kSimpleBodyFlag_HitsTriggers);
    EXPECT_EQ(heavy->GetTriggerFlags(), 0x40u);
    // Each type adds its own bits to the 0x40 of the plain body: the explosion 0x10, which makes
    // 0x50, and the human 0x10008, which makes 0x10048.
    SimpleRigidBody *blast =
        Light(UMath::Vector3(0, 9, 0), 0.5f, kSimpleBodyFlag_HitsTriggers, SIMABLE_EXPLOSION);
    SimpleRigidBody *walker =
        Light(UMath::Vector3(0, 19, 0), 0.5f, kSimpleBodyFlag_HitsTriggers, SIMABLE_HUMAN);
    ASSERT_TRUE(blast && walker);
    EXPECT_EQ(blast->GetTriggerFlags(), 0x50u);
    EXPECT_EQ(walker->GetTriggerFlags(), 0x10048u) << "a human not a player's is AI-activated";
}

TEST_F(LightBodies, AFullTableRefusesTheNextBody) {
    std::vector<SimpleRigidBody *> bodies;
    for (unsigned int i = 0; i < SimpleRigidBody::kMaxBodies; ++i) {
        bodies.push_back(Light(UMath::Vector3(static_cast<float>(i) * 10.0f, 0, 0), 0.5f, 0));
        ASSERT_NE(bodies.back(), nullptr) << i;
    }
    EXPECT_EQ(SimpleRigidBody::AssignSlot(), -1);
    // The refused body's Thing still goes to the end of mThings, after the full set, so the
    // indices of the earlier ones still match those of bodies.
    EXPECT_EQ(Light(UMath::Vector3(0, 0, 0), 0.5f, 0), nullptr);
    EXPECT_EQ(SimpleRigidBody::mCount, SimpleRigidBody::kMaxBodies);
    // A freed slot is taken by the next body.
    const unsigned int freed = bodies[40]->GetIndex();
    mThings[40]->Kill();
    mThings.erase(mThings.begin() + 40);
    Ticks(1);
    // AssignSlot only finds a slot and does not take it: this call and the body made next are
    // given the same one.
    EXPECT_EQ(SimpleRigidBody::AssignSlot(), static_cast<int>(freed));
    SimpleRigidBody *next = Light(UMath::Vector3(0, 0, 0), 0.5f, 0);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetIndex(), freed);
}

} // namespace
} // namespace PhysicsTest
