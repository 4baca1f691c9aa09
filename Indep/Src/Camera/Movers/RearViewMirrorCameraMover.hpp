#pragma once
// The rear-view mirror camera of a player's car and the overhead
// picture-in-picture camera.

#include "Camera/Camera.hpp"

// Added to the translation row of each camera's matrix.
extern bVector3 RVMOffsetInCar;
extern bVector3 PIPOffsetInCar;
extern float RVMnearz, RVMfarz, PIPnearz, PIPfarz;

class RearViewMirrorCameraMover : public CameraMover {
public:
    RearViewMirrorCameraMover(int view, CameraAnchor *car);
    ~RearViewMirrorCameraMover() override {}
    void Update(float dt) override;
    CameraAnchor *GetAnchor() const override { return pCar; }

    CameraAnchor *pCar;
};

class PipCameraMover : public CameraMover {
public:
    PipCameraMover(int view, CameraAnchor *car);
    ~PipCameraMover() override;
    void Update(float dt) override;
    CameraAnchor *GetAnchor() const override { return pCar; }

    CameraAnchor *pCar;
};
