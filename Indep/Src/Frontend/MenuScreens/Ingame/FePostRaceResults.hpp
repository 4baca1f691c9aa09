#pragma once
// The FePostRaceResults screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FePostRaceResults : public MenuScreen {
public:
    explicit FePostRaceResults(ScreenConstructorData *data) : MenuScreen(data) {}
};
