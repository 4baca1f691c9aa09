// The spike strip: which tyres of a car on it are punctured, and how the
// strip goes back to a placed model once nothing touches it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChassisSupport.hpp"
#include "EngineSupport.hpp"
#include "Interfaces/SimModels/ISceneryModel.hpp"
#include "Interfaces/Simables/ISpikeable.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/behaviors/SpikeStrip.hpp"
#include "Physics/dynamics/DynamicsCollision.hpp"

namespace ChassisTest {
namespace {

// Stands in for a car's tyres and notes what the strip does to them. Wheel numbers are masked with
// 3, so 4 reads tyre 0, but the punctured list keeps the number as passed, in call order and with
// repeats.
class Tyres : public ISpikeable {
public:
    explicit Tyres(UCOM::Object *o) : ISpikeable(o) {}
    eTireDamage GetTireDamage(unsigned int w) const override { return damage[w & 3]; }
    int GetNumBlowouts() const override { return 0; }
    void Puncture(unsigned int w) override {
        punctured.push_back(w);
        // The tyre must stop reading as undamaged here, as a real one would, or a later test of
        // the same tyre could puncture it twice.
        damage[w & 3] = TIRE_DAMAGE_PUNCTURED;
    }
    eTireDamage damage[4] = {TIRE_DAMAGE_NONE, TIRE_DAMAGE_NONE, TIRE_DAMAGE_NONE, TIRE_DAMAGE_NONE};
    std::vector<unsigned int> punctured;
};

// Wheels of 0.3 m with their centres where the test puts them: the tyres
// pressed 0.1 m into the ground, the front ones on the strip.
class PlacedWheels : public EngineTest::Wheels {
public:
    explicit PlacedWheels(UCOM::Object *o) : EngineTest::Wheels(o) {}
    UMath::Vector3 GetWheelCenterPos(unsigned int w) const override { return centre[w & 3]; }
    float GetWheelRadius(unsigned int) const override { return 0.3f; }
    // A centre at 0.2 with a radius of 0.3 puts the bottom of the tyre at -0.1. The front pair at
    // z 0 lies inside the strip's depth of 0.2 either way; the rear pair at -2.6 reaches forward
    // to -2.3 at most and misses it.
    UMath::Vector3 centre[4] = {
        {-0.7f, 0.2f, 0.0f}, {0.7f, 0.2f, 0.0f}, {-0.7f, 0.2f, -2.6f}, {0.7f, 0.2f, -2.6f}};
};

// A car on the strip: its body, wheels and tyres. The fixture's body, or a
// full rigid body of the pool, which the strip's collision map can name.
struct CarOnStrip {
    explicit CarOnStrip(bool spikeable = true, bool chassis = true, bool pooled = false)
        : thing(new Thing(Attrib::Gen::pvehicle(Attrib::StringToKey("car")), 0)) {
        if (spikeable)
            tyres = std::make_unique<Tyres>(thing);
        if (chassis)
            wheels = std::make_unique<PlacedWheels>(thing);
        const UMath::Vector3 zero(0, 0, 0), moment(1, 1, 1), half(0.9f, 0.5f, 2.2f);
        // Used for the pooled body alone; FlatBody is loaded with an empty Sim::Param.
        RBComplexParams p(zero, zero, zero, UMath::Matrix4::kIdentity, 1400.0f, moment, half, true, nullptr,
                          0);
        if (pooled)
            thing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY), UCrc32("RigidBody"), p);
        else
            thing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY), UCrc32("FlatBody"), Sim::Param());
        rigid = thing->Find<IRigidBody>();
        // The cast holds for FlatBody only. A pooled car leaves body null, so tests with one must
        // go through rigid.
        body = pooled ? nullptr : static_cast<FlatBody *>(rigid);
    }
    // Behaviours go first, while the wheels and tyres they may look up still exist. Those two were
    // built on thing, so thing is killed last.
    ~CarOnStrip() {
        thing->ReleaseBehaviors();
        wheels.reset();
        tyres.reset();
        thing->Kill();
    }
    Thing *thing;
    std::unique_ptr<Tyres> tyres;
    std::unique_ptr<PlacedWheels> wheels;
    IRigidBody *rigid = nullptr;
    FlatBody *body = nullptr;
};

