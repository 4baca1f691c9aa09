/*
 * Turns driver input, engine torque and ground contact into forces on a four-wheeled car, one
 * simulation tick at a time. OnTaskSimulate drives the tick: it builds the state, clears the
 * tyres' accumulators, adds drive torque, then solves the wheel contacts and hands the summed
 * force and torque to the rigid body. That order matters, because the tyre step consumes torque
 * and slip permission left by the drive step. Some values deliberately cross ticks: wheel spin,
 * compression, the lock flag, the count of grounded wheels, and the wall mark that a collision
 * leaves for the next steering step.
 */
#include "Physics/behaviors/ChassisSimple.hpp"

#include <cmath>

#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/Messages/MNotifyCollision.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bPrintf.hpp"
#include "Physics/PhysicsInfo.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Physics/VehicleSystem.hpp"
#include "Physics/dynamics/DynamicsSse.hpp"
#include "UMath/UVector3.hpp"
#include "eventsys/EventHash.hpp"

// Used here only for wheels off the ground. Tire::Spin has its own literal 0.1 factor, so changing
// this value does not alter loaded wheels.
float WheelMomentOfInertia = 10.0f;

namespace {

// Angles here are mostly kept in turns, so this converts to and from the radians that the maths
// library uses.
constexpr float kTwoPi = 6.2831855f;
constexpr float kFtLb = 1.3558f;
constexpr float kTiny = 0.000001f;
// 35 degrees, in turns.
constexpr float kSlideAssistAngle = 0.0972223f;
// 12 degrees, in turns: full cornering force.
constexpr float kFullGripAngle = 0.0333334f;

float Clamp(float x, float lo, float hi) {
    return x < lo ? lo : (x > hi ? hi : x);
}

float Sign(float x) {
    return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
}

// The contact's closing speed, whether the record keeps it as a speed or a vector.
[[maybe_unused]] float ClosingSpeed(float v) {
    // Overload resolution on the type of closingVel picks one of the two functions. The other goes
    // uncalled, hence the attribute.
    return std::fabs(v);
}
[[maybe_unused]] float ClosingSpeed(const UMath::Vector3 &v) {
    return UVector3(v).Magnitude();
}

UVector3 Row(const UMath::Vector4 &r) {
    return UVector3(r.x, r.y, r.z);
}

// The wheel steps on four-float registers: each lane does the UVector3
// step's operations in its order, so the results are the same to the bit.
namespace Sse = Dynamics::Sse;

// What Normalize() makes of v, as a value in a register.
[[gnu::always_inline]] inline Sse::V UnitOf(Sse::V v) {
    // A zero vector comes back unchanged instead of being divided by its zero length.
    const float m = Sse::X(Sse::Sqrt(Sse::Dot(v, v)));
    return m > 0.0f ? Sse::Mul(v, Sse::Splat(1.0f / m)) : v;
}

// Row 0 * v.x + row 1 * v.y + row 2 * v.z, on registers.
[[gnu::always_inline]] inline Sse::V RotateOf(const UMath::Matrix4 &m, Sse::V v) {
    // Row 3, the translation, is left out, so a caller that wants a world point must add the
    // position itself.
    return Sse::Columns{Sse::LoadRow(m.v0), Sse::LoadRow(m.v1), Sse::LoadRow(m.v2)}(v);
}

} // namespace

// Tyres.

ChassisSimple::Tire::Tire(float radius, int wheelIndex, const Attrib::Gen::vehicle *vehicleInfo)
    : Wheel(0), mRadius(radius < 0.1f ? 0.1f : radius), mBrake(0.0f), mEBrake(0.0f), mAV(0.0f), mLoad(0.0f),
      mLateralForce(0.0f), mLongitudeForce(0.0f), mAppliedTorque(0.0f), mTractionBoost(1.0f), mSlip(0.0f),
      mLateralSpeed(0.0f), mWheelIndex(wheelIndex), mRoadSpeed(0.0f), mVehicleInfo(vehicleInfo),
      mSlipAngle(0.0f), mAxleIndex(wheelIndex / 2), mTraction(1.0f), mBrakeLocked(false), mAllowSlip(false),
      mLastTorque(0.0f), mAngularAcc(0.0f), mMaxSlip(0.5f), mGripBoost(1.0f),
      mMu(mAxleIndex == 0 ? vehicleInfo->Mu0(0).Front : vehicleInfo->Mu0(0).Rear), mGripSurface(nullptr),
      mDriveGrip(0.0f), mLateralGrip(0.0f), mRollingResistance(0.0f) {}

