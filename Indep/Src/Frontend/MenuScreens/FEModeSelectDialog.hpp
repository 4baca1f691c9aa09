#pragma once
// The FEModeSelectDialog screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEModeSelectDialog : public MenuScreen {
public:
    explicit FEModeSelectDialog(ScreenConstructorData *data) : MenuScreen(data) {}
};
