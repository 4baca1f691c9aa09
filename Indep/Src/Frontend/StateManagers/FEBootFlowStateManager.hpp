#pragma once
// The boot flow. Of its list the card's steps are built: the boot check,
// then the auto-load of the profile and the career; the main menu follows.

#include "Frontend/StateManagers/FEStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "generated/Events/ELoadingScreenOff.hpp"

class FEBootFlowStateManager : public FEStateManager {
public:
    enum eFEBootFlowState {
        STATE_TERMINAL_STATE = -1,
        STATE_AUTOLOAD = 1,
        STATE_BOOTCHECK = 2,
        STATE_DO_AUTOLOAD = 12,
        STATE_DO_BOOTCHECK = 13,
    };
    explicit FEBootFlowStateManager(FEStateManager *parent) : FEStateManager(parent) {}
    static FEBootFlowStateManager *CreateInstance(FEStateManager *parent) {
        return new FEBootFlowStateManager(parent);
    }
    // No loading screen covers the boot screens: the first of them takes
    // it down.
    void Start() override {
        ELoadingScreenOff::Create(LoadingMonitor::eLOADING_RESET_ALL);
        ChangeState(STATE_BOOTCHECK);
        PushChildManager(FEMemcardStateManager::CreateInstance(this, FEMemcardStateManager::ENTRY_BOOTCHECK),
                         STATE_DO_BOOTCHECK);
    }
    // Whatever the check found, the auto-load follows; after it the flow
    // ends.
    void HandleChildFlowDone(int) override {
        if (mCurState == STATE_DO_BOOTCHECK) {
            ChangeState(STATE_AUTOLOAD);
            PushChildManager(
                FEMemcardStateManager::CreateInstance(this, FEMemcardStateManager::ENTRY_AUTOLOAD),
                STATE_DO_AUTOLOAD);
            return;
        }
        ChangeState(STATE_TERMINAL_STATE);
        Exit(0, false);
    }
};
