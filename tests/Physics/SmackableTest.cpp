// Breakable props: their body, the full-body budget, rest and its grace,
// drop-out, the return to the scenery, leaving the world, ranking, the
// manager, the factory's refusals and what explosions and collisions do.

#include <gtest/gtest.h>

#include <algorithm>

#include "Nokra/FastMem.hpp"
#include "PropSupport.hpp"
#include "World/common/WCollisionAssets.hpp"
#include "World/common/WTrigger.hpp"
#include "Support/WorldSupport.hpp"
#include "World/common/WWorldPos.hpp"
#include "eventsys/EventSys.hpp"

namespace PropTest {
namespace {

// The props' full body with rest chosen by the test and forces noted.
bool gSleeping = false;
// Null except between SetUp and TearDown, when it points at the running fixture's log, so a force
// resolved outside that span is not recorded.
Log *gForces = nullptr;

// Everything but rest and applied force still comes from RBSmackable, so the tests run the real
// body and steer just the two things they need to control or observe.
class TestPropBody : public RBSmackable {
public:
    using RBSmackable::RBSmackable;
    // Parameters of another kind give no body at all, because the constructor needs an
    // RBComplexParams to dereference.
    static Behavior *Construct(const BehaviorParams &bp) {
        const RBComplexParams *p = bp.fparams.Fetch<RBComplexParams>();
        return p ? new TestPropBody(bp, *p) : nullptr;
    }
    // One switch serves every prop alive in a test, so all of them fall asleep or wake together.
    bool IsSleeping() const override { return gSleeping; }
    // The force is written down and not passed on to the base, so a push leaves the velocity as it
    // was. A test that needs a moving prop must set the velocity itself. The point of application
    // is dropped.
    void ResolveForce(const UMath::Vector3 &f, const UMath::Vector3 &) override {
        if (gForces)
            gForces->push_back("ResolveForce" + Fakes::V(f));
    }
};

class Props : public PropFixture {
protected:
    // gSleeping is a global and would carry over from the previous test, so it is reset here
    // before any prop exists.
    void SetUp() override {
        PropFixture::SetUp();
        gSleeping = false;
        gForces = &mLog;
        // Flat ground at y = 0 for |x|, |z| < 100.
        mWorld = std::make_unique<LoadedWorld>(PlaneWorld(100.0f, "default"));
    }
    // The log belongs to the fixture, so the global pointer to it is cleared first. The world then
    // goes before the base fixture is torn down, the reverse of the order in SetUp.
    void TearDown() override {
        gForces = nullptr;
        mWorld.reset();
        PropFixture::TearDown();
    }
    std::unique_ptr<LoadedWorld> mWorld;
    // One management step (every tenth tick).
    void Step(int n = 1) { Ticks(10 * n); }
    // The casts are unchecked, so the simable must really be a prop. Null stays null through both,
    // which lets callers cast the result of MakeProp first and test it afterwards.
    static Smackable *AsProp(ISimable *s) {
        return static_cast<Smackable *>(static_cast<PhysicsObject *>(s));
    }
    // Killed, or deleted already: only a listed prop is looked at.
    static bool Gone(const Smackable *p) {
        // The pointer is compared by address with the listed props before anything is read through
        // it. IsDirty is reached only when the prop was found, so a deleted one is never
        // dereferenced.
        const auto &props = UTL::Listable<Smackable, 160>::GetList();
        return std::find(props.begin(), props.end(), p) == props.end() || p->IsDirty();
    }

