// Damage behaviours: zones, stimuli, shock, lights, tyres, police cars and
// damaged aerodynamics.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Database/DAL/DALManager.hpp"
#include "Support/DALSupport.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "EngineSupport.hpp"
#include "Generated/Messages/MNotifyCarDamage.hpp"
#include "Interfaces/Simables/ICause.hpp"
#include "Physics/behaviors/DamagePhysics.hpp"
#include "Physics/behaviors/DamageVehicle.hpp"
#include "eventsys/EventSequencer.hpp"
#include "tools/lib/SequencerWriter.hpp"
#include "tools/lib/TaggedDataWriter.hpp"
#include "generated/Events/EDamageLights.hpp"
#include "generated/Events/EDestroyVehicle.hpp"

namespace {

using namespace EngineTest;
using Response = SequencerWriter::Response;

// State and system names are stored as hashes, so a name built at run time, such as "c2d1", must
// go through the same hash when the sequencer is written and when a test compares the state it
// reads back.
uint32_t H(const char *name) {
    return EventSys::Hash32(name).Value;
}

// A sequencer with a system for each zone that counts what it hears: COLLISION
// takes it from "idle" to "c0", impact stimulus k from "ck" to "c(k+1)", and
// damage stimulus k from "ck" into "dk" with the same count kept... as far as
// "c7". The state it ends in tells what arrived, in order.
std::vector<uint8_t> CountingSequencer() {
    SequencerWriter w;
    std::vector<SequencerWriter::TagList> states;
    // Each "ck" has a response for impact stimulus k alone, so a repeated or skipped impact does
    // not raise the count. Stimuli 0, 1 and 2 in that order lead from "c0" to "c3". "c7" has no
    // impact response and ends the count.
    for (int k = 0; k <= 7; ++k) {
        const std::string name = "c" + std::to_string(k);
        std::vector<Response> r;
        if (k < 7)
            r.push_back({DamageZone::GetImpactStimulus(static_cast<unsigned int>(k)),
                         H(("c" + std::to_string(k + 1)).c_str()), 0});
        // Any of the seven damage stimuli leads out of "ck", so a damage chain may begin at any d.
        // The impact count k stays readable in the name of the new state.
        for (unsigned int d = 0; d < 7; ++d)
            r.push_back({DamageZone::GetDamageStimulus(d),
                         H(("c" + std::to_string(k) + "d" + std::to_string(d)).c_str()), 0});
        states.push_back({H(name.c_str()), w.AddState(0, 0, r)});
        // Within a damage chain just the next stimulus moves on: "c2d0" goes to "c2d1" on damage
        // stimulus 1. These states have no impact response, so an impact sent after the first
        // damage stimulus is not counted.
        for (unsigned int d = 0; d < 7; ++d) {
            std::vector<Response> next;
            if (d < 6)
                next.push_back({DamageZone::GetDamageStimulus(d + 1),
                                H(("c" + std::to_string(k) + "d" + std::to_string(d + 1)).c_str()), 0});
            states.push_back(
                {H(("c" + std::to_string(k) + "d" + std::to_string(d)).c_str()), w.AddState(0, 0, next)});
        }
    }
    // No other state answers COLLISION or RESET_DAMAGE. An impact that arrives before COLLISION is
    // therefore lost, and a zone reaches "reset" only if it was still idle when the reset came.
    std::vector<Response> idle = {{H("COLLISION"), H("c0"), 0}, {H("RESET_DAMAGE"), H("reset"), 0}};
    states.push_back({H("idle"), w.AddState(0, 0, idle)});
    states.push_back({H("reset"), w.AddState(0, 0, {})});
    std::vector<SequencerWriter::TagList> systems;
    // The systems share one list of states but are named and run per zone, so a test can read one
    // zone and see that its neighbours stayed idle.
    for (unsigned int z = 0; z < DamageZone::DZ_MAX; ++z)
        systems.push_back({DamageZone::GetSystemName(z).mHash, w.AddSystem(H("idle"), H("idle"), states)});
    // StartSequencer creates its engine by this name; the two must stay the same.
    w.AddEngine("car_damage", systems);
    return w.Bytes();
}

// A car whose model and sequencer the test supplies.
class DamagedThing : public Thing {
public:
    explicit DamagedThing(const Attrib::Instance &a) : Thing(a, 0) {}
    EventSequencer::IEngine *GetEventSequencer() override { return mSequencer; }
    IModel *GetModel() override { return mModel; }
    const IModel *GetModel() const override { return mModel; }
    // Null until DamagedCar::StartSequencer fills it. This class only hands the pointer out; the
    // destructor of DamagedCar releases it.
    EventSequencer::IEngine *mSequencer = nullptr;
    // Borrowed from DamagedCar::model and null unless a test sets it. Building the fake model does
    // not by itself make GetModel return it.
    IModel *mModel = nullptr;
};

// Gives an object a cause handle that can be set on a model. The callbacks are empty because the
// test needs nothing but that handle.
class Cause : public ICause {
public:
    explicit Cause(UCOM::Object *o) : ICause(o) {}
    void OnCausedCollision(const Sim::Collision::Info &, ISimable *, ISimable *) override {}
    void OnCausedExplosion(IExplosion *, ISimable *) override {}
};

// Joins one damage behaviour, named by the caller, with a fake body, wheels and model. The members
// are public so that a test can change the mass, the matrix or the ground contacts between two
// calls.
struct DamagedCar {
    explicit DamagedCar(const char *behavior)
        : thing(new DamagedThing(Attrib::Gen::pvehicle(Attrib::StringToKey("car")))) {
        vehicle = std::make_unique<Vehicle>(thing, log, thing);
        wheels = std::make_unique<Wheels>(thing);
        model = std::make_unique<Fakes::Model>(thing, log);
        thing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY), UCrc32("FlatBody"), Sim::Param());
        // The cast holds only because "FlatBody" is the body loaded on the line before. The
        // pointer is kept since Hit and HitBy need the mass, and some tests turn the body.
        body = static_cast<ChassisTest::FlatBody *>(thing->Find<IRigidBody>());
        // The name passed in must belong to DamageVehicle or a class derived from it. Tests that
        // load "DamageRacer" or "DamageCopCar" cast this pointer down again to reach the extra
        // methods.
        damage = static_cast<DamageVehicle *>(
            thing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_DAMAGE), UCrc32(behavior), DamageParams()));
    }
    ~DamagedCar() {
        // Behaviours go first, while the vehicle, wheels and model built around the thing still
        // exist. The model pointer is cleared before the model is destroyed, so GetModel cannot
        // return a dangling one, and the thing itself goes last because the fakes were built on
        // it.
        thing->ReleaseBehaviors();
        thing->mModel = nullptr;
        model.reset();
        wheels.reset();
        vehicle.reset();
        if (thing->mSequencer)
            thing->mSequencer->Release();
        thing->Kill();
    }
    void StartSequencer() {
        thing->mSequencer = EventSequencer::Create(nullptr, EventSys::Hash32("car_damage"), 0.0f, 1.0f);
    }
    // Needs StartSequencer first, since the sequencer is used without a null check. A zone without
    // a system gives 0, which differs from the hashed names the tests compare with.
    uint32_t ZoneState(unsigned int zone) const {
        EventSequencer::System *s = thing->mSequencer->FindSystem(DamageZone::GetSystemName(zone).mHash);
        return s ? s->mCurrentState : 0u;
    }
    // A hit on the world at arm with the world normal n and an impulse in
    // units of FORCE x 1000.
    void Hit(const UMath::Vector3 &arm, const UMath::Vector3 &n, float levels) {
        Sim::Collision::Info info{};
        info.type = Sim::Collision::WORLD;
        info.objA = thing->GetInstanceHandle();
        info.armA = arm;
        info.normal = n;
        info.closingVel = UMath::Vector3(0.0f, 0.0f, -5.0f);
        info.objAVel = UMath::Vector3(0.0f, 0.0f, 5.0f);
        // The impulse is divided by the mass, so the same number of levels means the same force
        // for any body. For 2.5 levels and a mass of 1400 it is 50000 / 1400, about 35.7; times
        // the mass that is 2.5 times FORCE x 1000, with FORCE 20 from Extra. A mass of zero must
        // not be used here.
        info.impulseA = levels * 20000.0f / body->mMass;
        Sim::Collision::Respond(info);
    }
    // The same, from another object that ran into this car (object B): the
    // normal is seen from the other side and the owner's impulse counts twice.
    void HitBy(const UMath::Vector3 &arm, const UMath::Vector3 &n, float levels) {
        Sim::Collision::Info info{};
        info.type = Sim::Collision::OBJECT;
        info.objB = thing->GetInstanceHandle();
        info.armB = arm;
        // Callers pass the normal as this car would see it, just as for Hit; it is negated here
        // because the record describes it from object A.
        info.normal = UMath::Vector3(-n.x, -n.y, -n.z);
        info.armA = UMath::Vector3(-arm.x, -arm.y, -arm.z);
        info.closingVel = UMath::Vector3(0.0f, 0.0f, -5.0f);
        info.objBVel = UMath::Vector3(0.0f, 0.0f, 7.0f);
        info.impulseA = 1.0f;
        // The factor 0.5 makes up for the doubling: 2.5 levels give 25000 / mass here, which
        // counts as 50000 / mass, the value Hit would use. Both helpers can thus share one set of
        // expected levels.
        info.impulseB = levels * 0.5f * 20000.0f / body->mMass;
        Sim::Collision::Respond(info);
    }

    Fakes::Log log;
    DamagedThing *thing;
    std::unique_ptr<Vehicle> vehicle;
    std::unique_ptr<Wheels> wheels;
    std::unique_ptr<Fakes::Model> model;
    ChassisTest::FlatBody *body = nullptr;
    DamageVehicle *damage = nullptr;
};

