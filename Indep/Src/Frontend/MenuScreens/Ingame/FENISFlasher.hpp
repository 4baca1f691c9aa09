#pragma once
// The staging flasher screen, built from "HUD_NISFlashers.fng".

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

// Flasher kinds; the crash flasher is the one the pause rules ask about.
enum eNISFlasherState {
    eCrashNIS = 4,
};

class FENISFlasher : public MenuScreen {
public:
    static FENISFlasher *sInstance; // null until its package is built
    static int mCurrentState;       // flasher kind, an eNISFlasherState
    static bool mPackageIsLoading;

    explicit FENISFlasher(ScreenConstructorData *data = nullptr);
    ~FENISFlasher() override;
    // Prepares the screen for the current kind.
    virtual void Init() {}
};
