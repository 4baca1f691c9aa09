/*
 * Places a fixed eye near the path a car is about to take, then turns and zooms to follow the car.
 * Init scores four candidate spots, two beside the road and two beside the predicted path, and
 * restarts the shot's clock and curves. Update eases the look point, field of view and focus, adds
 * shake, and sends the matrix. It then calls Init again if the view has gone bad, or asks CameraAI
 * to end the shot. Placement queries use simulation axes with y up, while the eye and look points
 * use presentation axes with z up.
 */
#include "Camera/Movers/TrackCarCameraMover.hpp"

#include "Camera/CameraAI.hpp"
#include "Camera/CameraVector.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Lumivex/eMathE.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bMath.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"
#include "World/WorldConnFrame.hpp"
#include "World/common/WCollisionMgr.hpp"

#include <algorithm>
#include <cmath>

#include "Camera/Movers/TrackCarCameraTables.inc"

using namespace CameraVector;

namespace {

constexpr int kCameraType = 2;
// Caps how far ahead a spot is predicted: at speed 50 a lead time of 4 would reach 200, so it is
// cut to 150 / 50 = 3.
constexpr float kMaxLead = 150.0f;
// Angle units of 65536 to a turn, about 5.5 and 77 degrees.
constexpr float kMinFov = 1000.0f, kMaxFov = 14000.0f;

// Takes an int so that a doubled arctangent is clamped before it is narrowed to bAngle.
bAngle ClampFov(int a) {
    return static_cast<bAngle>(std::clamp(a, static_cast<int>(kMinFov), static_cast<int>(kMaxFov)));
}

// A curve that chases a target that may move every frame.
void ChasingCurve(tCubic1D &c, float duration, float value) {
    c = tCubic1D{};
    c.flags = 1;
    c.duration = duration;
    c.Val = c.ValDesired = value;
}

// Eases a start offset away. The state is marked only while the value is nonzero, so a curve
// already at zero is not started again.
void SeekZero(tCubic1D &c, float dt) {
    c.ValDesired = 0.0f;
    if (c.Val != 0.0f)
        c.state = tCubic1D::STATE_NEW_TARGET;
    cPoint::SplineSeek(&c, dt, 0.0f, 0.0f);
}

float HorizontalDistance(const UMath::Vector3 &a, const UMath::Vector3 &b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

UMath::Vector4 Point4(const UMath::Vector3 &p) {
    return UMath::Vector4(p.x, p.y, p.z, 1.0f);
}

} // namespace

void FixWorldHeight(UMath::Vector3 *point, int test) {
    if (TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING)
        return;
    float h = 0.0f;
    const UMath::Vector3 raised(point->x, point->y + 2.0f, point->z);
    if (WCollisionMgr(0).GetWorldHeightAtPointRigorous(raised, h, nullptr)) {
        // With the ground at 3 and the point at 5, test 3 drops it to 3 while the other tests
        // leave it at 5. The eye offset is added afterwards even when no ground was found.
        if (test == 3)
            point->y = h;
        if (point->y < h)
            point->y = h;
    }
    point->y += TrackCarEyeOffsetZ[std::clamp(test, 0, 3)];
}

float GetCameraCutBoost(const bVector3 *prevEye, const bVector3 *newEye, const bVector3 *carPos) {
    // A coordinate of exactly zero stands for no previous spot, which is how PreviousEye starts
    // out.
    if (prevEye->x == 0.0f || prevEye->y == 0.0f || prevEye->z == 0.0f)
        return 1.0f;
    float b = 1.0f;
    // Each of the three penalties goes down to a factor of 0.1. A spot 3 from the car gives 1 - 2
    // * 0.18 = 0.64; if it is also 10 from the old eye, 0.64 * 0.55 = 0.352.
    const float d1 = Len(Sub(*carPos, *newEye));
    if (d1 < 5.0f)
        b -= (5.0f - d1) * 0.18f;
    const float d2 = Len(Sub(*prevEye, *newEye));
    if (d2 < 20.0f)
        b *= 1.0f - (20.0f - d2) * 0.045f;
    const bVector3 a = Unit(Sub(*carPos, *prevEye)), n = Unit(Sub(*carPos, *newEye));
    const float c = a.x * n.x + a.y * n.y + a.z * n.z;
    if (c > 0.7f)
        b *= 1.0f - (c - 0.7f) * 2.9999998f;
    return b;
}

TrackCarCameraMover::TrackCarCameraMover(int nView, CameraAnchor *pCar, bool focus_effects)
    : CameraMover(nView, CM_TRACK_CAR), CarToFollow(pCar), Started(WorldTimer),
      ShakeSpline(Attrib::FindCollection(Attrib::Gen::cameratrackcarshake::ClassKey(),
                                         Attrib::StringToKey("default"))),
      FocusEffects(focus_effects) {
    ChasingCurve(FOVCubic, 1.0f, 0.0f);
    ChasingCurve(FocalDistCubic, 1.0f, 0.0f);
    // Has to exist before Init, which writes to it. Update then sets the first look target, and
    // Snap jumps there so that the shot does not open with a swing.
    Look = new DC::Cubic3D;
    Init();
    Update(0.0f);
    Look->Snap();
}

TrackCarCameraMover::~TrackCarCameraMover() {
    delete Look;
    Look = nullptr;
    if (Camera *c = GetCamera()) {
        // Undoes the time scale, focus and noise that Update set on the shared camera, then marks
        // a cut. The time scale is restored even under StopUpdating.
        c->SetSimTimeMultiplier(1.0f);
        if (!Camera::StopUpdating) {
            c->SetFocalDistance(0.0f);
            c->SetDepthOfField(0.0f);
            c->SetDOFFalloff(0.0f);
            c->SetDOFMaxIntensity(0.0f);
        }
        c->ResetNoise();
        c->bClearVelocity = true;
        c->LastDisparateTime = RealTimeFrames;
    }
}

const bVector3 *TrackCarCameraMover::GetTarget() const {
    if (CarToFollow)
        return &CarToFollow->mGeomPos;
    return CameraMover::GetTarget();
}

float TrackCarCameraMover::SecondsSinceStart() const {
    // 4000 packed units make a second, so a difference of 6000 is 1.5.
    return static_cast<float>(WorldTimer.GetPackedTime() - Started.GetPackedTime()) * 0.00025f;
}

void TrackCarCameraMover::Init() {
    ++mPlacements;
    WaitTime = 0.0f;
    GroundedTime = 0.0f;
    Started = WorldTimer;
    CameraType = kCameraType;
    const CameraAnchor &car = *CarToFollow;
    const float v = car.mVelMag;
    float tLow = Tweak_JumpCamPositionSpeedMult[2], tHigh = Tweak_JumpCamPositionSpeedMult[3];
    if (v > 0.0f) {
        tLow = std::min(tLow, kMaxLead / v);
        tHigh = std::min(tHigh, kMaxLead / v);
    }
    const bVector3 carPos = car.mGeomPos;
    const bVector3 vFuture = Add(carPos, Scale(car.mVelocity, tLow));
    const bVector3 vFutureHigh = Add(carPos, Scale(car.mVelocity, tHigh));
    UMath::Vector3 simCar = WorldConn::ToSimulation(carPos);

    WRoadNav nav;
    nav.SetCookieTrail(true);
    nav.SetNavType(WRoadNav::kTypeDirection);
    nav.InitAtPoint(simCar, WorldConn::ToSimulation(*car.GetForwardVector()), true, 1.0f);
    // Lowered only after the road search has started from the true position; the sight lines below
    // aim at this lower point.
    simCar.y -= 0.75f;
    const UMath::Vector4 target = Point4(simCar);
    // The score's car point in the eyes' axes.
    const bVector3 carScore = WorldConn::ToPresentation(simCar);

    // A score of zero means the spot is blocked or was not tried.
    float L = 0.0f, R = 0.0f, LH = 0.0f, RH = 0.0f;
    bVector3 low[2] = {vFuture, vFuture};
    if (nav.IsValid()) {
        nav.IncNavPosition(v > 0.0f ? v * tLow : 10.0f * tLow, UMath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, false);
        if (nav.IsValid() && HorizontalDistance(nav.GetPosition(), simCar) < 100.0f) {
            const UMath::Vector3 &P = nav.GetPosition();
            const UMath::Vector3 *edges[2] = {&nav.GetLeftPosition(), &nav.GetRightPosition()};
            float *scores[2] = {&L, &R};
            for (int side = 0; side < 2; ++side) {
                const UMath::Vector3 &E = *edges[side];
                const float w = HorizontalDistance(E, P);
                // Puts the spot at 0.9 of the way to the road edge, but at most 9 from the nav
                // point: an edge 20 away gives 0.45, an edge 6 away gives 5.4.
                const float lerp = w > 10.0f ? 0.9f * 10.0f / w : 0.9f;
                UMath::Vector3 c(P.x + (E.x - P.x) * lerp, P.y + (E.y - P.y) * lerp,
                                 P.z + (E.z - P.z) * lerp);
                FixWorldHeight(&c, CameraType);
                if (!IsSomethingInBetween(Point4(c), target, false)) {
                    low[side] = WorldConn::ToPresentation(c);
                    *scores[side] =
                        Len(Sub(vFuture, low[side])) * GetCameraCutBoost(&PreviousEye, &low[side], &carScore);
                }
            }
        }
    }
    bVector3 high[2];
    float *highScores[2] = {&LH, &RH};
    const bVector3 left = *car.GetLeftVector();
    for (int side = 0; side < 2; ++side) {
        // The spare spots stand 5 to either side of the predicted path. Their scores are cut to a
        // tenth, so a clear roadside spot normally wins.
        const bVector3 c =
            side == 0 ? Add(vFutureHigh, Scale(left, 5.0f)) : Sub(vFutureHigh, Scale(left, 5.0f));
        UMath::Vector3 s = WorldConn::ToSimulation(c);
        FixWorldHeight(&s, 3);
        high[side] = WorldConn::ToPresentation(s);
        if (!IsSomethingInBetween(Point4(s), target, false))
            *highScores[side] = Len(Sub(vFutureHigh, high[side])) *
                                GetCameraCutBoost(&PreviousEye, &high[side], &carScore) * 0.1f;
    }

    if (L > 0.01f || R > 0.01f || LH > 0.01f || RH > 0.01f) {
        // Chooses the side first, then the better spot on it. L = 9, LH = 0.5, R = 6 and RH = 0.6
        // compare 12.6 with 18.5, so the left roadside spot wins. Ties go right. A blocked spot
        // cannot win, since the chosen side has a positive score.
        if (2.0f * R + RH < 2.0f * L + LH)
            Eye = LH < L ? low[0] : high[0];
        else
            Eye = RH < R ? low[1] : high[1];
    } else if (Camera *c = GetCamera()) {
        // With no clear spot the camera stays where it is, raised by 0.1 unless that view is
        // blocked too.
        Eye = *c->GetPosition();
        Eye.z += 0.1f;
        if (IsSomethingInBetween(Point4(WorldConn::ToSimulation(Eye)), target, false))
            Eye.z -= 0.1f;
    }
    Eye.z += Tweak_AddToEyeHeight[CameraType];
    PreviousEye = Eye;

    const float d = std::max(Len(Sub(Eye, carPos)), 1.0f);
    const int start = ClampFov(2 * bATan(d, TrackCarIsoStartingZoomDistance[CameraType]));
    const int zoom = ClampFov(2 * bATan(d, TrackCarIsoZoomDistance[CameraType]));
    // Stores the gap between opening and final zoom as a fraction of a turn. Update adds it to a
    // zoom worked out afresh: start 8192 and zoom 4096 store 0.0625, which is 4096 again when
    // scaled back.
    ChasingCurve(FOVCubic, 0.25f, static_cast<float>(start - zoom) / 65536.0f);
    ChasingCurve(FocalDistCubic, 0.42f,
                 TrackCarStartingFocalDistance[CameraType] - TrackCarFocalDistance[CameraType]);
    Camera *camera = GetCamera();
    if (!FocusEffects && camera && !Camera::StopUpdating) {
        camera->SetFocalDistance(0.0f);
        camera->SetDepthOfField(0.0f);
        camera->SetDOFFalloff(0.0f);
        camera->SetDOFMaxIntensity(0.0f);
    }
    Look->SetDuration(0.25f);
    Look->SetVal(&carPos);
    Look->SetValDesired(&carPos);
}

void TrackCarCameraMover::Update(float dt) {
    const CameraAnchor &car = *CarToFollow;
    // Comes before the plain pause check, which would otherwise keep a wrecked car's shot from
    // ending while paused.
    if (CameraType == kCameraType && car.mIsVehicleTotaled && TheGameFlowManager.IsPaused()) {
        CameraAI::MaybeKillJumpCam(car.mWorldID);
        return;
    }
    if (TheGameFlowManager.IsPaused())
        return;
    Camera *camera = GetCamera();
    if (!camera)
        return;
    const int type = CameraType;
    const float t = SecondsSinceStart();
    const bVector3 carPos = car.mGeomPos;
    const float v = car.mVelMag;
    // Counts unbroken upright contact: a hop or a roll onto the roof starts it again from zero.
    if (car.mIsTouchingGround && car.GetUpVector()->z > 0.0f)
        GroundedTime += dt;
    else
        GroundedTime = 0.0f;
    camera->SetSimTimeMultiplier(Tweak_JumpCamSimSpeedMult[type]);

    float d = std::max(Len(Sub(Eye, carPos)), 1.0f);
    const int zoom = 2 * bATan(d, TrackCarIsoZoomDistance[type]);
    if (t > TrackCarStartToZoom[type])
        SeekZero(FOVCubic, dt);
    else
        cPoint::SplineSeek(&FOVCubic, dt, 0.0f, 0.0f);
    const int fov = (zoom + static_cast<int>(FOVCubic.Val * 65536.0f)) & 0xFFFF;
    if (fov != 0 && !Camera::StopUpdating)
        camera->SetFieldOfView(ClampFov(fov));

    float sx = 0.0f, sy = 0.0f;
    const bool shake = ShakeSpline.Enable();
    if (shake) {
        sx = ShakeSpline.Horizontal().GetValue(ShakeSplineParam);
        sy = ShakeSpline.Vertical().GetValue(ShakeSplineParam);
        ShakeSplineParam += dt;
    }
    bVector3 p = carPos;
    p.z += sy;
    bVector3 across;
    const bVector3 toEye = Unit(Sub(Eye, carPos)), up(0.0f, 0.0f, 1.0f);
    // Crossing the eye direction with up gives a horizontal axis, so the horizontal shake moves
    // the look point sideways on screen.
    bCross(&across, &toEye, &up);
    p.x += across.x * sx;
    p.y += across.y * sx;
    // The lead grows with speed from nothing at 8 to full at 21; 14.5 gives half. Its z is then
    // replaced, so climbing or falling adds no lead.
    bVector3 lead =
        Scale(Unit(car.mVelocity), std::clamp((v - 8.0f) / 13.0f, 0.0f, 1.0f) * TrackCarLookOffsetX[type]);
    lead.z = TrackCarLookOffsetZ[type];
    const bVector3 lookTarget = Add(p, lead);
    Look->SetValDesired(&lookTarget);
    Look->Update(dt);
    bVector3 look;
    Look->GetVal(&look);

    const bVector3 lookdir = Sub(look, Eye);
    // A steep view shortens this figure, down to half when looking straight down: a look point 8
    // below the eye counts as 4, which the test further down treats as too close.
    const float dof = Len(lookdir) / (1.0f + std::fabs(Unit(lookdir).z));
    bMatrix4 m;
    eCreateLookAtMatrix(&m, Eye, look, up);

    if (shake) {
        for (int i = 0; i < 2; ++i) {
            const unsigned int wave = static_cast<unsigned int>(i);
            const float f = wave < ShakeSpline.Num_Frequency() ? ShakeSpline.Frequency(wave) : 0.0f;
            float a = wave < ShakeSpline.Num_Amplitude() ? ShakeSpline.Amplitude(wave) : 0.0f;
            if (WaitTime > 0.0f) {
                // Fades the shake over the last two seconds before WaitTime; with one second left
                // the amplitude is 0.5 squared, a quarter.
                const float fade = std::clamp((WaitTime - t) * 0.5f, 0.0f, 1.0f);
                a *= fade * fade;
            } else if (dof < 5.0f && v > 22.0f) {
                a *= (5.0f - dof) * 1.8f + 1.0f;
            }
            const bVector4 &F = TrackCarCameraNoiseFrequency, &A = TrackCarCameraNoiseAmplitude;
            camera->SetNoiseFrequency(i, bVector4(F.x * f, F.y * f, F.z * f, F.w * f));
            camera->SetNoiseAmplitude(i, bVector4(A.x * a, A.y * a, A.z * a, A.w * a));
        }
        camera->ApplyNoise(&m, WorldTimer.GetSeconds(), 1.0f);
    }

    const float dist = Len(Sub(carPos, Eye));
    if (!Camera::StopUpdating)
        camera->SetTargetDistance(dist);
    if (t > TrackCarStartToZoom[type])
        SeekZero(FocalDistCubic, dt);
    else
        cPoint::SplineSeek(&FocalDistCubic, dt, 0.0f, 0.0f);
    if (FocusEffects && !Camera::StopUpdating) {
        camera->SetFocalDistance(dist);
        camera->SetDepthOfField(TrackCarFocalDistance[type] + FocalDistCubic.Val);
        camera->SetDOFFalloff(1.0f);
        camera->SetDOFMaxIntensity(3.0f);
    }
    camera->SetCameraMatrix(m, dt);

    // Each spot is held for at least 1.5 seconds, which prevents a cut on every frame when no good
    // spot exists.
    if (t > 1.5f) {
        if (dof < 5.0f)
            Init();
        if (dof > 60.0f)
            Init();
        bVector3 low = carPos;
        low.z -= 0.75f;
        if (IsSomethingInBetween(Point4(WorldConn::ToSimulation(*camera->GetPosition())),
                                 Point4(WorldConn::ToSimulation(low)), false))
            Init();
    }
    if (type == kCameraType) {
        // Zero means no end is planned. A car that has nearly stopped, or been grounded for over a
        // second, sets it once: at t = 4 the end is asked for after 6.
        if (WaitTime == 0.0f && t > 1.5f && (v < 0.5f || GroundedTime > 1.0f))
            WaitTime = t + 2.0f;
        if (WaitTime > 0.0f && t > WaitTime && !car.mIsVehicleTotaled)
            CameraAI::MaybeKillJumpCam(car.mWorldID);
        int split = 0;
        gTheDALManager.GetInt(INT_EVENT_IS_SPLITSCREEN, split);
        // Split screen skips the two-second wait.
        if (split != 0 && GroundedTime > 1.0f)
            CameraAI::MaybeKillJumpCam(car.mWorldID);
    }
}