// Caches the surface's three grip values and reads them again only when the attribute collection
// changes. A null collection never counts as a match, so in that case they are read on each call.
void ChassisSimple::Tire::UpdateGrips() {
    const Attrib::Collection *c = GetSurface().GetConstCollection();
    if (c == mGripSurface && c)
        return;
    mGripSurface = c;
    mDriveGrip = GetSurface().DRIVE_GRIP();
    mLateralGrip = GetSurface().LATERAL_GRIP();
    mRollingResistance = GetSurface().ROLLING_RESISTANCE();
}

void *ChassisSimple::Tire::operator new(std::size_t size) {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "ChassisSimple::Tire");
}

// The byte count goes back to the pool along with the pointer, so it must equal the size that
// operator new requested.
void ChassisSimple::Tire::operator delete(void *p, std::size_t size) {
    gFastMem.Free(p, static_cast<uint32_t>(size), "ChassisSimple::Tire");
}

// Clears what is built up within one tick. Spin speed, slip, last torque and the brake lock are
// left alone because the next steps read last tick's values. Slip stays forbidden until
// DoDriveForces allows it.
void ChassisSimple::Tire::BeginFrame(float maxSlip, float gripBoost, float tractionBoost) {
    mMaxSlip = maxSlip;
    mGripBoost = gripBoost;
    mTractionBoost = tractionBoost;
    mAppliedTorque = 0.0f;
    mForce = UMath::Vector3::kZero;
    mLateralForce = 0.0f;
    mLongitudeForce = 0.0f;
    mAllowSlip = false;
}

float ChassisSimple::Tire::LongitudinalForce(float s, float body_speed, float mu, bool limited) {
    // A locked wheel that is sliding gets friction along its slip, whatever torque is applied.
    // Here the 1.5 divides, while the sideways force in UpdateLoaded multiplies by it, so a locked
    // wheel resists sideways motion more strongly.
    if (mBrakeLocked && s > 1.0f)
        return mSlip * mu * mTractionBoost * mLoad / (1.5f * s);
    if (limited) {
        // More grip from 30 to 50 mph.
        const float g = 0.85f + 0.15f * Clamp((body_speed - 13.4109f) / 8.9406f, 0.0f, 1.0f);
        // The division by s is sound because limited is set only when the slip's size exceeds
        // mMaxSlip, so s is above zero for a non-negative mMaxSlip.
        const float f = mSlip * mu * mTractionBoost * g * mLoad / s;
        const float torqueForce = mAppliedTorque / mRadius;
        // When friction and torque push the same way, the smaller one wins: 3000 of friction
        // against 2000 of torque force gives 2000. When they oppose each other, friction is used
        // alone.
        if (f * torqueForce > 0.0f)
            return std::fabs(f) < std::fabs(torqueForce) ? f : torqueForce;
        return f;
    }
    return mAppliedTorque / mRadius;
}

// Updates wheel speed in one of three ways: a locked wheel stops, a slipping one is integrated
// from its torque, and the rest roll at road speed. q is the share of grip kept, where 1 means no
// loss. mLongitudeForce must already hold this tick's force.
void ChassisSimple::Tire::Spin(float q, float roadAcc, float dT) {
    if (mBrakeLocked) {
        mAV = 0.0f;
        mAngularAcc = 0.0f;
    } else if (mAllowSlip && q < 1.0f && dT > 0.0f) {
        // Averaging with the previous torque smooths sudden changes between ticks.
        mLastTorque = (mAppliedTorque - mLongitudeForce * mRadius + mLastTorque) * 0.5f;
        // The last term pulls rim speed back towards road speed, removing the fraction q of the
        // slip in one tick.
        float acc = (mLastTorque - mAV * mRollingResistance * 1.5f) * 0.1f - q * mSlip / (mRadius * dT);
        // Blends towards the acceleration of a rolling wheel: q of 0.25 gives 75% of the wheel's
        // own acceleration and 25% of the road's.
        acc += (roadAcc / mRadius - acc) * q;
        mAngularAcc = acc;
        mAV += acc * dT;
    } else {
        mAV = mRoadSpeed / mRadius;
    }
}

ChassisSimple::Tire::Slip ChassisSimple::Tire::SlipOf(float lat_vel, float fwd_vel) {
    Slip slip;
    // The angle is in turns, and taking the size of the forward speed makes reversing give the
    // same angle as driving forwards. Sideways 1 and forward 10 give about 0.0997 radians, or
    // 0.0159 turns.
    slip.angle = std::atan2(lat_vel, std::fabs(fwd_vel)) / kTwoPi;
    slip.sine = std::fabs(fwd_vel) > 1.0f ? std::sin(slip.angle * kTwoPi) : 0.0f;
    return slip;
}

