#pragma once
// The mixer's unit conversions and curve shapes. The table-driven forms come
// with the mix-map processing; until then pitch is computed directly and only
// the Q15 forms of the shapes are given.

enum eMIXTABLEID {
    SHAPE_DWN_EQPWR = 0,
    SHAPE_UP_EQPWR = 1,
    SHAPE_DWN_EQPWR_SQ = 2,
    SHAPE_UP_EQPWR_SQ = 3,
    SHAPE_DWN_ONE_MIN_EQPWR = 4,
    SHAPE_UP_ONE_MIN_EQPWR = 5,
    SHAPE_DWN_ONE_MIN_EQPWR_SQ = 6,
    SHAPE_UP_ONE_MIN_EQPWR_SQ = 7,
    SHAPE_DWN_LINEAR = 8,
    SHAPE_UP_LINEAR = 9,
    MAX_SHAPE_TYPES = 10,
};

class JyxMixShape {
public:
    static float GetPitchMultFromCents(int cents);
    // The sound library's pitch multiplier (4096 = 1.0) of v taken as signed
    // 16-bit cents.
    static int GetIntPitchMultFromCents(int v);
    // The shape's Q15 value at x (0..32767); 0 for an unknown shape.
    static int GetCurveOutput(eMIXTABLEID shape, int nQ15Ratio, bool bdBOut);
};
