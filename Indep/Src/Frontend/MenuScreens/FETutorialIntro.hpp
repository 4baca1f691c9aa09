#pragma once
// The FETutorialIntro screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FETutorialIntro : public MenuScreen {
public:
    explicit FETutorialIntro(ScreenConstructorData *data) : MenuScreen(data) {}
};
