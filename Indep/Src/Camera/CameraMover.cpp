/*
 * Keeps view cameras attached, updated and clear of walls, ground and cars. UpdateCameraMovers
 * runs the mover at the head of each view's list, then hands the player cameras' positions to the
 * track streamer. MinGapTopology and MinGapCars take a finished view matrix, recover the eye from
 * it, move the eye, and rebuild the matrix so that the target keeps its place on screen. Both
 * smooth their correction with values kept in the mover, so the result depends on earlier calls.
 * Collision queries use simulation axes with y up, camera work has z up, and WorldConn converts
 * between them.
 */
#include "Camera/Camera.hpp"
#include "Camera/CameraAI.hpp"
#include "Camera/CameraVector.hpp"

#include "Gameplay/GManager.hpp"
#include "Interfaces/Simables/IBody.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Misc/CameraShake.hpp"
#include "Misc/GameFlow.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"
#include "World/TrackStreamer.hpp"
#include "World/WorldConnFrame.hpp"
#include "World/common/WCollider.hpp"
#include "World/common/WWorldMath.hpp"

#include <algorithm>
#include <cmath>

#include "Camera/CameraMoverTables.inc"

// While true, UpdateCameraMovers drops the horizontal velocity from streaming prediction, so
// nothing is loaded ahead along the camera's path.
bool bStreamingPositionFromICE = false;

using namespace CameraVector;

namespace {

UMath::Vector4 SimPoint(const bVector3 &p) {
    const UMath::Vector3 s = WorldConn::ToSimulation(p);
    return UMath::Vector4(s.x, s.y, s.z, 1.0f);
}
// A view matrix maps world to camera, so the eye is the translation row of its inverse.
bVector3 EyeOf(const bMatrix4 &view) {
    bMatrix4 inv;
    eInvertTransformationMatrix(&inv, &view);
    return Row3(inv.v3);
}

// Moves the view to the eye with the target where it was on screen; false,
// the matrix kept, when the target is not in front.
bool LookFromKeepingTarget(bMatrix4 *matrix, const bVector3 &eye, const bVector3 *target) {
    bVector3 p;
    // The offset is measured through the old matrix, before it is rebuilt. A target at (1, 0.5,
    // 10) in view space gives (0.1, 0.05); the depth test also keeps a zero out of the division.
    eMulVector(&p, matrix, target);
    if (p.z <= 0.0f)
        return false;
    const bVector2 offset(p.x / p.z, p.y / p.z);
    CameraMover::IsoProjectionMatrix(matrix, &eye, target, &offset);
    return true;
}

} // namespace

// The position starts at the origin, so the first Update measures its step from there. A car
// placed far away exceeds the speed limit in Update, which keeps that false step out of mVelocity.
CameraAnchor::CameraAnchor()
    : mWorldID(0), mCarClass(kCarClass_Default), mDimension(0, 0, 0),
      mGeomPos(0, 0, 0), mGeomRot{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                                  bVector4(0, 0, 0, 1)},
      mAccel(0, 0, 0), mVelocity(0, 0, 0), mVelMag(0), mTopSpeed(0), mRPM(0), mNumWheels(0),
      mIsTouchingGround(false), mSurface(nullptr), mForwardSlip(0), mSlipAngle(0), mDriftState(0), mDrift(0),
      mSteer(0), mWorldCollision(0), mGroundCollision(0), mObjectCollision(0), mNosPercentageLeft(0),
      mVertigoCameraDirection(0), mTimeDoingVertigoEffect(0), mIsNosEngaged(false), mIsBrakeEngaged(false),
      mIsHandBrakeEngaged(false), mIsDragRace(false), mIsDriftRace(false), mIsCanyonDriftRace(false),
      mIsOverRev(false), mIsVehicleDestroyed(false), mIsVehicleTotaled(false), mIsGearChanging(false),
      mIsCloseToRoadBlock(false), mCanDoVertigoAgain(true), mIsDoingVertigoEffect(false),
      mIsCameraFrozen(false), mDamageLevel(0), mDragBoost(0) {}

