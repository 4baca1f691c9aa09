#pragma once
// Hands the drivetrain's drive and engine-braking torque to the four wheels
// through a centre split and two axle differentials, with stability-control
// torque bias and torque steer.

#include "Physics/PhysicsTypes.hpp"
#include "UMath/UVector3.hpp"

namespace Physics::Core::Transmission {

struct State {
    UVector3 forwardVector;
    UVector3 upVector;
    float differential[3]; // front, rear, centre; a centre of 0 or less splits fixed
    float angularVelocity[4];
    bool isOnGround[4];
    float longitudeSlip[4];
    float forwardVelocity[4];
    float lateralVelocity[4];
    float slipRatio[4];
    float idealTorque[4];
    float escTorqueBias[4];
    float torqueSlipSlope0;
    float torqueSplit; // front share: 0 rear drive, 1 front drive
    bool simulateDriveShaftTorque;
    bool simulateTorqueSteer;
    float driveTorque;
    float engineBrakingTorque;
};

struct Result {
    UMath::Vector3 driveshaftTorqueOnCarBody;
    float wheelDriveTorque[4];
    float wheelEngineBrakingTorque[4];
};

void Compute(const State &transmissionState, Result &transmissionResult);

} // namespace Physics::Core::Transmission
