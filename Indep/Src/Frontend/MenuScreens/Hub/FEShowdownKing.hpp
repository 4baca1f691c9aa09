#pragma once
// The FEShowdownKing screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEShowdownKing : public MenuScreen {
public:
    explicit FEShowdownKing(ScreenConstructorData *data) : MenuScreen(data) {}
};
