#pragma once
// The main-menu flow. Until its menu's flows are built it shows the main
// menu and stays there.

#include "Frontend/StateManagers/FEStateManager.hpp"

class FEMainStateManager : public FEStateManager {
public:
    FEMainStateManager(FEStateManager *parent, int entryPoint) : FEStateManager(parent, entryPoint) {}
    static FEMainStateManager *CreateMainStateManager(FEStateManager *parent, int entryPoint) {
        return new FEMainStateManager(parent, entryPoint);
    }
    void Start() override { Push("FeMainMenu.fng", 0); }
};
