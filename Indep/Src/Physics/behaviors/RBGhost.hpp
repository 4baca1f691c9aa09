#pragma once
// The body of a ghost car: it meets the world but passes through every other
// body, fires no trigger and is never invulnerable.

#include "Physics/behaviors/RBVehicle.hpp"

class RBGhost : public RBVehicle {
public:
    static Behavior *Construct(const BehaviorParams &bp);
    using RBVehicle::RBVehicle;

    eInvulnerablitiy GetInvulnerability() const override { return INVULNERABLE_NONE; }
    void SetInvulnerability(eInvulnerablitiy, float) override {}
    bool CanCollideWithObjects() const override { return false; }
    unsigned int GetTriggerFlags() const override { return 0; }
    void EnableTriggering() override {}
    void DisableTriggering() override {}
    bool IsTriggering() const override { return false; }
};
