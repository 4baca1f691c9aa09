#pragma once
// The cars' drawing entry points of the frame display: each call is
// recorded in the frame trace and handed to the vehicles' render
// connections; the front-end car list is empty until the car renderer.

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

// The wind-tunnel model the car renderer draws (0-9), -1 when none.
extern int RenderWindTunnelType;
void SetRenderWindTunnelType(int type);
void DisableRenderWindTunnel();

#include "Generated/AttribSys/ecar.hpp"
#include "Nokra/bList.hpp"
#include "Nokra/bMatrix.hpp"
#include "World/DamageZone.hpp"
#include "World/RideInfo.hpp"

#include <vector>

class RideInfo;
class WCollider;
struct ePositionMarker;

enum CarEffectPosition {
    CARFXPOS_NONE = 0,
    CARFXPOS_TIRE_FRONTS = 1,
    CARFXPOS_TIRE_REARS = 2,
    CARFXPOS_LEFT_TIRES = 3,
    CARFXPOS_RIGHT_TIRES = 4,
    CARFXPOS_TIRE_FL = 5,
    CARFXPOS_TIRE_FR = 6,
    CARFXPOS_TIRE_RR = 7,
    CARFXPOS_TIRE_RL = 8,
    CARFXPOS_ENGINE = 9,
    CARFXPOS_EXHAUST = 10,
    CARFXPOS_RADIATOR = 11,
    CARFXPOS_WINDSHIELD = 12,
    CARFXPOS_WINDOW_REAR = 13,
    CARFXPOS_WINDOW_LEFT_FRONT = 14,
    CARFXPOS_WINDOW_LEFT_REAR = 15,
    CARFXPOS_WINDOW_RIGHT_FRONT = 16,
    CARFXPOS_WINDOW_RIGHT_REAR = 17,
    CARFXPOS_HEADLIGHT = 18,
    CARFXPOS_HEADLIGHT_LEFT = 19,
    CARFXPOS_HEADLIGHT_RIGHT = 20,
    CARFXPOS_BRAKELIGHT = 21,
    CARFXPOS_BRAKELIGHT_LEFT = 22,
    CARFXPOS_BRAKELIGHT_RIGHT = 23,
    CARFXPOS_SIDE_MIRROR_LEFT = 24,
    CARFXPOS_SIDE_MIRROR_RIGHT = 25,
    CARFXPOS_LICENSE_PLATE_FRONT = 26,
    CARFXPOS_LICENSE_PLATE_REAR = 27,
    NUM_CARFXPOS = 28,
};

// A place on the car an effect plays at: car space, or a marker's matrix.
struct CarEmitterPosition {
    float X = 0.0f, Y = 0.0f, Z = 0.0f;
    const ePositionMarker *PositionMarker = nullptr;
};

// The render record of a loaded ride, as far as the render connections
// feed it; the car renderer that draws from it is not built yet. Besides
// what the connections write, it holds the placements the highlight of the
// body sculpting reads: tyres, spoiler, roof scoop and exhaust tips.
class CarRenderInfo {
public:
    CarRenderInfo() = default;
    // The car's ecar attributes by its type's base model name.
    explicit CarRenderInfo(RideInfo *ride);
    void Init() {}
    // Re-reads what the loader moved; nothing is kept yet.
    void Refresh() {}
    // The model name hash of the ride's part in a slot (its most detailed
    // model); 0 when the slot is empty.
    uint32_t FindCarPart(int slot) const;
    void SetDamageInfo(const DamageZone::Info &info) { mDamageInfo = info; }
    // Did the zone's glass just break (level 0 before, not now)?
    static bool WillGlassBreak(const DamageZone::Info &newDamage, const DamageZone::Info &oldDamage,
                               DamageZone::ID zone) {
        const unsigned int shift = 3u * static_cast<unsigned int>(zone);
        return (oldDamage.Value >> shift & 7u) == 0 && (newDamage.Value >> shift & 7u) != 0;
    }
    // The effect places by kind, found on the car's markers by the car
    // renderer; empty until it places them.
    std::vector<CarEmitterPosition> EmitterPositionList[NUM_CARFXPOS];

    RideInfo *mRideInfo = nullptr;
    Attrib::Gen::ecar mAttributes{static_cast<const Attrib::Collection *>(nullptr)};
    WCollider *mWCollider = nullptr;
    // The front end's lift and its pass switches.
    float mFEHeight = 0.0f;
    int AAdraw_solid = 1, AAdraw_alpha = 1, AAdraw_shadows = 1;
    // The offset of the model from the body origin when the car type has no
    // collision geometry, and the car's bounding radius.
    bVector4 ModelOffset{0.0f, 0.0f, 0.0f, 0.0f};
    float mRadius = 2.5f;
    int mMinLodLevel = 0;

    DamageZone::Info mDamageInfo = {0};
    uint32_t mOnLights = 0;
    uint32_t mBrokenLights = 0;
    uint32_t mCrackedLights = 0;
    uint32_t mBrokenWindows = 0;
    uint32_t mCrackedWindows = 0;
    bool mFlashing = false;
    float mFlashInterval = 0.0f;
    float mDeltaTime = 0.0f;
    bool NOSstate = false;
    uint16_t mSteeringR = 0;
    uint16_t mSteeringL = 0;
    float AnimTime = 0.0f;
    bVector3 mAngularVelocity{0.0f, 0.0f, 0.0f};
    bVector3 mAcceleration{0.0f, 0.0f, 0.0f};
    bVector3 mVelocity{0.0f, 0.0f, 0.0f};
    float WheelSpeeds[4] = {};
    float mWorldHeightUnderCar = 0.0f;

    bMatrix4 mExhaustLocalWorldCopy[3] = {};
    bMatrix4 mTireLocalWorldCopy[4] = {};
    bMatrix4 mSpoilerLocalWorldCopy = {};
    bMatrix4 mRoofScoopLocalWorldCopy = {};
};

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
