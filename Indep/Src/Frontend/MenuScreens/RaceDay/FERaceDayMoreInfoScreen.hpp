#pragma once
// The FERaceDayMoreInfoScreen screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FERaceDayMoreInfoScreen : public MenuScreen {
public:
    explicit FERaceDayMoreInfoScreen(ScreenConstructorData *data) : MenuScreen(data) {}
};
