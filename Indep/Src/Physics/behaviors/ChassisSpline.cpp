/*
 * Carries a car along a cinematic's placements while its springs still answer to the road.
 * SetNISPosition() receives a placement and, when following, writes the horizontal position, the
 * heading and the matching velocities into the body; OnTaskSimulate() runs the wheels, whose
 * forces are cut down to lift, pitch and roll so that they do not fight the cinematic. The setters
 * merely store steering, tilt limit and animated angles, which those two paths pick up later.
 * Wheels 0 and 1 are the front pair throughout, and steering angles are in turns, not degrees.
 */
#include "Physics/behaviors/ChassisSpline.hpp"

#include <cmath>

#include "Generated/AttribSys/pvehicle.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bPrintf.hpp"
#include "Physics/PhysicsInfo.hpp"
#include "Physics/PhysicsObject.hpp"
#include "UMath/UVector3.hpp"

// Scales the aerodynamic forces of OnTaskSimulate(); zero or less skips them altogether.
float gNIS_AeroDynamics = 1.0f;

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
// A time step no longer than this yields no velocity or yaw rate, as dividing by it would blow
// them up.
constexpr float kTiny = 0.000001f;

float Clamp(float x, float lo, float hi) {
    return x < lo ? lo : (x > hi ? hi : x);
}

// Drops the fourth component. That matters for ground normals, whose w is a height and must stay
// out of dot and cross products.
UVector3 Row(const UMath::Vector4 &r) {
    return UVector3(r.x, r.y, r.z);
}

UMath::Vector4 AsRow(const UMath::Vector3 &v) {
    return UMath::Vector4(v.x, v.y, v.z, 0.0f);
}

// Body to world: the rows of the matrix are the body's axes. The translation in v3 is left out, so
// points need it added afterwards.
UVector3 Rotate(const UMath::Matrix4 &m, const UMath::Vector3 &v) {
    return Row(m.v0) * v.x + Row(m.v1) * v.y + Row(m.v2) * v.z;
}

// The inverse of Rotate() as long as the rows are perpendicular and of unit length, since it
// projects onto them rather than inverting the matrix.
UVector3 ToLocal(const UMath::Matrix4 &m, const UMath::Vector3 &v) {
    const UVector3 w(v);
    return UVector3(w.Dot(Row(m.v0)), w.Dot(Row(m.v1)), w.Dot(Row(m.v2)));
}

// The heading of a placement in radians.
float Heading(const UMath::Matrix4 &m) {
    // Facing +z gives a quarter turn rather than zero. The offset is harmless because
    // FollowCinematic() uses differences of two headings, where it cancels.
    return std::atan2(m.v2.z, -m.v2.x);
}

// The body angle whose tangent is |dip| over the arm, as a share of half a
// turn with the sign of dip.
float DipAngle(float dip, float arm) {
    // A dip as long as the arm is 45 degrees and gives 0.25. Triangle() peaks at half its
    // parameter, so pitch and roll top out at 0.125, which is 45 degrees in turns.
    const float a = static_cast<float>(bATan(arm, std::fabs(dip))) / 32768.0f;
    return dip < 0.0f ? -a : a;
}

} // namespace

// Tyres.

ChassisSpline::Tire::Tire(float radius)
    : Wheel(0), mLocked(false), mBurnout(0.0f), mRadius(radius < 0.1f ? 0.1f : radius), mAV(0.0f),
      mSlip(0.0f), mRoadSpeed(0.0f), mSlipAngle(0.0f), mLateralSpeed(0.0f), mLoad(0.0f) {}

void *ChassisSpline::Tire::operator new(std::size_t size) {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "ChassisSpline::Tire");
}

void ChassisSpline::Tire::operator delete(void *p, std::size_t size) {
    gFastMem.Free(p, static_cast<uint32_t>(size), "ChassisSpline::Tire");
}

// Clears force and load so that an airborne wheel keeps none from the last tick. The road and
// lateral speeds are left alone because DoWheelForces() still needs them to derive accelerations.
void ChassisSpline::Tire::BeginFrame() {
    mForce = UMath::Vector3::kZero;
    mLoad = 0.0f;
}

