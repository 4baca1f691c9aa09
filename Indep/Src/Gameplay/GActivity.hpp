#pragma once
// Gameplay activities: runtime objects that move between states.

#include "Gameplay/GRuntimeInstance.hpp"

class GActivity : public GRuntimeInstance {
public:
    explicit GActivity(uint32_t key) : GRuntimeInstance(key) {}
    // Exit message to the old state, handler swap, enter message to the new one.
    virtual void EnterState(GRuntimeInstance *state) = 0;
};
