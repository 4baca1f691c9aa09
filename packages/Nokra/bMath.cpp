/*
 * Does angle, division, remainder, random and colour arithmetic. Angles count 65536 to a full
 * turn, so masking with 0xFFFF wraps them and 16384 is a quarter turn. Sine and cosine reduce the
 * angle and then sum a short series, while the inverse functions look up a first-quadrant angle in
 * tables and then restore the sign or quadrant. Random draws advance a state word, either the
 * caller's or one shared default.
 */
#include "Nokra/bMath.hpp"

#include "Nokra/bFloatToInt.hpp"

#include <cmath>

// Both bRandom overloads without a state argument advance this word, so a draw from one shifts the
// sequence of the other.
uint32_t bDefaultSeed = 0x12345678;

namespace {

// The series stops at x^9 and is accurate only near zero, so callers pass an angle already reduced
// by ReduceAngle.
float SinSeries(float x) {
    float x2 = x * x;
    float x3 = x2 * x;
    float x5 = x3 * x2;
    float x7 = x5 * x2;
    float x9 = x7 * x2;
    return x - x3 * 0.16666667f + x5 * 0.008333334f - x7 * 0.0001984127f + x9 * 2.7557319e-6f;
}

float CosSeries(float x) {
    float x2 = x * x;
    float x4 = x2 * x2;
    float x6 = x4 * x2;
    float x8 = x6 * x2;
    float x10 = x8 * x2;
    return 1.0f - x2 * 0.5f + x4 * 0.041666668f - x6 * 0.0013888889f + x8 * 2.4801588e-5f -
           x10 * 2.755732e-7f;
}

// Brings the angle into [-pi/2, pi/2); the result's sign is in *negate.
float ReduceAngle(bAngle a, bool *negate) {
    float x = static_cast<float>(a) * 9.58738e-5f;
    *negate = false;
    // Taking off half a turn flips the sign of both sine and cosine, so one flag serves both; a
    // full turn flips neither. For 24576 (135 degrees), 2.356 becomes -0.785 with negate set, and
    // the sine comes out as +0.707.
    if (x >= 4.712389f) {
        x -= 6.2831855f;
    } else if (x >= 1.5707964f) {
        x -= 3.1415927f;
        *negate = true;
    }
    return x;
}

// Table entry plus the step to the next, by a fraction of 65536. The step
// is left out at the last entry, which has no successor.
int Interpolate(const uint16_t *table, int last, uint32_t index, uint32_t fraction) {
    int entry = table[index];
    if (fraction == 0 || static_cast<int>(index) >= last) {
        return entry;
    }
    // Entries 100 and 200 with fraction 32768 give 150.
    return entry + ((table[index + 1] - entry) * static_cast<int>(fraction) >> 16);
}

// Mirrors a first-quadrant angle by the signs of x and y. With a = 8192 and both negative, 8192 -
// 32768 = -24576 wraps to 40960, or 225 degrees.
bAngle Quadrant(int a, bool xNegative, bool yNegative) {
    int r;
    if (!xNegative) {
        r = yNegative ? -a : a;
    } else {
        r = yNegative ? a - 32768 : 32768 - a;
    }
    return static_cast<bAngle>(r & 0xFFFF);
}

} // namespace

float bSin(bAngle a) {
    bool negate;
    float x = ReduceAngle(a, &negate);
    float s = SinSeries(x);
    return negate ? -s : s;
}

float bSin(float radians) {
    // The factor is 65536 / 2pi; the mask folds negative angles and further turns into one turn.
    return bSin(static_cast<bAngle>(bFloatToInt(radians * 10430.378f) & 0xFFFF));
}

float bCos(bAngle a) {
    return bSin(static_cast<bAngle>(a + 16384));
}

void bSinCos(float *s, float *c, bAngle a) {
    bool negate;
    float x = ReduceAngle(a, &negate);
    float sv = SinSeries(x);
    float cv = CosSeries(x);
    *s = negate ? -sv : sv;
    *c = negate ? -cv : cv;
}

