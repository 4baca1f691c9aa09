/*
 * Feeds a car's steering angle, speed change and throttle through averaged triggers and turns the
 * outcome into one sound state at a time. Update refreshes the triggers first and only then runs
 * the state step, which gathers the proposed states and lets the current state decide which of
 * them it accepts. The triggers count time with dt, while the minimum stay in a state is measured
 * on SndBase::m_fRunningTime. Initialize has to run first, since it supplies the physics pointer
 * and every threshold. Without a car Update returns early and the state stays as it was.
 */
#include "QivXSound/SFXCTL/SndAIStateManager.hpp"

#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Physics.hpp"

// Averaged over 15 samples: more than 1 degree held for 0.5 s triggers, more than 3 degrees
// triggers at once.
const SndAITriggerTweak TWK_SND_SteeringMonitor = {15.0f, 1.0f, 3.0f, 0.5f, 0.5f, 1.0f};
const SndAITriggerTweak TWK_SND_AccelMonitor = {3.0f, 0.0f, 1.0f, 0.4f, 0.5f, 1.0f};
// With sign -1 lower values are stronger: an average of -0.5 must last 0.1 s, while -1.5 triggers
// at once.
const SndAITriggerTweak TWK_SND_DeccelMonitor = {3.0f, -0.1f, -1.0f, 0.1f, 0.5f, -1.0f};
const SndAITriggerTweak TWK_SND_ThrottleMonitor = {2.0f, 80.0f, 30.0f, 0.2f, 0.5f, -1.0f};
// Seconds, indexed by SND_AI_STATE: 1.0 up to ACCEL, 0.5 for DECEL and both corners.
const float MIN_StateSustainTime[MAX_NUM_SND_AI_STATE] = {1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.5f, 0.5f};

// Negating flips both levels and the sign, giving a mirrored detector: steering levels 1 and 3
// become -1 and -3, so an average of -4 triggers. The sustain time must be stored before
// Initialize, which copies it into the countdown.
void SndAITrigger::Setup(const SndAITriggerTweak &t, bool negate) {
    const float k = negate ? -1.0f : 1.0f;
    m_fThreshold = t.threshold * k;
    m_fAutoTrigger = t.autoTrigger * k;
    t_fSustain = t.sustain;
    t_TriggerLength = t.length;
    fSign = t.sign * k;
    Initialize(static_cast<int>(t.samples));
}

void SndAITrigger::Initialize(int n) {
    AvgMonitor.Init(n);
    AvgMonitor.Reset(0.0f);
    CurSustain = t_fSustain;
}

void SndAITrigger::Begin() {
    bTrigger = true;
    CurTriggerLength = t_TriggerLength;
}

void SndAITrigger::Update(float value, float dt) {
    AvgMonitor.Record(value);
    AvgMonitor.Recalculate();
    CurValue = AvgMonitor.GetValue();
    // Multiplying value and levels by the sign lets one greater-than test serve rising and falling
    // detectors.
    const float a = CurValue * fSign;
    if (!bTrigger) {
        if (a > fSign * m_fAutoTrigger) {
            Begin();
        } else if (a > fSign * m_fThreshold) {
            CurSustain -= dt;
            if (CurSustain < 0.0f)
                Begin();
        } else {
            // Dropping back to the threshold restores the full sustain time, so short separate
            // peaks do not add up.
            CurSustain = t_fSustain;
        }
        return;
    }
    if (a > fSign * m_fThreshold) {
        // The hold time restarts while the value stays past the threshold; the trigger ends only
        // after t_TriggerLength seconds below it.
        CurTriggerLength = t_TriggerLength;
        return;
    }
    CurTriggerLength -= dt;
    if (CurTriggerLength < 0.0f) {
        bTrigger = false;
        CurSustain = t_fSustain;
    }
}

void SndAIStateManager::Initialize(SFXCTL_Physics *physics) {
    m_pPhysicsCTL = physics;
    SteeringMonitorLeft.Setup(TWK_SND_SteeringMonitor, false);
    SteeringMonitorRight.Setup(TWK_SND_SteeringMonitor, true);
    AccelMonitor.Setup(TWK_SND_AccelMonitor, false);
    DeccelMonitor.Setup(TWK_SND_DeccelMonitor, false);
    ThrottleMonitor.Setup(TWK_SND_ThrottleMonitor, false);
}

