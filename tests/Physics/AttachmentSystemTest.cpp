// A car's attachment system: collisions into one overall damage value and
// the car-damage messages on "OverallDamage".

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Damage/AttachSystemInPhysicsSD.hpp"
#include "Damage/DamagePublic.hpp"
#include "Generated/AttribSys/damage_global.hpp"
#include "Generated/AttribSys/damage_morph_levels.hpp"
#include "Generated/Messages/MNotifyCarDamage.hpp"
#include "Misc/Startup.hpp"
#include "PVehicleSupport.hpp"
#include "PhysicsObjectSupport.hpp"
#include "Physics/behaviors/RigidBody.hpp"

namespace PhysicsTest {
namespace {

// Drives one car's attachment system with hand-made collision records and checks the damage value,
// the messages and the calls on the fake damage interface. Car builds the simulated object the
// system is created on, Hit fills a collision record, and Collide passes it to OnCollision and
// flushes the queue, after which Hear has stored what was sent in gHeard. The settings switches
// are globals, so a test that changes one sets it back itself. The last fixture builds real
// vehicles instead and checks which of them get a system at all.
const UCrc32 kRigidBody("RigidBody");
const UCrc32 kBody = UCrc32(0x8BA55001u); // BEHAVIOR_MECHANIC_RIGIDBODY
// Factors of the expected damage, which is influence * (speed * kK) * kThird. At 20 m/s head-on
// this gives 1 * 1.0738 * 0.3333, about 0.358.
constexpr float kK = 0.053687673f, kThird = 0.33333334f;

// Threshold 2 m/s; front, rear and side influences 1, 0.5 and 0.25.
const char *kDamageVault = R"(
vault damage
type float 4 f32
type CCarDamageLevels 32 f32 f32 f32 f32 f32 f32 f32 f32
class damage_global
field pixelDamageThresholdClosingVel float
class damage_morph_levels
field morph_levels CCarDamageLevels array
collection damage_global default
pixelDamageThresholdClosingVel 2
collection damage_morph_levels default
morph_levels 0 0 0 9 0 0 0 0  0 0 0 9 0 0 0 0  0 0 0 9 0 0 0 0  5 15 30 1 0 0 0 0  0 0 0 9 0 0 0 0  0 0 0 9 0 0 0 0  0 0 0 9 0 0 0 0  5 15 30 0.5 0 0 0 0  0 0 0 9 0 0 0 0  5 15 30 0.25 0 0 0 0
)";

// Global because the handler is a plain function with no fixture to write to. It outlives a test,
// so SetUp empties it.
std::vector<MNotifyCarDamage> gHeard;
void Hear(const MNotifyCarDamage &m) {
    gHeard.push_back(m);
}

// A car: a simulated object with a full body, a vehicle and a damage interface.
struct Car {
    // The system is created last, on an object that already has its body, vehicle and damage
    // interface. The two fakes write their calls into log, so log has to outlive the car.
    Car(Log &log, float mass) : thing(new Thing("unordered", SIMABLE_VEHICLE)) {
        const UMath::Vector3 zero(0, 0, 0), moment(1, 1, 1), half(1, 0.7f, 2.3f);
        RBComplexParams p(zero, zero, zero, UMath::Matrix4::kIdentity, mass, moment, half, true, nullptr, 0);
        body = static_cast<RigidBody *>(thing->LoadBehavior(kBody, kRigidBody, p));
        vehicle = std::make_unique<Fakes::Vehicle>(thing, log, thing);
        damage = std::make_unique<Fakes::Damageable>(thing, log);
        system = DamagePublic::CreateAttachmentSystem(thing);
    }
    // Teardown runs in reverse: the system goes while everything it was created on still exists.
    // The fakes are reset by hand because members are otherwise destroyed after this body has run,
    // which would be after Kill.
    ~Car() {
        DamagePublic::DeleteAttachmentSystem(static_cast<AttachmentSystemBase *>(system));
        vehicle.reset();
        damage.reset();
        thing->Kill();
    }
    HSIMABLE Handle() const { return thing->GetInstanceHandle(); }

