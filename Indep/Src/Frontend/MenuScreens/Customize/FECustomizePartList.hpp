#pragma once
// The FECustomizePartList screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FECustomizePartList : public MenuScreen {
public:
    explicit FECustomizePartList(ScreenConstructorData *data) : MenuScreen(data) {}
};
