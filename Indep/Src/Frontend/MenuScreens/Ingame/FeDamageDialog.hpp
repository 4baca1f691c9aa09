#pragma once
// The FeDamageDialog screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeDamageDialog : public MenuScreen {
public:
    explicit FeDamageDialog(ScreenConstructorData *data) : MenuScreen(data) {}
};
