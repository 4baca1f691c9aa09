/*
 * Guides the player's car along a road path to a target and draws a floating arrow that points the
 * way. Engage plans the path from the car; after that a world-update task calls Update, which puts
 * the navigator back at the car, moves it a look-ahead distance along the path, and deals with
 * arrival and with leaving the path. Render reads the position, direction and deviation left by
 * Update or Engage and turns the arrow towards them. The shared state gates both: at GPS_DOWN
 * neither does anything. The free functions at the end reach the instance through Gps::Get() and
 * do nothing harmful when it is null.
 */
#include "AI/GPS.hpp"

#include <cmath>
#include <new>

#include "Animation/NIS.hpp"
#include "Camera/Camera.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALPauseStates.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eView.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"
#include "World/WorldConnFrame.hpp"
#include "generated/Events/EGPSFinished.hpp"
#include "generated/Events/EGPSLost.hpp"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
const UMath::Vector3 kZero(0.0f, 0.0f, 0.0f);

// The first player's car and its body; false without either.
bool PlayerBody(IVehicle *&vehicle, IRigidBody *&body) {
    // Both outputs are written even on failure and either may be null, so callers may dereference
    // them only after a true result.
    vehicle = IVehicle::First(VEHICLE_PLAYERS);
    ISimable *simable = vehicle ? vehicle->GetSimable() : nullptr;
    body = simable ? simable->GetRigidBody() : nullptr;
    return vehicle && body;
}