// Derives velocity and acceleration from the change in position between calls; the two vector
// arguments are ignored. A pause freezes the anchor unless the vehicle is totaled.
void CameraAnchor::Update(float dt, const bMatrix4 &carMatrix, const bVector3 &, const bVector3 &) {
    if (TheGameFlowManager.IsPaused() && !mIsVehicleTotaled)
        return;
    const bVector3 at = Row3(carMatrix.v3);
    // The step must be taken before mGeomPos is overwritten below.
    const bVector3 step = Sub(at, mGeomPos);
    const float moved = Len(step);
    mGeomRot = carMatrix;
    mGeomRot.v3 = bVector4(0, 0, 0, carMatrix.v3.w);
    // A jump of 300 units per second or more counts as a teleport, and the old velocity and
    // acceleration stay. At dt = 1/60 the limit is a step of 5: a step of 0.5 gives a speed of 30,
    // a step of 20 is ignored. The dt test also guards the division.
    const bool steady = dt > 0.0f && moved / dt < 300.0f;
    if (steady)
        mVelocity = Scale(step, 1.0f / dt);
    mGeomPos = at;
    const float oldMag = mVelMag;
    mVelMag = Len(mVelocity);
    if (steady) {
        // Acceleration is the change of speed only, laid along the car's own x axis and turned
        // into world space. Cornering at constant speed therefore gives zero.
        const bVector3 along((mVelMag - oldMag) / dt, 0, 0);
        bRotateVector(&mAccel, &mGeomRot, &along);
    }
    if (mIsDoingVertigoEffect) {
        mTimeDoingVertigoEffect += dt;
        if (mTimeDoingVertigoEffect > 4.0f) {
            mTimeDoingVertigoEffect = 0.0f;
            mIsDoingVertigoEffect = false;
        }
    }
}

bool DoesCameraTypeDisablePreculler(CameraMoverTypes type) {
    return type == CM_DEBUG_WORLD || type == CM_TRACK_CAR;
}

// A mover for EVIEW_NONE, or for a view that does not exist, still gets its collider but is not
// attached. RenderDash is read from the camera before Enable, because Enable writes it back.
CameraMover::CameraMover(int view, CameraMoverTypes type) : Type(type), ViewID(view) {
    Next = Prev = nullptr;
    mCollider = WCollider::Create(0, WCollider::kColliderShape_Sphere, WCollider::kAll, 0);
    if (View *v = view != EVIEW_NONE ? View::GetView(view) : nullptr) {
        pView = v;
        pCamera = v->GetCamera();
        if (pCamera) {
            RenderDash = pCamera->GetRenderDash();
            pCamera->SetFarZ(10000.0f);
        }
        Enable();
    }
    // The counter follows the mover's lifetime, not its enabled state; the destructor takes back
    // the same step. Type must not change between the two or the count drifts.
    if (DoesCameraTypeDisablePreculler(Type))
        ++DisablePrecullerCounter;
}

CameraMover::~CameraMover() {
    WCollider::Destroy(mCollider);
    mCollider = nullptr;
    if (DoesCameraTypeDisablePreculler(Type))
        --DisablePrecullerCounter;
    // The base's own form: a derived override has already gone.
    CameraMover::Disable();
}

// Puts back the RenderDash that Disable saved, so the setting survives while another mover holds
// the view. Repeated calls do nothing.
void CameraMover::Enable() {
    if (Enabled || !pView)
        return;
    Enabled = 1;
    if (pCamera && !Camera::StopUpdating)
        pCamera->SetRenderDash(RenderDash);
    pView->AttachGameCameraMover(this);
    ViewMode::Update();
    if (pCamera)
        pCamera->SetNearZ(0.5f);
}

void CameraMover::Disable() {
    if (!Enabled)
        return;
    Enabled = 0;
    if (pCamera)
        RenderDash = pCamera->GetRenderDash();
    if (pView)
        pView->UnattachGameCameraMover(this);
    ViewMode::Update();
}

