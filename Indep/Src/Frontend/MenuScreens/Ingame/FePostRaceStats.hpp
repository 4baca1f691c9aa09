#pragma once
// The FePostRaceStats screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FePostRaceStats : public MenuScreen {
public:
    explicit FePostRaceStats(ScreenConstructorData *data) : MenuScreen(data) {}
};
