/*
 * Tests build a Car inside a ChassisFixture, which loads the vault text, lays level ground and
 * starts the road network beforehand. The Car puts scripted vehicle, controls, damage and gearbox
 * interfaces on one object, then loads FlatBody and the chassis onto it by name. In a tick the
 * chassis runs first and pushes forces into FlatBody, which sums them until Integrate turns them
 * into motion and clears the sums. Tests script the car through public fields and read back the
 * counters and vectors that FlatBody keeps. Teardown releases the behaviours before the interfaces
 * they were loaded beside.
 */
#pragma once
// Chassis under test: a car of the test's vault on a body of its own that
// integrates the chassis' forces over a flat ground plane, with scripted
// controls, a fixture gearbox and knobs on the vehicle's answers.

#include <cmath>
#include <memory>
#include <string>

#include "Interfaces/Simables/IEngineDamage.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "PhysicsObjectSupport.hpp"
#include "PhysicsTestSupport.hpp"
#include "Physics/behaviors/ChassisSimple.hpp"
#include "Sim/common/SimSurface.hpp"
#include "UMath/UVector3.hpp"
#include "Support/RoadSupport.hpp"
#include "Support/WorldSupport.hpp"
#include "World/common/WWorldPos.hpp"

namespace ChassisTest {

using PhysicsTest::Thing;

// The chassis fields of the vehicle class, the surfaces' grips, and the car.
inline std::string ChassisVault(const std::string &carChanges = "") {
    // Raw vault text is assembled here: class definitions first, then the car's values, then the
    // collections that use them.
    std::string classes = PhysicsTest::VehicleClasses();
    const std::string fields = R"(field TRACK_WIDTH AxlePair
field FRONT_AXLE float
field WHEEL_BASE float
field SPRING_PROGRESSION AxlePair
field SHOCK_STIFFNESS AxlePair array
field SHOCK_EXT_STIFFNESS AxlePair array
field SHOCK_BLOWOUT float
field TRAVEL AxlePair
field RIDE_HEIGHT AxlePair
field STEERING float array
field RENDER_MOTION float
field STEERING_SPEED float array
field STEERING_RANGE float array
field COUNTER_STEER_MIN_ANGLE float
field COUNTER_STEER_STRENGTH_MIN float array
field COUNTER_STEER_STRENGTH_MED float array
field COUNTER_STEER_STRENGTH_MAX float array
field COUNTER_STEER_RANGE_THROTTLE_EFFECT float array
field TANK_SLAPPER_TIMER float
field CAMBER_LEFT_SIDE AxlePair array
field CAMBER_RIGHT_SIDE AxlePair array
field THROTTLE_CONTROL_CURVE Curve
field OUT_OF_GRIP_ANGLE float
field BACK_IN_GRIP_ANGLE float
field SLIP_TO_GRIP_TIME float
field SLIP_TO_GRIP_STRENGTH float
field EXTRA_FISHTAIL_TORQUE float
field TORQUE_SLIP_SLOPE0 float
field DIFFERENTIAL float array
field DRIVESHAFT_TORQUE_EFFECT float
field DRIVESHAFT_TORQUE_MAX float
field AERO_COEFFICIENT_MAX_GROUND_EFFECT float
field AERO_COEFFICIENT_MAX_LIFT float
field AERO_COEFFICIENT_90_DEG_LOSS float
field GROUNDEFFECT_HEIGHT_RATIO float
field LIFT_HEIGHT_RATIO float
class simsurface
field STICK float
field DRIVE_GRIP float
field LATERAL_GRIP float
field ROLLING_RESISTANCE float
field RugosityAmplitude float
field RugosityFrequency float
field PercentChanceToCatch float
)";
    // The insertion point is the start of the pvehicle class, so the first fields extend whichever
    // class stands just before it, and the simsurface class in the same text ends where pvehicle
    // begins. If that exact class line were renamed, find would give npos and insert would throw
    // std::out_of_range.
    classes.insert(classes.find("class pvehicle layout 8"), fields);
    // Expected values in the tests rest on these numbers. The front wheels sit at z 1.3 and the
    // rear ones at 1.3 - 2.6 = -1.3, each 1.5 / 2 = 0.75 from the middle. RIDE_HEIGHT and
    // FRONT_WEIGHT_BIAS enter the centre of gravity checks.
    const std::string car = R"(TRACK_WIDTH 1.5 1.5
FRONT_AXLE 1.3
WHEEL_BASE 2.6
SPRING_PROGRESSION 2 2
SHOCK_STIFFNESS 30 30
SHOCK_EXT_STIFFNESS 30 30
SHOCK_BLOWOUT 20
SHOCK_DIGRESSION 0 0
TRAVEL 6 6
RIDE_HEIGHT 4 4
STEERING 1
RENDER_MOTION 1
FRONT_WEIGHT_BIAS 50
SECTION_WIDTH 0 0
)";
    // The changes follow the defaults, so a repeated name such as SPRING_PROGRESSION 0 0 takes the
    // place of the value above. The surface collection has to be called default because SetUp lays
    // its plane under that name.
    return "vault chassis\n" + classes + PhysicsTest::TestCar("car", car + carChanges) +
           "collection pvehicle car\nvehicle vehicle car\n"
           "collection simsurface default\nDRIVE_GRIP 1\nLATERAL_GRIP 1\nROLLING_RESISTANCE 0.5\n";
}

