#pragma once
// The FEHubMapCarSelect screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEHubMapCarSelect : public MenuScreen {
public:
    explicit FEHubMapCarSelect(ScreenConstructorData *data) : MenuScreen(data) {}
};
