#pragma once
// The FePressStart screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FePressStart : public MenuScreen {
public:
    explicit FePressStart(ScreenConstructorData *data) : MenuScreen(data) {}
};