    // Not deleted here but given up through Kill. The body is a behaviour loaded into this object,
    // so that pointer is valid no longer than the object is.
    Thing *thing;
    RigidBody *body;
    std::unique_ptr<Fakes::Vehicle> vehicle;
    std::unique_ptr<Fakes::Damageable> damage;
    IAttachmentSystem *system;
};

class AttachmentSystem : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        // Loaded before a test can make a car, so the threshold and the influences are there when
        // a system needs them. The morph level rows that the expected values do not use hold 9
        // where the others hold 1, 0.5 or 0.25, so picking a wrong row would show up clearly in
        // the damage.
        mDamageVault = Load(kDamageVault, mDamageGC);
        ASSERT_TRUE(mDamageVault.mOk);
        gHeard.clear();
        mHandler = Zodeze::Handler::StaticHandler<MNotifyCarDamage>(&Hear)._AddToPort("OverallDamage");
    }
    // The handler goes first, so nothing sent while the cars are taken down reaches gHeard. One
    // tick follows the kills before the base fixture closes, and the vault is unloaded last, when
    // no car is left to read from it.
    void TearDown() override {
        Zodeze::Handler::Destroy(mHandler);
        mCars.clear();
        Ticks(1);
        ObjectFixture::TearDown();
        Unload(mDamageVault);
    }
    // The vector holds pointers, so a returned reference stays good when a later call makes the
    // vector grow. Tests rely on this when they keep two cars at once.
    Car &MakeCar(float mass = 1000.0f) {
        mCars.push_back(std::make_unique<Car>(mLog, mass));
        return *mCars.back();
    }
    static Sim::Collision::Info Hit(HSIMABLE a, HSIMABLE b, Sim::Collision::CollisionType type,
                                    const UMath::Vector3 &closing, const UMath::Vector3 &normal) {
        // Value-initialised, so whatever a test does not pass in is zero instead of stack
        // contents.
        Sim::Collision::Info i{};
        i.objA = a;
        i.objB = b;
        i.type = type;
        i.closingVel = closing;
        i.normal = normal;
        return i;
    }
    // Hands the hit over and runs the message queue.
    void Collide(Car &car, const Sim::Collision::Info &info) {
        car.system->OnCollision(info);
        EventSys::Flush(0);
    }

    CountingGC mDamageGC;
    LoadedVault mDamageVault;
    // Has a defined value from the start because a fatal failure in SetUp skips the assignment,
    // while googletest still runs TearDown, which reads it.
    Zodeze::HHANDLER mHandler{};
    // Declared before mCars and so destroyed after it, since the fakes inside the cars write here.
    Log mLog;
    std::vector<std::unique_ptr<Car>> mCars;
};

TEST_F(AttachmentSystem, TheClassesAndTheirKeys) {
    EXPECT_EQ(Attrib::Gen::damage_global::ClassKey(), 0x6121627Bu);
    EXPECT_EQ(Attrib::Gen::damage_morph_levels::ClassKey(), 0xA8179450u);
    EXPECT_EQ(MNotifyCarDamage::_GetKind().Value, 0xFA0B5C83u);
    EXPECT_EQ(MNotifyCarDamage::_GetSize(), sizeof(MNotifyCarDamage));
    Car &car = MakeCar();
    EXPECT_EQ(car.thing->Find<IAttachmentSystem>(), car.system) << "registered with the car";
    EXPECT_NE(car.thing->Find<IDamageReset>(), nullptr);
    EXPECT_EQ(car.system->GetCarDamageValue(), 0.0f);
    int called = 0;
    EXPECT_EQ(car.system->PostLoadRequest(
                  [](void *p) {
                      // The lambda captures nothing and reaches its counter through the pointer
                      // argument. The callback has to run before PostLoadRequest returns: its 7 is
                      // the result of the call, and the counter is read right after.
                      ++*static_cast<int *>(p);
                      return 7;
                  },
                  &called),
              7);
    EXPECT_EQ(called, 1);
}

