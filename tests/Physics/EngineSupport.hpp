#pragma once
// Engine under test: the test vault's car with its engine, gearbox, nitrous
// and charger, on a fixture chassis whose four wheels roll without slip
// under the engine's drive torque (a straight, flat road), with scripted
// controls and knobs on the vehicle's and the chassis' answers.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "ChassisSupport.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Physics/PhysicsInfo.hpp"
#include "Physics/behaviors/Engine.hpp"
#include "Sim/common/SimEntity.hpp"
#include "generated/Events/EPlayerShift.hpp"

namespace EngineTest {

using PhysicsTest::Thing;

// Engine, gearbox, shift-error and damage fields of the classes.
inline std::string EngineClasses() {
    std::string classes = PhysicsTest::VehicleClasses();
    const std::string vehicleFields = R"(field MAX_RPM float
field ENGINE_BRAKING_NEUTRAL float
field CLUTCH_SLIP float
field UPSHIFT_CLUTCH Curve
field DOWNSHIFT_THROTTLE Curve
field DOWNSHIFT_CLUTCH Curve
field MIN_TIRE_TRACTION_TO_SHIFT_UP_FIRST_GEAR float
field MIN_TIRE_TRACTION_TO_SHIFT_UP float
field DRAG_SHIFT_ERROR Attrib::RefSpec
)";
    classes.insert(classes.find("class pvehicle layout 8"), vehicleFields);
    const std::string pvehicleFields = "field damagespecs Attrib::RefSpec\n";
    classes.insert(classes.find("class table_data layout 416"), pvehicleFields);
    classes.insert(classes.find("class vehicle layout 352"), "type DamageScaleRecord 8 f32 f32\n");
    return classes + R"(class drag_shift_error layout 12
field SHORT_SHIFT_PUNISH_FACTOR float layout 0
field MAX_SHIFT_DELAY float layout 4
field LATE_SHIFT_PUNISH_FACTOR float layout 8
field PERFECT_SHIFT_RANGE float array
class damagespecs layout 104
field DZ_TOP DamageScaleRecord layout 0
field DZ_RREAR DamageScaleRecord layout 8
field DZ_RIGHT DamageScaleRecord layout 16
field DZ_RFRONT DamageScaleRecord layout 24
field DZ_REAR DamageScaleRecord layout 32
field DZ_LREAR DamageScaleRecord layout 40
field DZ_LFRONT DamageScaleRecord layout 48
field DZ_LEFT DamageScaleRecord layout 56
field DZ_FRONT DamageScaleRecord layout 64
field DZ_BOTTOM DamageScaleRecord layout 72
field SUPPRESS_DIST float layout 80
field SHOCK_TIME float layout 84
field SHOCK_FORCE float layout 88
field HP_THRESHOLD float layout 92
field HIT_POINTS float layout 96
field FORCE float layout 100
class physicsdamage layout 16
field HORSEPOWER_DAMAGE float layout 0
field DRAG_DAMAGE float layout 4
field DOWNFORCE_DAMAGE float layout 8
field DAMAGE_LEVEL float layout 12
class smackable
field NO_CAR_EFFECT bool
)";
}

// The engine of the test car: 300 lb-ft flat, idle 900, red line 6500,
// limiter 7000 with manual shifting; a 0.5 s upshift and 0.25 s downshift.
inline const char *kEngineLines = R"(MAX_RPM 7000
FLYWHEEL_MASS 10
ENGINE_BRAKING_NEUTRAL 0.1
CLUTCH_SLIP 0.2
UPSHIFT_THROTTLE 0 0.5 0 1 2 0 0.5 0 1 0 0
UPSHIFT_CLUTCH 0 0.5 0 1 2 0 0.5 1 0 0 0
DOWNSHIFT_THROTTLE 0 0.25 0 1 2 0 0.25 0.5 1 0 0
DOWNSHIFT_CLUTCH 0 0.25 0 1 2 0 0.25 1 0 0 0
MIN_TIRE_TRACTION_TO_SHIFT_UP_FIRST_GEAR 0.5
MIN_TIRE_TRACTION_TO_SHIFT_UP 0.6
NOS nos shots
FORCED_INDUCTION forced_induction charger
DRAG_SHIFT_ERROR drag_shift_error drag
)";

