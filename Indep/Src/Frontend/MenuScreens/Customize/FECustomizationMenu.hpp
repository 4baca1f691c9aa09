#pragma once
// The FECustomizationMenu screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FECustomizationMenu : public MenuScreen {
public:
    explicit FECustomizationMenu(ScreenConstructorData *data) : MenuScreen(data) {}
};
