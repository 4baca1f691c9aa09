/*
 * Gathers what a car's wheels and tyres need each tick and turns air flow, weight balance and
 * slipstreams into forces and coefficients. ComputeState reads the body, controls, engine and
 * gearbox into a State and keeps a copy in mState; the force methods take that State, while the
 * drafting methods read mState, so ComputeState has to come first. Drafting then runs in steps:
 * cones are placed, each pair of cars is measured, the measures are summed, and the other cars
 * read the sums. Vehicle attributes used often are cached in mSpecs, which must be reloaded when
 * the attributes change.
 */
#include "Physics/behaviors/Chassis.hpp"

#include <cmath>

#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/IEngineDamage.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ISpikeable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Math/Table.hpp"
#include "Physics/Core/Aerodynamics.hpp"
#include "Physics/PhysicsInfo.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Physics/Wind.hpp"
#include "Sim/common/Sim.hpp"
#include "UMath/UVector3.hpp"

int Tweak_DisableAerodynamics = 0;

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr float kInch = 0.0254f;
// Pounds per inch to newtons per metre, as kInch is inches to metres.
constexpr float kLbPerInch = 175.1268f;
constexpr float kTiny = 0.000001f;
// Drag-launch weight shift against throttle.
constexpr Attrib::Key kDragLaunchBiasTable = 0xCBFFEC3Au;

const float kTractionVsSpeed[10] = {0.68175f, 0.78375f, 0.8175f,  0.8175f, 0.8175f,
                                    0.8175f,  0.8175f,  0.78375f, 0.75f,   0.75f};
const float kGripVsSpeed[10] = {0.62475f, 0.7185f,  0.756f, 0.773f, 0.77475f,
                                0.77475f, 0.77475f, 0.758f, 0.739f, 0.714f};
// Both tables run over 0 to 1, the share of 37.99755 m/s that the lookups below compute, so 19 m/s
// reads near the middle.
const Table TractionRangeTable(kTractionVsSpeed, 10, 0.0f, 1.0f);
const Table GripRangeTable(kGripVsSpeed, 10, 0.0f, 1.0f);

float Clamp(float x, float lo, float hi) {
    return x < lo ? lo : (x > hi ? hi : x);
}

// The matrix rows are the body's axes in world space, so this turns a body vector into a world one
// without moving it. Transform adds the position row and is for points.
[[gnu::always_inline]] inline UVector3 Rotate(const UMath::Matrix4 &m, const UMath::Vector3 &v) {
    return UVector3(v.x * m.v0.x + v.y * m.v1.x + v.z * m.v2.x, v.x * m.v0.y + v.y * m.v1.y + v.z * m.v2.y,
                    v.x * m.v0.z + v.y * m.v1.z + v.z * m.v2.z);
}

[[gnu::always_inline]] inline UVector3 Transform(const UMath::Matrix4 &m, const UMath::Vector3 &p) {
    return Rotate(m, p) + UMath::Vector3(m.v3.x, m.v3.y, m.v3.z);
}

// Undoes Rotate by projecting on each axis, which is right only while the rows are orthonormal.
UVector3 ToLocal(const UMath::Matrix4 &m, const UMath::Vector3 &v) {
    const UVector3 w(v);
    return UVector3(w.Dot(UMath::Vector3(m.v0.x, m.v0.y, m.v0.z)),
                    w.Dot(UMath::Vector3(m.v1.x, m.v1.y, m.v1.z)),
                    w.Dot(UMath::Vector3(m.v2.x, m.v2.y, m.v2.z)));
}

} // namespace

// The pointers to the car's other behaviours may stay null, since a part may not exist yet;
// OnBehaviorChange looks them up again and each user tests for null.
Chassis::Chassis(const BehaviorParams &bp, bool dontSendToRigidBody)
    : VehicleBehavior(bp, 0), IChassis(bp.fowner), IDrafter(bp.fowner), mDraftControl(nullptr),
      mRBComplex(nullptr), mInput(nullptr), mEngine(nullptr), mTransmission(nullptr), mEngineDamage(nullptr),
      mSpikeDamage(nullptr), mAttributes(GetIOwner()->GetAttributes(), Attrib::Gen::pvehicle::vehicle_Key()),
      mJumpTime(0.0f), mJumpAlititude(0.0f), mTireHeat(0.0f), mABSLevel(2), mABSMaxLevel(3),
      mTranyInfo(GetIOwner()->GetAttributes(), Attrib::Gen::pvehicle::vehicle_Key()), mWind(new Wind()),
      mDontSendToRigidBody(dontSendToRigidBody), mState{}, mIsCornerSaving(false) {
    // Both boosts start at 1, the value ComputeState also uses when there is no engine.
    mState.nos_boost = 1.0f;
    mState.shift_boost = 1.0f;
    mState.gear = G_NEUTRAL;
    mState.matrix = UMath::Matrix4::kIdentity;
    // Needs mAttributes, which the initialiser list has already bound to the owner's vehicle data.
    LoadSpecs();
    mRBComplex = Behavior::GetOwner()->Find<ICollisionBody>();
    mInput = Behavior::GetOwner()->Find<IInput>();
    mEngine = Behavior::GetOwner()->Find<IEngine>();
    mTransmission = Behavior::GetOwner()->Find<ITransmission>();
    mEngineDamage = Behavior::GetOwner()->Find<IEngineDamage>();
    mSpikeDamage = Behavior::GetOwner()->Find<ISpikeable>();
}

