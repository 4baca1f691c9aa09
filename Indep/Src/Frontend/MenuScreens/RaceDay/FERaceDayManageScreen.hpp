#pragma once
// The FERaceDayManageScreen screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FERaceDayManageScreen : public MenuScreen {
public:
    explicit FERaceDayManageScreen(ScreenConstructorData *data) : MenuScreen(data) {}
};