// The driver's controls.
class Controls : public IInput {
public:
    // The fields are public so that a test can set a control directly; they are handed on
    // unclamped, which lets tests feed values such as gas 3 and check the limits the chassis
    // applies.
    explicit Controls(UCOM::Object *o) : IInput(o) {}
    void ClearInput() override { gas = brake = hand = steer = over = 0.0f; }
    void SetControlGas(float g) override { gas = g; }
    float GetControlGas() const override { return gas; }
    float GetControlBrake() const override { return brake; }
    float GetControlHandBrake() const override { return hand; }
    float GetControlSteering() const override { return steer; }
    float GetControlOverSteer() const override { return over; }
    float gas = 0.0f, brake = 0.0f, hand = 0.0f, steer = 0.0f, over = 0.0f;
};

// A gearbox that hands on a set drive torque.
class Gearbox : public Fakes::Transmission {
public:
    // The constant answers 7, 0.25 and 0.125 differ from each other and from zero, so a test can
    // tell which getter filled which field of the state.
    explicit Gearbox(UCOM::Object *o) : Fakes::Transmission(o) {}
    GearID GetGear() const override { return gear; }
    // A shift takes effect at once and is accepted for any gear, with no clutch or delay in
    // between.
    bool Shift(GearID g) override {
        gear = g;
        return true;
    }
    bool IsReversing() const override { return gear == G_REVERSE; }
    // The torque at the engine and at the wheels is the same number, so no gear ratio enters the
    // expected wheel torques.
    float GetDriveTorqueAtEngine() const override { return torque; }
    float GetDriveTorque() const override { return torque; }
    float GetEngineBrakingTorque() const override { return 7.0f; }
    float GetTorqueSplit() const override { return 0.25f; }
    float GetPerfectLaunchError() const override { return 0.125f; }
    GearID gear = G_FIRST;
    float torque = 0.0f;
};

// Whether the engine is blown is a plain flag that a test may set directly or through Blow;
// sabotage has no effect on it.
class EngineDamage : public IEngineDamage {
public:
    explicit EngineDamage(UCOM::Object *o) : IEngineDamage(o) {}
    bool IsBlown() const override { return blown; }
    bool Blow() override { return blown = true; }
    void Sabotage(float) override {}
    bool IsSabotaged() const override { return false; }
    void Repair() override { blown = false; }
    bool blown = false;
};

