#pragma once
// A limited-slip split of torque between two outputs: the output that slips
// more gets less, by the differential's factor.

namespace Physics::Core::Differential {

struct State {
    float angular_vel[2];
    float slip_ratio[2];
    float road_speed[2];
    bool has_traction[2];
    float bias0;  // share of output 0 while the differential is open or idle
    float factor; // 0 open ... 1 fully slip-driven
};

struct Result {
    float torque_split[2]; // each within 0 ... 1, not normalised to a sum of 1
};

void Compute(const State &state, Result &result);

} // namespace Physics::Core::Differential
