#pragma once
// The FePCControlsDialog screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FePCControlsDialog : public MenuScreen {
public:
    explicit FePCControlsDialog(ScreenConstructorData *data) : MenuScreen(data) {}
};