bAngle bASin(float s) {
    float as = std::fabs(s);
    if (as >= 1.0f) {
        return s < 0.0f ? 49152 : 16384;
    }
    // as < 1, so q stays below 65536 and the row below 208.
    int q = bFloatToInt(as * 65536.0f);
    // Arcsine steepens towards 1, so each group after the first covers half the remaining range
    // with rows half as wide. Group 0 has 16 rows of 2048; q = 51300 falls in group 2, which
    // starts at 49152 with rows of 512, giving row 36 and segment 51200.
    int group = 0;
    if (q >= 32768) {
        group = 1;
        while (group < 11 && q >= 65536 - (65536 >> (group + 1))) {
            ++group;
        }
    }
    int start = group ? 65536 - (65536 >> group) : 0;
    int shift = 11 - group;
    int row = group * 16 + ((q - start) >> shift);
    int segment = start + ((row - group * 16) << shift);
    const ASinTableEntry &e = bASinTable[row];
    // Measured from the float rather than q, which keeps the part finer than 1/65536.
    float delta = as - static_cast<float>(segment) * (1.0f / 65536.0f);
    int a = e.Angle + bFloatToInt(delta * e.Slope * 65536.0f);
    if (s < 0.0f) {
        a = -a;
    }
    return static_cast<bAngle>(a & 0xFFFF);
}

// Takes x before y. Dividing the smaller magnitude by the larger keeps the ratio within the table;
// a steep angle is then the complement, 16384 - a. Equal magnitudes skip the table: 8192, or 0 at
// the origin.
bAngle bATan(float x, float y) {
    float ax = std::fabs(x);
    float ay = std::fabs(y);
    int a;
    if (ay < ax || ax < ay) {
        bool steep = ax < ay;
        float ratio = steep ? ax / ay : ay / ax;
        // ratio < 1, so t < 65536 and the next entry exists.
        uint32_t t = static_cast<uint32_t>(bFloatToInt(ratio * 65536.0f));
        a = Interpolate(bFastATanTable, BFASTATAN_TABLE_SIZE - 1, t >> 8, (t & 255) << 8);
        if (steep) {
            a = 16384 - a;
        }
    } else {
        a = (ax == 0.0f) ? 0 : 8192;
    }
    return Quadrant(a, x < 0.0f, y < 0.0f);
}

int bFixATan(int t) {
    // Unsigned negation also handles the most negative int, whose magnitude does not fit an int.
    uint32_t at = t < 0 ? 0u - static_cast<uint32_t>(t) : static_cast<uint32_t>(t);
    int a;
    // t is a 16.16 tangent. Up to 4.0 the table step is 1/32, up to 32.0 it is 1/4, then a
    // straight line runs to 256.0, and beyond that the angle stays at 16383. A tangent of 1.0
    // reads low entry 32 with fraction 0.
    if (at <= 0x40000u) {
        a = Interpolate(bFixATanTableLow, BFIXATAN_TABLE_SIZE - 1, at >> 11, (at * 32u) & 0xFFFFu);
    } else if (at <= 0x200000u) {
        a = Interpolate(bFixATanTableHigh, BFIXATAN_TABLE_SIZE - 1, at >> 14, (at * 4u) & 0xFFFFu);
    } else if (at <= 0x1000000u) {
        a = 16058 + static_cast<int>(((16343u - 16058u) * (at >> 8)) >> 16);
    } else {
        a = 16383;
    }
    return t < 0 ? -a : a;
}

bAngle bFixATan(int x, int y) {
    int64_t ax = x < 0 ? -static_cast<int64_t>(x) : x;
    int64_t ay = y < 0 ? -static_cast<int64_t>(y) : y;
    int a;
    // Passing this test means ay / ax is below 16384, so the 16.16 quotient fits an int, and ax is
    // not 0. A zero x therefore gives a quarter turn, even when y is 0 too.
    if (ax > (ay >> 14)) {
        int nx = static_cast<int>(ax > 0x7FFFFFFF ? 0x7FFFFFFF : ax);
        int ny = static_cast<int>(ay > 0x7FFFFFFF ? 0x7FFFFFFF : ay);
        a = bFixATan(bDiv(ny, nx));
    } else {
        a = 16384;
    }
    return Quadrant(a, x < 0, y < 0);
}

