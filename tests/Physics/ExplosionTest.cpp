// Explosions: their start and growth on the tick's schedule, who they tell,
// their flags, the factory's refusals, and one made by the world event.

#include <gtest/gtest.h>

#include "Nokra/FastMem.hpp"
#include "PropSupport.hpp"
#include "generated/Events/ESpawnWorldExplosion.hpp"

namespace PropTest {
namespace {

class Explosions : public PropFixture {};

// Both casts are unchecked, so this is only for simables that MakeExplosion returned.
Explosion *AsExplosion(ISimable *s) {
    return static_cast<Explosion *>(static_cast<PhysicsObject *>(s));
}

// An explodeable object with a full body of 1 m, optionally drawing a model.
class Target : public PhysicsObject, public IExplodeable, public IRenderable {
public:
    explicit Target(const UMath::Vector3 &at)
        : PhysicsObject("explosion", "default", SIMABLE_VEHICLE, HSIMABLE{}, 0), IExplodeable(this),
          IRenderable(this) {
        const UMath::Vector3 zero = UMath::Vector3::kZero, half(0.5f, 0.5f, 0.5f), moment(1, 1, 1);
        RBComplexParams p(at, zero, zero, UMath::Matrix4::kIdentity, 100.0f, moment, half, true, nullptr, 0);
        // Gives the object the body that the tests pass to Overlap.
        LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY), UCrc32(stringhash32("RigidBody")), p);
    }
    void OnTaskSimulate(float) override {}
    IModel *GetModel() override { return nullptr; }
    const IModel *GetModel() const override { return nullptr; }
    // Records one radius per call, so the length of mRadii tells how often the object was told and
    // its order shows the growth.
    bool OnExplosion(const UMath::Vector3 &n, const UMath::Vector3 &, float, IExplosion *e) override {
        mRadii.push_back(e->GetRadius());
        mNormal = n;
        return true;
    }
    bool IsRenderable() const override { return true; }
    bool InView() const override { return true; }
    // Empty unless a test sets it, so a plain target does not draw the explosion's source.
    HMODEL GetModelHandle() const override { return mModel; }
    float DistanceToView() const override { return 0.0f; }

    HMODEL mModel{};
    std::vector<float> mRadii;
    UMath::Vector3 mNormal{0, 0, 0};
};

TEST_F(Explosions, AnObjectInsideIsToldEveryTickUnlessItDrawsTheSource) {
    Log log;
    Fakes::ModelObject source(log);
    // Being told is suppressed only when the target draws the source model and the explosion is
    // not flagged as an effect of it. With the flag set, the third row is told on each of the 3
    // ticks again.
    struct Case {
        bool drawsSource, effectSource;
        std::size_t told;
    } const cases[] = {{false, false, 3}, {true, false, 0}, {true, true, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.drawsSource) + std::to_string(c.effectSource));
        Target *t = new Target(UMath::Vector3(2.0f, 0.0f, 0.0f));
        if (c.drawsSource)
            t->mModel = source.Handle();
        // The target's near face is at 2 - 0.5 = 1.5 m, inside the start radius of 1.8, so it is
        // reached from the first tick.
        ISimable *e =
            MakeExplosion(UMath::Vector3(0, 0, 0), 6.0f, 5.0f, 1.8f, source.Handle(), c.effectSource);
        ASSERT_NE(e, nullptr);
        // The pass that finds overlaps is the rigid bodies'; here the map stays as set.
        Overlap(e, t->GetRigidBody());
        Ticks(3);
        EXPECT_EQ(t->mRadii.size(), c.told);
        if (c.told == 3) {
            // The first call still sees the start radius, so objects are told before the explosion
            // grows in that tick.
            EXPECT_EQ(t->mRadii[0], 1.8f);
            EXPECT_GT(t->mRadii[2], t->mRadii[1]);
            // Away from the centre.
            EXPECT_EQ(Fakes::V(t->mNormal), "(1,0,0)");
        }
        // Killed objects go at a later tick, so one is run here to give the next row a clean
        // start.
        e->Kill();
        t->Kill();
        Ticks(1);
    }
}