// The vehicle's answers the chassis reads.
class CarVehicle : public Fakes::Vehicle {
public:
    // Speed and slip angle here are scripted and do not follow the body: setting FlatBody's
    // velocity leaves GetSpeed at its old value until the test changes speed too.
    CarVehicle(UCOM::Object *o, Fakes::Log &log, ISimable *s) : Fakes::Vehicle(o, log, s) {}
    bool IsStaging() const override { return staging; }
    bool IsDragStaging() const override { return dragStaging; }
    bool IsDestroyed() const override { return destroyed; }
    DriverClass GetDriverClass() const override { return driver; }
    DriverStyle GetDriverStyle() const override { return style; }
    float GetSpeed() const override { return speed; }
    float GetSlipAngle() const override { return 0.0f; }
    bool staging = false, dragStaging = false, destroyed = false;
    DriverClass driver = DRIVER_TRAFFIC;
    DriverStyle style = STYLE_RACING;
    float speed = 0.0f;
};

// A rigid body that integrates what it is given: gravity, the forces and
// torques of the tick, then velocities; the rows turn with the spin.
class FlatBody : public Behavior, public IRigidBody, public ICollisionBody {
public:
    // Both body interfaces register on the owner of the behaviour, which is how Car finds this
    // object again through Find<IRigidBody>.
    explicit FlatBody(const BehaviorParams &bp)
        : Behavior(bp, 0), IRigidBody(bp.fowner), ICollisionBody(bp.fowner) {}
    static Behavior *Construct(const BehaviorParams &bp) { return new FlatBody(bp); }

    // One step, as the rigid-body task does at the start of the next tick.
    void Integrate(float dT) {
        // Velocity is advanced before position, and the position step uses the new velocity.
        // Falling from rest for 1/60 s gives 9.81 / 60 = 0.1635 m/s downward and a drop of 0.1635
        // / 60 = 0.0027 m in that same step.
        UVector3 v = UVector3(mVelocity) + mForce * (dT / mMass) + UMath::Vector3(0.0f, -9.81f * dT, 0.0f);
        mVelocity = v;
        UMath::Vector3 t = mTorque;
        // The inertia is three numbers along the body's own axes, so torque and spin must be in
        // local axes before the division per axis. The spin is turned back to world axes
        // afterwards, as the other methods expect it there.
        ConvertWorldToLocal(t, false);
        UMath::Vector3 w = mSpin;
        ConvertWorldToLocal(w, false);
        w = UMath::Vector3(w.x + t.x / mInertia.x * dT, w.y + t.y / mInertia.y * dT,
                           w.z + t.z / mInertia.z * dT);
        ConvertLocalToWorld(w, false);
        mSpin = w;
        mPosition = UVector3(mPosition) + UVector3(mVelocity) * dT;
        const UVector3 s(mSpin);
        // Without spin the rows stay exactly as they were, so a car that does not turn gathers no
        // rounding error.
        if (s.Dot(s) > 0.0f) {
            // Adding the cross product times dT is a first-order turn, which stretches the rows a
            // little and lets them drift from right angles. Normalising forward, deriving right
            // from up and forward, and rebuilding up from those two keeps the rows orthonormal,
            // which ConvertWorldToLocal depends on.
            UVector3 f = Row(mMatrix.v2) + s.Cross(Row(mMatrix.v2)) * dT;
            UVector3 u = Row(mMatrix.v1) + s.Cross(Row(mMatrix.v1)) * dT;
            f.Normalize();
            UVector3 r = u.Cross(f).Normalize();
            u = f.Cross(r);
            mMatrix.v0 = UMath::Vector4(r.x, r.y, r.z, 0.0f);
            mMatrix.v1 = UMath::Vector4(u.x, u.y, u.z, 0.0f);
            mMatrix.v2 = UMath::Vector4(f.x, f.y, f.z, 0.0f);
        }
        // Forces last for one step; kept any longer, they would be applied again in the next one.
        // The collision flag ends here as well, so a test that sets mCollided must read its effect
        // before the next integration.
        mForce = UVector3();
        mTorque = UVector3();
        mCollided = false;
    }

