#pragma once
// The FECarsBlueprints screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FECarsBlueprints : public MenuScreen {
public:
    explicit FECarsBlueprints(ScreenConstructorData *data) : MenuScreen(data) {}
};
