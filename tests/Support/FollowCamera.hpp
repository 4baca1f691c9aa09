#pragma once
// A camera mover that follows one car by its world id, with the point of
// view a test chooses: anchored views animate and draw the car as the
// render connections' view rules say.

#include "Camera/Camera.hpp"
#include "Render/View.hpp"

class FollowCamera : public CameraMover {
public:
    explicit FollowCamera(unsigned int worldID) : CameraMover(EVIEW_NONE, CM_DRIVE_CUBIC) {
        mAnchor.mWorldID = worldID;
        pCamera = &mCamera;
    }
    CameraAnchor *GetAnchor() const override { return const_cast<CameraAnchor *>(&mAnchor); }
    int GetPOVType() override { return mPov; }
    bool IsRenderCarPOV() override { return mRenderCar; }

    CameraAnchor mAnchor;
    Camera mCamera;
    int mPov = 0;
    bool mRenderCar = true;
};