class Damage : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The image owns the bytes the engines were registered from. It has to live until
        // TearDown, which unregisters with the same address and size.
        mImage = std::make_unique<ArenaImage>(CountingSequencer());
        ASSERT_TRUE(EventSequencer::RegisterEngines(mImage->Data(), mImage->Size()));
        EventSequencer::Reset(0.0f);
        // The option is held outside the fixture, so it is cleared before a test and again in
        // TearDown. A value set by a test that ended early then cannot change the next one.
        DALTest::ClearInt(DAL_OPTIONS_DAMAGE_ON);
    }
    void TearDown() override {
        DALTest::ClearInt(DAL_OPTIONS_DAMAGE_ON);
        EventSequencer::UnregisterEngines(mImage->Data(), mImage->Size());
        EngineFixture::TearDown();
    }
    // The expected numbers in the tests come from here. FORCE scales the levels of Hit,
    // SHOCK_FORCE and SHOCK_TIME the shock, and the two damage levels multiply the coefficients:
    // drag 0.4 x 1.1 = 0.44 and downforce 0.3 x 0.9 = 0.27 at level 1. DZ_BOTTOM has 0.5 as its
    // first value where the other zones have 1.
    std::string Extra() const override {
        return "collection damagespecs default\nDZ_TOP 1 1\nDZ_RREAR 1 1\nDZ_RIGHT 1 1\nDZ_RFRONT 1 1\n"
               "DZ_REAR 1 1\nDZ_LREAR 1 1\nDZ_LFRONT 1 1\nDZ_LEFT 1 1\nDZ_FRONT 1 1\nDZ_BOTTOM 0.5 1\n"
               "SHOCK_TIME 2\nSHOCK_FORCE 10\nFORCE 20\n"
               "collection physicsdamage default\n"
               "collection physicsdamage damage_level_1\nDRAG_DAMAGE 1.1\nDOWNFORCE_DAMAGE 0.9\n"
               "collection physicsdamage damage_level_2\nDRAG_DAMAGE 1.25\nDOWNFORCE_DAMAGE 0.75\n";
    }
    std::unique_ptr<ArenaImage> mImage;
};