// Overwrites the speeds of the previous tick, so the caller must take its speed differences before
// calling this.
void ChassisSpline::Tire::UpdateLoaded(float lat_vel, float fwd_vel, float load, float) {
    mLateralSpeed = lat_vel;
    mRoadSpeed = fwd_vel;
    mLoad = load;
    // The absolute forward speed keeps the angle within a quarter turn in reverse too: 1 sideways
    // and -1 forward give 0.125, not 0.375.
    mSlipAngle = std::atan2(lat_vel, std::fabs(fwd_vel)) / kTwoPi;
    // The burnout is an extra surface speed. At 10 forward, 5 burnout and radius 0.5 the wheel
    // turns at 30 and slips by 5; locked, it stands still and slips by -10. The constructor holds
    // the radius at 0.1 or more, which keeps this division sound.
    mAV = mLocked ? 0.0f : (fwd_vel + mBurnout) / mRadius;
    mSlip = mAV * mRadius - fwd_vel;
}

// A wheel off the ground goes on spinning at its last rate unless it is locked. Its stored road
// and lateral speeds stay those of the last contact.
void ChassisSpline::Tire::UpdateFree(float) {
    mSlip = 0.0f;
    mSlipAngle = 0.0f;
    if (mLocked)
        mAV = 0.0f;
}

// Sets the wheel rolling freely without slip. The lock is released just until the next tick copies
// the chassis flags in again.
void ChassisSpline::Tire::MatchSpeed(float speed) {
    mLocked = false;
    mAV = speed / mRadius;
    mRoadSpeed = speed;
    mSlip = mSlipAngle = mLateralSpeed = 0.0f;
}

// The chassis.

ChassisSpline::ChassisSpline(const BehaviorParams &bp, const SuspensionParams &)
    : Chassis(bp, false), INISCarControl(bp.fowner),
      mVehicleInfo(GetIOwner()->GetAttributes(), Attrib::Gen::pvehicle::vehicle_Key()),
      mRB(GetIOwner()->GetRigidBody()), mNumWheelsOnGround(0), mMaxSteering(0.125f), mSteering(0.0f),
      mNISSteering(0.0f), mNISSteeringWeight(0.0f), mTimeInAir(0.0f), mBurnout(0.0f), mBrakeLockFront(false),
      mBrakeLockRear(false), mConstraint(60.0f), mNISPosition(UMath::Matrix4::kIdentity),
      mAnimatedPitchLength(0.0f), mAnimatedPitch(0.0f), mAnimatedPitchDelta(0.0f), mAnimatedPitchTime(0.0f),
      mAnimatedRollLength(0.0f), mAnimatedRoll(0.0f), mAnimatedRollDelta(0.0f), mAnimatedRollTime(0.0f),
      mAnimatedShakeLength(0.0f), mAnimatedShakeCycleRate(0.0f), mAnimatedShakeRamp(0.0f),
      mAnimatedShake(0.0f), mAnimatedShakeDelta(0.0f), mAnimatedShakeTime(0.0f),
      mFullAnimationControl(0), mTires{} {
    mSuspension.Load(mVehicleInfo);
    CreateTires();
}

ChassisSpline::~ChassisSpline() {
    for (Tire *&tire : mTires) {
        delete tire;
        tire = nullptr;
    }
}

Behavior *ChassisSpline::Construct(const BehaviorParams &bp) {
    return ConstructChassis<ChassisSpline>(bp, "ChassisSpline");
}

// The arms of the simplified chassis.
void ChassisSpline::CreateTires() {
    UMath::Vector3 arms[4];
    SuspensionSimple::WheelArms(mVehicleInfo, mRB ? mRB->GetDimension().y : 0.0f, arms);
    for (int i = 0; i < 4; ++i) {
        // Halves the diameter to a radius. The index test sets the convention used in the rest of
        // the code: below 2 is the front axle, and w / 2 picks the axle.
        mTires[i] = new Tire(Physics::Info::WheelDiameter(mVehicleInfo, i < 2) * 0.5f);
        if (mTires[i])
            mTires[i]->SetLocalArm(arms[i]);
    }
}

// The body pointer is cached, so it has to be fetched again when the rigid body mechanic changes,
// or it would go on naming the former one.
void ChassisSpline::OnBehaviorChange(const UCrc32 &mechanic) {
    Chassis::OnBehaviorChange(mechanic);
    if (mechanic.GetValue() == BEHAVIOR_MECHANIC_RIGIDBODY.mHash32)
        mRB = GetIOwner()->GetRigidBody();
}

