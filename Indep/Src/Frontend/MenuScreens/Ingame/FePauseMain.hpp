#pragma once
// The FePauseMain screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FePauseMain : public MenuScreen {
public:
    explicit FePauseMain(ScreenConstructorData *data) : MenuScreen(data) {}
};
