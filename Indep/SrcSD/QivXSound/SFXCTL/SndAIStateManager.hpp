#pragma once
// What a computer car is doing, as its engine should sound: idle,
// accelerating, braking or cornering, told from smoothed and debounced
// detectors over its steering, its change of speed and its throttle.

#include "Math/Average.hpp"
#include "QivXSound/memory/AudioMemBase.hpp"

class SFXCTL_Physics;

enum SND_AI_STATE {
    SND_AI_STATE_UNKNOWN = 0,
    SND_AI_STATE_PRERACE = 1,
    SND_AI_STATE_IDLE = 2,
    SND_AI_STATE_ACCEL = 3,
    SND_AI_STATE_DECEL = 4,
    SND_AI_STATE_CORNER_LEFT = 5,
    SND_AI_STATE_CORNER_RIGHT = 6,
    MAX_NUM_SND_AI_STATE = 7,
};

// Average length in samples, threshold, auto-trigger level, sustain and
// trigger length in seconds, sign.
struct SndAITriggerTweak {
    float samples, threshold, autoTrigger, sustain, length, sign;
};

extern const SndAITriggerTweak TWK_SND_SteeringMonitor;
extern const SndAITriggerTweak TWK_SND_AccelMonitor;
extern const SndAITriggerTweak TWK_SND_DeccelMonitor;
extern const SndAITriggerTweak TWK_SND_ThrottleMonitor;
extern const float MIN_StateSustainTime[MAX_NUM_SND_AI_STATE];

// A thresholded, debounced detector over a running average.
class SndAITrigger {
public:
    void Setup(const SndAITriggerTweak &t, bool negate);
    void Initialize(int n);
    void Update(float value, float dt);
    bool IsTriggered() const { return bTrigger; }

    float m_fThreshold = 0.0f;
    float m_fAutoTrigger = 0.0f;
    float t_fSustain = 0.0f;
    float t_TriggerLength = 0.0f;
    float fSign = 1.0f;
    Average AvgMonitor;
    bool bTrigger = false;
    float CurSustain = -1.0f;
    float CurTriggerLength = -1.0f;
    float CurValue = -1.0f;

private:
    void Begin();
};

class SndAIStateManager : public AudioMemBase {
public:
    void Initialize(SFXCTL_Physics *physics);
    void Update(float dt);
    SND_AI_STATE GetCurState() const { return CurState; }

    SndAITrigger SteeringMonitorLeft;
    SndAITrigger SteeringMonitorRight;
    SndAITrigger AccelMonitor;
    SndAITrigger DeccelMonitor;
    SndAITrigger ThrottleMonitor;
    SFXCTL_Physics *m_pPhysicsCTL = nullptr;
    SND_AI_STATE CurState = SND_AI_STATE_UNKNOWN;
    SND_AI_STATE PrevState = SND_AI_STATE_UNKNOWN;
    bool bTransition = false;
    float m_tLastSwitch = 0.0f;

private:
    void GeneratePotentialStates(bool proposed[MAX_NUM_SND_AI_STATE]) const;
    void UpdateState(float dt);
    void SwitchState(SND_AI_STATE s);
};
