#pragma once
// The boot flow. Its screens are not built: it ends at once, so the main
// menu follows.

#include "Frontend/StateManagers/FEStateManager.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "generated/Events/ELoadingScreenOff.hpp"

class FEBootFlowStateManager : public FEStateManager {
public:
    explicit FEBootFlowStateManager(FEStateManager *parent) : FEStateManager(parent) {}
    static FEBootFlowStateManager *CreateInstance(FEStateManager *parent) {
        return new FEBootFlowStateManager(parent);
    }
    // No loading screen covers the boot screens: the first of them takes
    // it down.
    void Start() override {
        ELoadingScreenOff::Create(LoadingMonitor::eLOADING_RESET_ALL);
        Exit(0, false);
    }
};
