#pragma once
// The FeDebugCarCustomizeScreen screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeDebugCarCustomizeScreen : public MenuScreen {
public:
    explicit FeDebugCarCustomizeScreen(ScreenConstructorData *data) : MenuScreen(data) {}
};
