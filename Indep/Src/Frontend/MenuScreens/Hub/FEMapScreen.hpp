#pragma once
// The FEMapScreen screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEMapScreen : public MenuScreen {
public:
    explicit FEMapScreen(ScreenConstructorData *data) : MenuScreen(data) {}
};
