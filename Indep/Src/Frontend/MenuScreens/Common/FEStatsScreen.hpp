#pragma once
// The FEStatsScreen screen: a least screen until its flow is built. While
// it exists, scrollers leave their vertical move sounds to it.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEStatsScreen : public MenuScreen {
public:
    static inline FEStatsScreen *sInstance = nullptr;
    explicit FEStatsScreen(ScreenConstructorData *data) : MenuScreen(data) { sInstance = this; }
    ~FEStatsScreen() override {
        if (sInstance == this)
            sInstance = nullptr;
    }
};
