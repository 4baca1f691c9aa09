#pragma once
// The drive rig: the sample disc's coupe, its player chassis and engine as
// the factory makes them, on level ground. The vehicle answers its speed from
// the body, sets it and puts the car back on the ground as the game's does, so
// that behaviours driving the car (the dynamometer) run on it too.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ChassisSupport.hpp"
#include "PhysicsObjectSupport.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Physics/behaviors/ChassisHuman.hpp"
#include "Physics/behaviors/Engine.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Sim/common/Sim.hpp"
#include "World/common/WCollider.hpp"
#include "eventsys/EventSys.hpp"

namespace DriveRigTest {

using namespace ChassisTest;

inline std::string SampleVault() {
    const char *source = std::getenv("TW_SOURCE_DIR");
    if (!source)
        return "";
    std::ifstream in(std::string(source) + "/data/GLOBAL/ATTRIBUTES.vaults");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Human : public IHumanAI {
public:
    explicit Human(UCOM::Object *o) : IHumanAI(o) {}
    bool GetAiControl() const override { return false; }
};

// The driver's controls with traction control on.
class TractionControls : public Controls {
public:
    explicit TractionControls(UCOM::Object *o) : Controls(o) {}
    int GetTractionControlSetting() const override { return 1; }
    int GetABSSetting() const override { return 1; }
    void SetControlBrake(float b) override { brake = b; }
    void SetControlHandBrake(float h) override { hand = h; }
    void SetControlSteering(float s) override { steer = s; }
};

// Once live, the vehicle answers its speed from the body, and sets it and
// puts the car back as the game's vehicle does.
class RigVehicle : public CarVehicle {
public:
    using CarVehicle::CarVehicle;
    float GetSpeed() const override {
        if (!live || !body)
            return speed;
        UMath::Vector3 f;
        body->GetForwardVector(f);
        const UMath::Vector3 &v = body->GetLinearVelocity();
        return f.x * v.x + f.y * v.y + f.z * v.z;
    }
    float GetAbsoluteSpeed() const override { return live && body ? body->GetSpeed() : 0.0f; }
    void SetSpeed(float s) override {
        if (!body)
            return;
        UMath::Vector3 f;
        body->GetForwardVector(f);
        body->SetLinearVelocity(UMath::Vector3(f.x * s, f.y * s, f.z * s));
        if (IChassis *chassis = body->GetOwner()->QueryInterface<IChassis>())
            chassis->MatchSpeed(s);
    }
    bool SetVehicleOnGround(const UMath::Vector3 &at, const UMath::Vector3 &, bool) override {
        ++grounded;
        if (!body)
            return false;
        body->SetPosition(at);
        body->SetLinearVelocity(UMath::Vector3(0.0f, 0.0f, 0.0f));
        body->SetAngularVelocity(UMath::Vector3(0.0f, 0.0f, 0.0f));
        return true;
    }
    IRigidBody *body = nullptr;
    bool live = false;
    int grounded = 0;
};

struct Rig {
    explicit Rig(const Attrib::Gen::pvehicle &car = Attrib::Gen::pvehicle(Attrib::StringToKey("vantor")))
        : thing(new Thing(car, 0)) {
        vehicle = std::make_unique<RigVehicle>(thing, log, thing);
        vehicle->driver = DRIVER_HUMAN;
        controls = std::make_unique<TractionControls>(thing);
        human = std::make_unique<Human>(thing);
        const UMath::Vector3 at(0.0f, 0.68f, 0.0f), zero(0.0f, 0.0f, 0.0f), moment(2500.0f, 2700.0f, 700.0f),
            dimension(0.9f, 0.6f, 2.2f);
        RBComplexParams params(at, zero, zero, UMath::Matrix4::kIdentity, 1450.0f, moment, dimension, true,
                               nullptr, 0);
        thing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY), UCrc32("RigidBody"), params);
        body = thing->Find<IRigidBody>();
        vehicle->body = body;
        engine = thing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_ENGINE), UCrc32("Engine"), EngineParams());
        chassis = static_cast<ChassisHuman *>(thing->LoadBehavior(
            UCrc32(BEHAVIOR_MECHANIC_SUSPENSION), UCrc32("ChassisHuman"), SuspensionParams()));
        if (engine)
            engine->OnBehaviorChange(UCrc32(BEHAVIOR_MECHANIC_SUSPENSION));
        if (chassis) {
            chassis->OnBehaviorChange(UCrc32(BEHAVIOR_MECHANIC_ENGINE));
            chassis->Reset();
        }
    }
    ~Rig() {
        thing->DetachEntity();
        if (driver)
            driver->Kill();
        thing->ReleaseBehaviors();
        human.reset();
        controls.reset();
        vehicle.reset();
        thing->Kill();
    }
    IEngine *Engine() const { return thing->Find<IEngine>(); }
    ITransmission *Box() const { return thing->Find<ITransmission>(); }
    void Tick() {
        // The wheels search the ground through the body's collider, kept
        // round the car as the world's update does.
        if (WCollider *collider = WCollider::Get(thing->GetWorldID()))
            collider->Refresh(body->GetPosition(), 3.0f, false);
        // A behaviour that drives the car runs on the simulation's clock.
        if (driving)
            Sim::Internal::mTime += Car::kDt;
        chassis->OnTaskSimulate(Car::kDt);
        engine->OnTaskSimulate(Car::kDt);
        if (driving)
            driving->OnTaskSimulate(Car::kDt);
        RigidBody::PushSP(Sim::Internal::mWorkspace);
        RigidBody::Update(Car::kDt);
        RigidBody::PopSP();
        EventSys::Flush(0);
        // The ground is laid near the origin: the car is moved back along it.
        UMath::Vector3 p = body->GetPosition();
        if (p.z > 250.0f) {
            p.z -= 500.0f;
            body->SetPosition(p);
        }
    }
    float Speed() const { return body->GetSpeed(); }
    std::string TraceLine(int i) const {
        char line[256];
        std::snprintf(line, sizeof(line), "%.4f,%.6g,%.6g,%d,%.6g,%.6g,%.6g,%.6g\n", i * Car::kDt, Speed(),
                      Engine()->GetRPM(), static_cast<int>(Box()->GetGear()), chassis->GetWheelSlip(0),
                      chassis->GetWheelSlip(1), chassis->GetWheelSlip(2), chassis->GetWheelSlip(3));
        return line;
    }

    Fakes::Log log;
    Thing *thing;
    std::unique_ptr<RigVehicle> vehicle;
    std::unique_ptr<TractionControls> controls;
    std::unique_ptr<Human> human;
    IRigidBody *body = nullptr;
    Behavior *engine = nullptr;
    ChassisHuman *chassis = nullptr;
    PhysicsTest::Driver *driver = nullptr;
    Behavior *driving = nullptr;
};

