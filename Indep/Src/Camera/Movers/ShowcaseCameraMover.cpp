/*
 * Builds three kinds of look-at view and sends them to the camera: beside a car, between stored
 * points, and from race-start attributes around a ground point. Each mover's Update is a no-op for
 * the camera when GetCamera gives null. Camera::StopUpdating holds back the lens settings, but the
 * matrix is still sent. The showcase view is rebuilt from the car's pose at each Update, so its
 * settings may change between frames.
 */
#include "Camera/Movers/ShowcaseCameraMover.hpp"

#include "Camera/CameraVector.hpp"
#include "Lumivex/eMathE.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bMath.hpp"
#include "World/WorldConnFrame.hpp"
#include "World/common/WCollisionMgr.hpp"

#include <cmath>

using namespace CameraVector;

bVector3 gPhoto_CarPosBias(2.0f, 0.0f, 0.0f);

namespace {

// A full turn is 65536 units, so 90 degrees gives 5898240 / 360 = 16384. The product passes
// through an int, so the input must stay below 32768 degrees in size.
bAngle DegreesToAngle(float degrees) {
    return static_cast<bAngle>(static_cast<int>(degrees * 65536.0f) / 360);
}

float Tan(bAngle a) {
    return bSin(a) / bCos(a);
}

// Row vector times the rotation rows of m.
bVector3 Rotate(const bMatrix4 &m, const bVector3 &v) {
    return bVector3(v.x * m.v0.x + v.y * m.v1.x + v.z * m.v2.x, v.x * m.v0.y + v.y * m.v1.y + v.z * m.v2.y,
                    v.x * m.v0.z + v.y * m.v1.z + v.z * m.v2.z);
}

bVector4 Normalised4(const bVector4 &r) {
    const float l = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    return l > 0.0f ? bVector4(r.x / l, r.y / l, r.z / l, r.w / l) : r;
}

bVector4 Cross4(const bVector4 &a, const bVector4 &b) {
    bVector3 c;
    const bVector3 x = Row3(a), y = Row3(b);
    bCross(&c, &x, &y);
    return bVector4(c.x, c.y, c.z, 0.0f);
}

void MarkCut(Camera *camera) {
    if (!camera)
        return;
    camera->bClearVelocity = true;
    camera->LastDisparateTime = RealTimeFrames;
}

} // namespace

ShowcaseCameraMover::ShowcaseCameraMover(int view, CameraAnchor *car, bool rightSide)
    : CameraMover(view, CM_SHOWCASE), pCar(car) {
    MarkCut(GetCamera());
    // Resets mLatAng, so the sign flip for the right side has to come after it.
    SetFromTweakables();
    if (rightSide)
        mLatAng = -mLatAng;
    BuildPhotoCameraMatrix();
}

void ShowcaseCameraMover::SetFromTweakables() {
    mUpAng = 10.0f;
    mDist = 5.0f;
    mLatAng = 90.0f;
    mCarPosBias = gPhoto_CarPosBias;
    mFOV = 90.0f;
    mDOF = 0.0f;
    mFd = 0.0f;
}

void ShowcaseCameraMover::ResetState() {
    MarkCut(GetCamera());
}