// Copies the attributes read every tick, changing ride heights from inches to metres and spring
// rates to newtons per metre: 4 inches becomes 0.1016. Wheels 0 and 2 stand for the front and rear
// axle, hence a * 2.
void Chassis::LoadSpecs() {
    const Attrib::Gen::vehicle &v = mAttributes;
    mSpecs.wheelBase = v.WHEEL_BASE();
    mSpecs.frontAxle = v.FRONT_AXLE();
    mSpecs.frontTrack = v.TRACK_WIDTH().Front;
    for (unsigned int a = 0; a < 2; ++a) {
        mSpecs.ride[a] = Axle(v.RIDE_HEIGHT(), a * 2) * kInch;
        mSpecs.spring[a] = Axle(v.SPRING_STIFFNESS(), a * 2) * kLbPerInch;
        mSpecs.progression[a] = Axle(v.SPRING_PROGRESSION(), a * 2);
    }
    mSpecs.aeroMaxGroundEffect = v.AERO_COEFFICIENT_MAX_GROUND_EFFECT();
    mSpecs.aeroMaxLift = v.AERO_COEFFICIENT_MAX_LIFT();
    mSpecs.aero90DegLoss = v.AERO_COEFFICIENT_90_DEG_LOSS();
    mSpecs.groundEffectHeightRatio = v.GROUNDEFFECT_HEIGHT_RATIO();
    mSpecs.liftHeightRatio = v.LIFT_HEIGHT_RATIO();
}

Chassis::~Chassis() {
    delete mWind;
}

// Refreshes only the pointers served by the behaviour that changed. An engine change renews three
// at once, since the gearbox and engine damage are looked up with it; skipping one would leave a
// pointer to the old behaviour.
void Chassis::OnBehaviorChange(const UCrc32 &mechanic) {
    const uint32_t m = mechanic.GetValue();
    if (m == BEHAVIOR_MECHANIC_ENGINE.mHash32) {
        mTransmission = Behavior::GetOwner()->Find<ITransmission>();
        mEngine = Behavior::GetOwner()->Find<IEngine>();
        mEngineDamage = Behavior::GetOwner()->Find<IEngineDamage>();
    } else if (m == BEHAVIOR_MECHANIC_AI.mHash32) {
        mInput = Behavior::GetOwner()->Find<IInput>();
    } else if (m == BEHAVIOR_MECHANIC_RIGIDBODY.mHash32) {
        mRBComplex = Behavior::GetOwner()->Find<ICollisionBody>();
    } else if (m == BEHAVIOR_MECHANIC_DAMAGE.mHash32) {
        mSpikeDamage = Behavior::GetOwner()->Find<ISpikeable>();
    }
}

void Chassis::SetAntiBrakeLockLevel(int level) {
    // A negative level means off, not a level below off.
    mABSLevel = level < 0 ? 0 : (level < mABSMaxLevel ? level : mABSMaxLevel);
}

void Chassis::SetWindCondition(float minSpeed, float maxSpeed, float orientation) {
    mWind->SetWindCondition(minSpeed, maxSpeed, orientation);
}

// Missing data leaves the present vehicle attributes in place, so a bad argument can't strip a
// running car of its specs.
void Chassis::SetAttributes(const Attrib::Gen::pvehicle &attributes) {
    if (!attributes.GetConstCollection())
        return;
    const void *p = attributes.GetAttributePointer(Attrib::Gen::pvehicle::vehicle_Key(), 0);
    if (const Attrib::Collection *c =
            p ? static_cast<const Attrib::RefSpec *>(p)->GetCollection() : nullptr) {
        mAttributes.Change(c);
        // mSpecs is a copy and would keep the old car's numbers without this.
        LoadSpecs();
    }
}

float Chassis::GetRideHeight(unsigned int wheel) const {
    // Wheels 0 and 1 are the front axle; any higher index counts as rear.
    return mSpecs.ride[wheel < 2 ? 0 : 1];
}

// Estimates how far one spring sinks under a quarter of the load. The load must be negative,
// pointing down; otherwise the answer is 0.
float Chassis::GuessCompression(unsigned int wheel, float load) const {
    if (load >= 0.0f)
        return 0.0f;
    const float k = mSpecs.spring[wheel < 2 ? 0 : 1];
    const float p = mSpecs.progression[wheel < 2 ? 0 : 1];
    const float share = std::fabs(load) * 0.25f;
    // Without a spring nothing is known; without progression the spring is linear.
    if (k <= 0.0f)
        return 0.0f;
    if (p == 0.0f)
        return share / k;
    // Positive root of k*x + k*p*x*x = |load| / 4. For k = 40000, p = 2 and a load of -16000 it
    // gives about 0.085 m, against 0.1 m for the linear spring.
    return (std::sqrt(k * k + k * p * std::fabs(load)) - k) / (2.0f * k * p);
}

// Share of the speed at which the front wheels slide sideways, limited to 1. It counts only going
// forward faster than 1 m/s and with skid and steering of opposite sign: a mean skid of 3 at 20
// m/s gives 0.15.
float Chassis::CalculateUndersteerFactor() const {
    const float s = (GetWheelSkid(0) + GetWheelSkid(1)) * 0.5f;
    const float d = (GetWheelSteer(0) + GetWheelSteer(1)) * 0.5f;
    const IRigidBody *body = GetIOwner()->GetRigidBody();
    const float v = body ? body->GetSpeed() : 0.0f;
    if (mVehicle && mVehicle->GetSpeed() > 0.0f && v > 1.0f && d * s < 0.0f) {
        const float f = std::fabs(s) / v;
        return f < 1.0f ? f : 1.0f;
    }
    return 0.0f;
}

