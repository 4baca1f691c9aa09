#pragma once
// The colour record the paint screens, the paint and vinyl parts and the
// customisation record exchange: a hue part, a paint-kind part and the
// palette's saturation and brightness steps, with the conversions between
// those steps and the bytes stored for rendering.

#include <cstdint>

#include "Nokra/bMath.hpp"
#include "World/CarPart.hpp"

namespace FeCust {

// The colour areas of a vinyl layer (a decal has only the first).
enum VINYL_AREAS : int {
    VINYL_COLOUR0 = 0,
    VINYL_COLOUR1 = 1,
    VINYL_COLOUR2 = 2,
    VINYL_COLOUR3 = 3,
    NUM_VINYL_COLOUR_AREAS = 4,
};

struct ColourPartData {
    uint8_t s = 0; // saturation step: 0 (full) to 13
    uint8_t b = 0; // brightness step: 0 (full) to 8
    DBCarPart hue{};
    DBCarPart group{};

    // Steps to rendering bytes and back, truncating toward zero on bytes:
    // step 0 is 255, step 13 (saturation) or 8 (brightness) is 0.
    static void ConvertFromFEToRendering(uint8_t s, uint8_t b, uint8_t &outS, uint8_t &outB) {
        outS = static_cast<uint8_t>(255 - static_cast<int>(static_cast<float>(s) * 19.615385f));
        outB = static_cast<uint8_t>(255 - static_cast<int>(static_cast<float>(b) * 31.875f));
    }
    static void ConvertFromRenderingToFE(uint8_t s, uint8_t b, uint8_t &outS, uint8_t &outB) {
        outS = static_cast<uint8_t>(13 - static_cast<int>(static_cast<float>(s) * 0.050980397f));
        outB = static_cast<uint8_t>(8 - static_cast<int>(static_cast<float>(b) * 0.03137255f));
    }
};

} // namespace FeCust

// The colour chooser's byte forms of the colour conversions (hue as a
// fraction of a turn).
class FeColourChooser {
public:
    static void RGB2HSV(uint8_t r, uint8_t g, uint8_t b, float &h, float &s, float &v) {
        constexpr float kByte = 0.003921569f;
        ::RGB2HSV(static_cast<float>(r) * kByte, static_cast<float>(g) * kByte, static_cast<float>(b) * kByte,
                  &h, &s, &v);
    }
};
