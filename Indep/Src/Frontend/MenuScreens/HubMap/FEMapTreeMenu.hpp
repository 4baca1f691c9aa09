#pragma once
// The hub tree: an animated tree menu of the hub map's rows, shown between
// races; its select-hub row goes on to the map.

#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenu.hpp"

class FEMapTreeMenu : public FEAnimMenu {
public:
    static inline FEMapTreeMenu *sInstance = nullptr;
    static constexpr unsigned kYHelp = 0xce386166u;
    static constexpr unsigned kHiddenHelp = 0x32048027u;
    explicit FEMapTreeMenu(ScreenConstructorData *data) : FEAnimMenu(data) { sInstance = this; }
    ~FEMapTreeMenu() override {
        if (sInstance == this)
            sInstance = nullptr;
    }
    // The Y help shown or hidden; the other help is always hidden.
    void ShowYHelp(bool show);
};