// The same ratio for the rear pair, but with no test of the steering direction.
float Chassis::CalculateOversteerFactor() const {
    const IRigidBody *body = GetIOwner()->GetRigidBody();
    const float v = body ? body->GetSpeed() : 0.0f;
    if (mVehicle && mVehicle->GetSpeed() > 0.0f && v > 1.0f) {
        const float f = std::fabs((GetWheelSkid(3) + GetWheelSkid(2)) * 0.5f) / v;
        return f < 1.0f ? f : 1.0f;
    }
    return 0.0f;
}

// Gives a signed effect within plus or minus m that follows how near the hardest slipping wheel is
// to its tolerated slip. It is 0 with a positive torque split, with throttle below 0.7, or for a
// driver that is neither human nor in drag style.
float Chassis::GetDriveshaftTorqueEffect() const {
    const float throttle = mEngine ? mEngine->GetThrottle() : 0.0f;
    if (mTranyInfo.TORQUE_SPLIT() > 0.0f || throttle < 0.7f || !mVehicle)
        return 0.0f;
    if (mVehicle->GetDriverClass() != DRIVER_HUMAN && mVehicle->GetDriverStyle() != STYLE_DRAG)
        return 0.0f;
    float e = mAttributes.DRIVESHAFT_TORQUE_EFFECT();
    float m = mAttributes.DRIVESHAFT_TORQUE_MAX();
    // An attribute of 0 means not set and takes a default.
    if (e == 0.0f)
        e = 0.15f;
    if (m == 0.0f)
        m = 0.013f;
    // Starting below any absolute slip makes wheel 0 always a candidate. On a tie the later wheel
    // wins, and its tolerance is the one used.
    float s = -1.0f, t = 0.0f;
    for (unsigned int i = 0; i < 4; ++i) {
        const float r = std::fabs(GetWheelSlipRatio(i));
        if (r >= s) {
            s = r;
            t = GetToleratedSlip(i);
        }
    }
    float f;
    if (s < t)
        f = t <= kTiny ? 0.0f : Clamp(s / t, 0.0f, 1.0f);
    else
        f = t <= kTiny ? 1.0f : 1.0f - Clamp((s - t) / t, 0.0f, 1.0f);
    const float speed = mVehicle->GetSpeed();
    const GearID gear = mTransmission ? mTransmission->GetGear() : G_NEUTRAL;
    // A floor for pulling away, so the effect is present before the wheels slip much. It fades
    // with speed and is dropped from 5 m/s.
    if (speed < 5.0f && throttle > 0.5f && (gear == G_FIRST || gear == G_REVERSE)) {
        const float launch =
            e * (1.0f - Clamp(speed / 7.0f, 0.0f, 1.0f)) * Clamp((throttle - 0.5f) / 0.5f, 0.0f, 1.0f);
        f = f > launch ? f : launch;
    }
    // With f = 0.5, e = 0.15 and throttle 0.85 this is 0.5 * 0.15 * 0.5 = 0.0375, which the
    // default limit cuts to 0.013. Reverse halves and flips it before that limit applies.
    f = f * e * Clamp((throttle - 0.7f) / 0.3f, 0.0f, 1.0f);
    if (gear == G_REVERSE)
        f *= -0.5f;
    return Clamp(f, -m, m);
}