void SndAIStateManager::Update(float dt) {
    const QivX_CarState *car = m_pPhysicsCTL ? m_pPhysicsCTL->GetPhysCar() : nullptr;
    if (!car)
        return;
    // A bAngle above half a turn steers the other way.
    float degrees = static_cast<float>(static_cast<uint16_t>(car->mSteering)) * 0.0054932479f;
    // For example 0xC000 is about 270 degrees and becomes about -90, which the right-hand monitor
    // reacts to.
    if (degrees > 180.0f)
        degrees -= 360.0f;
    SteeringMonitorLeft.Update(degrees, dt);
    SteeringMonitorRight.Update(degrees, dt);
    // A difference of lengths, so turning at constant speed gives zero.
    const float change = bLength(&car->mVel0) - bLength(&car->mVel1);
    AccelMonitor.Update(change, dt);
    DeccelMonitor.Update(change, dt);
    ThrottleMonitor.Update(m_pPhysicsCTL->m_fThrottle, dt);
    UpdateState(dt);
}

void SndAIStateManager::GeneratePotentialStates(bool proposed[MAX_NUM_SND_AI_STATE]) const {
    const QivX_CarState *car = m_pPhysicsCTL ? m_pPhysicsCTL->GetPhysCar() : nullptr;
    for (int i = 0; i < MAX_NUM_SND_AI_STATE; ++i)
        proposed[i] = false;
    proposed[SND_AI_STATE_IDLE] = car && car->GetVelocityMagnitudeMPH() < 5.0f;
    proposed[SND_AI_STATE_ACCEL] = AccelMonitor.IsTriggered();
    proposed[SND_AI_STATE_DECEL] = DeccelMonitor.IsTriggered();
    // A corner needs braking as well as steering, so DECEL is proposed whenever a corner is.
    proposed[SND_AI_STATE_CORNER_LEFT] = DeccelMonitor.IsTriggered() && SteeringMonitorLeft.IsTriggered();
    proposed[SND_AI_STATE_CORNER_RIGHT] = DeccelMonitor.IsTriggered() && SteeringMonitorRight.IsTriggered();
}

void SndAIStateManager::UpdateState(float) {
    bTransition = false;
    bool p[MAX_NUM_SND_AI_STATE];
    GeneratePotentialStates(p);
    const bool dwelling = SndBase::m_fRunningTime - m_tLastSwitch < MIN_StateSustainTime[CurState];
    switch (CurState) {
    case SND_AI_STATE_UNKNOWN:
        SwitchState(p[SND_AI_STATE_PRERACE] ? SND_AI_STATE_PRERACE : SND_AI_STATE_ACCEL);
        break;
    case SND_AI_STATE_PRERACE:
        if (!p[SND_AI_STATE_PRERACE])
            SwitchState(SND_AI_STATE_ACCEL);
        break;
    case SND_AI_STATE_IDLE:
        if (p[SND_AI_STATE_ACCEL])
            SwitchState(SND_AI_STATE_ACCEL);
        break;
    case SND_AI_STATE_ACCEL:
        if (dwelling)
            break;
        // First match wins; the corners come before DECEL because DECEL would otherwise hide them.
        for (SND_AI_STATE s :
             {SND_AI_STATE_CORNER_LEFT, SND_AI_STATE_CORNER_RIGHT, SND_AI_STATE_DECEL, SND_AI_STATE_IDLE})
            if (p[s]) {
                SwitchState(s);
                break;
            }
        break;
    case SND_AI_STATE_DECEL:
        if (dwelling)
            break;
        if (p[SND_AI_STATE_CORNER_LEFT])
            SwitchState(SND_AI_STATE_CORNER_LEFT);
        else if (p[SND_AI_STATE_CORNER_RIGHT])
            SwitchState(SND_AI_STATE_CORNER_RIGHT);
        else if (p[SND_AI_STATE_ACCEL] && !p[SND_AI_STATE_DECEL])
            SwitchState(SND_AI_STATE_ACCEL);
        break;
    case SND_AI_STATE_CORNER_LEFT:
    case SND_AI_STATE_CORNER_RIGHT:
        if (dwelling)
            break;
        if (p[SND_AI_STATE_DECEL])
            SwitchState(SND_AI_STATE_DECEL);
        else if (p[SND_AI_STATE_ACCEL])
            SwitchState(SND_AI_STATE_ACCEL);
        break;
    default:
        break;
    }
}

void SndAIStateManager::SwitchState(SND_AI_STATE s) {
    bTransition = true;
    m_tLastSwitch = SndBase::m_fRunningTime;
    // Saved before CurState is overwritten.
    PrevState = CurState;
    CurState = s;
}
