#pragma once
// The base of every car sound object, with the conversions they share on
// the way to a sound module's member data.

#include "Nokra/bFloatToInt.hpp"
#include "QivXSound/SndBase.hpp"

// Car forward speed to the transmission voice's magnitude.
inline constexpr float TRANNY_SCALER = 15.0f;

class CARSFX : public SFX_Base {
public:
    eDaruUpgradeLevel m_UGL = DARU_LEVEL0;

    static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
    // Truncated toward zero, then clamped.
    static int ClampF(float v, int lo, int hi) { return Clamp(bFloatToInt(v), lo, hi); }

    // The car number of a sweetener bank: the three characters before its
    // four-character extension, read from their leading digits; 0 for a name
    // too short or longer than 63 characters before the extension.
    static int CarNumberFromBankName(const char *name);

protected:
    int Vol(int output) { return Clamp(GetDMixOutput(output, Tarvel::DMixIO::DMX_VOL), 0, 32767); }
    int Azim(int output, int top = 65535) {
        return Clamp(GetDMixOutput(output, Tarvel::DMixIO::DMX_AZIM), 0, top);
    }
    int Pitch(int output, int top = 32767) {
        return Clamp(GetDMixOutput(output, Tarvel::DMixIO::DMX_PITCH), 0, top);
    }
    int Freq(int output, int top = 25000) {
        return Clamp(GetDMixOutput(output, Tarvel::DMixIO::DMX_FREQ), 0, top);
    }
    // The car's speed in hundredths of a mile per hour, at most `top`.
    int SpeedCentiMPH(int top) const;
};