float Length(const UMath::Vector3 &v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

UMath::Vector3 Unit(const UMath::Vector3 &v) {
    const float l = Length(v);
    return l > 0.0f ? UMath::Vector3(v.x / l, v.y / l, v.z / l) : kZero;
}

// Brings an angle into -pi..pi by whole turns, for example 4.0 becomes -2.283. Render passes
// differences of two angles already in that range, so one step is enough there.
float Wrap(float a) {
    while (a > kPi)
        a -= kTwoPi;
    while (a < -kPi)
        a += kTwoPi;
    return a;
}

bVector3 Normalised(const bVector3 &v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? bVector3(v.x / l, v.y / l, v.z / l) : v;
}

bVector3 Cross(const bVector3 &a, const bVector3 &b) {
    return bVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

} // namespace

Gps::Gps(Sim::Param)
    : Sim::Activity(0), mTarget(kZero), mTask(), mPosition(kZero), mArrowModel(nullptr), mDirection(kZero),
      mState(GPS_DOWN), mRoadNav(nullptr), mPathDist(20.0f), mDrawn(false), mAngle(0.0f), mScale(0.0f),
      mMaxDeviation(kDefaultMaxDeviation), mDeviation(0.0f), mReEstablishAttemptCount(0),
      mAlwaysReEstablish(false) {
    mRoadNav = new WRoadNav;
    if (mRoadNav) {
        mRoadNav->SetNavType(WRoadNav::kTypePath);
        mRoadNav->SetPathType(WRoadNav::kPathGPS);
        mRoadNav->SetLaneType(WRoadNav::kLaneRacing);
    }
    mArrowModel = new eModel;
    if (mArrowModel)
        mArrowModel->Init(bStringHash("MARKER_DIRECTION_AID"));
    mTask = AddTask(Schedule::WorldUpdate, 1.0f, 0.0f, Sim::TASK_FRAME_VARIABLE);
    Sim::ProfileTask(mTask, "GPS");
}

Gps::~Gps() {
    if (mRoadNav) {
        mRoadNav->CancelPathFinding();
        delete mRoadNav;
    }
    RemoveTask(mTask);
    if (mArrowModel) {
        mArrowModel->UnInit();
        delete mArrowModel;
    }
}

// An existing Gps is handed back as it is, with its route untouched.
Sim::IActivity *Gps::Construct(Sim::Param params) {
    Gps *gps = Get();
    if (!gps)
        gps = new Gps(params);
    return gps ? static_cast<Sim::IActivity *>(gps) : nullptr;
}

bool Gps::OnTask(HSIMTASK task, float dT) {
    if (task != mTask)
        return false;
    Update(dT);
    return true;
}

// The state drops to GPS_DOWN first and becomes GPS_TRACKING only after a path is found, so every
// early return leaves guidance off. MaybeReEstablish passes mTarget itself as target, so nothing
// may clear mTarget before it is copied.
bool Gps::Engage(const UMath::Vector3 &target, float maxDeviation, bool reEngaging, bool alwaysReEstablish) {
    mState = GPS_DOWN;
    mTarget = target;
    if (!mRoadNav)
        return false;
    mRoadNav->CancelPathFinding();
    mDrawn = false;
    mScale = 0.0f;
    mDeviation = 0.0f;
    // Retries keep the count, so the limit applies to the whole route and a successful retry does
    // not restore the allowance.
    if (!reEngaging)
        mReEstablishAttemptCount = 0;
    mAlwaysReEstablish = alwaysReEstablish;
    // Limits under 0.1, zero and negatives included, select the default, which also keeps the
    // divisor in Update away from zero.
    mMaxDeviation = maxDeviation < 0.1f ? kDefaultMaxDeviation : maxDeviation;
    IVehicle *vehicle;
    IRigidBody *body;
    if (!PlayerBody(vehicle, body))
        return false;
    mRoadNav->SetNavType(WRoadNav::kTypePath);
    mRoadNav->SetPathType(WRoadNav::kPathGPS);
    mRoadNav->SetLaneType(WRoadNav::kLaneRacing);
    UMath::Vector3 forward;
    body->GetForwardVector(forward);
    mRoadNav->InitAtPoint(body->GetPosition(), forward, true, 1.0f);
    if (!mRoadNav->IsValid())
        return false;
    if (!mRoadNav->FindPathNow(&mTarget, nullptr, nullptr) || !mRoadNav->OnPath())
        return false;
    mPosition = mRoadNav->GetPosition();
    mDirection = Unit(mRoadNav->GetForwardVector());
    mState = GPS_TRACKING;
    mPathDist = 20.0f;
    return true;
}

// Engages again with the stored target and limits, then reports the outcome through EGPSLost: 1
// for a new path, 0 for a failure or for no attempts left. A failed attempt leaves the state at
// GPS_DOWN, so Update makes no further attempt by itself.
void Gps::MaybeReEstablish() {
    if (mReEstablishAttemptCount >= kMaxReEstablishAttempts && !mAlwaysReEstablish) {
        EGPSLost::Create(0);
        return;
    }
    ++mReEstablishAttemptCount;
    const bool ok = Engage(mTarget, mMaxDeviation, true, mAlwaysReEstablish);
    EGPSLost::Create(ok ? 1 : 0);
}

void Gps::Update(float dT) {
    if (mState == GPS_DOWN)
        return;
    IVehicle *vehicle;
    IRigidBody *body;
    if (!PlayerBody(vehicle, body) || !mRoadNav) {
        mState = GPS_DOWN;
        return;
    }
    mRoadNav->SetNavType(WRoadNav::kTypePath);
    UMath::Vector3 heading;
    body->GetForwardVector(heading);
    vehicle->ComputeHeading(&heading);
    // The previous update left the navigator ahead of the car, so it has to start from the car
    // again before the path test.
    mRoadNav->InitAtPoint(body->GetPosition(), heading, true, 1.0f);
    if (mRoadNav->OnPath()) {
        mState = GPS_TRACKING;
    } else {
        mState = GPS_SEARCHING;
        mRoadNav->InitAtPath(body->GetPosition(), true);
        if (!mRoadNav->IsValid()) {
            // Needed because MaybeReEstablish returns without calling Engage once the attempts are
            // used up.
            mState = GPS_DOWN;
            MaybeReEstablish();
            return;
        }
    }
    const UMath::Vector3 f = Unit(mRoadNav->GetForwardVector());
    const UMath::Vector3 &v = body->GetLinearVelocity();
    const float along = v.x * f.x + v.y * f.y + v.z * f.z;
    // The look-ahead is three seconds of travel along the path, held to 20..80: a speed of 15
    // gives 45, while standing still or driving backwards gives 20. mPathDist approaches it by at
    // most 10 per second, so going from 20 to 45 takes 2.5 seconds and the guide point does not
    // jump when the speed changes.
    const float wanted = std::fmin(std::fmax(3.0f * along, 20.0f), 80.0f);
    const float step = 10.0f * dT;
    if (mPathDist < wanted)
        mPathDist = std::fmin(mPathDist + step, wanted);
    else
        mPathDist = std::fmax(mPathDist - step, wanted);
    // From here on mPosition is the point ahead, not the car's place on the road.
    mRoadNav->IncNavPosition(mPathDist, kZero, 0.0f, false);
    mPosition = mRoadNav->GetPosition();
    mDirection = Unit(mRoadNav->GetForwardVector());

    const UMath::Vector3 &at = vehicle->GetPosition();
    const UMath::Vector3 toTarget(at.x - mTarget.x, at.y - mTarget.y, at.z - mTarget.z);
    // Straight-line distance, height included. Arrival sets GPS_DOWN, which also makes the
    // deviation test below fall through to its reset.
    if (Length(toTarget) < kArrivalDistance) {
        EGPSFinished::Create();
        mState = GPS_DOWN;
    }
    if (mMaxDeviation > 1.0e-6f && mState == GPS_SEARCHING) {
        const UMath::Vector3 off(body->GetPosition().x - mPosition.x, body->GetPosition().y - mPosition.y,
                                 body->GetPosition().z - mPosition.z);
        const float d = Length(off);
        if (d > mMaxDeviation) {
            mState = GPS_DOWN;
            MaybeReEstablish();
        } else {
            // A fraction from 0 to 1 that Render turns into pulse speed; 50 off with a limit of
            // 200 gives 0.25.
            mDeviation = d / mMaxDeviation;
        }
    } else {
        mDeviation = 0.0f;
    }
}

namespace {

// Whether some player's display shows the route's reconnecting message (as
// the flasher event puts it up: its localised text, else the label).
bool ReconnectingShown() {
    static const char *const kReconnecting = "HUD_GPS_CONNECTION_LOST_RECONNECTING";
    const unsigned int label = bStringHash(kReconnecting);
    const char *text = Localize::DoesStringExist(label) ? Localize::GetLocalizedString(label) : kReconnecting;
    for (IPlayer *player : IPlayer::GetList(PLAYER_ALL)) {
        IHud *hud = player->GetHud();
        const IGenericMessage *message = hud ? hud->QueryInterface<IGenericMessage>() : nullptr;
        if (message && message->IsGenericMessageShowing(text))
            return true;
    }
    return false;
}

} // namespace

void Gps::Render(eView *view) {
    if (!view || view->GetID() != EVIEW_PLAYER1 || mState == GPS_DOWN)
        return;
    const CameraMover *mover = view->GetFirstCameraMover();
    Camera *camera = view->GetCamera();
    if (!mover || mover->Type != CM_DRIVE_CUBIC || !camera || INIS::mInstance || DALPauseStates::IsPaused())
        return;
    int rearView = 0;
    gTheDALManager.GetInt(DAL_OPTIONS_REARVIEW_ON, rearView, -1, -1, -1);
    // With the mirror showing, the arrow sits higher and is drawn slightly smaller.
    const bool mirror = ViewMode::GetCurrent() == EVIEWMODE_ONE_RVM && rearView != 0;
    // Leaving before the animation step freezes pulse and angle while the message is up.
    if (ReconnectingShown())
        return;

    const float elapsed = RealTimeElapsed;
    // mScale is the phase of the pulse, not a size. While searching it runs at 1.5 to 3.5 cycles
    // per second and wraps into 0..1; otherwise it runs down to 0, where the size is exactly 1. A
    // phase of 0.25 gives the largest size, 1.1.
    if (mState == GPS_SEARCHING) {
        mScale += elapsed * (2.0f * mDeviation + 1.5f);
        mScale -= std::floor(mScale);
    } else {
        mScale = std::fmax(mScale - 1.5f * elapsed, 0.0f);
    }
    const float size = 1.0f + 0.1f * std::sin(mScale * kTwoPi);

    const CameraParams &key = camera->GetCurrentKey();
    const bVector3 &cv = camera->VelocityKey.Position;
    const float speed = std::sqrt(cv.x * cv.x + cv.y * cv.y + cv.z * cv.z);
    const bVector3 route = WorldConn::ToPresentation(mPosition);
    const bVector3 dir = WorldConn::ToPresentation(mDirection);
    // Aims past the guide point by one second of camera travel, so the arrow starts turning
    // earlier at higher speed.
    const bVector3 aim(route.x + dir.x * speed, route.y + dir.y * speed, route.z + dir.z * speed);

    const bool twoCameras =
        ViewMode::GetCurrent() == EVIEWMODE_TWOH || ViewMode::GetCurrent() == EVIEWMODE_TWOV;
    // FieldOfView counts 65536 units to a full turn, and h is half of it in radians: 16384 gives
    // 0.785. The arrow then hangs 0.57 * h below the view's centre, at a distance of 2 * cos(h),
    // about 1.41.
    float h = static_cast<float>(key.FieldOfView) * (kTwoPi / 65536.0f) * 0.5f;
    if (twoCameras)
        h *= 0.5f;
    const float down = (mirror ? 0.34f : 0.57f) * h;
    const float dist = 2.0f * std::cos(h);
    // Camera space: column 1 up, column 2 forward.
    const bVector4 local(0.0f, -dist * std::sin(down), dist * std::cos(down), 1.0f);
    bMatrix4 toWorld;
    bInvertMatrix(&toWorld, &key.Matrix);
    bVector4 world;
    bMulMatrix(&world, &toWorld, &local);
    const bVector3 anchor(world.x, world.y, world.z);

    const float wantedAngle = std::atan2(aim.y - anchor.y, aim.x - anchor.x);
    // The first drawing after Engage snaps to the wanted angle. Later ones turn the shorter way
    // round, at one eighth of a turn per second for tiny gaps up to a full turn per second for a
    // gap of pi, and stop on the angle instead of overshooting.
    if (!mDrawn) {
        mAngle = wantedAngle;
    } else {
        const float gap = Wrap(wantedAngle - mAngle);
        const float turn = elapsed * (0.125f + 0.875f * std::fmin(std::fabs(gap) / kPi, 1.0f)) * kTwoPi;
        mAngle = Wrap(std::fabs(gap) <= turn ? wantedAngle : mAngle + (gap > 0.0f ? turn : -turn));
    }
    const float viewAngle = std::atan2(key.Direction.y, key.Direction.x);
    const float theta = Wrap(mAngle - viewAngle);
    // The tip stays level when pointing straight away from the viewer and dips to -0.3 when
    // pointing back at the camera; at a right angle it is about -0.09.
    const float tilt = -0.3f * (1.0f - std::fabs(std::cos(theta * 0.5f)));
    const float scale = (mirror ? 0.13f : 0.15f) * size;
    // The horizontal part has length 1, so forward is never vertical and the cross product with
    // the z axis cannot vanish.
    const bVector3 forward = Normalised(bVector3(std::cos(mAngle), std::sin(mAngle), tilt));
    const bVector3 side = Normalised(Cross(bVector3(0.0f, 0.0f, 1.0f), forward));
    const bVector3 up = Normalised(Cross(forward, side));

    FrameTraceNote("Gps::Render", view->GetID());
    if (!mArrowModel || !mArrowModel->GetSolid())
        return;
    // Frame memory, not freed here; if none is left the arrow is skipped for this frame.
    void *memory = FrameMalloc(sizeof(bMatrix4));
    if (!memory)
        return;
    bMatrix4 *m = new (memory) bMatrix4;
    m->v0 = bVector4(forward.x * scale, forward.y * scale, forward.z * scale, 0.0f);
    m->v1 = bVector4(side.x * scale, side.y * scale, side.z * scale, 0.0f);
    m->v2 = bVector4(up.x * scale, up.y * scale, up.z * scale, 0.0f);
    m->v3 = bVector4(anchor.x, anchor.y, anchor.z, 1.0f);
    view->Render(mArrowModel, m, nullptr, 0, nullptr, nullptr, nullptr);
    // Set only after a real draw, so the angle keeps snapping until the arrow has appeared once.
    mDrawn = true;
}

// Counts as a fresh route, so the retry count restarts. False when there is no Gps or no path was
// found.
bool GPS_Engage(const UMath::Vector3 &target, float maxDeviation, bool alwaysReEstablish) {
    Gps *gps = Gps::Get();
    return gps && gps->Engage(target, maxDeviation, false, alwaysReEstablish);
}

// Changes only the state: the target stays stored and no event is sent.
void GPS_Disengage() {
    if (Gps *gps = Gps::Get())
        gps->SetState(GPS_DOWN);
}

// Searching for the way back to the path still counts as engaged.
bool GPS_IsEngaged() {
    const Gps *gps = Gps::Get();
    return gps && gps->GetState() != GPS_DOWN;
}

void RenderGpsArrows(View *view) {
    // The cast picks the eView overload; without it this function would call itself.
    RenderGpsArrows(static_cast<eView *>(view));
}

void RenderGpsArrows(eView *view) {
    if (Gps *gps = Gps::Get())
        gps->Render(view);
}