TEST_F(Damage, ImpactsFindTheirZone) {
    // The arm alone does not choose the zone. The first and third rows share the arm (0.8, 0, 2),
    // but the normal with x = -0.95 gives the right front corner, while the one with x = -0.6 and
    // z = -0.8 gives the front.
    struct Case {
        UMath::Vector3 arm, normal;
        DamageZone::ID zone;
        unsigned int level = 2;
    } cases[] = {
        {{0.8f, 0.0f, 2.0f}, {-0.95f, 0.0f, -0.31f}, DamageZone::DZ_RFRONT},
        {{-0.8f, 0.0f, 2.0f}, {0.95f, 0.0f, -0.31f}, DamageZone::DZ_LFRONT},
        {{0.8f, 0.0f, 2.0f}, {-0.6f, 0.0f, -0.8f}, DamageZone::DZ_FRONT}, // glancing
        {{0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, -1.0f}, DamageZone::DZ_FRONT},
        {{0.8f, 0.0f, -2.0f}, {-0.95f, 0.0f, 0.31f}, DamageZone::DZ_RREAR},
        {{-0.8f, 0.0f, -2.0f}, {0.95f, 0.0f, 0.31f}, DamageZone::DZ_LREAR},
        {{0.1f, 0.0f, -2.0f}, {0.0f, 0.0f, 1.0f}, DamageZone::DZ_REAR},
        {{0.0f, 0.4f, 0.0f}, {0.0f, -0.9f, 0.1f}, DamageZone::DZ_TOP},
        {{0.0f, -0.4f, 0.0f}, {0.0f, 0.9f, 0.1f}, DamageZone::DZ_BOTTOM, 1}, // half the visual scale
        {{0.8f, 0.0f, 0.5f}, {-1.0f, 0.0f, 0.0f}, DamageZone::DZ_RIGHT},
        {{-0.8f, 0.0f, 0.5f}, {1.0f, 0.0f, 0.0f}, DamageZone::DZ_LEFT},
    };
    for (const Case &c : cases) {
        // A new car for each row keeps earlier hits out of the damage word, which is compared as a
        // whole below.
        DamagedCar car("DamageVehicle");
        car.Hit(c.arm, c.normal, 2.5f);
        EXPECT_EQ(car.damage->GetZoneLevel(c.zone), c.level) << c.zone;
        // Each zone takes three bits of the word, so level 2 in zone 1 is 2 << 3 = 16. Comparing
        // the full value also shows that no other zone changed. For the bottom zone 2.5 x 0.5 =
        // 1.25, which gives level 1.
        EXPECT_EQ(car.damage->GetZoneDamage().Value, c.level << (3 * c.zone)) << c.zone;
    }
    DamagedCar hitBy("DamageVehicle");
    hitBy.HitBy({0.8f, 0.0f, 2.0f}, {-0.95f, 0.0f, -0.31f}, 2.5f);
    EXPECT_EQ(hitBy.damage->GetZoneDamage().Value, 2u << (3 * DamageZone::DZ_RFRONT));
    // The rotation of the body turns the normal into its frame first.
    DamagedCar turned("DamageVehicle");
    // Negating v0 and v2 turns the body half way round its y axis. The world normal (0.95, 0,
    // 0.31) becomes (-0.95, 0, -0.31) in the body's frame, the normal of the first row above. The
    // arm is already in the body's frame, so it still points to the right front.
    turned.body->mMatrix.v0 = UMath::Vector4(-1.0f, 0.0f, 0.0f, 0.0f);
    turned.body->mMatrix.v2 = UMath::Vector4(0.0f, 0.0f, -1.0f, 0.0f);
    turned.Hit({0.8f, 0.0f, 2.0f}, {0.95f, 0.0f, 0.31f}, 1.5f);
    EXPECT_EQ(turned.damage->GetZoneLevel(DamageZone::DZ_RFRONT), 1u);
    EXPECT_EQ(turned.damage->GetZoneDamage().Value, 1u << (3 * DamageZone::DZ_RFRONT));
}

