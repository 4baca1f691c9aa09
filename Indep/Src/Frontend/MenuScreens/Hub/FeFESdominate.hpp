#pragma once
// The FeFESdominate screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeFESdominate : public MenuScreen {
public:
    explicit FeFESdominate(ScreenConstructorData *data) : MenuScreen(data) {}
};
