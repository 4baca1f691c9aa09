#pragma once
// The SplashScreen screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class SplashScreen : public MenuScreen {
public:
    explicit SplashScreen(ScreenConstructorData *data) : MenuScreen(data) {}
};
