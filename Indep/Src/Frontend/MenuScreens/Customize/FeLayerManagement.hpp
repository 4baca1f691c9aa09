#pragma once
// The layer list screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeLayerManagement : public MenuScreen {
public:
    explicit FeLayerManagement(ScreenConstructorData *data) : MenuScreen(data) {}
};
