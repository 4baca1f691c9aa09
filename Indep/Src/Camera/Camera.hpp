#pragma once
// A view's render camera: this frame's key, last frame's, and the rate of
// change of every value, with hand-held noise; and the movers that place it.

#include "Nokra/bList.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"
#include "UMath/UMath.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "World/common/WWorldPos.hpp"

#include <cstdint>

using bAngle = uint16_t;

struct WaveData3 {
    bVector3 frequency;
    bVector3 amplitude;
};

struct CameraParams {
    bMatrix4 Matrix; // world to camera
    bVector3 Position;
    bVector3 Direction;
    bVector3 Target;
    WaveData3 PosNoise[3];
    WaveData3 RotNoise[3]; // amplitudes in degrees
    bVector3 PosNoise2Value;
    bVector3 RotNoise2Value;
    float FocalDistance;
    float DepthOfField;
    float DOFFalloff;
    float DOFMaxIntensity;
    float NearZ;
    float FarZ;
    float LB_height;
    float SimTimeMultiplier;
    bVector4 FadeColor;
    float TargetDistance;
    bAngle FieldOfView;
};

class Camera {
public:
    // Non-zero freezes every camera.
    static int StopUpdating;

    Camera();

    void SetCameraMatrix(const bMatrix4 &matrix, float dt);
    void ClearVelocity() { bClearVelocity = true; }

    CameraParams &GetCurrentKey() { return CurrentKey; }
    const CameraParams &GetCurrentKey() const { return CurrentKey; }
    const bMatrix4 *GetCameraMatrix() const { return &CurrentKey.Matrix; }
    const bVector3 *GetPosition() const { return &CurrentKey.Position; }
    const bVector3 *GetDirection() const { return &CurrentKey.Direction; }
    const bVector3 *GetTarget() const { return &CurrentKey.Target; }
    UMath::Vector3 GetPositionSimSpace() const;
    bAngle GetFieldOfView() const { return CurrentKey.FieldOfView; }
    float GetTargetDistance() const { return CurrentKey.TargetDistance; }
    float GetFocalDistance() const { return CurrentKey.FocalDistance; }
    float GetDepthOfField() const { return CurrentKey.DepthOfField; }
    float GetDOFFalloff() const { return CurrentKey.DOFFalloff; }
    float GetDOFMaxIntensity() const { return CurrentKey.DOFMaxIntensity; }
    float GetNearZ() const { return CurrentKey.NearZ; }
    float GetFarZ() const { return CurrentKey.FarZ; }
    float GetLetterBox() const { return CurrentKey.LB_height; }
    float GetSimTimeMultiplier() const { return CurrentKey.SimTimeMultiplier; }
    const bVector4 *GetFadeColor() const { return &CurrentKey.FadeColor; }
    float GetNoiseIntensity() const { return NoiseIntensity; }
    int GetRenderDash() const { return RenderDash; }
    int GetLastDisparateTime() const { return LastDisparateTime; }
    const bVector3 *GetPreviousPosition() const { return &PreviousKey.Position; }
    const bVector3 *GetPreviousDirection() const { return &PreviousKey.Direction; }
    const bVector3 *GetPreviousTarget() const { return &PreviousKey.Target; }
    bAngle GetPreviousFieldOfView() const { return PreviousKey.FieldOfView; }
    const bVector3 *GetVelocityPosition() const { return &VelocityKey.Position; }
    const bVector3 *GetVelocityDirection() const { return &VelocityKey.Direction; }
    const bVector3 *GetVelocityTarget() const { return &VelocityKey.Target; }
    bAngle GetVelocityFieldOfView() const { return VelocityKey.FieldOfView; }

    void SetFieldOfView(bAngle fov) { CurrentKey.FieldOfView = fov; }
    void SetTargetDistance(float d) { CurrentKey.TargetDistance = d; }
    void SetFocalDistance(float d) { CurrentKey.FocalDistance = d; }
    void SetDepthOfField(float d) { CurrentKey.DepthOfField = d; }
    void SetDOFFalloff(float f) { CurrentKey.DOFFalloff = f; }
    void SetDOFMaxIntensity(float i) { CurrentKey.DOFMaxIntensity = i; }
    void SetNearZ(float z) { CurrentKey.NearZ = z; }
    void SetFarZ(float z) { CurrentKey.FarZ = z; }
    void SetLetterBox(float h) { CurrentKey.LB_height = h; }
    void SetSimTimeMultiplier(float m) { CurrentKey.SimTimeMultiplier = m; }
    void SetFadeColor(float r, float g, float b, float a) { CurrentKey.FadeColor = bVector4(r, g, b, a); }
    void SetRenderDash(int dash) { RenderDash = dash; }
    void SetLastDisparateTime(int t) { LastDisparateTime = t; }
    void SetPosNoise(int wave, const WaveData3 &w) { CurrentKey.PosNoise[wave] = w; }
    void SetRotNoise(int wave, const WaveData3 &w) { CurrentKey.RotNoise[wave] = w; }

