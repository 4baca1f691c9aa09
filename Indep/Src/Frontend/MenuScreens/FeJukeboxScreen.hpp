#pragma once
// The FeJukeboxScreen screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeJukeboxScreen : public MenuScreen {
public:
    explicit FeJukeboxScreen(ScreenConstructorData *data) : MenuScreen(data) {}
};
