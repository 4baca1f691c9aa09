#pragma once
// The FeGarageMain screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeGarageMain : public MenuScreen {
public:
    explicit FeGarageMain(ScreenConstructorData *data) : MenuScreen(data) {}
};
