#pragma once
// The FeShowcase screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeShowcase : public MenuScreen {
public:
    explicit FeShowcase(ScreenConstructorData *data) : MenuScreen(data) {}
};
