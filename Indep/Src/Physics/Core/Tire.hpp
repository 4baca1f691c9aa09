#pragma once
// One tyre for one step: slip angle, grip-limited torque, brakes with
// brake-input control and anti-lock braking, rolling resistance, throttle
// control, the target wheel speed, the contact patch and the new wheel spin.
// The caller keeps the records between steps.

#include "Physics/Core/TirePatch.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Physics/PhysicsTypes.hpp"
#include "UMath/UVector3.hpp"

// The brake pedal at which brake-input control stops limiting the brakes.
extern float Tweak_BrakeControlBrakeInputLinearMax;

namespace Physics::Core::Tire {

struct State {
    UVector3 groundNormal;
    UVector3 forwardNormal;
    UVector3 lateralNormal;
    UVector3 tireVelocity;
    float angularVelocity; // wheel spin at the start of the step, rad/s
    float load;            // negative while the wheel is off the ground
    Radians camber;
    Radians caster;
    Radians steering;
    float driveTorque;
    float engineBrakingTorque;
    float surfaceDriveGrip;
    float surfaceRollResistance;
    float maxAngularVelocityFromEngine; // negative in reverse
    float time;
    float slope;
    float staticGrip;
    Meters radius;
    float slipSlope0;
    float brake;
    float eBrake;
    int antiBrakeLockSystemLevel;
    Nm brakeSpec;
    Nm eBrakeSpec;
    float clutchKickExtraSpin;
    float throttleControlValue; // 3 or more leaves the torque ratio free
    float maximumTorqueRatio;   // a hard cap when above 0
    float gasInput;
    float brakeInput;
    Kg carMass;
    Mps carSpeed;
    Radians carSlipAngle;
    bool clutchEngaged;
    short driverStyle;
    short gear;
    float longitudinal_Fxo;
    float dragBoost;
    bool isAnimating; // the wheel-acceleration clamp is skipped
};

struct Result {
    float angularVelocity;
    Newtons longitudeForce;
    Newtons lateralForce;
    float torqueRatio;
    float slipRatio;
    Nm idealTorque;
    float slip; // tread speed minus road speed
    float isABSOn;
    Radians slipAngle;
    Mps forwardVelocity;
    Mps lateralVelocity;
    Nm brakeTorque;
    float longitudinal_Fxo;
};

void InitState(State &tireState);
void InitResultState(Result &resultState);
// Total torque over ideal torque, within -3 ... 3.
float ComputeTorqueRatio(float totalTorque, float idealTorque);
// resultTirePatchState, when given, receives the patch state of the step.
void Compute(const State &tireState, const TirePatch::State &tirePatchState, Result &tireResult,
             TirePatch::State *resultTirePatchState);

} // namespace Physics::Core::Tire
