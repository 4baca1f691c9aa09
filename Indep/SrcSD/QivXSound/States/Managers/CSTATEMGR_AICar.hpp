#pragma once
// The AI-car sound state manager: the race's computer cars, connected by
// distance to the listener.

#include "QivXSound/States/Managers/CSTATEMGR_CarState.hpp"

class CSTATEMGR_AICar : public CSTATEMGR_CarState {
public:
    CSTATEMGR_AICar();
    void EnterWorld(eSndGameMode mode) override;
    void UpdateParams(float dt) override { CSTATEMGR_CarState::UpdateParams(dt); }
    // Before the bank slots are sized: one DARU engine slot per AI car state
    // in a one-player game.
    static void QueueSlots();
    static bool bUsingSlivra;
};
