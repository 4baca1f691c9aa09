#include "World/CarRender.hpp"

#include "Camera/Camera.hpp"
#include "Lumivex/eEnvMapE.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"
#include "World/CarPart.hpp"
#include "World/CarRenderConn.hpp"
#include "World/RideInfo.hpp"
#include "Frontend/FEManager.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eModel.hpp"
#include "Nokra/bMath.hpp"
#include "World/CarInfo.hpp"

int DrawCars = 1;
bVector4 EnvMapEyeOffset(0.0f, 0.0f, 0.95f, 0.0f);
bVector4 EnvMapCamOffset(0.0f, 0.0f, 0.6f, 0.0f);
bVector4 feposoff(0.0f, 0.0f, -0.35f, 0.0f);
bTList<FrontEndRenderingCar> FrontEndRenderingCarList;

namespace {

int IdOf(const View *view) {
    return view ? view->GetID() : -1;
}

const bMatrix4 kIdentity = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                            bVector4(0, 0, 0, 1)};

// The eye of the reflection map when the followed car is a player's body.
bVector3 gEnvMapPlayerEye(0.0f, 0.0f, 0.0f);

const UMath::Vector4 *TireOffset(const CarRenderInfo &info, unsigned int wheel) {
    return static_cast<const UMath::Vector4 *>(
        info.mAttributes.GetAttributePointer(Attrib::Gen::ecar::TireOffsets_Key(), wheel));
}

} // namespace

// FrontEndRenderingCar.

FrontEndRenderingCar::FrontEndRenderingCar(RideInfo *ride_info, int view_id)
    : ViewID(view_id), BodyMatrix(kIdentity) {
    ReInit(ride_info);
    for (int i = 0; i < 4; ++i)
        TireMatrices[i] = BrakeMatrices[i] = kIdentity;
    FrontEndRenderingCarList.AddTail(this);
}

FrontEndRenderingCar::~FrontEndRenderingCar() {
    // The frame being drawn may still read the car's models and matrices.
    eWaitUntilRenderingDone();
    delete RenderInfo;
    RenderInfo = nullptr;
    if (OverrideModel) {
        OverrideModel->UnInit();
        delete OverrideModel;
    }
    OverrideModel = nullptr;
    Remove();
}

void FrontEndRenderingCar::ReInit(RideInfo *ride_info) {
    delete RenderInfo;
    RenderInfo = nullptr;
    if (!ride_info)
        return;
    mRideInfo = *ride_info;
    RenderInfo = new CarRenderInfo(&mRideInfo);
}

bool FrontEndRenderingCar::LookupWheelPosition(unsigned int wheel, bVector4 *position) {
    if (!RenderInfo || !position)
        return false;
    const Attrib::Gen::ecar &a = RenderInfo->mAttributes;
    const float h =
        (a.MinFERideHeight() + mRideInfo.GetRideHeight() * (a.MaxFERideHeight() - a.MinFERideHeight())) *
        0.0254f;
    const UMath::Vector4 *t = TireOffset(*RenderInfo, wheel);
    if (!t)
        return false;
    *position = bVector4(t->x, t->y, t->z, t->w);
    const void *c = a.GetAttributePointer(Attrib::Gen::ecar::FECompressions_Key(), wheel / 2);
    position->z += (c ? *static_cast<const float *>(c) : 0.0f) - h;
    const UMath::Vector4 *front = TireOffset(*RenderInfo, 0), *rear = TireOffset(*RenderInfo, 2);
    if (front && rear && wheel < 2) {
        const bAngle angle = static_cast<bAngle>(static_cast<int>(a.ExtraFEPitch() * 65536.0f) / 360);
        position->z += bSin(angle) / bCos(angle) * (front->x - rear->x);
    }
    position->w = 1.0f;
    return true;
}

bool FrontEndRenderingCar::LookupWheelRadius(unsigned int wheel, float &radius) {
    const UMath::Vector4 *t = RenderInfo ? TireOffset(*RenderInfo, wheel) : nullptr;
    if (!t)
        return false;
    radius = t->w;
    return true;
}

void FrontEndRenderingCar::UpdateRenderMatrix() {
    if (!RenderInfo)
        return;
    const Attrib::Gen::ecar &a = RenderInfo->mAttributes;
    const bAngle angle = static_cast<bAngle>(static_cast<int>(a.ExtraFEPitch() * 0.017453f * 10430.378f));
    const float s = bSin(angle), c = bCos(angle);
    const bMatrix4 pitch = {bVector4(c, 0, -s, 0), bVector4(0, 1, 0, 0), bVector4(s, 0, c, 0),
                            bVector4(0, 0, 0, 1)};
    bMatrix4 m;
    bMulMatrix(&m, &BodyMatrix, &pitch);
    BodyMatrix = m;
    BodyMatrix.v3.x += BodyMatrix.v2.x;
    BodyMatrix.v3.y += BodyMatrix.v2.y;
    BodyMatrix.v3.z += BodyMatrix.v2.z;
}

void RefreshAllFrontEndCarRenderInfos(int type) {
    for (FrontEndRenderingCar *c : FrontEndRenderingCarList)
        if (c->RenderInfo && (type == 0 || static_cast<int>(c->mRideInfo.Type) == type))
            c->RenderInfo->Refresh();
}

