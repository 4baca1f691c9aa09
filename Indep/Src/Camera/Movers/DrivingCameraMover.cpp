/*
 * Turns the car's state and the current camera record into the driving view. An update works out
 * targets for field of view, up, eye and look in a space that goes with the car, lets the
 * behaviours nudge them, eases toward them on cubic curves and builds a world-to-camera matrix
 * from the result. The curves carry value and slope over to a new target, so the view does not
 * jerk, while a snap jumps straight to it. Noise and gap steps then work on the finished matrix.
 * The curves and averages are made in the constructor and owned by the mover, and a picture that
 * is not finite starts them afresh.
 */
#include "Camera/Movers/DrivingCameraMover.hpp"

#include "Camera/CameraAI.hpp"
#include "Camera/CameraVector.hpp"
#include "Camera/Movers/Driving/DCBehaviors.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Generated/AttribSys/cameravibration.hpp"
#include "Generated/AttribSys/simsurface.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Math/Table.hpp"
#include "Misc/CameraShake.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bMath.hpp"
#include "Render/View.hpp"
#include "World/WorldRender.hpp"

#include <algorithm>
#include <cmath>

#include "Camera/Movers/DrivingCameraTables.inc"

// Read every frame by Update: 0 leaves out the camera shake, or the two gap steps of the outside
// views.
int Tweak_CameraShakeEnable = 1;
int Tweak_DoMinGap = 1;

using namespace CameraVector;

namespace DC {

// Builds the cubic that leaves mVal with slope mDVal and arrives at mValDesired with slope
// mDValDesired as time goes from 0 to 1, cube term first. From 0 to 10 with level ends the terms
// are -20, 30, 0, 0, which gives 5 halfway. Slopes are per whole duration, not per second.
void Cubic1D::MakeCoeffs() {
    const float d = mValDesired - mVal;
    mCoeff[0] = mDVal + mDValDesired - 2.0f * d;
    mCoeff[1] = 3.0f * d - mDValDesired - 2.0f * mDVal;
    mCoeff[2] = mDVal;
    mCoeff[3] = mVal;
}

void Cubic1D::Update(float dt) {
    // An idle curve keeps its value; only a restart sets it going again.
    if (mState <= kIdle)
        return;
    if (mState == kRestart) {
        mTime = 0.0f;
        // With mFlags set the state stays at restart, so each update builds the curve anew from
        // where the value is now.
        if (mFlags == 0)
            mState = kRunning;
        MakeCoeffs();
    }
    // mTime is a share of the duration: 0.1 seconds of a 0.5 second curve adds 0.2. A duration
    // near 0 goes straight to the end instead of being divided by.
    if (mDuration > 0.001f)
        mTime += dt / mDuration;
    else
        mTime = 1.0f;
    if (mTime >= 1.0f) {
        mTime = 1.0f;
        // The target is copied rather than computed, so the curve lands on it exactly and drops
        // any time beyond the end.
        mVal = mValDesired;
        mDVal = mDValDesired;
        mState = kIdle;
    } else {
        mVal = GetVal(mTime);
        mDVal = GetDVal(mTime);
    }
}

namespace {
// Moves the current value and leaves the target alone. An axis that is already where it should be
// is not woken.
void SetAxisVal(Cubic1D &c, float v) {
    c.mVal = v;
    if (v != c.mValDesired)
        c.mState = Cubic1D::kRestart;
}
void SetAxisDVal(Cubic1D &c, float v) {
    c.mDVal = v;
    if (v != c.mDValDesired)
        c.mState = Cubic1D::kRestart;
}
} // namespace

void Cubic3D::SetVal(const bVector3 *v) {
    SetAxisVal(x, v->x);
    SetAxisVal(y, v->y);
    SetAxisVal(z, v->z);
}

void Cubic3D::SetDVal(const bVector3 *v) {
    SetAxisDVal(x, v->x);
    SetAxisDVal(y, v->y);
    SetAxisDVal(z, v->z);
}

void Cubic3D::SetValDesired(const bVector3 *v) {
    x.SetValDesired(v->x);
    y.SetValDesired(v->y);
    z.SetValDesired(v->z);
}

} // namespace DC

namespace {

// How long a freeze must have lasted before IsRenderCarPOV reports the car as drawn in a view that
// normally leaves it out.
constexpr float kFrozenRenderCarSeconds = 0.16f;
constexpr float kIgnoreMatrixEffectsSeconds = 0.5f;
// A new mover takes the car as last grounded this many ticks ago, until the first contact it sees.
constexpr int32_t kGroundedLeadTicks = 2000;
constexpr float kSnapDistance = 50.0f;
// The graph points are copied to the stack; any beyond this many are ignored.
constexpr int kGraphMaxPoints = 32;

// Multiplied before the integer division, which keeps the fraction of a degree: 90 gives 16384.
bAngle DegreesToAngle(float degrees) {
    return static_cast<bAngle>(bFloatToInt(degrees * 65536.0f) / 360);
}

// The tangent of a 16-bit angle; a right angle gives a large finite value.
float AngleTan(bAngle a) {
    const float s = bSin(a);
    float c = bCos(a);
    // Keeps the sign of the cosine and holds the tangent to about 10000 either way.
    if (std::fabs(c) < 1e-4f)
        c = c < 0.0f ? -1e-4f : 1e-4f;
    return s / c;
}

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

bool Finite(const bMatrix4 &m) {
    // Reads the matrix as sixteen floats in a row, so it relies on the four rows lying one after
    // another.
    const float *f = &m.v0.x;
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(f[i]))
            return false;
    return true;
}

