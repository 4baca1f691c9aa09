// The car's body: the start-line hold, reactions by who hit it and where,
// the tests it skips, invulnerability, wrecks that may sleep, the caps on
// what the ground gives and the strain model; with a car whose vehicle
// and chassis parts are fakes.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Database/DAL/DALManager.hpp"
#include "Support/DALSupport.hpp"
#include "Nokra/bMath.hpp"
#include "PhysicsObjectSupport.hpp"
#include "Physics/behaviors/RBVehicle.hpp"
#include "Physics/dynamics/Moment.hpp"
#include "Sim/common/Sim.hpp"
#include "Sim/common/SimSurface.hpp"
#include "Support/WorldSupport.hpp"
#include "generated/Events/EPursuitBreaker.hpp"

namespace PhysicsTest {
namespace {

using Dynamics::Collision::Moment;
using Dynamics::Collision::Plane;
using State = RigidBody::State;
const UCrc32 kBodyMechanic = UCrc32(0x8BA55001u); // BEHAVIOR_MECHANIC_RIGIDBODY
// The step for tests that call OnTaskSimulate directly, without running the whole simulation.
constexpr float kDt = 1.0f / 60.0f;

// "ordered" is the car's own specs; "twice" has none, so it falls back.
const char *kVault = R"(
vault rbvehicle
type float 4 f32
type vec4 16 f32 f32 f32 f32
type CollisionReactionRecord 24 f32 f32 f32 f32 f32 f32
class rigidbodyspecs
field GRAVITY float
field SLEEP_VELOCITY float
field WALL_ELASTICITY vec4
field WORLD_MOMENT_SCALE vec4
field GROUND_MOMENT_SCALE vec4
class collisionreactions layout 96
field REARSIDE_REACTION CollisionReactionRecord layout 0
field REAR_REACTION CollisionReactionRecord layout 24
field FRONTSIDE_REACTION CollisionReactionRecord layout 48
field FRONT_REACTION CollisionReactionRecord layout 72
collection rigidbodyspecs default
SLEEP_VELOCITY 0.05
collection rigidbodyspecs ordered
GRAVITY -9.81
SLEEP_VELOCITY 0.05
WORLD_MOMENT_SCALE 1 1 1 0
collection collisionreactions racer
REARSIDE_REACTION 0.1 0 0 0 0 0
REAR_REACTION 0.2 0 0 0 0 0
FRONTSIDE_REACTION 0.3 0 0 0 0 0
FRONT_REACTION 0.9 0.5 0.25 2 0 0
)";

// Starts as a racer that is neither staging, animating nor destroyed. Tests switch the fields
// while the body is live, and it asks again through these overrides.
class TestVehicle : public Fakes::Vehicle {
public:
    using Fakes::Vehicle::Vehicle;
    DriverClass GetDriverClass() const override { return mClass; }
    bool IsStaging() const override { return mStaging; }
    bool IsAnimating() const override { return mAnimating; }
    bool IsDestroyed() const override { return mDestroyed; }
    DriverClass mClass = DRIVER_RACER;
    bool mStaging = false, mAnimating = false, mDestroyed = false;
};

// Starts with no wheel on the ground, so a test that needs a standing car has to raise mOnGround
// itself.
class TestChassis : public Fakes::Chassis {
public:
    using Fakes::Chassis::Chassis;
    int GetNumWheels() const override { return mWheelCount; }
    int GetNumWheelsOnGround() const override { return mOnGround; }
    int mWheelCount = 4, mOnGround = 0;
};

// A car object whose vehicle and chassis parts are fakes, made before its body.
class CarThing : public Thing {
public:
    // Without a chassis the body must manage with a null one, which several tests rely on.
    CarThing(const char *collection, bool withChassis)
        : Thing(collection, SIMABLE_VEHICLE), mVehicle(this, mLog, this) {
        if (withChassis)
            mChassis = std::make_unique<TestChassis>(this, mLog);
    }
    // The chassis was given the object and the log, so it goes first, while both are still whole.
    ~CarThing() override { mChassis.reset(); }
    Fakes::Log mLog;
    TestVehicle mVehicle;
    std::unique_ptr<TestChassis> mChassis;
};

class RBVehicles : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        mSpecs = Load(kVault, mGC);
        ASSERT_TRUE(mSpecs.mOk);
        mWorld = std::make_unique<LoadedWorld>(PlaneWorld(100.0f, "default"));
        // The multiplayer setting lives outside the fixture, so a value left by another test would
        // change how collisions are weighted here.
        DALTest::ClearInt(INT_EVENT_IS_MULTIPLAYER);
    }
    void TearDown() override {
        // Drivers are detached before the cars are killed, then killed themselves, and a tick lets
        // both go. Only after that are the world and the vault taken away.
        for (CarThing *c : mCars) {
            c->DetachEntity();
            c->Kill();
        }
        for (Driver *d : mDrivers)
            d->Kill();
        Ticks(1);
        mWorld.reset();
        ObjectFixture::TearDown();
        Unload(mSpecs);
    }
    struct Made {
        CarThing *car;
        RBVehicle *rb;
    };
    // The body is loaded before the driver is attached, so a car becomes a player's car only after
    // its body exists. Tests use the raw pointers in Made until TearDown kills the car.
    Made Car(const UMath::Vector3 &pos, bool withChassis = true, const char *collection = "ordered",
             bool player = false) {
        CarThing *t = new CarThing(collection, withChassis);
        // The half sizes come back in expected values below: 0.9 is half the width, 0.6 half the
        // height and 2.2 half the length.
        const UMath::Vector3 zero(0, 0, 0), moment(1500, 1800, 600), half(0.9f, 0.6f, 2.2f);
        RBComplexParams params(pos, zero, zero, UMath::Matrix4::kIdentity, 1400.0f, moment, half, true,
                               nullptr, 0);
        auto *rb = static_cast<RBVehicle *>(t->LoadBehavior(kBodyMechanic, UCrc32("RBVehicle"), params));
        if (player) {
            Driver *d = new Driver;
            t->AttachEntity(d);
            d->mPlayer.mSimable = t;
            mDrivers.push_back(d);
        }
        mCars.push_back(t);
        return {t, rb};
    }
    static Plane At(const UMath::Vector3 &point, const UMath::Vector3 &normal) {
        Plane p;
        p.point = point;
        p.normal = normal;
        return p;
    }

    LoadedVault mSpecs;
    std::unique_ptr<LoadedWorld> mWorld;
    std::vector<CarThing *> mCars;
    std::vector<Driver *> mDrivers;
};