const bVector3 *CameraMover::GetTarget() const {
    return pCamera ? pCamera->GetTarget() : nullptr;
}

unsigned int CameraMover::GetAnchorID() const {
    const CameraAnchor *a = GetAnchor();
    return a ? a->mWorldID : 0;
}

// Turns world up about the line of sight by the bank angle; angle 0 gives plain (0, 0, 1). Eye and
// look must differ, since their difference supplies the axis.
void CameraMover::ComputeBankedUpVector(bVector3 *out, const bVector3 *eye, const bVector3 *look,
                                        bAngle angle) {
    const bVector3 axis = Unit(Sub(*look, *eye));
    bMatrix4 r;
    eCreateAxisRotationMatrix(&r, axis, angle);
    const bVector3 up(0, 0, 1);
    bRotateVector(out, &r, &up);
}

bool CameraMover::IsSomethingInBetween(const UMath::Vector4 &a, const UMath::Vector4 &b, bool raise) {
    UMath::Vector4 seg[2] = {a, b};
    // Both ends rise by half a unit along the simulation's y axis, so a line between two points at
    // ground level does not run along the ground itself.
    if (raise) {
        seg[0].y += 0.5f;
        seg[1].y += 0.5f;
    }
    WCollisionMgr mgr(0);
    WCollisionMgr::WorldCollisionInfo info;
    mgr.CheckHitWorld(seg, info, 3);
    return info.HitSomething();
}

bool CameraMover::IsSomethingInBetween(const bVector3 *a, const bVector3 *b) {
    return IsSomethingInBetween(SimPoint(*a), SimPoint(*b), true);
}

// Casts two rays from the target past the eye, one to each side, and writes to out a smoothed push
// towards the target. When eye and target coincide, out is left untouched.
bool CameraMover::EnforceMinGapToWalls(WCollider *, const bVector3 *target, const bVector3 *eye,
                                       bVector3 *out) {
    const float margin = Tweak_TopologyMargin[TweakIndex()];
    float fovDegrees = pCamera ? static_cast<float>(pCamera->GetFieldOfView()) * (360.0f / 65536.0f) : 0.0f;
    // Wider lenses spread the rays further: 70 degrees or less gives 1, 84 gives 1.2, and 105 or
    // more gives 1.5.
    const float fovScale = std::clamp(fovDegrees / 70.0f, 1.0f, 1.5f);
    const bVector3 d = Sub(*target, *eye);
    const float dist = Len(d);
    if (dist < 0.001f)
        return false;
    const bVector3 dir = Scale(d, 1.0f / dist);
    bVector3 side;
    const bVector3 up(0, 0, 1);
    bCross(&side, &up, &dir);
    const float w = 0.44f * fovScale * dist;
    float clearance = 0.0f;
    bool secondHit = false;
    for (int k = 1; k >= -1; k -= 2) {
        const bVector3 p = Add(d, Scale(side, static_cast<float>(k) * w));
        // Each ray ends margin units behind the eye, so a wall is noticed before the eye reaches
        // it.
        const bVector3 q = Sub(*eye, Scale(Unit(p), margin));
        UMath::Vector4 seg[2] = {SimPoint(*target), SimPoint(q)};
        WCollisionMgr mgr(0);
        WCollisionMgr::WorldCollisionInfo info;
        mgr.CheckHitWorld(seg, info, 3);
        const bool hit = info.HitSomething();
        if (k == -1)
            secondHit = hit;
        if (!hit)
            continue;
        const bVector3 h = WorldConn::ToPresentation(
            UMath::Vector3(info.fCollidePt.x, info.fCollidePt.y, info.fCollidePt.z));
        const bVector3 n =
            WorldConn::ToPresentation(UMath::Vector3(info.fNormal.x, info.fNormal.y, info.fNormal.z));
        // The push is the ray length beyond the hit, enlarged for walls met at a slant. With q 6
        // from the target and the hit at 4, a wall faced head-on gives 2; with |dir·n| = 0.5 it
        // gives 2 * 1.3 = 2.6.
        const float push = (Len(Sub(*target, q)) - Len(Sub(*target, h))) *
                           (1.0f + 0.6f * (1.0f - std::fabs(bDot(&dir, &n))));
        clearance = std::max(clearance, push);
    }
    // Averaging with the previous value eases the push in and out: a steady 2 starting from 0
    // gives 1, 1.5, 1.75, and once the wall is gone it halves on each call.
    fAccumulatedClearance = (fAccumulatedClearance + clearance) * 0.5f;
    if (fAccumulatedClearance > 0.0f) {
        *out = Scale(dir, fAccumulatedClearance);
    } else {
        fAccumulatedClearance = 0.0f;
        *out = bVector3(0, 0, 0);
    }
    out->pad = 0.0f;
    return secondHit;
}

