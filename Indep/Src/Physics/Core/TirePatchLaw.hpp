#pragma once
// The contact patch's force law as inline code, for the callers that run it
// every tick (the tyre step evaluates it twice per wheel): inlined, the
// constants a caller passes fold away, and the coefficients are read where
// they are instead of being copied with the values of the step.
// TirePatch.cpp's functions are these.

#include "Physics/Core/CoreMath.hpp"
#include "Physics/Core/TirePatch.hpp"

#include <cfloat>
#include <cmath>

namespace Physics::Core::TirePatch::Law {

inline constexpr float kPi = 3.14159265f;
inline constexpr float kFourOverPi = 1.27324f;

// The values of one evaluation; the rest of the state holds the coefficients.
struct Inputs {
    Radians slipAngle;
    float slipRatio;
    Radians camber;
    Newtons load;
    Mps lateralSpeed;
    float time;
    float grip; // static grip times the surface's grip
    float longitudinal_Fxo;
};

inline Inputs InputsOf(const State &s) {
    return {s.slipAngle,
            s.slipRatio,
            s.camber,
            s.load,
            s.lateralSpeed,
            s.time,
            s.staticGrip * s.surfaceGripCoef,
            s.longitudinal_Fxo};
}

// A contact length or a cornering stiffness that divides by zero.
inline bool IsDegenerate(const State &s) {
    return !(s.Fzt > 0.0f) || s.Tw * (s.Tp + 5.0f) == 0.0f || s.A2 == 0.0f;
}

// The previous longitudinal force as it shortens the patch.
inline float EffectiveFxo(float fxo, float fz) {
    if (fxo >= 0.0f && fxo <= 1.2f * fz)
        return fxo;
    if (fxo > 1.2f * fz && fxo <= 5.0f * fz)
        return 0.8f * fz;
    return 0.0f;
}

inline void Trig(float slipAngle, float &sinA, float &cosA, float &tanA) {
    sinA = std::sin(slipAngle);
    cosA = std::cos(slipAngle);
    tanA = cosA != 0.0f ? sinA / cosA : FLT_MAX;
}

// What Prepare derives from the coefficients alone.
[[gnu::always_inline]] inline void PrepareCoefficients(const State &coef, Prepared &prepared) {
    const float fz = coef.Fzt;
    prepared.disabled = IsDegenerate(coef);
    prepared.contactLength = 0.0f;
    prepared.lateralStiffness = 0.0f;
    prepared.longitudinalStiffness = 0.0f;
    if (prepared.disabled)
        return;
    // sqrt(Fz * Fz) is |Fz| exactly.
    const float ap = 0.0768f * std::fabs(fz) / (coef.Tw * (coef.Tp + 5.0f));
    prepared.contactLength = ap;
    if (ap != 0.0f) {
        const float scale = 2.0f / (ap * ap);
        prepared.lateralStiffness = scale * (coef.A0 + coef.A1 * fz - (coef.A1 / coef.A2) * fz * fz);
        prepared.longitudinalStiffness = scale * fz * coef.CSvsFZ;
    }
}

// What Prepare derives from the slip angle.
[[gnu::always_inline]] inline void PrepareAngle(Radians slipAngle, Prepared &prepared) {
    prepared.slipAngle = slipAngle;
    Trig(slipAngle, prepared.sinA, prepared.cosA, prepared.tanA);
}

[[gnu::always_inline]] inline void Prepare(const State &coef, Radians slipAngle, Prepared &prepared) {
    PrepareCoefficients(coef, prepared);
    PrepareAngle(slipAngle, prepared);
}

// The part of the law that the previous force and the grip set: the factor
// of the composite slip (0 when the tyre gives no force or has no grip). Two
// evaluations of one step with the same previous force and grip share it.
[[gnu::always_inline]] inline float SlipScale(const State &coef, const Prepared &prepared, float grip,
                                              float longitudinal_Fxo) {
    if (prepared.disabled || grip == 0.0f)
        return 0.0f;
    const float fz = coef.Fzt;
    const float fxEff = EffectiveFxo(longitudinal_Fxo, fz);
    const float apo = prepared.contactLength * (1.0f - coef.Ka * fxEff / fz);
    return kPi * apo * apo / (8.0f * grip * fz);
}

// The force law; the lateral force is left out when only the grip is asked.
// slipScale is SlipScale of the inputs and the prepared coefficients.
template <bool kLateral>
[[gnu::always_inline]] inline void Forces(const State &coef, const Prepared &prepared, const Inputs &in,
                                          float slipScale, Result &result) {
    result.longitudeForce = 0.0f;
    result.lateralForce = 0.0f;
    result.longitudinal_Fxo = in.longitudinal_Fxo;
    if (prepared.disabled) {
        result.longitudinal_Fxo = 0.0f;
        return;
    }
    const float fz = coef.Fzt;
    float sinA = prepared.sinA;
    float cosA = prepared.cosA;
    float tanA = prepared.tanA;
    if (in.slipAngle != prepared.slipAngle)
        Trig(in.slipAngle, sinA, cosA, tanA);
    const float s = Clamp(std::fabs(in.slipRatio), 0.0f, 0.999999f);
    const float ks = prepared.lateralStiffness;
    const float kc = prepared.longitudinalStiffness;

    const float mu0 = in.grip;
    float oneMinusS = 1.0f - s;
    if (std::fabs(oneMinusS) < 1e-20f)
        oneMinusS = 1e-20f;
    const float latTerm = ks * tanA;
    float sigma = 0.0f;
    if (mu0 != 0.0f) {
        const float lng = kc * s / oneMinusS;
        sigma = slipScale * std::sqrt(latTerm * latTerm + lng * lng);
    }
    const float s2 = sigma * sigma;
    const float s3 = s2 * sigma;
    const float den = coef.C1 * s3 + coef.C3 * s2 + coef.C4 * sigma + 1.0f;
    const float saturation = den != 0.0f ? (coef.C1 * s3 + coef.C2 * s2 + kFourOverPi * sigma) / den : 0.0f;

    const float r = std::sqrt(sinA * sinA + s * s * cosA * cosA);
    const float kcPr = kc + (ks - kc) * r;
    const float muPr = mu0 * (1.0f - coef.Kmu * r);
    const float lngTerm = kcPr * s;
    const float divider = std::sqrt(latTerm * latTerm + lngTerm * lngTerm);

    float fLng = 0.0f;
    if (s != 0.0f) {
        fLng = (std::fabs(divider) > 1e-6f ? saturation * kcPr * s / divider : 0.0f) + 0.2f * s * sinA;
        if (in.slipRatio <= 0.0f)
            fLng = -fLng;
    }
    result.longitudinal_Fxo = muPr * fLng * fz;
    result.longitudeForce = in.load * muPr * fLng;
    if (!kLateral)
        return;

    float fLat = 0.0f;
    if ((std::fabs(in.slipAngle) > 1e-6f || std::fabs(in.camber) > 1e-6f) && divider != 0.0f)
        fLat = -saturation * ks * tanA / divider;
    fLat -= 0.2f * in.camber;
    result.lateralForce = in.load * muPr * fLat;

    // At low sideways speed the force never more than stops a quarter of the car in one step.
    if (std::fabs(in.lateralSpeed) < 0.5f && std::fabs(in.time) > 1e-6f) {
        const float limit = std::fabs(0.25f * coef.mass * in.lateralSpeed / in.time);
        result.lateralForce = Clamp(result.lateralForce, -limit, limit);
    }
}

// The longitudinal force per unit of load; 0 without load.
[[gnu::always_inline]] inline float LongGrip(const State &coef, const Prepared &prepared, const Inputs &in,
                                             float slipScale) {
    Result result;
    Forces<false>(coef, prepared, in, slipScale, result);
    if (!(in.load > 0.0f))
        return 0.0f;
    return result.longitudeForce / in.load;
}

// Past the optimum torque ratio the slip rises to its plateau.
float SlipRatioPlateau(float a, float optimumSlip, float optimumSlipTR);

inline float SlipRatioFromTorqueRatio(float torqueRatio, float torqueSlipSlope0, float optimumSlip,
                                      float optimumSlipTR) {
    const float a = std::fabs(torqueRatio);
    float slip;
    if (a < optimumSlipTR) {
        // A parabola through 0 whose slope there is optimumSlip - k.
        const float k = (0.5f - torqueSlipSlope0) * 0.5f;
        slip = a * (k * a + optimumSlip - k);
    } else {
        slip = SlipRatioPlateau(a, optimumSlip, optimumSlipTR);
    }
    slip = Clamp(slip, -1.0f, 0.999999f);
    return torqueRatio <= 0.0f ? -slip : slip;
}

} // namespace Physics::Core::TirePatch::Law