float ChassisSimple::Tire::UpdateLoaded(float lat_vel, float fwd_vel, float body_speed, float load, float dT,
                                        float drag_reduction) {
    // For callers without a precomputed slip. DoWheelForces works the slips out beforehand and
    // calls the other overload.
    return UpdateLoaded(lat_vel, fwd_vel, body_speed, load, dT, drag_reduction, SlipOf(lat_vel, fwd_vel));
}

// Each tyre of every car a tick: its force, spin and grip steps inlined.
[[gnu::flatten]] float ChassisSimple::Tire::UpdateLoaded(float lat_vel, float fwd_vel, float body_speed,
                                                         float load, float dT, float drag_reduction,
                                                         const Slip &slip) {
    // mLoad still holds last tick's value here, so a wheel that was off the ground starts at road
    // speed instead of with a large false slip. This must stay ahead of the new load being stored.
    if (mLoad <= 0.0f && !mBrakeLocked)
        mAV = fwd_vel / mRadius;
    // Needs the previous mRoadSpeed, so it has to come before that field is overwritten.
    const float roadAcc = dT > 0.0f ? (fwd_vel - mRoadSpeed) / dT : 0.0f;
    mRoadSpeed = fwd_vel;
    mLateralSpeed = lat_vel;
    mLoad = load > 0.0f ? load : 0.0f;
    mTraction = 1.0f;
    // Only the rear axle can lock, and any handbrake input above zero is enough.
    mBrakeLocked = mEBrake > 0.0f && mAxleIndex == 1;

    if (mBrake + mEBrake > 0.0f) {
        if (std::fabs(fwd_vel) < 1.0f) {
            // Near standstill the brake torque is proportional to speed, so it fades to nothing as
            // the car stops. A constant torque would push the car back and forth around zero.
            mAppliedTorque -= (mBrake + mEBrake) * load * fwd_vel / mRadius;
        } else {
            const float brakes = mAxleIndex == 0 ? mVehicleInfo->BRAKES().Front : mVehicleInfo->BRAKES().Rear;
            // With mBrake at 0.5, a brake attribute of 100 and no handbrake, this gives 50 *
            // 1.3558 * 10 = 677.9.
            const float torque = (mBrake * brakes + mEBrake * mVehicleInfo->EBRAKE()) * kFtLb * 10.0f;
            mAppliedTorque += mAV > 0.0f ? -torque : torque;
        }
    }
    mSlipAngle = slip.angle;

    // Slip is rim speed minus road speed, so it is positive when the wheel spins too fast. A wheel
    // that may not slip counts as rolling perfectly.
    mSlip = (mBrakeLocked || mAllowSlip) ? mAV * mRadius - fwd_vel : 0.0f;
    float q = 1.0f;
    bool limited = false;
    if (mAllowSlip && std::fabs(mSlip) > mMaxSlip) {
        // With mMaxSlip at 0.5 and a slip of 2, q becomes 0.25, which cuts the reported traction
        // and lets Spin keep most of the wheelspin.
        q = mMaxSlip / std::fabs(mSlip);
        mTraction *= q;
        limited = true;
    }
    const float s = std::sqrt(mSlip * mSlip + lat_vel * lat_vel);
    const float mu = mMu;
    UpdateGrips();

    // Pushes against the slip angle, rising in a straight line up to the full-grip angle. At 6
    // degrees the ramp is 0.5, so with both boosts at 1 the force is 0.77 times the load.
    float lateral = -Sign(mSlipAngle) * mGripBoost * mTractionBoost * 1.54f * mLoad *
                    Clamp(std::fabs(mSlipAngle) / kFullGripAngle, 0.0f, 1.0f);
    if (mBrakeLocked && s > 1.0f)
        lateral = -lat_vel * mu * mTractionBoost * mLoad * 1.5f / s;
    float longitudinal = LongitudinalForce(s, body_speed, mu, limited);
    // mAngularAcc is from the previous tick here, since Spin runs at the end of this method.
    if (mAllowSlip && !limited && !mBrakeLocked)
        longitudinal += (mAngularAcc * mRadius - roadAcc) * 10.0f / mRadius;

    // The friction circle.
    const float limit = (mBrake * 2.5f + 1.0f) * mLoad * mu * mTractionBoost;
    const float sq = longitudinal * longitudinal + lateral * lateral;
    if (sq > limit * limit && sq > kTiny) {
        // Both forces shrink by the same factor, which keeps their direction. A limit of 4000 with
        // forces of 3000 and 4000 (length 5000) gives a scale of 0.8, so 2400 and 3200, and q is
        // multiplied by 0.64.
        const float scale = limit / std::sqrt(sq);
        longitudinal *= scale;
        lateral *= scale;
        mTraction *= scale;
        q *= scale * scale;
    }
    // The lateral force opposes the slip, so the product is negative and subtracting it adds
    // forward push: sine 0.2, lateral -3000 and factor 0.5 add 300. At low speed the lateral force
    // instead fades with sideways speed, so a car at rest is not shoved about.
    if (std::fabs(fwd_vel) > 1.0f)
        longitudinal -= slip.sine * lateral * drag_reduction;
    else
        lateral *= std::fabs(lat_vel) < 1.0f ? std::fabs(lat_vel) : 1.0f;

    // These surface factors come after the friction circle, so its limit does not bound them.
    if (mAxleIndex == 1 && mBrake + mEBrake <= 0.0f) {
        longitudinal *= mDriveGrip;
        lateral *= mLateralGrip;
    }
    mLateralForce = lateral;
    // Stored before Spin, which reads it as the road's reaction on the wheel.
    mLongitudeForce = longitudinal;
    Spin(q, roadAcc, dT);
    return lateral;
}