TEST_F(Damage, StimuliFollowTheImpactsStrength) {
    // A hit raises the zone to level 2 at most, while the impact stimuli go on to 6: 5 levels give
    // 5 impacts and zone level 2, and 60 levels give 6 impacts and the same zone level.
    struct Case {
        float levels;
        unsigned int impacts, zoneLevel;
    } cases[] = {{0.5f, 0, 0}, {1.2f, 1, 1}, {2.5f, 2, 2}, {5.0f, 5, 2}, {60.0f, 6, 2}};
    for (const Case &c : cases) {
        DamagedCar car("DamageVehicle");
        car.StartSequencer();
        // Stops the test here if the engine was not created, since ZoneState would use the null
        // pointer.
        ASSERT_NE(car.thing->mSequencer, nullptr);
        car.Hit({0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, -1.0f}, c.levels);
        EXPECT_EQ(car.damage->GetZoneLevel(DamageZone::DZ_FRONT), c.zoneLevel) << c.levels;
        // COLLISION, the impacts, then damage stimuli up to the new level.
        std::string expected = "c" + std::to_string(c.impacts);
        // Damage stimuli count from 0, so level n ends with stimulus n - 1. A hit of 2.5 goes
        // idle, "c0", "c1", "c2" and then ends in "c2d1". A hit of 0.5 still sends COLLISION and
        // ends in "c0".
        if (c.zoneLevel > 0)
            expected += "d" + std::to_string(c.zoneLevel - 1);
        EXPECT_EQ(car.ZoneState(DamageZone::DZ_FRONT), H(expected.c_str())) << c.levels << " " << expected;
        EXPECT_EQ(car.ZoneState(DamageZone::DZ_REAR), H("idle")) << "other zones hear nothing";
    }
    // A second, lighter hit leaves the level; an impact below 1 m/s is nothing.
    DamagedCar car("DamageVehicle");
    car.Hit({0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, -1.0f}, 2.5f);
    car.Hit({0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, -1.0f}, 1.2f);
    EXPECT_EQ(car.damage->GetZoneLevel(DamageZone::DZ_FRONT), 2u);
    Sim::Collision::Info slow{};
    slow.type = Sim::Collision::WORLD;
    slow.objA = car.thing->GetInstanceHandle();
    slow.armA = UMath::Vector3(0.0f, 0.0f, -2.0f);
    slow.normal = UMath::Vector3(0.0f, 0.0f, 1.0f);
    // The closing speed of 0.9 is the reason for rejection, not the force: with a mass of 1400 an
    // impulse of 1000 is worth 70 levels in the units of Hit. The rear zone is used because the
    // front already stands at 2.
    slow.closingVel = UMath::Vector3(0.0f, 0.0f, 0.9f);
    slow.impulseA = 1000.0f;
    car.damage->OnCollision(slow);
    EXPECT_EQ(car.damage->GetZoneLevel(DamageZone::DZ_REAR), 0u);
}

