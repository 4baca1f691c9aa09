/*
 * Gives the inline force law out-of-line entry points: each one gathers the step's inputs, works
 * out the composite-slip scale and hands both to the law. The overloads without prepared
 * coefficients derive them first and then forward, so both routes give the same result.
 */
#include "Physics/Core/TirePatch.hpp"

#include "Physics/Core/CoreMath.hpp"
#include "Physics/Core/TirePatchLaw.hpp"

#include <cmath>
#include <cstring>

namespace Physics::Core::TirePatch {

namespace Law {

// Starts at optimumSlip when a equals optimumSlipTR and approaches 1 as a grows. With an optimum
// slip of 0.15 at ratio 1, a ratio of 2 gives 0.15 + 0.85 * 0.67, about 0.72.
float SlipRatioPlateau(float a, float optimumSlip, float optimumSlipTR) {
    const double d = static_cast<double>(optimumSlipTR - a);
    const double plateau = 1.0 - std::exp(-static_cast<double>(1.1111112f) * d * d);
    return static_cast<float>(static_cast<double>(optimumSlip) +
                              static_cast<double>(1.0f - optimumSlip) * plateau);
}

} // namespace Law

void InitState(State &state) {
    // The zeroed Fzt marks the tyre as disabled, so it gives no force until coefficients are
    // filled in.
    std::memset(&state, 0, sizeof(state));
}

void Prepare(const State &state, Prepared &prepared) {
    Law::Prepare(state, state.slipAngle, prepared);
}

void Compute(const State &state, Result &result) {
    Prepared prepared;
    Law::Prepare(state, state.slipAngle, prepared);
    Compute(state, prepared, result);
}

void Compute(const State &state, const Prepared &prepared, Result &result) {
    const Law::Inputs in = Law::InputsOf(state);
    Law::Forces<true>(state, prepared, in, Law::SlipScale(state, prepared, in.grip, in.longitudinal_Fxo),
                      result);
}

float GetLongGripForSlipRatioAndSlipAngle(const State &state) {
    Prepared prepared;
    Law::Prepare(state, state.slipAngle, prepared);
    return GetLongGripForSlipRatioAndSlipAngle(state, prepared);
}

float GetLongGripForSlipRatioAndSlipAngle(const State &state, const Prepared &prepared) {
    const Law::Inputs in = Law::InputsOf(state);
    return Law::LongGrip(state, prepared, in, Law::SlipScale(state, prepared, in.grip, in.longitudinal_Fxo));
}

float GetSlipRatioFromTorqueRatio(float torqueRatio, float torqueSlipSlope0, float optimumSlip,
                                  float optimumSlipTR) {
    return Law::SlipRatioFromTorqueRatio(torqueRatio, torqueSlipSlope0, optimumSlip, optimumSlipTR);
}

} // namespace Physics::Core::TirePatch