const Attrib::Collection *DefaultCollection(Attrib::Key classKey) {
    return Attrib::FindCollection(classKey, Attrib::kDefaultCollectionKey);
}

// A (mph, value) graph of the vibration record at x; 0 without points.
float VibrationGraph(const Attrib::Gen::cameravibration &v, Attrib::Key key, float x) {
    const Attrib::Attribute a = v.Get(key);
    const int n = std::min(static_cast<int>(a.GetLength()), kGraphMaxPoints);
    tGraph<float>::Point points[kGraphMaxPoints];
    for (int i = 0; i < n; ++i) {
        // Preset, so that an entry that cannot be read counts as the point (0, 0).
        UMath::Vector2 p(0.0f, 0.0f);
        a.Get<UMath::Vector2>(static_cast<uint32_t>(i), p);
        points[i].x = p.x;
        points[i].y = p.y;
    }
    float out = 0.0f;
    tGraph<float>(points, n).GetValue(out, x);
    return out;
}

} // namespace

DrivingCameraMover::DrivingCameraMover(int view, CameraAnchor *anchor, unsigned int ecar_collection,
                                       int pov_type, bool smooth)
    : CameraMover(view, CM_DRIVE_CUBIC), mAnchor(anchor), mAvgAccel(nullptr), mAvgVelocity(nullptr),
      mAvgVelocityMagnitude(0.0f), mFov(nullptr), mForward(nullptr), mUp(nullptr), mEye(nullptr),
      mLook(nullptr), mSnapNext(false), mLookBack(false), mFullSplitIndex(0), mPovTypeReset(true),
      mPovType(0), mTimeCameraFrozen(0.0f), mTimeIgnoreMatrixEffects(kIgnoreMatrixEffectsSeconds),
      mTimeLastGrounded(WorldTimer.GetPackedTime() - kGroundedLeadTicks),
      mModelAttributes(DefaultCollection(Attrib::Gen::ecar::ClassKey())),
      mCameraAttributes(DefaultCollection(Attrib::Gen::camera::ClassKey())) {
    // The car record has to come first, because SetPovType takes its camera reference from it.
    SetECar(ecar_collection);
    SetPovType(pov_type);
    mAvgAccel = new tAverage<bVector3>(15);
    mAvgVelocity = new tAverage<bVector3>(5);
    mFov = new DC::Cubic1D;
    mForward = new DC::Cubic3D;
    mUp = new DC::Cubic3D;
    mEye = new DC::Cubic3D;
    mLook = new DC::Cubic3D;
    RegisterBehaviors();
    // Takes over from where the camera is now. The speed is set before SetForward, which reads it,
    // and SetForward runs before MakeSpace, which needs the heading for the outside views.
    if (mAnchor) {
        mAvgVelocityMagnitude = mAnchor->mVelMag;
        SetForward();
        bMatrix4 carToWorld, worldToCar;
        MakeSpace(&carToWorld);
        eInvertTransformationMatrix(&worldToCar, &carToWorld);
        SetEyeLook(&worldToCar);
    }
    bVector3 eye, eyeTarget;
    mEye->GetVal(&eye);
    mEye->GetValDesired(&eyeTarget);
    // Even when easing was asked for, a start more than 50 units from the target is cut to
    // instead.
    mSnapNext = !smooth || Len(Sub(eye, eyeTarget)) > kSnapDistance;
    if (pCamera) {
        pCamera->SetSimTimeMultiplier(1.0f);
        if (!Camera::StopUpdating) {
            pCamera->SetFocalDistance(0.0f);
            pCamera->SetDepthOfField(0.0f);
        }
    }
    // A step of no time gives the camera this mover's first picture right away.
    Update(0.0f);
}

DrivingCameraMover::~DrivingCameraMover() {
    if (pCamera) {
        // A frozen view slows the simulation through this multiplier, so it must be put back when
        // the mover goes.
        pCamera->SetSimTimeMultiplier(1.0f);
        if (!Camera::StopUpdating) {
            pCamera->SetFocalDistance(0.0f);
            pCamera->SetDepthOfField(0.0f);
        }
    }
    // The mover owns its behaviours; each is taken off the list before it is deleted, so the list
    // never holds a dead one.
    while (DCBehavior *b = mBehaviors.RemoveHead())
        delete b;
    delete mFov;
    delete mForward;
    delete mUp;
    delete mEye;
    delete mLook;
    delete mAvgAccel;
    delete mAvgVelocity;
}

