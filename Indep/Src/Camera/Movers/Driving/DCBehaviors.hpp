#pragma once
// The driving camera's behaviours, in the order the mover runs them: each
// watches one thing about the car and nudges the camera-space targets.

#include "Camera/Movers/Driving/DCBehavior.hpp"
#include "UMath/UMath.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"

// Nitrous: the eye pulls back and the view widens, eased in and out.
class DCNos : public DCBehavior {
public:
    DCNos();
    void Reset() override;
    void Update(float dt, bool outside, bool lookback, const Attrib::Gen::camera *attributes,
                const CameraAnchor *anchor, const bVector3 *accel, unsigned short *fov, bVector3 *up,
                bVector3 *eye, bVector3 *look, float *damper) override;

    float mTimer;
    bool mWasEngaged;
};

// Braking: the eye rises and the look point dips while the brake is held.
class DCBraking : public DCBehavior {
public:
    DCBraking();
    void Reset() override;
    void Update(float dt, bool outside, bool lookback, const Attrib::Gen::camera *attributes,
                const CameraAnchor *anchor, const bVector3 *accel, unsigned short *fov, bVector3 *up,
                bVector3 *eye, bVector3 *look, float *damper) override;

    bool mCamBrakeOn;
};

// A gear change: the eye moves along the car on a curve, less at speed.
class DCGearChange : public DCBehavior {
public:
    DCGearChange();
    void Reset() override;
    void Update(float dt, bool outside, bool lookback, const Attrib::Gen::camera *attributes,
                const CameraAnchor *anchor, const bVector3 *accel, unsigned short *fov, bVector3 *up,
                bVector3 *eye, bVector3 *look, float *damper) override;

    float mTimeLastGearChange; // counts down
};

class DCFocusPull : public DCBehavior {
public:
    DCFocusPull() = default;
    void Reset() override {}
    void Update(float, bool, bool, const Attrib::Gen::camera *, const CameraAnchor *, const bVector3 *,
                unsigned short *, bVector3 *, bVector3 *, bVector3 *, float *) override {}
};

// Drift races: eye and look swing toward a point on the road ahead.
class DCDrift : public DCBehavior {
public:
    DCDrift() = default;
    void Reset() override {}
    void Update(float dt, bool outside, bool lookback, const Attrib::Gen::camera *attributes,
                const CameraAnchor *anchor, const bVector3 *accel, unsigned short *fov, bVector3 *up,
                bVector3 *eye, bVector3 *look, float *damper) override;
};

class DCVertigo : public DCBehavior {
public:
    DCVertigo();
    void Reset() override;
    void Update(float, bool, bool, const Attrib::Gen::camera *, const CameraAnchor *, const bVector3 *,
                unsigned short *, bVector3 *, bVector3 *, bVector3 *, float *) override {}

    float mPreviousDistanceToEdge;
    float mVertigoBlend;
};

// Cars close ahead: the up vector leans toward them.
class DCDodgeCars : public DCBehavior {
public:
    DCDodgeCars() = default;
    void Reset() override {}
    void Update(float dt, bool outside, bool lookback, const Attrib::Gen::camera *attributes,
                const CameraAnchor *anchor, const bVector3 *accel, unsigned short *fov, bVector3 *up,
                bVector3 *eye, bVector3 *look, float *damper) override;
};

// The look point swings into the coming bend, found by a navigator kept
// ahead of the car.
class DCLookAhead : public DCBehavior {
public:
    DCLookAhead();
    void Reset() override;
    void Update(float dt, bool outside, bool lookback, const Attrib::Gen::camera *attributes,
                const CameraAnchor *anchor, const bVector3 *accel, unsigned short *fov, bVector3 *up,
                bVector3 *eye, bVector3 *look, float *damper) override;

    // Position and Direction in render axes.
    void ResetNav(const UMath::Vector3 &Position, const UMath::Vector3 &Direction);
    void GetNavPosition(bVector3 *position);
    void GetNavDirection(bVector3 *direction);
    void UpdateDebug() {}

    WRoadNav mLookatNav;
    float mAngle; // radians
    bVector3 mPrevCarPosition;
};

// Impacts: the eye is jolted along the car and in height, then the
// smoothing is damped for a while.
class DCImpact : public DCBehavior {
public:
    DCImpact();
    void Reset() override;
    void Update(float dt, bool outside, bool lookback, const Attrib::Gen::camera *attributes,
                const CameraAnchor *anchor, const bVector3 *accel, unsigned short *fov, bVector3 *up,
                bVector3 *eye, bVector3 *look, float *damper) override;

    bVector2 mCameraImpact; // x horizontal, y vertical
    bVector2 mCameraImpactTimer;
    float mDamperTimer;
    bool mWasImpact;
};

// Drops the behaviours' class-wide tuning handles (also done at exit); the
// next update makes them again. Call before the vault they read goes.
void DCBehaviorReleaseAttributes();
