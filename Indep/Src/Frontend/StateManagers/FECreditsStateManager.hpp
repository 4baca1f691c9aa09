#pragma once
// The credits: one screen that rolls until the player backs out.

#include "Frontend/StateManagers/FEStateManager.hpp"

class FECreditsStateManager : public FEStateManager {
public:
    FECreditsStateManager(FEStateManager *parent, int mode) : FEStateManager(parent, mode) {}
    void Start() override;
    void HandleScreenConstructed() override;
    void HandlePadBack() override;
    void HandlePadAccept() override {}
    void HandleRefresh() override;
    void HandleLTrigger() override {}
    void HandleRTrigger() override {}
};
