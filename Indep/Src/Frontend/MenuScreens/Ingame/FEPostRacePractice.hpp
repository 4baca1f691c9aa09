#pragma once
// The FEPostRacePractice screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEPostRacePractice : public MenuScreen {
public:
    explicit FEPostRacePractice(ScreenConstructorData *data) : MenuScreen(data) {}
};