// The same ground record is used upright and tipped over, so the body's orientation alone makes
// the difference. A write-off sets the value to 3 and reports neither a direction nor a damaged
// part.
TEST_F(AttachmentSystem, OnItsRoofEveryTouchWritesTheCarOff) {
    Car &car = MakeCar();
    const Sim::Collision::Info ground = Hit(car.Handle(), HSIMABLE{}, Sim::Collision::GROUND,
                                            UMath::Vector3(0, -5, 0), UMath::Vector3(0, 1, 0));
    Collide(car, ground);
    EXPECT_EQ(car.system->GetCarDamageValue(), 0.0f) << "upright, the ground does nothing";
    EXPECT_TRUE(gHeard.empty());
    // Tipped past the horizontal: up.y = -0.1.
    UMath::Matrix4 m = UMath::Matrix4::kIdentity;
    const float s = std::sqrt(1.0f - 0.01f);
    // The up and forward rows, turned about x. With s = sqrt(0.99), about 0.995, both have length
    // 1 (0.01 + 0.99) and are perpendicular: (-0.1)(-s) + s(-0.1) = 0. The matrix is therefore
    // still a pure rotation.
    m.v1 = UMath::Vector4(0, -0.1f, s, 0);
    m.v2 = UMath::Vector4(0, -s, -0.1f, 0);
    car.body->SetOrientation(m);
    UMath::Vector3 up;
    car.body->GetUpVector(up);
    ASSERT_NEAR(up.y, -0.1f, 1e-5f);
    // Drops what was logged so far, so the comparison below covers this one hit.
    mLog.clear();
    Collide(car, ground);
    EXPECT_EQ(car.system->GetCarDamageValue(), 3.0f);
    EXPECT_EQ(mLog, Log{"Destroy"});
    ASSERT_EQ(gHeard.size(), 1u);
    EXPECT_EQ(gHeard[0].fRacer, car.Handle());
    EXPECT_EQ(gHeard[0].fDamageDirectionFlag, 0u);
    EXPECT_EQ(gHeard[0].fInfo.mCount, 0);
    // Whatever the settings.
    SkipFEDamageEnabled = 0;
    // Sent although the switch is off and the value already stands at 3. An ordinary hit is silent
    // with the same switch off, as TheValueOnlyGrows checks.
    Collide(car, ground);
    SkipFEDamageEnabled = 1;
    EXPECT_EQ(gHeard.size(), 2u);
}

