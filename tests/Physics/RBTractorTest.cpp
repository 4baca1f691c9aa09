// Trucks and their trailers, pursuit and ghost bodies: the trailer is made
// through the vehicle factory (a fake here), hitched at the connectors of
// the two bodies' geometry and let go by the trailer task.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Interfaces/Simables/IInput.hpp"
#include "Physics/PVehicle.hpp"
#include "Physics/behaviors/RBCop.hpp"
#include "Physics/behaviors/RBGhost.hpp"
#include "Physics/behaviors/RBTractor.hpp"
#include "Physics/dynamics/Articulation.hpp"
#include "Physics/dynamics/Moment.hpp"
#include "PhysicsObjectSupport.hpp"
#include "Support/BoundsSupport.hpp"

namespace PhysicsTest {
namespace {

namespace CG = CollisionGeometry;
const UCrc32 kBodyMechanic = UCrc32(0x8BA55001u); // BEHAVIOR_MECHANIC_RIGIDBODY
constexpr unsigned int kDetachedStimulus = 0xE16B3A09u;

// A rig names box as its trailer and solo names none, so the choice of collection decides whether
// a truck asks the factory for a trailer.
const char *kVault = R"(
vault rbtractor
type float 4 f32
type bool 1
type Attrib::RefSpec 12
type Attrib::StringKey 8 stringkey
class rigidbodyspecs
field SLEEP_VELOCITY float
field IMMOBILE_OBJECT_COLLISIONS bool
collection rigidbodyspecs default
SLEEP_VELOCITY 0.05
IMMOBILE_OBJECT_COLLISIONS 1
class pvehicle layout 8
field MODEL Attrib::StringKey layout 0
field Trailer Attrib::RefSpec
collection pvehicle box
MODEL box
collection pvehicle rig
MODEL rig
Trailer pvehicle box
collection pvehicle solo
MODEL solo
)";

// Records where it was told to stand and reports success without moving any body. The last entry
// therefore shows the place that the tractor worked out for its trailer.
class TestVehicle : public Fakes::Vehicle {
public:
    using Fakes::Vehicle::Vehicle;
    bool SetVehicleOnGround(const UMath::Vector3 &p, const UMath::Vector3 &f, bool) override {
        mGrounded.push_back({p, f});
        return true;
    }
    struct Grounded {
        UMath::Vector3 at, forward;
    };
    std::vector<Grounded> mGrounded;
};

// All four wheels are down by default, so the detach timer has no reason to run until a test
// lowers mOnGround.
class TestChassis : public Fakes::Chassis {
public:
    using Fakes::Chassis::Chassis;
    int GetNumWheels() const override { return 4; }
    int GetNumWheelsOnGround() const override { return mOnGround; }
    int mOnGround = 4;
};

// Keeps both brakes, so a trailer's copy shows what the truck passed on. Gas is dropped.
class TestInput : public IInput {
public:
    explicit TestInput(UCOM::Object *o) : IInput(o) {}
    void ClearInput() override {}
    void SetControlGas(float) override {}
    void SetControlBrake(float b) override { mBrake = b; }
    float GetControlBrake() const override { return mBrake; }
    void SetControlHandBrake(float b) override { mHandBrake = b; }
    float GetControlHandBrake() const override { return mHandBrake; }
    float mBrake = 0.0f, mHandBrake = 0.0f;
};

// A vehicle object with fake parts, made before its body.
class Rig : public Thing {
public:
    // The log is declared ahead of the vehicle and chassis because both receive it in their
    // constructors. The parts exist before a body is loaded, so the body can find them on the
    // object while it is being set up.
    explicit Rig(const char *collection)
        : Thing(collection, SIMABLE_VEHICLE), mVehicle(this, mLog, this), mChassis(this, mLog), mInput(this) {
        // Points the fake at its pvehicle collection, which is where a truck's Trailer reference
        // is kept.
        mVehicle.mAttributes.Change(Attrib::StringToKeyConst(collection));
    }
    bool ProcessStimulus(unsigned int stimulus) override {
        mStimuli.push_back(stimulus);
        return true;
    }
    Fakes::Log mLog;
    TestVehicle mVehicle;
    TestChassis mChassis;
    TestInput mInput;
    std::vector<unsigned int> mStimuli;
};

// Turned about z so that the up vector's y is c.
UMath::Matrix4 Tilted(float c) {
    // Chosen so that c * c + s * s is 1, which keeps both turned rows at unit length: c = 0.75
    // gives s of about 0.661. The value of c must lie within -1 and 1.
    const float s = std::sqrt(1.0f - c * c);
    UMath::Matrix4 m = UMath::Matrix4::kIdentity;
    m.v0 = UMath::Vector4(c, s, 0, 0);
    m.v1 = UMath::Vector4(-s, c, 0, 0);
    return m;
}

class Tractors : public ObjectFixture {
protected:
    // The factory takes a plain function with no context argument, so MakeTrailer reaches the
    // running fixture through this pointer. It is null outside SetUp and TearDown, and MakeTrailer
    // then makes nothing.
    static Tractors *sCurrent;

