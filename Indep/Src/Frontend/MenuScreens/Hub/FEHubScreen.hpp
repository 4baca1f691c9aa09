#pragma once
// The FEHubScreen screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEHubScreen : public MenuScreen {
public:
    explicit FEHubScreen(ScreenConstructorData *data) : MenuScreen(data) {}
};
