#pragma once
// The FeCodeEntryScreen screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeCodeEntryScreen : public MenuScreen {
public:
    explicit FeCodeEntryScreen(ScreenConstructorData *data) : MenuScreen(data) {}
};
