#pragma once
// The FEBlueprintSummary screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEBlueprintSummary : public MenuScreen {
public:
    // The summary while it is built; banners keep their help button off it.
    static inline FEBlueprintSummary *mInstance = nullptr;
    explicit FEBlueprintSummary(ScreenConstructorData *data) : MenuScreen(data) { mInstance = this; }
    ~FEBlueprintSummary() override {
        if (mInstance == this)
            mInstance = nullptr;
    }
};
