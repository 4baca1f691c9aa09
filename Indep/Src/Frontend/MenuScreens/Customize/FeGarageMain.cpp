#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"

#include "Camera/Movers/SelectCarCameraMover.hpp"

FeGarageMain::~FeGarageMain() {
    delete mCameraMover;
    mCameraMover = nullptr;
    if (spInstance == this)
        spInstance = nullptr;
}

SelectCarCameraMover *FeGarageMain::CreateNewCameraMover() {
    delete mCameraMover;
    mCameraMover = new SelectCarCameraMover(mViewID);
    mCameraMover->SetCarPosition(mTrackPosition);
    ICECamFinished();
    return mCameraMover;
}
