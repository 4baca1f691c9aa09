#pragma once
// Lookup tables of the base library's arcsine and arctangent.

#include <cstdint>

typedef uint16_t bAngle;

struct ASinTableEntry {
    bAngle Angle;
    float Slope;
};
static_assert(sizeof(ASinTableEntry) == 8);

constexpr int BASIN_TABLE_SIZE = 209;
constexpr int BFASTATAN_TABLE_SIZE = 258;
constexpr int BFIXATAN_TABLE_SIZE = 129;

// Piecewise-linear arcsine of x in [0, 1), 16.16 fixed point: 16 rows over
// [0, 0.5), then 16 rows for each halving of the distance to 1.
extern const ASinTableEntry bASinTable[BASIN_TABLE_SIZE];
// atan(i / 256) for i = 0..256, then one more 8192.
extern const uint16_t bFastATanTable[BFASTATAN_TABLE_SIZE];
// atan(i / 32) and atan(i / 4), i = 0..128.
extern const uint16_t bFixATanTableLow[BFIXATAN_TABLE_SIZE];
extern const uint16_t bFixATanTableHigh[BFIXATAN_TABLE_SIZE];