void ChassisSpline::Reset() {
    unsigned int onGround = 0;
    for (unsigned int w = 0; w < static_cast<unsigned int>(GetNumWheels()); ++w) {
        Tire &tire = *mTires[w];
        tire.Reset();
        if (mRB && tire.InitPosition(*mRB, tire.mRadius)) {
            UMath::Vector3 up;
            mRB->GetUpVector(up);
            // How upright the body stands on the surface. A car on its side gets 0, and its ride
            // height then adds nothing to the compression.
            const float u = Clamp(Row(tire.GetNormal()).Dot(up), 0.0f, 1.0f);
            // With a ride height of 0.3 on level ground, a height term of -0.1 leaves 0.2 of
            // compression and counts as contact; -0.4 would give -0.1, which becomes 0 and leaves
            // the wheel in the air.
            const float c = tire.GetNormal().w + GetRideHeight(w) * u;
            tire.SetCompression(c > 0.0f ? c : 0.0f);
            if (tire.GetCompression() > 0.0f)
                ++onGround;
        }
    }
    mNumWheelsOnGround = onGround;
    mTimeInAir = 0.0f;
}

float ChassisSpline::GetWheelSlipRatio(unsigned int w) const {
    return SuspensionSimple::SlipRatio(*mTires[w & 3]);
}

UMath::Vector3 ChassisSpline::GetWheelCenterPos(unsigned int w) const {
    return SuspensionSimple::WheelCenter(*mTires[w & 3], mRBComplex != nullptr, mRB);
}

void ChassisSpline::MatchSpeed(float speed) {
    for (Tire *tire : mTires)
        tire->MatchSpeed(speed);
}

// Either pointer may be null when that value is not wanted, and both values are zero without a
// body. They are the body's own dimensions, not distances between wheels.
void ChassisSpline::GetWheelBase(float *width, float *length) const {
    const UMath::Vector3 d = mRB ? mRB->GetDimension() : UMath::Vector3::kZero;
    if (width)
        *width = d.x;
    if (length)
        *length = d.z;
}

// The cinematic's controls.

void ChassisSpline::SetConstraintAngle(Degrees angle) {
    // The whole cone in degrees; FollowCinematic() grants half of it to each side, so 60 allows a
    // tilt of 30 degrees.
    mConstraint = Clamp(angle, 0.0f, 80.0f);
}

void ChassisSpline::SetSteering(float angle, float weight) {
    mNISSteering = Clamp(angle, -mMaxSteering, mMaxSteering);
    // At weight 0 the wheels follow the direction of travel, at 1 the cinematic's angle alone, and
    // between them DoSteering() blends the two.
    mNISSteeringWeight = Clamp(weight, 0.0f, 1.0f);
}

// Returns the controls to the constructor's defaults. Animated pitch, roll and shake are not
// touched and run on until their own time is up.
void ChassisSpline::RestoreState() {
    if (mInput)
        mInput->ClearInput();
    mBurnout = 0.0f;
    mBrakeLockFront = mBrakeLockRear = false;
    mNISSteering = 0.0f;
    mNISSteeringWeight = 0.0f;
    mConstraint = 60.0f;
    if (INISCarEngine *engine = Behavior::GetOwner()->Find<INISCarEngine>())
        engine->RestoreState();
}

void ChassisSpline::SetAnimPitch(float dip, float time) {
    float length = 0.0f;
    GetWheelBase(nullptr, &length);
    mAnimatedPitchTime = 0.0f;
    mAnimatedPitch = 0.0f;
    // A length other than zero is what switches the animation on in NISCarTweaks(). A time of 0
    // therefore cancels it, with the angle already back at level.
    mAnimatedPitchLength = time;
    // A quarter of the body length: half the half length.
    mAnimatedPitchDelta = DipAngle(dip, length * 0.5f);
}

void ChassisSpline::SetAnimRoll(float dip, float time) {
    float width = 0.0f;
    GetWheelBase(&width, nullptr);
    mAnimatedRollTime = 0.0f;
    mAnimatedRoll = 0.0f;
    mAnimatedRollLength = time;
    mAnimatedRollDelta = DipAngle(dip, width * 0.5f);
}

