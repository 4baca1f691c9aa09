#pragma once
// The FEEventMatchup screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEEventMatchup : public MenuScreen {
public:
    explicit FEEventMatchup(ScreenConstructorData *data) : MenuScreen(data) {}
};