// Each case isolates one input: the side that was hit, the partner's mass or the speed threshold.
// The partner's mass scales the speed by partner / own, capped at 1: 500 / 1000 halves 20 m/s to
// 10, while 3000 / 1000 leaves it at 20.
TEST_F(AttachmentSystem, ClosingSpeedIntoDamage) {
    struct Case {
        const char *what;
        UMath::Vector3 closing, normal;
        float partnerMass; // 0: a wall
        float damage;
        // In these cases 4 goes with a normal whose z is below zero and 8 with the rest, and 2
        // goes with an x below zero and 1 with the rest. A component of zero therefore counts as 8
        // or 1, which is why a hit from the right expects 8 | 1.
        uint32_t direction;
    };
    const float v = 20.0f;
    // The products are grouped on purpose: the results are compared for exact equality, and
    // another order of multiplication could round differently. The last two rows show that the
    // limit itself does no damage and that the mass scaling comes before the threshold, since 3
    // m/s halved is 1.5, below 2.
    const Case cases[] = {
        // Forward (0, 0, 1), right (1, 0, 0).
        {"head-on into a wall", {0, 0, -v}, {0, 0, -1}, 0.0f, (1.0f * (v * kK)) * kThird, 4 | 1},
        {"from behind", {0, 0, v}, {0, 0, 1}, 0.0f, (0.5f * (v * kK)) * kThird, 8 | 1},
        {"from the right", {v, 0, 0}, {1, 0, 0}, 0.0f, (0.25f * (v * kK)) * kThird, 8 | 1},
        {"from the left", {-v, 0, 0}, {-1, 0, 0}, 0.0f, (0.25f * (v * kK)) * kThird, 8 | 2},
        {"a lighter partner", {0, 0, -v}, {0, 0, -1}, 500.0f, (1.0f * ((v * 0.5f) * kK)) * kThird, 4 | 1},
        {"a heavier partner", {0, 0, -v}, {0, 0, -1}, 3000.0f, (1.0f * (v * kK)) * kThird, 4 | 1},
        {"at the threshold", {0, 0, -2.0f}, {0, 0, -1}, 0.0f, 0.0f, 0},
        {"halved below it", {0, 0, -3.0f}, {0, 0, -1}, 500.0f, 0.0f, 0},
    };
    for (const Case &c : cases) {
        // A new car per case, because the value does not drop between hits and a strong earlier
        // case would hide a weaker one.
        Car &car = MakeCar(1000.0f);
        HSIMABLE other{};
        if (c.partnerMass > 0.0f)
            other = MakeCar(c.partnerMass).Handle();
        gHeard.clear();
        // The car is the second party here, whereas the other tests put it first, so both places
        // in the record are covered. An empty partner handle makes it a hit on the world.
        Collide(car,
                Hit(other, car.Handle(), other == HSIMABLE{} ? Sim::Collision::WORLD : Sim::Collision::OBJECT,
                    c.closing, c.normal));
        EXPECT_EQ(car.system->GetCarDamageValue(), c.damage) << c.what;
        // No damage must also mean no message. Skipping the rest matters because gHeard[0] would
        // not exist.
        if (c.damage == 0.0f) {
            EXPECT_TRUE(gHeard.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(gHeard.size(), 1u) << c.what;
        EXPECT_EQ(gHeard[0].fRacer, car.Handle()) << c.what;
        EXPECT_EQ(gHeard[0].fDamageDirectionFlag, c.direction) << c.what;
        EXPECT_EQ(gHeard[0].fInfo.mCount, 1) << c.what;
        EXPECT_EQ(gHeard[0].fInfo.mIndex[0], 7) << c.what;
        EXPECT_EQ(gHeard[0].fTotalImpulse, 0.0f) << c.what;
        EXPECT_EQ(car.system->GetDamageInfo(0).mAmount, c.damage) << c.what;
    }
}

// All hits share one normal, so speed alone ranks them: 30, 10, 30, 40 and 50 m/s.
TEST_F(AttachmentSystem, TheValueOnlyGrows) {
    Car &car = MakeCar();
    const UMath::Vector3 n(0, 0, -1);
    Collide(car, Hit(car.Handle(), HSIMABLE{}, Sim::Collision::WORLD, UMath::Vector3(0, 0, -30), n));
    const float value = car.system->GetCarDamageValue();
    ASSERT_GT(value, 0.0f);
    gHeard.clear();
    // A third of the first speed gives a third of its damage, so the larger stored value has to
    // stand.
    Collide(car, Hit(car.Handle(), HSIMABLE{}, Sim::Collision::WORLD, UMath::Vector3(0, 0, -10), n));
    EXPECT_EQ(car.system->GetCarDamageValue(), value);
    EXPECT_TRUE(gHeard.empty()) << "a weaker hit says nothing";
    // The value does not change, yet a message is sent, so equality counts as enough for telling.
    Collide(car, Hit(car.Handle(), HSIMABLE{}, Sim::Collision::WORLD, UMath::Vector3(0, 0, -30), n));
    EXPECT_EQ(gHeard.size(), 1u) << "an equal one is told again";
    // Without the damage switch the value grows silently.
    SkipFEDamageEnabled = 0;
    Collide(car, Hit(car.Handle(), HSIMABLE{}, Sim::Collision::WORLD, UMath::Vector3(0, 0, -40), n));
    SkipFEDamageEnabled = 1;
    EXPECT_GT(car.system->GetCarDamageValue(), value);
    EXPECT_EQ(gHeard.size(), 1u);
    g_AttachmentInPhysics = 0;
    // The fastest hit so far would normally be reported, so a count still at 1 shows that this
    // switch silences it.
    Collide(car, Hit(car.Handle(), HSIMABLE{}, Sim::Collision::WORLD, UMath::Vector3(0, 0, -50), n));
    g_AttachmentInPhysics = 1;
    EXPECT_EQ(gHeard.size(), 1u);
    // Forced, reset.
    Tweak_ForceDamageLevel = 2;
    // The forced level takes the place of the value that is read, and -1 lifts it again.
    EXPECT_EQ(car.system->GetCarDamageValue(), 2.0f);
    Tweak_ForceDamageLevel = -1;
    mLog.clear();
    // The reset is reached through the object, as other code would find it. It has to clear the
    // system's own value and also pass the call on to the damage interface, which logs it.
    car.thing->Find<IDamageReset>()->ResetDamage();
    EXPECT_EQ(car.system->GetCarDamageValue(), 0.0f);
    EXPECT_EQ(mLog, Log{"ResetDamagePrivate"});
}

// The hit is one that damages a car in TheValueOnlyGrows, so a value of zero here is due to the
// guard being tried. The guards are switched on one at a time and off again before the next, so
// none can cover for another.
TEST_F(AttachmentSystem, IgnoredCollisions) {
    Car &car = MakeCar();
    Car &bystander = MakeCar();
    const UMath::Vector3 closing(0, 0, -30), n(0, 0, -1);
    const auto hit = Hit(car.Handle(), HSIMABLE{}, Sim::Collision::WORLD, closing, n);
    Collide(car, Hit(bystander.Handle(), HSIMABLE{}, Sim::Collision::WORLD, closing, n));
    EXPECT_EQ(car.system->GetCarDamageValue(), 0.0f) << "not a party";
    car.system->SetPaused(true);
    Collide(car, hit);
    car.system->SetPaused(false);
    car.system->SetDamageDisabled(true);
    Collide(car, hit);
    car.system->SetDamageDisabled(false);
    StartSmokeTest = 1;
    Collide(car, hit);
    StartSmokeTest = 0;
    EXPECT_EQ(car.system->GetCarDamageValue(), 0.0f);
    EXPECT_TRUE(gHeard.empty());
    // An owner that is no car changes nothing, upside down or not.
    Thing *prop = new Thing("unordered");
    const UMath::Vector3 zero(0, 0, 0), moment(1, 1, 1), half(0.5f, 0.5f, 0.5f);
    RBComplexParams p(zero, zero, zero, UMath::Matrix4::kIdentity, 20.0f, moment, half, true, nullptr, 0);
    ASSERT_NE(prop->LoadBehavior(kBody, kRigidBody, p), nullptr);
    IAttachmentSystem *lone = DamagePublic::CreateAttachmentSystem(prop);
    // Handed over directly because Collide needs a Car. The queue is therefore flushed once at the
    // end; without that, a message still waiting would go unnoticed.
    lone->OnCollision(Hit(prop->GetInstanceHandle(), HSIMABLE{}, Sim::Collision::WORLD, closing, n));
    EXPECT_EQ(lone->GetCarDamageValue(), 0.0f);
    DamagePublic::DeleteAttachmentSystem(static_cast<AttachmentSystemBase *>(lone));
    prop->Kill();
    IAttachmentSystem *ownerless = DamagePublic::CreateAttachmentSystem(nullptr);
    // The record names a real car, but a system without an owner has no handle that could match
    // it.
    ownerless->OnCollision(hit);
    EXPECT_EQ(ownerless->GetCarDamageValue(), 0.0f);
    DamagePublic::DeleteAttachmentSystem(nullptr);
    DamagePublic::DeleteAttachmentSystem(static_cast<AttachmentSystemBase *>(ownerless));
    EventSys::Flush(0);
    EXPECT_TRUE(gHeard.empty());
}

TEST_F(AttachmentSystem, EachSystemAnswersWithItsOwnRecord) {
    Car &a = MakeCar(), &b = MakeCar();
    Collide(a, Hit(a.Handle(), HSIMABLE{}, Sim::Collision::WORLD, UMath::Vector3(0, 0, -30),
                   UMath::Vector3(0, 0, -1)));
    // Both references are held at the same time. If the systems shared one record, the second call
    // would overwrite the first and ia would show the undamaged car's 0. The index 3 also yields
    // the car's overall value, just as index 0 does above.
    const AttachDamageInfo &ia = a.system->GetDamageInfo(3);
    const AttachDamageInfo &ib = b.system->GetDamageInfo(0);
    EXPECT_NE(&ia, &ib);
    EXPECT_EQ(ia.mSlotID, 7);
    EXPECT_EQ(ia.mPrevAmount, a.system->GetCarDamageValue());
    EXPECT_EQ(ib.mAmount, 0.0f) << "the other car's value stays its own";
    EXPECT_EQ(ia.mAmount, a.system->GetCarDamageValue());
}

} // namespace
} // namespace PhysicsTest

