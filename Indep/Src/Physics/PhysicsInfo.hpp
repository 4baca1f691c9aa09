#pragma once
// Stateless queries on a car's physics attributes: engine torque, power and
// boost, shift points, speed per gear, gear count, wheel size, engine inertia,
// tyre coefficients, aerodynamic forces, the acceleration table of computer
// drivers and the boost window of a drag start. Every behaviour computes
// these quantities through here, so they agree.

#include "Physics/AbsolutePerformance.hpp"
#include "Physics/Core/SimplifiedDynometer.hpp"
#include "Physics/Core/TirePatch.hpp"
#include "Physics/PerformanceTables.hpp"
#include "Physics/PhysicsTypes.hpp"
#include "UMath/UMath.hpp"

namespace Attrib::Gen {
class vehicle;
}

namespace Physics::Info {

// At most reverse, neutral and ten forward gears count.
constexpr unsigned int kMaxGearRatios = 12;

struct AerodynamicState {
    float attrib_aero_coefficient;
    float attrib_aero_coefficient_max_ground_effect;
    float attrib_aero_coefficient_max_lift;
    float attrib_aero_coefficient_90_deg_loss;
    float attrib_groundEffect_height_ratio; // percent of the lower static ride height
    float attrib_lift_height_ratio;         // percent of the lower static ride height
    float attrib_ride_height_front;
    float attrib_ride_height_rear;
    float speed;
    float slipAngle; // turns
    float body_ride_height;
    float body_ride_height_no_downforce;
    float front_rear_height_ratio;
    short driver_style;
    float ground_effect; // 1e-6 or less: airborne
};

float MaxTorque(const Attrib::Gen::vehicle &vehicle, float &atrpm);
float MaxInductedTorque(const Attrib::Gen::vehicle &vehicle, float &atrpm);
Hp MaxInductedPower(const Attrib::Gen::vehicle &vehicle, float &atrpm);
float InductionBoost(const Attrib::Gen::vehicle &vehicle, float rpm);
float AvgInductedTorque(const Attrib::Gen::vehicle &vehicle, bool from_peak);
bool ShiftPoints(const Attrib::Gen::vehicle &vehicle, float *shift_up, float *shift_down,
                 unsigned int numpts);
Mps Speedometer(const Attrib::Gen::vehicle &vehicle, float rpm, GearID gear);
Mps MaximumSpeed(const Attrib::Gen::vehicle &vehicle, GearID gear);
// In the top gear; 0 without a forward gear.
Mps MaximumSpeed(const Attrib::Gen::vehicle &vehicle);
unsigned int NumFowardGears(const Attrib::Gen::vehicle &vehicle);
Meters WheelDiameter(const Attrib::Gen::vehicle &vehicle, bool front);
float EngineInertia(const Attrib::Gen::vehicle &vehicle, bool full);
// Fills the coefficients of an axle (0 front, any other the rear).
void PrepareTirePatch(const Attrib::Gen::vehicle &vehicle, Physics::Core::TirePatch::State &state,
                      int axleIndex);
bool HasRunflatTires(const Attrib::Gen::vehicle &vehicle);
Newtons AerodynamicDownforce(const Attrib::Gen::vehicle &vehicle, float speed);
Newtons AerodynamicDownforceAtAngle(const AerodynamicState &state);
Newtons AerodynamicSideForceAtAngle(const Attrib::Gen::vehicle &vehicle, float speed, float slipAngle);
// Acceleration at num_entries speeds from 0 to top_speed; false, with the
// table untouched, when the car cannot give one.
bool ComputeAccelerationTable(const Attrib::Gen::vehicle &vehicle, float &top_speed, float *table,
                              int num_entries);
UMath::Vector3 GetBoostWindowSizes(const Attrib::Gen::vehicle &vehicle);
UMath::Vector3 GetBoostWindowPositions(const Attrib::Gen::vehicle &vehicle);
// (size, position, 0) of the window at a boost of 0 ... 1.
UMath::Vector3 GetCurrentBoostWindow(const Attrib::Gen::vehicle &vehicle, float currentBoost);
// The power the dynamometer read-out shows.
Hp GetFudgedHorsePower(float peakTorque, float peakTorqueRPM, float unfudgedPeakHorsePower,
                       float unfudgedPeakHorsePowerRPM, float redLine, float maxRPM,
                       float &fudgedPeakHorsePowerRPM);

} // namespace Physics::Info
