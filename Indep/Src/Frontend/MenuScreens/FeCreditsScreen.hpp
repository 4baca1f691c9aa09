#pragma once
// The FeCreditsScreen screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeCreditsScreen : public MenuScreen {
public:
    explicit FeCreditsScreen(ScreenConstructorData *data) : MenuScreen(data) {}
};
