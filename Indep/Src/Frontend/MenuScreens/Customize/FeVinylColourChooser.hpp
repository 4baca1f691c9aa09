#pragma once
// The FeVinylColourChooser screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeVinylColourChooser : public MenuScreen {
public:
    explicit FeVinylColourChooser(ScreenConstructorData *data) : MenuScreen(data) {}
};
