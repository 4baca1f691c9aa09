#pragma once
// The PlayerList screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class PlayerList : public MenuScreen {
public:
    explicit PlayerList(ScreenConstructorData *data) : MenuScreen(data) {}
};
