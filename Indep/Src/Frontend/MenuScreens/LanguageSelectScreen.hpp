#pragma once
// The LanguageSelectScreen screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class LanguageSelectScreen : public MenuScreen {
public:
    explicit LanguageSelectScreen(ScreenConstructorData *data) : MenuScreen(data) {}
};