void Chassis::ComputeState(float dT, State &state) {
    // A chassis that doesn't drive its body hands out the stored state untouched; dT and the body
    // are not read, and ApplyForce drops its forces as well.
    if (mDontSendToRigidBody) {
        state = mState;
        return;
    }
    // The drafting methods write these two into mState between ticks. They are carried over
    // because the whole of mState is overwritten at the end, which would otherwise lose them.
    state.drafting_coefficient = mState.drafting_coefficient;
    state.drafted_coefficient = mState.drafted_coefficient;

    const IRigidBody *body = GetIOwner()->GetRigidBody();
    state.time = dT;
    state.flags = 0;
    state.collider = body ? body->GetWCollider() : nullptr;
    state.inertia = mRBComplex ? mRBComplex->GetInertiaTensor() : UMath::Vector3::kZero;
    if (body) {
        state.dimension = body->GetDimension();
        body->GetMatrix4(state.matrix);
        const UMath::Vector3 &p = body->GetPosition();
        // The last row takes the position, so Transform can turn body points into world points.
        state.matrix.v3 = UMath::Vector4(p.x, p.y, p.z, 1.0f);
        state.linear_vel = body->GetLinearVelocity();
        state.angular_vel = body->GetAngularVelocity();
        state.mass = body->GetMass();
    } else {
        state.dimension = UMath::Vector3::kZero;
        state.matrix = UMath::Matrix4::kIdentity;
        state.linear_vel = UMath::Vector3::kZero;
        state.angular_vel = UMath::Vector3::kZero;
        state.mass = 0.0f;
    }
    // Has to follow the matrix and both velocities, which it turns into body axes.
    state.local_vel = ToLocal(state.matrix, state.linear_vel);
    state.local_angular_vel = ToLocal(state.matrix, state.angular_vel);
    state.speed = UVector3(state.linear_vel).Magnitude();

    // In turns, not radians: equal sideways and forward speed gives 0.125. Below 1 m/s forward,
    // including reverse, it is held at 0, where the angle would jump about.
    state.slipangle =
        state.local_vel.z < 1.0f ? 0.0f : std::atan2(state.local_vel.x, state.local_vel.z) / kTwoPi;

    // Inputs are limited here so later formulas can rely on gas and brake in 0 to 1 and steering
    // in -1 to 1. The handbrake is passed on as it comes.
    if (mInput) {
        state.gas_input = Clamp(mInput->GetControlGas(), 0.0f, 1.0f);
        state.brake_input = Clamp(mInput->GetControlBrake(), 0.0f, 1.0f);
        state.ebrake_input = mInput->GetControlHandBrake();
        state.steer_input = Clamp(mInput->GetControlSteering(), -1.0f, 1.0f);
        state.over_steer_input = Clamp(mInput->GetControlOverSteer(), -1.0f, 1.0f);
    } else {
        state.gas_input = state.brake_input = state.ebrake_input = 0.0f;
        state.steer_input = state.over_steer_input = 0.0f;
    }

    state.cog = mRBComplex ? mRBComplex->GetCenterOfGravity() : UMath::Vector3::kZero;
    // A quarter for each wheel on the ground, so 0.5 stands for two wheels.
    state.ground_effect = static_cast<float>(GetNumWheelsOnGround()) * 0.25f;

    const bool destroyed = mVehicle && mVehicle->IsDestroyed();
    state.driver_style = mVehicle ? static_cast<short>(mVehicle->GetDriverStyle()) : 0;
    state.driver_class = mVehicle ? static_cast<short>(mVehicle->GetDriverClass()) : 0;
    if (mVehicle && mVehicle->IsStaging())
        state.flags |= State::IS_STAGING;

    state.nos_boost = mEngine ? mEngine->GetNOSBoost() : 1.0f;
    state.gear = static_cast<short>(mTransmission ? mTransmission->GetGear() : G_NEUTRAL);
    state.shift_boost = 1.0f;

    // Comes after the inputs were read so that it overrides the driver: no gas and full brakes for
    // a blown engine or a destroyed car.
    if ((mEngineDamage && mEngineDamage->IsBlown()) || destroyed) {
        state.gas_input = 0.0f;
        state.ebrake_input = 1.0f;
        state.brake_input = 1.0f;
    }
    // Only turned, not moved: an offset from the body position in world axes, the form
    // Wheel::UpdatePosition expects for its centre of gravity.
    state.world_cog = Rotate(state.matrix, state.cog);

    state.blown_tires = 0;
    if (mSpikeDamage) {
        const int wheels = GetNumWheels();
        // One bit for each wheel, stopped at 16 to fit a short. Wheels 1 and 3 blown give 2 + 8 =
        // 10.
        for (int i = 0; i < wheels && i < 16; ++i)
            if (mSpikeDamage->GetTireDamage(static_cast<unsigned int>(i)) == TIRE_DAMAGE_BLOWN)
                state.blown_tires = static_cast<short>(state.blown_tires | (1 << i));
    }
    if (destroyed)
        state.flags |= State::IS_DESTROYED;

    // Without a gearbox nothing is driven and the clutch is open.
    if (mTransmission) {
        state.torque_split = mTransmission->GetTorqueSplit();
        state.clutch_engaged = mTransmission->IsClutchEngaged() ? 1.0f : 0.0f;
        state.drive_torque = mTransmission->GetDriveTorque();
        state.engine_braking_torque = mTransmission->GetEngineBrakingTorque();
        state.perfect_launch_error = mTransmission->GetPerfectLaunchError();
    } else {
        state.torque_split = 0.0f;
        state.clutch_engaged = 0.0f;
        state.drive_torque = 0.0f;
        state.engine_braking_torque = 0.0f;
        state.perfect_launch_error = 0.0f;
    }
    // Cleared every tick so that no stability control action carries over from the last one.
    for (int i = 0; i < 4; ++i) {
        state.esc_wheel_brakes_on[i] = 0.0f;
        state.esc_wheel_torque_on[i] = 0.0f;
    }
    state.abs_level = mABSLevel;
    // The drafting methods read position, mass and gas from this copy.
    mState = state;
}

// Places the centre of gravity from the weight bias and writes it to the collision body.
// ComputeState copies that value into state.cog, so a change made here shows in the next state
// computed, not in the one passed in.
void Chassis::SetCOG(const State &state, float extra_bias, float extra_ride, float extra_side,
                     float extra_shift) {
    const float wheelBase = mSpecs.wheelBase;
    const float rearAxle = mSpecs.frontAxle - wheelBase;
    float launchBias = 0.0f;
    // Only a drag car in first gear shifts its weight with throttle. The table's value is added to
    // the bias in percent points.
    if (state.driver_style == STYLE_DRAG && state.gear == G_FIRST) {
        launchBias = TableValue(state.gas_input, kDragLaunchBiasTable);
    }
    // Percent to a fraction of the wheelbase measured from the rear axle. With the front axle at
    // 1.3 and a wheelbase of 2.6, a bias of 52 puts the centre at -1.3 + 1.352 = 0.052.
    float front = (mAttributes.FRONT_WEIGHT_BIAS() + extra_bias + launchBias) * 0.01f;
    // In the air the centre sits midway between the axles, whatever the bias, before extra_shift
    // is added.
    if (GetNumWheelsOnGround() == 0)
        front = 0.5f;
    const float z = rearAxle + wheelBase * front + extra_shift;
    float rollCentre = mAttributes.ROLL_CENTER() * kInch;
    // Corner saving lowers the roll centre by 1 cm but keeps it just above 0.
    if (mIsCornerSaving)
        rollCentre = rollCentre - 0.01f > kTiny ? rollCentre - 0.01f : kTiny;
    const float frontRide = mSpecs.ride[0];
    const float rearRide = mSpecs.ride[1] + extra_ride * kInch;
    const float rideHeight = frontRide > rearRide ? frontRide : rearRide;
    const IRigidBody *body = GetIOwner()->GetRigidBody();
    const float halfHeight = body ? body->GetDimension().y : 0.0f;
    const float y = extra_ride - (halfHeight + rideHeight) + rollCentre;
    if (mRBComplex)
        mRBComplex->SetCenterOfGravity(UMath::Vector3(extra_side, y, z));
}

