#pragma once
// One predicted contact between two cars, kept in the AI heap.

#include <vector>

#include "AI/DriveLine/DriveLineGates.hpp"
#include "UMath/UMath.hpp"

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

namespace Math {

// The time after which, at the closing speed along `forward`, the other car
// lies `minDistance` behind this one; false (time untouched) without closing speed.
bool GetTimeOfHit(const UMath::Vector3 &myPosition, const UMath::Vector3 &hisPosition,
                  const UMath::Vector3 &myVelocity, const UMath::Vector3 &hisVelocity,
                  const UMath::Vector3 &forward, float minDistance, float &time);

} // namespace Math

} // namespace AI

// One neighbour's working entry during one prediction or handling pass.
struct CollisionHandlingData {
    AI::CollisionInfo *collision;
    bool collision_flag;
    AIVehicleFutureInfo info;
};
typedef std::vector<CollisionHandlingData> CollisionHandlingVector;

// The car's present state, at its first gate.
void SetAIVehicleFutureInfo(IVehicleAI *ai, AIVehicleFutureInfo &info);
// Advances a prediction along its own gates.
bool MoveAIVehicleFutureInfo(AIVehicleFutureInfo &info, float timestep);
// Whether the other car, stretched by what it covers in `duration`, lies
// ahead of this one within reach (lateral overlap is the gates' business).
bool DetectCarCollision(const AIVehicleFutureInfo &my_info, const AIVehicleFutureInfo &his_info,
                        float duration, float safety_margin, float);

// Lateral extents of a car's footprint on a gate.
void GetVehicleProjectionOnGate(driveline::road_gate &gate, const AIVehicleFutureInfo &info, float &left,
                                float &right);
float GetProjectedHalfWidthOnGate(driveline::road_gate &gate, const AIVehicleFutureInfo &info);
void GetAvoidableProjectionOnGate(driveline::road_gate &gate, const AIVehicleFutureInfo &his_info,
                                  float margin, float &left, float &right);
bool GatesCutter(driveline::road_gate &gate, const AIVehicleFutureInfo &his_info, float margin,
                 bool pass_left, float weight);
bool FirstGatesCutter(driveline::road_gate &gate, const AIVehicleFutureInfo &my_info,
                      const AIVehicleFutureInfo &his_info,
                      const driveline::math::vector_2<float> &my_position, float margin, bool pass_left,
                      float weight);
bool RayRayIntersection(const driveline::math::vector_2<float> &p1,
                        const driveline::math::vector_2<float> &d1,
                        const driveline::math::vector_2<float> &p2,
                        const driveline::math::vector_2<float> &d2, float &result);
float RayGateIntersection(driveline::road_gate &gate, const driveline::math::vector_2<float> &ray_start,
                          const driveline::math::vector_2<float> &ray_end, float result);