bool CameraMover::AdjustHeightAroundTopology(bVector3 *eye, const bVector3 *target) {
    const bVector3 centre = Scale(Add(*eye, *target), 0.5f);
    // The sphere is centred midway and reaches half a unit past both ends: 6 apart gives radius
    // 3.5. The cap takes hold beyond a distance of 48.8.
    const float radius = std::min((Len(Sub(*target, *eye)) + 1.0f) * 0.5f, 24.9f);
    if (mCollider)
        mCollider->Refresh(WorldConn::ToSimulation(centre), radius, false);
    // Must start at zero, because EnforceMinGapToWalls may return without writing it.
    bVector3 push(0, 0, 0);
    bool changed = EnforceMinGapToWalls(mCollider, target, eye, &push);
    *eye = Add(*eye, push);
    const bool inTunnel = pView && pView->AmIinATunnel(1);
    UMath::Vector3 probe = WorldConn::ToSimulation(*eye);
    // Outside tunnels the search starts at least half a unit above the target, so an eye that has
    // sunk below the ground can still find the surface over it. In a tunnel that raise could bring
    // the roof closer than the floor.
    if (!inTunnel)
        probe.y = std::max(probe.y, target->z + 0.5f);
    WWorldPos pos(0.025f);
    if (!mCollider || !pos.FindClosestFace(mCollider, probe, false))
        return changed;
    const WCollisionTri &f = pos.GetFace();
    const UMath::Vector3 ba(f.fPt1.x - f.fPt0.x, f.fPt1.y - f.fPt0.y, f.fPt1.z - f.fPt0.z);
    const UMath::Vector3 ac(f.fPt0.x - f.fPt2.x, f.fPt0.y - f.fPt2.y, f.fPt0.z - f.fPt2.z);
    // The face normal is built from two edges; a degenerate triangle counts as level ground. It is
    // then turned upwards, so the winding of the triangle does not matter.
    UMath::Vector3 n(ba.y * ac.z - ba.z * ac.y, ba.z * ac.x - ba.x * ac.z, ba.x * ac.y - ba.y * ac.x);
    const float nl = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (nl > 0.0f)
        n = UMath::Vector3(n.x / nl, n.y / nl, n.z / nl);
    else
        n = UMath::Vector3(0, 1, 0);
    if (n.y < 0.0f)
        n = UMath::Vector3(-n.x, -n.y, -n.z);
    n.y = std::min(n.y, 0.9999f);
    const float ground = WWorldMath::GetPlaneY(n, f.fPt0, probe);
    // With ground at 10, an eye at 10.1 rises to 10.25; in a tunnel an eye at 16 comes down to
    // 14.5.
    if (eye->z < ground + 0.25f) {
        eye->z = ground + 0.25f;
        changed = true;
    }
    if (inTunnel && eye->z > ground + 4.5f) {
        eye->z = ground + 4.5f;
        changed = true;
    }
    return changed;
}

