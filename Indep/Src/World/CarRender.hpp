#pragma once
// The cars' drawing entry points of the frame display. The cars' renderer
// is not built yet: each call is recorded in the frame trace, and the
// front-end car list is empty.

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
// The front-end cars waiting to be drawn (none until the car renderer).
extern int NumFrontEndRenderingCars;
void SetFeCarRenderFlagsGlob(int draw_solid, int draw_alpha, int draw_shadows);
extern int DrawCars;
void RenderFrontEndCars(View *view, int, unsigned int);
void RenderCars(View *view, int, unsigned int);
void RenderVehicleFlares(View *view, int, int render_flare_flags);
void RenderFEFlares(View *view, int);
// The car render service of each frame: the cars' connections, then their
// pieces', pull their packets.
void CarRender_Service(float dT);

// The wind-tunnel model the car renderer draws (0-9), -1 when none.
extern int RenderWindTunnelType;
void SetRenderWindTunnelType(int type);
void DisableRenderWindTunnel();

#include "Nokra/bMatrix.hpp"

// What the highlight of the body sculpting needs of a car's render
// information until the car renderer: the placements of the tyres, the
// spoiler, the roof scoop and the exhaust tips.
class CarRenderInfo {
public:
    bMatrix4 mExhaustLocalWorldCopy[3] = {};
    bMatrix4 mTireLocalWorldCopy[4] = {};
    bMatrix4 mSpoilerLocalWorldCopy = {};
    bMatrix4 mRoofScoopLocalWorldCopy = {};
};
