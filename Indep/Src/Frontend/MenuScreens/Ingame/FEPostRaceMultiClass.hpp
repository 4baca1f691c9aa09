#pragma once
// The FEPostRaceMultiClass screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEPostRaceMultiClass : public MenuScreen {
public:
    explicit FEPostRaceMultiClass(ScreenConstructorData *data) : MenuScreen(data) {}
};
