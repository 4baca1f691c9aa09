#pragma once
// The credits flow, in its least form until the credits are built: it ends
// at once (exit point 0).

#include "Frontend/StateManagers/FEStateManager.hpp"

class FECreditsStateManager : public FEStateManager {
public:
    FECreditsStateManager(FEStateManager *parent, int mode) : FEStateManager(parent, mode) {}
    void Start() override { Exit(0, false); }
};