bool CameraMover::MinGapTopology(bMatrix4 *matrix, const bVector3 *target) {
    bVector3 eye = EyeOf(*matrix);
    const bool changed = AdjustHeightAroundTopology(&eye, target);
    // The rebuild stands first so that && cannot skip it: the eye may have received a smoothed
    // push even when changed is false.
    return LookFromKeepingTarget(matrix, eye, target) && changed;
}

// Returns how far the point must rise to leave the first listed car that encloses it, or 0. Each
// car is a rounded box, x^4 + y^4 + z^4 = 1 in its own axes scaled by its dimensions plus the gap.
// The list holds plain pointers, so a body must be removed before it is destroyed.
float CameraMover::AdjustHeightAroundCar(const bVector3 *point) {
    const CameraAI::AvoidableList *list = CameraAI::TheAvoidables;
    if (!list)
        return 0.0f;
    const float gap = Tweak_MinSphereGapToCar[TweakIndex()];
    for (int i = 0; i < list->Count; ++i) {
        const IBody *body = list->Bodies[i];
        UMath::Matrix4 sim;
        body->GetTransform(sim);
        const bMatrix4 m = WorldConn::ToPresentation(sim);
        const bVector3 at = Row3(m.v3);
        UMath::Vector3 dim;
        body->GetDimension(dim);
        // Reorders the simulation's dimensions to the presentation axes: z becomes the car's x, x
        // its y, and y its height.
        const bVector3 e(dim.z + gap, dim.x + gap, dim.y + gap);
        const float r = std::sqrt(e.x * e.x + e.y * e.y);
        const float hx = point->x - at.x, hy = point->y - at.y;
        // Cheap rejection by a circle around the box and twice its height, before the exact test
        // in the car's axes.
        if (!(std::sqrt(hx * hx + hy * hy) < r) || !(std::fabs(point->z - at.z) < 2.0f * e.z))
            continue;
        const bVector3 rel = Sub(*point, at);
        const bVector3 local(bDot(&rel, reinterpret_cast<const bVector3 *>(&m.v0)),
                             bDot(&rel, reinterpret_cast<const bVector3 *>(&m.v1)),
                             bDot(&rel, reinterpret_cast<const bVector3 *>(&m.v2)));
        const float sx = local.x / e.x, sy = local.y / e.y;
        const float s = sx * sx * sx * sx + sy * sy * sy * sy;
        if (!(s < 1.0f))
            continue;
        // Height of the surface over the point; s below 1 keeps the root valid. Halfway along the
        // car s is 0.0625 and h is 0.98 of e.z; at 0.9 it is still 0.77, so the top is nearly flat
        // and the ends steep.
        const float h = e.z * std::sqrt(std::sqrt(1.0f - s));
        if (!(local.z < h))
            continue;
        const float worldZ = at.z + local.x * m.v0.z + local.y * m.v1.z + h * m.v2.z;
        const float lift = worldZ - point->z;
        // A lift larger than the circle's radius is dropped rather than throwing the camera far
        // up.
        return lift > r ? 0.0f : lift;
    }
    return 0.0f;
}

bool CameraMover::MinGapCars(bMatrix4 *matrix, const bVector3 *target, const bVector3 *velocity) {
    bVector3 eye = EyeOf(*matrix);
    const float z0 = eye.z;
    bool moved = false;
    // One pass clears one car, and the raised eye may then be inside another, so the search
    // repeats. The bound ends it if cars or rounding keep returning small lifts.
    for (int i = 0; i < 16; ++i) {
        const float lift = AdjustHeightAroundCar(&eye);
        if (!(lift > 0.0f))
            break;
        eye.z += lift;
        moved = true;
    }
    float total = eye.z - z0;
    // With no car under the eye both memories clear, so the camera comes down at once instead of
    // easing.
    if (total == 0.0f)
        fAccumulatedAdjust = fSavedAdjust = 0.0f;
    const bVector3 forward = Row3(matrix->v0);
    const float forwardDot = bDot(&vSavedForward, &forward);
    vSavedForward = forward;
    const float vh = std::sqrt(velocity->x * velocity->x + velocity->y * velocity->y);
    // While the target is almost still and the matrix's first row has hardly turned, the largest
    // recent lift is held, so the camera does not bob with small changes.
    if (vh < 1.0f && forwardDot > 0.9f)
        total = std::max(total, fSavedAdjust);
    fSavedAdjust = total;
    // A new lift of 1 is applied as 0.5, 0.75, 0.875 over successive calls.
    fAccumulatedAdjust = (fAccumulatedAdjust + total) * 0.5f;
    eye.z = z0 + fAccumulatedAdjust;
    return LookFromKeepingTarget(matrix, eye, target) && moved;
}

