#pragma once
// The racer's sound as a behaviour of a vehicle; so far it only fills its
// mechanic.

#include "Physics/behaviors/PlainBehavior.hpp"

class SoundRacer : public PlainBehavior<SoundRacer> {
public:
    using PlainBehavior::PlainBehavior;
};