TEST_F(Damage, DestroyWrecksTheCarUntilItsDamageIsReset) {
    DamagedCar car("DamageVehicle");
    car.StartSequencer();
    EXPECT_FALSE(car.damage->IsDestroyed());
    EXPECT_FLOAT_EQ(car.damage->GetHealth(), 1.0f);
    // Destroyed through the event, as the game asks for it.
    EDestroyVehicle::Create(car.thing->GetInstanceHandle());
    // Create only queues the event; the car is wrecked when the queue is flushed.
    EventSys::Flush(0);
    EXPECT_TRUE(car.damage->IsDestroyed());
    EXPECT_EQ(car.damage->GetHealth(), 0.0f);
    // A wreck puts every zone at 6, above the 2 that a hit reaches, so the two can be told apart
    // by level.
    for (unsigned int z = 0; z < DamageZone::DZ_MAX; ++z)
        EXPECT_EQ(car.damage->GetZoneLevel(z), 6u) << z;
    EXPECT_TRUE(car.damage->IsLightDamaged(VehicleFX::LIGHT_NONE)) << "a wreck has no lights";
    car.damage->ResetDamagePrivate();
    EXPECT_FALSE(car.damage->IsDestroyed());
    EXPECT_FLOAT_EQ(car.damage->GetHealth(), 1.0f);
    EXPECT_EQ(car.damage->GetZoneDamage().Value, 0u);
    // "reset" can be entered from "idle" alone, so this also shows that wrecking the car sent no
    // COLLISION to this zone.
    EXPECT_EQ(car.ZoneState(DamageZone::DZ_TOP), H("reset")) << "RESET_DAMAGE to the sequencer";
}

