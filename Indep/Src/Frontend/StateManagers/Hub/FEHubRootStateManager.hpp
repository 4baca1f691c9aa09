#pragma once
// One stay in a race day: an autosave on entry, the hub flow as child
// (restarted when it asks), an autosave on the way out and the quit to the
// front end, the main menu or the event.

#include "Frontend/StateManagers/FEStateManager.hpp"
#include "Frontend/StateManagers/Hub/FEHubKind.hpp"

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

// The console's hub root. Its backdrop is not there yet: the hub starts as
// if the backdrop had come up at once, taking down the loading screen that
// covered the way in (from a race left from its pause menu, for one).
class FESDHubRootStateManager : public FEHubRootStateManager {
public:
    explicit FESDHubRootStateManager(FEStateManager *parent) : FEHubRootStateManager(parent) {}
    void Start() override;
};
