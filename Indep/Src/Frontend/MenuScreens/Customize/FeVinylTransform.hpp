#pragma once
// The FeVinylTransform screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeVinylTransform : public MenuScreen {
public:
    explicit FeVinylTransform(ScreenConstructorData *data) : MenuScreen(data) {}
};
