#pragma once
// Resources of the heads-up display loaded on demand.

class HudResourceManager {
public:
    void LoadMinimapResources() { ++mMinimapLoads; }
    int mMinimapLoads = 0;
};

inline HudResourceManager TheHudResourceManager;
