#pragma once
// The FEShowdownKingReward screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEShowdownKingReward : public MenuScreen {
public:
    explicit FEShowdownKingReward(ScreenConstructorData *data) : MenuScreen(data) {}
};
