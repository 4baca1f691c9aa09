/*
 * Loads and releases the texture pack for a display type and tracks its progress in a single
 * state. LoadRequiredResources starts the load, the completion callback marks the pack as loaded,
 * and AreResourcesLoaded then compares the requested type with the one loaded. Unloading first
 * waits for a load in progress.
 */
#include "Frontend/Hud/HudResourceManager.hpp"

#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Misc/ResourceFile.hpp"
#include "QivXSound/SndControlState.hpp"

HudResourceManager TheHudResourceManager;

const char *HudSingleRaceTexturePackFilename = "GLOBAL\\HUDTEXRACE.BIN";
const char *HudSplitScreenTexturePackFilename = "GLOBAL\\HUDTEXSPLIT.BIN";

const char *HudResourceManager::GetHudFengName(ePlayerHudType type) {
    switch (type) {
    case PHT_STANDARD:
        return "HUD_SingleRace.fng";
    case PHT_DRAG:
        return "HUD_SingleRaceDrag.fng";
    case PHT_SPLIT1:
    case PHT_DRAG_SPLIT1:
        return "HUD_Player1.fng";
    case PHT_SPLIT2:
    case PHT_DRAG_SPLIT2:
        return "HUD_Player2.fng";
    default:
        return nullptr;
    }
}

const char *HudResourceManager::GetHudTexPackFilename(ePlayerHudType type) {
    switch (type) {
    case PHT_STANDARD:
    case PHT_DRAG:
        return HudSingleRaceTexturePackFilename;
    case PHT_SPLIT1:
    case PHT_SPLIT2:
    case PHT_DRAG_SPLIT1:
    case PHT_DRAG_SPLIT2:
        return HudSplitScreenTexturePackFilename;
    default:
        return nullptr;
    }
}

void HudResourceManager::LoadRequiredResources(ePlayerHudType type, const char *unused) {
    (void)unused;
    const char *name = GetHudTexPackFilename(type);
    // The second drag split display starts no load of its own: AreResourcesLoaded maps it to the
    // first one's type.
    if (type == PHT_DRAG_SPLIT2 || !name)
        return;
    // A pack still held is released first, because the assignment below overwrites the pointer
    // needed to unload it.
    if (mHudTextures)
        UnloadRequiredResources(mLoadingResourcesForHudType);
    mHudTextures = CreateResourceFile(name, RESOURCE_FILE_INGAME, 0, 0, 0);
    // Type and state are set before BeginLoading, so a callback that runs at once finds the right
    // type and its HRM_LOADED is not overwritten.
    mLoadingResourcesForHudType = type;
    mHudResourcesState = HRM_LOADING_IN_PROGRESS;
    if (mHudTextures) {
        mHudTextures->SetAllocationParams(0x2000, name);
        mHudTextures->BeginLoading(LoadingCompleteCallback, this);
    }
}

void HudResourceManager::LoadingCompleteCallback(void *manager) {
    auto *m = static_cast<HudResourceManager *>(manager);
    if (!m)
        return;
    m->mHudResourcesState = HRM_LOADED;
    if (cFEng::mInstance)
        cFEng::mInstance->MakeLoadedPackagesDirty();
    SetSoundControlState(false, SNDSTATE_STOP_MUSIC, "HudResourceManager");
}

void HudResourceManager::UnloadRequiredResources(ePlayerHudType type) {
    (void)type;
    if (!mHudTextures && mHudResourcesState == HRM_NOT_LOADED)
        return;
    // Waiting comes first: otherwise the file could be released while still loading, and a late
    // callback could set HRM_LOADED after the unload.
    WaitForResourceLoadingComplete();
    mHudResourcesState = HRM_UNLOADING_IN_PROGRESS;
    if (cFEng::mInstance)
        cFEng::mInstance->MakeLoadedPackagesDirty();
    if (mHudTextures)
        UnloadResourceFile(mHudTextures);
    mHudTextures = nullptr;
    mHudResourcesState = HRM_NOT_LOADED;
}

bool HudResourceManager::AreResourcesLoaded(ePlayerHudType type) const {
    if (mHudResourcesState != HRM_LOADED)
        return false;
    if (type == PHT_SPLIT2)
        type = PHT_SPLIT1;
    else if (type == PHT_DRAG_SPLIT2)
        type = PHT_DRAG_SPLIT1;
    return mLoadingResourcesForHudType == type;
}