// The step for a wheel off the ground. Setting the load to zero is what makes the next
// UpdateLoaded call match the wheel to road speed on landing.
void ChassisSimple::Tire::UpdateFree(float dT) {
    mTraction = 0.0f;
    mLoad = 0.0f;
    mSlip = 0.0f;
    mSlipAngle = 0.0f;
    mLateralForce = 0.0f;
    mLongitudeForce = 0.0f;
    mLastTorque = 0.0f;
    mAngularAcc = 0.0f;
    mBrakeLocked = mEBrake > 0.0f && mAxleIndex == 1;
    if (mBrakeLocked)
        mAV = 0.0f;
    else
        mAV += mAppliedTorque / WheelMomentOfInertia * dT;
}

void ChassisSimple::Tire::Reset() {
    Wheel::Reset();
    mLoad = mBrake = mEBrake = mAV = 0.0f;
    mLateralForce = mLongitudeForce = mAppliedTorque = 0.0f;
    mSlip = mLateralSpeed = mRoadSpeed = mSlipAngle = 0.0f;
    mLastTorque = mAngularAcc = 0.0f;
    mBrakeLocked = mAllowSlip = false;
    mTractionBoost = 1.0f;
    mTraction = 1.0f;
    mMaxSlip = 0.5f;
}

// Setting wheel speed and road speed together leaves neither slip nor a jump in road acceleration
// for the next tick. A speed of 30 on a 0.3 radius gives 100 radians per second.
void ChassisSimple::Tire::MatchSpeed(float speed) {
    mEBrake = mBrake = mSlip = mAngularAcc = mLastTorque = 0.0f;
    mBrakeLocked = false;
    mAV = speed / mRadius;
    mRoadSpeed = speed;
    mTraction = 1.0f;
}

// The chassis.

ChassisSimple::ChassisSimple(const BehaviorParams &bp, const SuspensionParams &)
    : Chassis(bp, false), mVehicleInfo(GetIOwner()->GetAttributes(), Attrib::Gen::pvehicle::vehicle_Key()),
      mRB(GetIOwner()->GetRigidBody()), mCheater(Behavior::GetOwner()->Find<ICheater>()),
      mFrictionBoost(1.0f), mDraft(1.0f), mPowerSliding(false), mWheelSteer{0.0f, 0.0f},
      mYawControlMultiplier(1.0f), mNumWheelsOnGround(0), mAgainstWall(0.0f), mMaxSteering(45.0f),
      mTimeInAir(0.0f), mSleepTime(0.0f), mDriftPhysics(false), mTires{} {
    // The destructor removes this listener again, so the two calls must stay paired.
    Sim::Collision::AddListener(this, GetIOwner(), "ChassisSimple");
    LoadSpecs();
    CreateTires();
}

void ChassisSimple::LoadSpecs() {
    const Attrib::Gen::vehicle &v = mVehicleInfo;
    mSuspension.Load(v);
    mSteering = v.STEERING(0);
    mYawSpeed = v.YAW_SPEED(0);
}

ChassisSimple::~ChassisSimple() {
    for (Tire *&tire : mTires) {
        delete tire;
        tire = nullptr;
    }
    Sim::Collision::RemoveListener(this);
}

Behavior *ChassisSimple::Construct(const BehaviorParams &bp) {
    return ConstructChassis<ChassisSimple>(bp, "ChassisSimple");
}

