#include "QivXSound/Dynamic_Mixer/JyxMixShape.hpp"

#include "Nokra/bFloatToInt.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixTables.hpp"

#include <cstdint>

namespace {

int Limit(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

int C(int x) {
    const int *T = g_nArrayCosTable;
    const int i = x >> 6;
    if (T[i] == 0)
        return 0;
    return T[i] + (((x % 64) * 512 * (T[i + 1] - T[i])) >> 15);
}

int S(int x) {
    const int *T = g_nArrayCosTable;
    const int i = x >> 6;
    return 32767 - T[511 - i] + (((x % 64) * 512 * (T[511 - i] - T[512 - i])) >> 15);
}

// The level of a gain, with what lies below -96 dB taken as silence.
int E(int q) {
    const int d = JyxMixShape::GetdBFromQ15(q);
    return d < -9600 ? -10000 : d;
}

int Squared(int d) {
    return 2 * d < -9600 ? -10000 : 2 * d;
}

} // namespace

int JyxMixShape::GetQ15FromHundredthsdB(int h) {
    if (h >= 0)
        return 32767;
    const int k = h / -602;
    const int r = h % 602;
    if (k >= 16)
        return 0;
    const int q = g_dBToQ15XForm[r + 601] >> k;
    return q < 50 ? 0 : q;
}

int JyxMixShape::GetdBFromQ15(int q) {
    q = Limit(q, 0, 32767);
    if (q == 0)
        return -10000;
    int n = 0;
    while (!(q & (0x4000 >> n)))
        ++n;
    const int r = q - (16384 >> n);
    const int index = n < 5 ? r >> (5 - n) : (r << (n - 5)) | ((1 << (n - 5)) - 1);
    const int d = -602 * (n + 1) + g_Q15todBXForm[index];
    return d < -10000 ? -10000 : d;
}

float JyxMixShape::GetFloatFromHundredthsdB(int h) {
    return static_cast<float>(GetQ15FromHundredthsdB(h)) * 3.051851e-5f;
}

float JyxMixShape::GetPitchMultFromCents(int c) {
    // Past 16 octaves either way nothing is heard differently.
    c = Limit(c, -19200, 19200);
    float m = 1.0f;
    int rest = c;
    while (rest >= 1200) {
        rest -= 1200;
        m *= 2.0f;
    }
    while (rest < -1199) {
        rest += 1200;
        m *= 2.0f;
    }
    if (c >= 0)
        return g_fPitchSemitoneTable[rest / 100] * g_fPitchCentTable[rest % 100] * m;
    return 1.0f / g_fPitchSemitoneTable[-rest / 100] * (1.0f / g_fPitchCentTable[-rest % 100]) / m;
}

int JyxMixShape::GetIntPitchMultFromCents(int v) {
    return bFloatToInt(GetPitchMultFromCents(static_cast<int16_t>(v)) * 4096.0f);
}

int JyxMixShape::GetCentsFromPitchMult(float m) {
    if (m > 1.0f)
        return bFloatToInt(static_cast<float>(GetdBFromQ15(bFloatToInt(32767.0f / m))) * -1.9931569f);
    return bFloatToInt(static_cast<float>(GetdBFromQ15(bFloatToInt(m * 32767.0f))) * 1.9931569f);
}

int JyxMixShape::GetCurveOutput(eMIXTABLEID shape, int x, bool bdBOut) {
    x = Limit(x, 0, 32767);
    switch (shape) {
    case SHAPE_DWN_EQPWR:
        return bdBOut ? E(C(x)) : C(x);
    case SHAPE_UP_EQPWR:
        return bdBOut ? -E(C(x)) : C(32767 - x);
    case SHAPE_DWN_EQPWR_SQ:
        return bdBOut ? Squared(E(C(x))) : (C(x) * C(x)) >> 15;
    case SHAPE_UP_EQPWR_SQ:
        return bdBOut ? -Squared(E(C(x))) : (C(32767 - x) * C(32767 - x)) >> 15;
    case SHAPE_DWN_ONE_MIN_EQPWR:
        return bdBOut ? E(S(x)) : S(x);
    case SHAPE_UP_ONE_MIN_EQPWR:
        return bdBOut ? -E(S(x)) : S(32767 - x);
    case SHAPE_DWN_ONE_MIN_EQPWR_SQ:
        return bdBOut ? Squared(E(S(x))) : (S(x) * S(x)) >> 15;
    case SHAPE_UP_ONE_MIN_EQPWR_SQ:
        return bdBOut ? -Squared(E(S(x))) : (S(32767 - x) * S(32767 - x)) >> 15;
    case SHAPE_DWN_LINEAR:
        return bdBOut ? GetdBFromQ15(32767 - x) : 32767 - x;
    case SHAPE_UP_LINEAR:
        return bdBOut ? -GetdBFromQ15(32767 - x) : x;
    default:
        return 0;
    }
}

float JyxMixShape::GetFloatCurveOutput(eMIXTABLEID shape, float f) {
    return static_cast<float>(GetCurveOutput(shape, bFloatToInt(f * 32767.0f), false)) * 3.051851e-5f;
}

int JyxMixShape::GetAzimShapeOutput(eMIXTABLEID etable1, eMIXTABLEID etable2, int *pdistances,
                                    int nmixratio) {
    const int p = Limit(nmixratio, 0, 16383);
    const int start = (GetCurveOutput(etable1, pdistances[0], false) * (32767 - 2 * p)) >> 15;
    if (p == 0)
        return start;
    return start + ((2 * p * GetCurveOutput(etable2, pdistances[1], false)) >> 15);
}
