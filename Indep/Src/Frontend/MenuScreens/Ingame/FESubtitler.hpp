#pragma once
// The FESubtitler screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FESubtitler : public MenuScreen {
public:
    explicit FESubtitler(ScreenConstructorData *data) : MenuScreen(data) {}
};
