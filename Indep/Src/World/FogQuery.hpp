#pragma once
// The world's fog as the renderer's fog pass asks for it: the distance and
// sky fog of the current sun-and-sky setting (the horizon colour comes from
// the weather regions).

#include <cstdint>

class View;
class eView;

struct FogInfo {
    float FogFalloff = 0.0f;
    float FogFalloffX = 0.0f;
    float FogFalloffY = 0.0f;
    float DistFogStart = 0.0f;
    float DistFogEnd = 0.0f;
    float DistFogExponent = 0.0f;
    float SkyFogFalloff = 0.0f;
    float SkyFogOffset = 0.0f;
    float DistFogPower = 0.0f;
    uint32_t DistFogColour = 0; // red in bits 0-7, green 8-15, blue 16-23, 0x80 above
};

extern float BaseSkyFogFalloff;
extern float BaseSkyFogOffset;

class FogQuery {
public:
    // The record of the view being fogged, shared by the fog pass and its
    // mesh.
    static FogInfo mFogInfo;
    // Fills the view's record from the sun and sky; always true.
    static bool CalculateFogInfo(FogInfo &info, View *view, int kind);
};
