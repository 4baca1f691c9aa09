/*
 * Converts cents to pitch multipliers and evaluates fade curves in Q15 integers, with 32767 as
 * full scale. The curved shapes read a 513-entry quarter-cosine table, built on first use, through
 * C and S, and the UP shapes pass 32767 - x to mirror the DWN ones.
 */
#include "QivXSound/Dynamic_Mixer/JyxMixShape.hpp"

#include <cmath>
#include <cstdint>

namespace {

// floor(32767 cos(pi/2 i/511)) for i < 512, and 0 at 512.
struct CosTable {
    int T[513];
    CosTable() {
        for (int i = 0; i < 512; ++i)
            T[i] = static_cast<int>(std::floor(32767.0 * std::cos(1.5707963267948966 * i / 511.0)));
        T[512] = 0;
    }
};
const CosTable &Cos() {
    static const CosTable table;
    return table;
}

int C(int x) {
    const int *T = Cos().T;
    // The low six bits are the fraction: x = 100 gives entry 1 plus 36/64 of the step to entry 2.
    const int i = x >> 6;
    if (T[i] == 0)
        return 0;
    return T[i] + (((x % 64) * 512 * (T[i + 1] - T[i])) >> 15);
}

int S(int x) {
    const int *T = Cos().T;
    const int i = x >> 6;
    return 32767 - T[511 - i] + (((x % 64) * 512 * (T[511 - i] - T[512 - i])) >> 15);
}

} // namespace

float JyxMixShape::GetPitchMultFromCents(int cents) {
    return static_cast<float>(std::exp2(cents / 1200.0));
}

int JyxMixShape::GetIntPitchMultFromCents(int v) {
    // Only the low 16 bits of v count: 1200 gives 8192, while 65535 reads as -1 and gives 4093.
    return static_cast<int>(GetPitchMultFromCents(static_cast<int16_t>(v)) * 4096.0f);
}

int JyxMixShape::GetCurveOutput(eMIXTABLEID shape, int x, bool) {
    // The clamp keeps every index made by C and S inside the table.
    x = x < 0 ? 0 : x > 32767 ? 32767 : x;
    switch (shape) {
    case SHAPE_DWN_EQPWR:
        return C(x);
    case SHAPE_UP_EQPWR:
        return C(32767 - x);
    case SHAPE_DWN_EQPWR_SQ:
        // Full scale squared stays below 2^30, so int holds it, and the shift brings it back to
        // 32766.
        return (C(x) * C(x)) >> 15;
    case SHAPE_UP_EQPWR_SQ:
        return (C(32767 - x) * C(32767 - x)) >> 15;
    case SHAPE_DWN_ONE_MIN_EQPWR:
        return S(x);
    case SHAPE_UP_ONE_MIN_EQPWR:
        return S(32767 - x);
    case SHAPE_DWN_ONE_MIN_EQPWR_SQ:
        return (S(x) * S(x)) >> 15;
    case SHAPE_UP_ONE_MIN_EQPWR_SQ:
        return (S(32767 - x) * S(32767 - x)) >> 15;
    case SHAPE_DWN_LINEAR:
        return 32767 - x;
    case SHAPE_UP_LINEAR:
        return x;
    default:
        return 0;
    }
}