// The vault: the car "car" (vehicle "car" with `carChanges`), two shots of
// nitrous of 2 s, a charger of `charger` lines, a shift-error set and
// whatever `extra` adds.
inline std::string EngineVault(const std::string &carChanges = "", const std::string &charger = "",
                               const std::string &extra = "") {
    return "vault engine\n" + EngineClasses() +
           PhysicsTest::TestCar("car", std::string(kEngineLines) + carChanges) +
           "collection pvehicle car\nvehicle vehicle car\n"
           "collection table_data 0xE3762E23\ndata 0 0.15 0.3 0.45 0.6 0.75 0.9 1\nargMin 0\nargMax 1\n"
           "collection table_data 0x379B7231\ndata 0 0.14 0.28 0.42 0.56 0.7 0.85 1\nargMin 0\nargMax 1\n"
           "collection nos default\n"
           "collection nos shots\nTORQUE_BOOST 0.5\nNOS_DISENGAGE 1\nNOS_CAPACITY 2\nFLOW_RATE 3\n"
           "NOS_NUM_STAGES 2\n"
           "collection forced_induction default\n"
           "collection forced_induction charger\n" +
           charger +
           "collection drag_shift_error default\n"
           "collection drag_shift_error drag\nSHORT_SHIFT_PUNISH_FACTOR 0.001\nMAX_SHIFT_DELAY 0.4\n"
           "LATE_SHIFT_PUNISH_FACTOR 0.002\nPERFECT_SHIFT_RANGE 400 300 300 300 300 300 300 300\n" +
           extra;
}

// The driver's controls, shifting and clutch.
class Controls : public IInput {
public:
    explicit Controls(UCOM::Object *o) : IInput(o) {}
    void ClearInput() override { gas = brake = 0.0f; }
    void SetControlGas(float g) override { gas = g; }
    float GetControlGas() const override { return gas; }
    float GetControlBrake() const override { return brake; }
    float GetControlClutch() const override { return clutch; }
    bool GetControlNOS() const override { return nos; }
    bool IsAutomaticShift() const override { return automatic; }
    bool IsManualClutch() const override { return manualClutch; }
    float gas = 0.0f, brake = 0.0f, clutch = 0.0f;
    bool nos = false, automatic = true, manualClutch = false;
};

// The vehicle's answers the engine reads, and the driver aids it sets.
class Vehicle : public ChassisTest::CarVehicle {
public:
    Vehicle(UCOM::Object *o, Fakes::Log &log, ISimable *s) : ChassisTest::CarVehicle(o, log, s) {}
    bool IsDragStaging() const override { return dragStaging; }
    float GetAbsoluteSpeed() const override { return std::fabs(speed); }
    void SetDriverAidLevel(DriverAidType type, int level, bool) override { aids[type] = level; }
    void RestoreDriverAidLevels_All() override {
        for (int &a : aids)
            a = 2;
        ++restores;
    }
    bool dragStaging = false;
    int aids[NUM_DRIVER_AIDS] = {2, 2, 2, 2, 2, 2, 2, 2, 2};
    int restores = 0;
};