TEST_F(RBVehicles, IsTheBodyOfItsCarAndFallsBackToDefaultSpecs) {
    Made a = Car({0, 1, 0});
    ASSERT_NE(a.rb, nullptr);
    EXPECT_EQ(a.car->Find<IRBVehicle>(), static_cast<IRBVehicle *>(a.rb));
    EXPECT_EQ(a.rb->GetChassis(), a.car->mChassis.get());
    // The body looks for specs under the car's own collection name. The second car's name has no
    // match in the vault, so it ends up with the default ones.
    EXPECT_EQ(a.rb->GetSpecs().GetCollection(), Attrib::StringToKeyConst("ordered"));
    Made b = Car({10, 1, 0}, true, "twice");
    EXPECT_EQ(b.rb->GetSpecs().GetCollection(), Attrib::StringToKeyConst("default")) << "no \"twice\" specs";
    // The chassis follows the suspension behaviour.
    a.car->mChassis.reset();
    // The body holds on to its chassis pointer between notifications, so after the chassis is
    // destroyed this call has to come before anything else uses the body.
    a.rb->OnBehaviorChange(UCrc32(BEHAVIOR_MECHANIC_SUSPENSION.mHash32));
    EXPECT_EQ(a.rb->GetChassis(), nullptr);
}

TEST_F(RBVehicles, StagingHoldsPositionAndHeading) {
    Made a = Car({0, 0.6f, 0});
    a.car->mVehicle.mStaging = true;
    for (int i = 0; i < 30; ++i) {
        // 20000 N on 1400 kg is about 14 m/s2, so without the hold the car would move visibly
        // within a few ticks. The load is applied anew for each tick.
        a.rb->ResolveForce(UMath::Vector3(0, 0, 20000));
        a.rb->ResolveTorque(UMath::Vector3(300, 4000, 200));
        Ticks(1);
        // Compared exactly: the position is held outright, not merely pulled back towards the
        // start.
        EXPECT_EQ(a.rb->GetPosition().x, 0.0f);
        EXPECT_EQ(a.rb->GetPosition().z, 0.0f);
        UMath::Vector3 w = a.rb->GetAngularVelocity();
        // Heading is the turn about the car's own up axis. Once torque has pitched or rolled the
        // car, that is no longer the world's y axis, so the velocity is taken into local space
        // first.
        a.rb->ConvertWorldToLocal(w, false);
        EXPECT_NEAR(w.y, 0.0f, 1e-5f) << "no yaw";
    }
    UMath::Vector3 w = a.rb->GetAngularVelocity();
    a.rb->ConvertWorldToLocal(w, false);
    EXPECT_NE(w.x, 0.0f) << "pitch stays";
    EXPECT_NE(a.rb->GetPosition().y, 0.6f) << "it settles vertically";
    // Released, it goes.
    a.car->mVehicle.mStaging = false;
    a.rb->ResolveForce(UMath::Vector3(0, 0, 20000));
    Ticks(2);
    EXPECT_GT(a.rb->GetPosition().z, 0.0f);
}