TEST_F(Damage, LightsBreakThroughTheEventAndMasksClearOnReset) {
    DamagedCar car("DamageVehicle");
    const VehicleFX::ID light = VehicleFX::LIGHT_LHEAD;
    // The event names the light by hash and the behaviour by ID. If the lookup did not join the
    // two, the checks below would test a different light.
    ASSERT_EQ(VehicleFX::LookupID(UCrc32(EventSys::Hash32("LIGHT_LHEAD"))), light);
    EDamageLights::Create(EventSys::Hash32("LIGHT_LHEAD"), car.thing->GetInstanceHandle());
    EventSys::Flush(0);
    EXPECT_TRUE(car.damage->IsLightDamaged(light));
    car.damage->CrackWindow(static_cast<VehicleFX::WindowFXID>(1), true);
    EXPECT_TRUE(car.damage->IsWindowCracked(static_cast<VehicleFX::WindowFXID>(1)));
    car.damage->DamageLight(light, false);
    EXPECT_FALSE(car.damage->IsLightDamaged(light));
    // The light was repaired just before, so it is broken again to give the reset something to
    // clear. The window is still cracked from above.
    car.damage->DamageLight(light, true);
    car.damage->ResetDamagePrivate();
    EXPECT_FALSE(car.damage->IsLightDamaged(light));
    EXPECT_FALSE(car.damage->IsWindowCracked(static_cast<VehicleFX::WindowFXID>(1)));
}

TEST_F(Damage, ShockFollowsTheForceAndDecays) {
    DamagedCar car("DamageVehicle");
    // Shock is the force over mass times SHOCK_FORCE: 7000 / (1400 x 10) = 0.5. The 1400 has to
    // match the mass of the fake body. A result above 1 is cut to 1, as the force of 1e9 shows.
    car.damage->SetShockForce(1400.0f * 10.0f * 0.5f);
    EXPECT_FLOAT_EQ(car.damage->InShock(), 0.5f);
    car.damage->SetInShock(0.1f);
    EXPECT_FLOAT_EQ(car.damage->InShock(), 0.5f) << "below 0.2 nothing";
    car.damage->SetShockForce(1e9f);
    EXPECT_FLOAT_EQ(car.damage->InShock(), 1.0f);
    // Sixty steps make one second, half of the SHOCK_TIME of 2, so a full shock falls from 1 to
    // 0.5.
    for (int i = 0; i < 60; ++i)
        car.damage->OnTaskSimulate(1.0f / 60.0f);
    EXPECT_NEAR(car.damage->InShock(), 0.5f, 1e-4f) << "over SHOCK_TIME";
    // A body without mass takes no shock, rather than an infinite one.
    car.damage->Reset();
    car.body->mMass = 0.0f;
    car.damage->SetShockForce(1000.0f);
    EXPECT_EQ(car.damage->InShock(), 0.0f);
}

class RacerDamage : public Damage {};