// The strip's own light body: its flags and collision map.
class StripBody : public ISimpleBody {
public:
    explicit StripBody(UCOM::Object *o) : ISimpleBody(o) {}
    // Bits are removed before others are added, so a bit named in both arguments ends up set.
    void ModifyFlags(unsigned int remove, unsigned int add) override { flags = (flags & ~remove) | add; }
    bool CanCollideWithSRB() const override { return false; }
    bool CanCollideWithRB() const override { return true; }
    bool CanHitTrigger() const override { return false; }
    const SimCollisionMap *GetCollisionMap() const override { return &map; }
    SimCollisionMap *GetCollisionMap() override { return &map; }
    // 0x20A is bits 1, 3 and 9, the ones the strip is expected to clear, so the flag test starts
    // with each of them set.
    unsigned int flags = 0x20A;
    // Starts with no bit set, which means no contact. Tests set bits by hand in place of the
    // collision step.
    SimCollisionMap map{{0, 0, 0}};
};

// Records the last placement and counts the calls, so that a trigger never placed can be told from
// one placed but disabled.
class Trigger : public ITriggerableModel {
public:
    explicit Trigger(UCOM::Object *o) : ITriggerableModel(o) {}
    void PlaceTrigger(const UMath::Matrix4 &m, bool enable) override {
        placedAt = m.v3.x;
        enabled = enable;
        ++placed;
    }
    float placedAt = 0.0f;
    bool enabled = false;
    int placed = 0;
};

// The strip's object, its model with bounds and trigger.
class StripThing : public Thing {
public:
    StripThing() : Thing(Attrib::Gen::pvehicle(Attrib::StringToKey("car")), 0) {}
    IModel *GetModel() override { return model; }
    const IModel *GetModel() const override { return model; }
    // The count shows that the strip ended its own object, and tells the destructor of Strip not
    // to kill it again.
    void Kill() override {
        ++killed;
        Thing::Kill();
    }
    IModel *model = nullptr;
    int killed = 0;
};

// Builds the strip's object in the order loading needs: body, model and trigger exist, and the
// model has its bounds and place, before the behaviour is loaded last.
struct Strip {
    Strip() : thing(new StripThing) {
        body = std::make_unique<StripBody>(thing);
        model = std::make_unique<Fakes::Model>(thing, log);
        trigger = std::make_unique<Trigger>(thing);
        // These are a thousand times the half sizes in Box(): 2000, 50 and 200 against 2.0, 0.05
        // and 0.2. Change both together, or the tests by map and by direct call use different
        // strips.
        bounds.fHalfDimensions[0] = 2000;
        bounds.fHalfDimensions[1] = 50;
        bounds.fHalfDimensions[2] = 200;
        model->mBounds = &bounds;
        model->mTransform = UMath::Matrix4::kIdentity;
        // Shifted sideways, a strip of half width 2.0 spans x from -1.75 to 2.25 and still covers
        // the front tyres at -0.7 and 0.7.
        model->mTransform.v3.x = 0.25f;
        thing->model = model.get();
        strip = static_cast<SpikeStrip *>(
            thing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_EFFECTS), UCrc32("SpikeStrip"), Sim::Param()));
    }
    // The behaviour is released while the interfaces it works with are alive, and the object's
    // model pointer is cleared before the model itself is freed.
    ~Strip() {
        thing->ReleaseBehaviors();
        thing->model = nullptr;
        trigger.reset();
        model.reset();
        body.reset();
        // A tick without contact may already have killed the object, so it is killed here only if
        // the count is still 0.
        if (!thing->killed)
            thing->Kill();
    }
    // The strip as a box at the origin, without the model's shift of 0.25, for tests that call
    // OnCollide directly and skip the collision map.
    Dynamics::Collision::Geometry Box() const {
        return Dynamics::Collision::Geometry(UMath::Matrix4::kIdentity, UMath::Vector3(0.0f, 0.0f, 0.0f),
                                             UMath::Vector3(2.0f, 0.05f, 0.2f), Sim::Collision::SHAPE_BOX,
                                             UMath::Vector3(0.0f, 0.0f, 0.0f));
    }
    Fakes::Log log;
    StripThing *thing;
    std::unique_ptr<StripBody> body;
    std::unique_ptr<Fakes::Model> model;
    std::unique_ptr<Trigger> trigger;
    // The model keeps the address of this member, so it must stay in place for as long as the
    // model is used.
    CollisionGeometry::Bounds bounds{};
    SpikeStrip *strip = nullptr;
};

using SpikeFixture = ChassisFixture;

// Nothing is called between building the strip and the check, so the flags must change while the
// behaviour loads.
TEST_F(SpikeFixture, TheLightBodyStopsAndFindsFullBodiesByGeometry) {
    Strip s;
    ASSERT_NE(s.strip, nullptr);
    // Bit 1 and bits 3 and 9 cleared, bits 0 and 15 set.
    EXPECT_EQ(s.body->flags, 0x8001u);
}