// Wheels 0 and 1 are the front axle, 2 and 3 the rear. Old tyres are deleted first, and since the
// array starts out null this also works on the first call. The tyres keep a pointer to
// mVehicleInfo, so it must outlive them.
void ChassisSimple::CreateTires() {
    UMath::Vector3 arms[4];
    SuspensionSimple::WheelArms(mVehicleInfo, mRB ? mRB->GetDimension().y : 0.0f, arms);
    for (int i = 0; i < 4; ++i) {
        delete mTires[i];
        const float radius = Physics::Info::WheelDiameter(mVehicleInfo, i < 2) * 0.5f;
        mTires[i] = new Tire(radius, i, &mVehicleInfo);
        if (mTires[i])
            mTires[i]->SetLocalArm(arms[i]);
    }
}

// Fetches a cached interface pointer again when the behaviour behind it changes, so that the
// chassis does not go on using the old one.
void ChassisSimple::OnBehaviorChange(const UCrc32 &mechanic) {
    Chassis::OnBehaviorChange(mechanic);
    const uint32_t m = mechanic.GetValue();
    if (m == BEHAVIOR_MECHANIC_AI.mHash32) {
        mCheater = Behavior::GetOwner()->Find<ICheater>();
    } else if (m == BEHAVIOR_MECHANIC_RIGIDBODY.mHash32) {
        mRB = GetIOwner()->GetRigidBody();
    }
}

void ChassisSimple::Reset() {
    unsigned int onGround = 0;
    for (unsigned int w = 0; w < 4; ++w) {
        Tire &tire = *mTires[w];
        tire.Reset();
        if (mRB && tire.InitPosition(*mRB, tire.mRadius)) {
            // Ride height plus the ground term in w gives compression: 0.30 with -0.10 gives 0.20,
            // while 0.30 with -0.40 gives -0.10, which is stored as 0 and not counted as contact.
            const float c = GetRideHeight(w) + tire.GetNormal().w;
            tire.SetCompression(c > kTiny ? c : 0.0f);
            if (tire.GetCompression() > 0.0f)
                ++onGround;
        }
    }
    mNumWheelsOnGround = onGround;
    mSleepTime = 0.0f;
    mAgainstWall = 0.0f;
    mTimeInAir = 0.0f;
}

float ChassisSimple::GetWheelSlipRatio(unsigned int w) const {
    // The mask keeps the index within the four tyres, so 5 wraps to 1.
    return SuspensionSimple::SlipRatio(*mTires[w & 3]);
}

UMath::Vector3 ChassisSimple::GetWheelCenterPos(unsigned int w) const {
    return SuspensionSimple::WheelCenter(*mTires[w & 3], mRBComplex != nullptr, mRB);
}

float ChassisSimple::GetWheelSteer(unsigned int w) const {
    // Only the front wheels steer. The stored angle is in radians and is returned in turns.
    return w < 2 ? mWheelSteer[w] / kTwoPi : 0.0f;
}

void ChassisSimple::MatchSpeed(float speed) {
    for (Tire *tire : mTires)
        tire->MatchSpeed(speed);
}

// Gives the rear tyres up to 15% more traction in a slide, except on remotely driven cars. It must
// run after BeginFrame, which sets the same field, and before DoDriveForces, which multiplies it.
void ChassisSimple::SlideAssist(const State &state) {
    float a = 0.0f;
    if (mVehicle && mVehicle->GetDriverClass() != DRIVER_REMOTE) {
        // The yaw turned in a quarter of a second, in turns, is taken off the slip angle, so only
        // the slide beyond the car's own rotation counts.
        const float yaw = mRB->GetAngularVelocity().y * 0.25f / kTwoPi;
        // A difference of 17.5 degrees at speed 10 gives 0.5 * 0.5 * 0.15 = 0.0375, for a boost of
        // 1.0375.
        a = Clamp(std::fabs(mVehicle->GetSlipAngle() - yaw) / kSlideAssistAngle, 0.0f, 1.0f) *
            Clamp(state.speed / 20.0f, 0.0f, 1.0f) * 0.15f;
    }
    mTires[2]->mTractionBoost = 1.0f + a;
    mTires[3]->mTractionBoost = 1.0f + a;
}