namespace {

class CarAttachments : public VehicleTest::VehicleFixture {};

// Every simulated car but a ghost gets its own system while its behaviours
// load, so its damage behaviour can hand it the car's collisions.
TEST_F(CarAttachments, EachCarButGhostsAndPhysicsOnlyCarsHasOne) {
    // The cars stand 10 apart along x so that they do not start in the same place.
    PVehicle *racer = Make("vantor", DRIVER_RACER);
    PVehicle *player = Make("vantor", DRIVER_HUMAN, UMath::Vector3(10, 0, 0));
    PVehicle *ghost = Make("vantor", DRIVER_GHOST, UMath::Vector3(20, 0, 0));
    PVehicle *bare = Make("vantor", DRIVER_RACER, UMath::Vector3(30, 0, 0), VPF_PHYSICS_ONLY);
    ASSERT_TRUE(racer && player && ghost && bare);
    IAttachmentSystem *a = racer->Find<IAttachmentSystem>(), *b = player->Find<IAttachmentSystem>();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetCarDamageValue(), 0.0f);
    EXPECT_NE(racer->Find<IDamageReset>(), nullptr);
    EXPECT_EQ(ghost->Find<IAttachmentSystem>(), nullptr);
    EXPECT_EQ(bare->Find<IAttachmentSystem>(), nullptr);
    // The car's attachment task drives it and leaves it as it was.
    EXPECT_TRUE(racer->OnTask(racer->GetAttachmentTask(), 1.0f / 60.0f));
    EXPECT_EQ(a->GetCarDamageValue(), 0.0f);
    // The systems found above belong to these cars, so a and b must not be used from here on.
    delete racer;
    delete player;
    delete ghost;
    delete bare;
}

} // namespace
