#pragma once
// The music jukebox flow, in its least form until the jukebox is built: it
// ends at once with nothing changed (exit point 0).

#include "Frontend/StateManagers/FEStateManager.hpp"

class JukeboxStateManager : public FEStateManager {
public:
    JukeboxStateManager(FEStateManager *parent, int mode) : FEStateManager(parent, mode) {}
    void Start() override { Exit(0, false); }
};
