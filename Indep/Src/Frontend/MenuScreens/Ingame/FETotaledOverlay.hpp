#pragma once
// The totalled-car overlay ("TotaledOverlay.fng") the crash flow puts over
// the race: the package plays by itself, and every sound is let through.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FETotaledOverlay : public MenuScreen {
public:
    static constexpr const char *kPackageName = "TotaledOverlay.fng";
    static inline FETotaledOverlay *sInstance = nullptr;

    explicit FETotaledOverlay(ScreenConstructorData *data) : MenuScreen(data) { sInstance = this; }
    ~FETotaledOverlay() override {
        if (sInstance == this)
            sInstance = nullptr;
    }
    eMenuSoundTriggers NotifySoundMessage(unsigned, eMenuSoundTriggers trigger) override { return trigger; }
};
