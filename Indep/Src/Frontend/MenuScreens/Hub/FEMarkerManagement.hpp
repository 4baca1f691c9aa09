#pragma once
// The FEMarkerManagement screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEMarkerManagement : public MenuScreen {
public:
    explicit FEMarkerManagement(ScreenConstructorData *data) : MenuScreen(data) {}
};