    void Reset() override {}
    // IRigidBody
    bool IsSimple() const override { return false; }
    float GetMass() const override { return mMass; }
    const UMath::Vector3 &GetPosition() const override { return mPosition; }
    const UMath::Vector3 &GetLinearVelocity() const override { return mVelocity; }
    const UMath::Vector3 &GetAngularVelocity() const override { return mSpin; }
    float GetSpeed() const override { return UVector3(mVelocity).Magnitude(); }
    void GetForwardVector(UMath::Vector3 &v) const override { v = Row(mMatrix.v2); }
    void GetUpVector(UMath::Vector3 &v) const override { v = Row(mMatrix.v1); }
    void GetMatrix4(UMath::Matrix4 &m) const override { m = mMatrix; }
    const UMath::Vector3 &GetDimension() const override { return mDimension; }
    const WCollider *GetWCollider() const override { return nullptr; }
    // The point is ignored, so spin does not show here: wheels asking for the speed at their own
    // place get the body's linear velocity.
    void GetPointVelocity(const UMath::Vector3 &, UMath::Vector3 &v) const override { v = mVelocity; }
    void SetPosition(const UMath::Vector3 &p) override { mPosition = p; }
    void SetLinearVelocity(const UMath::Vector3 &v) override { mVelocity = v; }
    void SetAngularVelocity(const UMath::Vector3 &v) override { mSpin = v; }
    void ResolveForce(const UMath::Vector3 &f) override { mForce += f; }
    void ResolveForce(const UMath::Vector3 &f, const UMath::Vector3 &p) override {
        // The point is in world space and the lever arm runs from mPosition, not from mCOG. A
        // force of 10 along z applied 1 to the right gives (1,0,0) x (0,0,10) = (0,-10,0). The
        // count and the last point are kept for the aerodynamics tests.
        mForce += f;
        mTorque += (UVector3(p) - mPosition).Cross(f);
        ++mPointForces;
        mLastPoint = p;
    }
    void PlaceObject(const UMath::Matrix4 &m, const UMath::Vector3 &p) override {
        // Velocity, spin and summed forces are left alone, so a moving body goes on moving from
        // the new place.
        mMatrix = m;
        mPosition = p;
    }
    void ConvertLocalToWorld(UMath::Vector3 &v, bool isPoint) const override {
        // The rows are the body's right, up and forward axes in world space, so the result is
        // their sum weighted by the local coordinates. Directions such as torque pass isPoint
        // false and must not pick up the position.
        UVector3 w = Row(mMatrix.v0) * v.x + Row(mMatrix.v1) * v.y + Row(mMatrix.v2) * v.z;
        v = isPoint ? w + mPosition : w;
    }
    void ConvertWorldToLocal(UMath::Vector3 &v, bool isPoint) const override {
        // This inverts ConvertLocalToWorld with dot products, which is valid only while the rows
        // are orthonormal. The position has to come off before the rotation, not after it.
        UVector3 w(v);
        if (isPoint)
            w -= mPosition;
        v = UMath::Vector3(w.Dot(Row(mMatrix.v0)), w.Dot(Row(mMatrix.v1)), w.Dot(Row(mMatrix.v2)));
    }
    void Debug() override {}
    void Resolve(const UMath::Vector3 &f, const UMath::Vector3 &t) override {
        // Takes a force and torque already summed about the body. The count shows Car::Tick and
        // the sleep test whether the chassis did any wheel work in a tick.
        mForce += f;
        mTorque += t;
        ++mResolves;
    }
    void ModifyYPos(float dy) override { mPosition.y += dy; }
    // ICollisionBody
    bool IsModeling() const override { return true; }
    void DisableModeling() override {}
    void EnableModeling() override {}
    void DisableTriggering() override {}
    bool IsSleeping() const override { return false; }
    // The centre of gravity is recorded for tests to read; Integrate and the lever arms do not use
    // it.
    void SetCenterOfGravity(const UMath::Vector3 &cog) override { mCOG = cog; }
    bool HasHadObjectCollision() const override { return false; }
    void EnableCollisionGeometries(UCrc32, bool) override {}
    bool DistributeMass() override { return false; }
    bool IsAttachedToWorld() const override { return false; }
    void AttachedToWorld(bool, float) override {}
    int GetNumContactPoints() const override { return 0; }
    void EnableTriggering() override {}
    float GetGravity() const override { return 9.81f; }
    void SetAnimating(bool) override {}
    const UMath::Vector3 &GetInertiaTensor() const override { return mInertia; }
    const UMath::Vector3 &GetCenterOfGravity() const override { return mCOG; }
    bool HasHadCollision() const override { return mCollided; }