void UpdateEnvironmentMapCameras() {
    FrameTraceNote("UpdateEnvironmentMapCameras");
    View *view = View::GetView(EVIEW_PLAYER1);
    CameraMover *mover = view ? view->GetFirstCameraMover() : nullptr;
    Camera *camera = view ? view->GetCamera() : nullptr;
    const bVector3 *eye = nullptr;
    if (mover) {
        if (CameraAnchor *anchor = mover->GetAnchor()) {
            eye = &anchor->mGeomPos;
        } else if (IPlayer *player = IPlayer::First(PLAYER_LOCAL)) {
            const ISimable *simable = player->GetSimable();
            const IRigidBody *body = simable ? simable->GetRigidBody() : nullptr;
            if (body) {
                const UMath::Vector3 &p = body->GetPosition();
                gEnvMapPlayerEye =
                    bVector3(p.z - EnvMapEyeOffset.x, -p.x - EnvMapEyeOffset.y, p.y - EnvMapEyeOffset.z);
                eye = &gEnvMapPlayerEye;
            }
        }
    }
    bVector3 carEye;
    if (!eye && !FrontEndRenderingCarList.IsEmpty()) {
        const bVector4 &p = FrontEndRenderingCarList.GetHead()->Position;
        carEye = bVector3(p.x, p.y, p.z);
        eye = &carEye;
    }
    if (!eye || !camera)
        return;
    const bVector3 &c = camera->GetCurrentKey().Position;
    bVector3 viewer(c.x + EnvMapCamOffset.x, c.y + EnvMapCamOffset.y, c.z + EnvMapCamOffset.z);
    bVector3 centre(eye->x + EnvMapEyeOffset.x, eye->y + EnvMapEyeOffset.y, eye->z + EnvMapEyeOffset.z);
    eGetEnvMap()->UpdateCameras(&viewer, &centre);
}
bool IsAnyFrontEndCars() {
    return !FrontEndRenderingCarList.IsEmpty();
}
void SetFeCarRenderFlagsGlob(int draw_solid, int draw_alpha, int draw_shadows) {
    FrameTraceNote("SetFeCarRenderFlagsGlob", -1, draw_solid | draw_alpha << 1 | draw_shadows << 2);
    for (FrontEndRenderingCar *c : FrontEndRenderingCarList) {
        if (!c->RenderInfo || !c->Visible)
            continue;
        c->RenderInfo->AAdraw_solid = draw_solid;
        c->RenderInfo->AAdraw_alpha = draw_alpha;
        c->RenderInfo->AAdraw_shadows = draw_shadows;
    }
}
void RenderFrontEndCars(View *view, int reflection, unsigned int) {
    if (!DrawCars)
        return;
    FrameTraceNote("RenderFrontEndCars", IdOf(view));
    if (reflection && FEManager::mInstance && FEManager::mInstance->GetGarageType() == GARAGETYPE_CAR_LOT)
        return;
    for (FrontEndRenderingCar *c : FrontEndRenderingCarList) {
        if (!c->RenderInfo || !c->Visible)
            continue;
        c->RenderInfo->mFEHeight = c->Height;
        FrameTraceNote("CarRenderInfo::Render", IdOf(view), reflection);
        const bVector3 at(c->Position.x, c->Position.y, c->Position.z);
        c->RenderInfo->Render(view, &at, &c->BodyMatrix, &c->BodyMatrix, c->TireMatrices, c->BrakeMatrices,
                              c->BrakeMatrices, 0, c->LightsOn, 0, reflection, 1.0f, CARPART_LOD_A,
                              CARPART_LOD_A);
    }
}
void RenderCars(View *view, int reflection, unsigned int renderFlags) {
    FrameTraceNote("RenderCars", IdOf(view));
    VehicleRenderConn::RenderAll(view, reflection, renderFlags);
}
void RenderVehicleFlares(View *view, int reflection, int render_flare_flags) {
    FrameTraceNote("RenderVehicleFlares", IdOf(view), render_flare_flags);
    VehicleRenderConn::RenderFlares(view, reflection, render_flare_flags);
}
void RenderFEFlares(View *, int) {}

CAR_SLOT_ID GetRenderWindTunnelSlotID(int type) {
    return type == 0   ? CARSLOTID_WINDTUNNEL_TYPE1
           : type == 9 ? CARSLOTID_WINDTUNNEL_TYPE10
                       : static_cast<CAR_SLOT_ID>(CARSLOTID_WINDTUNNEL_TYPE10 + type);
}

void CarRender_Service(float dT) {
    VehicleRenderConn::FetchData(dT);
    VehicleFragmentConn::FetchData(dT);
}

int DrawWindTunnel = 1;
bool IsWindTunnelSlot(int slot) {
    return slot == CARSLOTID_WINDTUNNEL_TYPE1 || slot == CARSLOTID_WINDTUNNEL_TYPE10 ||
           (slot >= CARSLOTID_WINDTUNNEL_TYPE2 && slot <= CARSLOTID_WINDTUNNEL_TYPE9);
}
void SetRenderWindTunnelType(int type) {
    DrawWindTunnel = GetRenderWindTunnelSlotID(type);
}
void DisableRenderWindTunnel() {
    DrawWindTunnel = 0;
}
