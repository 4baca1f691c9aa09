#pragma once
// The FeControllerConfigPsx2 screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeControllerConfigPsx2 : public MenuScreen {
public:
    explicit FeControllerConfigPsx2(ScreenConstructorData *data) : MenuScreen(data) {}
};
