#pragma once
// The FERaceDaySettingsScreen screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FERaceDaySettingsScreen : public MenuScreen {
public:
    explicit FERaceDaySettingsScreen(ScreenConstructorData *data) : MenuScreen(data) {}
};
