#pragma once
// How a driving camera value reacts to the car: between two inputs the value
// runs from one pair to the other, the pair holding the full-screen and the
// split-screen value.

#include <cstdint>

enum CameraReactionType : uint32_t {
    CameraReaction_Base = 0,
    CameraReaction_SpeedTrim = 1,
    CameraReaction_Speed = 2,
    CameraReaction_AccelFwd = 3,
    CameraReaction_AccelSide = 4,
};

struct CameraReactionRecord {
    CameraReactionType Type;
    float InputMin;
    float ValueMin[2];
    float InputMax;
    float ValueMax[2];
};
static_assert(sizeof(CameraReactionRecord) == 28);

// A value over the car's speed, speeds in miles per hour.
struct CameraSpeedReactionRecord {
    float SpeedMin;
    float ValueMin;
    float SpeedMax;
    float ValueMax;
};
static_assert(sizeof(CameraSpeedReactionRecord) == 16);
