/*
 * Builds the matrices of two cameras that follow a car and hands them to the engine once per
 * update. Both share one helper that moves the car's position to the origin, applies a rotation
 * and then adds a fixed offset. They differ in the rotation: the mirror derives its own from the
 * car's, so it turns with the car, while the picture-in-picture view keeps a constant one and
 * ignores the car's heading.
 */
#include "Camera/Movers/RearViewMirrorCameraMover.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Lumivex/eMathE.hpp"
#include "Misc/CameraShake.hpp"
#include "Render/View.hpp"

bVector3 RVMOffsetInCar(0.0f, 0.5f, 0.0f);
bVector3 PIPOffsetInCar(0.0f, 0.5f, 0.0f);
float RVMnearz = 0.75f;
float RVMfarz = 192.0f;
float PIPnearz = 0.75f;
float PIPfarz = 192.0f;

namespace {
constexpr unsigned short kRVMFov = 0x4E20;
constexpr unsigned short kPIPFov = 0xE7E;

// M = T(-at) x Q: the point moved to the origin first, then turned.
void ViewMatrix(bMatrix4 &m, const bVector3 &at, const bMatrix4 &q, const bVector3 &offset) {
    bMatrix4 t;
    eCreateTranslationMatrix(&t, bVector3(-at.x, -at.y, -at.z));
    eMulMatrix(&m, &t, &q);
    // Added after the turn, so the offset runs along the camera's axes and not the world's.
    m.v3.x += offset.x;
    m.v3.y += offset.y;
    m.v3.z += offset.z;
}
} // namespace

RearViewMirrorCameraMover::RearViewMirrorCameraMover(int view, CameraAnchor *car)
    : CameraMover(view, CM_REAR_VIEW_MIRROR), pCar(car) {
    if (pCamera && !Camera::StopUpdating)
        pCamera->SetRenderDash(0);
}

void RearViewMirrorCameraMover::Update(float dt) {
    int on = 0;
    gTheDALManager.GetInt(DAL_OPTIONS_REARVIEW_ON, on, -1, -1, -1);
    if (!on || !pCar || !pCamera)
        return;
    bMatrix4 q;
    bTransposeMatrix(&q, &pCar->mGeomRot);
    // The transpose inverts the car's rotation but moves its fourth row into the w column.
    // Clearing that column and resetting v3 leaves a pure rotation for the quarter turns below.
    q.v0.w = q.v1.w = q.v2.w = 0.0f;
    q.v3 = bVector4(0.0f, 0.0f, 0.0f, 1.0f);
    eRotateX(&q, &q, 0x4000);
    eRotateY(&q, &q, 0x4000);
    eRotateZ(&q, &q, 0);
    bMatrix4 m;
    ViewMatrix(m, pCar->mGeomPos, q, RVMOffsetInCar);
    if (!Camera::StopUpdating)
        pCamera->SetFieldOfView(kRVMFov);
    pCamera->SetNearZ(RVMnearz);
    pCamera->SetFarZ(RVMfarz);
    // The shake goes into a matrix rebuilt on each update, so it cannot accumulate.
    ApplyCameraShake(ViewID, &m);
    pCamera->SetCameraMatrix(m, dt);
}

PipCameraMover::PipCameraMover(int view, CameraAnchor *car) : CameraMover(view, CM_PIP), pCar(car) {}

PipCameraMover::~PipCameraMover() {
    if (pView)
        pView->Active = 0;
}

void PipCameraMover::Update(float dt) {
    if (!pCar || !pCamera)
        return;
    bMatrix4 q{};
    q.v0 = bVector4(1.0f, 0.0f, 0.0f, 0.0f);
    q.v1 = bVector4(0.0f, 1.0f, 0.0f, 0.0f);
    q.v2 = bVector4(0.0f, 0.0f, 1.0f, 0.0f);
    q.v3 = bVector4(0.0f, 0.0f, 0.0f, 1.0f);
    eRotateX(&q, &q, 0x8000);
    eRotateY(&q, &q, 0);
    eRotateZ(&q, &q, 0);
    const bVector3 &p = pCar->mGeomPos;
    bMatrix4 m;
    // Adding to the point shifts it in world axes, 80 units along z, whichever way the car faces.
    ViewMatrix(m, bVector3(p.x, p.y - 2.0f, p.z + 80.0f), q, PIPOffsetInCar);
    if (!Camera::StopUpdating)
        pCamera->SetFieldOfView(kPIPFov);
    pCamera->SetNearZ(PIPnearz);
    pCamera->SetFarZ(PIPfarz);
    if (pView)
        pView->Active = 1;
    pCamera->SetCameraMatrix(m, dt);
}
