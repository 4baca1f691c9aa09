// The car's parts broken off as props, its push and credit from explosions,
// and the live data it gives its event sequencer.

#include <gtest/gtest.h>

#include <memory>

#include "PVehicleSupport.hpp"
#include "Interfaces/Simables/ICause.hpp"
#include "Interfaces/Simables/IRenderable.hpp"
#include "Physics/Explosion.hpp"
#include "eventsys/EventData.hpp"

namespace VehicleTest {
namespace {

// The factories construct the behaviours, so the model reaches Draw through this global. Draw
// reads it on every call, which lets a test swap or take away the model of a car already made.
HMODEL gCarModel{};
Fakes::Log *gForceLog = nullptr;

// The draw behaviour: it renders the test's car model.
class Draw : public Behavior, public IRenderable {
public:
    explicit Draw(const BehaviorParams &bp) : Behavior(bp, 1), IRenderable(bp.fowner) {}
    static Behavior *Construct(const BehaviorParams &bp) { return new Draw(bp); }
    void Reset() override {}
    bool IsRenderable() const override { return true; }
    bool InView() const override { return true; }
    HMODEL GetModelHandle() const override { return gCarModel; }
    IModel *GetModel() override { return FindModel(gCarModel); }
    const IModel *GetModel() const override { return FindModel(gCarModel); }
    float DistanceToView() const override { return 0.0f; }
};

// The full body, noting the forces it is given.
class ForceBody : public RigidBody {
public:
    using RigidBody::RigidBody;
    // Answers null when the parameters are not those of a full body, so the load fails instead of
    // building from the wrong data.
    static Behavior *Construct(const BehaviorParams &bp) {
        const RBComplexParams *p = bp.fparams.Fetch<RBComplexParams>();
        return p ? new ForceBody(bp, *p) : nullptr;
    }
    // The base is not called, so a logged force changes no velocity and the speeds stay as the
    // test set them. The point of the force is dropped.
    void ResolveForce(const UMath::Vector3 &f, const UMath::Vector3 &) override {
        if (gForceLog)
            gForceLog->push_back("ResolveForce" + Fakes::V(f));
    }
};

// The prop factory's answer: a simable with a logging body, or nothing.
Fakes::Log gPropLog;
bool gRefuseProps = false;
// Owns the latest prop. MakeProp hands out a bare pointer into it, so the next prop made destroys
// the one before.
std::unique_ptr<Fakes::Car> gProp;
ISimable *MakeProp(Sim::Param p) {
    if (gRefuseProps || !p.Fetch<SmackableParams>())
        return nullptr;
    gPropLog.push_back("Smackable");
    gProp = std::make_unique<Fakes::Car>(gPropLog);
    return &gProp->mSimable;
}

struct Explosive : UCOM::Object, IExplosion {
    Explosive() : IExplosion(this) {}
    const UMath::Vector3 &GetOrigin() const override { return UMath::Vector3::kZero; }
    float GetExpansionSpeed() const override { return mSpeed; }
    float GetMaximumRadius() const override { return 10; }
    float GetRadius() const override { return 1; }
    HCAUSE GetCausality() const override { return mCause; }
    float GetCausalityTime() const override { return 0; }
    bool HasDamage() const override { return true; }
    unsigned int GetTargets() const override { return mTargets; }
    HMODEL GetSource() const override { return HMODEL{}; }
    float mSpeed = 30.0f;
    unsigned int mTargets = 7;
    HCAUSE mCause{};
};

struct Cause : UCOM::Object, ICause {
    explicit Cause(Fakes::Log &log) : UCOM::Object(1), ICause(this), mLog(log) {}
    void OnCausedCollision(const Sim::Collision::Info &, ISimable *, ISimable *) override {}
    void OnCausedExplosion(IExplosion *, ISimable *) override { mLog.push_back("OnCausedExplosion"); }
    Fakes::Log &mLog;
};

class VehicleParts : public VehicleFixture {
protected:
    void SetUp() override {
        VehicleFixture::SetUp();
        gCarModel = mCarModel.Handle();
        gForceLog = &mLog;
        gPropLog.clear();
        gRefuseProps = false;
    }
    void TearDown() override {
        // The globals are cleared before the base shuts the simulation down, so while the car goes
        // away its body logs no forces and Draw has no model to give.
        gForceLog = nullptr;
        gProp.reset();
        gCarModel = HMODEL{};
        VehicleFixture::TearDown();
    }
    // Declared before the models, which are built with it and are destroyed first.
    Fakes::Log mLog;
    Fakes::ModelObject mCarModel{mLog}, mPiece{mLog};
    // The base fixture also registers the name TestDraw, for a plain behaviour. The tests depend
    // on this one being constructed instead; as a member of the derived fixture it is registered
    // later.
    Behavior::Prototype mDrawProto{UCrc32("TestDraw"), &Draw::Construct};
    Behavior::Prototype mBodyProto{UCrc32("RigidBody"), &ForceBody::Construct};
    UCOM::Factory<Sim::Param, ISimable, UCrc32>::Prototype mPropProto{UCrc32(stringhash32("Smackable")),
                                                                      &MakeProp};
};

// Each refusal comes at a later stage: no model, part not visible, no piece, piece without bounds,
// prop refused. A release is expected only in the last two, where the piece already exists and
// would otherwise be left over. When the prop is made the piece is in use and must not be
// released.
TEST_F(VehicleParts, SpawnPartRefusesWhatItCannotMakeAndReleasesThePiece) {
    PVehicle *car = Make("vantor", DRIVER_RACER);
    ASSERT_NE(car, nullptr);
    CollisionGeometry::Bounds bounds{};
    // With the other three parts zero, w alone gives an orientation of no rotation.
    bounds.fOrientation[3] = 32767;
    const UCrc32 part("HOOD");
    struct Case {
        bool model, visible, piece, geometry, refuse;
        bool made;
        int released;
    } const cases[] = {
        {false, true, true, true, false, false, 0}, {true, false, true, true, false, false, 0},
        {true, true, false, true, false, false, 0}, {true, true, true, false, false, false, 1},
        {true, true, true, true, true, false, 1},   {true, true, true, true, false, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << c.visible << c.piece << c.geometry << c.refuse);
        // One car serves all the cases, so the log must start empty for the release count to
        // belong to this case.
        mLog.clear();
        gCarModel = c.model ? mCarModel.Handle() : HMODEL{};
        mCarModel.mModel.mPartVisible = c.visible;
        mCarModel.mModel.mSpawn = c.piece ? &mPiece.mModel : nullptr;
        mPiece.mModel.mBounds = c.geometry ? &bounds : nullptr;
        gRefuseProps = c.refuse;
        EXPECT_EQ(car->SpawnPart(part, UCrc32("HOOD_C"), UCrc32("hood")) != nullptr, c.made);
        EXPECT_EQ(std::count(mLog.begin(), mLog.end(), "ReleaseModel"), c.released);
    }
}

TEST_F(VehicleParts, APartLeavesWithTheCarsMotionAtItsPlace) {
    PVehicle *car = Make("vantor", DRIVER_RACER, UMath::Vector3(0, 0, 0));
    ASSERT_NE(car, nullptr);
    car->GetRigidBody()->SetLinearVelocity(UMath::Vector3(0, 0, 30));
    car->GetRigidBody()->SetAngularVelocity(UMath::Vector3(0, 1, 0));
    CollisionGeometry::Bounds bounds{};
    bounds.fOrientation[3] = 32767;
    bounds.fPosition[1] = 500; // 0.5 m above the model's origin
    mPiece.mModel.mBounds = &bounds;
    mCarModel.mModel.mSpawn = &mPiece.mModel;
    mCarModel.mModel.mTransform.v3 = UMath::Vector4(10, 0, 20, 1);
    ASSERT_NE(car->SpawnPart(UCrc32("HOOD"), UCrc32(), UCrc32()), nullptr);
    // The prop gets the car's own linear velocity, with nothing added for the spin at the part's
    // distance. The exact log also fixes the order: the prop is made first and then given its two
    // velocities.
    EXPECT_EQ(gPropLog, (Fakes::Log{"Smackable", "SetLinearVelocity(0,0,30)", "SetAngularVelocity(0,1,0)"}));
}

// The force is what brings 1500 kg to 16 m/s within the step: 1500 x 16 / 0.5 = 48000. The second
// blast finds the car at 20 m/s along the push, above 16, and already caused, so it neither pushes
// nor credits, yet still answers true. The third is aimed at smackables alone and is turned down.
TEST_F(VehicleParts, ExplosionsPushToTheirTargetSpeedAndCreditACauseOnce) {
    PVehicle *car = Make("vantor", DRIVER_RACER);
    ASSERT_NE(car, nullptr);
    ASSERT_EQ(car->GetRigidBody()->GetMass(), 1500.0f);
    Explosive blast;
    Cause cause(mLog);
    blast.mCause = cause.GetInstanceHandle();
    const UMath::Vector3 n(1, 0, 0), at(0, 0, 0);
    // 30 x 800 / 1500 = 16 m/s, reached in one step of 0.5 s.
    EXPECT_TRUE(car->OnExplosion(n, at, 0.5f, &blast));
    EXPECT_EQ(mLog, (Fakes::Log{"OnCausedExplosion", "ResolveForce(48000,0,0)"}));
    mLog.clear();
    mCarModel.mModel.mCause = blast.mCause; // the car answers with its model's cause
    car->GetRigidBody()->SetLinearVelocity(UMath::Vector3(20, 0, 0));
    EXPECT_TRUE(car->OnExplosion(n, at, 0.5f, &blast));
    EXPECT_EQ(mLog, Fakes::Log{});
    blast.mTargets = EXPLOSION_TARGET_SMACKABLES;
    EXPECT_FALSE(car->OnExplosion(n, at, 0.5f, &blast));
}

// The car's cause lives on its model: set there, answered from there, and
// an explosion that finds the car already caused credits nobody again.
TEST_F(VehicleParts, ACauseSetOnTheCarIsKeptByItsModelWithItsTime) {
    PVehicle *car = Make("vantor", DRIVER_RACER);
    ASSERT_NE(car, nullptr);
    Cause cause(mLog);
    car->SetCausality(cause.GetInstanceHandle(), 2.5f);
    EXPECT_EQ(mCarModel.mModel.mCause, cause.GetInstanceHandle());
    EXPECT_EQ(mCarModel.mModel.mCauseTime, 2.5f);
    EXPECT_EQ(car->GetCausality(), cause.GetInstanceHandle());
    EXPECT_EQ(car->GetCausalityTime(), 2.5f);
    Explosive blast;
    blast.mCause = cause.GetInstanceHandle();
    EXPECT_TRUE(car->OnExplosion(UMath::Vector3(1, 0, 0), UMath::Vector3(0, 0, 0), 0.5f, &blast));
    // Only the credit is counted, since the same blast may also log its push.
    EXPECT_EQ(std::count(mLog.begin(), mLog.end(), "OnCausedExplosion"), 0);
    // Without a model there is nothing to keep it.
    gCarModel = HMODEL{};
    car->SetCausality(HCAUSE{}, 7.0f);
    // The call with 7 found no model to write to, so the old model keeps 2.5 and the car answers
    // with the defaults.
    EXPECT_EQ(mCarModel.mModel.mCauseTime, 2.5f);
    EXPECT_EQ(car->GetCausality(), HCAUSE{});
    EXPECT_EQ(car->GetCausalityTime(), 0.0f);
}

TEST_F(VehicleParts, DynamicDataCarriesVelocitiesWithWOne) {
    PVehicle *car = Make("vantor", DRIVER_RACER, UMath::Vector3(1, 2, 3));
    ASSERT_NE(car, nullptr);
    car->GetRigidBody()->SetLinearVelocity(UMath::Vector3(4, 5, 6));
    EventSys::DynamicData d{};
    // A marker: the call must leave this field as the caller set it.
    d.fTriggerStimulus = 99;
    ASSERT_TRUE(car->GetDynamicData(nullptr, &d));
    EXPECT_EQ(d.fhSimable, car->ISimable::GetInstanceHandle());
    EXPECT_EQ(d.fWorldID, car->GetWorldID());
    EXPECT_EQ(d.fPosition.w, 0.0f);
    EXPECT_EQ(d.fVector.w, 0.0f);
    EXPECT_EQ(d.fVelocity.w, 1.0f);
    EXPECT_EQ(d.fAngularVelocity.w, 1.0f);
    EXPECT_EQ(d.fVelocity.z, 6.0f);
    EXPECT_EQ(d.fPosition.y, 2.0f);
    EXPECT_EQ(d.fhModel, mCarModel.Handle());
    EXPECT_EQ(d.fTriggerStimulus, 99);
    car->Kill();
    EventSys::DynamicData untouched{};
    EXPECT_FALSE(car->GetDynamicData(nullptr, &untouched));
    // The handle still being empty shows that a killed car refuses before it writes one.
    EXPECT_EQ(untouched.fhSimable, HSIMABLE{});
}

} // namespace
} // namespace VehicleTest