// Lets the car rest only when nothing is about to move it: nearly still, barely turning, every
// wheel down, a brake held, no gas and no collision. A staging car is kept awake even if all of
// that holds.
Chassis::SleepState Chassis::DoSleep(const State &state) const {
    if (state.flags & State::IS_STAGING)
        return SS_NONE;
    if (state.speed < 0.5f && GetNumWheelsOnGround() == GetNumWheels() &&
        state.brake_input + state.ebrake_input > 0.0f && state.gas_input == 0.0f &&
        UVector3(state.angular_vel).Magnitude() < 0.25f && !(mRBComplex && mRBComplex->HasHadCollision()))
        return SS_ALL;
    return SS_NONE;
}

// Takes steering in turns and toe in degrees. Each vector returned carries its wheel's angle in w,
// and a null output is skipped. The return value is the steering in radians after wrapping.
float Chassis::ComputeAckerman(float steering, const State &state, float wheelBase, float trackWidth,
                               UMath::Vector4 *left, UMath::Vector4 *right, float frontToe) {
    float a = steering * kTwoPi;
    // Turns above a half become negative angles: 0.75 is 4.712 rad, which wraps to -1.571. Inputs
    // that are already negative stay as they are.
    if (a > kPi)
        a -= kTwoPi;
    UMath::Vector3 l, r;
    Radians angleLeft, angleRight;
    ComputeAckerman(a, state.matrix, wheelBase, trackWidth, frontToe * 0.017453f, l, r, angleLeft,
                    angleRight);
    if (left)
        *left = UMath::Vector4(l.x, l.y, l.z, angleLeft);
    if (right)
        *right = UMath::Vector4(r.x, r.y, r.z, angleRight);
    return a;
}

float Chassis::ComputeAckerman(float steering, const State &state, UMath::Vector4 *left,
                               UMath::Vector4 *right, float frontToe) const {
    return ComputeAckerman(steering, state, mSpecs.wheelBase, mSpecs.frontTrack, left, right, frontToe);
}

Radians Chassis::ComputeAckerman(Radians steering, const UMath::Matrix4 &bodyMatrix, Meters wheelBase,
                                 Meters trackWidth, Radians frontToe, UMath::Vector3 &left,
                                 UMath::Vector3 &right, Radians &angleLeft, Radians &angleRight) {
    const float a = steering;
    const float abs = std::fabs(a);
    const float denominator = wheelBase + trackWidth * abs;
    // The inner wheel takes the full angle, the outer the reduced one.
    const float reduced = denominator != 0.0f ? wheelBase * abs / denominator : 0.0f;
    if (a >= 0.0f) {
        angleLeft = reduced;
        angleRight = a;
    } else {
        angleLeft = a;
        angleRight = -reduced;
    }
    // Opposite signs, so a positive toe turns both wheels towards the centre line. It is added
    // after the steering split and is not reduced for the outer wheel.
    angleLeft += frontToe;
    angleRight -= frontToe;
    left = Rotate(bodyMatrix, UMath::Vector3(std::sin(angleLeft), 0.0f, std::cos(angleLeft)));
    right = Rotate(bodyMatrix, UMath::Vector3(std::sin(angleRight), 0.0f, std::cos(angleRight)));
    return a;
}

Mps Chassis::ComputeMaxSlip(const State &state) {
    if (state.gear == G_REVERSE)
        return 71.0f;
    // Grows from 0.5 at 10 m/s or less to 1.5 at 71 m/s or more. Reverse gets the far larger fixed
    // value above.
    return Clamp((state.speed - 10.0f) / 61.0f, 0.0f, 1.0f) + 0.5f;
}

float Chassis::ComputeLateralGripScale(const State &state) {
    // Clamped so that speeds beyond the table's range read its last entry instead of running past
    // it.
    return GripRangeTable.GetValue(Clamp(state.speed / 37.99755f, 0.0f, 1.0f));
}

float Chassis::ComputeTractionScale(const State &state) {
    if (state.gear == G_REVERSE)
        return 1.0f;
    return TractionRangeTable.GetValue(Clamp(state.speed / 37.99755f, 0.0f, 1.0f));
}

// The force may be in world or body axes, but the point is always in body axes; passing a world
// point would move it twice. Both become world values before they reach the body.
void Chassis::ApplyForce(const State &state, const UMath::Vector3 &force, const UMath::Vector3 &bodyPoint,
                         bool forceInWorld) {
    if (mDontSendToRigidBody)
        return;
    IRigidBody *body = GetIOwner()->GetRigidBody();
    if (!body)
        return;
    const UVector3 worldForce = forceInWorld ? UVector3(force) : Rotate(state.matrix, force);
    body->ResolveForce(worldForce, Transform(state.matrix, bodyPoint));
}

