#pragma once
// One predicted contact between two cars, kept in the AI heap.

#include "AI/DriveLine/DriveLineGates.hpp"

class IVehicleAI;

struct AIVehicleFutureInfo {
    IVehicleAI *ai;
    driveline::math::vector_2<float> position;
    float height;
    driveline::math::vector_2<float> forward;
    driveline::gate_vector<78> *gates;
    unsigned int gates_idx;
    float speed;
    driveline::math::vector_2<float> dimension;
};

namespace AI {

enum Passing {
    IGNORE_VEHICLE = 0,
    BRAKE = 1,
    LEFT = 2,
    RIGHT = 3,
};

struct CollisionInfo {
    AIVehicleFutureInfo my_info;
    AIVehicleFutureInfo his_info;
    float collision_start_time;
    float collision_end_time;
    Passing passing;
    float weight;
    float gap_left, gap_right;
    float distance_left, distance_right;
    float current_distance;
    float time_of_hit;
    float time_since_collision;
    float collision_duration;
    float min_brake_speed;
};

} // namespace AI
