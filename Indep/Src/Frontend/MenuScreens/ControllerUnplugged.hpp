#pragma once
// The ControllerUnplugged screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class ControllerUnplugged : public MenuScreen {
public:
    explicit ControllerUnplugged(ScreenConstructorData *data) : MenuScreen(data) {}
};
