#pragma once
// The hub map: an animated tree menu (the hub map's rows) over the map.

#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenu.hpp"

class FEMapScreen : public FEAnimMenu {
public:
    static inline FEMapScreen *sInstance = nullptr;
    explicit FEMapScreen(ScreenConstructorData *data) : FEAnimMenu(data) { sInstance = this; }
    ~FEMapScreen() override {
        if (sInstance == this)
            sInstance = nullptr;
    }
};
