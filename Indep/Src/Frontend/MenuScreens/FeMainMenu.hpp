#pragma once
// The FeMainMenu screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeMainMenu : public MenuScreen {
public:
    explicit FeMainMenu(ScreenConstructorData *data) : MenuScreen(data) {}
};
