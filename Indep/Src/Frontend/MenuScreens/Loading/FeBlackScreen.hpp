#pragma once
// The FeBlackScreen screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeBlackScreen : public MenuScreen {
public:
    explicit FeBlackScreen(ScreenConstructorData *data) : MenuScreen(data) {}
};
