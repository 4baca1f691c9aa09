#pragma once
// The race cars a cinematic scene drives along its animation channels:
// entries 0-29 follow "car1" to "car30", entry 30 "cop1" and 31-37 "cop2"
// to "cop8". Each used entry has a body controller and optional steering
// controllers on the root skeleton; bodies are moved through their rigid
// bodies and fed inputs as if driven.

#include "Nokra/bMatrix.hpp"
#include "Sim/common/SimHandles.hpp"
#include "UMath/UMath.hpp"

class CAnimCtrl;
class IVehicle;

constexpr int kNumCarAnimationStates = 38;
constexpr int kNumSceneCars = 30;
// The velocity of a placed car from its displacement per step: the scene's
// rate of 30 per second as the cars were authored with.
constexpr float kCarDisplacementToVelocity = 30.003f;
// Height of the animation channel's car above its body's centre.
constexpr float kCarAnimationBaseHeight = 0.82898f;

struct CarAnimationState {
    CAnimCtrl *carAnimCtrl = nullptr;
    CAnimCtrl *steeringAnimCtrl = nullptr;
    CAnimCtrl *steeringBAnimCtrl = nullptr;
    HSIMABLE mSimable{};
    int HaveLastCarPosition = 0;
    UMath::Vector3 lastPostion{0.0f, 0.0f, 0.0f};
    int CarIndex = -1;
    float CarRideHeightDelta = 0.0f;
    bMatrix4 pitchMatrix{};

    // The simulated object's vehicle, or null.
    IVehicle *GetVehicle() const;
};

extern CarAnimationState gCarAnimationStates[kNumCarAnimationStates];
// The cars follow the road's slope under them.
extern int gNISUseRoadOrientation;
// Development switch: list the banks when a car finds no channel.
extern int AnimCfg_DebugOutput;

// Forgets the last position of the vehicle's entry; the vehicle, or null
// when it has none.
IVehicle *ResetCarAnimState(IVehicle *vehicle);
void SetRideHeight(CarAnimationState *state);
void GetPitchMatrix(UMath::Vector3 &v, UMath::Matrix4 &m);
void GetRoadOrientationMatrix(UMath::Vector3 &n, UMath::Matrix4 &m);