    // The rest of the body's slots: what a body at rest on the plane answers.
    ISimable *GetOwner() const override { return GetIOwner(); }
    SimableType GetSimableType() const override { return SIMABLE_VEHICLE; }
    unsigned int GetIndex() const override { return 0; }
    float GetRadius() const override { return 2.5f; }
    // The mass must stay above zero, as both this and Integrate divide by it.
    float GetOOMass() const override { return 1.0f / mMass; }
    float GetSpeedXZ() const override {
        return std::sqrt(mVelocity.x * mVelocity.x + mVelocity.z * mVelocity.z);
    }
    void GetRightVector(UMath::Vector3 &v) const override { v = Row(mMatrix.v0); }
    // Heading lives in mMatrix alone; the quaternion stays at its starting value however the body
    // turns.
    const UMath::Vector4 &GetOrientation() const override { return mQuat; }
    void GetDimension(UMath::Vector3 &d) const override { d = mDimension; }
    unsigned int GetTriggerFlags() const override { return 0; }
    void SetRadius(float) override {}
    void SetMass(float m) override { mMass = m; }
    void SetOrientation(const UMath::Vector4 &) override {}
    void SetOrientation(const UMath::Matrix4 &m) override { mMatrix = m; }
    void ModifyXPos(float d) override { mPosition.x += d; }
    void ModifyZPos(float d) override { mPosition.z += d; }
    bool IsIntegrating() const override { return true; }
    void DisableIntegration() override {}
    void EnableIntegration() override {}
    bool IsActive() const override { return true; }
    void SetActive(bool) override {}
    bool IsTumbling() const override { return false; }
    // Changes the velocity immediately, without passing through the force sum or waiting for
    // Integrate.
    void Accelerate(const UMath::Vector3 &a, float dT) override {
        mVelocity = UVector3(mVelocity) + UVector3(a) * dT;
    }
    void ResolveTorque(const UMath::Vector3 &t) override { mTorque += t; }
    void ResolveTorque(const UMath::Vector3 &f, const UMath::Vector3 &p) override {
        // Same lever arm as the force at a point, but the linear force is not added and
        // mPointForces does not count it.
        mTorque += (UVector3(p) - mPosition).Cross(f);
    }
    bool HasHadGroundCollision() const override { return false; }
    bool HasHadWorldCollision() const override { return mCollided; }
    bool IsAnchored() const override { return false; }
    void SetAnchored(bool) override {}
    bool IsInGroundContact() const override { return false; }
    bool IsTriggering() const override { return false; }
    const UMath::Matrix4 &GetMatrix4() const override { return mMatrix; }
    const UMath::Vector3 &GetForce() const override { return mForce; }
    const UMath::Vector3 &GetTorque() const override { return mTorque; }
    void SetForce(const UMath::Vector3 &f) override { mForce = f; }
    void SetTorque(const UMath::Vector3 &t) override { mTorque = t; }
    // The interface wants a reference to a three-component vector while the matrix stores four, so
    // the row is copied into a mutable slot. Each axis has its own slot, so asking for the up
    // vector does not overwrite a forward vector still in use. A held reference shows a later turn
    // only after the getter runs again.
    const UMath::Vector3 &GetForwardVector() const override { return mRows[2] = Row(mMatrix.v2); }
    const UMath::Vector3 &GetRightVector() const override { return mRows[0] = Row(mMatrix.v0); }
    const UMath::Vector3 &GetUpVector() const override { return mRows[1] = Row(mMatrix.v1); }
    const UMath::Vector4 &GetGroundMomentScale() const override { return mOne; }
    const UMath::Vector4 &GetWorldMomentScale() const override { return mOne; }
    const UMath::Vector4 &GetGroundNormal() const override { return mUp; }
    float GetOrientToGround() const override { return 0.0f; }
    int EnumPrimitiveHandles(PrimitiveCallback, void *) const override { return 0; }
    unsigned int SetWorldCollisionMask(unsigned int m) override { return m; }
    void BeginModifyPrimitives() override {}
    void EndModifyPrimitives() override {}
    void GetPrimitive(HCOLPRIM, UMath::Matrix4 *, UCrc32 *, UMath::Vector3 *,
                      Sim::Collision::Shape *) const override {}
    void ModifyPrimitive(HCOLPRIM, const UMath::Matrix4 *, const UMath::Vector3 *) override {}
    void Damp(float) override {}
    void SetInertiaTensor(const UMath::Vector3 &i) override { mInertia = i; }

