/*
 * Blends a fixed torque split with one driven by slip, where an output's share follows the slip of
 * the other output; the fixed split stands alone unless both outputs have traction, slip enough
 * and do not turn opposite ways.
 */
#include "Physics/Core/Differential.hpp"

#include "Physics/Core/CoreMath.hpp"

#include <cmath>

namespace Physics::Core::Differential {

namespace {

// Moves a slip ratio 0.001 further from zero.
float Pushed(float s) {
    return s > 0.0f ? s + 0.001f : s - 0.001f;
}

} // namespace

void Compute(const State &state, Result &result) {
    float split0 = state.bias0;
    float split1 = 1.0f - state.bias0;
    const bool slipping = state.has_traction[0] && state.has_traction[1] && state.factor > 0.0f;
    // Outputs turning opposite ways keep the fixed split.
    const bool sameWay = !(state.road_speed[0] * state.road_speed[1] < 0.0f);
    if (slipping && sameWay && std::fabs(state.slip_ratio[0]) > 0.001f &&
        std::fabs(state.slip_ratio[1]) > 0.001f) {
        float s0 = Pushed(state.slip_ratio[0]);
        float s1 = Pushed(state.slip_ratio[1]);
        const float n = std::sqrt(s0 * s0 + s1 * s1);
        // With slips of opposite sign, the positive one takes the whole length n and the negative
        // one counts as 0; two negative slips keep their values.
        if (s0 > 0.0f || s1 > 0.0f) {
            if (s0 < 0.0f) {
                s0 = 0.0f;
                s1 = n;
            } else if (s1 < 0.0f) {
                s1 = 0.0f;
                s0 = n;
            }
        }
        const float f = state.factor;
        // Slips of 0.1 and 0.3 with factor 0.5 and bias 0.5 are pushed to 0.101 and 0.301, n is
        // about 0.317, and the splits come to about 0.72 and 0.41.
        split0 = f * std::fabs(s1) / n + (1.0f - f) * state.bias0;
        split1 = f * std::fabs(s0) / n + (1.0f - f) * (1.0f - state.bias0);
    }
    result.torque_split[0] = Clamp(split0, 0.0f, 1.0f);
    result.torque_split[1] = Clamp(split1, 0.0f, 1.0f);
}

} // namespace Physics::Core::Differential
