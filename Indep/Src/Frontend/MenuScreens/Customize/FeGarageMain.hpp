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