    void SetUp() override {
        ObjectFixture::SetUp();
        mSpecs = Load(kVault, mGC);
        ASSERT_TRUE(mSpecs.mOk);
        // The order matters, because records are fetched by position: 0 for the truck, 1 for a
        // trailer with a connector, 2 for one without. The two connectors share a name and have
        // opposite genders.
        mBounds = std::make_unique<LoadedBounds>(std::vector<BoundsCollection>{
            MakeCollection("tractor", {MakeNode("", -1, 0),
                                       MakeNode("5THWHEEL", 0, CG::kBounds_Joint_Female, 0, 0.5f, -2)}),
            MakeCollection("trailer", {MakeNode("", -1, 0),
                                       MakeNode("5THWHEEL", 0, CG::kBounds_Joint_Male, 0, 0.5f, 3)}),
            MakeCollection("plain", {MakeNode("", -1, 0)})});
        ASSERT_TRUE(mBounds->mLoaded);
        sCurrent = this;
    }
    // Bodies were built on geometry from mBounds, so the rigs are killed and given a tick to go
    // before the bounds are released. The vault is unloaded last, after the base fixture has shut
    // down.
    void TearDown() override {
        for (Rig *r : mRigs)
            r->Kill();
        Ticks(1);
        mBounds.reset();
        sCurrent = nullptr;
        ObjectFixture::TearDown();
        Unload(mSpecs);
    }

    // Loading an RBTractor body calls back into MakeTrailer, which calls Make again for the
    // trailer. The rig is therefore listed before its body is loaded, and the local pointer is
    // used afterwards, since mRigs may have grown in the meantime.
    Rig *Make(const char *collection, const char *body, const CG::Bounds *geoms, const UMath::Vector3 &pos) {
        Rig *r = new Rig(collection);
        mRigs.push_back(r);
        const UMath::Vector3 zero(0, 0, 0), moment(1500, 1800, 600), half(1.2f, 1.5f, 3.0f);
        RBComplexParams params(pos, zero, zero, UMath::Matrix4::kIdentity, 9000.0f, moment, half, true, geoms,
                               0);
        r->LoadBehavior(kBodyMechanic, UCrc32(body), params);
        return r;
    }
    // The vehicle factory as the tractor uses it.
    static ISimable *MakeTrailer(Sim::Param param) {
        const VehicleParams *vp = param.Fetch<VehicleParams>();
        if (!vp || !sCurrent)
            return nullptr;
        // Counted before the refusal is considered, so a refused request still shows as one
        // attempt.
        ++sCurrent->mTrailersMade;
        if (sCurrent->mRefuseTrailers)
            return nullptr;
        sCurrent->mLastParams = vp->carClass;
        // Read at the time of the call, so mPlainTrailer and mRefuseTrailers must be set before
        // the truck is made.
        const CG::Bounds *geoms = sCurrent->mBounds->Record(sCurrent->mPlainTrailer ? 2 : 1, 0);
        Rig *t = sCurrent->Make("box", "RBTrailer", geoms, *vp->initialPos);
        return t;
    }
    // Valid only for a body of type RBTractor, the one that offers IArticulatedVehicle in these
    // tests. For other rigs the null from Find passes through the cast as null.
    RBTractor *Tractor(Rig *r) { return static_cast<RBTractor *>(r->Find<IArticulatedVehicle>()); }
    Rig *Truck(const char *collection = "rig") {
        Rig *r = Make(collection, "RBTractor", mBounds->Record(0, 0), UMath::Vector3(0, 1.5f, 0));
        return r;
    }
    // Matches on the vehicle pointer that the tractor holds, not on position in the list. Tests
    // that loop over cases leave earlier trucks and trailers in mRigs until TearDown, and those
    // must not be picked up.
    Rig *TrailerOf(Rig *truck) {
        for (Rig *r : mRigs)
            if (r != truck && Tractor(truck) && Tractor(truck)->GetTrailer() == &r->mVehicle)
                return r;
        return nullptr;
    }
    RigidBody *Body(Rig *r) { return static_cast<RigidBody *>(r->Find<IRigidBody>()); }