// Approximate 16.16 quotient through a 31-bit reciprocal; a zero divisor saturates by the sign of
// a. For 3 / 2, q is 1073741823, the product shifted down is 49151, and doubling gives 98302,
// where 1.5 is exactly 98304.
int bDiv(int a, int b) {
    if (b == 0) {
        return a == 0 ? 0 : (a > 0 ? 0x7FFFFFFF : static_cast<int>(0x80000000u));
    }
    int32_t q = 0x7FFFFFFF / b;
    int64_t p = static_cast<int64_t>(q) * a;
    uint32_t r = static_cast<uint32_t>(p >> 16);
    return static_cast<int>(r * 2u);
}

float bFMod(float a, float b) {
    float ab = std::fabs(b);
    // Using floor keeps the result non-negative: -1 modulo 4 has q = -0.25 and gives 3. A zero b
    // gives NaN.
    float q = a / ab;
    return (q - std::floor(q)) * ab;
}

int bSignedMod(int a, int m) {
    int64_t mm = m < 0 ? -static_cast<int64_t>(m) : m;
    // A zero modulus would trap; there is no remainder to give.
    if (mm == 0) {
        return 0;
    }
    // The remainder takes the sign of a, so -7 modulo 5 is first -2, then 3.
    int64_t r = a % mm;
    if (r < 0) {
        r += mm;
    }
    return static_cast<int>(r);
}

void bSetRandomSeed(uint32_t seed, uint32_t *state) {
    *state = seed;
    // Discards one draw to stir the seed. The range must be non-zero, since a range of 0 returns
    // without advancing the state.
    bRandom(1, state);
}

int bRandom(int range, uint32_t *state) {
    if (range == 0) {
        return 0;
    }
    uint32_t s = *state;
    // The result comes from the state before it advances: 0x12345678 with range 10 gives 6.
    uint32_t result = s % static_cast<uint32_t>(range);
    // The shift by 5 empties the top five bits and u << 27 refills them from the low bits, so
    // distinct states stay distinct.
    uint32_t t = s ^ 0x1D872B41u;
    uint32_t u = t ^ (t >> 5);
    *state = (t >> 5) ^ (u << 27);
    return static_cast<int>(result);
}

float bRandom(float range, uint32_t *state) {
    // The factor is 1 / 2^31. Converting the largest draws to float rounds them up to 2^31, so the
    // result can equal range.
    return range * static_cast<float>(bRandom(0x7FFFFFFF, state)) * 4.656613e-10f;
}

int bRandom(int range) {
    return bRandom(range, &bDefaultSeed);
}

float bRandom(float range) {
    return bRandom(range, &bDefaultSeed);
}

void RGB2HSV(float r, float g, float b, float *h, float *s, float *v) {
    float max = r > g ? r : g;
    max = max > b ? max : b;
    float min = r < g ? r : g;
    min = min < b ? min : b;
    float delta = max - min;
    *v = max;
    *s = max > 0.0f ? delta / max : 0.0f;
    // Tested first because the hue formulas divide by delta; greys get hue 0.
    if (delta == 0.0f) {
        *h = 0.0f;
    } else if (max == r) {
        // Hue is a fraction of a turn, and shades between red and blue come out negative: (1, 0,
        // 0.5) gives -0.083, wrapped to 0.917.
        float hue = (g - b) / delta / 6.0f;
        *h = hue < 0.0f ? hue + 1.0f : hue;
    } else if (max == g) {
        *h = ((b - r) / delta + 2.0f) / 6.0f;
    } else {
        *h = ((r - g) / delta + 4.0f) / 6.0f;
    }
}

void HSV2RGB(float h, float s, float v, float *r, float *g, float *b) {
    // Picks one of six hue sectors, with f the position inside it. Hue 0.5 at full s and v gives
    // sector 3, f = 0 and the colour (0, 1, 1). Keep h below 1: at 1.0 the sector is 6 and the
    // outputs are not written.
    int i = bFloatToInt(h * 6.0f);
    float f = h * 6.0f - static_cast<float>(i);
    float p = v * (1.0f - s);
    float q = v * (1.0f - s * f);
    float t = v * (1.0f - s * (1.0f - f));
    switch (i) {
    case 0:
        *r = v, *g = t, *b = p;
        break;
    case 1:
        *r = q, *g = v, *b = p;
        break;
    case 2:
        *r = p, *g = v, *b = t;
        break;
    case 3:
        *r = p, *g = q, *b = v;
        break;
    case 4:
        *r = t, *g = p, *b = v;
        break;
    case 5:
        *r = v, *g = p, *b = q;
        break;
    default:
        break;
    }
}