// Takes ownership: the destructor deletes whatever was added here. Null is ignored.
void DrivingCameraMover::RegisterBehavior(DCBehavior *b) {
    if (b)
        mBehaviors.AddTail(b);
}

// Their order is their update order.
void DrivingCameraMover::RegisterBehaviors() {
    // The nitrous, braking and gear moves come before the drift swing, which takes its distance
    // from the eye x they leave behind.
    RegisterBehavior(new DCNos);
    RegisterBehavior(new DCBraking);
    RegisterBehavior(new DCGearChange);
    RegisterBehavior(new DCFocusPull);
    RegisterBehavior(new DCDrift);
    RegisterBehavior(new DCVertigo);
    RegisterBehavior(new DCDodgeCars);
    RegisterBehavior(new DCLookAhead);
    RegisterBehavior(new DCImpact);
}

// Turning the view round is a cut, so the accumulated picture is flushed, but only on a real
// change.
void DrivingCameraMover::SetLookBack(bool on) {
    if (on != mLookBack)
        FlushAccumulationBuffer();
    mLookBack = on;
}

// The camera record in use stays as it is until SetPovType next picks one.
void DrivingCameraMover::SetECar(unsigned int collectionKey) {
    mModelAttributes.Change(Attrib::FindCollectionWithDefault(Attrib::Gen::ecar::ClassKey(), collectionKey));
}

void DrivingCameraMover::SetPovType(int type) {
    // The reset flag lets the first call through even when the type equals the starting value.
    if (!mPovTypeReset && mPovType == type)
        return;
    mPovTypeReset = false;
    mPovType = type;
    int split = 0;
    gTheDALManager.GetInt(INT_EVENT_IS_SPLITSCREEN, split, -1, -1, -1);
    // Asked of the old record here and of the new one at the end, so either leaving or entering a
    // snapping view makes a cut.
    mSnapNext |= mCameraAttributes.Snap();
    const Attrib::RefSpec *ref = nullptr;
    const Attrib::Gen::ecar &car = mModelAttributes;
    switch (type) {
    case POV_BUMPER:
        ref = &car.Camera_Bumper();
        break;
    case POV_HOOD:
        // In split screen the hood view borrows the bumper camera, though mPovType still says
        // hood.
        ref = split ? &car.Camera_Bumper() : &car.Camera_Hood();
        break;
    case POV_OUTSIDE_CLOSE:
        ref = &car.Camera_Close();
        break;
    case POV_OUTSIDE_FAR:
        ref = &car.Camera_Far();
        break;
    case POV_OUTSIDE_DRIFT:
        ref = &car.Camera_Drift();
        break;
    case POV_OUTSIDE_STAGING:
        ref = split ? &car.Camera_StagingSplit() : &car.Camera_Staging();
        break;
    case POV_OUTSIDE_PAUSE:
        ref = &car.Camera_Pause();
        break;
    case POV_OUTSIDE_SLOTCAR:
        ref = &car.Camera_Slotcar();
        break;
    case POV_OUTSIDE_TUNING:
        ref = &car.Camera_Tuning();
        break;
    default:
        break;
    }
    // A listed type whose reference leads nowhere keeps its type and uses the default record; an
    // unlisted type becomes the close view.
    if (ref) {
        const Attrib::Collection *c = ref->GetCollection();
        mCameraAttributes.Change(c ? c : DefaultCollection(Attrib::Gen::camera::ClassKey()));
    } else {
        mPovType = POV_OUTSIDE_CLOSE;
        mCameraAttributes.Change(DefaultCollection(Attrib::Gen::camera::ClassKey()));
    }
    const int mode = ViewMode::GetCurrent();
    // Picks the column of ValueMin and ValueMax that CalculateReactions reads: 1 for these two
    // split layouts, 0 otherwise.
    mFullSplitIndex = mode == EVIEWMODE_TWOH || mode == EVIEWMODE_QUAD ? 1 : 0;
    mSnapNext |= mCameraAttributes.Snap();
}

bool DrivingCameraMover::IsRenderCarPOV() {
    return IsOutsidePOV() || IsHoodPOV() ||
           (mAnchor && mAnchor->mIsCameraFrozen && mTimeCameraFrozen > kFrozenRenderCarSeconds);
}

float DrivingCameraMover::ReactionBlend(float input, float inputMin, float inputMax, float valueMin,
                                        float valueMax) {
    float t = 0.0f;
    // An empty or reversed range gives valueMin and avoids a division by 0. Otherwise 15 in a
    // range of 10 to 20 with values 2 to 4 gives 3.
    if (inputMin < inputMax)
        t = Clamp((input - inputMin) / (inputMax - inputMin), 0.0f, 1.0f);
    return valueMin * (1.0f - t) + valueMax * t;
}

