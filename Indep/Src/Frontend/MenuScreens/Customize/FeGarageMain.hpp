#pragma once
// The garage behind every front-end screen: the player's car on its stage
// of the front-end track, framed per screen from the fecameras attributes,
// moved by the front end's cinematic shots between screens, orbited and
// zoomed with the right stick and triggers, and a black polygon to fade
// the whole picture. One instance, reached by every flow that shows a car.

#include "Database/VehicleDB.hpp"
#include "Frontend/IUnplugErrorAllowable.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Nokra/bVector.hpp"
#include "World/TrackInfo.hpp"

#include <cstdint>

class ActionQueue;
class AutoSculpt;
class FrontEndRenderingCar;
class GarageCarLoader;
class SelectCarCameraMover;
class RideInfo;
namespace Attrib::Gen {
class pvehicle;
}
namespace Physics::Info {
struct PerformanceMatching;
}

enum eGarageCarState { GARAGE_CAR_WAITING_FOR_LOAD = 0, GARAGE_CAR_NONE = 1 };

// Which stage the car stands on, by its position marker's name.
enum eSafehouse {
    eSafehouse_None = 0,
    eSafehouse_Muscle = 1,
    eSafehouse_Tuner = 2,
    eSafehouse_Exotic = 3,
    eSafehouse_CarLot_Muscle = 4,
    eSafehouse_CarLot_Tuner = 5,
    eSafehouse_CarLot_Exotic = 6,
    eSafehouse_CarLot_Druvex = 7,
    eSafehouse_Main = 8,
    eSafehouse_Generic = 9,
    eSafehouse_CarClass = 10,
};

class FeGarageMain : public MenuScreen, public IUnplugErrorAllowable {
public:
    static inline FeGarageMain *spInstance = nullptr;
    static inline int sCarlotLocation = 0;

    static constexpr unsigned kHideForMovie = 0x0AD4BBDC;
    static constexpr unsigned kShowAfterMovie = 0x18883F75;
    static constexpr unsigned kCarLoaded = 0xF27CC04B;
    static constexpr unsigned kCarLoading = 0x293B0977;
    static constexpr uint32_t kDefaultSafehouse = 0x1B12CAD8;
    static constexpr uint32_t kDefaultCamera = 0xF907E767;
    static constexpr uint32_t kRandomCarParent = 0x064FDAB6;
    static constexpr uint32_t kNoCar = 0xFFFFFFFF;
    // FEHashUpper("FEICEGradient.fng").
    static constexpr uint32_t kGradientPackage = 0x16BE9032;

    explicit FeGarageMain(ScreenConstructorData *data);
    ~FeGarageMain() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    bool IsUnplugMessageAllowed() override { return !mBlackPolyVisible; }

    void Update();
    void SetRideInfo(RideInfo *ride, FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint);
    void SetRideInfo(uint32_t handle, BLUEPRINT_NUMBER blueprint);
    RideInfo *GetRideInfo();
    RideInfo *GetLoadingRideInfo();
    void ShowRandomCar();
    // The dyno's simulated car, placed and removed by the front end's simulation.
    void LoadSimCar(const Attrib::Gen::pvehicle &attributes, RideInfo *ride,
                    Physics::Info::PerformanceMatching *matching);
    void UnloadSimCar();
    void CancelCarLoad();
    void EnableCarRendering();
    void DisableCarRendering();
    bool IsCarRendering() const;
    AutoSculpt *GetAutosculpt();
    void ZoomCameraView(float value, bool out);
    float GetHorizontalCameraAngle() const;
    eSafehouse GetSafehouseType() const;
    void SetTrackPositionMarker(const char *name);
    void ShowBlackPoly();
    void HideBlackPoly();
    // A shot by name ("FEICECAM_..."): false when no collection names it.
    bool PlayICECam(const char *name);
    bool TryToPlayICECam(uint32_t hash);
    void ICECamFinished();
    // A fresh orbit camera of the garage's view on the car; the old one goes.
    SelectCarCameraMover *CreateNewCameraMover();
    SelectCarCameraMover *GetCameraMover() const { return mpCameraMover; }
    // Where the car stands on the garage stage.
    void GetTrackPosition(bVector3 &out) const { out = mTrackPosition; }

    // The fecameras collection framing the package (0: none).
    uint32_t FindScreenInfo(FEPackage *package);
    uint32_t FindScreenCameraInfo() const { return FindSafehouseCameraInfo(mScreenKey); }
    uint32_t FindSafehouseCameraInfo(uint32_t key) const;
    uint32_t FindSafehouseInfo() const;
    bool HaveAttributesChanged() const { return false; }
    // The mouse does not move the garage's camera.
    void HandleMouseInput() {}

    FrontEndRenderingCar *mRenderingCar = nullptr;
    GarageCarLoader *mGarageCarLoader = nullptr;
    uint32_t mCarHandle = kNoCar;
    SelectCarCameraMover *mpCameraMover = nullptr;
    TrackPositionMarker mCarPosition{};
    eGarageCarState mCarState = GARAGE_CAR_NONE;
    uint8_t mCarPosMarkerId = 0;
    float mTimeToMoveCarPos = 0.0f;
    float mTimeToStartFEngEnter = 0.0f;
    bool mICECamPlaying = false;
    ActionQueue *mActionQ[2] = {nullptr, nullptr};
    int HideEntireScreen = 0;
    int ViewID = 1;
    uint32_t mScreenKey = 0;
    uint32_t mCameraKey = 0;
    uint32_t mScreenKeyCamIsSetTo = 0;
    bool bUserRotate = false;
    bool bUserZoom = true;
    bool bUserHasRotatedThisScreen = false;
    float mOrbitV = 0.0f;
    float mOrbitH = 0.0f;
    float mZoom = 0.0f;
    float mCarRotateSpeed = 0.0f;
    bool mWheelMouseScrolled = false;
    bool mBlackPolyVisible = false;
    char mTrackPositionMarkerName[32] = {};
    bool mAutosculptResetHack = false;

    // The marker's position, also what the front-end camera action orbits.
    bVector3 mTrackPosition{0.0f, 0.0f, 0.0f};

private:
    void HandleTick();
    void HandleICE();
    void HandleJoyEvents();
    void HandleSpecialCustomization(RideInfo *ride, FECustomizationRecord *record,
                                    BLUEPRINT_NUMBER blueprint);
    void UpdateRenderingCarParameters(FrontEndRenderingCar *car);
    void UpdateDepthOfField();
    void ApplyCamera(uint32_t cameraKey, bool current);
    void CheckTweakables();
    bool FindMarker(const char *name);

    float mZoomOut = 0.0f;
    float mZoomIn = 0.0f;
};
