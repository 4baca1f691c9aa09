#pragma once
// Small value types shared by the vinyl bitmaps, maps and rasteriser.

#include <cstdint>

namespace VinylSystem {

// One pixel or colour, bytes in memory order r, g, b, a.
struct ColorPlat {
    uint8_t r, g, b, a;

    bool operator==(const ColorPlat &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
static_assert(sizeof(ColorPlat) == 4);

union ColorUnion {
    ColorPlat color;
    uint32_t word;
};
static_assert(sizeof(ColorUnion) == 4);

// The colour half way round in hue, saturation and value; alpha kept.
ColorPlat GetOppositeColor(ColorPlat c);

// Pixel rectangle; the composites take it half-open.
struct RasterRect {
    int uMin, vMin, uMax, vMax;
};
static_assert(sizeof(RasterRect) == 16);

} // namespace VinylSystem
