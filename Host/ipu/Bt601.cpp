#include "Host/ipu/Bt601.hpp"

namespace Bt601 {

namespace {
Tables Make() {
    Tables t{};
    for (int i = 0; i < 256; ++i) {
        t.y[i] = 298 * (i - 16) + 128;
        t.rv[i] = 409 * (i - 128);
        t.gu[i] = -100 * (i - 128);
        t.gv[i] = -208 * (i - 128);
        t.bu[i] = 516 * (i - 128);
    }
    return t;
}
const Tables gTables = Make();
} // namespace

const Tables &GetTables() {
    return gTables;
}

void Row(uint32_t *out, const uint8_t *y, const uint8_t *cb, const uint8_t *cr, int width, int shift) {
    const Tables &t = gTables;
    if (shift == 1) {
        int x = 0;
        for (; x + 1 < width; x += 2) {
            const int u = cb[x >> 1], v = cr[x >> 1];
            out[x] = Texel(t, y[x], u, v);
            out[x + 1] = Texel(t, y[x + 1], u, v);
        }
        if (x < width)
            out[x] = Texel(t, y[x], cb[x >> 1], cr[x >> 1]);
        return;
    }
    for (int x = 0; x < width; ++x)
        out[x] = Texel(t, y[x], cb[x >> shift], cr[x >> shift]);
}

} // namespace Bt601