// Applies drag, then downforce and side force, then wind. Drag acts at the centre of gravity, or
// above it on a closed throttle; the others act at points along the car, so they also pitch or
// turn it.
void Chassis::DoAerodynamics(const State &state, float, float, float aero_front_z, float aero_rear_z,
                             const Physics::Tunings *, float body_ride_height,
                             float front_rear_height_ratio) {
    if (Tweak_DisableAerodynamics != 0)
        return;
    const Attrib::Gen::vehicle &v = mAttributes;

    UVector3 dragPoint(state.cog);
    // With two or more wheels down, lifting off the gas raises the point where drag acts, so the
    // car pitches as it slows.
    if (state.ground_effect >= 0.5f)
        dragPoint.y += OffThrottleDragCenterHeight * (1.0f - state.gas_input);
    // Velocity times speed makes drag grow with the square of speed, and closing the throttle
    // doubles it: at 50 m/s the force is 2500 times the coefficient at full gas and 5000 times at
    // none.
    const UVector3 drag =
        UVector3(state.linear_vel) * (-state.speed * v.DRAG_COEFFICIENT() * (2.0f - state.gas_input));
    ApplyForce(state, drag, dragPoint, true);

    // With fewer than two wheels down, downforce is scaled by how far the car's up axis points up,
    // reaching 0 on its side or roof.
    const float upright =
        state.ground_effect >= 0.5f ? 1.0f : (state.matrix.v1.y > 0.0f ? state.matrix.v1.y : 0.0f);
    const float gravity = mRBComplex ? mRBComplex->GetGravity() : 9.81f;
    float h0 = 0.0f;
    for (unsigned int i = 0; i < 4; ++i) {
        // Ride height at rest, springs loaded by weight alone. The highest wheel is kept as the
        // reference the aerodynamic model compares with body_ride_height.
        const float h = GetRideHeight(i) - GuessCompression(i, gravity * state.mass);
        h0 = h > h0 ? h : h0;
    }
    Physics::Info::AerodynamicState aero{};
    aero.attrib_aero_coefficient = v.AERO_COEFFICIENT();
    aero.attrib_aero_coefficient_max_ground_effect = mSpecs.aeroMaxGroundEffect;
    aero.attrib_aero_coefficient_max_lift = mSpecs.aeroMaxLift;
    aero.attrib_aero_coefficient_90_deg_loss = mSpecs.aero90DegLoss;
    aero.attrib_groundEffect_height_ratio = mSpecs.groundEffectHeightRatio;
    aero.attrib_lift_height_ratio = mSpecs.liftHeightRatio;
    aero.attrib_ride_height_front = mSpecs.ride[0];
    aero.attrib_ride_height_rear = mSpecs.ride[1];
    aero.speed = state.speed;
    aero.slipAngle = state.slipangle;
    aero.body_ride_height = body_ride_height;
    aero.body_ride_height_no_downforce = h0;
    aero.front_rear_height_ratio = front_rear_height_ratio;
    aero.driver_style = state.driver_style;
    aero.ground_effect = state.ground_effect;
    const float down = upright * Physics::Info::AerodynamicDownforceAtAngle(aero);
    const float side = Physics::Info::AerodynamicSideForceAtAngle(v, state.speed, state.slipangle);
    if (!(down > kTiny) && !(std::fabs(side) > kTiny))
        return;

    UVector3 sidePoint(state.cog), downPoint(state.cog);
    if (state.ground_effect != 0.0f) {
        // The aero centres are percentages from the rear point to the front one. With the points
        // at -2 and 2, an AERO_CG of 60 lands at 0.4.
        const float span = (aero_front_z - aero_rear_z) * 0.01f;
        sidePoint.z = aero_rear_z + span * v.AERO_CG();
        downPoint.z = aero_rear_z + span * (down >= 0.0f ? v.AERO_CG() : Tweak_LiftAeroCenter);
    } else if (state.speed > 0.0f && Tweak_PlaneDynamics > 0.0f) {
        // With no wheel down the pitch of the air flow decides, in quarter turns: falling as fast
        // as it flies forward gives 0.5. A positive value moves both points towards the nose, a
        // negative one towards the tail, scaled by the tweak.
        const float p = 4.0f * std::atan2(-state.local_vel.y, std::fabs(state.local_vel.z)) / kTwoPi;
        const float z = p > 0.0f ? state.cog.z + (aero_front_z - state.cog.z) * p * Tweak_PlaneDynamics
                                 : state.cog.z + (state.cog.z - aero_rear_z) * p * Tweak_PlaneDynamics;
        sidePoint.z = downPoint.z = z;
    }
    ApplyForce(state, UMath::Vector3(side, 0.0f, 0.0f), sidePoint, false);
    ApplyForce(state, UMath::Vector3(0.0f, -down, 0.0f), downPoint, false);

    if (mWind->GetMaxSpeed() > kTiny && state.speed > 1.0f) {
        UVector3 windPoint(state.cog);
        if (state.ground_effect > kTiny)
            windPoint.z = aero_rear_z + (aero_front_z - aero_rear_z) * 0.01f * Tweak_WindAeroCenter;
        const UVector3 &w = mWind->GetVelocity();
        // Wind times its own magnitude keeps the direction and squares the strength. The force is
        // in world axes, since the wind doesn't turn with the car.
        ApplyForce(state, w * (w.Magnitude() * Tweak_WindAeroCoefficient), windPoint, true);
    }
}

