#pragma once
// The contact-patch force law of a tyre: from slip angle, slip ratio, camber
// and load, the longitudinal and lateral road forces of a composite-slip
// model with a rational saturation function.

#include "Physics/PhysicsTypes.hpp"

namespace Physics::Core::TirePatch {

struct State {
    Radians slipAngle;
    float slipRatio; // positive while the tread runs faster than the road
    Radians camber;
    Newtons load;
    Mps lateralSpeed;
    float time;
    float mass; // of the car; a quarter of it bounds the lateral force at low speed
    Mps vehicleSpeed;
    float surfaceGripCoef;
    float staticGrip;
    // Coefficients of one axle; Fzt of zero or less disables the tyre.
    float Fzt;
    float Tw;
    float Tp;
    float Ka;
    float A0;
    float A1;
    float A2;
    float CSvsFZ;
    float C1;
    float C2;
    float C3;
    float C4;
    float Kmu;
    // The longitudinal force at the reference load of the previous step.
    float longitudinal_Fxo;
};
static_assert(sizeof(State) == 24 * 4);

struct Result {
    Newtons longitudeForce;
    Newtons lateralForce;
    float longitudinal_Fxo;
};

// What the force law derives from the coefficients and the slip angle alone.
// A caller that evaluates one tyre more than once in a step prepares it once;
// a state with another slip angle than the prepared one works out its own.
struct Prepared {
    bool disabled; // Fzt of zero or less, or a contact length or stiffness that divides by zero
    float contactLength;
    float lateralStiffness;
    float longitudinalStiffness;
    Radians slipAngle;
    float sinA;
    float cosA;
    float tanA;
};

void InitState(State &state);
void Prepare(const State &state, Prepared &prepared);
void Compute(const State &state, Result &result);
// With the coefficients of the state prepared.
void Compute(const State &state, const Prepared &prepared, Result &result);
// The longitudinal force per unit of load; 0 without load.
float GetLongGripForSlipRatioAndSlipAngle(const State &state);
float GetLongGripForSlipRatioAndSlipAngle(const State &state, const Prepared &prepared);
float GetSlipRatioFromTorqueRatio(float torqueRatio, float torqueSlipSlope0, float optimumSlip,
                                  float optimumSlipTR);

} // namespace Physics::Core::TirePatch
