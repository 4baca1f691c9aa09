#pragma once
// The FeGarageMain screen: a least screen until its flow is built. Flows
// that rebuild a screen over the garage tell it its camera move is over;
// the front-end camera action hands the last camera's pose to its orbit
// camera.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Nokra/bVector.hpp"

class SelectCarCameraMover;

class FeGarageMain : public MenuScreen {
public:
    static inline FeGarageMain *spInstance = nullptr;
    explicit FeGarageMain(ScreenConstructorData *data) : MenuScreen(data) { spInstance = this; }
    ~FeGarageMain() override;
    void ICECamFinished() { ++mCamerasFinished; }
    int mCamerasFinished = 0;
    // The garage's cars come with the customisation screens; until then the
    // front end's calls change nothing.
    void ShowRandomCar() {}
    void Update() {}
    void CancelCarLoad() { ++mCarLoadsCancelled; }
    // The black fade polygon goes (a movie shows through).
    void HideBlackPoly();
    // A movie hides the garage and shows it again afterwards.
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    static constexpr unsigned kHideForMovie = 0x0AD4BBDC;
    static constexpr unsigned kShowAfterMovie = 0x18883F75;
    bool mHiddenForMovie = false;
    int mCarLoadsCancelled = 0;

    // Where the car stands on the garage stage.
    void GetTrackPosition(bVector3 &out) const { out = mTrackPosition; }
    SelectCarCameraMover *GetCameraMover() const { return mCameraMover; }
    // A fresh orbit camera of the garage's view on the car; the old one goes.
    SelectCarCameraMover *CreateNewCameraMover();

    bVector3 mTrackPosition{0.0f, 0.0f, 0.0f};
    int mViewID = 1; // the first player's view

private:
    SelectCarCameraMover *mCameraMover = nullptr;
};
