#pragma once
// The FePCOptions screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FePCOptions : public MenuScreen {
public:
    explicit FePCOptions(ScreenConstructorData *data) : MenuScreen(data) {}
};
