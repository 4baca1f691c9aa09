#pragma once
// The split-screen rewards screen ("FePostRaceRewards_Split.fng"): both
// players' rewards in one package under a main group. Its flow shows it
// again when the screen returns.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEPostRaceRewardsSplit : public MenuScreen {
public:
    static constexpr const char *kPackageName = "FePostRaceRewards_Split.fng";
    static constexpr unsigned kMainGroup = 0xFB3B0BD0u;
    static inline FEPostRaceRewardsSplit *sInstance = nullptr;

    explicit FEPostRaceRewardsSplit(ScreenConstructorData *data) : MenuScreen(data) {
        sInstance = this;
        Setup();
    }
    ~FEPostRaceRewardsSplit() override {
        if (sInstance == this)
            sInstance = nullptr;
    }
    void Setup() { mnIndexOfPlayer = 0; }
    // Shows or hides the main group.
    void ShowScreen(bool show) override;

    int mnIndexOfPlayer = 0;
};
