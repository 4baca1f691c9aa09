#pragma once
// The FEMapTreeMenu screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEMapTreeMenu : public MenuScreen {
public:
    explicit FEMapTreeMenu(ScreenConstructorData *data) : MenuScreen(data) {}
};