TEST_F(RacerDamage, WithTheDamageOptionOffOnlyTyresSuffer) {
    // The first pass relies on SetUp having cleared the option, and the end of the loop clears it
    // again.
    for (int option : {0, 1}) {
        if (option)
            DALTest::SetInt(DAL_OPTIONS_DAMAGE_ON, 1);
        DamagedCar car("DamageRacer");
        car.StartSequencer();
        car.Hit({0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, -1.0f}, 3.0f);
        const VehicleFX::ID light = VehicleFX::LIGHT_LHEAD;
        car.damage->DamageLight(light, true);
        if (option) {
            EXPECT_EQ(car.damage->GetZoneDamage().Value, 2u << (3 * DamageZone::DZ_FRONT));
            EXPECT_TRUE(car.damage->IsLightDamaged(light));
        } else {
            EXPECT_EQ(car.damage->GetZoneDamage().Value, 0u);
            EXPECT_FALSE(car.damage->IsLightDamaged(light));
            // Three impacts and no damage suffix: with the option off the impact stimuli are sent,
            // but no damage stimulus follows them.
            EXPECT_EQ(car.ZoneState(DamageZone::DZ_FRONT), H("c3")) << "the impacts still sound";
        }
        // Tyres puncture and blow either way.
        auto *racer = static_cast<DamageRacer *>(car.damage);
        // Throws away what the hit queued, so that Drain lists nothing but tyre events from here
        // on.
        EventSys::ClearQueues(-1);
        racer->Puncture(1);
        // A second puncture of the same tyre neither restarts the blow-out time nor sends another
        // event. Wheel 7 does not exist; puncturing it does nothing and reading it gives
        // TIRE_DAMAGE_NONE.
        racer->Puncture(1);
        racer->Puncture(7);
        EXPECT_EQ(racer->GetTireDamage(1), TIRE_DAMAGE_PUNCTURED);
        EXPECT_EQ(racer->GetTireDamage(7), TIRE_DAMAGE_NONE);
        EXPECT_FLOAT_EQ(racer->GetBlowOutTime(1), 0.15f);
        EXPECT_EQ(Drain(), (std::vector<std::string>{"ETirePunctured"}));
        int ticks = 0;
        // The limit of 60 ticks ends the loop if the tyre does not blow. The time of 0.15 s is 9
        // ticks, and the tolerance of one and a half ticks accepts 8 to 10.
        while (racer->GetTireDamage(1) != TIRE_DAMAGE_BLOWN && ticks < 60) {
            car.damage->OnTaskSimulate(1.0f / 60.0f);
            ++ticks;
        }
        EXPECT_EQ(racer->GetTireDamage(1), TIRE_DAMAGE_BLOWN);
        EXPECT_NEAR(ticks / 60.0f, 0.15f, 1.5f / 60.0f);
        EXPECT_EQ(racer->GetNumBlowouts(), 1);
        EXPECT_EQ(Drain(), (std::vector<std::string>{"ETireBlown"}));
        racer->DamageWheel(2);
        racer->DamageWheel(9);
        EXPECT_EQ(racer->GetNumDamagedWheels(), 1);
        car.damage->ResetDamagePrivate();
        EXPECT_EQ(racer->GetNumBlowouts(), 0);
        EXPECT_EQ(racer->GetWheelDamage(2), WHEEL_DAMAGE_NONE);
        DALTest::ClearInt(DAL_OPTIONS_DAMAGE_ON);
    }
}

class CopDamage : public Damage {};

// Negating both v0 and v1 of an upright body is half a turn about the z axis. Negating v1 alone
// would mirror the body instead of turning it. The wheels lose the ground as well, as they would
// on a car lying on its roof.
void Flip(DamagedCar &car) {
    car.body->mMatrix.v1 = UMath::Vector4(0.0f, -1.0f, 0.0f, 0.0f);
    car.body->mMatrix.v0 = UMath::Vector4(-1.0f, 0.0f, 0.0f, 0.0f);
    for (bool &g : car.wheels->ground)
        g = false;
}

