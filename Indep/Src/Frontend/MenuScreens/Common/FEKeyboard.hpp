#pragma once
// The FEKeyboard screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEKeyboard : public MenuScreen {
public:
    explicit FEKeyboard(ScreenConstructorData *data) : MenuScreen(data) {}
};
