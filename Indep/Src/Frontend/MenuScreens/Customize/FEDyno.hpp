#pragma once
// The FEDyno screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEDyno : public MenuScreen {
public:
    explicit FEDyno(ScreenConstructorData *data) : MenuScreen(data) {}
};
