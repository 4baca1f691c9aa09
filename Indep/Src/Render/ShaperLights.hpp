#pragma once
// Shaper light rigs: the lights that shape characters and cars.

#include <cstdint>

#include "UMath/UMath.hpp"

struct eShaperLight {
    uint32_t CameraSpace; // angles relative to the camera
    float Theta;
    float Phi;
    float Red;
    float Green;
    float Blue;
    float Scale;
};

struct eShaperLightRig {
    uint32_t NameHash;
    eShaperLight Lights[4];
    UMath::Vector4 position;
    uint32_t NumOverideSlots;
};

extern eShaperLightRig ShaperLightsCharacter1;
extern eShaperLightRig ShaperLightsCharacter2;
extern eShaperLightRig ShaperLightsCarsInGame1;

// Road noise of the car render connections; a cinematic may switch it off.
extern int Tweak_DisableRoadNoise;