// Four wheels that roll with the car; what the engine sets is recorded.
class Wheels : public IChassis {
public:
    explicit Wheels(UCOM::Object *o) : IChassis(o) {}
    float GetWheelTraction(unsigned int w) const override { return traction[w & 3]; }
    float GetDragBoost() const override { return 0.0f; }
    int GetNumWheels() const override { return 4; }
    const UMath::Vector3 &GetWheelPos(unsigned int) const override { return UMath::Vector3::kZero; }
    bool IsWheelOnGround(unsigned int w) const override { return ground[w & 3]; }
    float GetWheelSlip(unsigned int w) const override { return slip[w & 3]; }
    int GetNumWheelsOnGround() const override {
        int n = 0;
        for (bool g : ground)
            n += g ? 1 : 0;
        return n;
    }
    float GetWheelAngularVelocity(int w) const override { return av[w & 3]; }
    void SetWheelAngularVelocity(int w, float v) override { av[w & 3] = v; }
    void SetWheelMaxAngularVelocity(int w, float v) override { maxAV[w & 3] = v; }
    float GetWheelIdealTorque(unsigned int w) const override { return ideal[w & 3]; }
    float GetWheelBrakeTorque(unsigned int) const override { return 0.0f; }
    void SetWheelMaximumTorqueRatio(unsigned int w, float r) override { torqueRatio[w & 3] = r; }
    void SetClutchKickExtraTireSpin(float s) override { extraSpin = s; }
    void MatchSpeed(float) override {}

    float traction[4] = {1, 1, 1, 1};
    bool ground[4] = {true, true, true, true};
    float slip[4] = {0, 0, 0, 0};
    float av[4] = {0, 0, 0, 0};
    float maxAV[4] = {0, 0, 0, 0};
    float ideal[4] = {1e5f, 1e5f, 1e5f, 1e5f};
    float torqueRatio[4] = {-1, -1, -1, -1};
    float extraSpin = 0.0f;
};

// A player whose nitrous lasts by a modifier.
class Racer : public Sim::Entity {
public:
    class NosPlayer : public Fakes::Player {
    public:
        explicit NosPlayer(UCOM::Object *o, Fakes::Log &log) : Fakes::Player(o, log, true, 0) {}
        float GetNOSModifier() const override { return modifier; }
        float modifier = 1.0f;
    };
    Racer() : mPlayer(this, mLog) {}
    using Sim::Entity::SetPosition;
    void SetPosition(const UMath::Vector3 &) override {}
    Fakes::Log mLog;
    NosPlayer mPlayer;
};

// The record that popping queue 0 would process next, or null.
inline EventSys::Event *PeekRecord() {
    for (int q = 0; q >= 0; q = EventTest::Q(q).mDependant) {
        EventSys::Internal::Queue &x = EventTest::Q(q);
        if (x.mDependant >= 0) {
            EventSys::Internal::Queue &dep = EventTest::Q(x.mDependant);
            if (dep.mDeletionPoint < dep.mCreationPoint)
                continue;
        }
        return x.mDeletionPoint < x.mCreationPoint ? reinterpret_cast<EventSys::Event *>(x.mDeletionPoint)
                                                   : nullptr;
    }
    return nullptr;
}

struct ShiftEvent {
    HSIMABLE car;
    int status;
    bool automatic;
    int from, to;
    bool operator==(const ShiftEvent &o) const {
        return car == o.car && status == o.status && automatic == o.automatic && from == o.from && to == o.to;
    }
};

// Processes queue 0, naming each record; the shifts among them are copied out.
inline std::vector<std::string> Drain(std::vector<ShiftEvent> *shifts = nullptr) {
    std::vector<std::string> names;
    for (;;) {
        EventSys::Event *e = PeekRecord();
        const std::string name = e ? e->GetEventName() : "";
        if (e && shifts && name == "EPlayerShift") {
            const EPlayerShift *s = static_cast<const EPlayerShift *>(e);
            shifts->push_back({s->fhSimable, s->fStatus, s->fAutomatic, s->fFrom, s->fTo});
        }
        if (!EventSys::Pop(0))
            break;
        names.push_back(name);
    }
    return names;
}

