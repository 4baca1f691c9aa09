#pragma once
// Shaper light rigs: the lights that shape characters and cars.

#include <cstdint>

#include "UMath/UMath.hpp"

enum ESHAPER_LIGHT_MODE : uint32_t {
    LIGHT_WORLD_SPACE = 0,
    LIGHT_CAMERA_SPACE = 1,
    LIGHT_SUN_DIRECTION = 2,
    LIGHT_OPPOSITE_SUN_DIRECTION = 3,
    LIGHT_WORLD_POSITION = 4,
    LIGHT_INVALID = 0xFFFFFFFF,
};

struct eShaperLight {
    uint32_t CameraSpace; // ESHAPER_LIGHT_MODE
    float Theta;
    float Phi;
    float Red;
    float Green;
    float Blue;
    float Scale; // 0: off
};

struct eShaperLightRig {
    uint32_t NameHash;
    eShaperLight Lights[4];
    UMath::Vector4 position;
    uint32_t NumOverideSlots;
};

// The built-in rigs: views' world light, cars in the front end (safehouse)
// and in a race, characters, scenery and world models.
extern eShaperLightRig ShaperLightsDefault;
extern eShaperLightRig ShaperLightsSafehouse;
extern eShaperLightRig ShaperLightsCarsInGame1;
extern eShaperLightRig ShaperLightsCharacter1;
extern eShaperLightRig ShaperLightsCharacter2;
extern eShaperLightRig ShaperLightsCharactersBackup;
extern eShaperLightRig ShaperLightsScenery;
extern eShaperLightRig ShaperLightsWorldObjects;

// Road noise of the car render connections; a cinematic may switch it off.
extern int Tweak_DisableRoadNoise;
