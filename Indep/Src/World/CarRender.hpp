#pragma once
// The cars' drawing entry points of the frame display: each call is
// recorded in the frame trace and handed to the vehicles' render
// connections and the front-end car list.

#include "Nokra/bVector.hpp"

class View;

#include "World/CarSlotID.hpp"

// The slot that draws wind-tunnel type t (0-9): types 0 and 9 are the
// first and tenth slots, the others the slots 105 to 112.
CAR_SLOT_ID GetRenderWindTunnelSlotID(int type);

// The reflection map's eye (the followed car) and camera are raised by these.
extern bVector4 EnvMapEyeOffset, EnvMapCamOffset;
void UpdateEnvironmentMapCameras();
bool IsAnyFrontEndCars();
void SetFeCarRenderFlagsGlob(int draw_solid, int draw_alpha, int draw_shadows);
extern int DrawCars;
void RenderFrontEndCars(View *view, int, unsigned int);
void RenderCars(View *view, int, unsigned int);
void RenderVehicleFlares(View *view, int, int render_flare_flags);
void RenderFEFlares(View *view, int);
// The car render service of each frame: the cars' connections, then their
// pieces', pull their packets.
void CarRender_Service(float dT);

// The wind-tunnel slot the car renderer draws trails from; a value that is
// none of the ten wind-tunnel slots shows nothing (1 at start, 0 after
// DisableRenderWindTunnel).
extern int DrawWindTunnel;
bool IsWindTunnelSlot(int slot);
void SetRenderWindTunnelType(int type);
void DisableRenderWindTunnel();

#include "World/CarRenderInfo.hpp"

class AutoSculpt;
class eModel;

// A car the front end shows without simulating it: a copy of the ride, its
// render record, and the matrices its screen sets every frame.
class FrontEndRenderingCar : public bTNode<FrontEndRenderingCar> {
public:
    FrontEndRenderingCar(RideInfo *ride_info, int view_id);
    ~FrontEndRenderingCar();
    FrontEndRenderingCar(const FrontEndRenderingCar &) = delete;
    FrontEndRenderingCar &operator=(const FrontEndRenderingCar &) = delete;

    // Shows another ride (null: none).
    void ReInit(RideInfo *ride_info);
    bool LookupWheelPosition(unsigned int wheel, bVector4 *position);
    bool LookupWheelRadius(unsigned int wheel, float &radius);
    AutoSculpt *GetAutoSculpt() { return &mRideInfo.mAutoSculpt; }
    // The front-end pitch and lift, after the screen set the body matrix.
    void UpdateRenderMatrix();

    RideInfo mRideInfo;
    CarRenderInfo *RenderInfo = nullptr;
    int32_t ViewID;
    float Height = 0.0f;
    bVector4 Position{0.0f, 0.0f, 0.0f, 0.0f};
    bMatrix4 BodyMatrix;
    bMatrix4 TireMatrices[4];
    bMatrix4 BrakeMatrices[4];
    eModel *OverrideModel = nullptr;
    int32_t Visible = 1;
    int32_t nPasses = 1;
    int32_t Reflection = 0;
    int32_t LightsOn = 0;
    int32_t CopLightsOn = 0;
};

extern bTList<FrontEndRenderingCar> FrontEndRenderingCarList;
// The extra offset of a mirrored front-end car.
extern bVector4 feposoff;
// Refreshes the render records of the front-end cars of a car type (0: all).
void RefreshAllFrontEndCarRenderInfos(int type);
