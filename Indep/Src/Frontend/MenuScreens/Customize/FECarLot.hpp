#pragma once
// The FECarLot screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FECarLot : public MenuScreen {
public:
    explicit FECarLot(ScreenConstructorData *data) : MenuScreen(data) {}
};
