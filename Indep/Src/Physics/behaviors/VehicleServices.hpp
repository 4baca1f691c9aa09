#pragma once
// The racer's sound, the dynamometer, the car reset and the spike strip as
// behaviours of a vehicle; so far they only fill their mechanics.

#include "Physics/behaviors/PlainBehavior.hpp"

class SoundRacer : public PlainBehavior<SoundRacer> {
public:
    using PlainBehavior::PlainBehavior;
};

class Dynometer : public PlainBehavior<Dynometer> {
public:
    using PlainBehavior::PlainBehavior;
};

class ResetCar : public PlainBehavior<ResetCar> {
public:
    using PlainBehavior::PlainBehavior;
};

class SpikeStrip : public PlainBehavior<SpikeStrip> {
public:
    using PlainBehavior::PlainBehavior;
};
