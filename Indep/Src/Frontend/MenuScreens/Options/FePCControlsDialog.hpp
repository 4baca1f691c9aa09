#pragma once
// The control re-map dialog of the computer build: a plain screen that
// nothing on the console pushes.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FePCControlsDialog : public MenuScreen {
public:
    explicit FePCControlsDialog(ScreenConstructorData *data) : MenuScreen(data) {
        mInstance = this;
        Setup();
    }
    ~FePCControlsDialog() override {
        if (mInstance == this)
            mInstance = nullptr;
    }
    void Setup() {}

    static FePCControlsDialog *mInstance;
};
