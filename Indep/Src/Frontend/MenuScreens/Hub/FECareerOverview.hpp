#pragma once
// The FECareerOverview screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FECareerOverview : public MenuScreen {
public:
    explicit FECareerOverview(ScreenConstructorData *data) : MenuScreen(data) {}
};