void ChassisSpline::SetAnimShake(float dip, float cycleRate, float cycleRamp, float time) {
    float width = 0.0f;
    GetWheelBase(&width, nullptr);
    mAnimatedShakeDelta = DipAngle(dip, width * 0.5f);
    // Despite the name this is the duration of one cycle, since the elapsed time is divided by it.
    // The ramp is a duration as well.
    mAnimatedShakeCycleRate = cycleRate;
    mAnimatedShakeRamp = cycleRamp;
    mAnimatedShakeLength = time;
    mAnimatedShakeTime = 0.0f;
    mAnimatedShake = 0.0f;
}

// Rises to half the parameter in the middle and falls back.
float ChassisSpline::Triangle(float parameter, float elapsed, float length) {
    // For a length of 4 the result is a quarter of the parameter at 1, half at 2 and a quarter
    // again at 3. The length must not be zero, which the callers test first.
    return parameter * (elapsed <= length * 0.5f ? elapsed / length : 1.0f - elapsed / length);
}

// Advances the three animations independently. Each one ends by zeroing its length and angle, so
// the body is not left tilted by the last value before the end.
void ChassisSpline::NISCarTweaks(float dT) {
    if (mAnimatedPitchLength != 0.0f) {
        mAnimatedPitchTime += dT;
        if (mAnimatedPitchTime < mAnimatedPitchLength) {
            mAnimatedPitch = Triangle(mAnimatedPitchDelta, mAnimatedPitchTime, mAnimatedPitchLength);
        } else {
            mAnimatedPitchLength = 0.0f;
            mAnimatedPitch = 0.0f;
        }
    }
    if (mAnimatedRollLength != 0.0f) {
        mAnimatedRollTime += dT;
        if (mAnimatedRollTime < mAnimatedRollLength) {
            mAnimatedRoll = Triangle(mAnimatedRollDelta, mAnimatedRollTime, mAnimatedRollLength);
        } else {
            mAnimatedRollLength = 0.0f;
            mAnimatedRoll = 0.0f;
        }
    }
    // The cycle duration is tested too because it is a divisor below.
    if (mAnimatedShakeLength != 0.0f && mAnimatedShakeCycleRate != 0.0f) {
        mAnimatedShakeTime += dT;
        if (mAnimatedShakeTime < mAnimatedShakeLength) {
            const float cycles = mAnimatedShakeTime / mAnimatedShakeCycleRate;
            const int n = static_cast<int>(cycles);
            const int total = static_cast<int>(mAnimatedShakeLength / mAnimatedShakeCycleRate);
            // Adding 0.99 rounds a started cycle up. A length of 2, cycles of 0.5 and a ramp of 1
            // make 4 cycles with 2 of ramp, and the envelope runs 0, 0.5, 1, 0.5 over them.
            const int ramp = static_cast<int>(mAnimatedShakeRamp / mAnimatedShakeCycleRate + 0.99f);
            float envelope = 1.0f;
            if (ramp > 0) {
                if (n < ramp)
                    envelope = static_cast<float>(n) / static_cast<float>(ramp);
                else if (n > total - ramp)
                    envelope = static_cast<float>(total - n) / static_cast<float>(ramp);
            }
            const float fraction = cycles - static_cast<float>(n);
            // A full cycle is 65536 steps, so a fraction of 0.25 becomes 16384. The cosine starts
            // each cycle at its peak, and the envelope is constant within a cycle.
            const bAngle phase = static_cast<bAngle>(static_cast<int>(fraction * 65536.0f) & 0xFFFF);
            mAnimatedShake = mAnimatedShakeDelta * bCos(phase) * envelope;
        } else {
            mAnimatedShakeLength = 0.0f;
            mAnimatedShake = 0.0f;
            mAnimatedShakeDelta = 0.0f;
            mAnimatedShakeRamp = 0.0f;
        }
    }
}

// Placement.

bool ChassisSpline::SetNISPosition(const UMath::Matrix4 &position, bool initial, float dT) {
    // Comes before the test for a body, so the animation clocks advance even when nothing can be
    // placed.
    NISCarTweaks(dT);
    if (!mRB)
        return false;
    const UMath::Vector3 at(position.v3.x, position.v3.y, position.v3.z);
    // Full control: the body takes the placement as it is, height and tilt included, and is
    // stopped so that no old velocity carries it off.
    if (mFullAnimationControl == 1) {
        if (mVehicle)
            mVehicle->SetSpeed(0.0f);
        mRB->SetLinearVelocity(UMath::Vector3::kZero);
        mRB->SetAngularVelocity(UMath::Vector3::kZero);
        mRB->SetPosition(at);
        mRB->SetOrientation(position);
        return true;
    }
    // Puts the car on the ground below the placement and drops back to following. Mode 2 thus acts
    // once, and the result reports whether the car could be set down.
    if (initial || mFullAnimationControl == 2) {
        mFullAnimationControl = 0;
        const bool placed = mVehicle && mVehicle->SetVehicleOnGround(at, Row(position.v2), true);
        if (mVehicle)
            mVehicle->SetSpeed(0.0f);
        mRB->SetLinearVelocity(UMath::Vector3::kZero);
        mRB->SetAngularVelocity(UMath::Vector3::kZero);
        RestoreState();
        return placed;
    }
    FollowCinematic(position, dT);
    return true;
}

