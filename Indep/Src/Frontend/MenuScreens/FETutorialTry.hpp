#pragma once
// The FETutorialTry screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FETutorialTry : public MenuScreen {
public:
    explicit FETutorialTry(ScreenConstructorData *data) : MenuScreen(data) {}
};
