#pragma once
// The FeGarageMain screen: a least screen until its flow is built. Flows
// that rebuild a screen over the garage tell it its camera move is over.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeGarageMain : public MenuScreen {
public:
    static inline FeGarageMain *spInstance = nullptr;
    explicit FeGarageMain(ScreenConstructorData *data) : MenuScreen(data) { spInstance = this; }
    ~FeGarageMain() override {
        if (spInstance == this)
            spInstance = nullptr;
    }
    void ICECamFinished() { ++mCamerasFinished; }
    int mCamerasFinished = 0;
    // The garage's cars come with the customisation screens; until then the
    // front end's calls change nothing.
    void ShowRandomCar() {}
    void Update() {}
};
