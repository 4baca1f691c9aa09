#pragma once
// The FERaceDayEventManageScreen screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FERaceDayEventManageScreen : public MenuScreen {
public:
    explicit FERaceDayEventManageScreen(ScreenConstructorData *data) : MenuScreen(data) {}
};
