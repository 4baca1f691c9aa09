#pragma once
// Force-feedback wave of a driving surface: two sets of wave values and the
// range of the input between which they are blended.

struct FFBWaveRecord {
    float Frequency_A;
    float Amplitude_A;
    float Offset_A;
    float Threshold_A;
    float Frequency_B;
    float Amplitude_B;
    float Offset_B;
    float Threshold_B;

    bool Sample(float x, float *frequency, float *amplitude, float *offset) const;
};
static_assert(sizeof(FFBWaveRecord) == 32);