TEST_F(RBVehicles, TheReactionIsChosenByWhereTheCarWasStruck) {
    Made a = Car({0, 1, 0});
    const Attrib::Gen::collisionreactions racer(Attrib::FindCollection(
        Attrib::Gen::collisionreactions::ClassKey(), Attrib::StringToKeyConst("racer")));
    ASSERT_NE(racer.GetConstCollection(), nullptr);
    // The reactions are stored under the class of the other car, the one that does the hitting.
    a.rb->SetReactions(DRIVER_RACER, racer);
    struct Case {
        const char *what;
        UMath::Vector3 point, normal;
        float elasticity; // names the record
    };
    // Completes a unit normal whose part along the car's forward axis is exactly 0.707, the border
    // between an end hit and a flank hit.
    const float s = std::sqrt(1.0f - 0.707f * 0.707f);
    // The car stands at z = 0 and faces +z. The size of the normal's forward part tells end from
    // flank, and its sign does not matter; the point's side of the origin tells front from rear. A
    // value of 0.707 still counts as an end hit, and a point level with the origin counts as rear.
    const std::vector<Case> cases = {
        {"head-on", {0, 1, 2}, {0, 0, -1}, 0.9f},
        {"front flank", {0.9f, 1, 1}, {-1, 0, 0}, 0.3f},
        {"rear flank", {0.9f, 1, -1}, {-1, 0, 0}, 0.1f},
        {"from behind", {0, 1, -2}, {0, 0, 1}, 0.2f},
        {"|n.f| 0.707 ahead", {0.5f, 1, 1}, {s, 0, 0.707f}, 0.9f},
        {"|n.f| 0.707 behind", {0.5f, 1, -1}, {s, 0, -0.707f}, 0.2f},
        {"on the origin's plane", {0.9f, 1, 0}, {0, 0, 1}, 0.2f},
    };
    for (const Case &c : cases)
        EXPECT_EQ(a.rb->ChooseReaction(DRIVER_RACER, At(c.point, c.normal)).Elasticity, c.elasticity)
            << c.what;

    // Against another racer: elasticity clamped, mass and inertia scaled, CG moved.
    Made b = Car({0, 1, 4.3f});
    Moment mo(static_cast<const Dynamics::IEntity *>(a.rb));
    mo.SetElasticity(0.5f);
    const float mass = mo.GetMass();
    const UVector3 inertia = mo.GetInertia();
    a.rb->ModifyCollision(*b.rb, At({0, 1, 2.2f}, {0, 0, -1}), mo);
    // The starting 0.5 and the front record's 0.9 would come to 1.4, so the result is held at 1.
    // The record's other numbers follow: 0.5 and 0.25 move the centre, and 2 scales mass and
    // inertia.
    EXPECT_EQ(mo.GetElasticity(), 1.0f);
    EXPECT_EQ(mo.GetMass(), mass * 2.0f);
    EXPECT_EQ(mo.GetInertia().y, inertia.y * 2.0f);
    EXPECT_NEAR(mo.GetCG().y, 0.5f, 1e-6f);
    EXPECT_NEAR(mo.GetCG().z, 0.25f, 1e-6f);

    // Bad data: class 10 is past the table.
    a.rb->SetReactions(static_cast<DriverClass>(10), racer);
    EXPECT_EQ(a.rb->GetReactions(static_cast<DriverClass>(10)).GetConstCollection(), nullptr);
    EXPECT_EQ(a.rb->GetReactions(DRIVER_COP).GetConstCollection(), nullptr) << "no other entry changed";
    EXPECT_EQ(a.rb->GetReactions(DRIVER_RACER).GetConstCollection(), racer.GetConstCollection());
    // A class whose reactions were never set changes nothing.
    b.car->mVehicle.mClass = DRIVER_TRAFFIC;
    Moment plain(static_cast<const Dynamics::IEntity *>(a.rb));
    plain.SetElasticity(0.5f);
    a.rb->ModifyCollision(*b.rb, At({0, 1, 2.2f}, {0, 0, -1}), plain);
    EXPECT_EQ(plain.GetElasticity(), 0.5f);
    EXPECT_EQ(plain.GetMass(), mass);
}