void ShowcaseCameraMover::BuildPhotoCameraMatrix() {
    bMatrix4 R = pCar->mGeomRot;
    R.v3 = bVector4(0.0f, 0.0f, 0.0f, 1.0f);
    // Replacing the up row and flattening the other two drops the car's pitch and roll. The cross
    // products then make the rows perpendicular and of unit length again, leaving the heading.
    R.v2 = bVector4(0.0f, 0.0f, 1.0f, 0.0f);
    R.v0.z = 0.0f;
    R.v1.z = 0.0f;
    R.v0 = Normalised4(Cross4(R.v1, R.v2));
    R.v1 = Normalised4(Cross4(R.v2, R.v0));
    const bVector3 target = Add(pCar->mGeomPos, Rotate(R, mCarPosBias));
    // The floor is written back to the member; at distance 5 it keeps the eye at least 0.26 above
    // the target.
    if (mUpAng < 3.0f)
        mUpAng = 3.0f;
    const bAngle lat = DegreesToAngle(mLatAng);
    const float sL = bSin(lat), cL = bCos(lat), sU = bSin(DegreesToAngle(mUpAng));
    // The defaults 90, 10 and 5 give (0, 5, 0.87). The up angle does not shorten the horizontal
    // part, so the eye stands about 5.07 from the target.
    const bVector3 offset(cL * mDist, sL * mDist, sU * mDist);
    const bVector3 eye = Add(Rotate(R, offset), target);
    bMatrix4 view;
    eCreateLookAtMatrix(&view, eye, target, bVector3(0.0f, 0.0f, 1.0f));
    MinGapTopology(&view, &pCar->mGeomPos);
    mCameraMatrix = view;
}

void ShowcaseCameraMover::Update(float dt) {
    BuildPhotoCameraMatrix();
    Camera *camera = GetCamera();
    if (!camera)
        return;
    if (!Camera::StopUpdating) {
        camera->SetFieldOfView(DegreesToAngle(mFOV));
        camera->SetDepthOfField(mDOF);
        camera->SetFocalDistance(mFd);
    }
    camera->SetCameraMatrix(mCameraMatrix, dt);
}

void StillCameraMover::Update(float dt) {
    Camera *camera = GetCamera();
    if (!camera)
        return;
    bMatrix4 m;
    eCreateLookAtMatrix(&m, Eye, Look, Up);
    if (!Camera::StopUpdating)
        camera->SetFieldOfView(FOV);
    camera->SetCameraMatrix(m, dt);
}

RaceStartCameraMover::RaceStartCameraMover(int view, const bVector3 *position, unsigned short angle)
    : CameraMover(view, CM_RACE_START),
      mCameraRaceStartAttr(
          Attrib::FindCollection(Attrib::Gen::cameraracestart::ClassKey(), Attrib::StringToKey("default"))),
      mPosition(*position), mAngle(angle) {
    float h = 0.0f;
    // The simulation height becomes the z of this position; when no ground is found the given z
    // stays.
    if (WCollisionMgr(0).GetWorldHeightAtPointRigorous(WorldConn::ToSimulation(mPosition), h, nullptr))
        mPosition.z = h;
}

void RaceStartCameraMover::Update(float dt) {
    Camera *camera = GetCamera();
    if (!camera)
        return;
    const Attrib::Gen::cameraracestart &A = mCameraRaceStartAttr;
    const float s = bSin(mAngle), c = bCos(mAngle);
    const bVector3 &p = mPosition;
    const float position = A.Position(), lat = A.LatOffset();
    const bVector3 eye(p.x + c * position - s * lat, p.y + s * position + c * lat, p.z + A.Height());
    const float k = Tan(DegreesToAngle(A.Pitch()));
    const float w = lat - Tan(DegreesToAngle(A.LatAngle())) * position;
    // Seen along the heading, look minus eye is -position times (1, tan LatAngle, tan Pitch). With
    // position 10 and a pitch of 45 degrees, look lies 10 below the eye.
    const bVector3 look(p.x - s * w, p.y + c * w, eye.z - k * position);
    // The factor is 1/45, so a Tilt of 45 gives (0, 1, 1), a lean of 45 degrees toward world Y.
    const bVector3 up(0.0f, A.Tilt() * 0.022222223f, 1.0f);
    if (!Camera::StopUpdating)
        camera->SetFieldOfView(DegreesToAngle(A.Fov()));
    // Eye on the look-at point (no values) has no direction: keep the last view.
    const bVector3 d = Sub(look, eye);
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) {
        const bMatrix4 last = *camera->GetCameraMatrix();
        camera->SetCameraMatrix(last, dt);
        return;
    }
    bMatrix4 m;
    eCreateLookAtMatrix(&m, eye, look, up);
    camera->SetCameraMatrix(m, dt);
}
