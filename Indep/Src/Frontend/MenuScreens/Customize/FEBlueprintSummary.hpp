#pragma once
// The FEBlueprintSummary screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEBlueprintSummary : public MenuScreen {
public:
    explicit FEBlueprintSummary(ScreenConstructorData *data) : MenuScreen(data) {}
};
