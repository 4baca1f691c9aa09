#pragma once
// The FESpectatorOverlay screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FESpectatorOverlay : public MenuScreen {
public:
    explicit FESpectatorOverlay(ScreenConstructorData *data) : MenuScreen(data) {}
};