    static UVector3 Row(const UMath::Vector4 &r) { return UVector3(r.x, r.y, r.z); }

    // Rows v0, v1 and v2 are right, up and forward. Position is held apart in mPosition, and
    // Integrate does not write it into the matrix.
    UMath::Matrix4 mMatrix = UMath::Matrix4::kIdentity;
    UMath::Vector3 mPosition{0, 0, 0};
    UMath::Vector3 mVelocity{0, 0, 0};
    UMath::Vector3 mSpin{0, 0, 0};
    UMath::Vector3 mDimension{0.9f, 0.5f, 2.2f};
    // Inertia about the body's x, y and z axes, that is pitch, yaw and roll: the same torque
    // speeds up roll 2700 / 700, almost four times, as much as yaw.
    UMath::Vector3 mInertia{2500.0f, 2700.0f, 700.0f};
    UMath::Vector3 mCOG{0, 0, 0};
    // Sums of the current step, in world axes, cleared by Integrate.
    UVector3 mForce, mTorque;
    UMath::Vector3 mLastPoint{0, 0, 0};
    int mPointForces = 0;
    int mResolves = 0;
    // At this mass the weight the wheels must carry is 1400 * 9.81 = 13734 N.
    float mMass = 1400.0f;
    bool mCollided = false;
    mutable UVector3 mRows[3];
    UMath::Vector4 mQuat{0, 0, 0, 1};
    UMath::Vector4 mOne{1, 1, 1, 1};
    UMath::Vector4 mUp{0, 1, 0, 0};
};

