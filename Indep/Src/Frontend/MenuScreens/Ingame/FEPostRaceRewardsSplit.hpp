#pragma once
// The FEPostRaceRewardsSplit screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEPostRaceRewardsSplit : public MenuScreen {
public:
    explicit FEPostRaceRewardsSplit(ScreenConstructorData *data) : MenuScreen(data) {}
};
