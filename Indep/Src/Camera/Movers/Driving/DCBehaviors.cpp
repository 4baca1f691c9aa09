/*
 * Computes the per-frame nudges that make the driving camera react to nitrous, braking, gear
 * changes, drift races, other cars, bends and impacts. An update reads the car's state from the
 * anchor and its tuning from an attribute handle, then changes the camera-space targets it was
 * handed, so the behaviours build on each other's results in the order they run. Camera space has
 * x along the car, y to its left and z up, which puts an eye behind the car at negative x. Timers
 * and latches live in the behaviour objects, while the tuning handles are shared by the whole
 * file.
 */
#include "Camera/Movers/Driving/DCBehaviors.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Camera/Camera.hpp"
#include "Camera/CameraAI.hpp"
#include "Camera/CameraVector.hpp"
#include "Generated/AttribSys/camera.hpp"
#include "Generated/AttribSys/camerabraking.hpp"
#include "Generated/AttribSys/cameracorner.hpp"
#include "Generated/AttribSys/cameradodge.hpp"
#include "Generated/AttribSys/cameradriftrace.hpp"
#include "Generated/AttribSys/cameragearchange.hpp"
#include "Generated/AttribSys/cameraimpact.hpp"
#include "Generated/AttribSys/cameranos.hpp"
#include "Interfaces/Simables/IBody.hpp"
#include "Math/Table.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bMath.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"
#include "World/WorldConnFrame.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using CameraVector::Len;
using CameraVector::Sub;
using CameraVector::Unit;

