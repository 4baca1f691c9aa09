/*
 * Holds the settings of three camera movers whose Update pushes a look-at view to the camera. The
 * showcase mover follows a live car, while the other two work from points stored in the object.
 */
#pragma once
// Fixed framings: the showcase camera beside a car (turning with its
// heading only), a still camera, and the race-start camera over the grid.

#include "Camera/Camera.hpp"
#include "Generated/AttribSys/cameraracestart.hpp"

// 2 m toward the car's front.
extern bVector3 gPhoto_CarPosBias;

class ShowcaseCameraMover : public CameraMover {
public:
    ShowcaseCameraMover(int view, CameraAnchor *car, bool rightSide);
    ~ShowcaseCameraMover() override = default;
    void Update(float dt) override;
    void ResetState() override;
    CameraAnchor *GetAnchor() const override { return pCar; }

    // Not owned, and read without a null check by the constructor and each Update, so the car must
    // outlive the mover.
    CameraAnchor *pCar;
    // Degrees from the car's forward axis; the constructor negates it for the right side.
    float mLatAng = 90.0f;
    float mUpAng = 10.0f;
    float mDist = 5.0f;
    bVector3 mCarPosBias{0.0f, 0.0f, 0.0f};
    float mFOV = 90.0f;
    float mFd = 0.0f;
    float mDOF = 0.0f;
    bMatrix4 mCameraMatrix{};

private:
    void SetFromTweakables();
    void BuildPhotoCameraMatrix();
};

class StillCameraMover : public CameraMover {
public:
    explicit StillCameraMover(int view) : CameraMover(view, CM_STILL) {}
    ~StillCameraMover() override = default;
    void Update(float dt) override;

    bVector3 Eye{0.0f, 0.0f, 0.0f};
    bVector3 Look{1.0f, 0.0f, 0.0f};
    bVector3 Up{0.0f, 0.0f, 1.0f};
    // In units of 65536 to a turn, unlike mFOV, which is in degrees.
    bAngle FOV = 0;
};

class RaceStartCameraMover : public CameraMover {
public:
    RaceStartCameraMover(int view, const bVector3 *position, unsigned short angle);
    ~RaceStartCameraMover() override = default;
    void Update(float dt) override;

    const bVector3 &GetPosition() const { return mPosition; }

    Attrib::Gen::cameraracestart mCameraRaceStartAttr;
    bVector3 mPosition;
    bAngle mAngle;
};