    // Position wave: (v.x, v.y); rotation wave: (v.z, v.w).
    void SetNoiseFrequency(int wave, const bVector4 &v);
    void SetNoiseAmplitude(int wave, const bVector4 &v);
    void ResetNoise();
    // Post-multiplies the matrix by this frame's hand-held wobble.
    void ApplyNoise(bMatrix4 *matrix, float time, float scale);
    // A world point in tangent units of the half field of view; points
    // behind the camera come out mirrored.
    void ProjectNormalized(const bVector3 *world, bVector2 *out) const;
    // An angle of noise scaled from the baseline field of view to this one.
    bAngle FovRelativeAngle(bAngle a) const;
    // Shared storage: the next call overwrites it.
    const bVector3 *GetUpVec() const;

    // The per-frame step of every mover and shaker.
    static void UpdateAll(float dt);
    static void MessageFreezeCamera(bool freeze) { StopUpdating = freeze ? 1 : 0; }

    static float NoiseBase(int x);
    static float NoiseInterpolated(float x);
    static float Noise(float x);
    static float Noise2(float x);

    CameraParams CurrentKey{};
    CameraParams PreviousKey{};
    CameraParams VelocityKey{};
    bool bClearVelocity = false;
    float ElapsedTime = 1.0f;
    int LastUpdateTime = INT32_MIN;
    int LastDisparateTime = 0;
    int RenderDash = 0;
    float NoiseIntensity = 0.0f;

private:
    CameraParams KeyAsSet{};
};

// The field of view at which noise has its nominal size, and the noise
// presets of the driving and track-side cameras.
extern const unsigned short aBaselineFovNoise;
extern const bVector4 CameraNoiseHandheldFrequency, CameraNoiseHandheldAmplitude;
extern const bVector4 CameraNoiseChopperFrequency, CameraNoiseChopperAmplitude;
extern const bVector4 CameraNoiseSpeedFrequency, CameraNoiseSpeedAmplitude;
extern const bVector4 CameraNoiseTerrainFrequency, CameraNoiseTerrainAmplitude;
extern const bVector4 TrackCarCameraNoiseFrequency, TrackCarCameraNoiseAmplitude;
extern const bVector3 CameraPosNoiseSpeedFrequency, CameraPosNoiseSpeedAmplitude;
extern const bVector3 CameraRotNoiseSpeedFrequency, CameraRotNoiseSpeedAmplitude;
extern const float Noise2_Frequency[3];
extern const float Noise2_Amplitude[3];

// A drift race's scripts ask for the drift camera; it stays asked for.
extern bool gUsingDriftCam;

// The cameras the fixed views are given at start-up, and the debug camera
// that copies player 1's each frame.
extern Camera Player1Camera;
extern Camera Player2Camera;
extern Camera FlailerCamera;
extern Camera Player1RVMCamera;
// The picture-in-picture inset's own camera (it borrows the mirror's target).
extern Camera Player1PIPCamera;
extern Camera testCam;

enum CameraMoverTypes {
    CM_NONE_TYPE = 0,
    CM_DRIVE_CUBIC = 1,
    CM_DEBUG_WORLD = 2,
    CM_ROAD_EDITOR = 3,
    CM_ORBIT_CAR = 4,
    CM_REAR_VIEW_MIRROR = 5,
    CM_TRACK_CAR = 6,
    CM_MAX = 7,
    CM_SELECT_CAR = 8,
    CM_STILL = 9,
    CM_RACE_START = 10,
    CM_ZONE_FREEZE = 11,
    CM_ZONE_PREVIEW = 12,
    CM_AUTO_PILOT = 13,
    CM_ICE = 14,
    CM_ANIMATION_CONTROLLER = 15,
    CM_COP_VIEW = 16,
    CM_ANIMATION_ENTITY = 17,
    CM_SHOWCASE = 18,
    CM_PIP = 19,
    CM_LAST_MOVER_TYPE = 19,
};

enum AnchorCarClass {
    kCarClass_Default = 0,
    kCarClass_Exotic = 1,
    kCarClass_Muscle = 2,
    kCarClass_Tuner = 3,
};

namespace Attrib {
class Collection;
}

// The followed car as a camera sees it; render axes.
struct CameraAnchor {
    CameraAnchor();

    // Position, orientation, velocity and acceleration from the car's matrix.
    void Update(float dt, const bMatrix4 &carMatrix, const bVector3 &, const bVector3 &);

    const bVector3 *GetForwardVector() const { return reinterpret_cast<const bVector3 *>(&mGeomRot.v0); }
    const bVector3 *GetLeftVector() const { return reinterpret_cast<const bVector3 *>(&mGeomRot.v1); }
    const bVector3 *GetUpVector() const { return reinterpret_cast<const bVector3 *>(&mGeomRot.v2); }
    bool IsUpsideDown() const { return mGeomRot.v2.z < 0.0f; }
    bool IsTouchingGround() const { return mIsTouchingGround; }
    void SetTouchingGround(bool b) { mIsTouchingGround = b; }