// Sums a ramp over the averaged speed for each record in the list, with limits in mph. An empty
// list gives 0, and records that cannot be read are skipped.
float DrivingCameraMover::CalculateSpeedReaction(const char *keyName) const {
    const Attrib::Attribute a = mCameraAttributes.Get(Attrib::StringToKey(keyName));
    float sum = 0.0f;
    for (uint32_t i = 0; i < a.GetLength(); ++i) {
        CameraSpeedReactionRecord r{};
        if (!a.Get<CameraSpeedReactionRecord>(i, r))
            continue;
        sum += ReactionBlend(mAvgVelocityMagnitude, r.SpeedMin * kMphToMetresPerSecond,
                             r.SpeedMax * kMphToMetresPerSecond, r.ValueMin, r.ValueMax);
    }
    return sum;
}

// Base records add directly; the speed and acceleration records are summed and then scaled by the
// trims. Base 6, speed 2, forward acceleration 1 and a trim of 50 give 6 + 3 * 0.5 = 7.5.
float DrivingCameraMover::CalculateReactions(const char *keyName) const {
    const Attrib::Attribute a = mCameraAttributes.Get(Attrib::StringToKey(keyName));
    float add = 0.0f, scaled = 0.0f, multiply = 1.0f;
    const int col = mFullSplitIndex;
    bVector3 fwd(1.0f, 0.0f, 0.0f);
    if (mForward)
        mForward->GetVal(&fwd);
    // Made level, so that driving up or down a slope does not change which part of the
    // acceleration counts as forward or sideways.
    fwd.z = 0.0f;
    fwd = Unit(fwd);
    const bVector3 side(-fwd.y, fwd.x, 0.0f);
    const bVector3 accel = mAvgAccel ? mAvgAccel->Average : bVector3(0, 0, 0);
    for (uint32_t i = 0; i < a.GetLength(); ++i) {
        CameraReactionRecord r{};
        if (!a.Get<CameraReactionRecord>(i, r))
            continue;
        // For the acceleration types below the input limits are hundredths of acceleration instead
        // of mph, so they work out their own blend and leave this one unused.
        const float speedBlend =
            ReactionBlend(mAvgVelocityMagnitude, r.InputMin * kMphToMetresPerSecond,
                          r.InputMax * kMphToMetresPerSecond, r.ValueMin[col], r.ValueMax[col]);
        switch (r.Type) {
        case CameraReaction_Base:
            add += speedBlend;
            break;
        case CameraReaction_SpeedTrim:
            // A trim is a percentage: 80 scales by 0.8, and several trims multiply together.
            multiply *= 0.01f * speedBlend;
            break;
        case CameraReaction_Speed:
            scaled += speedBlend;
            break;
        case CameraReaction_AccelFwd:
            scaled += ReactionBlend(bDot(&fwd, &accel), r.InputMin * 0.01f, r.InputMax * 0.01f,
                                    r.ValueMin[col], r.ValueMax[col]);
            break;
        case CameraReaction_AccelSide:
            scaled += ReactionBlend(bDot(&side, &accel), r.InputMin * 0.01f, r.InputMax * 0.01f,
                                    r.ValueMin[col], r.ValueMax[col]);
            break;
        default:
            break;
        }
    }
    return add + scaled * multiply;
}

void DrivingCameraMover::UpdateAverages() {
    // One table serves all movers; it is built on the first call.
    static const tTable<float> curve(gCameraAccelerationCurve, 7, kCameraAccelerationMin,
                                     kCameraAccelerationMax);
    bVector3 s(0, 0, 0);
    curve.GetValue(s.x, mAnchor->mAccel.x);
    curve.GetValue(s.y, mAnchor->mAccel.y);
    curve.GetValue(s.z, mAnchor->mAccel.z);
    const bVector3 avg = mAvgAccel->Average;
    const float a = Len(avg);
    // How far the new sample's size is from the average, relative to the average. With next to no
    // average there is nothing to compare, so the sample counts in full.
    const float ratio = a > 0.0001f ? std::fabs(Len(s) - a) / a : 0.0f;
    // Full weight up to a ratio of 20, half at 35 and none from 50 on. The average fills the rest,
    // so a sudden spike hardly moves it.
    const float w = 1.0f - (Clamp(ratio, 20.0f, 50.0f) - 20.0f) / 30.0f;
    mAvgAccel->Record(Add(Scale(s, w), Scale(avg, 1.0f - w)));
    // The velocity sample uses the weight found from the acceleration, so a frame with a spike is
    // held back in both.
    mAvgVelocity->Record(Add(Scale(mAnchor->mVelocity, w), Scale(mAvgVelocity->Average, 1.0f - w)));
    mAvgVelocityMagnitude = Len(mAvgVelocity->Average);
}