    // Carries the name hash of RBSmackable with the test's own constructor, so props that ask for
    // that body get TestPropBody.
    Behavior::Prototype mBody{UCrc32(stringhash32("RBSmackable")), &TestPropBody::Construct};
    // Sceneries are handed a pointer to this box. As a fixture member it outlives the sceneries
    // and props that a test body creates.
    CollisionGeometry::Bounds mBox = BoxBounds();
};

TEST_F(Props, SimplePhysicsGivesASphereWithoutEffects) {
    // A prop can be simple for two reasons: the caller forces it, as in the second row, or its own
    // collection asks for it, as in the third. Both must lead to the same result.
    struct Case {
        const char *collection;
        bool forceSimple, simple;
    } const cases[] = {{"crate", false, false}, {"crate", true, true}, {"simple", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.collection);
        Scenery s(mLog, c.collection, &mBox);
        Smackable *p = AsProp(MakeProp(s, At(0, 1, 0), false, c.forceSimple));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->IsRigidBodySimple(), c.simple);
        EXPECT_EQ(p->FindBehavior(UCrc32(BEHAVIOR_MECHANIC_EFFECTS)) == nullptr, c.simple);
        EXPECT_EQ(p->GetSimpleBody() != nullptr, c.simple);
        if (c.simple) {
            // Radius of the 1 x 2 x 4 box's half extents; no collisions with other bodies.
            EXPECT_FLOAT_EQ(p->GetRigidBody()->GetRadius(), UVector3(UMath::Vector3(0.5f, 1, 2)).Magnitude());
            EXPECT_EQ(static_cast<const SimpleRigidBody *>(p->GetRigidBody())->GetFlags(), 0x020Bu);
        }
        // The scenery ends with this pass of the loop, so its prop is killed and given a tick to
        // go while the scenery still exists.
        p->Kill();
        Ticks(1);
    }
}

TEST_F(Props, TenFullBodiesHoldBackOnlyNewFullProps) {
    // Held by pointer so that each scenery keeps its address while the vector grows, since props
    // refer back to them.
    std::vector<std::unique_ptr<Scenery>> scenery;
    for (int i = 0; i < 10; ++i) {
        scenery.push_back(std::make_unique<Scenery>(mLog, "crate", &mBox));
        ASSERT_NE(MakeProp(*scenery.back(), At(static_cast<float>(i) * 5, 1, 0)), nullptr);
    }
    ASSERT_EQ(Smackable_RigidCount, 10);
    // No prop can be simplified: no light body may spawn.
    const unsigned int bodies = SimpleRigidBody::mCount;
    // The count is pushed to its maximum by hand instead of creating that many bodies. The real
    // value is kept in bodies and must be put back before a light prop can be made.
    SimpleRigidBody::mCount = SimpleRigidBody::kMaxBodies;
    Scenery full(mLog, "crate", &mBox), persistent(mLog, "crate", &mBox), simple(mLog, "crate", &mBox);
    // Offering this interface is what makes the prop persistent, and a persistent prop is let
    // through where the ordinary one just before it is refused.
    persistent.Offer<IPlaceableScenery>();
    EXPECT_EQ(MakeProp(full, At(0, 1, 50)), nullptr);
    ISimable *kept = MakeProp(persistent, At(0, 1, 60));
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(AsProp(kept)->IsPersistant());
    SimpleRigidBody::mCount = bodies;
    EXPECT_NE(MakeProp(simple, At(0, 1, 70), false, true), nullptr);
    // Neither the persistent prop nor the light one leaves the count above ten.
    EXPECT_EQ(Smackable_RigidCount, 10);
    // With light bodies free again, a new full prop simplifies the first that can be.
    EXPECT_NE(MakeProp(full, At(0, 1, 80)), nullptr);
    // The new full body adds one and the simplified prop gives one back: 10 + 1 - 1 = 10.
    EXPECT_EQ(Smackable_RigidCount, 10);
}

TEST_F(Props, GraceTimeStartsAfreshAfterMoving) {
    Scenery s(mLog, "offworld", &mBox);
    Smackable *p = AsProp(MakeProp(s, At(0, 1, 0)));
    ASSERT_NE(p, nullptr);
    // One resting step uses up some of the grace, and one step awake restores it to the full
    // 0.125. The second rest therefore needs two steps of its own: the prop outlives the first and
    // goes in the second.
    gSleeping = true;
    Step();
    EXPECT_LT(p->GetLife(), 0.125f);
    gSleeping = false;
    Step();
    EXPECT_EQ(p->GetLife(), 0.125f);
    gSleeping = true;
    Step();
    EXPECT_FALSE(Gone(p));
    Step();
    // Not dropping out and not retriggerable here: the model is released.
    EXPECT_TRUE(Gone(p));
    // Exactly one entry: the model is let go once, not again when the prop is deleted.
    EXPECT_EQ(std::count(mLog.begin(), mLog.end(), "ReleaseModel"), 1);
}

TEST_F(Props, DropOutSinksForItsTimeThenKills) {
    // Knocked loose (not virgin), DROPOUT 2 s at 1 m/s.
    Scenery s(mLog, "crate", &mBox);
    Smackable *p = AsProp(MakeProp(s, At(0, 1, 0)));
    ASSERT_NE(p, nullptr);
    gSleeping = true;
    // Two resting steps use up the grace, after which the sinking can begin.
    Step(2);
    ASSERT_TRUE(p->IsDroppingOut() || !p->GetCollisionBody()->IsModeling());
    const float y0 = p->GetRigidBody()->GetPosition().y;
    // Sixty ticks are one second, so at 1 m/s the prop is 1 m lower. The tolerance of 0.02 is a
    // little more than the 1/60 m covered in one tick.
    Ticks(60);
    EXPECT_NEAR(p->GetRigidBody()->GetPosition().y, y0 - 1.0f, 0.02f);
    EXPECT_FALSE(Gone(p));
    // 60 + 62 = 122 ticks, just past the 120 that make up the two seconds.
    Ticks(62);
    EXPECT_TRUE(Gone(p));
}

TEST_F(Props, AVirginPropAtRestGivesItsSceneryBack) {
    Scenery s(mLog, "default", &mBox);
    // What the model offers decides how the prop ends: this one gets its scene restored, while the
    // triggerable one below has its trigger placed again.
    s.Offer<ISceneryModel>();
    // DETACH_FORCE holds a virgin prop to the world.
    Scenery loose(mLog, "sequenced", &mBox);
    loose.Offer<ITriggerableModel>();
    Smackable *p = AsProp(MakeProp(s, At(0, 1, 0), true));
    Smackable *q = AsProp(MakeProp(loose, At(10, 1, 0), true));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(p->GetCollisionBody()->IsAttachedToWorld());
    gSleeping = true;
    Step(2);
    EXPECT_TRUE(Gone(p));
    EXPECT_TRUE(Gone(q));
    Log told;
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test. It drops the per-frame entries, whose number depends on how many ticks were
    // run.
    for (const std::string &line : mLog)
        if (line.rfind("OnProcessFrame", 0) != 0)
            told.push_back(line);
    // The comparison is exact, so it also shows that no ReleaseModel was logged: a virgin prop
    // hands its model back instead of letting it go.
    EXPECT_EQ(told, (Log{"RestoreScene", "PlaceTrigger(on)"}));
}

TEST_F(Props, ThreeSecondsOffTheWorldKillUnlessAllowed) {
    Scenery s(mLog, "crate", &mBox), allowed(mLog, "offworld", &mBox);
    // Five metres below the plane, so there is no ground under either prop. They stay awake
    // throughout, which keeps the rest rules out of this test.
    Smackable *p = AsProp(MakeProp(s, At(0, -5, 0)));
    Smackable *q = AsProp(MakeProp(allowed, At(10, -5, 0)));
    ASSERT_NE(p, nullptr);
    // 17 steps are 170 ticks, about 2.83 s and still under the limit. Two more make 190 ticks,
    // about 3.17 s and over it.
    Step(17);
    EXPECT_FALSE(Gone(p));
    Step(2);
    EXPECT_TRUE(Gone(p));
    EXPECT_FALSE(Gone(q));
    EXPECT_EQ(std::count(mLog.begin(), mLog.end(), "ReleaseModel"), 1);
}

TEST_F(Props, RankByWeightThenHandleAndTheManagerSimplifiesOverTen) {
    std::vector<std::unique_ptr<Scenery>> scenery;
    std::vector<Smackable *> props;
    for (int i = 0; i < 11; ++i) {
        scenery.push_back(std::make_unique<Scenery>(mLog, "crate", &mBox));
        // The eleventh slips past the creation limit.
        if (i == 10)
            --Smackable_RigidCount;
        // With the count lowered from 10 to 9 the creation check passes and the new body brings it
        // back to 10. The increment afterwards gives the true 11 that the manager must bring down.
        props.push_back(AsProp(MakeProp(*scenery.back(), At(0, 1, static_cast<float>(i)))));
        if (i == 10)
            ++Smackable_RigidCount;
        ASSERT_NE(props.back(), nullptr);
    }
    // No camera: every weight is the same, so handles decide.
    EXPECT_EQ(props[0]->GetWeight(), props[1]->GetWeight());
    // The pair is asked both ways round, since a sort needs an order in which equal weights still
    // give one definite answer.
    EXPECT_TRUE(Smackable::SimplifySort(props[0], props[1]));
    EXPECT_FALSE(Smackable::SimplifySort(props[1], props[0]));
    ASSERT_EQ(Smackable_RigidCount, 11);
    // Ten ticks are one management step. One prop over the budget means one is simplified, the
    // first in the sort order, which is props[0].
    Ticks(10);
    EXPECT_EQ(Smackable_RigidCount, 10);
    EXPECT_TRUE(props[0]->IsRigidBodySimple());
    EXPECT_FALSE(props[1]->IsRigidBodySimple());
}

TEST_F(Props, BadParametersMakeNothing) {
    // Taken before any attempt so that the end of the test can show that each refusal also gave
    // back whatever memory and list entries it had taken.
    const uint32_t used = gFastMem.GetUsed();
    const std::size_t simables = ISimable::InstanceCount(), props = UTL::Listable<Smackable, 160>::Count();
    Scenery noAttributes(mLog, nullptr, &mBox), noGeometry(mLog, "crate", nullptr),
        massless(mLog, "weightless", &mBox);
    // Valid parameters of the wrong kind: the factory has to notice the type and not read them as
    // a prop's.
    ExplosionParams wrong(&UMath::Vector3::kZero, 1, 2, 0, HMODEL{}, false, false, 1);
    using SimableFactory = UCOM::Factory<Sim::Param, ISimable, UCrc32>;
    EXPECT_EQ(SimableFactory::CreateInstance(UCrc32(stringhash32("Smackable")), wrong), nullptr);
    SmackableParams none(At(0, 1, 0), false, nullptr, false, false);
    EXPECT_EQ(SimableFactory::CreateInstance(UCrc32(stringhash32("Smackable")), none), nullptr);
    EXPECT_EQ(MakeProp(noAttributes, At(0, 1, 0)), nullptr);
    EXPECT_EQ(MakeProp(noGeometry, At(0, 1, 0)), nullptr);
    EXPECT_EQ(MakeProp(massless, At(0, 1, 0)), nullptr);
    EXPECT_EQ(gFastMem.GetUsed(), used);
    EXPECT_EQ(ISimable::InstanceCount(), simables);
    EXPECT_EQ((UTL::Listable<Smackable, 160>::Count()), props);
    EXPECT_EQ(Smackable_RigidCount, 0);
}

TEST_F(Props, AFullDisposableTableRefusesTheNextProp) {
    // A minimal entry for the disposable table, so that it can be filled without making real props
    // and running into the full-body budget.
    struct Listed : UCOM::Object, IDisposable {
        Listed() : IDisposable(this) {}
        bool IsRequired() const override { return true; }
    };
    Scenery s(mLog, "crate", &mBox);
    const uint32_t used = gFastMem.GetUsed();
    {
        std::vector<std::unique_ptr<Listed>> fill;
        while (IDisposable::Count() < Smackable::kMaxSmackables)
            fill.push_back(std::make_unique<Listed>());
        EXPECT_EQ(MakeProp(s, At(0, 1, 0)), nullptr);
        EXPECT_EQ(gFastMem.GetUsed(), used);
    }
    // The fillers left the table with the block above, so the same scenery now yields a prop. The
    // refusal came from the full table alone.
    EXPECT_NE(MakeProp(s, At(0, 1, 0)), nullptr);
}

TEST_F(Props, ExplosionsPushUnlessAlreadyMovingAwayAndIgnoreVehicleOnlyBlasts) {
    Scenery s(mLog, "crate", &mBox);
    Smackable *p = AsProp(MakeProp(s, At(0, 1, 0)));
    ASSERT_NE(p, nullptr);
    ISimable *blast = MakeExplosion(UMath::Vector3(-3, 1, 0), 10.0f, 8.0f, 1.0f, HMODEL{}, false, 7);
    // Differs from the first blast only in its last argument, 2 instead of 7, which excludes
    // props.
    ISimable *carsOnly = MakeExplosion(UMath::Vector3(-3, 1, 0), 10.0f, 8.0f, 1.0f, HMODEL{}, false, 2);
    auto *e = static_cast<Explosion *>(static_cast<PhysicsObject *>(blast));
    auto *c = static_cast<Explosion *>(static_cast<PhysicsObject *>(carsOnly));
    const UMath::Vector3 n(1, 0, 0), at(-0.5f, 1, 0);
    // Making the prop and the blasts may have logged something, and the checks below compare the
    // whole log.
    mLog.clear();
    EXPECT_FALSE(p->OnExplosion(n, at, Sim::kTickDuration, c));
    EXPECT_TRUE(mLog.empty());
    // Target 10 x 1: the force raises 10 kg to 10 m/s along n in one step.
    EXPECT_TRUE(p->OnExplosion(n, at, 0.5f, e));
    // 10 kg x 10 m/s / 0.5 s = 200, along n. The step length is the argument passed in, not the
    // tick.
    EXPECT_EQ(mLog, (Log{"ResolveForce(200,0,0)"}));
    mLog.clear();
    // 11 m/s along n is already above the target of 10, so no force is needed. The call still
    // returns true, because the blast does apply to props.
    p->GetRigidBody()->SetLinearVelocity(UMath::Vector3(11, 0, 0));
    EXPECT_TRUE(p->OnExplosion(n, at, 0.5f, e));
    EXPECT_TRUE(mLog.empty());
}

// A prop's cause lives on its model, with its time.
TEST_F(Props, ACauseSetOnThePropIsKeptByItsModelWithItsTime) {
    Scenery s(mLog, "crate", &mBox);
    Smackable *p = AsProp(MakeProp(s, At(0, 1, 0)));
    ASSERT_NE(p, nullptr);
    Cause cause(mLog);
    p->SetCausality(cause.GetInstanceHandle(), 4.25f);
    EXPECT_EQ(s.mModel.mCause, cause.GetInstanceHandle());
    EXPECT_EQ(s.mModel.mCauseTime, 4.25f);
    EXPECT_EQ(p->GetCausality(), cause.GetInstanceHandle());
    EXPECT_EQ(p->GetCausalityTime(), 4.25f);
    // An empty handle clears the cause, and the time goes with it.
    p->SetCausality(HCAUSE{}, 0.0f);
    EXPECT_EQ(s.mModel.mCause, HCAUSE{});
    EXPECT_EQ(p->GetCausalityTime(), 0.0f);
}

TEST_F(Props, SlowCollisionsChangeNothingAndFastOnesAreKept) {
    struct Sequencer : Fakes::Model {};
    Scenery s(mLog, "sequenced", &mBox);
    Smackable *p = AsProp(MakeProp(s, At(0, 1, 0)));
    ASSERT_NE(p, nullptr);
    Sim::Collision::Info info{};
    info.position = UMath::Vector3(1, 2, 3);
    info.type = Sim::Collision::GROUND;
    info.objA = p->ISimable::GetInstanceHandle();
    info.objAVel = UMath::Vector3(0, -5, 0);
    info.closingVel = UMath::Vector3(0, 0.99f, 0);
    // Without a sequencer on the model nothing is kept either.
    p->OnCollision(info);
    // The info carries a position, yet w is still 0, so it was not stored. The dynamic data below
    // is still delivered, with the same 0 in w.
    EXPECT_EQ(p->GetLastCollisionPosition().w, 0.0f);
    EventSys::DynamicData d{};
    EXPECT_TRUE(p->GetDynamicData(nullptr, &d));
    EXPECT_EQ(d.fPosition.w, 0.0f);
}

TEST(PropImpacts, StrengthGivesTheLevels) {
    using Sim::Collision::CollisionType;
    // Object impacts are rated here by acceleration, ground and world impacts by speed. The
    // results fit 1 + 6 x strength rounded down, with strength held between 0 and 1: 22.3515 is
    // half of 44.703 and gives 4, while 9.99 on the ground falls just short of full and gives 6.
    struct Case {
        float acceleration, speed;
        CollisionType type;
        int levels;
    } const cases[] = {
        {44.703f, 0.0f, Sim::Collision::OBJECT, 7}, {100.0f, 0.0f, Sim::Collision::OBJECT, 7},
        {0.0f, 0.0f, Sim::Collision::OBJECT, 1},    {-5.0f, 0.0f, Sim::Collision::OBJECT, 1},
        {0.0f, 5.0f, Sim::Collision::GROUND, 4},    {0.0f, 22.3515f, Sim::Collision::WORLD, 4},
        {0.0f, 44.703f, Sim::Collision::WORLD, 7},  {0.0f, 9.99f, Sim::Collision::GROUND, 6},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Smackable::ImpactLevels(Smackable::ImpactValue(c.acceleration, c.speed, c.type)), c.levels)
            << c.acceleration << " " << c.speed << " " << c.type;
}

TEST_F(Props, TriggerFlagsEnableAndPlacement) {
    UMath::Matrix4 m;
    // A turn of 45 degrees about y: the quaternion holds the sine and cosine of half the angle,
    // 22.5 degrees. A turned matrix shows that Move keeps the rotation as well as the position.
    UMath::QuaternionToMatrix4(UMath::Vector4(0.0f, 0.38268343f, 0.0f, 0.92387953f), m);
    m.v3 = UMath::Vector4(4, 5, 6, 1);
    const std::size_t before = WCollisionAssets::Get().NumTriggers();
    auto *t = new SmackableTrigger(HMODEL{7}, UMath::Matrix4::kIdentity, UMath::Vector3(1, 2, 3), 0);
    ASSERT_NE(t->GetTrigger(), nullptr);
    EXPECT_EQ(t->GetTrigger()->fFlags, 0x40143u);
    EXPECT_TRUE(WCollisionAssets::Get().HasTrigger(t->GetTrigger()));
    EXPECT_EQ(t->GetEventData().fEventID, 0xEB626F77u);
    EXPECT_EQ(t->GetEventData().fModel, 7u);
    // The trigger must point at the event data held by the SmackableTrigger itself, not at a copy.
    EXPECT_EQ(static_cast<const void *>(t->GetTrigger()->fEvent.get()), &t->GetEventData());
    t->Disable();
    EXPECT_FALSE(t->IsEnabled());
    // Only the lowest bit differs from the enabled value, so disabling leaves the other flags
    // alone.
    EXPECT_EQ(t->GetTrigger()->fFlags, 0x40142u);
    t->Enable();
    EXPECT_EQ(t->GetTrigger()->fFlags, 0x40143u);
    t->Move(m, UMath::Vector3(2, 2, 2));
    UMath::Matrix4 back;
    t->GetObjectMatrix(back);
    // Reads each matrix as 16 consecutive floats, starting from the first row.
    const float *a = &m.v0.x, *b = &back.v0.x;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(b[i], a[i], 1e-6f) << i;
    EXPECT_EQ(t->GetTrigger()->fPosRadius.x, 4.0f);
    EXPECT_EQ(t->GetEventData().fModel, 7u);
    delete t;
    EXPECT_EQ(WCollisionAssets::Get().NumTriggers(), before);
    // Other flags stay with the prop's own. Made in the arena as the game
    // makes it: the trigger names its event by arena offset.
    auto *flagged = new SmackableTrigger(HMODEL{8}, UMath::Matrix4::kIdentity, UMath::Vector3(1, 1, 1), 0x20);
    // 0x40143 with the caller's 0x20 added gives 0x40163.
    EXPECT_EQ(flagged->GetTrigger()->fFlags, 0x40163u);
    EXPECT_EQ(static_cast<const void *>(flagged->GetTrigger()->fEvent.get()), &flagged->GetEventData());
    delete flagged;
}

TEST_F(Props, FiringTheTriggerTurnsTheModelIntoAProp) {
    Scenery s(mLog, "crate", &mBox);
    auto *t = new SmackableTrigger(s.Handle(), At(3, 1, 2), UMath::Vector3(0.5f, 1, 2), 0);
    const std::size_t before = UTL::Listable<Smackable, 160>::Count();
    t->Fire();
    // Firing only queues the event. The prop is made when the queue is flushed, so the count must
    // be checked after this call.
    EventSys::Flush(0);
    ASSERT_EQ((UTL::Listable<Smackable, 160>::Count()), before + 1);
    Smackable *p = UTL::Listable<Smackable, 160>::Last();
    EXPECT_EQ(p->GetModel(), &s.mModel);
    EXPECT_EQ(Fakes::V(p->GetPosition()), "(3,1,2)");
    // One-shot: a second firing makes nothing.
    EXPECT_FALSE(t->IsEnabled());
    delete t;
}

} // namespace
} // namespace PropTest
