#pragma once
// The track-side camera: an eye beside the road ahead of a car, turning and
// zooming as the car comes past, picking a new spot when the car is hidden,
// too close or too far, and ending the jump shot once the car has landed.

#include "Camera/Camera.hpp"
#include "Camera/Movers/DrivingCameraMover.hpp"
#include "Generated/AttribSys/cameratrackcarshake.hpp"
#include "Math/Cubic.hpp"
#include "Misc/Timer.hpp"

extern const float Tweak_JumpCamSimSpeedMult[3];
extern const float Tweak_AddToEyeHeight[3];
extern const float TrackCarStartToZoom[3];
extern const float TrackCarStartingFocalDistance[3];
extern const float TrackCarFocalDistance[3];
extern const float TrackCarIsoStartingZoomDistance[3];
extern const float TrackCarIsoZoomDistance[3];
extern const float TrackCarLookOffsetX[3];
extern const float TrackCarLookOffsetZ[3];
extern const float TrackCarEyeOffsetZ[4];
extern const float Tweak_JumpCamPositionSpeedMult[4];

// Puts a simulation point on the ground under it (test 3) or lifts it out
// of the ground, then raises it by the eye offset of the test; only while racing.
void FixWorldHeight(UMath::Vector3 *point, int test);
// A factor on a new spot's score: lower close to the car, close to the
// previous spot or seen from the previous spot's direction; 1 without a
// previous spot. Render axes.
float GetCameraCutBoost(const bVector3 *prevEye, const bVector3 *newEye, const bVector3 *carPos);

class TrackCarCameraMover : public CameraMover {
public:
    TrackCarCameraMover(int nView, CameraAnchor *pCar, bool focus_effects);
    ~TrackCarCameraMover() override;

    void Init();
    void Update(float dt) override;
    CameraAnchor *GetAnchor() const override { return CarToFollow; }
    const bVector3 *GetTarget() const override;

    const bVector3 &GetEye() const { return Eye; }
    const bVector3 &GetPreviousEye() const { return PreviousEye; }
    float GetWaitTime() const { return WaitTime; }
    float GetGroundedTime() const { return GroundedTime; }
    const tCubic1D &GetFOVCubic() const { return FOVCubic; }
    // Placements so far (Init calls).
    int GetPlacements() const { return mPlacements; }

private:
    float SecondsSinceStart() const;

    bVector3 Eye{0.0f, 0.0f, 0.0f};
    bVector3 PreviousEye{0.0f, 0.0f, 0.0f};
    DC::Cubic3D *Look = nullptr;
    CameraAnchor *CarToFollow;
    Timer Started;
    tCubic1D FOVCubic;
    tCubic1D FocalDistCubic;
    Attrib::Gen::cameratrackcarshake ShakeSpline;
    float ShakeSplineParam = 0.0f;
    bool FocusEffects;
    int CameraType = 0;
    float GroundedTime = 0.0f;
    float WaitTime = 0.0f;
    int mPlacements = 0;
};