// In-car and pause views take the car's nose as it is. The other views ease toward a mix of the
// nose and the direction of travel, flattened step by step.
void DrivingCameraMover::SetForward() {
    const bVector3 carFwd = Row3(mAnchor->mGeomRot.v0);
    if (!IsOutsidePOV() || mPovType == POV_OUTSIDE_PAUSE) {
        mForward->SetValDesired(&carFwd);
        mForward->Snap();
        return;
    }
    bVector3 v = mAvgVelocity->Average;
    // DirectionLock is a percentage: 50 at 20 m/s with no collision gives 0.5. The share fades out
    // below 1 m/s, where the direction of travel is unsteady, and during collisions.
    const float dlock = CalculateSpeedReaction("DirectionLock") * 0.01f *
                        Clamp(mAvgVelocityMagnitude, 0.0f, 1.0f) *
                        Clamp(1.0f - mAnchor->mWorldCollision, 0.0f, 1.0f) *
                        Clamp(1.0f - mAnchor->mObjectCollision, 0.0f, 1.0f);
    bVector3 fwd = carFwd;
    if (dlock > 0.0f) {
        // In reverse the part of the velocity along the nose is turned round, -5 becoming 5, and
        // the sideways part is kept. The camera then stays behind the car instead of swinging to
        // its front.
        const float along = bDot(&v, &carFwd);
        if (along < 0.0f)
            v = Sub(v, Scale(carFwd, 2.0f * along));
        fwd = Add(Scale(Unit(v), dlock), Scale(carFwd, 1.0f - dlock));
    }
    // In the air the heading levels out: half of its height is left after one second and none
    // after two.
    const float airborne = (WorldTimer - mTimeLastGrounded).GetSeconds();
    fwd.z *= Clamp(1.0f - 0.5f * airborne, 0.0f, 1.0f);
    // The steeper the nose, the more is taken away: a nose z of 0.5 keeps three quarters, a
    // vertical nose nothing.
    fwd.z *= 1.0f - carFwd.z * carFwd.z;
    // Also a percentage; 100 keeps the heading level at all times.
    fwd.z *= 1.0f - static_cast<float>(mCameraAttributes.HorizonLock()) * 0.01f;
    // The heading need not have unit length here; MakeSpace brings it to that when it builds its
    // rows.
    mForward->SetValDesired(&fwd);
    if (mSnapNext)
        mForward->Snap();
}

// Gives the space in which eye and look are set: rows forward, left and up, then the car's
// position. The outside views build it from the eased heading and world up, so the car's roll does
// not reach the picture.
void DrivingCameraMover::MakeSpace(bMatrix4 *carToWorld) {
    const bVector4 pos(mAnchor->mGeomPos.x, mAnchor->mGeomPos.y, mAnchor->mGeomPos.z, 1.0f);
    if (IsOutsidePOV() && mPovType != POV_OUTSIDE_PAUSE) {
        bVector3 f;
        mForward->GetVal(&f);
        // A curve not yet run has no direction: the car's own nose, level.
        if (Len(f) < 1e-6f)
            f = bVector3(mAnchor->mGeomRot.v0.x, mAnchor->mGeomRot.v0.y, 0.0f);
        if (Len(f) < 1e-6f)
            f = bVector3(1.0f, 0.0f, 0.0f);
        const bVector3 r0 = Unit(f);
        const bVector3 up(0.0f, 0.0f, 1.0f);
        bVector3 r1, r2;
        // The order of both products matters; swapping the factors would turn the row round and
        // mirror the view.
        bCross(&r1, &up, &r0);
        bCross(&r2, &r0, &r1);
        carToWorld->v0 = bVector4(r0.x, r0.y, r0.z, 0.0f);
        carToWorld->v1 = bVector4(r1.x, r1.y, r1.z, 0.0f);
        carToWorld->v2 = bVector4(r2.x, r2.y, r2.z, 0.0f);
        carToWorld->v3 = pos;
        return;
    }
    *carToWorld = mAnchor->mGeomRot;
    carToWorld->v3 = pos;
    // On its roof, side and up are both negated, a half turn about the nose. Negating only one
    // would give a mirrored space.
    if (mAnchor->mGeomRot.v2.z < 0.0f) {
        bVector4 &r1 = carToWorld->v1, &r2 = carToWorld->v2;
        r1 = bVector4(-r1.x, -r1.y, -r1.z, r1.w);
        r2 = bVector4(-r2.x, -r2.y, -r2.z, r2.w);
    }
}

void DrivingCameraMover::FovCubicInit() {
    mFov->mVal = static_cast<float>(pCamera->GetFieldOfView());
    // The curve's slope is per whole duration, so the camera's rate is multiplied by it. The cast
    // to a signed 16-bit value keeps a narrowing view negative: 65535 is read as -1.
    mFov->mDVal =
        static_cast<float>(static_cast<int16_t>(pCamera->GetVelocityFieldOfView())) * mFov->mDuration;
    if (mFov->mVal != mFov->mValDesired)
        mFov->mState = DC::Cubic1D::kRestart;
}

void DrivingCameraMover::EyeCubicInit(const bMatrix4 *worldToCar) {
    bVector3 p, d;
    bMulMatrix(&p, worldToCar, pCamera->GetPosition());
    mEye->SetVal(&p);
    // The car's own velocity is taken off, since the curve runs in a space that moves with the
    // car. A camera keeping pace with the car thus starts with no slope.
    const bVector3 rate = Sub(*pCamera->GetVelocityPosition(), mAnchor->mVelocity);
    // A rate is a direction, so it is only rotated; the point above also needs the translation.
    bRotateVector(&d, worldToCar, &rate);
    d = Scale(d, mEye->x.mDuration);
    mEye->SetDVal(&d);
}