// Builds a view from the eye that shows look at the given offset (x/z, y/z) instead of the centre.
// The matrix is also an input: its up direction is read before it is overwritten.
void CameraMover::IsoProjectionMatrix(bMatrix4 *matrix, const bVector3 *eye, const bVector3 *look,
                                      const bVector2 *offset) {
    const bVector3 up(-matrix->v0.y, -matrix->v1.y, -matrix->v2.y);
    bMatrix4 l, inv;
    eCreateLookAtMatrix(&l, *eye, *look, up);
    bVector3 q;
    eMulVector(&q, &l, look);
    // Aiming to the opposite side moves the target to the offset. At depth 10 with offset (0.1, 0)
    // the aim point goes to x = -1, and the target then appears at 0.1.
    q.x -= q.z * offset->x;
    q.y -= q.z * offset->y;
    eInvertTransformationMatrix(&inv, &l);
    bVector3 moved;
    eMulVector(&moved, &inv, &q);
    eCreateLookAtMatrix(matrix, *eye, moved, up);
}

// Only the head of each list is updated; movers behind it wait. Streaming comes second so that it
// sees this frame's cameras.
void UpdateCameraMovers(float dt) {
    for (int i = 0; i < NUM_EVIEWS; ++i) {
        View &v = View::sViews[i];
        if (!v.CameraMoverList.IsEmpty())
            v.CameraMoverList.GetHead()->Update(dt);
    }
    // During a warp the streaming positions stay as they were.
    if (GManager *gm = GManager::Get(); gm && gm->mWarping)
        return;
    bool cleared = false;
    for (int id = EVIEW_PLAYER1; id <= EVIEW_PLAYER2; ++id) {
        View &v = View::sViews[id];
        if (!v.IsActive() || v.CameraMoverList.IsEmpty())
            continue;
        CameraMover *mover = v.CameraMoverList.GetHead();
        Camera *camera = mover->GetCamera();
        if (!camera)
            continue;
        // Cleared once, and only when a usable camera is found, so a frame without one keeps the
        // earlier positions and the second player does not wipe the first.
        if (!cleared) {
            TheTrackStreamer.ClearStreamingPositions();
            cleared = true;
        }
        bVector3 position = *camera->GetPosition();
        bVector3 velocity = *camera->GetVelocityPosition();
        bVector3 direction = *camera->GetDirection();
        if (bStreamingPositionFromICE) {
            // Only the vertical part of the velocity survives, and it also replaces the direction.
            velocity.x = velocity.y = 0.0f;
            direction = velocity;
        }
        TheTrackStreamer.PredictStreamingPosition(id - EVIEW_PLAYER1, &position, &velocity, &direction,
                                                  mover->GetType() == CM_DRIVE_CUBIC);
    }
}

// Draws the same head mover that UpdateCameraMovers advances; a null view or an empty list draws
// nothing.
void RenderCameraMovers(View *view) {
    if (!view || view->CameraMoverList.IsEmpty())
        return;
    CameraMover *mover = view->CameraMoverList.GetHead();
    FrameTraceNote("CameraMover::Render", view->GetID(), mover->GetType());
    mover->Render(view);
}

void Camera::UpdateAll(float dt) {
    UpdateCameraMovers(dt);
    UpdateCameraShakers(dt);
}