TEST_F(Explosions, ABodyOutOfReachOrWithoutTheInterfaceIsNotTold) {
    // With its near face at 9.5 m it lies beyond the largest radius of 5, although Overlap lists
    // it; distance alone must rule it out.
    Target *far = new Target(UMath::Vector3(10.0f, 0.0f, 0.0f));
    ISimable *e = MakeExplosion(UMath::Vector3(0, 0, 0), 6.0f, 5.0f, 1.0f);
    ISimable *other = MakeExplosion(UMath::Vector3(0.5f, 0, 0), 6.0f, 5.0f, 1.0f);
    Overlap(e, far->GetRigidBody());
    // The other explosion has a body but cannot be told of explosions, so this pair has to be
    // passed over.
    Overlap(e, other->GetRigidBody());
    Ticks(2);
    EXPECT_TRUE(far->mRadii.empty());
}

TEST_F(Explosions, StartRadiusHasAFloor) {
    // Zero, negative and tiny starts are all raised to 0.01; the start of 2.0 further down is kept
    // as given.
    for (float start : {0.0f, -3.0f, 0.005f}) {
        ISimable *e = MakeExplosion(UMath::Vector3(0, 0, 0), 10.0f, 5.0f, start);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(AsExplosion(e)->GetRadius(), 0.01f);
        e->Kill();
    }
    ISimable *e = MakeExplosion(UMath::Vector3(0, 0, 0), 10.0f, 5.0f, 2.0f);
    EXPECT_EQ(AsExplosion(e)->GetRadius(), 2.0f);
}

TEST_F(Explosions, GrowsEveryTickAndDiesInsteadOfPassingItsMaximum) {
    ISimable *e = MakeExplosion(UMath::Vector3(1, 2, 3), 10.0f, 5.0f, 1.0f);
    ASSERT_NE(e, nullptr);
    Explosion *x = AsExplosion(e);
    // 24 ticks of 10 / 60 take the radius from 1 to just under 5; the rounding leaves it below the
    // maximum, so the explosion is still alive.
    Ticks(24);
    ASSERT_FALSE(x->IsDirty());
    // Single-precision growth by 10/60 a tick from 1.
    EXPECT_EQ(x->GetRadius(), 4.9999995f);
    EXPECT_EQ(x->GetMaximumRadius(), 5.0f);
    EXPECT_EQ(UVector3(x->GetOrigin()).Magnitude(), UVector3(UMath::Vector3(1, 2, 3)).Magnitude());
    // Counted while it is still alive; a dying explosion stays in the count until it is deleted.
    const std::size_t live = IExplosion::Count();
    // One more step would give about 5.17, past the maximum of 5, so the explosion is marked dirty
    // and keeps its last radius.
    Ticks(1);
    EXPECT_TRUE(x->IsDirty());
    EXPECT_EQ(x->GetRadius(), 4.9999995f);
    Ticks(1); // deleted at the next tick
    EXPECT_EQ(IExplosion::Count(), live - 1);
}

TEST_F(Explosions, AMaximumBelowTheStartActsOnceAndDies) {
    ISimable *e = MakeExplosion(UMath::Vector3(0, 0, 0), 10.0f, 1.0f, 2.0f);
    ASSERT_NE(e, nullptr);
    Ticks(1);
    EXPECT_TRUE(AsExplosion(e)->IsDirty());
    // The step that would pass the maximum is not applied, so the start radius stays although it
    // is larger than the maximum.
    EXPECT_EQ(AsExplosion(e)->GetRadius(), 2.0f);
}

TEST_F(Explosions, LightBodyPassesThroughOtherExplosionsAndSetsOffTriggers) {
    ISimable *e = MakeExplosion(UMath::Vector3(0, 0, 0), 10.0f, 5.0f, 1.0f);
    const auto *body = static_cast<const SimpleRigidBody *>(e->GetRigidBody());
    ASSERT_NE(body, nullptr);
    // Both sides use the mask, so all bits of 0xC100 must be set while the other flags are free to
    // vary.
    EXPECT_EQ(body->GetFlags() & 0xC100u, 0xC100u);
    EXPECT_TRUE(body->IsSimple());
}