void DrivingCameraMover::LookCubicInit(const bMatrix4 *worldToCar) {
    bVector3 p, d;
    bMulMatrix(&p, worldToCar, pCamera->GetTarget());
    mLook->SetVal(&p);
    const bVector3 rate = Sub(*pCamera->GetVelocityTarget(), mAnchor->mVelocity);
    bRotateVector(&d, worldToCar, &rate);
    // The x duration stands for all three axes, as SetDuration is given one value for the whole
    // curve.
    d = Scale(d, mLook->x.mDuration);
    mLook->SetDVal(&d);
}

void DrivingCameraMover::SetEyeLook(const bMatrix4 *worldToCar) {
    // Without a camera there is nothing to take over from, and the curves keep their starting
    // values.
    if (!pCamera)
        return;
    FovCubicInit();
    EyeCubicInit(worldToCar);
    LookCubicInit(worldToCar);
}

void DrivingCameraMover::TerrainVelocityNoise(bMatrix4 *world_to_camera,
                                              const Attrib::Gen::camera *attributes) {
    // A handle of the call's own: none outlives the vault it points into.
    const Attrib::Collection *rec = attributes->Vibration().GetCollection();
    const Attrib::Gen::cameravibration v(rec ? rec
                                             : DefaultCollection(Attrib::Gen::cameravibration::ClassKey()));
    if (!v.Enable())
        return;
    const float mph = mAnchor->mVelMag * kMetresPerSecondToMph;
    // No noise up to 5 mph and full noise from 6, so a parked car's view is still.
    float intensity = Clamp(mph - 5.0f, 0.0f, 1.0f);
    // At the start line the engine speed counts as well: for a standing car 1200 rpm gives 0, 1250
    // gives 0.5 and 1300 gives 1.
    if (mPovType == POV_OUTSIDE_STAGING)
        intensity = Clamp(intensity + mAnchor->mRPM * 0.01f - 12.0f, 0.0f, 1.0f);
    if (intensity > 0.0f) {
        using V = Attrib::Gen::cameravibration;
        float m = VibrationGraph(v, V::SpeedGraphMagnitude_Key(), mph);
        float f = VibrationGraph(v, V::SpeedGraphFrequency_Key(), mph);
        float tm = VibrationGraph(v, V::TerrainGraphMagnitude_Key(), mph);
        float tf = VibrationGraph(v, V::TerrainGraphFrequency_Key(), mph);
        const Attrib::Gen::simsurface surface(mAnchor->mSurface);
        // Both start at 0, so a surface without noise values adds no terrain noise.
        float ra = 0.0f, rs = 0.0f;
        surface.CAMERA_NOISE(0, ra);
        surface.CAMERA_NOISE(1, rs);
        if (mAnchor->mIsDragRace)
            m *= v.DragRaceScale();
        const bVector3 carFwd = Row3(mAnchor->mGeomRot.v0);
        // Forward acceleration from 0 to 20 becomes a weight from 0 to 1. At 10 the frequency goes
        // halfway to AccelerationFrequency, and half of AccelerationMagnitude is added.
        const float w = Clamp(bDot(&mAnchor->mAccel, &carFwd), 0.0f, 20.0f) * 0.05f;
        f += (v.AccelerationFrequency() - f) * w;
        m += v.AccelerationMagnitude() * w;
        if (mAnchor->mIsOverRev && v.OverRevMagnitude() > 0.0f) {
            m += v.OverRevMagnitude();
            f *= v.OverRevFrequency();
        }
        const float boost = Clamp(mAnchor->mDragBoost, 0.0f, 1.0f);
        if (boost > 0.0f && v.DragBoostMagnitude() > 0.0f) {
            m += boost * v.DragBoostMagnitude();
            f *= boost * v.DragBoostFrequency();
        }
        const int damage = std::clamp(mAnchor->mDamageLevel, 0, 2);
        if (damage > 0) {
            float dm = 0.0f;
            // The list has no entry for an undamaged car: level 1 reads entry 0 and level 2 reads
            // entry 1.
            v.DamageMagnitude(static_cast<unsigned int>(damage - 1), dm);
            m += dm * VibrationGraph(v, V::SpeedGraphMagnitude_Key(), mph);
        }
        // Nitrous replaces what has been gathered so far, and braking, coming after it, replaces
        // nitrous in turn. The terrain values are not touched by either.
        if (mAnchor->mIsNosEngaged) {
            m = v.NitrousMagnitude();
            f = v.NitrousFrequency();
        }
        if (mAnchor->mIsBrakeEngaged || mAnchor->mIsHandBrakeEngaged) {
            m = v.BrakeMagnitude();
            f = v.BrakeFrequency();
        }
        m *= v.Scale();
        tm *= ra * v.Scale();
        tf *= rs;
        auto scaled = [](const bVector4 &a, float s) { return bVector4(a.x * s, a.y * s, a.z * s, a.w * s); };
        auto scaled3 = [](const bVector3 &a, float s) { return bVector3(a.x * s, a.y * s, a.z * s); };
        pCamera->SetNoiseFrequency(0, scaled(CameraNoiseSpeedFrequency, f));
        pCamera->SetNoiseAmplitude(0, scaled(CameraNoiseSpeedAmplitude, m));
        pCamera->SetNoiseFrequency(1, scaled(CameraNoiseTerrainFrequency, tf));
        pCamera->SetNoiseAmplitude(1, scaled(CameraNoiseTerrainAmplitude, tm));
        const float bm = VibrationGraph(v, V::BuffetingGraphMagnitude_Key(), mph) * v.Scale();
        const float bf = VibrationGraph(v, V::BuffetingGraphFrequency_Key(), mph);
        pCamera->SetPosNoise(2, WaveData3{scaled3(CameraPosNoiseSpeedFrequency, bf),
                                          scaled3(CameraPosNoiseSpeedAmplitude, bm)});
        pCamera->SetRotNoise(2, WaveData3{scaled3(CameraRotNoiseSpeedFrequency, bf),
                                          scaled3(CameraRotNoiseSpeedAmplitude, bm)});
    }
    // Called even at intensity 0. The noise settings are then those of an earlier frame, and only
    // the intensity passed here is new.
    pCamera->ApplyNoise(world_to_camera, WorldTimer.GetSeconds(), intensity);
}

