#pragma once

#include "Frontend/StateManagers/FEStateManager.hpp"

// A flow that shows "Tree.fng" and never leaves by itself.
class FETreeStateManager : public FEStateManager {
public:
    enum eFETreeState { STATE_MAIN = 0 };
    explicit FETreeStateManager(FEStateManager *parent) : FEStateManager(parent) {}
    void Start() override { Push("Tree.fng", STATE_MAIN); }
    void HandleOptionSelected(unsigned, ePadButton) override {}
    void HandlePadBack() override {}
};
