#pragma once
// The FEHubBackdrop screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEHubBackdrop : public MenuScreen {
public:
    explicit FEHubBackdrop(ScreenConstructorData *data) : MenuScreen(data) {}
};
