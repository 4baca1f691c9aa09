#pragma once
// Studio-range YCbCr to 32-bit texels by ITU-R BT.601, in integers so that
// every build gives the same bytes. A texel is R, G, B, A in memory order
// (the GS's 32-bit layout) with alpha 0x80, which the GS reads as opaque.

#include <cstdint>

namespace Bt601 {

struct Tables {
    int32_t y[256];  // 298 (Y - 16) + 128, in 1/256
    int32_t rv[256]; // 409 (Cr - 128)
    int32_t gu[256]; // -100 (Cb - 128)
    int32_t gv[256]; // -208 (Cr - 128)
    int32_t bu[256]; // 516 (Cb - 128)
};
const Tables &GetTables();

inline uint32_t Clamp8(int32_t v) {
    return v < 0 ? 0u : v > 255 ? 255u : static_cast<uint32_t>(v);
}

inline uint32_t Texel(const Tables &t, int y, int cb, int cr) {
    const int32_t l = t.y[y];
    const uint32_t r = Clamp8((l + t.rv[cr]) >> 8);
    const uint32_t g = Clamp8((l + t.gu[cb] + t.gv[cr]) >> 8);
    const uint32_t b = Clamp8((l + t.bu[cb]) >> 8);
    return r | g << 8 | b << 16 | 0x80u << 24;
}

// One row of `width` texels; chroma is read at `width >> shift` samples
// (shift 1 for 4:2:0 and 4:2:2, 0 for 4:4:4), each covering 1 << shift texels.
void Row(uint32_t *out, const uint8_t *y, const uint8_t *cb, const uint8_t *cr, int width, int shift);

} // namespace Bt601
