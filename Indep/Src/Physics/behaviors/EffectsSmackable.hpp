#pragma once
// The effects behaviour of a prop: the plain effects, and first the effect
// of a piece of the prop that has broken off.

#include "Physics/behaviors/EffectsVehicle.hpp"

class EffectsSmackable : public Effects {
public:
    using Effects::Effects;
    static Behavior *Construct(const BehaviorParams &bp) { return new EffectsSmackable(bp); }
    void OnCollision(const Sim::Collision::Info &info) override;
};
