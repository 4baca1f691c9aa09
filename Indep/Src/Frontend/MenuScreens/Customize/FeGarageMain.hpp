#pragma once
// The FeGarageMain screen: a least screen until its flow is built. It is
// the front end's garage, up under every menu while the front end runs.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeGarageMain : public MenuScreen {
public:
    // The garage screen while its package is up, else null.
    static inline FeGarageMain *spInstance = nullptr;

    explicit FeGarageMain(ScreenConstructorData *data) : MenuScreen(data) { spInstance = this; }
    ~FeGarageMain() override {
        if (spInstance == this)
            spInstance = nullptr;
    }
    // The garage's cars and camera shots come with the customisation
    // screens; until then the front end's calls change nothing.
    void ShowRandomCar() {}
    void Update() {}
    void ICECamFinished() {}
};