    LoadedVault mSpecs;
    std::unique_ptr<LoadedBounds> mBounds;
    std::vector<Rig *> mRigs;
    bool mRefuseTrailers = false, mPlainTrailer = false;
    int mTrailersMade = 0;
    DriverClass mLastParams = DRIVER_MAX;
    // Registers MakeTrailer under the name that the tractor asks for. As a member it is built
    // before SetUp runs, which is why MakeTrailer has to cope with a null sCurrent.
    UCOM::Factory<Sim::Param, ISimable, UCrc32>::Prototype mFactory{UCrc32("PVehicle"), &MakeTrailer};
};
Tractors *Tractors::sCurrent = nullptr;

TEST_F(Tractors, TheTruckMakesHitchesAndPosesItsTrailer) {
    Rig *truck = Truck();
    RBTractor *t = Tractor(truck);
    ASSERT_NE(t, nullptr);
    Rig *trailer = TrailerOf(truck);
    ASSERT_NE(trailer, nullptr);
    EXPECT_EQ(mLastParams, DRIVER_NONE);
    EXPECT_TRUE(t->IsHitched());
    EXPECT_NE(t->GetTrailerTask(), HSIMTASK{});
    // Has to hold before back() is called on the next line, as an empty vector has no last
    // element.
    ASSERT_FALSE(trailer->mVehicle.mGrounded.empty());
    // The connectors meet: (0, 0.5, -2) - (0, 0.5, 3) behind the truck at y 1.5.
    const UMath::Vector3 at = trailer->mVehicle.mGrounded.back().at;
    EXPECT_NEAR(at.x, 0.0f, 1e-5f);
    EXPECT_NEAR(at.y, 1.5f, 1e-5f);
    EXPECT_NEAR(at.z, -5.0f, 1e-5f);
    EXPECT_EQ(t->OnQueryVehicleCache(&trailer->mVehicle, nullptr), VCR_WANT);
    EXPECT_EQ(t->OnQueryVehicleCache(&truck->mVehicle, nullptr), VCR_DONTCARE);
    EXPECT_STREQ(t->GetCacheName(), "RBTractor");
    // A hitched truck never meets its own trailer; let go, it does.
    EXPECT_FALSE(t->CanCollideWith(*Body(trailer)));
    // Letting go ends the joint but not the tie: GetTrailer still answers, and the cache still
    // wants the trailer. The pointer is cleared only when the cache reports that the vehicle was
    // removed.
    t->SetHitch(false);
    EXPECT_TRUE(t->CanCollideWith(*Body(trailer)));
    EXPECT_EQ(t->OnQueryVehicleCache(&trailer->mVehicle, nullptr), VCR_WANT) << "wanted while unhitched";
    t->OnRemovedVehicleCache(&trailer->mVehicle);
    EXPECT_EQ(t->GetTrailer(), nullptr);
}

TEST_F(Tractors, WithoutATrailerItIsAVehicleBody) {
    struct Case {
        const char *what, *collection;
        bool refuse, plain;
        int made;
        bool task;
    };
    // The third case separates having a trailer from being hitched: the trailer is made and its
    // task runs, yet with no matching connector there is no joint.
    const Case cases[] = {
        {"no Trailer attribute", "solo", false, false, 0, false},
        {"the factory refuses", "rig", true, false, 1, false},
        {"a trailer without a connector", "rig", false, true, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both switches are set ahead of Truck, because the trailer is requested while the truck's
        // body is being loaded.
        mRefuseTrailers = c.refuse;
        mPlainTrailer = c.plain;
        mTrailersMade = 0;
        Rig *truck = Truck(c.collection);
        RBTractor *t = Tractor(truck);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(mTrailersMade, c.made);
        EXPECT_FALSE(t->IsHitched());
        EXPECT_FALSE(t->Pose());
        EXPECT_EQ(t->GetTrailerTask() != HSIMTASK{}, c.task) << "the task runs even without a joint";
        // Only the plain case gets a trailer back from the factory, so its flag doubles as the
        // expected answer.
        EXPECT_EQ(t->GetTrailer() != nullptr, c.plain);
    }
}

TEST_F(Tractors, TheTrailerTaskLetsGoWhenTheRigTipsOrFolds) {
    struct Case {
        const char *what;
        float truckUp, trailerUp;
        bool stays;
    };
    // Truck and trailer tilt together in the second and third rows, so the angle between them is
    // zero and only the upright limit is tried: 0.75 holds, 0.74 does not. In the last row 0.79 is
    // well within that limit, so it can only be the fold between the two that lets go.
    const Case cases[] = {
        {"upright", 1.0f, 1.0f, true},
        {"truck at 0.75", 0.75f, 0.75f, true},
        {"truck at 0.74", 0.74f, 0.74f, false},
        {"trailer at 0.74", 1.0f, 0.74f, false},
        {"folded to 0.79, both upright", 1.0f, 0.79f, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rig *truck = Truck();
        RBTractor *t = Tractor(truck);
        Rig *trailer = TrailerOf(truck);
        ASSERT_TRUE(trailer && t->IsHitched());
        // Both values differ from the fakes' initial 0, so brakes that were never passed on would
        // be noticed.
        truck->mInput.mBrake = 0.6f;
        truck->mInput.mHandBrake = 1.0f;
        static_cast<IRigidBody *>(t)->SetOrientation(Tilted(c.truckUp));
        static_cast<IRigidBody *>(Body(trailer))->SetOrientation(Tilted(c.trailerUp));
        // Kept in a variable because letting go clears the handle that the tractor reports.
        const HSIMTASK task = t->GetTrailerTask();
        // A handle that is not the trailer task is turned down. The hitch is still intact for the
        // real call that follows.
        EXPECT_FALSE(t->OnTask(HSIMTASK{}, 0.1f)) << "not its task";
        EXPECT_TRUE(t->OnTask(task, 0.1f));
        EXPECT_EQ(t->IsHitched(), c.stays);
        EXPECT_EQ(t->GetTrailerTask() != HSIMTASK{}, c.stays);
        // Hitched, the brakes go on to the trailer; let go, they come off.
        EXPECT_EQ(trailer->mInput.mBrake, c.stays ? 0.6f : 0.0f);
        EXPECT_EQ(trailer->mInput.mHandBrake, c.stays ? 1.0f : 0.0f);
        if (!c.stays) {
            // The stimuli are read after a tick has passed. The exact vectors also show that each
            // side was told once and not repeatedly.
            Ticks(1);
            EXPECT_EQ(truck->mStimuli, std::vector<unsigned int>{kDetachedStimulus});
            EXPECT_EQ(trailer->mStimuli, std::vector<unsigned int>{kDetachedStimulus});
            // Placing the truck hitches again.
            t->PlaceObject(UMath::Matrix4::kIdentity, UMath::Vector3(0, 1.5f, 0));
            EXPECT_TRUE(t->IsHitched());
            EXPECT_NE(t->GetTrailerTask(), HSIMTASK{});
        }
    }
}

TEST_F(Tractors, TwoSecondsOnFewerThanTwoWheelsLetsGo) {
    Rig *truck = Truck();
    RBTractor *t = Tractor(truck);
    Rig *trailer = TrailerOf(truck);
    ASSERT_TRUE(trailer && t->IsHitched());
    const HSIMTASK task = t->GetTrailerTask();
    // One of the two vehicles being off its wheels is enough: the truck still has all four down
    // while the trailer has one.
    trailer->mChassis.mOnGround = 1;
    for (int i = 0; i < 5; ++i)
        t->OnTask(task, 0.1f);
    // Five steps of 0.1 s. A tolerance is needed here because 0.1 has no exact binary form.
    EXPECT_NEAR(t->GetDetachTimer(), 0.5f, 1e-5f);
    trailer->mChassis.mOnGround = 2;
    t->OnTask(task, 0.1f);
    EXPECT_EQ(t->GetDetachTimer(), 0.0f) << "two wheels down reset it";
    // Steps that add up to 2.0 exactly.
    truck->mChassis.mOnGround = 0;
    // 0.25 is a power of two, so eight steps sum to 2.0 without rounding and the limit itself can
    // be tested. The hitch holds at 2.0 and goes with the next step, to 2.1.
    for (int i = 0; i < 8; ++i)
        t->OnTask(task, 0.25f);
    EXPECT_EQ(t->GetDetachTimer(), 2.0f);
    EXPECT_TRUE(t->IsHitched()) << "2.0 s stays";
    t->OnTask(task, 0.1f);
    EXPECT_FALSE(t->IsHitched()) << "past 2.0 s it lets go";
}

TEST_F(Tractors, TrailerAndTruckAreNeverHeldImmobile) {
    Rig *truck = Truck();
    RBTractor *t = Tractor(truck);
    Rig *trailer = TrailerOf(truck);
    ASSERT_NE(trailer, nullptr);
    // Every body here has the immobile specs.
    Rig *wall = Make("solo", "RigidBody", nullptr, UMath::Vector3(30, 1, 0));
    RigidBody *w = Body(wall);
    // Confirms the premise: unless the wall counts as immobile, the checks below would prove
    // little.
    ASSERT_TRUE(static_cast<Dynamics::IEntity &>(*w).IsImmobile());
    Dynamics::Collision::Plane plane;
    plane.point = UMath::Vector3(0, 1, 2);
    plane.normal = UMath::Vector3(0, 0, -1);
    for (RigidBody *b : {static_cast<RigidBody *>(t), Body(trailer)}) {
        Dynamics::Collision::Moment m(static_cast<const Dynamics::IEntity *>(b));
        // The moment starts out immobile with a breaking force of 5, so the checks after
        // ModifyCollision show that the body cleared both and did not merely leave them alone.
        m.MakeImmobile(true, 5.0f);
        b->ModifyCollision(*w, plane, m);
        EXPECT_FALSE(m.IsImmobile());
        EXPECT_EQ(m.GetBreakingForce(), 0.0f);
    }
}

TEST_F(Tractors, TheHitchedTrailerSharesInvulnerability) {
    Rig *truck = Truck();
    RBTractor *t = Tractor(truck);
    Rig *trailer = TrailerOf(truck);
    ASSERT_NE(trailer, nullptr);
    IRBVehicle *theirs = trailer->Find<IRBVehicle>();
    t->SetInvulnerability(INVULNERABLE_FROM_PHYSICS_SWITCH, 3.0f);
    EXPECT_EQ(theirs->GetInvulnerability(), INVULNERABLE_FROM_PHYSICS_SWITCH);
    t->SetHitch(false);
    // The trailer still has the state it got while hitched. It is reset first, so that a value
    // passed on after the unhitching would show.
    theirs->SetInvulnerability(INVULNERABLE_NONE, 0.0f);
    t->SetInvulnerability(INVULNERABLE_FROM_PHYSICS_SWITCH, 3.0f);
    EXPECT_EQ(theirs->GetInvulnerability(), INVULNERABLE_NONE);
    EXPECT_EQ(t->GetInvulnerability(), INVULNERABLE_FROM_PHYSICS_SWITCH);
}

TEST_F(Tractors, TheFactoryMakesEachVehicleBodyByName) {
    struct Case {
        const char *name;
        bool hitch;
    };
    const Case cases[] = {{"RBVehicle", false},
                          {"RBTractor", true},
                          {"RBTrailer", false},
                          {"RBCop", false},
                          {"RBGhost", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig *r = Make("solo", c.name, nullptr, UMath::Vector3(0, 1, 0));
        EXPECT_NE(r->Find<IRBVehicle>(), nullptr);
        EXPECT_EQ(r->Find<IArticulatedVehicle>() != nullptr, c.hitch);
        // Not equal to !hitch means equal to hitch: the vehicle cache interface is expected on
        // exactly the body that can tow.
        EXPECT_NE(r->Find<IVehicleCache>() != nullptr, !c.hitch);
    }
}

TEST_F(Tractors, AGhostMeetsOnlyTheWorld) {
    Rig *ghost = Make("solo", "RBGhost", nullptr, UMath::Vector3(0, 1, 0));
    Rig *cop = Make("solo", "RBCop", nullptr, UMath::Vector3(10, 1, 0));
    // Body uses an unchecked static cast, so dynamic_cast is what proves that the factory made
    // this class.
    RBGhost *g = dynamic_cast<RBGhost *>(Body(ghost));
    ASSERT_NE(g, nullptr);
    ASSERT_NE(dynamic_cast<RBCop *>(Body(cop)), nullptr);
    EXPECT_EQ(ghost->Find<IArticulatedVehicle>(), nullptr);
    EXPECT_FALSE(g->CanCollideWithObjects());
    EXPECT_TRUE(Body(cop)->CanCollideWithObjects());
    EXPECT_TRUE(g->CanCollideWithWorld());
    EXPECT_EQ(g->GetTriggerFlags(), 0u);
    // The cop is the contrast: the same call on an ordinary vehicle body gives flags, so the
    // ghost's 0 is its own doing.
    EXPECT_NE(static_cast<IRigidBody *>(Body(cop))->GetTriggerFlags(), 0u);
    // The ghost ignores requests that would change it. Triggering stays off after being enabled,
    // and the invulnerability set below does not take.
    g->EnableTriggering();
    EXPECT_FALSE(g->IsTriggering());
    g->SetInvulnerability(INVULNERABLE_FROM_PHYSICS_SWITCH, 5.0f);
    EXPECT_EQ(g->GetInvulnerability(), INVULNERABLE_NONE);
}

} // namespace
} // namespace PhysicsTest
