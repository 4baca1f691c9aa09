#pragma once
// The FEHubProgress screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEHubProgress : public MenuScreen {
public:
    explicit FEHubProgress(ScreenConstructorData *data) : MenuScreen(data) {}
};