void ChassisSimple::OnTaskSimulate(float dT) {
    if (!mInput || !mRBComplex || !mRB || !mRBComplex->IsModeling())
        return;
    State state;
    ComputeState(dT, state);
    // Uses last tick's wheel count, since this tick's contacts are not solved yet.
    const float extraRide = mNumWheelsOnGround >= 2 ? 2.0f : (mNumWheelsOnGround == 1 ? 0.0f : -10.0f);
    SetCOG(state, 0.0f, extraRide, 0.0f, 0.0f);
    // After more than three seconds asleep the rest of the tick is skipped until DoSleep stops
    // reporting SS_ALL.
    if (mSleepTime > 3.0f && DoSleep(state) == SS_ALL)
        return;

    const float maxSlip = ComputeMaxSlip(state);
    const float grip = ComputeLateralGripScale(state);
    const float traction = ComputeTractionScale(state);
    for (Tire *tire : mTires)
        tire->BeginFrame(maxSlip, grip, traction);
    SlideAssist(state);

    // The catch-up value lowers the first factor and raises the second: 0.4 gives 0.6 and 1.2.
    // Without a cheater interface both are 1.
    const float k = mCheater ? mCheater->GetCatchupCheat() : 0.0f;
    DoAerodynamics(state, 1.0f - k, 1.0f + 0.5f * k, mTires[0]->GetLocalArm().z, mTires[2]->GetLocalArm().z,
                   nullptr, 10.0f, 1.0f);
    DoDriveForces(state);
    DoWheelForces(state);

    for (Tire *tire : mTires)
        tire->UpdateTime(dT);
    // Cleared only after DoWheelForces has steered with it, so a mark set by a collision between
    // ticks lasts for one full steering step.
    mAgainstWall = 0.0f;
    mTimeInAir = GetNumWheelsOnGround() != 0 ? 0.0f : mTimeInAir + dT;

    if (DoSleep(state) == SS_ALL) {
        // Removes leftover spin and slip, so the wheels do not creep while the body sleeps.
        for (Tire *tire : mTires) {
            tire->mSlipAngle = 0.0f;
            tire->mAV = 0.0f;
            tire->mSlip = 0.0f;
            tire->mRoadSpeed = 0.0f;
        }
        mSleepTime += dT;
    } else {
        mSleepTime = 0.0f;
    }
}

void ChassisSimple::DoSteering(const State &state, UMath::Vector4 &right, UMath::Vector4 &left) {
    // The largest of handbrake, brake and lifted throttle sets the range. Throttle at 0.6 with no
    // braking gives 0.4, so 51 degrees.
    float most = state.ebrake_input > state.brake_input ? state.ebrake_input : state.brake_input;
    most = most > 1.0f - state.gas_input ? most : 1.0f - state.gas_input;
    // 45 degrees at full throttle, up to 60 when braking or lifting.
    mMaxSteering = most * 15.0f + 45.0f;
    // The result is in turns: half steer at 51 degrees with mSteering at 1 gives about 0.071.
    const float angle = state.steer_input * mMaxSteering * mSteering / 360.0f;
    ComputeAckerman(angle, state, &left, &right, 0.0f);
    // The w of each vector carries the wheel's angle, while x, y and z are the steering direction
    // that DoWheelForces uses.
    mWheelSteer[0] = left.w;
    mWheelSteer[1] = right.w;
    DoWallSteer(state);
}

// Adds a little yaw when the driver steers under throttle after touching a wall, provided that at
// least three wheels are grounded.
void ChassisSimple::DoWallSteer(const State &state) {
    const float w = mAgainstWall;
    if (w == 0.0f || GetNumWheelsOnGround() < 3 || !(state.gas_input > 0.0f))
        return;
    const float s = state.steer_input * state.gas_input * 0.125f;
    // Steering whose sign is opposite to the wall mark gets no help. Full steer and throttle with
    // a mark of 0.4 add 0.05 radians per second about the car's up axis.
    if (w * s < 0.0f)
        return;
    const UVector3 av =
        UVector3(mRB->GetAngularVelocity()) + UVector3(state.GetUpVector()) * (s * std::fabs(w));
    mRB->SetAngularVelocity(av);
}

void ChassisSimple::OnCollision(const Sim::Collision::Info &info) {
    // Sent for each collision reported here, before the tests below that concern only the wall
    // mark.
    MNotifyCollision(info.type, info.objA, info.objB).Send(EventSys::Hash32("Gameplay"));
    // Only a slow touch on a nearly vertical world surface sets a mark, and the first one holds
    // until the tick clears it.
    if (info.Type() != Sim::Collision::WORLD || std::fabs(info.normal.y) >= 0.1f || mAgainstWall != 0.0f ||
        !mRBComplex || !mRB || !(ClosingSpeed(info.closingVel) < 7.5f))
        return;
    UMath::Vector3 forward;
    mRB->GetForwardVector(forward);
    const UVector3 normal(info.normal);
    // A normal with a part along the car's forward direction is not a wall ahead, so it is
    // ignored.
    if (normal.Dot(forward) > 0.0f)
        return;
    UMath::Vector3 contact = info.position;
    mRB->ConvertWorldToLocal(contact, true);
    if (!(contact.z > 0.75f * mRB->GetDimension().z))
        return;
    UMath::Matrix4 m;
    mRB->GetMatrix4(m);
    // r measures how squarely the wall faces the car's side. 0.3 gives a mark of 0.7 and -0.3
    // gives -0.7, while a pure side contact at 1 gives 0, which means no mark.
    const float r = normal.Dot(Row(m.v0));
    mAgainstWall = r > 0.0f ? 1.0f - r : -1.0f - r;
}

