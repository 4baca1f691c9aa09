#pragma once
// Lets a second player join: player 2's port is let go and the first other
// controller to press start takes it. Exits 0 when player 1 backs out, 1
// when player 2 joined.

#include "Frontend/StateManagers/FEStateManager.hpp"

class FEPressStartStateManager : public FEStateManager {
public:
    explicit FEPressStartStateManager(FEStateManager *parent) : FEStateManager(parent) {}
    void Start() override;
    void HandlePadBack() override;
    void HandlePadStart() override;
    void HandleScreenConstructed() override;
};
