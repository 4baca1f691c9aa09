#include "Physics/Core/Tire.hpp"

#include "Interfaces/Simables/IVehicle.hpp"
#include "Physics/Core/ABS.hpp"
#include "Physics/Core/CoreMath.hpp"
#include "Physics/Core/TirePatchLaw.hpp"

#include <cfloat>
#include <cmath>
#include <cstring>

float Tweak_BrakeControlBrakeInputLinearMax = 0.99f;

namespace Physics::Core::Tire {

namespace {

constexpr float kOptimumSlip = 0.15f;
constexpr float kOptimumSlipTorqueRatio = 1.0f;
constexpr float kDegreesToRadians = 0.017453292f;

// The values one step works with, beside the state and the result.
struct Step {
    float v;      // forward velocity of the contact point
    float radius; // safe to divide by
    float drive;
    float engineBraking;
    float netDrive;
    float brake;  // service brake torque
    float eBrake; // handbrake torque
    float torqueRatio;
    float slipRatio;
    float target; // target wheel spin
    bool isBraking;
    bool doThrottleControl;
    bool recomputeSR;
    bool trigOfVelocities; // the prepared angle's sine, cosine and tangent are set
    float brakeRatio;      // brake over ideal torque, as brake-input control leaves them
    // The patch: its coefficients, read in place (the result may be the same
    // record, written only at the end), what both evaluations derive from
    // them, and the values of the grip evaluation.
    const TirePatch::State *coef;
    TirePatch::Prepared prepared;
    TirePatch::Law::Inputs grip;
    float gripSlipScale;
    // The values of the contact patch evaluation, and its static grip.
    TirePatch::Law::Inputs patch;
    float patchStaticGrip;
};

void StepOffGround(const State &s, Result &r) {
    r.slipAngle = 0.0f;
    r.isABSOn = 0.0f;
    r.slip = 0.0f;
    const float brake = s.brake * s.brakeSpec;
    const float eBrake = s.eBrake * s.eBrakeSpec;
    r.brakeTorque += s.angularVelocity > 0.0f ? -brake : brake;
    r.brakeTorque += s.angularVelocity > 0.0f ? -eBrake : eBrake;
    r.angularVelocity = s.angularVelocity + s.driveTorque * 0.1f * s.time;
    r.longitudeForce = 0.0f;
    r.lateralForce = 0.0f;
}

void StepVelocities(const State &s, Result &r, Step &k) {
    k.v = s.tireVelocity.Dot(s.forwardNormal);
    r.forwardVelocity = k.v;
    r.lateralVelocity = s.tireVelocity.Dot(s.lateralNormal);
    const float planar = (s.forwardNormal * k.v + s.lateralNormal * r.lateralVelocity).Magnitude();
    r.slipAngle = 0.0f;
    k.trigOfVelocities = false;
    if (planar > 1e-6f) {
        const float x = std::fabs(k.v), y = r.lateralVelocity;
        const float angle = std::atan2(y, x);
        r.slipAngle = s.carSpeed < 0.5f ? Clamp(angle, -0.1f, 0.1f) : angle;
        // The angle's sine, cosine and tangent straight from the velocities
        // (sin atan2(y, x) is y / |(x, y)|), which need not wait for the arc
        // tangent and its sine and cosine: the same to a few units in the last
        // place. Not for a clamped angle, nor near a quarter turn, where the
        // cosine of the rounded angle is no longer x / |(x, y)|, nor for a
        // length whose squares leave the range of normal numbers.
        const float h = std::sqrt(x * x + y * y);
        if (r.slipAngle == angle && std::fabs(angle) < 1.5f && h > 1e-6f && h <= FLT_MAX) {
            k.prepared.slipAngle = r.slipAngle;
            k.prepared.sinA = y / h;
            k.prepared.cosA = x / h;
            k.prepared.tanA = y / x;
            k.trigOfVelocities = true;
        }
    }
}

void StepIdealTorque(const State &s, Result &r, Step &k) {
    const TirePatch::State &coef = *k.coef;
    k.grip = {r.slipAngle,
              kOptimumSlip,
              s.camber,
              s.load,
              r.lateralVelocity,
              s.time,
              s.staticGrip * s.surfaceDriveGrip,
              coef.longitudinal_Fxo};
    if (!k.trigOfVelocities)
        TirePatch::Law::PrepareAngle(r.slipAngle, k.prepared);
    k.gripSlipScale = TirePatch::Law::SlipScale(coef, k.prepared, k.grip.grip, k.grip.longitudinal_Fxo);
    float grip = TirePatch::Law::LongGrip(coef, k.prepared, k.grip, k.gripSlipScale);
    if (grip > s.staticGrip)
        grip = s.staticGrip;
    if (grip < 1e-6f)
        grip = s.staticGrip;
    r.idealTorque = Max(s.radius * s.load * grip, 1e-6f);
    if (std::fabs(s.driveTorque) > 1e-6f) {
        const float sinSlope = s.slope == 0.0f ? 0.0f : std::sin(std::fabs(s.slope));
        if (s.slope > 0.0f)
            r.idealTorque *= 1.0f + 1.5f * sinSlope;
        else if (sinSlope != 0.0f) // dividing by 1 changes nothing
            r.idealTorque /= NonZero(1.0f + sinSlope);
    }
}

void StepBrakes(const State &s, Step &k) {
    k.brake = s.brake * s.brakeSpec;
    k.eBrake = s.eBrake * s.eBrakeSpec;
    k.drive = s.driveTorque;
    k.engineBraking = s.engineBrakingTorque;
    k.netDrive = k.drive - k.engineBraking;
    if (std::fabs(k.v) < 1.0f && std::fabs(k.netDrive) < std::fabs(k.brake + k.eBrake)) {
        // Held at a standstill: the brakes stop what little motion is left.
        k.brake = -s.brake * s.load * k.v / k.radius;
        k.eBrake = -s.eBrake * s.load * k.v / k.radius;
        k.drive = 0.0f;
        k.engineBraking = 0.0f;
        k.netDrive = 0.0f;
        return;
    }
    const float w = s.angularVelocity;
    if (std::fabs(w) > 1e-6f ? w > 0.0f : w >= 0.0f) {
        k.brake = -k.brake;
        k.eBrake = -k.eBrake;
    }
}

void StepBrakeInputControl(const State &s, const Result &r, Step &k) {
    float ratio = k.brake / r.idealTorque;
    k.brakeRatio = ratio;
    const float linearMax = Tweak_BrakeControlBrakeInputLinearMax;
    if (ratio < -0.35f && s.brakeInput > 1e-6f && s.brakeInput < linearMax) {
        const float span = linearMax - 0.35f;
        const float inc = span > 1e-6f ? Clamp((s.brakeInput - 0.35f) / span, 0.0f, 1.0f) : 0.0f;
        ratio = Max(ratio, -(0.35f + 0.65f * inc));
        k.brake = ratio * Clamp(r.idealTorque - std::fabs(k.engineBraking), 0.0f, r.idealTorque);
        k.brakeRatio = k.brake / r.idealTorque;
    }
}

void StepAntiLock(const State &s, Result &r, const Step &k) {
    AntiBrakeLockSystem::State abs{r.idealTorque, k.brakeRatio, s.antiBrakeLockSystemLevel, s.carSpeed};
    AntiBrakeLockSystem::Result out;
    AntiBrakeLockSystem::Compute(abs, out);
    r.isABSOn = out.isABSOn ? 1.0f : 0.0f;
    if (out.isABSOn) {
        const float b = Max(0.0f, out.brakeTorque - std::fabs(k.engineBraking));
        r.brakeTorque = k.brake <= 0.0f ? k.eBrake - b : k.eBrake + b;
    } else {
        r.brakeTorque = k.eBrake + k.brake;
    }
}

void StepRollingResistance(const State &s, Result &r) {
    const float w = s.angularVelocity;
    // w / |w| is exactly 1 or -1.
    const float sign = std::fabs(w) >= 1e-6f ? std::copysign(1.0f, w) : w / 1e-6f;
    r.brakeTorque +=
        s.surfaceRollResistance * s.load * -0.003f * sign * Clamp(std::fabs(w) - 30.0f, 0.0f, 90.0f);
}

void StepTorqueRatio(const State &s, Result &r, Step &k) {
    float total = k.drive + r.brakeTorque;
    if (s.dragBoost > 1e-6f && total < r.idealTorque)
        total += 0.1f * s.dragBoost * total;
    k.torqueRatio = ComputeTorqueRatio(total, r.idealTorque);
}

void StepThrottleControl(const State &s, Step &k) {
    k.doThrottleControl = s.gasInput > 1e-6f;
    if (k.doThrottleControl) {
        if (s.driverStyle == STYLE_DRIFT) {
            const float curveLimit =
                (7.0f + 8.0f * Clamp(s.carSpeed / 40.0f, 0.0f, 1.0f)) * kDegreesToRadians;
            if (std::fabs(s.carSlipAngle) < curveLimit) {
                const float ratio = std::fabs(k.torqueRatio);
                float clamp = s.throttleControlValue;
                if (s.gasInput > 0.9f) {
                    const float speedBlend = Clamp((std::fabs(s.carSpeed) - 9.0f) / 6.0f, 0.0f, 1.0f);
                    clamp += (ratio - clamp) * (1.0f - speedBlend);
                }
                if (s.clutchKickExtraSpin > 1e-6f && clamp < ratio)
                    clamp += (ratio - clamp) * s.clutchKickExtraSpin;
                k.torqueRatio = Min(Max(k.torqueRatio, -3.0f), clamp);
            }
        } else {
            k.torqueRatio = Min(Max(k.torqueRatio, -3.0f), s.throttleControlValue);
        }
    }
    if (s.maximumTorqueRatio > 0.0f)
        k.torqueRatio = Min(k.torqueRatio, s.maximumTorqueRatio);
}

void StepTargetSpin(const State &s, const Result &r, Step &k) {
    k.slipRatio = TirePatch::Law::SlipRatioFromTorqueRatio(k.torqueRatio, s.slipSlope0, kOptimumSlip,
                                                           kOptimumSlipTorqueRatio);
    const float braking = std::fabs(k.engineBraking + r.brakeTorque);
    k.isBraking = std::fabs(k.netDrive) < braking;
    if (std::fabs(k.netDrive) + std::fabs(r.brakeTorque) < 1e-6f)
        k.slipRatio = Clamp(k.slipRatio, -0.05f, 0.05f);
    k.recomputeSR = false;
    if (std::fabs(k.netDrive) > 0.1f && s.gasInput >= 0.7f && s.gear == G_FIRST &&
        braking < std::fabs(k.netDrive)) {
        // Launch: spin up from the torque at a standstill, blending to road speed by 5 m/s.
        const float b = k.netDrive * k.v < 0.0f ? 0.0f : Clamp(k.v / 5.0f, 0.0f, 1.0f);
        k.target = (15.0f * k.torqueRatio * (1.0f - b) + b * k.v) / NonZero(k.radius * (1.0f - k.slipRatio));
        k.recomputeSR = true;
        // A small torque ratio would hold the tread at a few metres a second
        // for ever: the launch never asks less than driving on would.
        const float driving = k.v / NonZero(k.radius * (1.0f - std::fabs(k.slipRatio)));
        if (k.netDrive > 0.0f && k.torqueRatio > 0.0f && driving > k.target) {
            k.target = driving;
            k.recomputeSR = false;
        }
    } else if (k.isBraking) {
        k.target = k.v * (1.0f - std::fabs(k.slipRatio)) / k.radius;
    } else {
        k.target = k.v / NonZero(k.radius * (1.0f - std::fabs(k.slipRatio)));
    }
}

void StepEngineLimit(const State &s, Step &k) {
    if (!s.clutchEngaged || s.gear == G_NEUTRAL)
        return;
    const float m = s.maxAngularVelocityFromEngine;
    if ((m > 1e-6f && k.target > m) || (m < -1e-6f && k.target < m)) {
        k.target = m;
        k.recomputeSR = true;
    }
    if (!k.recomputeSR)
        return;
    if (std::fabs(m) > 1e-6f) {
        const float tread = k.target * s.radius;
        const bool slower = m > 0.0f ? tread < k.v : k.v < tread;
        float slip = slower ? tread / NonZero(k.v) - 1.0f : 1.0f - k.v / NonZero(tread);
        slip = Clamp(slip, -1.0f, 0.99f);
        if (m < -1e-6f && k.torqueRatio <= 0.0f)
            slip = -slip;
        k.slipRatio = slip;
    }
    if (k.doThrottleControl) {
        const float cap = TirePatch::Law::SlipRatioFromTorqueRatio(s.throttleControlValue, s.slipSlope0,
                                                                   kOptimumSlip, kOptimumSlipTorqueRatio);
        k.slipRatio = Max(-0.999999f, Min(k.slipRatio, cap));
    }
}

void StepContactPatch(const State &s, Result &r, Step &k) {
    k.patch = k.grip;
    k.patch.slipRatio = k.slipRatio;
    k.patch.slipAngle = Clamp(r.slipAngle, -1.57077f, 1.57077f);
    k.patch.longitudinal_Fxo = s.longitudinal_Fxo;
    k.patchStaticGrip = s.staticGrip;
    // The grip evaluation's slip factor holds while the previous force and the grip are the same.
    float slipScale = k.gripSlipScale;
    if (std::fabs(s.dragBoost) > 1e-6f) {
        k.patchStaticGrip *= 1.0f + 0.2f * s.dragBoost;
        k.patch.grip = k.patchStaticGrip * s.surfaceDriveGrip;
        slipScale = TirePatch::Law::SlipScale(*k.coef, k.prepared, k.patch.grip, k.patch.longitudinal_Fxo);
    } else if (!(k.patch.longitudinal_Fxo == k.grip.longitudinal_Fxo)) {
        slipScale = TirePatch::Law::SlipScale(*k.coef, k.prepared, k.patch.grip, k.patch.longitudinal_Fxo);
    }
    TirePatch::Result patch;
    TirePatch::Law::Forces<true>(*k.coef, k.prepared, k.patch, slipScale, patch);
    r.longitudeForce = patch.longitudeForce;
    r.lateralForce = patch.lateralForce;
    r.longitudinal_Fxo = patch.longitudinal_Fxo;
}

void StepSpin(const State &s, Result &r, const Step &k) {
    const float w = s.angularVelocity;
    r.angularVelocity = w;
    // A step of no time turns nothing.
    if (s.time > 0.0f) {
        float acceleration = (k.target - w) / s.time;
        if (!s.isAnimating)
            acceleration = Clamp(acceleration, -150.0f, 100.0f);
        r.angularVelocity = w + acceleration * s.time;
    }
    r.slip = r.angularVelocity * s.radius - k.v;
    float ratio = 0.0f;
    if (std::fabs(r.angularVelocity) >= 0.7f || std::fabs(k.v) >= 0.3f)
        ratio = r.slip / NonZero(k.v);
    r.slipRatio = Clamp(ratio, -5.0f, 5.0f);
}

} // namespace

void InitState(State &tireState) {
    std::memset(static_cast<void *>(&tireState), 0, sizeof(tireState));
    tireState.gear = G_NEUTRAL;
}

void InitResultState(Result &resultState) {
    std::memset(&resultState, 0, sizeof(resultState));
}

float ComputeTorqueRatio(float totalTorque, float idealTorque) {
    return Clamp(totalTorque / NonZero(idealTorque), -3.0f, 3.0f);
}

void Compute(const State &tireState, const TirePatch::State &tirePatchState, Result &tireResult,
             TirePatch::State *resultTirePatchState) {
    const State &s = tireState;
    Result &r = tireResult;
    if (s.load < 0.0f) {
        StepOffGround(s, r);
        return;
    }
    Step k;
    k.radius = NonZero(s.radius);
    k.coef = &tirePatchState;
    // The coefficients' part first: it is ready while the slip angle is worked out.
    TirePatch::Law::PrepareCoefficients(tirePatchState, k.prepared);
    StepVelocities(s, r, k);
    StepIdealTorque(s, r, k);
    StepBrakes(s, k);
    StepBrakeInputControl(s, r, k);
    StepAntiLock(s, r, k);
    StepRollingResistance(s, r);
    StepTorqueRatio(s, r, k);
    StepThrottleControl(s, k);
    r.torqueRatio = k.torqueRatio;
    StepTargetSpin(s, r, k);
    StepEngineLimit(s, k);
    StepContactPatch(s, r, k);
    StepSpin(s, r, k);
    if (resultTirePatchState) {
        // The coefficients as they came, with the values of the contact patch evaluation.
        TirePatch::State &out = *resultTirePatchState;
        if (&out != &tirePatchState)
            out = tirePatchState;
        out.slipAngle = k.patch.slipAngle;
        out.slipRatio = k.patch.slipRatio;
        out.camber = k.patch.camber;
        out.load = k.patch.load;
        out.lateralSpeed = k.patch.lateralSpeed;
        out.time = k.patch.time;
        out.vehicleSpeed = s.carSpeed;
        out.surfaceGripCoef = s.surfaceDriveGrip;
        out.staticGrip = k.patchStaticGrip;
        out.longitudinal_Fxo = k.patch.longitudinal_Fxo;
    }
}

} // namespace Physics::Core::Tire
