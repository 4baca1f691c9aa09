#include "Physics/Core/TirePatch.hpp"

#include "Physics/Core/CoreMath.hpp"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace Physics::Core::TirePatch {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kFourOverPi = 1.27324f;

// A contact length or a cornering stiffness that divides by zero.
bool IsDegenerate(const State &s) {
    return !(s.Fzt > 0.0f) || s.Tw * (s.Tp + 5.0f) == 0.0f || s.A2 == 0.0f;
}

// The previous longitudinal force as it shortens the patch.
float EffectiveFxo(float fxo, float fz) {
    if (fxo >= 0.0f && fxo <= 1.2f * fz)
        return fxo;
    if (fxo > 1.2f * fz && fxo <= 5.0f * fz)
        return 0.8f * fz;
    return 0.0f;
}

void Trig(float slipAngle, float &sinA, float &cosA, float &tanA) {
    sinA = std::sin(slipAngle);
    cosA = std::cos(slipAngle);
    tanA = cosA != 0.0f ? sinA / cosA : FLT_MAX;
}

// The force law; the lateral force is left out when only the grip is asked.
template <bool kLateral> void Forces(const State &state, const Prepared &prepared, Result &result) {
    result.longitudeForce = 0.0f;
    result.lateralForce = 0.0f;
    result.longitudinal_Fxo = state.longitudinal_Fxo;
    if (prepared.disabled) {
        result.longitudinal_Fxo = 0.0f;
        return;
    }
    const float fz = state.Fzt;
    float sinA = prepared.sinA;
    float cosA = prepared.cosA;
    float tanA = prepared.tanA;
    if (state.slipAngle != prepared.slipAngle)
        Trig(state.slipAngle, sinA, cosA, tanA);
    const float fxEff = EffectiveFxo(state.longitudinal_Fxo, fz);
    const float s = Clamp(std::fabs(state.slipRatio), 0.0f, 0.999999f);
    const float apo = prepared.contactLength * (1.0f - state.Ka * fxEff / fz);
    const float ks = prepared.lateralStiffness;
    const float kc = prepared.longitudinalStiffness;

    const float mu0 = state.staticGrip * state.surfaceGripCoef;
    float oneMinusS = 1.0f - s;
    if (std::fabs(oneMinusS) < 1e-20f)
        oneMinusS = 1e-20f;
    const float latTerm = ks * tanA;
    float sigma = 0.0f;
    if (mu0 != 0.0f) {
        const float lng = kc * s / oneMinusS;
        sigma = (kPi * apo * apo / (8.0f * mu0 * fz)) * std::sqrt(latTerm * latTerm + lng * lng);
    }
    const float s2 = sigma * sigma;
    const float s3 = s2 * sigma;
    const float den = state.C1 * s3 + state.C3 * s2 + state.C4 * sigma + 1.0f;
    const float saturation = den != 0.0f ? (state.C1 * s3 + state.C2 * s2 + kFourOverPi * sigma) / den : 0.0f;

    const float r = std::sqrt(sinA * sinA + s * s * cosA * cosA);
    const float kcPr = kc + (ks - kc) * r;
    const float muPr = mu0 * (1.0f - state.Kmu * r);
    const float lngTerm = kcPr * s;
    const float divider = std::sqrt(latTerm * latTerm + lngTerm * lngTerm);

    float fLng = 0.0f;
    if (s != 0.0f) {
        fLng = (std::fabs(divider) > 1e-6f ? saturation * kcPr * s / divider : 0.0f) + 0.2f * s * sinA;
        if (state.slipRatio <= 0.0f)
            fLng = -fLng;
    }
    result.longitudinal_Fxo = muPr * fLng * fz;
    result.longitudeForce = state.load * muPr * fLng;
    if (!kLateral)
        return;

    float fLat = 0.0f;
    if ((std::fabs(state.slipAngle) > 1e-6f || std::fabs(state.camber) > 1e-6f) && divider != 0.0f)
        fLat = -saturation * ks * tanA / divider;
    fLat -= 0.2f * state.camber;
    result.lateralForce = state.load * muPr * fLat;

    // At low sideways speed the force never more than stops a quarter of the car in one step.
    if (std::fabs(state.lateralSpeed) < 0.5f && std::fabs(state.time) > 1e-6f) {
        const float limit = std::fabs(0.25f * state.mass * state.lateralSpeed / state.time);
        result.lateralForce = Clamp(result.lateralForce, -limit, limit);
    }
}

} // namespace

void InitState(State &state) {
    std::memset(&state, 0, sizeof(state));
}

void Prepare(const State &state, Prepared &prepared) {
    const float fz = state.Fzt;
    prepared.disabled = IsDegenerate(state);
    prepared.contactLength = 0.0f;
    prepared.lateralStiffness = 0.0f;
    prepared.longitudinalStiffness = 0.0f;
    prepared.slipAngle = state.slipAngle;
    Trig(state.slipAngle, prepared.sinA, prepared.cosA, prepared.tanA);
    if (prepared.disabled)
        return;
    // sqrt(Fz * Fz) is |Fz| exactly.
    const float ap = 0.0768f * std::fabs(fz) / (state.Tw * (state.Tp + 5.0f));
    prepared.contactLength = ap;
    if (ap != 0.0f) {
        const float scale = 2.0f / (ap * ap);
        prepared.lateralStiffness = scale * (state.A0 + state.A1 * fz - (state.A1 / state.A2) * fz * fz);
        prepared.longitudinalStiffness = scale * fz * state.CSvsFZ;
    }
}

void Compute(const State &state, Result &result) {
    Prepared prepared;
    Prepare(state, prepared);
    Forces<true>(state, prepared, result);
}

void Compute(const State &state, const Prepared &prepared, Result &result) {
    Forces<true>(state, prepared, result);
}

float GetLongGripForSlipRatioAndSlipAngle(const State &state) {
    Prepared prepared;
    Prepare(state, prepared);
    return GetLongGripForSlipRatioAndSlipAngle(state, prepared);
}

float GetLongGripForSlipRatioAndSlipAngle(const State &state, const Prepared &prepared) {
    Result result;
    Forces<false>(state, prepared, result);
    if (!(state.load > 0.0f))
        return 0.0f;
    return result.longitudeForce / state.load;
}

float GetSlipRatioFromTorqueRatio(float torqueRatio, float torqueSlipSlope0, float optimumSlip,
                                  float optimumSlipTR) {
    const float a = std::fabs(torqueRatio);
    float slip;
    if (a < optimumSlipTR) {
        // A parabola through 0 whose slope there is optimumSlip - k.
        const float k = (0.5f - torqueSlipSlope0) * 0.5f;
        slip = a * (k * a + optimumSlip - k);
    } else {
        const double d = static_cast<double>(optimumSlipTR - a);
        const double plateau = 1.0 - std::exp(-static_cast<double>(1.1111112f) * d * d);
        slip = static_cast<float>(static_cast<double>(optimumSlip) +
                                  static_cast<double>(1.0f - optimumSlip) * plateau);
    }
    slip = Clamp(slip, -1.0f, 0.999999f);
    return torqueRatio <= 0.0f ? -slip : slip;
}

} // namespace Physics::Core::TirePatch