void DrivingCameraMover::Update(float dt) {
    if (!mAnchor)
        return;
    // While this runs, half a second after a start or reset, the averages, shake, noise and gap
    // steps are left out.
    if (mTimeIgnoreMatrixEffects > 0.0f)
        mTimeIgnoreMatrixEffects -= dt;
    if (mAnchor->mIsCameraFrozen) {
        mTimeCameraFrozen += dt;
        if (pCamera)
            pCamera->SetSimTimeMultiplier(0.14f);
        // Looking back ends with the freeze, and that one frame goes on to build the forward
        // picture. From then on an outside view returns here and holds it, while in-car views keep
        // updating.
        if (mLookBack)
            mLookBack = false;
        else if (IsOutsidePOV())
            return;
    }
    if (mAnchor->IsTouchingGround())
        mTimeLastGrounded = WorldTimer;
    const bool outside = IsOutsidePOV();
    float leftFlip = 1.0f, frontFlip = 1.0f;
    CameraAI::FlipCamera(ViewID, leftFlip, frontFlip);
    if (mTimeIgnoreMatrixEffects <= 0.0f)
        UpdateAverages();

    unsigned short fov = DegreesToAngle(CalculateReactions("Fov"));
    // Position is a distance behind the car, hence the minus; a frontFlip of -1 puts the eye in
    // front.
    bVector3 eye(-frontFlip * CalculateReactions("Position"), -leftFlip * mCameraAttributes.LatOffset(),
                 CalculateReactions("Height"));
    const float tp = frontFlip * AngleTan(DegreesToAngle(CalculateReactions("Pitch")));
    const float k = leftFlip * frontFlip * AngleTan(DegreesToAngle(mCameraAttributes.LatAngle()));
    // An outside view looks at a point level with the car's centre along x: an eye at x -6 and z 2
    // with a pitch tangent of 0.1 looks at z 1.4. An in-car view looks at a point 1 ahead of the
    // eye.
    bVector3 look = outside ? bVector3(0.0f, eye.y - k * eye.x, eye.z + tp * eye.x)
                            : bVector3(eye.x + 1.0f, eye.y - k, eye.z - tp);
    // Dividing by 45 makes y equal to z at a Tilt of 45, which is a lean of exactly 45 degrees.
    bVector3 up(0.0f, leftFlip * CalculateReactions("Tilt") / 45.0f, 1.0f);
    const float eyeDuration = mCameraAttributes.PositionDuration();
    const float lookDuration = mCameraAttributes.PitchDuration();
    const float upDuration = mCameraAttributes.TiltDuration();
    const float fovDuration = mCameraAttributes.FovDuration();
    const float forwardDuration = CalculateSpeedReaction("DirectionDuration");

    // The behaviours can only lengthen the smoothing together: the damper is added to the
    // durations of all five curves below.
    float damper = 0.0f;
    for (DCBehavior *b : mBehaviors)
        b->Update(dt, outside, mLookBack, &mCameraAttributes, mAnchor, &mAvgAccel->Average, &fov, &up, &eye,
                  &look, &damper);

    mFov->mDuration = fovDuration + damper;
    mEye->SetDuration(eyeDuration + damper);
    mLook->SetDuration(lookDuration + damper);
    mUp->SetDuration(upDuration + damper);
    mForward->SetDuration(forwardDuration + damper);

    mFov->SetValDesired(static_cast<float>(fov));
    // The behaviours may have stretched up, so it gets unit length before it becomes a target.
    up = Unit(up);
    mUp->SetValDesired(&up);
    mEye->SetValDesired(&eye);
    mLook->SetValDesired(&look);
    SetForward();
    // The targets have to be set before this, because Snap jumps to whatever target a curve holds.
    if (mSnapNext) {
        mFov->Snap();
        mUp->Snap();
        mEye->Snap();
        mLook->Snap();
        mForward->Snap();
        FlushAccumulationBuffer();
    }
    mFov->Update(dt);
    mUp->Update(dt);
    mEye->Update(dt);
    mLook->Update(dt);
    mForward->Update(dt);

    // Looking back mirrors the eased values rather than the targets, so the view turns in one
    // frame: an eye at (-6, 0, 2) shows from (6, 0, 2).
    const float sign = mLookBack ? -1.0f : 1.0f;
    bVector3 upVal, eyeVal, lookVal;
    mUp->GetVal(&upVal);
    mEye->GetVal(&eyeVal);
    mLook->GetVal(&lookVal);
    eyeVal = bVector3(sign * eyeVal.x, sign * eyeVal.y, eyeVal.z);
    lookVal = bVector3(sign * lookVal.x, sign * lookVal.y, lookVal.z);

    bMatrix4 carToWorld;
    // Built after the heading curve has moved on, so eye and look are placed with this frame's
    // heading.
    MakeSpace(&carToWorld);
    bVector3 upWorld;
    if (outside) {
        // Three separately eased axes do not keep unit length between them, so it is restored
        // here.
        const bVector3 u = Unit(upVal);
        bRotateVector(&upWorld, &carToWorld, &u);
    } else {
        // The space's own up row: negated for a car on its roof, so that
        // the in-car picture stays upright.
        upWorld = Row3(carToWorld.v2);
    }
    bVector3 eyeWorld, lookWorld;
    bMulMatrix(&eyeWorld, &carToWorld, &eyeVal);
    bMulMatrix(&lookWorld, &carToWorld, &lookVal);
    bMatrix4 worldToCamera;
    eCreateLookAtMatrix(&worldToCamera, eyeWorld, lookWorld, upWorld);

    if (!pCamera)
        return;
    // The gap steps come last and so work on the matrix with shake and noise already in it. A
    // paused game skips them all.
    if (mTimeIgnoreMatrixEffects <= 0.0f && !TheGameFlowManager.IsPaused()) {
        if (Tweak_CameraShakeEnable)
            ApplyCameraShake(ViewID, &worldToCamera);
        TerrainVelocityNoise(&worldToCamera, &mCameraAttributes);
        if (Tweak_DoMinGap && outside) {
            MinGapTopology(&worldToCamera, &mAnchor->mGeomPos);
            MinGapCars(&worldToCamera, &mAnchor->mGeomPos, &mAvgVelocity->Average);
        }
    }
    // A picture built from a broken input is not shown: the camera keeps
    // the last good one and the curves start again from their targets.
    if (!Finite(worldToCamera) || !std::isfinite(mFov->mVal)) {
        Recover();
        return;
    }
    if (!Camera::StopUpdating)
        pCamera->SetFieldOfView(static_cast<bAngle>(bFloatToInt(mFov->mVal) & 0xFFFF));
    pCamera->SetCameraMatrix(worldToCamera, dt);
    // Cleared only once the camera has taken the picture; any earlier return leaves a pending snap
    // for the next frame.
    mSnapNext = false;
}

