#pragma once
// The FePhotoModeMenuScreen screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FePhotoModeMenuScreen : public MenuScreen {
public:
    explicit FePhotoModeMenuScreen(ScreenConstructorData *data) : MenuScreen(data) {}
};