TEST_F(RBVehicles, InvulnerabilityStaysFrozenUntilASecondAfterTheLastOverlap) {
    Made a = Car({0, 1, 0}), b = Car({20, 1, 0});
    a.rb->SetInvulnerability(INVULNERABLE_FROM_RESET, 0.5f);
    // Only the body that is invulnerable declines the overlap; the other one still answers true
    // for the same pair.
    EXPECT_TRUE(b.rb->DoPenetration(*a.rb));
    // Overlapping for 2 s: the timer never runs.
    float last = 0.0f;
    for (int i = 0; i < 120; ++i) {
        // This call does double duty: it reports the answer, and it marks the overlap that keeps
        // the countdown frozen.
        EXPECT_FALSE(a.rb->DoPenetration(*b.rb));
        // Taken before the tick, so it holds the time of the last overlap and not the time one
        // step later.
        last = Sim::GetTime();
        Ticks(1);
        ASSERT_EQ(a.rb->GetInvulnerability(), INVULNERABLE_FROM_RESET);
    }
    // Then a second frozen and half a second of countdown.
    float ended = 0.0f;
    // The cap of 200 ticks, about 3.3 s, ends the loop if the state never runs out; the check
    // after it then fails.
    for (int i = 0; i < 200 && a.rb->GetInvulnerability() != INVULNERABLE_NONE; ++i) {
        Ticks(1);
        ended = Sim::GetTime();
    }
    EXPECT_EQ(a.rb->GetInvulnerability(), INVULNERABLE_NONE);
    // One second frozen plus the 0.5 s that was set makes 1.5 s. The tolerance of two and a half
    // ticks, about 0.04 s, absorbs the stepping.
    EXPECT_NEAR(ended - last, 1.5f, 2.5f * kDt);
    EXPECT_TRUE(a.rb->DoPenetration(*b.rb));
}

TEST_F(RBVehicles, TrafficTestsTheWorldLessOftenWhenSlow) {
    Made a = Car({0, 1, 0});
    a.car->mVehicle.mClass = DRIVER_TRAFFIC;
    struct Case {
        float speed;
        bool hit;
        unsigned int every;
    };
    // Over 16 frames, testing every 4th, 2nd or single frame gives 4, 8 or 16 tests. The last row
    // repeats the slowest speed with a hit marked, and the car then tests in each frame again.
    for (const Case &c : std::vector<Case>{{1, false, 4}, {10, false, 2}, {20, false, 1}, {1, true, 1}}) {
        int tested = 0, misplaced = 0;
        for (int i = 0; i < 16; ++i) {
            a.rb->OnTaskSimulate(kDt);
            // Set after the simulate step, which may alter the velocity, so that the question
            // below is asked at exactly this speed. Mode and hit status are put back in each round
            // for the same reason.
            a.rb->SetLinearVelocity(UMath::Vector3(0, 0, c.speed));
            State &s = a.rb->GetState();
            s.mode = State::MODE_AWAKE;
            if (c.hit)
                s.SetStatus(State::STATUS_HITOBJECT);
            else
                s.RemoveStatus(State::kHitMask);
            const bool on = a.rb->CanCollideWithWorld();
            tested += on;
            // Counts frames where the answer disagrees with the frame number. The right total on
            // the wrong frames would otherwise pass.
            misplaced += on != (a.rb->GetFrame() % c.every == 0);
        }
        EXPECT_EQ(tested, static_cast<int>(16 / c.every)) << c.speed << " m/s";
        EXPECT_EQ(misplaced, 0) << c.speed << " m/s";
    }
}

