#pragma once
// The world's fog as the renderer's fog pass asks for it. The track's fog
// settings are not loaded yet: no view has distance fog, and the horizon
// colour is left as the caller preset it.

#include <cstdint>

class View;
class eView;

struct FogInfo {
    float FogFalloff = 0.0f;
    float FogFalloffX = 0.0f;
    float FogFalloffY = 0.0f;
    float DistFogStart = 0.0f;
    float DistFogPower = 0.0f;
    uint32_t DistFogColour = 0; // red in bits 0-7, green 8-15, blue 16-23
};

class FogQuery {
public:
    // The record of the view being fogged, shared by the fog pass and its
    // mesh.
    static FogInfo mFogInfo;
    // Fills the view's record; true when distance fog applies.
    static bool CalculateFogInfo(FogInfo &info, View *view, int kind);
};

// The horizon colour with alpha at a screen position, into *colour.
void getHorizonColour(eView *view, int x, int y, unsigned int *colour);