class DriveRig : public SimTest::SimFixture {
protected:
    void SetUp() override {
        SimTest::SimFixture::SetUp();
        const std::string sample = SampleVault();
        ASSERT_FALSE(sample.empty()) << "TW_SOURCE_DIR is not set";
        const std::string text = Vault(sample);
        mVault = Load(text, mGC);
        ASSERT_TRUE(mVault.mOk);
        mWorld = std::make_unique<LoadedWorld>(PlaneWorld(1500.0f, "asphalt"));
    }
    void TearDown() override {
        mWorld.reset();
        Sim::Shutdown();
        SimTest::SimFixture::TearDown();
        Unload(mVault);
    }
    // The vault the rig runs on: the sample disc's, or a change of it.
    virtual std::string Vault(const std::string &sample) const { return sample; }
    // 45 s of full throttle, then 15 s of full brake; the trace of the run.
    std::string Run(Rig &rig, std::vector<int> &gears, float &top, float &at35, float &stopped) {
        // stopped: how far the car moved over the last two seconds.
        std::string trace;
        float heldAt = 0.0f;
        for (int i = 0; i < 60 * 60; ++i) {
            const bool gas = i < 60 * 45;
            rig.controls->gas = gas ? 1.0f : 0.0f;
            rig.controls->brake = gas ? 0.0f : 1.0f;
            const float rpm = rig.Engine()->GetRPM();
            rig.Tick();
            const int g = static_cast<int>(rig.Box()->GetGear());
            if (!gears.empty() && g == gears.back() + 1 && gas) {
                // An upshift at the gearbox's shift point.
                const float point =
                    rig.Box()->GetShiftPoint(static_cast<GearID>(gears.back()), static_cast<GearID>(g));
                EXPECT_NEAR(rpm, point, 0.03f * point) << gears.back() << " to " << g;
            }
            if (gears.empty() || gears.back() != g)
                gears.push_back(g);
            if (i == 60 * 35)
                at35 = rig.Speed();
            if (i == 60 * 58)
                heldAt = rig.body->GetPosition().z;
            if (gas)
                top = rig.Speed();
            trace += rig.TraceLine(i);
        }
        stopped = std::fabs(rig.body->GetPosition().z - heldAt);
        return trace;
    }
    CountingGC mGC;
    LoadedVault mVault;
    std::unique_ptr<LoadedWorld> mWorld;
};

} // namespace DriveRigTest
