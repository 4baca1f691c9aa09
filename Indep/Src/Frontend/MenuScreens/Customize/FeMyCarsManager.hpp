#pragma once
// The FeMyCarsManager screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeMyCarsManager : public MenuScreen {
public:
    explicit FeMyCarsManager(ScreenConstructorData *data) : MenuScreen(data) {}
};
