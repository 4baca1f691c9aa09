#pragma once
// The FECustomizeRepairDialog screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FECustomizeRepairDialog : public MenuScreen {
public:
    explicit FECustomizeRepairDialog(ScreenConstructorData *data) : MenuScreen(data) {}
};