TEST_F(RBVehicles, WallHitsOfPlayersDoNotBounce) {
    Made player = Car({0, 1, 0}, true, "ordered", true), ai = Car({10, 1, 0});
    ASSERT_TRUE(player.car->IsPlayer());
    for (Made m : {player, ai}) {
        Moment mo(static_cast<const Dynamics::IEntity *>(m.rb));
        // The starting elasticity and centre are the same for both cars, so any difference in the
        // results comes from one of them being a player's.
        mo.SetElasticity(0.3f);
        mo.SetCG(UMath::Vector3(0.1f, 0.5f, 0.2f));
        m.rb->ModifyCollision(SimSurface(nullptr), At({0, 1, 2}, {0, 0, -1}), mo);
        const bool isPlayer = m.car == player.car;
        EXPECT_EQ(mo.GetElasticity(), isPlayer ? 0.0f : 0.3f);
        EXPECT_NEAR(mo.GetCG().y, isPlayer ? 0.1f : 0.0f, 1e-7f);
        // Only the height of the contact's centre is altered here; the sideways part comes through
        // as it was.
        EXPECT_EQ(mo.GetCG().x, 0.1f);
        // The player's body always meets the world.
        EXPECT_EQ(m.rb->CanCollideWithWorld(), true);
    }
    // Standing on its wheels, only the computer car skips its own ground points.
    player.car->mChassis->mOnGround = 4;
    // Both cars stand on all four wheels, so the differing answers come from the driver. With
    // three of four down, the computer car tests its own points again.
    ai.car->mChassis->mOnGround = 4;
    EXPECT_TRUE(player.rb->CanCollideWithGround());
    EXPECT_FALSE(ai.rb->CanCollideWithGround());
    ai.car->mChassis->mOnGround = 3;
    EXPECT_TRUE(ai.rb->CanCollideWithGround());
    EXPECT_EQ(ai.rb->GetNumContactPoints(), 3);
    EXPECT_TRUE(ai.rb->IsInGroundContact());
    // Trigger flags: vehicle, then player or AI, then cop.
    EXPECT_EQ(player.rb->GetTriggerFlags(), 0x40u | 32u | 4u);
    ai.car->mVehicle.mClass = DRIVER_COP;
    // The cop's extra flag is added on top of those for a vehicle and a computer driver; it does
    // not replace them.
    EXPECT_EQ(ai.rb->GetTriggerFlags(), 0x40u | 32u | 8u | 131072u);
    ai.rb->DisableTriggering();
    EXPECT_EQ(ai.rb->GetTriggerFlags(), 0u);
}

