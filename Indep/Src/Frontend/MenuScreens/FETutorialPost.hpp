#pragma once
// The FETutorialPost screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FETutorialPost : public MenuScreen {
public:
    explicit FETutorialPost(ScreenConstructorData *data) : MenuScreen(data) {}
};