void ChassisSpline::FollowCinematic(const UMath::Matrix4 &m, float dT) {
    UVector3 target;
    float yawRate = 0.0f;
    if (dT > kTiny) {
        target = (Row(m.v3) - Row(mNISPosition.v3)) * (1.0f / dT);
        float turn = Heading(m) - Heading(mNISPosition);
        // Takes the short way round. Going from a heading of 3.1 to -3.1 is a difference of -6.2,
        // which becomes about 0.08 instead of nearly a full turn backwards.
        while (turn > kPi)
            turn -= kTwoPi;
        while (turn < -kPi)
            turn += kTwoPi;
        yawRate = turn / dT;
    }
    // Stored after the differences are taken; any earlier and both rates would come out as zero.
    mNISPosition = m;

    const UMath::Vector3 p = mRB->GetPosition();
    // Height and vertical speed stay the body's own, as do the pitch and roll rates below, which
    // leaves them to the suspension.
    mRB->SetPosition(UMath::Vector3(m.v3.x, p.y, m.v3.z));
    const UMath::Vector3 v = mRB->GetLinearVelocity();
    mRB->SetLinearVelocity(UMath::Vector3(target.x, v.y, target.z));
    const UMath::Vector3 w = mRB->GetAngularVelocity();
    mRB->SetAngularVelocity(UMath::Vector3(w.x, yawRate, w.z));

    // The tilt stays within half the constraint angle each side of the
    // cinematic's up vector.
    UMath::Matrix4 r;
    mRB->GetMatrix4(r);
    // The cross product of the two up vectors has the sine of the angle between them as its
    // length; its x and z parts give the tilt about those axes.
    const UVector3 c = Row(r.v1).Cross(Row(m.v1));
    const float limit = mConstraint * 0.5f / 360.0f;
    // Rounding can push the sine slightly past 1, where asin would return NaN, hence the clamp.
    const float tiltX = std::asin(Clamp(c.x, -1.0f, 1.0f)) / kTwoPi;
    const float tiltZ = std::asin(Clamp(c.z, -1.0f, 1.0f)) / kTwoPi;
    // Just the excess is turned back. With a constraint of 60 the limit is 0.0833 turns, so a tilt
    // of 0.1 is corrected by 0.0167 and a smaller one than the limit not at all.
    const float overZ = tiltZ - Clamp(tiltZ, -limit, limit);
    const float overX = tiltX - Clamp(tiltX, -limit, limit);
    if (overZ != 0.0f)
        UMath::MultZRot(r, overZ, r);
    if (overX != 0.0f)
        UMath::MultXRot(r, overX, r);

    // The heading is the cinematic's.
    UMath::Matrix4 inverse = r;
    UMath::OrthoInverse(inverse);
    UMath::Matrix4 relative;
    UMath::Mult(inverse, m, relative);
    UMath::Matrix4 yaw;
    // Keeps just the turn about Y from the relative rotation, so the cinematic's pitch and roll do
    // not replace the tilt limited above.
    UMath::SetYRot(yaw, std::atan2(relative.v2.x, relative.v2.z) / kTwoPi);
    UMath::Matrix4 turned;
    UMath::Mult(r, yaw, turned);
    mRB->SetOrientation(turned);
}

// The tick.

