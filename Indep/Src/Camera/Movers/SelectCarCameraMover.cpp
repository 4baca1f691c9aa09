/*
 * Drives a camera that orbits a car, from a pose of two orbit angles, radius, roll, field of view
 * and look point. The pose is changed in one of two ways: a timed move eases it from a start copy
 * to a goal copy, or user speeds are integrated into it on each update. Timed moves take
 * precedence, and speed requests are dropped until the move ends and the mode becomes holding.
 * Whatever the mode, each update turns the current pose into a look-at matrix, so a held pose is
 * still submitted.
 */
#include "Camera/Movers/SelectCarCameraMover.hpp"

#include "Camera/CameraVector.hpp"
#include "Frontend/StateManagers/FEPhotoModeStateManager.hpp"
#include "Lumivex/eMathE.hpp"
#include "Misc/GameFlow.hpp"
#include "Render/EmitterSystem.hpp"

#include <algorithm>
#include <cmath>

using namespace CameraVector;

namespace {

constexpr float kPi = 3.14159265f;

// A full turn is 65536 units: 90 degrees gives 5898240 / 360 = 16384, or 0x4000.
bAngle DegreesToAngle(float degrees) {
    return static_cast<bAngle>(static_cast<int>(degrees * 65536.0f) / 360);
}

// Corrects by one turn at most: 370 becomes 10 and -30 becomes 330, but 800 only drops to 440.
// Exactly 360 is left as it is.
float Wrap360(float a) {
    if (a > 360.0f)
        a -= 360.0f;
    else if (a < 0.0f)
        a += 360.0f;
    return a;
}

float Mix(float a, float b, float w) {
    return a * (1.0f - w) + b * w;
}

bVector3 Toward(const bVector3 &a, const bVector3 &b, float w) {
    return Add(a, Scale(Sub(b, a), w));
}

} // namespace

SelectCarCameraMover::SelectCarCameraMover(int view) : CameraMover(view, CM_SELECT_CAR) {
    CurrentCameraData.FOV = 40.0f;
    // All three poses agree from the start, before any move has been requested.
    StartAnimCameraData = GoalAnimCameraData = CurrentCameraData;
}

SelectCarCameraMover::~SelectCarCameraMover() {
    Camera *c = GetCamera();
    // Update leaves its depth-of-field settings on the camera, so they are cleared when this mover
    // goes away.
    if (c && !Camera::StopUpdating) {
        c->SetDepthOfField(0.0f);
        c->SetFocalDistance(0.0f);
        c->SetDOFFalloff(0.0f);
        c->SetDOFMaxIntensity(0.0f);
    }
}

// Blend weight from 0 to 1 along a damped cosine. The extra half period makes the cosine zero at u
// = 1, so the weight arrives at 1 whatever the damping. A zero or negative T counts as finished at
// once.
float SelectCarCameraMover::Ease(float t, float T, float damping, int periods) {
    const float f = T > 0.0f && t < T ? t / T : 1.0f;
    const float u = f * f;
    const float b = 1.0f - std::exp(-damping * u) * std::cos((static_cast<float>(periods) + 0.5f) * kPi * u);
    // The cosine can go negative and push the weight past 1. With periods = 1 that happens from u
    // = 1/3, about 58% of T, and the clamp then holds the pose at the goal instead of
    // overshooting.
    return std::clamp(b, 0.0f, 1.0f);
}

// Picks the equivalent of the goal angle nearest to the start, so a move takes the short way
// round. From 350 to 10 the distances are 340, 20 and 360, so it returns 370 and the blend travels
// 20 degrees. On a tie with the plain goal, such as 0 to 180, the goal is unchanged.
float SelectCarCameraMover::FindBestAngleGoal(float start, float goal) {
    const float d0 = std::fabs(start - goal);
    const float d1 = std::fabs(start - (goal + 360.0f));
    const float d2 = std::fabs(start - (goal - 360.0f));
    if (d1 < d0 && d1 < d2)
        return goal + 360.0f;
    if (d2 < d0 && d2 < d1)
        return goal - 360.0f;
    return goal;
}

// The vector carries the vertical angle, horizontal angle and radius in x, y and z. The mode is
// left alone, so a move in progress overwrites these values at the next update.
void SelectCarCameraMover::SetCurrentOrientation(bVector3 &angles, float roll, float fov, bVector3 &lookAt) {
    SelectCarCameraData &c = CurrentCameraData;
    c.OrbitVAngle = angles.x;
    c.OrbitHAngle = angles.y;
    c.Radius = angles.z;
    c.RollAngle = roll;
    c.FOV = fov;
    c.LookAt = lookAt;
}

