/*
 * Splits the drive torque first between the axles and then between the two wheels of each axle.
 * Both stages predict wheel slip from an even share of the torque and pass it to the differential
 * with the wheel speeds and ground contact. Wheels are indexed by axle, 2a and 2a + 1, with the
 * front axle first.
 */
#include "Physics/Core/Transmission.hpp"

#include "Physics/Core/CoreMath.hpp"
#include "Physics/Core/Differential.hpp"
#include "Physics/Core/TirePatch.hpp"

#include <cmath>

namespace Physics::Core::Transmission {

namespace {

// The slip ratio a wheel would take from a share of the drive torque.
float PredictedSlip(const State &s, float torque, int wheel) {
    // The ratio is bounded before the slip curve sees it, and NonZero keeps a wheel without ideal
    // torque from dividing by zero.
    const float ratio = Clamp(torque / NonZero(s.idealTorque[wheel]), -10.0f, 10.0f);
    return TirePatch::GetSlipRatioFromTorqueRatio(ratio, s.torqueSlipSlope0, 0.15f, 1.0f);
}

void CentreSplit(const State &s, float split[2]) {
    split[0] = s.torqueSplit;
    split[1] = 1.0f - s.torqueSplit;
    // Without a positive centre factor the fixed split stands: a torqueSplit of 0.3 sends 0.3 to
    // the front and 0.7 to the rear.
    if (!(s.differential[2] > 0.0f))
        return;
    Differential::State centre;
    centre.bias0 = s.torqueSplit;
    centre.factor = s.differential[2];
    for (int a = 0; a < 2; ++a) {
        const int l = 2 * a, r = 2 * a + 1;
        centre.angular_vel[a] = s.angularVelocity[l] + s.angularVelocity[r];
        // The split is not known yet, so each wheel is judged on a quarter of the whole drive
        // torque.
        centre.slip_ratio[a] =
            PredictedSlip(s, 0.25f * s.driveTorque, l) + PredictedSlip(s, 0.25f * s.driveTorque, r);
        centre.road_speed[a] = (s.forwardVelocity[l] + s.forwardVelocity[r]) * 0.5f;
        centre.has_traction[a] = s.isOnGround[l] || s.isOnGround[r];
    }
    Differential::Result out;
    Differential::Compute(centre, out);
    split[0] = out.torque_split[0];
    split[1] = out.torque_split[1];
}

void AxleSplit(const State &s, int a, float axleTorque, float share[2]) {
    const int l = 2 * a, r = 2 * a + 1;
    Differential::State axle;
    axle.bias0 = 0.5f;
    axle.factor = s.differential[a];
    for (int i = 0; i < 2; ++i) {
        axle.angular_vel[i] = s.angularVelocity[l + i];
        axle.slip_ratio[i] = PredictedSlip(s, 0.5f * axleTorque, l + i);
        axle.road_speed[i] = s.forwardVelocity[l + i];
        axle.has_traction[i] = s.isOnGround[l + i];
    }
    Differential::Result out;
    Differential::Compute(axle, out);
    share[0] = out.torque_split[0];
    share[1] = out.torque_split[1];
    // A positive bias on either wheel replaces both shares, so biases of 0.4 and 0 leave the
    // second wheel without torque.
    if (s.escTorqueBias[l] > 0.0f || s.escTorqueBias[r] > 0.0f) {
        share[0] = s.escTorqueBias[l];
        share[1] = s.escTorqueBias[r];
    }
    if (s.simulateTorqueSteer) {
        const float m = (s.slipRatio[0] + s.slipRatio[1]) * 0.5f;
        if (m > 1.5f) {
            // Moves at most a fifth of the first wheel's share and keeps the sum. A mean slip
            // ratio of 1.75 is halfway up the ramp, so shares of 0.5 and 0.5 become 0.45 and 0.55.
            const float shift = share[0] * 0.2f * Clamp((m - 1.5f) / 0.5f, 0.0f, 1.0f);
            share[0] -= shift;
            share[1] += shift;
        }
    }
}

} // namespace

void Compute(const State &transmissionState, Result &transmissionResult) {
    const State &s = transmissionState;
    Result &r = transmissionResult;
    r.driveshaftTorqueOnCarBody = UMath::Vector3(0.0f, 0.0f, 0.0f);
    for (int w = 0; w < 4; ++w) {
        r.wheelDriveTorque[w] = 0.0f;
        r.wheelEngineBrakingTorque[w] = 0.0f;
    }
    // The results are cleared before this return, so a step without drive torque reports zeros and
    // nothing from the step before.
    if (s.driveTorque == 0.0f)
        return;
    float centre[2];
    CentreSplit(s, centre);
    for (int a = 0; a < 2; ++a) {
        const float axleTorque = s.driveTorque * centre[a];
        if (std::fabs(axleTorque) <= 1e-6f)
            continue;
        float share[2];
        AxleSplit(s, a, axleTorque, share);
        for (int i = 0; i < 2; ++i) {
            r.wheelDriveTorque[2 * a + i] = axleTorque * share[i];
            r.wheelEngineBrakingTorque[2 * a + i] = s.engineBrakingTorque * share[i];
        }
    }
}

} // namespace Physics::Core::Transmission