void ChassisSimple::DoDriveForces(const State &state) {
    if (!mTransmission)
        return;
    const float torque = mTransmission->GetDriveTorque();
    if (std::fabs(torque) <= kTiny)
        return;
    const bool staging = (state.flags & State::IS_STAGING) != 0;
    // Wheelspin is allowed while staging, or below third gear with more than half throttle.
    const bool allow = staging || (state.gear < G_THIRD && state.gas_input > 0.5f);
    float boost = state.nos_boost * state.shift_boost;
    if (staging)
        boost *= 0.25f;
    const float split = mVehicleInfo.TORQUE_SPLIT();
    // Front axle first. Torque 400 with a split of 0.3 gives 120 and 280, and each wheel then
    // takes half of its axle's share.
    const float axleTorque[2] = {torque * split, torque * (1.0f - split)};
    for (Tire *tire : mTires) {
        const float t = axleTorque[tire->mAxleIndex];
        // Compression is still last tick's, so a wheel that ended that tick in the air gets
        // neither torque nor permission to slip.
        if (t == 0.0f || !(tire->GetCompression() > 0.0f))
            continue;
        if (!tire->mBrakeLocked)
            tire->mAppliedTorque += t * 0.5f;
        tire->mAllowSlip = allow;
        tire->mTractionBoost *= boost;
    }
}