TEST_F(CopDamage, APoliceCarOnItsRoofIsDestroyedAfterSixSeconds) {
    DamagedCar car("DamageCopCar");
    auto *cop = static_cast<DamageCopCar *>(car.damage);
    Flip(car);
    int checks = 0;
    // Calls the check directly with 0.1 s, so no simulation time passes. Sixty calls add up to 6
    // s; the tolerance of 0.15 leaves room for one call more or less through rounding.
    while (!cop->IsDestroyed() && checks < 100) {
        cop->CheckUpright(0.1f);
        ++checks;
    }
    EXPECT_TRUE(cop->IsDestroyed());
    EXPECT_NEAR(checks * 0.1f, 6.0f, 0.15f);
    // Once wrecked it stays wrecked: the check task leaves it alone.
    const float flipped = cop->GetFlippedOver();
    // Half a second of frames is enough for several runs of the check task, so a count that still
    // ran would differ from the saved value.
    for (int i = 0; i < 30; ++i)
        Frame(Sim::kTickDuration);
    EXPECT_EQ(cop->GetFlippedOver(), flipped);
    EXPECT_TRUE(cop->IsDestroyed());
    // Upright again, after a repair, the count starts over.
    cop->ResetDamagePrivate();
    EXPECT_EQ(cop->GetFlippedOver(), 0.0f);
    EXPECT_FALSE(cop->IsDestroyed());
}

TEST_F(CopDamage, TheCheckRunsInItsOwnTask) {
    DamagedCar car("DamageCopCar");
    auto *cop = static_cast<DamageCopCar *>(car.damage);
    Flip(car);
    for (int i = 0; i < 60; ++i)
        Frame(Sim::kTickDuration);
    // Every 0.1 s of the second.
    EXPECT_GT(cop->GetFlippedOver(), 0.7f);
    EXPECT_LE(cop->GetFlippedOver(), 1.05f);
}

TEST_F(CopDamage, APoliceCarThePlayerFlippedIsDestroyedAtOnce) {
    UCOM::Object playerCar;
    Fakes::Log log;
    Fakes::Vehicle player(&playerCar, log, nullptr);
    player.AddToList(VEHICLE_PLAYERS);
    // The cause sits on the same object as the player's vehicle, which lets the police car get
    // from the cause handle to a vehicle in the player list.
    Cause cause(&playerCar);
    DamagedCar car("DamageCopCar");
    car.model->SetCausality(cause.GetInstanceHandle(), 0.0f);
    // The model has to be handed to the thing explicitly, or GetModel returns null and the cause
    // set on it cannot be found.
    car.thing->mModel = car.model.get();
    auto *cop = static_cast<DamageCopCar *>(car.damage);
    cop->CheckUpright(0.1f);
    EXPECT_FALSE(cop->IsDestroyed()) << "upright";
    Flip(car);
    // One check of 0.1 s is enough here, against 6 s without a player as the cause. The call
    // before the flip shows that the cause alone destroys nothing.
    cop->CheckUpright(0.1f);
    EXPECT_TRUE(cop->IsDestroyed());
}

TEST_F(Damage, DamagedAerodynamicsFollowTheDamageLevel) {
    DamagedCar car("DamageVehicle");
    auto *physics = static_cast<DamagePhysics *>(car.thing->LoadBehavior(
        UCrc32(BEHAVIOR_MECHANIC_DAMAGEPHYSICS), UCrc32("DamagePhysics"), DamagePhysicsParams()));
    ASSERT_NE(physics, nullptr);
    // Level 5 gives the values of level 2, the highest one with data. The last row goes back to 0
    // to show that the factors are applied to the coefficient passed in and do not add up from
    // call to call.
    struct Case {
        int level;
        float drag, down;
    } cases[] = {{0, 0.4f, 0.3f}, {1, 0.44f, 0.27f}, {2, 0.5f, 0.225f}, {5, 0.5f, 0.225f}, {0, 0.4f, 0.3f}};
    for (const Case &c : cases) {
        physics->SetDamageLevel(c.level);
        EXPECT_FLOAT_EQ(physics->CalcDamagedDragCoef(0.4f), c.drag) << c.level;
        EXPECT_FLOAT_EQ(physics->CalcDamagedDownforceCoef(0.3f), c.down) << c.level;
    }
    // Without an attachment system the damage message changes nothing.
    MNotifyCarDamage(car.thing->GetInstanceHandle(), AttachDamageInfoList(), 0, 1.0f, UMath::Vector3::kZero)
        .Post(EventSys::Hash32("OverallDamage"));
    EventSys::Flush(0);
    EXPECT_EQ(physics->GetDamageLevel(), 0);
}

} // namespace
