#pragma once
// The FeVisualWindowTint screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeVisualWindowTint : public MenuScreen {
public:
    explicit FeVisualWindowTint(ScreenConstructorData *data) : MenuScreen(data) {}
};
