#pragma once
// The FeMarkerSelectionScreen screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FeMarkerSelectionScreen : public MenuScreen {
public:
    explicit FeMarkerSelectionScreen(ScreenConstructorData *data) : MenuScreen(data) {}
};
