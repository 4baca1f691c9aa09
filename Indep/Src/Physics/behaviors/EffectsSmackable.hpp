#pragma once
// The effects behaviour of a prop with a full body. Its effects come with
// the effects subsystem; so far it only fills the mechanic.

#include "Physics/Behavior.hpp"

class EffectsSmackable : public Behavior {
public:
    explicit EffectsSmackable(const BehaviorParams &bp) : Behavior(bp, 0) {}
    static Behavior *Construct(const BehaviorParams &bp);
    void Reset() override {}
};
