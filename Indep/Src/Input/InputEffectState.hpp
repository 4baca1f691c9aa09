#pragma once
// The pad's vibration model: waves and fading ramps that the car's reports
// raise, mixed each frame into the large motor's strength.

namespace OvurInput {
class Effect;
}

enum ChannelID {
    CHANNEL_LEFT_LOW = 0,
    CHANNEL_LEFT_HIGH = 1,
    CHANNEL_RIGHT_LOW = 2,
    CHANNEL_RIGHT_HIGH = 3,
    CHANNEL_MAX = 4,
};

enum {
    TWO_CHANNEL_LEFT = 0,
    TWO_CHANNEL_RIGHT = 1,
    TWO_CHANNEL_MAX = 2,
};

struct EffectWave {
    float Time = 0.0f;
    float Amplitude = 0.0f;
    float Frequency = 0.0f;
    float Offset = 0.0f;

    // dt in milliseconds.
    float Step(float dt);
    void Clear() { Amplitude = Frequency = Offset = 0.0f; }
    // Each value becomes the larger of the current and the sampled one.
    void Raise(float frequency, float amplitude, float offset);
};

struct EffectRamp {
    float Time = 0.0f;
    float MaxTime = 0.0f;
    float Amplitude = 0.0f;
    float MinAmplitude = 0.0f;

    float Step(float dt);
    void Set(float time, float maxTime, float amplitude, float minAmplitude) {
        Time = time;
        MaxTime = maxTime;
        Amplitude = amplitude;
        MinAmplitude = minAmplitude;
    }
    void Clear() { Set(0.0f, 0.0f, 0.0f, 0.0f); }
};

struct InputEffectState {
    EffectWave RoadNoise[CHANNEL_MAX];
    EffectWave SkidNoise[CHANNEL_MAX];
    EffectWave SlipNoise[CHANNEL_MAX];
    EffectWave EngineNoise[CHANNEL_MAX];
    EffectWave DraftNoise[CHANNEL_MAX];
    EffectWave DriftNoise[CHANNEL_MAX];
    EffectRamp CollisionNoise[TWO_CHANNEL_MAX];
    EffectRamp ShiftPotentialNoise[TWO_CHANNEL_MAX];
    EffectRamp NOSNoise[TWO_CHANNEL_MAX];
    EffectRamp EngineBlownNoise[TWO_CHANNEL_MAX];
    EffectRamp ShiftNoise[TWO_CHANNEL_MAX];
    EffectRamp SuspensionDigression[TWO_CHANNEL_MAX];
    float Volume_Left = 0.0f;
    float Volume_Right = 0.0f;
    float Volume_QuietScale = 1.0f;
    float Mag_right = 0.0f;
    bool Enabled = false;

    void Run(float dt);
    void Push(OvurInput::Effect *effect);
    // Silence: no volume, no collision jolt, disabled.
    void Reset();
};