TEST_F(RBVehicles, TheGroundMayNotBounceOrSpinACarTooMuch) {
    // No chassis, so there are no wheels on the ground to take part in the outcome.
    Made a = Car({0, 3, 0}, false);
    struct Case {
        float vy, reactionY, expected;
    };
    // Falling at 1 m/s, the car may leave the ground at 4 but not at 5. A car that already rises
    // at 5 keeps its 5, and a reaction of 3 is low enough to pass unchanged.
    for (const Case &c : std::vector<Case>{{-1, 5, 4}, {5, 5, 5}, {-1, 3, 3}}) {
        a.rb->SetLinearVelocity(UMath::Vector3(1, c.vy, 0));
        a.rb->SetAngularVelocity(UMath::Vector3(0, 0, 0));
        Moment mo(static_cast<const Dynamics::IEntity *>(a.rb));
        mo.SetLinearVelocity(UMath::Vector3(2, c.reactionY, 0));
        // With no spin of its own the car gets only part of this: 10, -10 and 20 become 6, -6 and
        // 12. The sign is kept on the negative axis.
        mo.SetAngularVelocity(UMath::Vector3(10, -10, 20));
        a.rb->ModifyGroundPostCollision(SimSurface(nullptr), 1, At({0, 0, 0}, {0, 1, 0}), mo);
        EXPECT_EQ(mo.GetLinearVelocity().y, c.expected) << c.vy;
        EXPECT_EQ(mo.GetLinearVelocity().x, 2.0f);
        EXPECT_EQ(mo.GetAngularVelocity().x, 6.0f);
        EXPECT_EQ(mo.GetAngularVelocity().y, -6.0f);
        EXPECT_EQ(mo.GetAngularVelocity().z, 12.0f);
    }
    // Rolling at 8 rad/s: the ground cannot roll it faster, but may slow it.
    a.rb->SetAngularVelocity(UMath::Vector3(0, 0, 8));
    Moment faster(static_cast<const Dynamics::IEntity *>(a.rb)),
        slower(static_cast<const Dynamics::IEntity *>(a.rb));
    faster.SetAngularVelocity(UMath::Vector3(0, 0, 9));
    slower.SetAngularVelocity(UMath::Vector3(0, 0, 7.5f));
    a.rb->ModifyGroundPostCollision(SimSurface(nullptr), 1, At({0, 0, 0}, {0, 1, 0}), faster);
    a.rb->ModifyGroundPostCollision(SimSurface(nullptr), 1, At({0, 0, 0}, {0, 1, 0}), slower);
    EXPECT_EQ(faster.GetAngularVelocity().z, 8.0f);
    EXPECT_EQ(slower.GetAngularVelocity().z, 7.5f);

    // An airborne landing moves the contact's CG by three random draws, in
    // that order, along the body's axes as they lean.
    UMath::Matrix4 lean = UMath::Matrix4::kIdentity;
    const float cr = std::cos(0.3f), sr = std::sin(0.3f), cp = std::cos(0.2f), sp = std::sin(0.2f);
    // A roll of 0.3 and a pitch of 0.2 rad combined, with the rows still at right angles and of
    // unit length. The lean gives all three axes a height part (about 0.30, 0.94 and -0.19), so
    // each component of the expected centre is put to the test. Unturned, two of them would be
    // zero.
    lean.v0 = UMath::Vector4(cr, sr, 0, 0);
    lean.v1 = UMath::Vector4(-sr * cp, cr * cp, sp, 0);
    lean.v2 = UMath::Vector4(sr * sp, -cr * sp, cp, 0);
    static_cast<IRigidBody *>(a.rb)->SetOrientation(lean);
    // The draws are foretold on a copy of the seed, leaving the shared one for the body to use. If
    // the body then makes the same draws, both seeds end up equal.
    uint32_t seed = bDefaultSeed;
    const float r0 = bRandom(0.2f, &seed), r1 = bRandom(0.2f, &seed), r2 = bRandom(0.2f, &seed);
    // The downward part makes it a landing, and the forward part is the slide that adds the 0.15
    // to z below.
    a.rb->SetLinearVelocity(UMath::Vector3(0, -3, 4));
    Moment land(static_cast<const Dynamics::IEntity *>(a.rb));
    a.rb->ModifyGroundCollision(SimSurface(nullptr), 1, At({0, 0, 0}, {0, 1, 0}), land);
    EXPECT_EQ(bDefaultSeed, seed) << "three draws";
    const UMath::Vector3 &right = a.rb->GetRightVector(), &up = a.rb->GetUpVector(),
                         &forward = a.rb->GetForwardVector();
    // The draws are not used in x, y, z order: the second goes to the sideways part, the first to
    // the height and the third to the length. Each is raised by 0.2 and scaled by the matching
    // half size.
    EXPECT_FLOAT_EQ(land.GetCG().x, (0.2f + r1) * 0.9f * right.y);
    EXPECT_FLOAT_EQ(land.GetCG().y, (0.2f + r0) * 0.6f * up.y);
    EXPECT_FLOAT_EQ(land.GetCG().z, (0.2f + r2) * 2.2f * forward.y + 0.15f) << "along the slide";
    // On its wheels nothing changes.
    Made b = Car({10, 1, 0});
    // A single wheel down is enough to leave the contact alone. The seed check shows that no
    // random number was drawn either, which would shift later results.
    b.car->mChassis->mOnGround = 1;
    Moment wheels(static_cast<const Dynamics::IEntity *>(b.rb));
    const UVector3 cg = wheels.GetCG();
    b.rb->ModifyGroundCollision(SimSurface(nullptr), 1, At({0, 0, 0}, {0, 1, 0}), wheels);
    EXPECT_EQ(wheels.GetCG().y, cg.y);
    EXPECT_EQ(bDefaultSeed, seed);
}

