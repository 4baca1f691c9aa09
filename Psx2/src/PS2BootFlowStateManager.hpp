#pragma once
// This console's boot list: the card's boot check, the logo (skippable
// after 8 s), the attract movie, the splash and the card's auto-load; and
// a controller check before them.

#include "Frontend/StateManagers/BootFlow/FEBootFlowStateManager.hpp"

class PS2BootFlowStateManager : public FEBootFlowStateManager {
public:
    using FEBootFlowStateManager::FEBootFlowStateManager;
    void InitStateList() override;
    bool DoControllerCheck() override { return true; }
};
