#pragma once
// The FEPostRaceRewards screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEPostRaceRewards : public MenuScreen {
public:
    explicit FEPostRaceRewards(ScreenConstructorData *data) : MenuScreen(data) {}
};
