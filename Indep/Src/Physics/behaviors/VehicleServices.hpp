#pragma once
// The racer's sound and the dynamometer as behaviours of a vehicle; so far
// they only fill their mechanics.

#include "Physics/behaviors/PlainBehavior.hpp"

class SoundRacer : public PlainBehavior<SoundRacer> {
public:
    using PlainBehavior::PlainBehavior;
};

class Dynometer : public PlainBehavior<Dynometer> {
public:
    using PlainBehavior::PlainBehavior;
};