namespace {

// An exact compare, meant for the results of Unit: a vector without length comes back as zero, and
// callers then drop the direction.
bool IsZero(const bVector3 &v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// The behaviours' tuning speeds are in mph.
constexpr float kMphToMs = 0.44703f;
constexpr float kDegToRad = 3.14159265f / 180.0f;
// 65536 units make a full turn, so this is 65536 / (2 * pi): a quarter turn of 1.5708 radians
// becomes 16384.
constexpr float kRadiansToAngle = 10430.378f;

// A value that is not a number fails both tests and comes out as 0.
float Clamp01(float x) {
    return x > 1.0f ? 1.0f : (x > 0.0f ? x : 0.0f);
}

// (x - lo) / span clamped to [0, 1]; a span that is empty, reversed or not a
// number gives 0 (the lower end), so no division by it can run away.
float SpanFraction(float x, float lo, float span) {
    if (!(span > 0.0f))
        return 0.0f;
    // With lo 10 and span 20, an x of 25 gives 0.75, 5 gives 0 and 40 gives 1.
    const float t = (x - lo) / span;
    return t == t ? Clamp01(t) : 0.0f;
}

UMath::Vector3 ToUMath(const bVector3 &v) {
    return UMath::Vector3(v.x, v.y, v.z);
}

bVector3 ToB(const UMath::Vector3 &v) {
    return bVector3(v.x, v.y, v.z);
}

void ReleaseAtExit() {
    DCBehaviorReleaseAttributes();
}

// One handle per tuning class, shared by every mover; made on first use on
// the class's "default" collection (the zero default data when there is none).
template <class T> class SharedTuning {
public:
    // Returns the handle as it stands, without re-pointing it. Drift, dodge and corner tuning are
    // read only through here, so they stay on the "default" collection.
    T &Default() {
        if (!mHandle) {
            // One flag per tuning class. It outlives Release, so a handle made again later does
            // not register the exit call a second time.
            static bool registered = false;
            if (!registered) {
                registered = true;
                std::atexit(ReleaseAtExit);
            }
            mHandle = new T(Attrib::FindCollection(T::ClassKey(), Attrib::StringToKey("default")));
        }
        return *mHandle;
    }
    // Re-pointed at a camera record's reference; a missing one, or one to a
    // collection of another class, gives the default data.
    T &Pointed(const Attrib::RefSpec &ref) {
        // The handle is shared, so the next Pointed call for the same class moves it for everyone.
        // Use the result within the running update and do not store it.
        T &h = Default();
        h.Change(ref.GetClassKey() == T::ClassKey() ? ref.GetCollection() : nullptr);
        return h;
    }
    void Release() {
        delete mHandle;
        // Without this the next Default would hand out a deleted handle, and the exit call,
        // registered once per tuning class, would delete it again.
        mHandle = nullptr;
    }

private:
    T *mHandle = nullptr;
};

// These start as null pointers and look nothing up until an update asks, so they do not depend on
// attribute data being loaded at static initialisation.
SharedTuning<Attrib::Gen::cameranos> gNos;
SharedTuning<Attrib::Gen::camerabraking> gBraking;
SharedTuning<Attrib::Gen::cameragearchange> gGearChange;
SharedTuning<Attrib::Gen::cameradriftrace> gDrift;
SharedTuning<Attrib::Gen::cameradodge> gDodge;
SharedTuning<Attrib::Gen::cameracorner> gCorner;
SharedTuning<Attrib::Gen::cameraimpact> gImpact;

} // namespace

// A new tuning handle needs its line here too, or it would go on pointing into a vault that has
// been dropped.
void DCBehaviorReleaseAttributes() {
    gNos.Release();
    gBraking.Release();
    gGearChange.Release();
    gDrift.Release();
    gDodge.Release();
    gCorner.Release();
    gImpact.Release();
}

// Nitrous ---------------------------------------------------------------------

DCNos::DCNos() : mTimer(0.0f), mWasEngaged(false) {}

void DCNos::Reset() {
    mTimer = 0.0f;
    mWasEngaged = false;
}

// The timer is loaded when nitrous switches on or off and counts down from there. The blend b is
// worked out from the time left, so no separate blend has to be stored.
void DCNos::Update(float dt, bool, bool, const Attrib::Gen::camera *attributes, const CameraAnchor *anchor,
                   const bVector3 *, unsigned short *fov, bVector3 *, bVector3 *eye, bVector3 *, float *) {
    if (!attributes || !anchor)
        return;
    const Attrib::Gen::cameranos &t = gNos.Pointed(attributes->Nos());
    if (!t.Enable())
        return;
    // Falling below the speed threshold counts as letting go, even with nitrous still on, and
    // starts the ease out.
    const bool engaged = anchor->mIsNosEngaged && anchor->mVelMag > t.SpeedThreshold() * kMphToMs;
    if (engaged) {
        // Only the frame of the change loads the timer; loading it while engaged would hold the
        // ease at its start.
        if (!mWasEngaged)
            mTimer = t.TimeIn();
        mWasEngaged = true;
    } else {
        if (mWasEngaged)
            mTimer = t.TimeOut();
        mWasEngaged = false;
    }
    float b;
    if (mTimer > 0.0f) {
        // A record changed under a running ease may have no time left to
        // ease over: the ease is then over.
        const float span = engaged ? t.TimeIn() : t.TimeOut();
        // With TimeIn 0.5 and 0.2 left, b is 1 - 0.4 = 0.6 on the way in; on the way out the same
        // numbers give 0.4.
        if (span > 0.0f)
            b = Clamp01(engaged ? 1.0f - mTimer / span : mTimer / span);
        else
            b = engaged ? 1.0f : 0.0f;
        // Counted down after b is read, so the first frame easing in has b at 0 and the first
        // easing out has it at 1.
        mTimer -= dt;
    } else {
        b = engaged ? 1.0f : 0.0f;
    }
    if (b > 0.0f) {
        // Subtracting moves an eye behind the car further back. The widening is in degrees: half
        // of 10 degrees is 327680 / 360 = 910 angle units.
        eye->x -= b * t.PullBack();
        *fov = static_cast<unsigned short>(*fov + bFloatToInt(b * t.FovWidening() * 65536.0f) / 360);
    }
}

// Braking ---------------------------------------------------------------------

DCBraking::DCBraking() : mCamBrakeOn(false) {}

void DCBraking::Reset() {
    mCamBrakeOn = false;
}

// A latch with a strict start and a loose end. Looking back, drifting or dropping under the speed
// threshold prevents a start but does not end a dip already running.
void DCBraking::Update(float, bool, bool lookback, const Attrib::Gen::camera *attributes,
                       const CameraAnchor *anchor, const bVector3 *accel, unsigned short *, bVector3 *,
                       bVector3 *eye, bVector3 *look, float *) {
    if (!attributes || !anchor)
        return;
    const Attrib::Gen::camerabraking &t = gBraking.Pointed(attributes->Braking());
    if (!t.Enable())
        return;
    // The acceleration threshold is in hundredths: at 50, accel x has to be below -0.5.
    if (!lookback && anchor->mIsBrakeEngaged && anchor->mWorldCollision < 0.01f && anchor->mDrift < 0.2f &&
        anchor->mVelMag > t.SpeedThreshold() * kMphToMs && accel->x + t.AccelThreshold() * 0.01f < 0.0f)
        mCamBrakeOn = true;
    if (!mCamBrakeOn)
        return;
    // The full offset is applied in one step; the easing comes from the mover's eye and look
    // curves.
    eye->z += t.EyeUp();
    look->z -= t.LookDown();
    // Tested after the offsets, so the frame that ends the dip still has them and the next one
    // does not.
    if (!anchor->mIsBrakeEngaged || anchor->mVelMag <= 0.1f || anchor->mWorldCollision >= 0.01f)
        mCamBrakeOn = false;
}

// Gear change -----------------------------------------------------------------

DCGearChange::DCGearChange() : mTimeLastGearChange(0.0f) {}

void DCGearChange::Reset() {
    mTimeLastGearChange = 0.0f;
}

// The timer is loaded with the length of the position curve and runs down to 0, which ends the
// move.
void DCGearChange::Update(float dt, bool, bool, const Attrib::Gen::camera *attributes,
                          const CameraAnchor *anchor, const bVector3 *, unsigned short *, bVector3 *,
                          bVector3 *eye, bVector3 *, float *) {
    if (!attributes || !anchor)
        return;
    const Attrib::Gen::cameragearchange &t = gGearChange.Pointed(attributes->GearChange());
    if (!t.Enable())
        return;
    const Curve &move = t.PositionMove();
    const float maxTime = move.xMax;
    if (mTimeLastGearChange > 0.0f)
        mTimeLastGearChange -= dt;
    // Cleared before it is read below, so the eye never makes this move while the brake is held.
    if (anchor->mIsBrakeEngaged)
        mTimeLastGearChange = 0.0f;
    if (mTimeLastGearChange > 0.0f) {
        // Length minus time left is the time since the change, so the curve is read from its start
        // forward.
        float m = move.GetValue(maxTime - mTimeLastGearChange);
        const float attenuation = t.SpeedAttenuation();
        // With SpeedAttenuation at 100 mph, a car doing 50 gets half the move and one at 100 or
        // more gets none. Zero or less switches the attenuation off.
        if (attenuation > 0.0f)
            m *= 1.0f - Clamp01(anchor->mVelMag / (attenuation * kMphToMs));
        eye->x += m;
    } else if (anchor->mVelMag > 10.0f && anchor->mIsGearChanging) {
        // The move begins on the next update. A gear change during a running move does not reach
        // this branch and so does not restart it.
        mTimeLastGearChange = maxTime;
    }
}

// Drift races -----------------------------------------------------------------

void DCDrift::Update(float, bool outside, bool, const Attrib::Gen::camera *attributes,
                     const CameraAnchor *anchor, const bVector3 *, unsigned short *, bVector3 *,
                     bVector3 *eye, bVector3 *look, float *) {
    if (!attributes || !anchor || !outside || !anchor->mIsDriftRace)
        return;
    const Attrib::Gen::cameradriftrace &t = gDrift.Default();
    if (!t.Enable())
        return;
    // Lists too short for the index read 0.
    const unsigned int i = anchor->mIsCanyonDriftRace ? 1 : 0;
    const float speedToStart = t.SpeedToStartBlending(i) * kMphToMs;
    const float speedToFull = t.SpeedToFullBlending(i) * kMphToMs;

    // The navigator is local: each update places it at the car and then runs it forward, so
    // nothing carries over between frames.
    WRoadNav nav;
    nav.SetNavType(WRoadNav::kTypeDirection);
    nav.SetPathType(WRoadNav::kPathPlayer);
    nav.SetLaneType(WRoadNav::kLaneAny);
    nav.SetRaceFilter(WRoadNetwork::IsRaceFilterValid());
    nav.InitAtPoint(WorldConn::ToSimulation(anchor->mGeomPos),
                    WorldConn::ToSimulation(*anchor->GetForwardVector()), false, 0.0f);
    // Leaving here changes no target at all, so without a road the height offset is dropped as
    // well.
    if (!nav.IsValid())
        return;
    nav.IncNavPosition(std::max(anchor->mVelMag * t.NavTimeAhead(i), t.MaxDistanceAhead(i)),
                       UMath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, false);
    if (!nav.IsValid())
        return;

    // The two dot products turn the world offset into camera axes, forward to x and left to y.
    // Height is left out, so the swing is level.
    const bVector3 rel = Sub(WorldConn::ToPresentation(nav.GetPosition()), anchor->mGeomPos);
    const bVector3 d =
        Unit(bVector3(bDot(&rel, anchor->GetForwardVector()), bDot(&rel, anchor->GetLeftVector()), 0.0f));
    // A road point straight above or below the car gives no direction to
    // swing toward; the height offset still holds.
    if (!IsZero(d)) {
        // No swing at or below the start speed and full swing from the full speed on; equal speeds
        // give 0.
        const float blend = SpanFraction(anchor->mVelMag, speedToStart, speedToFull - speedToStart);
        const float component = t.BlendComponent(i);
        // BlendComponent sets how much of the weight depends on the drift. With CameraBlend 0.5,
        // full speed blend, component 0.4 and drift state 0.5, w is 0.5 * (0.6 + 0.2) = 0.4.
        const float w = t.CameraBlend(i) * blend * ((1.0f - component) + component * anchor->mDriftState);
        // dist must be taken before eye x is overwritten. Look goes toward dist * d and eye toward
        // the opposite point. With eye (-6, 0), look (0, 0), d (0.8, 0.6) and w 0.5, look becomes
        // (2.4, 1.8) and eye (-5.4, -1.8).
        const double wd = w, dist = -static_cast<double>(eye->x);
        look->x = static_cast<float>((1.0 - wd) * look->x + wd * dist * d.x);
        look->y = static_cast<float>((1.0 - wd) * look->y + wd * dist * d.y);
        eye->x = static_cast<float>((1.0 - wd) * eye->x - wd * dist * d.x);
        eye->y = static_cast<float>((1.0 - wd) * eye->y - wd * dist * d.y);
    }
    if (!attributes->IsDrift())
        eye->z += t.HeightOffset();
}

// Vertigo ---------------------------------------------------------------------

DCVertigo::DCVertigo() : mPreviousDistanceToEdge(0.0f), mVertigoBlend(0.0f) {}

void DCVertigo::Reset() {
    mPreviousDistanceToEdge = 0.0f;
    mVertigoBlend = 0.0f;
}

// Cars close ahead ------------------------------------------------------------

void DCDodgeCars::Update(float, bool, bool, const Attrib::Gen::camera *attributes, const CameraAnchor *anchor,
                         const bVector3 *, unsigned short *, bVector3 *up, bVector3 *, bVector3 *, float *) {
    if (!attributes || !anchor)
        return;
    const Attrib::Gen::cameradodge &t = gDodge.Default();
    if (!t.Enable() || !(anchor->mVelMag > 5.0f))
        return;
    const CameraAI::AvoidableList *list = CameraAI::TheAvoidables;
    if (!list)
        return;
    const bVector3 carVelocity = anchor->mVelocity;
    const bVector3 carDir = Unit(carVelocity);
    // Without a direction of travel there is no "ahead" to test the cars against.
    if (IsZero(carDir))
        return;
    const float gapMin = t.CarsGapMin(), gapMax = t.CarsGapMax(), full = t.CarsGapFullEffect();
    const float diffMin = t.CarsVelDiffMin() * kMphToMs;
    const float diffSpan = (t.CarsVelDiffMax() - t.CarsVelDiffMin()) * kMphToMs;
    // Count is held to the size of the array, so the loop cannot read past Bodies.
    const int count = std::min(list->Count, CameraAI::AvoidableList::kMax);
    for (int i = 0; i < count; ++i) {
        const IBody *body = list->Bodies[i];
        if (!body)
            continue;
        UMath::Matrix4 m;
        body->GetTransform(m);
        const bVector3 d =
            Sub(WorldConn::ToPresentation(UMath::Vector3(m.v3.x, m.v3.y, m.v3.z)), anchor->mGeomPos);
        const float d2 = bDot(&d, &d);
        // Squares are compared to spare a root. The strict lower test also keeps d2 above 0 for
        // the division below, even with CarsGapMin at 0.
        if (!(gapMin * gapMin < d2 && d2 < gapMax * gapMax))
            continue;
        const bVector3 unitD = Unit(d);
        // 0.5 is the cosine of 60 degrees: only cars within 60 degrees of the direction of travel
        // count.
        if (!(bDot(&unitD, &carDir) > 0.5f))
            continue;
        // Full strength up to CarsGapFullEffect, then falling with the square of the distance:
        // with 10 there and a car 20 away it is 100 / 400 = 0.25.
        const float gap = Clamp01(full * full / d2);
        UMath::Vector3 simVelocity;
        body->GetLinearVelocity(simVelocity);
        const bVector3 v = WorldConn::ToPresentation(simVelocity);
        const bVector3 diff = Sub(carVelocity, v);
        const float vel = SpanFraction(Len(diff), diffMin, diffSpan);
        // A body at rest (a zero unit vector) moves neither toward nor with the car.
        const bVector3 unitV = Unit(v);
        const float dotFactor = bDot(&carDir, &unitV);
        // Only oncoming cars add the second part. With gap 0.25, vel 0.6 and a car coming head on,
        // k is 0.25 * (0.6 + 1) = 0.4.
        const float k = gap * (vel + std::max(-dotFactor, 0.0f));
        // The leans of several cars add up here; the mover brings up back to unit length after the
        // behaviours have run.
        up->x += unitD.x * k;
        up->y += unitD.y * k;
        up->z += unitD.z * k;
    }
}

// Looking into the bend -------------------------------------------------------

DCLookAhead::DCLookAhead() : mAngle(0.0f), mPrevCarPosition(0.0f, 0.0f, 0.0f) {}

void DCLookAhead::Reset() {
    mAngle = 0.0f;
    // The navigator itself is kept. Unless the car is within 20 units of the origin, the next
    // update sees a jump from here and places it afresh.
    mPrevCarPosition = bVector3(0.0f, 0.0f, 0.0f);
}

void DCLookAhead::ResetNav(const UMath::Vector3 &Position, const UMath::Vector3 &Direction) {
    mLookatNav.SetLaneType(WRoadNav::kLaneRacing);
    mLookatNav.SetNavType(WRoadNav::kTypeDirection);
    mLookatNav.SetPathType(WRoadNav::kPathPlayer);
    mLookatNav.SetCookieTrail(false);
    mLookatNav.SetRaceFilter(WRoadNetwork::IsRaceFilterValid());
    mLookatNav.SetTrafficFilter(false);
    mLookatNav.SetDecisionFilter(true);
    // The navigator works in simulation axes, so both vectors are converted on the way in; the two
    // getters below convert back.
    mLookatNav.InitAtPoint(WorldConn::ToSimulation(ToB(Position)), WorldConn::ToSimulation(ToB(Direction)),
                           true, 1.0f);
    mLookatNav.CancelPathFinding();
}

void DCLookAhead::GetNavPosition(bVector3 *position) {
    *position = WorldConn::ToPresentation(mLookatNav.GetPosition());
}

void DCLookAhead::GetNavDirection(bVector3 *direction) {
    *direction = WorldConn::ToPresentation(mLookatNav.GetForwardVector());
}

namespace {

// The look-ahead distance over speed: four distances spread evenly over the
// speed range (a list shorter than four reads 0 for the rest).
float LookAheadDistance(const Attrib::Gen::cameracorner &t, float speed) {
    float distances[4];
    for (unsigned int k = 0; k < 4; ++k)
        distances[k] = t.NavDistTable(k);
    const tTable<float> table(distances, 4, t.NavDistSpeedMin(), t.NavDistSpeedMax());
    // Stays 0 if the table gives no value, and the navigator is then not moved ahead.
    float out = 0.0f;
    table.GetValue(out, speed);
    return out;
}

float Distance(const bVector3 &a, const bVector3 &b) {
    return Len(Sub(a, b));
}

} // namespace

void DCLookAhead::Update(float dt, bool, bool, const Attrib::Gen::camera *attributes,
                         const CameraAnchor *anchor, const bVector3 *, unsigned short *, bVector3 *,
                         bVector3 *, bVector3 *look, float *) {
    // While look-ahead is off the stored position grows old. Once it is back on, a car over 20
    // units from there has the navigator placed afresh.
    if (!attributes || !anchor || !attributes->LookAhead())
        return;
    const Attrib::Gen::cameracorner &t = gCorner.Default();
    const bVector3 position = anchor->mGeomPos;
    const bVector3 direction = *anchor->GetForwardVector();
    const float carMoved = Distance(mPrevCarPosition, position);
    mPrevCarPosition = position;
    const float speed = Len(anchor->mVelocity);

    const float lookAheadDistance = LookAheadDistance(t, speed);
    bVector3 navPosition;
    GetNavPosition(&navPosition);
    float distanceToNav = Distance(navPosition, position);
    // Placed again when it is invalid, when the car has jumped over 20 units in one update, or
    // when the road point is over 50 units beyond the wanted distance. The 0.1 keeps a parked car
    // from doing the last of these every frame.
    if (!mLookatNav.IsValid() || (distanceToNav > lookAheadDistance + 50.0f && carMoved > 0.1f) ||
        carMoved > 20.0f) {
        ResetNav(ToUMath(position), ToUMath(direction));
        GetNavPosition(&navPosition);
        distanceToNav = Distance(navPosition, position);
    }
    // The point is only ever pushed forward, by what is missing: wanting 40 with 37 there moves it
    // 3. If it is already far enough it waits for the car to come closer.
    if (distanceToNav < lookAheadDistance && !mLookatNav.HitDeadEnd()) {
        mLookatNav.IncNavPosition(lookAheadDistance - distanceToNav, WorldConn::ToSimulation(direction),
                                  lookAheadDistance, false);
        GetNavPosition(&navPosition);
    }

    const bVector3 carToNav = Unit(bVector3(navPosition.x - position.x, navPosition.y - position.y, 0.0f));
    const bVector3 carDir = Unit(bVector3(direction.x, direction.y, 0.0f));
    // Without a horizontal heading (car pointing straight up or down, the
    // road point under the car) there is no bend to look into.
    const bool headed = !IsZero(carToNav) && !IsZero(carDir);
    float desiredAngle = 0.0f;
    if (headed) {
        // The sign tells the side: negative when the road point lies to the left of the nose,
        // positive to the right.
        const float forwardCrossZ = carToNav.x * carDir.y - carToNav.y * carDir.x;
        // Rounding can take the dot product of two unit vectors just past 1, where acos has no
        // value; hence the clamp.
        float absAngle = std::acos(std::clamp(bDot(&carToNav, &carDir), -1.0f, 1.0f));
        bVector3 navDir;
        GetNavDirection(&navDir);
        const float wrongWay = bDot(&navDir, &carDir);
        // Against the direction of the road the angle fades out: a dot of -0.25 leaves three
        // quarters of it and -1 leaves nothing.
        if (wrongWay < 0.0f)
            absAngle *= wrongWay + 1.0f;
        const float inMin = t.InputAngleMin() * kDegToRad, inMax = t.InputAngleMax() * kDegToRad;
        float angleFactor = SpanFraction(absAngle, inMin, inMax - inMin);
        if (forwardCrossZ < 0.0f)
            angleFactor = -angleFactor;
        const float speedFactor = SpanFraction(speed, t.SpeedMin(), t.SpeedMax() - t.SpeedMin());
        // Half the input angle range at full speed with AngleMax 30 asks for 15 degrees.
        desiredAngle = angleFactor * speedFactor * t.AngleMax() * kDegToRad;
    }
    const float limit = t.AngleDeltaMax() * kDegToRad;
    // The angle closes on the desired one in proportion to the gap. The 30 makes AngleP the share
    // closed in a step of 1/30 second: 0.1 closes a tenth. The limit holds the rate to
    // AngleDeltaMax degrees per second.
    float angleDelta = (desiredAngle - mAngle) * t.AngleP() * 30.0f;
    angleDelta = std::min(std::max(angleDelta, -limit), limit);
    // A delta that is not a number would stay in the angle for good.
    if (angleDelta == angleDelta)
        mAngle += angleDelta * dt;
    const bAngle a = static_cast<bAngle>(bFloatToInt(mAngle * kRadiansToAngle));
    // Adds a unit vector turned by the angle, so even on a straight road the look point moves 1
    // ahead. Taking the sine from y turns a negative angle to the left, matching the sign chosen
    // above.
    look->x += bCos(a);
    look->y -= bSin(a);
}

// Impacts ---------------------------------------------------------------------

DCImpact::DCImpact()
    : mCameraImpact(0.0f, 0.0f), mCameraImpactTimer(0.0f, 0.0f), mDamperTimer(0.0f), mWasImpact(false) {}

void DCImpact::Reset() {
    mCameraImpact = bVector2(0.0f, 0.0f);
    mCameraImpactTimer = bVector2(0.0f, 0.0f);
    mDamperTimer = 0.0f;
    mWasImpact = false;
}

// Strength and time left are kept apart for the horizontal and the vertical jolt; a jolt lasts as
// long as its curve.
void DCImpact::Update(float dt, bool, bool, const Attrib::Gen::camera *attributes, const CameraAnchor *anchor,
                      const bVector3 *, unsigned short *, bVector3 *, bVector3 *eye, bVector3 *,
                      float *damper) {
    if (!attributes || !anchor)
        return;
    const Attrib::Gen::cameraimpact &t = gImpact.Pointed(attributes->Impact());
    if (!t.Enable())
        return;
    const Curve &positionMove = t.PositionMove();
    const Curve &heightMove = t.HeightMove();
    // The larger of the two axes counts, not their combined length, and 30 or more is full
    // strength.
    const float accelH = Clamp01(std::max(std::fabs(anchor->mAccel.x), std::fabs(anchor->mAccel.y)) / 30.0f);
    const float accelV = Clamp01(-anchor->mAccel.z / 30.0f);
    const bool fast = anchor->mVelMag > t.SpeedThreshold() * kMphToMs;
    const float threshold = t.AccelThreshold();

    // A hit takes over only if it is stronger than the jolt still running: at 0.6 a hit of 0.5
    // changes nothing, while one of 0.8 starts the curve again.
    if (threshold <= accelH && fast && (anchor->mWorldCollision > 0.0f || anchor->mObjectCollision > 0.0f) &&
        accelH > mCameraImpact.x) {
        mCameraImpact.x = accelH;
        mCameraImpactTimer.x = positionMove.xMax;
    }
    if (threshold <= accelV && fast && anchor->mGroundCollision > 0.0f && accelV > mCameraImpact.y) {
        mCameraImpact.y = accelV;
        mCameraImpactTimer.y = heightMove.xMax;
    }

    // One axis of the jolt: its curve read over the time since the hit.
    auto jolt = [&](float &impact, float &timer, const Curve &curve, float &target) {
        if (impact > 0.0f && timer > 0.0f) {
            mWasImpact = true;
            target += curve.GetValue(curve.xMax - timer) * impact;
        } else if (mWasImpact) {
            mDamperTimer = 0.5f;
            mWasImpact = false;
        }
        // Counted down after the read, so a new jolt starts at the beginning of its curve.
        if (timer > 0.0f)
            timer -= dt;
        // The strength has to end with the timer, or it would go on blocking later, weaker hits.
        if (timer <= 0.0f)
            impact = 0.0f;
    };
    jolt(mCameraImpact.x, mCameraImpactTimer.x, positionMove, eye->x);
    jolt(mCameraImpact.y, mCameraImpactTimer.y, heightMove, eye->z);

    // The extra smoothing starts at 0.25 seconds and fades to 0 over half a second; a longer
    // damper that is already set is kept.
    if (mDamperTimer > 0.0f) {
        *damper = std::max(*damper, mDamperTimer * 0.5f);
        mDamperTimer -= dt;
    }
}
