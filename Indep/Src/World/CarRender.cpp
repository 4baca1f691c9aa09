#include "World/CarRender.hpp"

#include "Camera/Camera.hpp"
#include "Lumivex/eEnvMapE.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"
#include "World/CarPart.hpp"
#include "World/CarRenderConn.hpp"
#include "World/RideInfo.hpp"

int NumFrontEndRenderingCars = 0;
int DrawCars = 1;
bVector4 EnvMapEyeOffset(0.0f, 0.0f, 0.95f, 0.0f);
bVector4 EnvMapCamOffset(0.0f, 0.0f, 0.6f, 0.0f);

namespace {
int IdOf(const View *view) {
    return view ? view->GetID() : -1;
}
} // namespace

void UpdateEnvironmentMapCameras() {
    FrameTraceNote("UpdateEnvironmentMapCameras");
    // Only the camera anchor knows the followed car until the cars land.
    View *view = View::GetView(EVIEW_PLAYER1);
    CameraMover *mover = view ? view->GetFirstCameraMover() : nullptr;
    CameraAnchor *anchor = mover ? mover->GetAnchor() : nullptr;
    Camera *camera = view ? view->GetCamera() : nullptr;
    if (!anchor || !camera)
        return;
    const bVector3 &c = camera->GetCurrentKey().Position, &e = anchor->mGeomPos;
    bVector3 viewer(c.x + EnvMapCamOffset.x, c.y + EnvMapCamOffset.y, c.z + EnvMapCamOffset.z);
    bVector3 centre(e.x + EnvMapEyeOffset.x, e.y + EnvMapEyeOffset.y, e.z + EnvMapEyeOffset.z);
    eGetEnvMap()->UpdateCameras(&viewer, &centre);
}
bool IsAnyFrontEndCars() {
    return NumFrontEndRenderingCars > 0;
}
void SetFeCarRenderFlagsGlob(int draw_solid, int draw_alpha, int draw_shadows) {
    FrameTraceNote("SetFeCarRenderFlagsGlob", -1, draw_solid | draw_alpha << 1 | draw_shadows << 2);
}
void RenderFrontEndCars(View *view, int, unsigned int) {
    if (DrawCars)
        FrameTraceNote("RenderFrontEndCars", IdOf(view));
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

int RenderWindTunnelType = -1;
void SetRenderWindTunnelType(int type) {
    RenderWindTunnelType = type;
}
void DisableRenderWindTunnel() {
    RenderWindTunnelType = -1;
}

uint32_t CarRenderInfo::FindCarPart(int slot) const {
    const DBCarPart *part = mRideInfo && slot >= 0 ? mRideInfo->GetPart(slot) : nullptr;
    return part ? part->GetModelNameHash(0, 0, 0) : 0;
}