// One car: its object, vehicle, controls, optional gearbox and engine
// damage, body and chassis.
struct Car {
    // The interfaces are attached before any behaviour is loaded, and the body gets its place
    // before the chassis is made, so whatever the chassis looks up while being constructed is
    // already there. Passing false leaves box null and the car without a gearbox.
    explicit Car(bool gearbox = true, const UMath::Vector3 &at = UMath::Vector3(0.0f, 0.6f, 0.0f))
        : thing(new Thing(Attrib::Gen::pvehicle(Attrib::StringToKey("car")), 0)) {
        vehicle = std::make_unique<CarVehicle>(thing, log, thing);
        controls = std::make_unique<Controls>(thing);
        damage = std::make_unique<EngineDamage>(thing);
        if (gearbox)
            box = std::make_unique<Gearbox>(thing);
        thing->LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY), UCrc32("FlatBody"), Sim::Param());
        // The cast relies on the name FlatBody resolving to FlatBody::Construct, which the
        // fixture's mBody prototype registers; a Car therefore has to live inside a ChassisFixture
        // test.
        body = static_cast<FlatBody *>(thing->Find<IRigidBody>());
        body->mPosition = at;
        chassis = static_cast<ChassisSimple *>(thing->LoadBehavior(
            UCrc32(BEHAVIOR_MECHANIC_SUSPENSION), UCrc32("ChassisSimple"), SuspensionParams()));
    }
    ~Car() {
        // Behaviours go first because they work with the interfaces freed below, and the object
        // goes last because those interfaces were built on it. Kill does not remove the object at
        // once; it disappears at the next tick.
        thing->ReleaseBehaviors();
        box.reset();
        damage.reset();
        controls.reset();
        vehicle.reset();
        thing->Kill();
    }
    // A tick of the chassis, then the body's step; a car whose wheels did
    // no work on the ground rests there, as a sleeping body does.
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // A changed count means the wheels pushed on the body. With wheels on the ground and
            // no push the step is skipped, since gravity alone would sink the car through the
            // plane. Airborne cars do integrate, so they fall. A skipped step also leaves the
            // summed forces and mCollided as they are.
            const int before = body->mResolves;
            chassis->OnTaskSimulate(kDt);
            if (body->mResolves != before || chassis->GetNumWheelsOnGround() == 0)
                body->Integrate(kDt);
        }
    }
    // Comes to rest on its wheels (brakes off: at a standstill they only
    // rock the car).
    void Settle() {
        // 120 ticks are two seconds for the suspension to find its balance. The leftover velocity
        // and spin are then cleared so that tests start from an exact standstill at the settled
        // height.
        chassis->Reset();
        Tick(120);
        body->mVelocity = UMath::Vector3(0, 0, 0);
        body->mSpin = UMath::Vector3(0, 0, 0);
    }

    static constexpr float kDt = 1.0f / 60.0f;
    // Declared before the vehicle, which is constructed with a reference to it.
    Fakes::Log log;
    Thing *thing;
    std::unique_ptr<CarVehicle> vehicle;
    std::unique_ptr<Controls> controls;
    std::unique_ptr<EngineDamage> damage;
    std::unique_ptr<Gearbox> box;
    FlatBody *body = nullptr;
    ChassisSimple *chassis = nullptr;
};

class ChassisFixture : public SimTest::SimFixture {
protected:
    void SetUp() override {
        SimTest::SimFixture::SetUp();
        // The vault comes first because the world names a surface and the cars name a vehicle that
        // are defined in it.
        mVault = Load(Vault(), mGC);
        ASSERT_TRUE(mVault.mOk);
        // Level ground of the default surface well past where the cars drive,
        // with the fixture's roads.
        WorldDescription world = PlaneWorld(1500.0f, "default");
        std::string error;
        // Roads have to join the description before LoadedWorld is built from it, and the network
        // is started only once that world exists.
        ASSERT_TRUE(AddRoadLines(world, RoadLines(), error)) << error;
        mWorld = std::make_unique<LoadedWorld>(world);
        WRoadNetwork::Init();
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the network before the world it was started on, and the vault
        // last.
        WRoadNetwork::Shutdown();
        mWorld.reset();
        Sim::Shutdown();
        SimTest::SimFixture::TearDown();
        Unload(mVault);
    }
    // Test classes override this to alter single car values. SetUp calls it after construction, so
    // the override in the derived class is the one that runs.
    virtual std::string VaultChanges() const { return ""; }
    // The whole vault (the chassis vault with the changes by default).
    virtual std::string Vault() const { return ChassisVault(VaultChanges()); }
    // Road network lines of the ground (none by default).
    virtual std::string RoadLines() const { return ""; }
    std::unique_ptr<LoadedWorld> mWorld;

    // Declared before the vault, which is loaded through it, so it is destroyed after the vault
    // object.
    CountingGC mGC;
    LoadedVault mVault;
    // Keeps the FlatBody name registered while the fixture lives.
    Behavior::Prototype mBody{UCrc32("FlatBody"), &FlatBody::Construct};
};

} // namespace ChassisTest