void ChassisSpline::OnTaskSimulate(float dT) {
    if (!mInput || !mRBComplex || !mRB)
        return;
    State state;
    ComputeState(dT, state);
    SetCOG(state, 0.0f, 0.0f, 0.0f, 0.0f);

    const float split = mVehicleInfo.TORQUE_SPLIT();
    // The split is the front axle's share of the torque: 0 leaves the front undriven and 1 the
    // rear. The burnout goes to driven wheels alone.
    const bool driven[2] = {split != 0.0f, split != 1.0f};
    for (unsigned int w = 0; w < 4; ++w) {
        Tire &tire = *mTires[w];
        tire.BeginFrame();
        // Lock and burnout must be in the tyre before DoWheelForces(), whose tyre updates derive
        // the wheel speed from them.
        tire.mLocked = w < 2 ? mBrakeLockFront : mBrakeLockRear;
        tire.mBurnout = driven[w / 2] ? mBurnout : 0.0f;
    }

    mInput->SetControlGas(mBurnout != 0.0f ? 1.0f : 0.5f);
    if (mBrakeLockFront && mBrakeLockRear) {
        mInput->SetControlBrake(1.0f);
        mInput->SetControlHandBrake(0.0f);
    } else if (mBrakeLockRear) {
        mInput->SetControlHandBrake(1.0f);
        mInput->SetControlBrake(0.0f);
    } else {
        mInput->SetControlBrake(0.0f);
        mInput->SetControlHandBrake(0.0f);
    }

    DoWheelForces(state);
    for (Tire *tire : mTires)
        tire->UpdateTime(dT);
    // Follows DoWheelForces(), which renews the count of wheels on the ground; a single touching
    // wheel resets the time.
    mTimeInAir = GetNumWheelsOnGround() != 0 ? 0.0f : mTimeInAir + dT;

    if (gNIS_AeroDynamics > 0.0f)
        DoAerodynamics(state, 0.0f, gNIS_AeroDynamics, mTires[0]->GetLocalArm().z, mTires[2]->GetLocalArm().z,
                       nullptr, 10.0f, 1.0f);
}

// The front wheels follow the direction of travel, less so with speed,
// blended with the cinematic's steering; both take one angle.
void ChassisSpline::DoSteering(const State &state, UMath::Vector4 &right, UMath::Vector4 &left) {
    float s = 0.0f;
    // At very low speed the direction of travel is mostly noise, so the wheels point straight
    // ahead.
    if (state.speed > 1.0f) {
        s = std::atan2(state.local_vel.x, std::fabs(state.local_vel.z)) / kTwoPi;
        // In reverse the sign flips to keep the wheels parallel to the motion: moving 1 sideways
        // and -1 forward gives -0.125 turns, a line pointing exactly opposite to the travel.
        if (state.local_vel.z < 0.0f)
            s = -s;
    }
    // The share of the travel angle used falls with forward speed: 0.6 at 25 and 0.2 at 50.
    const float k = 1.0f - std::fabs(state.local_vel.z * 0.02f) * 0.8f;
    mSteering = Clamp((1.0f - mNISSteeringWeight) * s * k + mNISSteeringWeight * mNISSteering, -mMaxSteering,
                      mMaxSteering);
    const float a = mSteering * kTwoPi;
    const UVector3 d = Rotate(state.matrix, UMath::Vector3(std::sin(a), 0.0f, std::cos(a)));
    right = left = AsRow(d);
}

