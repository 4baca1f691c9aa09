#pragma once
// The hub tree: an animated tree menu of the hub map's rows, shown between
// races; its select-hub row goes on to the map.

#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenu.hpp"

class FEMapTreeMenu : public FEAnimMenu {
public:
    static inline FEMapTreeMenu *sInstance = nullptr;
    explicit FEMapTreeMenu(ScreenConstructorData *data) : FEAnimMenu(data) { sInstance = this; }
    ~FEMapTreeMenu() override {
        if (sInstance == this)
            sInstance = nullptr;
    }
};