// Drafting.

std::size_t Chassis::SituationMap::LowerBound(HSIMABLE key) const {
    // Entries are kept sorted by key. The result is the first index whose key is not less than the
    // one sought, or the size when there is none, which is also where a new entry belongs.
    std::size_t lo = 0, count = mEntries.size();
    while (count > 0) {
        const std::size_t half = count / 2;
        if (mEntries[lo + half].key < key) {
            lo += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return lo;
}

std::size_t Chassis::SituationMap::Search(HSIMABLE key) const {
    const std::size_t i = LowerBound(key);
    if (i == mEntries.size() || !(mEntries[i].key == key))
        return mEntries.size();
    // Remembers the place after the hit; a miss leaves the old value.
    mNext = i + 1;
    return i;
}

void Chassis::SituationMap::emplace(HSIMABLE key, const SituationInDraftZone &s, ISimable *simable,
                                    const IDrafter *drafter) {
    const std::size_t i = LowerBound(key);
    // An entry already present is kept as it is, so the caller updates known cars in place.
    if (i < mEntries.size() && mEntries[i].key == key)
        return;
    // Stores the current removal and change counts beside the pointers; IsAlive and GetDrafter
    // trust the pointers while those counts stand.
    const Entry e{key, s, simable, drafter, ISimable::RemovalCount(), IDrafter::ChangeCount()};
    mEntries.insert(mEntries.begin() + static_cast<std::ptrdiff_t>(i), e);
    mNext = i + 1;
}

// Looks the car up again only if some object has been removed since the last check, which keeps
// the usual case to one comparison.
bool Chassis::SituationMap::IsAlive(Entry &e) {
    const uint64_t gone = ISimable::RemovalCount();
    if (e.aliveAt == gone)
        return true;
    // Handles are never reused: a car found again is the same car.
    if (!ISimable::FindInstance(e.key))
        return false;
    e.aliveAt = gone;
    return true;
}

const IDrafter *Chassis::SituationMap::GetDrafter(Entry &e) {
    const uint64_t changes = IDrafter::ChangeCount();
    if (e.drafterAt != changes) {
        // Uses the stored object pointer without a test, so IsAlive must have answered true for
        // this entry first.
        e.drafter = e.simable->QueryInterface<IDrafter>();
        e.drafterAt = changes;
    }
    return e.drafter;
}

const SituationInDraftZone &Chassis::StartSituation() {
    static const SituationInDraftZone start{false, false,   0.0f, 0.0f, HSIMABLE(0),
                                            0.0f,  1000.0f, 0.0f, 1.0f, 1.0f};
    return start;
}

void Chassis::UpdateDraftZone() {
    if (ISimable *owner = GetIOwner())
        mDraftZone.UpdateCones(owner);
}

// Measures this car against another car's cone and carries over the time spent in it. The position
// comes from mState, and the other car must have placed its cones already for the measure to be
// current.
void Chassis::UpdateSituationInDraftZone(HSIMABLE other, float dT) {
    auto stored = mIDrafterSituationInDraftZoneMap.find(other);
    const bool known = stored != mIDrafterSituationInDraftZoneMap.end();
    ISimable *simable;
    const IDrafter *drafter;
    if (known && SituationMap::IsAlive(*stored)) {
        simable = stored->simable;
        drafter = SituationMap::GetDrafter(*stored);
    } else {
        simable = ISimable::FindInstance(other);
        drafter = simable ? simable->QueryInterface<IDrafter>() : nullptr;
    }
    if (!drafter) {
        // The car has gone: its situation goes with it.
        if (known)
            mIDrafterSituationInDraftZoneMap.erase(stored);
        return;
    }
    // Begins from the defaults each time, so draftValue is filled again only when UpdateDrafting
    // runs.
    SituationInDraftZone s = StartSituation();
    s.leadDrafter = other;
    UMath::Vector3 v;
    simable->GetLinearVelocity(v);
    s.leadDrafterSpeed = UVector3(v).Magnitude();
    const Cone &cone = drafter->GetDraftZone().GetDraftCone();
    // One measure of the position serves every question to the cone.
    float rho, theta;
    cone.GetCylindricalCoordinates(mState.GetPosition(), rho, theta);
    s.inDraftZone = cone.IsInside(rho, theta);
    s.distanceToDraftZone = cone.GetApproximatedDistance(rho, theta);
    // Centre distance and alignment are asked for only inside the cone; outside they keep their
    // defaults.
    if (s.inDraftZone) {
        s.normalizedDistanceToCenter = cone.GetNormalizedDistanceToCenter(rho, theta);
        s.alignmentAngle = cone.GetNormalizedAlignmentAngle(rho, theta);
    }
    if (known) {
        const SituationInDraftZone &old = stored->situation;
        // Time counts up while inside and down after leaving, always within 0 to 5. Entering anew
        // starts the count from the default instead of what was left.
        if (old.inDraftZone && s.inDraftZone) {
            s.simTimeEnteredDraftZone = old.simTimeEnteredDraftZone;
            s.timeInDraftZone = old.timeInDraftZone + dT;
        } else if (old.inDraftZone) {
            s.timeInDraftZone = old.timeInDraftZone - dT;
        } else if (s.inDraftZone) {
            s.simTimeEnteredDraftZone = Sim::GetTime();
        } else {
            s.timeInDraftZone = old.timeInDraftZone > 0.0f ? old.timeInDraftZone - dT : 0.0f;
        }
        s.timeInDraftZone = Clamp(s.timeInDraftZone, 0.0f, 5.0f);
        stored->situation = s;
    } else {
        if (s.inDraftZone)
            s.simTimeEnteredDraftZone = Sim::GetTime();
        mIDrafterSituationInDraftZoneMap.emplace(other, s, simable, drafter);
    }
}

// Sums the pull of every cone this car is in into mState.drafting_coefficient, limited to 1. Run
// it after the situations have been updated.
void Chassis::UpdateDrafting(float) {
    float drafting = 0.0f, linger = 0.0f;
    for (auto it = mIDrafterSituationInDraftZoneMap.begin(); it != mIDrafterSituationInDraftZoneMap.end();) {
        // A car that has gone takes its situation with it.
        if (!SituationMap::IsAlive(*it)) {
            it = mIDrafterSituationInDraftZoneMap.erase(it);
            continue;
        }
        // The iterator moves on first so that every later continue is correct; nothing is erased
        // after this point in the pass, so the reference holds.
        SituationInDraftZone &s = (it++)->situation;
        if (!s.inDraftZone) {
            linger = s.timeInDraftZone > linger ? s.timeInDraftZone : linger;
            continue;
        }
        // A car on the centre line and fully aligned gets (2 + 8) * 0.1 = 1, with position
        // weighing four times as much as alignment. The lead car's speed scales this up to 50 m/s,
        // so behind one at 25 m/s the value is 0.5.
        float value =
            2.0f * std::cos(s.alignmentAngle * (kPi * 0.5f)) + (1.0f - s.normalizedDistanceToCenter) * 8.0f;
        value *= 0.1f;
        value *= Clamp(s.leadDrafterSpeed * 0.02f, 0.0f, 1.0f);
        s.draftValue = value;
        drafting += value;
    }
    float c = Clamp(drafting, 0.0f, 1.0f);
    // After leaving the last cone the boost lingers on the time still stored. With 3 s built up it
    // stays at 1 for about 2 s, then fades over the last one.
    if (c <= kTiny && linger > kTiny)
        c = Clamp(linger, 0.0f, 1.0f);
    mState.drafting_coefficient = c;
}

float Chassis::GetDraftingValueInDraftedZone(HSIMABLE other) const {
    auto it = mIDrafterSituationInDraftZoneMap.find(other);
    return it != mIDrafterSituationInDraftZoneMap.end() ? it->situation.draftValue : 0.0f;
}

// A car never measured, or one without a simulated object, gets the shared default, so the
// reference is always valid. One into the map should not be held across updates, which may erase
// or move entries.
const SituationInDraftZone &Chassis::GetSituationInDraftZone(const IDrafter &other) const {
    const ISimable *simable = other.GetSimable();
    if (simable) {
        auto it = mIDrafterSituationInDraftZoneMap.find(simable->GetInstanceHandle());
        if (it != mIDrafterSituationInDraftZoneMap.end())
            return it->situation;
    }
    return StartSituation();
}

// Adds up how strongly other cars draft behind this one. It reads their stored values, so their
// UpdateDrafting should have run first; a single follower with value 1 gives 0.1.
void Chassis::UpdateDrafted(const IDrafter *self, float) {
    mState.drafted_coefficient = 0.0f;
    const ISimable *own = self ? self->GetSimable() : nullptr;
    if (!own)
        return;
    const HSIMABLE h = own->GetInstanceHandle();
    float sum = 0.0f;
    for (IDrafter *o : IDrafter::GetList(DRAFTABLE_ALL))
        if (o && o != self)
            sum += 0.1f * o->GetDraftingValueInDraftedZone(h);
    mState.drafted_coefficient = Clamp(sum, 0.0f, 1.0f);
}

// Gives the push from the strongest single cone, not a sum, and zero outside all of them. It reads
// gas, mass and position from mState, so closing the throttle removes the force.
void Chassis::ComputeDraftingForce(UMath::Vector3 &out) const {
    out = UMath::Vector3::kZero;
    float best = 0.0f;
    const int raceType = GRaceStatus::GetRaceType();
    const float k = raceType >= 0 && raceType < 6 ? 0.9f : 0.55f;
    const UMath::Vector3 own = mState.GetPosition();
    for (const auto &entry : mIDrafterSituationInDraftZoneMap) {
        const SituationInDraftZone &s = entry.situation;
        if (!s.inDraftZone)
            continue;
        const ISimable *simable = ISimable::FindInstance(entry.key);
        const IDrafter *lead = simable ? simable->QueryInterface<IDrafter>() : nullptr;
        if (!lead)
            continue;
        UMath::Vector3 direction;
        float angle;
        lead->GetDraftZone().GetDraftCone().GetDirectionAndAngleFromSoftWalls(own, direction, angle);
        const float f = k * mState.gas_input * mState.mass * 9.8f * std::sin(angle);
        // Cones are compared before the lead car's speed is applied; that factor only scales the
        // winner and reaches 1 at 100 m/s. Starting from 0 leaves out any cone whose angle gives
        // no positive force.
        if (f > best) {
            best = f;
            out = UVector3(direction) * (f * Clamp(s.leadDrafterSpeed * 0.01f, 0.0f, 1.0f));
        }
    }
}