void SelectCarCameraMover::SetDesiredOrientation(bVector3 &angles, float roll, float fov, bVector3 &lookAt,
                                                 float totalTime, float damping, int periods) {
    ControlMode = kMoving;
    // Starting from the current pose lets a new request interrupt a move without a jump. Copying
    // it into the goal as well keeps the fields not set below, such as FocalDistance, equal in
    // both.
    StartAnimCameraData = GoalAnimCameraData = CurrentCameraData;
    SelectCarCameraData &g = GoalAnimCameraData;
    g.OrbitVAngle = angles.x;
    g.OrbitHAngle = angles.y;
    g.Radius = angles.z;
    g.RollAngle = roll;
    g.FOV = fov;
    g.LookAt = lookAt;
    Periods = periods;
    Damping = damping;
    g.OrbitVAngle = FindBestAngleGoal(StartAnimCameraData.OrbitVAngle, g.OrbitVAngle);
    g.OrbitHAngle = FindBestAngleGoal(StartAnimCameraData.OrbitHAngle, g.OrbitHAngle);
    g.RollAngle = FindBestAngleGoal(StartAnimCameraData.RollAngle, g.RollAngle);
    TotalAnimationTime = totalTime;
    CurrentAnimationTime = 0.0f;
}

void SelectCarCameraMover::SetDataForUserControl() {
    // Already under user control, so speeds set earlier for other axes must survive this call.
    if (ControlMode == kUserControl)
        return;
    // With start and goal equal, the look point stays put whatever blend weight Update computes.
    StartAnimCameraData.LookAt = GoalAnimCameraData.LookAt = CurrentCameraData.LookAt;
    RadiusSpeed = OrbitVSpeed = OrbitHSpeed = FocusSpeed = RollSpeed = 0.0f;
    CurrentAnimationTime = 0.0f;
}

bool SelectCarCameraMover::SpeedCall(bool reset) {
    if (ControlMode == kMoving)
        return false;
    if (reset)
        SetDataForUserControl();
    // Set after the reset, which does nothing once the mode is already user control.
    ControlMode = kUserControl;
    return true;
}

// The speed stays in force on later updates until it is replaced, so stopping the motion takes a
// call with 0.
void SelectCarCameraMover::SetVRotateSpeed(float speed, bool reset) {
    if (SpeedCall(reset))
        OrbitVSpeed = speed;
}

void SelectCarCameraMover::SetHRotateSpeed(float speed, bool reset) {
    if (SpeedCall(reset))
        OrbitHSpeed = speed;
}

void SelectCarCameraMover::SetZoomSpeed(float speed, bool reset) {
    if (SpeedCall(reset))
        RadiusSpeed = speed;
}

// The amount becomes a rate of change of the field of view, with left and right giving opposite
// signs. Any other direction returns before user control is taken.
void SelectCarCameraMover::MoveFocus(float amount, eCameraFocus focus) {
    if (ControlMode == kMoving)
        return;
    if (focus == FOCUS_LEFT)
        FocusSpeed = amount;
    else if (focus == FOCUS_RIGHT)
        FocusSpeed = -amount;
    else
        return;
    ControlMode = kUserControl;
}

void SelectCarCameraMover::Tilt(float, eCameraTilt tilt) {
    if (ControlMode != kMoving && (tilt == TILT_UP || tilt == TILT_DOWN))
        ControlMode = kUserControl;
}

void SelectCarCameraMover::Dutch(float amount, eCameraDutch dutch) {
    if (ControlMode == kMoving)
        return;
    if (dutch == DUTCH_LEFT)
        RollSpeed = amount / 2.0f;
    else if (dutch == DUTCH_RIGHT)
        RollSpeed = -amount / 2.0f;
    else
        return;
    ControlMode = kUserControl;
}