TEST_F(SpikeFixture, OnlyTyresOnTheGroundIntactAndMeetingTheStripArePunctured) {
    struct Case {
        const char *what;
        bool ground[4];
        // An empty {} gives four zero values, which the table counts as undamaged tyres.
        eTireDamage damage[4];
        std::vector<unsigned int> punctured;
    } cases[] = {
        {"front tyres on it", {true, true, true, true}, {}, {0u, 1u}},
        {"front left in the air", {false, true, true, true}, {}, {1u}},
        {"front right blown already",
         {true, true, true, true},
         {TIRE_DAMAGE_NONE, TIRE_DAMAGE_BLOWN, TIRE_DAMAGE_NONE, TIRE_DAMAGE_NONE},
         {0u}},
        {"jumping over it", {false, false, false, false}, {}, {}},
    };
    for (const Case &c : cases) {
        // Strip and car are built anew for each case, since punctures and damage would otherwise
        // carry over into the next one.
        Strip s;
        CarOnStrip car;
        for (int w = 0; w < 4; ++w) {
            car.wheels->ground[w] = c.ground[w];
            car.tyres->damage[w] = c.damage[w];
        }
        s.strip->OnCollide(s.Box(), car.body, 1.0f / 60.0f);
        // Whole lists are compared, so a rear tyre, a second puncture of the same tyre or right
        // before left would fail too.
        EXPECT_EQ(car.tyres->punctured, c.punctured) << c.what;
    }
}

TEST_F(SpikeFixture, ABodyWithoutTyresOrChassisChangesNothing) {
    for (bool spikeable : {false, true}) {
        Strip s;
        // The flags are opposite: the first pass has wheels but no tyres, the second tyres but no
        // wheels.
        CarOnStrip car(spikeable, !spikeable);
        s.strip->OnCollide(s.Box(), car.body, 1.0f / 60.0f);
        // On the first pass tyres is null; there the test shows that the call returns and the
        // strip stays.
        if (car.tyres) {
            EXPECT_TRUE(car.tyres->punctured.empty());
        }
        EXPECT_EQ(s.thing->killed, 0);
    }
}

TEST_F(SpikeFixture, ATickWithoutContactReArmsTheTriggerAndEndsTheStrip) {
    Strip s;
    // Bit 0 of word 2 stands for slot 128, as each word holds 64 slots.
    s.body->map.fBitMap[2] = 1;
    // A touch by a slot with no body: the strip stays.
    s.strip->OnTaskSimulate(1.0f / 60.0f);
    EXPECT_EQ(s.thing->killed, 0);
    EXPECT_EQ(s.trigger->placed, 0);
    // With the last bit gone, one tick both places the trigger, enabled, and kills the object.
    s.body->map.fBitMap[2] = 0;
    s.strip->OnTaskSimulate(1.0f / 60.0f);
    EXPECT_EQ(s.trigger->placed, 1);
    EXPECT_TRUE(s.trigger->enabled);
    EXPECT_EQ(s.thing->killed, 1);
}

TEST_F(SpikeFixture, EachBodyOfTheCollisionMapIsTested) {
    Strip s;
    // The car has to be pooled: the strip gets from a bit in the map to a body by its slot, which
    // the fixture's FlatBody is not used for.
    CarOnStrip car(true, true, true);
    ASSERT_NE(car.rigid, nullptr);
    const unsigned int slot = car.rigid->GetIndex();
    // Checks that the slot leads back to this very body; without that the bit set below could name
    // another one.
    ASSERT_EQ(SimCollisionMap::GetOrderedBody(static_cast<int>(slot)), car.rigid);
    // Word and bit of the slot: slot 70, for example, is bit 6 of word 1.
    s.body->map.fBitMap[slot / 64] |= uint64_t{1} << (slot % 64);
    s.strip->OnTaskSimulate(1.0f / 60.0f);
    // The same two tyres as with a direct OnCollide, now found through the map and the model's
    // bounds.
    EXPECT_EQ(car.tyres->punctured, (std::vector<unsigned int>{0u, 1u}));
    EXPECT_EQ(s.thing->killed, 0);
}

// The map is empty, which in the test of a tick without contact ends the strip. Here the missing
// bounds must stop the tick before that.
TEST_F(SpikeFixture, NothingWithoutBounds) {
    Strip s;
    s.model->mBounds = nullptr;
    s.strip->OnTaskSimulate(1.0f / 60.0f);
    EXPECT_EQ(s.thing->killed, 0);
    EXPECT_EQ(s.trigger->placed, 0);
}

} // namespace
} // namespace ChassisTest
