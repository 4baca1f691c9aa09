/*
 * Sums three clamped, weighted error terms into one output and adapts the weights while running.
 * The simple controller's Update records the new error, subtracts the model's rate from the
 * observed error rate, and passes the difference to UpdateBase, which adjusts the one coefficient
 * whose turn it is. The resulting rates go into averaging windows, and the next step's sensitivity
 * estimate reads them back.
 */
#include "AI/common/AdaptivePIDControllerSimple.hpp"

#include <cmath>

#include "Misc/Timer.hpp"

namespace {

constexpr float kRate = 45.0f;

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

AdaptivePIDControllerBase::AdaptivePIDControllerBase(eAdaptationRule rule, float window)
    : AdaptationRule(rule), TimeSlice(0.2f), Alpha(1.0f), ModelError(0.0f),
      ModelErrorDerivative(window, kRate) {
    for (int i = 0; i < NUM_PID_TERMS; ++i) {
        TermClamp[i] = {-99999.0f, 99999.0f};
        CoefficientClamp[i] = {0.0f, 1.0f};
        TuningThreshold[i] = 0.01f;
        AdaptationGain[i] = 5e-5f;
        Coefficient[i] = 0.0f;
        // Owned by this object and freed in the destructor; copying is deleted, so no two
        // controllers share a window.
        pCoefficientDerivative[i] = new AverageWindow(window, kRate);
    }
}

AdaptivePIDControllerBase::~AdaptivePIDControllerBase() {
    for (AverageWindow *&w : pCoefficientDerivative) {
        delete w;
        w = nullptr;
    }
}

float AdaptivePIDControllerBase::GetClampedTerm(ePIDTerm term) const {
    return Clamp(GetTerm(term), TermClamp[term].min, TermClamp[term].max);
}

float AdaptivePIDControllerBase::GetOutput() const {
    float out = 0.0f;
    for (int i = 0; i < NUM_PID_TERMS; ++i)
        out += Coefficient[i] * GetClampedTerm(static_cast<ePIDTerm>(i));
    return out;
}

// The turn follows world time, not the number of updates. With a slice of 0.2 s, t = 0.5 gives
// slice 2, the derivative term, and t = 0.7 gives slice 3, which wraps to the proportional term. A
// slice that is not positive pins tuning to the proportional term.
int AdaptivePIDControllerBase::GetTunedTerm(float t) const {
    if (!(TimeSlice > 0.0f))
        return eP_TERM;
    const float slices = std::floor(t / TimeSlice);
    const int term = static_cast<int>(std::fmod(slices, 3.0f));
    // fmod keeps the sign of its first argument, so a negative time would otherwise index below 0.
    return term < 0 ? term + 3 : term;
}

// Estimates how the model error reacts to a coefficient as the ratio of their recorded rates,
// limited to 1000 either way. When the coefficient has hardly moved the ratio is undefined, so the
// sign of the error rate stands in, and a coefficient at rest can still start to adapt.
float AdaptivePIDControllerBase::GetSensitivityDerivative(float c) const {
    const float m = ModelErrorDerivative.GetValue();
    if (std::fabs(c) > 1e-9f)
        return Clamp(m / c, -1000.0f, 1000.0f);
    return std::fabs(m) <= 0.001f ? 0.0f : Sign(m);
}

float AdaptivePIDControllerBase::GetNewCoefficientDerivative(ePIDTerm term, float e, float r) const {
    const float g = AdaptationGain[term];
    const float s = GetSensitivityDerivative(pCoefficientDerivative[term]->GetValue());
    switch (AdaptationRule) {
    case eMIT_RULE:
        return -g * e * s;
    case eNORMALIZED_MIT_RULE:
        // Alpha keeps the divisor above zero when s is 0, and the square damps large
        // sensitivities. With g = 5e-5, e = 2, s = 1 and Alpha = 1 the rate is -5e-5, half of the
        // plain rule's.
        return -g * e * s / (Alpha + s * s);
    case eSIGN_ERROR_RULE:
        return -g * Sign(e) * s;
    case eSIGN_DATA_RULE:
        return -g * e * Sign(s);
    case eSIGN_SIGN_RULE:
        return -g * Sign(e) * Sign(s);
    case eLYAPUNOV_RULE:
        return -g * r * e;
    default:
        return 0.0f;
    }
}

void AdaptivePIDControllerBase::UpdateBase(float e, float dt, float r) {
    const float t = WorldTimer.GetSeconds();
    const ePIDTerm term = static_cast<ePIDTerm>(GetTunedTerm(t));
    float d = 0.0f;
    // A term below its threshold carries too little signal, so its coefficient holds still for
    // this step.
    if (std::fabs(GetTerm(term)) >= TuningThreshold[term]) {
        d = GetNewCoefficientDerivative(term, e, r);
        Coefficient[term] =
            Clamp(Coefficient[term] + d * dt, CoefficientClamp[term].min, CoefficientClamp[term].max);
    }
    // Each window gets a sample on each step, 0 for the terms not being tuned, so their records
    // cover the same times. This comes after the new rate is computed, which therefore uses
    // earlier samples only.
    for (int i = 0; i < NUM_PID_TERMS; ++i)
        pCoefficientDerivative[i]->Record(i == term ? d : 0.0f, t);
    // Needs the previous ModelError, so it must run before the assignment below. The floor of
    // 0.001 on dt prevents a division by zero.
    ModelErrorDerivative.Record((e - ModelError) / (dt > 0.001f ? dt : 0.001f), t);
    ModelError = e;
}

AdaptivePIDControllerSimple::AdaptivePIDControllerSimple(eAdaptationRule rule, float window, int errorSlots,
                                                         int derivativeSlots)
    : AdaptivePIDControllerBase(rule, window), PIDController(errorSlots, derivativeSlots, 30.0f) {}

float AdaptivePIDControllerSimple::GetTerm(ePIDTerm term) const {
    switch (term) {
    case eP_TERM:
        return PIDController.fCurrentError;
    case eI_TERM:
        return PIDController.GetErrorIntegral();
    case eD_TERM:
        return PIDController.GetErrorDerivative();
    default:
        return 0.0f;
    }
}

void AdaptivePIDControllerSimple::Update(float reference, float measured, float model, float dt,
                                         eRecordingInstruction instruction) {
    const bool noIntegral = instruction == eINSTRUCTION_IGNORE_INTEGRAL_TERM ||
                            instruction == eINSTRUCTION_IGNORE_INTEGRAL_AND_DERIVATIVE_TERMS;
    const bool noDerivative = instruction == eINSTRUCTION_IGNORE_DERIVATIVE_TERM ||
                              instruction == eINSTRUCTION_IGNORE_INTEGRAL_AND_DERIVATIVE_TERMS;
    // Must come before GetTerm, which reads the derivative from this record. The error is positive
    // when the measured value is above the reference: 12 against 10 records 2.
    PIDController.Record(measured - reference, dt, noDerivative, noIntegral);
    UpdateBase(GetTerm(eD_TERM) - model, dt, reference);
}
