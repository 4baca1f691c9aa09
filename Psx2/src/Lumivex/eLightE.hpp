#pragma once
// The light materials' blocks for the strip microcode: 40 precomputed
// words per material, uploaded to VU1 when a strip's material changes.

#include "Render/LightMaterial.hpp"

struct SlotPool;

// Word layout in the strip program's header (Host/vu/StripProgram.cpp).
struct alignas(16) eLightMaterialPlatInfo {
    float feDmaData[40];
};
static_assert(sizeof(eLightMaterialPlatInfo) == 160);

extern SlotPool *eLightMaterialPlatInfoSlotPool;
extern float SpecScale;
