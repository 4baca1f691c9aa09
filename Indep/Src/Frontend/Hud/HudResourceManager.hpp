#pragma once
// Resources of the heads-up display loaded on demand.

#include "Frontend/Hud/IHud.hpp"

class HudResourceManager {
public:
    // The interface package of a display type; null for a type without one.
    static const char *GetHudFengName(ePlayerHudType type);

    void LoadMinimapResources() { ++mMinimapLoads; }
    int mMinimapLoads = 0;
};

inline HudResourceManager TheHudResourceManager;
