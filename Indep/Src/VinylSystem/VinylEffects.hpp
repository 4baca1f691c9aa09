/*
 * Plain structs for the fill, stroke, shadow, glow and gradient effects, whose asserted sizes
 * catch a change of layout at compile time.
 */
#pragma once
// The effect records of a path set, as stored in the vinyl file.

#include <cstdint>

#include "VinylSystem/VinylTypes.hpp"

namespace VinylSystem {

struct FillEffect {
    ColorUnion color;
};
static_assert(sizeof(FillEffect) == 4);

struct StrokeEffect {
    enum Position : int32_t { Inside = 0, Outside = 1, Centre = 2 };
    ColorUnion color;
    float thickness;
    // An int32_t and not a Position, so code that reads it has to convert or compare it with the
    // enumerators.
    int32_t position;
};
static_assert(sizeof(StrokeEffect) == 12);

struct DropShadowEffect {
    ColorUnion color;
    float uDisp, vDisp, blur;
};
static_assert(sizeof(DropShadowEffect) == 16);

struct InnerGlowEffect {
    ColorUnion color;
    uint8_t edge;
    // Spells out offsets 5 to 7, so that size starts at offset 8.
    uint8_t pad[3];
    float size, choke;
};
static_assert(sizeof(InnerGlowEffect) == 16);

struct InnerShadowEffect {
    ColorUnion color;
    float uDisp, vDisp, size, choke;
};
static_assert(sizeof(InnerShadowEffect) == 20);

struct GradientEffect {
    float angle; // degrees
    uint8_t alpha;
    uint8_t pad[3];
    ColorUnion color0, color1;
    float color0pos, color1pos, alpha0pos, alpha1pos;
    float uOffset, vOffset;
};
static_assert(sizeof(GradientEffect) == 40);

} // namespace VinylSystem