// A car of its own in the vault: vehicle and pvehicle collections `name`.
inline std::string ExtraCar(const std::string &name, const std::string &changes) {
    return PhysicsTest::TestCar(name, std::string(kEngineLines) + changes) + "collection pvehicle " + name +
           "\nvehicle vehicle " + name + "\n";
}

// One car: object, vehicle, controls, wheels, body and engine. Each tick
// runs the engine, then moves the car by the drive torque on a road with a
// little rolling drag, and turns the driven wheels with it.
struct Car {
    explicit Car(const char *name = "car")
        : thing(new Thing(Attrib::Gen::pvehicle(Attrib::StringToKey(name)), 0)) {
        vehicle = std::make_unique<Vehicle>(thing, log, thing);
        controls = std::make_unique<Controls>(thing);
        wheels = std::make_unique<Wheels>(thing);
        thing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY), UCrc32("FlatBody"), Sim::Param());
        body = static_cast<ChassisTest::FlatBody *>(thing->Find<IRigidBody>());
        engine = static_cast<Engine *>(
            thing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_ENGINE), UCrc32("Engine"), EngineParams()));
        const Attrib::Gen::vehicle v(
            Attrib::FindCollection(Attrib::Gen::vehicle::ClassKey(), Attrib::StringToKey(name)));
        // The road needs wheels of some size, whatever the car's data say.
        radius = std::max(Physics::Info::WheelDiameter(v, false) * 0.5f, 0.05f);
        mass = std::max(v.MASS(), 100.0f);
    }
    ~Car() {
        thing->ReleaseBehaviors();
        if (racer) {
            thing->AttachEntity(nullptr);
            racer->Kill();
        }
        wheels.reset();
        controls.reset();
        vehicle.reset();
        thing->Kill();
    }
    void MakePlayer() {
        racer = new Racer;
        thing->Attach(static_cast<Sim::IEntity *>(racer));
    }
    void SetSpeed(float v) {
        speed = v;
        vehicle->speed = v;
        body->mVelocity = UMath::Vector3(0.0f, 0.0f, v);
        for (float &w : wheels->av)
            w = v / radius;
    }
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            engine->OnTaskSimulate(kDt);
            if (rolling) {
                const float drag = speed * 8.0f + speed * std::fabs(speed) * 0.4f;
                float v = speed + (engine->GetDriveTorque() / radius - drag) / mass * kDt;
                // Engine braking slows the car; it does not drive it back.
                if (engine->IsEngineBraking() && v * speed <= 0.0f)
                    v = 0.0f;
                SetSpeed(v);
            } else {
                // The road turns the wheels at the car's speed.
                SetSpeed(speed);
            }
        }
    }
    float Rpm() const { return engine->GetRPM(); }

    static constexpr float kDt = 1.0f / 60.0f;
    Fakes::Log log;
    Thing *thing;
    std::unique_ptr<Vehicle> vehicle;
    std::unique_ptr<Controls> controls;
    std::unique_ptr<Wheels> wheels;
    ChassisTest::FlatBody *body = nullptr;
    Engine *engine = nullptr;
    Racer *racer = nullptr;
    float radius = 0.3f, mass = 1400.0f, speed = 0.0f;
    bool rolling = true;
};

class EngineFixture : public SimTest::SimFixture {
protected:
    void SetUp() override {
        SimTest::SimFixture::SetUp();
        mVault = Load(EngineVault(CarChanges(), Charger(), Extra()), mGC);
        ASSERT_TRUE(mVault.mOk);
    }
    void TearDown() override {
        Sim::Shutdown();
        SimTest::SimFixture::TearDown();
        Unload(mVault);
    }
    virtual std::string CarChanges() const { return ""; }
    virtual std::string Charger() const { return ""; }
    virtual std::string Extra() const { return ""; }

    CountingGC mGC;
    LoadedVault mVault;
    Behavior::Prototype mBody{UCrc32("FlatBody"), &ChassisTest::FlatBody::Construct};
};

} // namespace EngineTest
