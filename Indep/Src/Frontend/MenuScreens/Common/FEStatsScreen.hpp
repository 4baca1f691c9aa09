#pragma once
// The FEStatsScreen screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEStatsScreen : public MenuScreen {
public:
    explicit FEStatsScreen(ScreenConstructorData *data) : MenuScreen(data) {}
};
