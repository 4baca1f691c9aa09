#pragma once
// A point-mass car for the AI's tests: a body of its own on a flat plane,
// a chassis that turns the controls the car's driver writes into motion
// (gas and brake change the speed, steering turns the heading like a
// bicycle of 2.6 m wheel base), a gearbox, and knobs on what the vehicle
// answers. Its driver is any AI behaviour made by name.

#include <algorithm>
#include <cmath>
#include <memory>

#include "Physics/ChassisSupport.hpp"

namespace PointMass {

using ChassisTest::FlatBody;

// The chassis: wheels on the ground unless told, a maximum wheel angle in
// turns, and the step that moves the body by the controls.
class Chassis : public Fakes::Chassis {
public:
    Chassis(UCOM::Object *o, Fakes::Log &log) : Fakes::Chassis(o, log) {}
    bool IsWheelOnGround(unsigned int) const override { return onGround; }
    float GetMaxSteering() const override { return maxSteering; }
    // Loaded springs while the wheels are down.
    float GetCompression(unsigned int) const override { return onGround ? 0.1f : 0.0f; }
    bool onGround = true;
    float maxSteering = 35.0f / 360.0f;
};

class Gearbox : public ChassisTest::Gearbox {
public:
    explicit Gearbox(UCOM::Object *o) : ChassisTest::Gearbox(o) {}
    bool Shift(GearID g) override {
        ++shifts;
        return ChassisTest::Gearbox::Shift(g);
    }
    Rpm GetShiftPoint(GearID from, GearID to) const override { return from == to ? 0.0f : shiftPoint; }
    int shifts = 0;
    float shiftPoint = 6000.0f;
};

class Vehicle : public ChassisTest::CarVehicle {
public:
    Vehicle(UCOM::Object *o, Fakes::Log &log, ISimable *s) : ChassisTest::CarVehicle(o, log, s) {}
    const UCrc32 &GetVehicleClass() const override { return vclass; }
    bool InShock() const override { return shock; }
    float GetSpeed() const override { return body ? body->GetSpeed() : speed; }
    const UMath::Vector3 &GetPosition() const override {
        return body ? body->mPosition : UMath::Vector3::kZero;
    }
    float GetOffscreenTime() const override { return offscreen; }
    void Deactivate() override { deactivated = true; }
    void ComputeHeading(UMath::Vector3 *v) override {
        if (v && body)
            body->GetForwardVector(*v);
    }
    bool SetVehicleOnGround(const UMath::Vector3 &p, const UMath::Vector3 &, bool) override {
        if (body && ground)
            body->mPosition = p;
        return body != nullptr && ground;
    }
    void SetPhysicsMode(PhysicsMode m) override { mode = m; }
    PhysicsMode GetPhysicsMode() const override { return mode; }
    bool IsOffWorld() const override { return offWorld; }
    void SetSpeed(float s) override {
        if (body)
            body->mVelocity = FlatBody::Row(body->mMatrix.v2) * s;
    }
    IVehicleAI *GetAIVehiclePtr() const override { return ai; }
    void SetDriverAidLevel(DriverAidType type, int level, bool) override {
        if (type == TRACTION_CONTROL)
            tractionControl = level;
    }
    int tractionControl = -1;
    FlatBody *body = nullptr;
    IVehicleAI *ai = nullptr;
    UCrc32 vclass = VehicleClass::CAR;
    bool shock = false;
    float offscreen = 0.0f;
    bool deactivated = false;
    PhysicsMode mode = PHYSICS_MODE_SIMULATED;
    bool offWorld = false;
    // Whether there is ground to place the car on.
    bool ground = true;
};

struct Car {
    // A car of the vault's pvehicle collection `collection`, driven by the
    // AI behaviour `ai` ("" for none), standing at `at` facing +z.
    Car(const char *ai, DriverClass driver, DriverStyle style, const char *collection = "car",
        const UMath::Vector3 &at = UMath::Vector3(0.0f, 0.0f, 0.0f), const UCrc32 &vclass = VehicleClass::CAR)
        : thing(new PhysicsTest::Thing(Attrib::Gen::pvehicle(Attrib::StringToKey(collection)), 0)) {
        vehicle = std::make_unique<Vehicle>(thing, log, thing);
        vehicle->mAttributes = Attrib::Gen::pvehicle(Attrib::StringToKey(collection));
        vehicle->driver = driver;
        vehicle->style = style;
        vehicle->vclass = vclass;
        chassis = std::make_unique<Chassis>(thing, log);
        box = std::make_unique<Gearbox>(thing);
        engine = std::make_unique<Fakes::Engine>(thing, log);
        engine->mRedline = 7000.0f;
        engine->mMinRPM = 1000.0f;
        engine->mHasNOS = false;
        thing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY), UCrc32("FlatBody"), Sim::Param());
        body = static_cast<FlatBody *>(thing->Find<IRigidBody>());
        body->mPosition = at;
        vehicle->body = body;
        if (ai[0])
            driver_ = thing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_AI), UCrc32(ai), AIParams());
        input = thing->Find<IInput>();
        brain = thing->Find<IVehicleAI>();
        vehicle->ai = brain;
    }
    ~Car() {
        thing->ReleaseBehaviors();
        engine.reset();
        box.reset();
        chassis.reset();
        vehicle.reset();
        thing->Kill();
    }
    // Moves the body one step by the controls the driver wrote.
    void Drive(float dT) {
        if (!input)
            return;
        const float steer = input->GetControlSteering();
        const float gas = input->GetControlGas(), brake = input->GetControlBrake();
        UVector3 fwd = FlatBody::Row(body->mMatrix.v2);
        float speed = UVector3(body->mVelocity).Dot(fwd);
        // With a power figure the pull falls off with speed (power per unit mass over speed).
        const float pull = power > 0.0f ? std::min(gasRate, power / std::max(speed, 1.0f)) : gasRate;
        speed += (pull * gas - brakeRate * brake) * dT;
        if (speed < 0.0f)
            speed = 0.0f;
        const float angle = steer * chassis->maxSteering * 2.0f * 3.14159265f;
        const float yaw = speed * std::tan(angle) / 2.6f;
        // Positive steering turns towards +x (the right of a car facing +z).
        const float h = std::atan2(fwd.x, fwd.z) + yaw * dT;
        fwd = UVector3(std::sin(h), 0.0f, std::cos(h));
        const UVector3 right = UVector3(0.0f, 1.0f, 0.0f).Cross(fwd);
        body->mMatrix.v0 = UMath::Vector4(right.x, right.y, right.z, 0.0f);
        body->mMatrix.v1 = UMath::Vector4(0.0f, 1.0f, 0.0f, 0.0f);
        body->mMatrix.v2 = UMath::Vector4(fwd.x, fwd.y, fwd.z, 0.0f);
        body->mVelocity = fwd * speed;
        body->mSpin = UMath::Vector3(0.0f, yaw, 0.0f);
        body->mPosition = UVector3(body->mPosition) + fwd * (speed * dT);
    }
    // Faces the car along (x, 0, z).
    void Face(float x, float z) {
        const UVector3 f = UVector3(x, 0.0f, z).Normalize();
        const UVector3 right = UVector3(0.0f, 1.0f, 0.0f).Cross(f);
        body->mMatrix.v0 = UMath::Vector4(right.x, right.y, right.z, 0.0f);
        body->mMatrix.v2 = UMath::Vector4(f.x, f.y, f.z, 0.0f);
    }
    void SetSpeed(float s) { body->mVelocity = FlatBody::Row(body->mMatrix.v2) * s; }

    // Metres per second squared at full gas and full brake.
    float gasRate = 4.0f;
    float brakeRate = 8.0f;
    // Engine power per unit mass (m2/s3); 0 for a constant pull.
    float power = 0.0f;
    Fakes::Log log;
    PhysicsTest::Thing *thing;
    std::unique_ptr<Vehicle> vehicle;
    std::unique_ptr<Chassis> chassis;
    std::unique_ptr<Gearbox> box;
    std::unique_ptr<Fakes::Engine> engine;
    FlatBody *body = nullptr;
    Behavior *driver_ = nullptr;
    IInput *input = nullptr;
    IVehicleAI *brain = nullptr;
};

} // namespace PointMass