    unsigned int mWorldID;
    AnchorCarClass mCarClass;
    bVector3 mDimension;
    bVector3 mGeomPos;
    bMatrix4 mGeomRot;
    bVector3 mAccel;
    bVector3 mVelocity;
    float mVelMag;
    float mTopSpeed;
    float mRPM;
    int mNumWheels;
    bool mIsTouchingGround;
    const Attrib::Collection *mSurface; // null: the empty instance
    float mForwardSlip, mSlipAngle;
    float mDriftState, mDrift;
    float mSteer;
    float mWorldCollision, mGroundCollision, mObjectCollision;
    float mNosPercentageLeft;
    float mVertigoCameraDirection, mTimeDoingVertigoEffect;
    bool mIsNosEngaged, mIsBrakeEngaged, mIsHandBrakeEngaged;
    bool mIsDragRace, mIsDriftRace, mIsCanyonDriftRace;
    bool mIsOverRev, mIsVehicleDestroyed, mIsVehicleTotaled, mIsGearChanging, mIsCloseToRoadBlock;
    bool mCanDoVertigoAgain, mIsDoingVertigoEffect, mIsCameraFrozen;
    int mDamageLevel;
    float mDragBoost;
};

class View;
class eView;
class WCollider;

class CameraMover : public bTNode<CameraMover>, public WCollisionMgr::ICollisionHandler {
public:
    CameraMover(int view, CameraMoverTypes type);

    bool OnWCollide(const WCollisionMgr::WorldCollisionInfo &, const UMath::Vector3 &, void *) override {
        return true;
    }
    virtual ~CameraMover();
    virtual void Update(float) {}
    virtual void Render(eView *) {}
    virtual CameraAnchor *GetAnchor() const { return nullptr; }
    virtual void SetLookBack(bool) {}
    virtual void SetLookbackSpeed(float) {}
    virtual void SetPovType(int) {}
    virtual int GetPOVType() { return -1; }
    virtual bool IsHoodPOV() { return false; }
    virtual bool IsOutsidePOV() { return true; }
    virtual bool IsRenderCarPOV() { return true; }
    virtual bool IsLookBackPOV() { return false; }
    virtual float MinDistToWall() { return 0.7f; }
    virtual void ResetState() {}
    virtual void Enable();
    virtual void Disable();
    virtual const bVector3 *GetTarget() const;

    unsigned int GetAnchorID() const;
    Camera *GetCamera() const { return pCamera; }
    int GetViewID() const { return ViewID; }
    CameraMoverTypes GetType() const { return Type; }
    bool IsEnabled() const { return Enabled != 0; }

    static void ComputeBankedUpVector(bVector3 *out, const bVector3 *eye, const bVector3 *look, bAngle angle);
    // Anything of the static world on the segment (simulation axes); raise
    // lifts both points by half a metre.
    bool IsSomethingInBetween(const UMath::Vector4 &a, const UMath::Vector4 &b, bool raise);
    bool IsSomethingInBetween(const bVector3 *a, const bVector3 *b);
    // How far to pull the eye toward the target to keep walls out of the
    // view cone; the answer is whether the second ray hit.
    bool EnforceMinGapToWalls(WCollider *collider, const bVector3 *target, const bVector3 *eye,
                              bVector3 *out);
    bool AdjustHeightAroundTopology(bVector3 *eye, const bVector3 *target);
    bool MinGapTopology(bMatrix4 *matrix, const bVector3 *target);
    float AdjustHeightAroundCar(const bVector3 *point);
    bool MinGapCars(bMatrix4 *matrix, const bVector3 *target, const bVector3 *velocity);
    // Rebuilds the look-at so that look projects at offset (tangent units).
    static void IsoProjectionMatrix(bMatrix4 *matrix, const bVector3 *eye, const bVector3 *look,
                                    const bVector2 *offset);

    CameraMoverTypes Type;
    int ViewID;
    int Enabled = 0;
    View *pView = nullptr;
    Camera *pCamera = nullptr;
    int RenderDash = 0;
    WCollider *mCollider = nullptr;
    WWorldPos mWPos{0.025f};
    float fAccumulatedClearance = 0.0f;
    float fAccumulatedAdjust = 0.0f;
    float fSavedAdjust = 0.0f;
    bVector3 vSavedForward{0.0f, 0.0f, 0.0f};
    float mZoom = 1.0f;
    bVector2 mCameraRotation{0.0f, 0.0f};

private:
    int TweakIndex() const { return Type == CM_ICE || Type == CM_SELECT_CAR ? 1 : 0; }
};

// Margins of the wall and car functions: [0] every mover, [1] the
// cinematic and car-select movers.
extern float Tweak_TopologyMargin[2];
extern float Tweak_MinSphereGapToCar[2];
// The streaming prediction follows the cinematic's start camera.
extern bool bStreamingPositionFromICE;

bool DoesCameraTypeDisablePreculler(CameraMoverTypes type);
// The front mover of every view, then the players' streaming prediction.
void UpdateCameraMovers(float dt);
// The first camera mover of the view draws.
void RenderCameraMovers(View *view);