// Solves the contacts, applies the summed result to the body, then handles bottoming out and
// landing. The tyres must already hold this tick's drive torque.
void ChassisSimple::DoWheelForces(const State &state) {
    UMath::Vector4 right, left;
    DoSteering(state, right, left);
    const Sse::V up = Sse::LoadRow(state.matrix.v1), forward = Sse::LoadRow(state.matrix.v2);
    const Sse::V steer[4] = {Sse::LoadRow(left), Sse::LoadRow(right), forward, forward};

    for (Tire *tire : mTires)
        tire->mBrake = state.brake_input;
    mTires[2]->mEBrake = state.ebrake_input;
    mTires[3]->mEBrake = state.ebrake_input;

    float dragReduction = 0.5f;
    // A racer's factor runs from 0.23 with no catch-up to 0.5 at full catch-up.
    if (state.driver_class == DRIVER_RACER)
        dragReduction = 0.23f + 0.27f * (mCheater ? mCheater->GetCatchupCheat() : 0.0f);

    float lastCompression[4], antiRoll[4];
    // Copied first because the stored compressions are overwritten below, while the anti-roll and
    // spring steps need the old ones for all four wheels.
    for (unsigned int w = 0; w < 4; ++w)
        lastCompression[w] = mTires[w]->GetCompression();
    mSuspension.AntiRoll(lastCompression, antiRoll);

    // No wheel reads another's state: each step runs over all four before
    // the next, so the wheels' chains of square roots and divisions overlap.
    struct Contact {
        Sse::V lateral, longitudinal;
        float x, load, latVel, most;
        Tire::Slip slip;
        bool loaded;
    } contact[4];
    const float dT = state.time;
    unsigned int onGround = 0;
    float bottom = 0.0f;
    for (Tire *tire : mTires)
        tire->UpdatePosition(state.angular_vel, state.linear_vel, state.matrix, state.world_cog, dT,
                             tire->mRadius, true, state.collider, 2.0f * state.dimension.y);
    for (unsigned int w = 0; w < 4; ++w) {
        Tire &tire = *mTires[w];
        Contact &c = contact[w];
        const UMath::Vector4 &n4 = tire.GetNormal();
        const Sse::V normal = Sse::LoadRow(n4);
        // Crossing the normal with the steering direction gives the sideways axis along the
        // ground. Crossing that with the normal again gives the rolling direction, flattened onto
        // the slope.
        c.lateral = UnitOf(Sse::Cross(normal, steer[w]));
        // The cosine of the tilt between ground and car, held at 0 once the car is past its side.
        const float u = Clamp(Sse::X(Sse::Dot(normal, up)), 0.0f, 1.0f);
        const SuspensionSimple::Spring s =
            mSuspension.Compress(w, n4.w, u, lastCompression[w], dT, state.mass, antiRoll[w], bottom);
        c.x = s.x;
        c.loaded = s.loaded;
        // An unloaded wheel leaves load, latVel, most, longitudinal and slip unset, so later loops
        // must test loaded before reading them.
        if (c.loaded) {
            ++onGround;
            c.load = s.load;
            c.latVel = Sse::X(Sse::Dot(Sse::Load(tire.GetVelocity()), c.lateral));
            c.most = dT > 0.0f ? std::fabs(c.latVel / dT * 0.25f * state.mass) : 0.0f;
            c.longitudinal = UnitOf(Sse::Cross(c.lateral, normal));
        }
    }
    for (unsigned int w = 0; w < 4; ++w)
        if (contact[w].loaded)
            contact[w].slip = Tire::SlipOf(contact[w].latVel, state.local_vel.z);
    for (unsigned int w = 0; w < 4; ++w) {
        Tire &tire = *mTires[w];
        const Contact &c = contact[w];
        if (c.loaded) {
            float f = tire.UpdateLoaded(c.latVel, state.local_vel.z, state.local_vel.z, c.load, dT,
                                        dragReduction, c.slip);
            // The cap is the force that stops a quarter of the mass sideways within this tick, so
            // grip cannot throw the car into the opposite slide. Sideways speed 0.5, dT 0.02 and
            // mass 1600 allow 10000.
            f = Clamp(f, -c.most, c.most);
            tire.SetForce(
                Sse::Store(Sse::Add(Sse::Add(Sse::Mul(c.lateral, Sse::Splat(f)),
                                             Sse::Mul(c.longitudinal, Sse::Splat(tire.mLongitudeForce))),
                                    Sse::Mul(up, Sse::Splat(c.load)))));
        } else {
            tire.SetForce(UMath::Vector3::kZero);
            tire.UpdateFree(dT);
        }
        tire.SetAirTime(c.x == 0.0f ? tire.GetAirTime() + dT : 0.0f);
        tire.SetCompression(c.x);
    }

    if (onGround > 0) {
        Sse::V force = _mm_setzero_ps(), torque = _mm_setzero_ps();
        const Sse::V position = Sse::LoadRow(state.matrix.v3), cog = Sse::Load(state.world_cog);
        for (unsigned int w = 0; w < 4; ++w) {
            Tire &tire = *mTires[w];
            const float ride = mSuspension.GetRideHeight(w);
            // The wheel hangs below its mount by ride height less compression: 0.3 and 0.1 lower
            // it by 0.2.
            const Sse::V arm = Sse::Add(Sse::Load(tire.GetLocalArm()),
                                        _mm_setr_ps(0.0f, tire.GetCompression() - ride, 0.0f, 0.0f));
            const Sse::V world = Sse::Add(RotateOf(state.matrix, arm), position);
            tire.SetPosition(Sse::Store(world));
            const Sse::V f = Sse::Load(tire.GetForce());
            force = Sse::Add(force, f);
            // Both position and cog are subtracted, so world_cog is an offset from the body's
            // position and not a world point.
            torque = Sse::Add(torque, Sse::Cross(Sse::Sub(Sse::Sub(world, cog), position), f));
        }
        const float yaw = Sse::X(Sse::Dot(torque, up));
        // Scales only the torque about the up axis. A yaw torque of 1000 with mYawSpeed at 1.2
        // gains 200, and pitch and roll stay as they were.
        torque = Sse::Add(torque, Sse::Mul(up, Sse::Splat(yaw * (mYawSpeed - 1.0f))));
        mRB->Resolve(Sse::Store(force), Sse::Store(torque));
    }
    if (bottom > 0.0f) {
        // The wheels are raised by the same amount as the body, which keeps them in place relative
        // to it.
        for (Tire *tire : mTires)
            tire->SetPosition(UVector3(tire->GetPosition()) + UMath::Vector3(0.0f, bottom, 0.0f));
        mRB->ModifyYPos(bottom);
    }
    // mNumWheelsOnGround still holds the previous tick's count, which is how a landing is
    // recognised, so it must be updated after this test.
    if (onGround > 0 && mNumWheelsOnGround == 0) {
        // Touching down after a jump takes half the spin out.
        UMath::Vector3 local = mRB->GetAngularVelocity();
        mRB->ConvertWorldToLocal(local, false);
        local.y *= 0.5f;
        mRB->ConvertLocalToWorld(local, false);
        mRB->SetAngularVelocity(local);
    }
    mNumWheelsOnGround = onGround;
}