// The averages are replaced as well as the curves, since a value that is not a number would live
// on in them. The next update then snaps to fresh targets.
void DrivingCameraMover::Recover() {
    *mFov = DC::Cubic1D{};
    *mForward = *mUp = *mEye = *mLook = DC::Cubic3D{};
    delete mAvgAccel;
    delete mAvgVelocity;
    mAvgAccel = new tAverage<bVector3>(15);
    mAvgVelocity = new tAverage<bVector3>(5);
    mAvgVelocityMagnitude = 0.0f;
    mTimeIgnoreMatrixEffects = kIgnoreMatrixEffectsSeconds;
    mSnapNext = true;
}

void DrivingCameraMover::ResetState() {
    if (pCamera) {
        pCamera->SetSimTimeMultiplier(1.0f);
        if (!Camera::StopUpdating) {
            pCamera->SetFocalDistance(0.0f);
            pCamera->SetDepthOfField(0.0f);
        }
    }
    // The curves jump to the targets they already hold; new ones come with the next update.
    mFov->Snap();
    mForward->Snap();
    mUp->Snap();
    mEye->Snap();
    mLook->Snap();
    FlushAccumulationBuffer();
    if (pCamera) {
        pCamera->SetLastDisparateTime(RealTimeFrames);
        // Drops the rates from before the cut, which the cubic inits would otherwise take as
        // starting slopes.
        pCamera->ClearVelocity();
    }
    mTimeIgnoreMatrixEffects = kIgnoreMatrixEffectsSeconds;
    mTimeCameraFrozen = 0.0f;
    // Running eases, latches and jolts belong to the old situation and must not play on after the
    // reset.
    for (DCBehavior *b : mBehaviors)
        b->Reset();
}
