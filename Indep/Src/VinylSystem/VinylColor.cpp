/*
 * Turns a colour into a contrasting one by moving hue, saturation and value half their range in
 * HSV space, leaving alpha as it was.
 */
#include "Nokra/bMath.hpp"
#include "VinylSystem/VinylTypes.hpp"

namespace VinylSystem {

ColorPlat GetOppositeColor(ColorPlat c) {
    const float k = 0.003921569f;
    float h, s, v;
    RGB2HSV(static_cast<float>(c.r) * k, static_cast<float>(c.g) * k, static_cast<float>(c.b) * k, &h, &s,
            &v);
    // Wraps within 0 to 1: 0.25 becomes 0.75, and 0.7 becomes 0.2.
    auto half = [](float x) {
        x += 0.5f;
        return x >= 1.0f ? x - 1.0f : x;
    };
    float r, g, b;
    HSV2RGB(half(h), half(s), half(v), &r, &g, &b);
    ColorPlat out;
    out.r = static_cast<uint8_t>(static_cast<int>(r * 255.0f));
    out.g = static_cast<uint8_t>(static_cast<int>(g * 255.0f));
    out.b = static_cast<uint8_t>(static_cast<int>(b * 255.0f));
    out.a = c.a;
    return out;
}

} // namespace VinylSystem
