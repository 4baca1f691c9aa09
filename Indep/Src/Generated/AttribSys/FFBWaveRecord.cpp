/*
 * Blends the two sets of wave values linearly by where the input lies between the thresholds.
 */
#include "Generated/AttribSys/FFBWaveRecord.hpp"

bool FFBWaveRecord::Sample(float x, float *frequency, float *amplitude, float *offset) const {
    // The upper threshold is excluded, so equal thresholds match no input and the division below
    // never gets a zero width. On false the outputs are left untouched.
    if (!(Threshold_A <= x && x < Threshold_B))
        return false;
    float t = (x - Threshold_A) / (Threshold_B - Threshold_A);
    if (t > 1.0f)
        t = 1.0f;
    if (frequency)
        *frequency = Frequency_A + (Frequency_B - Frequency_A) * t;
    if (amplitude)
        *amplitude = Amplitude_A + (Amplitude_B - Amplitude_A) * t;
    if (offset)
        *offset = Offset_A + (Offset_B - Offset_A) * t;
    return true;
}