TEST_F(Explosions, RefusalsLeaveNothingBehind) {
    // Memory use and both instance counts are noted before the first attempt; after all refusals
    // they must be back at the same values.
    const uint32_t used = gFastMem.GetUsed();
    const std::size_t explosions = IExplosion::Count(), simables = ISimable::InstanceCount();
    UMath::Vector3 at(0, 0, 0);
    // A block of another type.
    SmackableParams wrong(UMath::Matrix4::kIdentity, false, nullptr, false, false);
    using SimableFactory = UCOM::Factory<Sim::Param, ISimable, UCrc32>;
    // The factory finds the explosion by name but has to refuse a parameter block that is not its
    // own.
    EXPECT_EQ(SimableFactory::CreateInstance(UCrc32(stringhash32("Explosion")), wrong), nullptr);
    // No room for a light body.
    const unsigned int bodies = SimpleRigidBody::mCount;
    // Pretends that all light bodies are taken. The true count must be put back right after the
    // attempt, or later bodies could not be made.
    SimpleRigidBody::mCount = SimpleRigidBody::kMaxBodies;
    EXPECT_EQ(MakeExplosion(at, 10.0f, 5.0f, 1.0f), nullptr);
    SimpleRigidBody::mCount = bodies;
    // A full explosion table.
    struct Listed : UCOM::Object, IExplosion {
        // Being constructed is enough to take a place in the explosion table; the overrides only
        // satisfy the interface.
        Listed() : IExplosion(this) {}
        const UMath::Vector3 &GetOrigin() const override { return UMath::Vector3::kZero; }
        float GetExpansionSpeed() const override { return 0; }
        float GetMaximumRadius() const override { return 0; }
        float GetRadius() const override { return 0; }
        HCAUSE GetCausality() const override { return HCAUSE{}; }
        float GetCausalityTime() const override { return 0; }
        bool HasDamage() const override { return false; }
        unsigned int GetTargets() const override { return 0; }
        HMODEL GetSource() const override { return HMODEL{}; }
    };
    {
        // The inner scope destroys the fillers, and with them their table entries, before the
        // counts are compared below.
        std::vector<std::unique_ptr<Listed>> fill;
        while (IExplosion::Count() < Explosion::kMaxExplosions)
            fill.push_back(std::make_unique<Listed>());
        EXPECT_EQ(MakeExplosion(at, 10.0f, 5.0f, 1.0f), nullptr);
    }
    EXPECT_EQ(gFastMem.GetUsed(), used);
    EXPECT_EQ(IExplosion::Count(), explosions);
    EXPECT_EQ(ISimable::InstanceCount(), simables);
}

TEST_F(Explosions, WorldEventMakesOneThatGrowsAndDies) {
    // The position maps (x, y, z) to (-y, z, x).
    const std::size_t before = IExplosion::Count();
    // Renderer frame (10, 20, 5) is simulation (-20, 5, 10); speed 10 to 5 m from 1 m.
    Fakes::StaticBlob world = std::move(Fakes::StaticBlob(ESpawnWorldExplosion::kEventID)
                                            .Fl(10)
                                            .Fl(20)
                                            .Fl(5)
                                            .Fl(10)
                                            .Fl(5)
                                            .Fl(1)
                                            .U(0)
                                            .U(1)
                                            .U(0)
                                            .U(0)
                                            .U(0));
    Fakes::FireAndRun(world, EventSys::DynamicData{});
    ASSERT_EQ(IExplosion::Count(), before + 1);
    IExplosion *made = IExplosion::Last();
    EXPECT_EQ(Fakes::V(made->GetOrigin()), "(-20,5,10)");
    EXPECT_TRUE(made->HasDamage());
    EXPECT_EQ(made->GetTargets(), 3u);
    // The same start, speed and maximum as in GrowsEveryTickAndDiesInsteadOfPassingItsMaximum, so
    // the radius must match to the last digit.
    Ticks(24);
    EXPECT_EQ(made->GetRadius(), 4.9999995f);
    // One tick to die and one to be deleted.
    Ticks(2);
    EXPECT_EQ(IExplosion::Count(), before);
}

} // namespace
} // namespace PropTest
