#pragma once
// The screen treatment: desaturation, colour bloom and pulses.

class IVisualTreatment {
public:
    // The single treatment, or null.
    static IVisualTreatment *Get();

    IVisualTreatment();
    virtual ~IVisualTreatment();
    // A pulse of the screen; 0 takes the attribute default intensity.
    virtual void TriggerPulse(float intensity) { (void)intensity; }
    virtual void Reset() {}

    float DesaturationTarget = 0.0f;
    float ColourBloomIntensityTarget = 0.0f;
};

// The visual treatment's drawing opens with the global chunks; it holds
// nothing in this build.
inline void OpenVisualTreatment() {}
