#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"

#include "Camera/Movers/SelectCarCameraMover.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"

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

void FeGarageMain::HideBlackPoly() {
    if (const char *package = GetPackageName())
        FE::Object::SetInvisible(package, FEHashUpper("BLACK_POLY"));
}

void FeGarageMain::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    if (msg == kHideForMovie || msg == kShowAfterMovie) {
        mHiddenForMovie = msg == kHideForMovie;
        ShowScreen(!mHiddenForMovie);
        return;
    }
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
}
