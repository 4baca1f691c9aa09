#pragma once
// The FeVinylSelection screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeVinylSelection : public MenuScreen {
public:
    explicit FeVinylSelection(ScreenConstructorData *data) : MenuScreen(data) {}
};
