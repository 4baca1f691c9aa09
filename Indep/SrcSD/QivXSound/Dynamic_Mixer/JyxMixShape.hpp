#pragma once
// The mixer's unit conversions (hundredths of a decibel, Q15 gains, cents
// and pitch multipliers) and its ten curve shapes, all integer and table
// driven. Arguments outside their domains (which sound objects' inputs can
// carry) are limited to the domain first.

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
    // h hundredths of a decibel (0 full, -10000 silence) as a Q15 gain.
    static int GetQ15FromHundredthsdB(int h);
    // A Q15 gain as hundredths of a decibel, -10000 for 0.
    static int GetdBFromQ15(int q);
    static float GetFloatFromHundredthsdB(int h);
    static float GetPitchMultFromCents(int cents);
    // The sound library's pitch multiplier (4096 = 1.0) of v taken as signed
    // 16-bit cents.
    static int GetIntPitchMultFromCents(int v);
    static int GetCentsFromPitchMult(float mult);
    // The shape's Q15 value at x (0..32767), or with bdBOut its level in
    // hundredths of a decibel; 0 for shape 10 and above.
    static int GetCurveOutput(eMIXTABLEID shape, int nQ15Ratio, bool bdBOut);
    static float GetFloatCurveOutput(eMIXTABLEID shape, float f);
    // A crossfade by angle p (0..16383, a quarter turn) from the start
    // shape at distance fraction pdistances[0] to the end shape at
    // pdistances[1].
    static int GetAzimShapeOutput(eMIXTABLEID etable1, eMIXTABLEID etable2, int *pdistances, int nmixratio);
};
