#pragma once
// The FECustomizeTuning screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FECustomizeTuning : public MenuScreen {
public:
    explicit FECustomizeTuning(ScreenConstructorData *data) : MenuScreen(data) {}
};
