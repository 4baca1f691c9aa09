#pragma once
// The boot flow. Of its list only the auto-load is built: it loads the
// profile and the career from the card, then the main menu follows.

#include "Frontend/StateManagers/FEStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "generated/Events/ELoadingScreenOff.hpp"

class FEBootFlowStateManager : public FEStateManager {
public:
    enum eFEBootFlowState { STATE_TERMINAL_STATE = -1, STATE_AUTOLOAD = 1, STATE_DO_AUTOLOAD = 12 };
    explicit FEBootFlowStateManager(FEStateManager *parent) : FEStateManager(parent) {}
    static FEBootFlowStateManager *CreateInstance(FEStateManager *parent) {
        return new FEBootFlowStateManager(parent);
    }
    // No loading screen covers the boot screens: the first of them takes
    // it down.
    void Start() override {
        ELoadingScreenOff::Create(LoadingMonitor::eLOADING_RESET_ALL);
        ChangeState(STATE_AUTOLOAD);
        PushChildManager(FEMemcardStateManager::CreateInstance(this, FEMemcardStateManager::ENTRY_AUTOLOAD),
                         STATE_DO_AUTOLOAD);
    }
    // The auto-load was the last entry: whatever it answered, the flow ends.
    void HandleChildFlowDone(int) override {
        ChangeState(STATE_TERMINAL_STATE);
        Exit(0, false);
    }
};
