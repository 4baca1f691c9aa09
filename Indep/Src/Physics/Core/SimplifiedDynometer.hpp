#pragma once
// Engine-curve and drivetrain formulas on plain numbers: torque and forced
// induction gain at an engine speed, the largest torque and power of a torque
// curve, the shift points of a gearbox, the wheel diameter from the tyre
// sizes and the road speed of an engine speed in a gear.

#include "Physics/Core/Curve.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Physics/PhysicsTypes.hpp"

namespace Physics::Info {

// Below a curve that starts above 0 rpm the torque rises linearly from 0.
float Torque(const Curve &curve, Rpm rpm);
// The relative torque gain, from lowBoost at minRpm to highBoost at maxRpm;
// lowBoost when the two speeds are the same.
float InductionBoost(Rpm minRpm, Rpm maxRpm, float lowBoost, float highBoost, Rpm rpm);
// The largest values over the curve; rpm receives their engine speed,
// within [minRpm, maxRpm].
float MaxTorque(const Curve &curve, Rpm minRpm, Rpm maxRpm, Rpm &rpm);
float MaxInductedTorque(const Curve &curve, Rpm minRpm, Rpm maxRpm, float lowBoost, float highBoost,
                        Rpm &rpm);
Hp MaxInductedPower(const Curve &torqueCurve, Rpm idle, Rpm redline, float lowBoost, float highBoost,
                    Rpm &rpm);
// gearRatio and both outputs are indexed by GearID; false when the outputs
// have less room than the ratios, or there are no ratios.
bool ShiftPoints(const Curve &curve, Rpm idle, Rpm redline, const float *gearRatio, unsigned int numGearRatio,
                 float lowBoost, float highBoost, Rpm *shift_up, Rpm *shift_down, unsigned int capacity);
Meters WheelDiameter(Meters rimSize, float sectionWidth, float aspectRatio);
// 0 for a gear beyond the count ratios.
Mps Speedometer(const float *gearRatio, unsigned int count, float finalGear, Rpm idle, Rpm redline,
                Mps speedLimiter, Meters frontDiameter, Meters rearDiameter, GearID gear, Rpm rpm);

} // namespace Physics::Info