void ChassisSpline::DoWheelForces(const State &state) {
    UMath::Vector4 right, left;
    DoSteering(state, right, left);
    const UVector3 up = Row(state.matrix.v1), forward = Row(state.matrix.v2);
    // The order matches the wheel indices: left before right in front, then the two unsteered rear
    // wheels.
    const UVector3 steer[4] = {Row(left), Row(right), forward, forward};
    const float dT = state.time;
    const float quarter = state.mass * 0.25f;
    const AxlePair &mu = mVehicleInfo.Mu0(0);

    float lastCompression[4], antiRoll[4];
    // Copied up front because the loop below overwrites the compressions one by one, while the
    // anti-roll bars compare wheels of the same tick.
    for (unsigned int w = 0; w < 4; ++w)
        lastCompression[w] = mTires[w]->GetCompression();
    mSuspension.AntiRoll(lastCompression, antiRoll);

    // Only the spring loads reach the body's force; the contact forces turn it.
    float spring[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    unsigned int onGround = 0;
    float bottom = 0.0f;
    for (unsigned int w = 0; w < 4; ++w) {
        Tire &tire = *mTires[w];
        // Renews the ground normal and the wheel velocity, so it has to precede everything that
        // reads them below.
        tire.UpdatePosition(state.angular_vel, state.linear_vel, state.matrix, state.world_cog, dT,
                            tire.mRadius, true, state.collider, 2.0f * state.dimension.y);
        const UVector3 normal = Row(tire.GetNormal());
        UVector3 lateral = normal.Cross(steer[w]);
        lateral.Normalize();
        const float u = Clamp(normal.Dot(up), 0.0f, 1.0f);
        const SuspensionSimple::Spring s = mSuspension.Compress(w, tire.GetNormal().w, u, lastCompression[w],
                                                                dT, state.mass, antiRoll[w], bottom);
        if (s.loaded) {
            ++onGround;
            const float n = steer[w].Dot(normal);
            // Equals 1 - 4 * n * n, where n tells how far the rolling direction leans into the
            // surface normal. At 0 the grip is whole, at 0.3 it is 0.64, and from about 0.42 on
            // the floor of 0.3 holds.
            const float f = 4.0f * (1.0f - n * n) - 3.0f;
            const float grip = s.load * (f > 0.3f ? f : 0.3f);
            const float lat_vel = UVector3(tire.GetVelocity()).Dot(lateral);
            const float fwd_vel = UVector3(tire.GetVelocity()).Dot(steer[w]);
            UVector3 contact;
            if (dT > 0.0f) {
                // The tyre still holds the speeds of its last contact here, so the difference over
                // the step is the acceleration the cinematic has imposed on this corner.
                const float latAcc = (lat_vel - tire.mLateralSpeed) / dT;
                const float fwdAcc = (fwd_vel - tire.mRoadSpeed) / dT;
                contact = lateral * (-quarter * latAcc) + steer[w] * (quarter * fwdAcc);
                const float most = (w < 2 ? mu.Front : mu.Rear) * grip;
                const float size = quarter * std::sqrt(latAcc * latAcc + fwdAcc * fwdAcc);
                // Friction circle: both parts shrink together, which keeps the direction. A force
                // of 6000 against a limit of 4500 is scaled by 0.75.
                if (size > most)
                    contact *= most / size;
            }
            tire.UpdateLoaded(lat_vel, fwd_vel, grip, dT);
            tire.SetForce(contact + up * s.load);
            spring[w] = s.load;
        } else {
            tire.SetForce(UMath::Vector3::kZero);
            tire.UpdateFree(dT);
        }
        // Air time grows while the compression is exactly zero and starts over at the first
        // contact.
        tire.SetAirTime(s.x == 0.0f ? tire.GetAirTime() + dT : 0.0f);
        tire.SetCompression(s.x);
    }

    // A second pass, since the arms need the new compressions. With no wheel down the body
    // receives no force or torque here.
    if (onGround > 0) {
        UVector3 force, torque;
        const UVector3 position = Row(state.matrix.v3);
        const UVector3 cog = position + state.world_cog;
        for (unsigned int w = 0; w < 4; ++w) {
            Tire &tire = *mTires[w];
            // A wheel compressed by exactly its ride height sits at its rest arm; more compression
            // moves it up towards the body.
            const UMath::Vector3 arm =
                UVector3(tire.GetLocalArm()) +
                UMath::Vector3(0.0f, tire.GetCompression() - mSuspension.GetRideHeight(w), 0.0f);
            const UVector3 world = Rotate(state.matrix, arm) + position;
            tire.SetPosition(world);
            // The torque includes the contact forces, so braking and cornering pitch and roll the
            // body although they add nothing to its linear force.
            torque += (world - cog).Cross(tire.GetForce());
            force += up * spring[w];
        }
        // The body keeps its own horizontal motion and heading: only lift,
        // pitch and roll.
        UVector3 f = ToLocal(state.matrix, force), t = ToLocal(state.matrix, torque);
        // Zeroed in the body's frame: FollowCinematic() dictates the horizontal motion and the
        // yaw, and a push from the wheels would work against it.
        f.x = f.z = 0.0f;
        t.y = 0.0f;
        mRB->Resolve(Rotate(state.matrix, f), Rotate(state.matrix, t));
    }
    if (bottom > 0.0f) {
        // Wheels and body rise by the same amount, which keeps them together. It is done after the
        // torque has been worked out from the unshifted positions.
        for (Tire *tire : mTires)
            tire->SetPosition(UVector3(tire->GetPosition()) + UMath::Vector3(0.0f, bottom, 0.0f));
        mRB->ModifyYPos(bottom);
    }
    mNumWheelsOnGround = onGround;
}
