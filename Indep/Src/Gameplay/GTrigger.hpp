#pragma once
// Gameplay triggers: runtime objects told when simulated objects cross them.

#include "Gameplay/GRuntimeInstance.hpp"

class ISimable;

class GTrigger : public GRuntimeInstance {
public:
    enum { kStimulus_Enter = 1, kStimulus_Exit = 2 };

    explicit GTrigger(uint32_t key) : GRuntimeInstance(key) {}
    // A simulated object entered (1) or left (2) the trigger's world trigger.
    virtual void NotifySimableTrigger(ISimable *simable, int stimulus) = 0;
};
