#pragma once
// The FE_Autosculpt screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FE_Autosculpt : public MenuScreen {
public:
    explicit FE_Autosculpt(ScreenConstructorData *data) : MenuScreen(data) {}
};