TEST_F(RBVehicles, AWreckOnItsWheelsMaySleepAfterTwoSeconds) {
    Made ai = Car({0, 1, 0}), player = Car({10, 1, 0}, true, "ordered", true);
    for (Made m : {ai, player}) {
        m.car->mVehicle.mDestroyed = true;
        m.car->mChassis->mOnGround = 4;
    }
    // Stays -1 until the first time the computer car may sleep, so a car that never may fails the
    // range check below.
    int asleepAt = -1;
    for (int i = 1; i <= 150; ++i) {
        for (Made m : {ai, player}) {
            m.rb->OnTaskSimulate(kDt);
            // Both cars are stopped in each round, so movement cannot be what keeps the player's
            // wreck awake.
            m.rb->SetLinearVelocity(UMath::Vector3(0, 0, 0));
        }
        if (asleepAt < 0 && ai.rb->ShouldSleep())
            asleepAt = i;
        EXPECT_FALSE(player.rb->ShouldSleep());
        EXPECT_EQ(player.rb->GetDeadOnWheels(), 0.0f);
    }
    // 120 steps of a sixtieth make 2 s. One step either way is allowed, because the summed time is
    // rounded.
    EXPECT_NEAR(asleepAt, 120, 1) << "after 2 s";
    // Two of four wheels is not more than half: the time starts again.
    ai.car->mChassis->mOnGround = 2;
    // The timer falls back to 0 in a single step; it does not merely stop counting.
    ai.rb->OnTaskSimulate(kDt);
    EXPECT_EQ(ai.rb->GetDeadOnWheels(), 0.0f);
    // Without a chassis it is a plain body.
    Made bare = Car({20, 1, 0}, false);
    bare.car->mVehicle.mDestroyed = true;
    bare.rb->OnTaskSimulate(kDt);
    EXPECT_EQ(bare.rb->GetDeadOnWheels(), 0.0f);
    EXPECT_FALSE(bare.rb->IsInGroundContact());
}

TEST_F(RBVehicles, CollisionMassAndThePursuitBreaker) {
    Made a = Car({0, 1, 0}, true, "ordered", true), b = Car({0, 1, 5});
    // No reactions are set on these cars, so the doubled mass can come only from the pursuit
    // breaker being on.
    EPursuitBreaker::Create(1);
    Moment mo(static_cast<const Dynamics::IEntity *>(a.rb));
    const float mass = mo.GetMass();
    const UVector3 inertia = mo.GetInertia();
    a.rb->ModifyCollision(*b.rb, At({0, 1, 2.2f}, {0, 0, -1}), mo);
    EXPECT_EQ(mo.GetMass(), 2.0f * mass) << "doubled";
    EXPECT_EQ(mo.GetInertia().x, inertia.x * 2.0f);
    EPursuitBreaker::Create(0);
    // A fresh moment is needed, since the first one has already been doubled.
    Moment after(static_cast<const Dynamics::IEntity *>(a.rb));
    a.rb->ModifyCollision(*b.rb, At({0, 1, 2.2f}, {0, 0, -1}), after);
    EXPECT_EQ(after.GetMass(), mass);
    // A multiplayer computer car hit by a player tips less easily.
    DALTest::SetInt(INT_EVENT_IS_MULTIPLAYER, 1);
    Moment tip(static_cast<const Dynamics::IEntity *>(b.rb));
    // The second car stands at z = 5 with a half length of 2.2, so 2.8 is its tail, where the
    // player runs into it.
    b.rb->ModifyCollision(*a.rb, At({0, 1, 2.8f}, {0, 0, 1}), tip);
    // Both cars are built with the same figures, so the inertia read from the first serves for the
    // second. Pitch gets both factors, 1.5 * 1.75 = 2.625, while yaw gets only 1.75.
    EXPECT_FLOAT_EQ(tip.GetInertia().x, inertia.x * 1.5f * 1.75f);
    EXPECT_FLOAT_EQ(tip.GetInertia().y, inertia.y * 1.75f);
    // The centre drops by 0.6 of the half height of 0.6 m, which is 0.36 m.
    EXPECT_NEAR(tip.GetCG().y, -0.6f * 0.6f, 1e-6f);
    DALTest::ClearInt(INT_EVENT_IS_MULTIPLAYER);
}

