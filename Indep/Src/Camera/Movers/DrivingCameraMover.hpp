#pragma once
// The camera that follows a driven car, chase and in-car views alike: the
// point of view's record sets targets for eye, look, up, travel direction and
// field of view over the car's averaged speed and acceleration, behaviours
// nudge them, and cubic seek curves ease the picture toward them.

#include "Camera/Camera.hpp"
#include "Camera/Movers/Driving/DCBehavior.hpp"
#include "Generated/AttribSys/camera.hpp"
#include "Generated/AttribSys/ecar.hpp"
#include "Math/Average.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bList.hpp"

namespace DC {

// A cubic seek over t in [0, 1] from (value, slope) to the desired pair.
struct Cubic1D {
    enum { kIdle = 0, kRunning = 1, kRestart = 2 };

    float mVal = 0.0f;
    float mDVal = 0.0f;
    float mValDesired = 0.0f;
    float mDValDesired = 0.0f;
    float mCoeff[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float mTime = 0.0f;
    float mDuration = 0.0f;
    short mState = kIdle;
    // Non-zero restarts from the current value at every update.
    short mFlags = 0;

    void MakeCoeffs();
    float GetVal(float t) const { return ((mCoeff[0] * t + mCoeff[1]) * t + mCoeff[2]) * t + mCoeff[3]; }
    float GetDVal(float t) const { return (3.0f * mCoeff[0] * t + 2.0f * mCoeff[1]) * t + mCoeff[2]; }
    void Update(float dt);
    void SetValDesired(float v) {
        mValDesired = v;
        if (v != mVal)
            mState = kRestart;
    }
    void Snap() {
        mVal = mValDesired;
        mDVal = mDValDesired;
        mState = kIdle;
    }
};

struct Cubic3D {
    Cubic1D x, y, z;

    void SetVal(const bVector3 *v);
    void SetDVal(const bVector3 *v);
    void SetValDesired(const bVector3 *v);
    void GetVal(bVector3 *v) const { *v = bVector3(x.mVal, y.mVal, z.mVal); }
    void GetValDesired(bVector3 *v) const { *v = bVector3(x.mValDesired, y.mValDesired, z.mValDesired); }
    void SetDuration(float d) { x.mDuration = y.mDuration = z.mDuration = d; }
    void Update(float dt) {
        x.Update(dt);
        y.Update(dt);
        z.Update(dt);
    }
    void Snap() {
        x.Snap();
        y.Snap();
        z.Snap();
    }
};

} // namespace DC

enum POVTypes {
    POV_BUMPER = 0,
    POV_HOOD = 1,
    POV_OUTSIDE_CLOSE = 2,
    POV_OUTSIDE_FAR = 3,
    POV_OUTSIDE_DRIFT = 4,
    POV_OUTSIDE_STAGING = 5,
    POV_OUTSIDE_PAUSE = 6,
    POV_OUTSIDE_SLOTCAR = 7,
    POV_OUTSIDE_TUNING = 8,
    NUM_POV_TYPES = 9,
};

// Accelerations are shaped through this curve before they are averaged.
extern const float gCameraAccelerationCurve[7];
// Development switches of the driving camera's matrix effects.
extern int Tweak_CameraShakeEnable;
extern int Tweak_DoMinGap;

class DrivingCameraMover : public CameraMover {
public:
    DrivingCameraMover(int view, CameraAnchor *anchor, unsigned int ecar_collection, int pov_type,
                       bool smooth);
    ~DrivingCameraMover() override;

    void Update(float dt) override;
    CameraAnchor *GetAnchor() const override { return mAnchor; }
    void SetLookBack(bool on) override;
    void SetPovType(int type) override;
    int GetPOVType() override { return static_cast<short>(mPovType); }
    bool IsHoodPOV() override { return mCameraAttributes.IsHood() && !mLookBack; }
    bool IsOutsidePOV() override { return !mCameraAttributes.IsHood() && !mCameraAttributes.IsBumper(); }
    bool IsRenderCarPOV() override;
    bool IsLookBackPOV() override { return mLookBack; }
    void ResetState() override;

    // The mover owns it from now on; updated after those before it.
    void RegisterBehavior(DCBehavior *b);
    void SetSnapNext() { mSnapNext = true; }
    bool IsSnapNext() const { return mSnapNext; }
    void SetECar(unsigned int collectionKey);

    const Attrib::Gen::camera &GetCameraAttributes() const { return mCameraAttributes; }
    float GetAverageSpeed() const { return mAvgVelocityMagnitude; }
    const DC::Cubic1D &GetFovCurve() const { return *mFov; }
    const DC::Cubic3D &GetEyeCurve() const { return *mEye; }
    const DC::Cubic3D &GetLookCurve() const { return *mLook; }
    const DC::Cubic3D &GetForwardCurve() const { return *mForward; }
    int GetFullSplitIndex() const { return mFullSplitIndex; }
    float GetTimeCameraFrozen() const { return mTimeCameraFrozen; }

    // An empty or reversed input range gives valueMin.
    static float ReactionBlend(float input, float inputMin, float inputMax, float valueMin, float valueMax);
    float CalculateSpeedReaction(const char *keyName) const;
    float CalculateReactions(const char *keyName) const;

protected:
    bTList<DCBehavior> mBehaviors;

private:
    void RegisterBehaviors();
    void FovCubicInit();
    void EyeCubicInit(const bMatrix4 *worldToCar);
    void LookCubicInit(const bMatrix4 *worldToCar);
    void SetEyeLook(const bMatrix4 *worldToCar);
    void MakeSpace(bMatrix4 *carToWorld);
    void SetForward();
    void UpdateAverages();
    void TerrainVelocityNoise(bMatrix4 *world_to_camera, const Attrib::Gen::camera *attributes);
    // Curves and averages start again after a non-finite picture.
    void Recover();

    CameraAnchor *mAnchor;
    tAverage<bVector3> *mAvgAccel;
    tAverage<bVector3> *mAvgVelocity;
    float mAvgVelocityMagnitude;
    DC::Cubic1D *mFov;
    DC::Cubic3D *mForward;
    DC::Cubic3D *mUp;
    DC::Cubic3D *mEye;
    DC::Cubic3D *mLook;
    bool mSnapNext;
    bool mLookBack;
    int mFullSplitIndex;
    bool mPovTypeReset;
    int mPovType;
    float mTimeCameraFrozen;
    float mTimeIgnoreMatrixEffects;
    Timer mTimeLastGrounded;
    Attrib::Gen::ecar mModelAttributes;
    Attrib::Gen::camera mCameraAttributes;
};
