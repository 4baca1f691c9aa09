#pragma once
// The not-eligible screen: the race modes the player has no car for, one
// numbered line each, the others' icons marked eligible; the package is
// told the number of text lines its message takes (2 to 4).

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEHubNotEligible : public MenuScreen {
public:
    static inline FEHubNotEligible *sInstance = nullptr;
    static constexpr int kModes = 4;
    static constexpr unsigned kMessage = 0xdacd79d0u;
    // The race modes' names: grip, drift, drag, speed.
    static constexpr unsigned kModeNames[kModes] = {0x41c65667u, 0x7a5ad8ceu, 0x41c4b033u, 0x7b691e66u};

    explicit FEHubNotEligible(ScreenConstructorData *data) : MenuScreen(data) { sInstance = this; }
    ~FEHubNotEligible() override {
        if (sInstance == this)
            sInstance = nullptr;
    }
    // Each flag true for a mode the player has no eligible car for.
    void Init(bool grip, bool drift, bool drag, bool speed);
    // The lines the message is laid out in, clamped to 2 to 4.
    int GetNumMessageLines() const;
    // How many "MODE_%d_DATA" lines the last Init filled.
    int GetNumMissing() const { return mNumMissing; }

private:
    int mNumMissing = 0;
};
