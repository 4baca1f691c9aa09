#pragma once
// The boot flow. Its screens are not built: it ends at once, so the main
// menu follows.

#include "Frontend/StateManagers/FEStateManager.hpp"

class FEBootFlowStateManager : public FEStateManager {
public:
    explicit FEBootFlowStateManager(FEStateManager *parent) : FEStateManager(parent) {}
    static FEBootFlowStateManager *CreateInstance(FEStateManager *parent) {
        return new FEBootFlowStateManager(parent);
    }
    void Start() override { Exit(0, false); }
};
