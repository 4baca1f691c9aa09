#pragma once
// The FeForcedCarRepairScreen screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeForcedCarRepairScreen : public MenuScreen {
public:
    explicit FeForcedCarRepairScreen(ScreenConstructorData *data) : MenuScreen(data) {}
};
