#pragma once
// The FeSaveShadowDialog screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeSaveShadowDialog : public MenuScreen {
public:
    explicit FeSaveShadowDialog(ScreenConstructorData *data) : MenuScreen(data) {}
};
