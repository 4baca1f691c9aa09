#pragma once
// The chassis a car uses while a cinematic drives it along a spline.

#include "Interfaces/Simables/IVehicle.hpp"
#include "Physics/behaviors/PlainBehavior.hpp"

// Aerodynamics the spline chassis applies while a cinematic drives the car.
extern float gNIS_AeroDynamics;

// Made only from a suspension block; so far it only fills the mechanic.
class ChassisSpline : public TypedBehavior<ChassisSpline, SuspensionParams> {
public:
    static constexpr const char *kName = "ChassisSpline";
    using TypedBehavior::TypedBehavior;
};
