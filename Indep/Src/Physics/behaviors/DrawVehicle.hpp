#pragma once
// The drawing behaviours of traffic, cinematic, pursuit and race cars. The
// models come with the renderer's car drawing; so far they only fill the
// mechanic.

#include "Physics/behaviors/PlainBehavior.hpp"

class DrawTraffic : public PlainBehavior<DrawTraffic> {
public:
    using PlainBehavior::PlainBehavior;
};

class DrawNISCar : public PlainBehavior<DrawNISCar> {
public:
    using PlainBehavior::PlainBehavior;
};

class DrawCopCar : public PlainBehavior<DrawCopCar> {
public:
    using PlainBehavior::PlainBehavior;
};

class DrawRaceCar : public PlainBehavior<DrawRaceCar> {
public:
    using PlainBehavior::PlainBehavior;
};