void SelectCarCameraMover::Update(float dt) {
    SelectCarCameraData &c = CurrentCameraData;
    if (ControlMode != kHolding) {
        CurrentAnimationTime += dt;
        const float t = CurrentAnimationTime, T = TotalAnimationTime;
        // Written as a negation so that a move with zero duration completes on its first update.
        const bool done = !(T > 0.0f && t < T);
        const float b = Ease(t, T, Damping, Periods);
        const SelectCarCameraData &s = StartAnimCameraData, &g = GoalAnimCameraData;
        if (ControlMode == kUserControl) {
            // Speeds are amounts per sixtieth of a second: at dt = 1/30, k is 2, so an orbit speed
            // of 1 turns 2 degrees and a zoom speed of 1 changes the radius by 0.25.
            const float k = 60.0f * dt;
            const bool limits = !CarGuysCamera;
            c.OrbitHAngle += OrbitHSpeed * k;
            c.OrbitVAngle += OrbitVSpeed * k;
            c.Radius += RadiusSpeed * k * 0.125f;
            c.FOV += FocusSpeed * k;
            c.RollAngle += RollSpeed * k;
            if (limits) {
                c.OrbitVAngle = std::clamp(c.OrbitVAngle, 90.0f, 125.0f);
                c.Radius = std::clamp(c.Radius, 4.65f, 10.0f);
                c.FOV = std::clamp(c.FOV, 20.0f, 90.0f);
                c.RollAngle = Wrap360(c.RollAngle);
            }
            c.LookAt = Toward(s.LookAt, g.LookAt, b);
            c.OrbitHAngle = Wrap360(c.OrbitHAngle);
        } else if (ControlMode == kMoving) {
            c.OrbitVAngle = Mix(s.OrbitVAngle, g.OrbitVAngle, b);
            // The goal may lie outside 0 to 360 after the short-way choice, so the blended angle
            // is brought back here.
            c.OrbitHAngle = Wrap360(Mix(s.OrbitHAngle, g.OrbitHAngle, b));
            c.Radius = Mix(s.Radius, g.Radius, b);
            c.RollAngle = Wrap360(Mix(s.RollAngle, g.RollAngle, b));
            c.FOV = Mix(s.FOV, g.FOV, b);
            c.LookAt = Toward(s.LookAt, g.LookAt, b);
            // The mode changes only after the pose has been blended with the final weight, so
            // holding begins at the goal.
            if (done)
                ControlMode = kHolding;
        }
    }
    bMatrix4 matrix;
    CreateCameraMatrix(&matrix, &c);
    Camera *camera = GetCamera();
    if (!camera)
        return;
    if (!Camera::StopUpdating) {
        camera->SetFieldOfView(DegreesToAngle(c.FOV));
        // A focal distance of zero or less switches off all four depth-of-field settings together.
        const bool focus = c.FocalDistance > 0.0f;
        camera->SetDepthOfField(focus ? c.FocalDistance : 0.0f);
        camera->SetFocalDistance(focus ? c.FocalDistance : 0.0f);
        camera->SetDOFFalloff(focus ? 1.0f : 0.0f);
        camera->SetDOFMaxIntensity(focus ? 3.0f : 0.0f);
    }
    camera->SetCameraMatrix(matrix, dt);
}

void SelectCarCameraMover::CreateCameraMatrix(bMatrix4 *out, SelectCarCameraData *pose) {
    bMatrix4 m{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
    eRotateZ(&m, &m, DegreesToAngle(pose->OrbitHAngle));
    eRotateX(&m, &m, DegreesToAngle(pose->OrbitVAngle));
    const bVector3 back(0.0f, 0.0f, pose->Radius);
    eTranslate(&m, &m, &back);
    bMatrix4 inverse;
    eInvertTransformationMatrix(&inverse, &m);
    // LookAt is relative to the car, so the same pose works wherever the car stands.
    const bVector3 look = Add(pose->LookAt, pose->mCarPosition);
    // Row 3 of the inverse is the eye's offset from the look point, with length Radius. Only this
    // position is kept from the orbit matrix; the view is rebuilt below so that roll can enter
    // through the up vector.
    const bVector3 eye = Add(Row3(inverse.v3), look);
    Camera *camera = GetCamera();
    if (camera && !Camera::StopUpdating)
        camera->SetTargetDistance(Len(Sub(eye, look)));
    bVector3 up;
    ComputeBankedUpVector(&up, &eye, &look, DegreesToAngle(pose->RollAngle));
    eCreateLookAtMatrix(out, eye, look, up);
    // The gap adjustments work on the finished matrix, and only while the user steers in photo
    // mode outside the frontend. Timed moves keep their planned path.
    if (FEPhotoModeStateManager::sInstance && !TheGameFlowManager.IsInFrontend() &&
        ControlMode == kUserControl) {
        MinGapTopology(out, &pose->mCarPosition);
        const bVector3 still(0.0f, 0.0f, 0.0f);
        MinGapCars(out, &pose->mCarPosition, &still);
    }
}
