#pragma once
// The FEHubNotEligible screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEHubNotEligible : public MenuScreen {
public:
    explicit FEHubNotEligible(ScreenConstructorData *data) : MenuScreen(data) {}
};
