#pragma once
// The texture pack the heads-up display packages need, loaded per display
// type; one pack is tracked at a time.

#include "Frontend/Hud/IHud.hpp"

class ResourceFile;

enum HudResourceLoadStates {
    HRM_NOT_LOADED = 0,
    HRM_LOADING_IN_PROGRESS = 1,
    HRM_LOADED = 2,
    HRM_UNLOADING_IN_PROGRESS = 3,
};

extern const char *HudSingleRaceTexturePackFilename;
extern const char *HudSplitScreenTexturePackFilename;

class HudResourceManager {
public:
    // The interface package of a display type; null for a type without one.
    static const char *GetHudFengName(ePlayerHudType type);
    static const char *GetHudTexPackFilename(ePlayerHudType type);

    void LoadRequiredResources(ePlayerHudType type, const char *unused);
    void UnloadRequiredResources(ePlayerHudType type);
    // The second split-screen display counts the first one's pack.
    bool AreResourcesLoaded(ePlayerHudType type) const;
    void LoadMinimapResources() {}
    void UnloadMinimapResources() {}
    static void LoadingCompleteCallback(void *manager);

    HudResourceLoadStates mHudResourcesState = HRM_NOT_LOADED;
    ResourceFile *mHudTextures = nullptr;
    ePlayerHudType mLoadingResourcesForHudType = PHT_NONE;
};

extern HudResourceManager TheHudResourceManager;
