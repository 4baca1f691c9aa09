#pragma once
// The FETotaledOverlay screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FETotaledOverlay : public MenuScreen {
public:
    explicit FETotaledOverlay(ScreenConstructorData *data) : MenuScreen(data) {}
};
