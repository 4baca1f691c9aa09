/*
 * Advances a set of waves and fading ramps by one time step, mixes them into a left and a right
 * volume, and hands the result to a pad effect. Run has to come before Push in a frame, because
 * Push only reads the volumes that Run left behind. Enabled gates both: while it is off, Run
 * changes nothing and Push sends zero strength and stops the effect.
 */
#include "Input/IFeedback.hpp"
#include "Input/InputEffectState.hpp"

#include "Nokra/bFloatToInt.hpp"
#include "ovurcore/input/OvurInput.hpp"

#include <cmath>

float EffectWave::Step(float dt) {
    // A wave with no frequency or no amplitude is idle: it gives its Offset alone and its phase
    // stands still.
    if (Frequency * Amplitude > 0.0f) {
        // Time is the phase within one cycle, from 0 to 1. A Frequency of 2 over 16 ms adds 0.032.
        Time += Frequency * dt * 0.001f;
        if (Time > 1.0f) {
            Time -= 1.0f;
        }
        return Offset + Amplitude * std::sin(2.0f * 3.14159265f * Time);
    }
    return Offset;
}

void EffectWave::Raise(float frequency, float amplitude, float offset) {
    Frequency = frequency > Frequency ? frequency : Frequency;
    Amplitude = amplitude > Amplitude ? amplitude : Amplitude;
    Offset = offset > Offset ? offset : Offset;
}

float EffectRamp::Step(float dt) {
    if (Time > 0.0f && MaxTime > 0.0f) {
        Time -= dt * 0.001f;
        // Time counts down in seconds, so the level falls from Amplitude to MinAmplitude: 1.0 and
        // 0.2 with half the time left give 0.6. The last step can take Time below zero, hence the
        // floor at 0.
        float v = MinAmplitude + (Amplitude - MinAmplitude) * Time / MaxTime;
        return v > 0.0f ? v : 0.0f;
    }
    return 0.0f;
}

namespace {
float Max(float a, float b) {
    return a > b ? a : b;
}
float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
} // namespace

void InputEffectState::Run(float dt) {
    if (dt <= 0.0f || !Enabled) {
        return;
    }
    Volume_Left = 0.0f;
    Volume_Right = 0.0f;
    float road[CHANNEL_MAX], skid[CHANNEL_MAX], slip[CHANNEL_MAX], engine[CHANNEL_MAX];
    for (int c = 0; c < CHANNEL_MAX; ++c) {
        road[c] = RoadNoise[c].Step(dt);
        skid[c] = SkidNoise[c].Step(dt);
        slip[c] = SlipNoise[c].Step(dt);
        engine[c] = EngineNoise[c].Step(dt);
    }
    (void)road;
    (void)engine;
    float collision[2] = {CollisionNoise[0].Step(dt), CollisionNoise[1].Step(dt)};
    DraftNoise[1].Step(dt);
    DraftNoise[0].Step(dt);
    float drift1 = DriftNoise[1].Step(dt);
    float drift0 = DriftNoise[0].Step(dt);
    float nos[2], susp[2];
    for (int c = 0; c < TWO_CHANNEL_MAX; ++c) {
        ShiftPotentialNoise[c].Step(dt);
        nos[c] = NOSNoise[c].Step(dt);
        EngineBlownNoise[c].Step(dt);
        ShiftNoise[c].Step(dt);
        susp[c] = SuspensionDigression[c].Step(dt);
    }
    float left = 0.0f;
    // The strongest source wins instead of all adding up; only the two channels of one side are
    // summed first. Skid 0.3 + 0.2 beats a collision of 0.45, giving 0.5.
    left = Max(left, skid[0] + skid[1]);
    left = Max(left, slip[0] + slip[1]);
    left = Max(left, collision[0]);
    left = Max(left, drift0);
    left = Max(left, nos[0]);
    left = Max(left, susp[0]);
    float right = 0.0f;
    right = Max(right, skid[2] + skid[3]);
    right = Max(right, slip[2] + slip[3]);
    right = Max(right, collision[1]);
    right = Max(right, drift1);
    right = Max(right, nos[1]);
    right = Max(right, susp[1]);
    // Scaling comes before the clamp, so 1.6 at a scale of 0.5 becomes 0.8, not 0.5.
    Volume_Left = Clamp01(left * Volume_QuietScale);
    Volume_Right = Clamp01(right * Volume_QuietScale);
}

void InputEffectState::Push(OvurInput::Effect *effect) {
    if (!effect) {
        return;
    }
    OvurInput::Effect::Info info;
    effect->GetInfo(&info);
    if (Enabled) {
        info.mMagnitudeLeft = bFloatToInt(Volume_Left * 255.0f);
        info.mMagnitudeRight = 0;
    } else {
        info.mMagnitudeLeft = 0;
        info.mMagnitudeRight = 0;
    }
    effect->SetInfo(&info);
    bool playing = effect->GetStatus() == OvurInput::Effect::STATUS_PLAYING;
    // Start and Stop are called only when the status differs from Enabled, so a playing effect is
    // not started again on each call.
    if (playing != Enabled) {
        if (Enabled) {
            effect->Start();
        } else {
            effect->Stop();
        }
    }
}

void InputEffectState::Reset() {
    Volume_Left = 0.0f;
    Volume_Right = 0.0f;
    CollisionNoise[TWO_CHANNEL_LEFT].Clear();
    Enabled = false;
}

bool bForceRumbleOn = false;
bool bRumbleEnabled = true;