TEST_F(RBVehicles, TheStrainModel) {
    Made a = Car({0, 1, 0});
    // An origin with one point a unit along each axis, the simplest shape that has volume. The
    // variants below move only those three points.
    RBVehicle::_PrimitivePoints_ prev{0, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    RBVehicle::_PrimitivePoints_ same = prev, stretched = prev, flat = prev;
    const float k = 2.0f, g = 3.0f;
    EXPECT_EQ(a.rb->DamageEnergyLoss(prev, same, k, g), 0.0f);
    // Every point 10% further out: equal strains, no shear part.
    stretched.primitivePointX = {1.1f, 0, 0};
    stretched.primitivePointY = {0, 1.1f, 0};
    stretched.primitivePointZ = {0, 0, 1.1f};
    // Worked out with the shear constant at 0, as the yardstick. Getting the same loss with the
    // constant at 3 shows that an even stretch adds no shear.
    const float e = a.rb->DamageEnergyLoss(prev, stretched, k, 0.0f);
    EXPECT_GT(e, 0.0f);
    EXPECT_FLOAT_EQ(a.rb->DamageEnergyLoss(prev, stretched, k, g), e);
    // A degenerate primitive (all points on one line) gives 0.
    flat.primitivePointY = {2, 0, 0};
    flat.primitivePointZ = {3, 0, 0};
    // The flat shape is passed as the earlier state. It has no volume to measure a strain against,
    // so the answer has to be 0 and not the result of a division by zero.
    EXPECT_EQ(a.rb->DamageEnergyLoss(flat, stretched, k, g), 0.0f);
    struct Case {
        float E, m, vn, expected;
    };
    // The figures fit sqrt(1 - E / (m * vn * vn / 2)): with mass 10 and speed 2 the energy is 20,
    // so a loss of 10 leaves the root of 0.5. A loss above 20 gives 0 and a negative one is held
    // at 1. With no mass or no speed there is no energy to share, and the answer is 0.
    for (const Case &c : std::vector<Case>{{0, 10, 2, 1},
                                           {10, 10, 2, std::sqrt(0.5f)},
                                           {40, 10, 2, 0},
                                           {500, 10, 2, 0},
                                           {10, 0, 2, 0},
                                           {10, 10, 0, 0},
                                           {-10, 10, 2, 1}})
        EXPECT_FLOAT_EQ(a.rb->GetStaticRestitution(c.E, c.m, c.vn), c.expected)
            << c.E << " " << c.m << " " << c.vn;
    // Two masses of 10 act together as 10 * 10 / 20 = 5, and they close at 3 - 1 = 2, so the
    // energy is 10 and a loss of 5 is half of it. Equal speeds leave no energy at all, which gives
    // 0.
    EXPECT_FLOAT_EQ(a.rb->GetMobileRestitution(5, 10, 10, 3, 1), std::sqrt(0.5f));
    EXPECT_EQ(a.rb->GetMobileRestitution(5, 10, 10, 2, 2), 0.0f);
    EXPECT_EQ(a.rb->GetMobileRestitution(500, 10, 10, 3, 1), 0.0f);
}

} // namespace
} // namespace PhysicsTest
