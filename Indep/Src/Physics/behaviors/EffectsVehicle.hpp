#pragma once
// The effects behaviours of vehicles and their loose parts. Their effects
// come with the effects subsystem; so far they only fill the mechanic.

#include "Physics/behaviors/PlainBehavior.hpp"

class EffectsVehicle : public PlainBehavior<EffectsVehicle> {
public:
    using PlainBehavior::PlainBehavior;
};

class EffectsCar : public PlainBehavior<EffectsCar> {
public:
    using PlainBehavior::PlainBehavior;
};

class EffectsPlayer : public PlainBehavior<EffectsPlayer> {
public:
    using PlainBehavior::PlainBehavior;
};

class EffectsFragment : public PlainBehavior<EffectsFragment> {
public:
    using PlainBehavior::PlainBehavior;
};
