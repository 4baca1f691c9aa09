#pragma once
// One stay in a race day: an autosave on entry, the hub flow as child
// (restarted when it asks), an autosave on the way out and the quit to the
// front end, the main menu or the event.

#include "Frontend/StateManagers/FEStateManager.hpp"
#include "Frontend/StateManagers/Hub/FEHubKind.hpp"
#include "Misc/Timer.hpp"

class FEHubRootStateManager : public FEStateManager, protected FEHubKind {
public:
    enum eFEHubRootState {
        STATE_HUBSTATEMANAGER = 0,
        STATE_MEMCARD_AUTOSAVE_ON_HUB_ENTRY = 1,
        STATE_MEMCARD_AUTOSAVE_ON_HUB_EXIT_TO_MAIN_MENU = 2,
        STATE_MEMCARD_AUTOSAVE_ON_HUB_EXIT_TO_FE = 3,
        STATE_MEMCARD_AUTOSAVE_ON_HUB_EXIT_AFTER_REWARDS = 4,
        NUM_STATES = 5,
    };
    // The memory-card flow's entry for an autosave.
    static constexpr int kMemcardEntryAutosave = 1;

    // This console's root.
    static FEHubRootStateManager *CreateHubRootStateManager(FEStateManager *parent);

    explicit FEHubRootStateManager(FEStateManager *parent);

    virtual void StartAutoSaveOnHubEnter();
    virtual void QuitFromHub();

    void Start() override { StartAutoSaveOnHubEnter(); }
    void HandleChildFlowDone(int exitPoint) override;

    void GetGOpponentDamage(int player);

protected:
    void Autosave(int state);

    bool mIsOnlineGame = false;
};

// The console's hub root: the picture backdrop behind the hub's screens,
// five sets of eight tiles per organisation streamed in turn, the next
// asked for 15 s after one arrives; at most two sets are resident.
class FESDHubRootStateManager : public FEHubRootStateManager {
public:
    static constexpr int STATE_BACKDROP = NUM_STATES;
    static constexpr int kTextures = 8;
    static constexpr int kSets = 5;
    static constexpr int kPoolBytes = 0x300000;
    static constexpr float kNextSetAfter = 15.0f;
    static inline FESDHubRootStateManager *spInstance = nullptr;
    static inline unsigned int sPendingTextureHash[kTextures] = {};

    explicit FESDHubRootStateManager(FEStateManager *parent);
    ~FESDHubRootStateManager() override;
    void Start() override;
    void OnEvent(int event) override;
    void HandleScreenConstructed() override;
    void OnScreenTick() override;

    void SetHubId();
    void LoadTexture();
    static void TextureLoadCallback(void *param);
    // The eight names of a set ("HUB_<org>_<set>_<row>_<column>"), row-major.
    static void SetHashes(int orgId, int set, unsigned int (&out)[kTextures]);

    int mCurTextureIndex = 0;
    unsigned int mDisplayedTextureHash1[kTextures] = {};
    unsigned int mDisplayedTextureHash2[kTextures] = {};
    int mOrgId = -1;
    Timer mTimer{Timer::kUnset};
};
