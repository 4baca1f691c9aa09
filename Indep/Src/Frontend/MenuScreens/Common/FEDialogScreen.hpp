#pragma once
// The FEDialogScreen screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEDialogScreen : public MenuScreen {
public:
    explicit FEDialogScreen(ScreenConstructorData *data) : MenuScreen(data) {}
};
