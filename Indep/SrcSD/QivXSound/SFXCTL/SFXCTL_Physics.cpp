/*
 * Turns a car's simulated state into the rpm, torque, throttle and gear that its engine sound
 * uses. The base controller reads throttle, rpm share and gear from the car state, while the AI
 * one invents rpm and gear from speed and the state manager's driving state. Both work on a 1000
 * to 10000 audio rpm scale, and both end an update with Publish unless UpdateCutScene takes over.
 * Without a car state an update changes none of these values.
 */
#include "QivXSound/SFXCTL/SFXCTL_Physics.hpp"

#include "Animation/AnimScene.hpp"
#include "Animation/NIS.hpp"
#include "Generated/Messages/MAIEngineRev.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "QivXSound/GameFlowSndState.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Drivetrain.hpp"
#include "QivXSound/SFXCTL/smooth.hpp"
#include "QivXSound/States/QivXCar.hpp"
#include "Camera/Movers/DrivingCameraMover.hpp"
#include "World/VisualTreatment.hpp"
#include "eventsys/ZodezeSystem.hpp"

#include <cmath>
#include <new>

// The four control points of a straight line from 0 to 1.
const bMatrix4 gDefaultRPMCurve = {bVector4(0.0f, 0.0f, 0.0f, 0.0f), bVector4(0.0f, 1.0f / 3.0f, 0.0f, 0.0f),
                                   bVector4(0.0f, 2.0f / 3.0f, 0.0f, 0.0f), bVector4(0.0f, 1.0f, 0.0f, 0.0f)};

// Indexed by gear; a larger entry lets the rpm change faster, so low gears rev quickly and high
// gears slowly.
const float SND_AI_RPM_Lengths_FINE[9] = {40.0f, 40.0f, 40.5f, 21.0f, 12.0f, 6.5f, 3.6f, 2.0f, 1.0f};
// Indexed by gear: the audio rpm under which UpdateGear looks for a lower gear.
const float SND_AI_DOWNSHIFT_RPMS[9] = {6000.0f, 6000.0f, 5700.0f, 6200.0f, 6650.0f,
                                        7000.0f, 7300.0f, 7400.0f, 7500.0f};

SndBase *SndTypes::CreateSFXCTL_Physics(unsigned allocator) {
    return new ("SFXCTL_Physics", allocator == HIGH_ALLOCATOR)::SFXCTL_Physics();
}

SndBase *SndTypes::CreateSFXCTL_AIPhysics(unsigned allocator) {
    return new ("SFXCTL_AIPhysics", allocator == HIGH_ALLOCATOR)::SFXCTL_AIPhysics();
}

namespace {

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Limits a value to the mixer's input range, so callers can scale freely and rely on saturation at
// 32767.
int Q15(float v) {
    const int i = bFloatToInt(v);
    return i < 0 ? 0 : (i > 32767 ? 32767 : i);
}

template <class T> Zodeze::HHANDLER On(T *that, void (T::*member)(const MAIEngineRev &), const char *port) {
    return Zodeze::Handler::MemberHandler<MAIEngineRev, T>(that, member)._AddToPort(EventSys::Hash32(port));
}

bool IsState(const SndBase &ctl, int slot) {
    const CSTATE_Base *s = ctl.GetStateBase();
    return s && s->m_eStateType == slot;
}

bool CountdownRevs() {
    return GameFlowSndState[eNIS_321GO] != 0;
}

} // namespace

SFXCTL_Physics::SFXCTL_Physics() {
    m_fDeltaDesiredSpeed.Flush(0.0f);
    // Without the message system (tools, some tests) nothing can rev the car.
    if (!Zodeze::System::mObj)
        return;
    mMsgRevEngine = On(this, &SFXCTL_Physics::MsgRevEngine, "QRev");
    mMsgRevOff = On(this, &SFXCTL_Physics::MsgRevOff, "RevOFF");
}

SFXCTL_Physics::~SFXCTL_Physics() {
    Zodeze::Handler::Destroy(mMsgRevEngine);
    Zodeze::Handler::Destroy(mMsgRevOff);
}

// The base call comes first, and the car's sound state then gets a pointer back to this
// controller.
void SFXCTL_Physics::SetupSFX(CSTATE_Base *state) {
    SFXCTL::SetupSFX(state);
    if (m_pQivXCar)
        m_pQivXCar->SetPhysicsCTLPtr(this);
}

void SFXCTL_Physics::InitSFX() {
    SFXCTL::InitSFX();
    const QivX_CarState *car = GetPhysCar();
    // Without a car the member defaults stay. The redline is stored on a scale where top rpm is
    // 10000, so 7000 of 8000 becomes 8750.
    if (car) {
        fMaxPhysTRQ = car->mMaxTorque;
        fMaxPhysRPM = car->mMaxRPM;
        fMinPhysRPM = car->mMinRPM;
        fRedLinePhysRPM = car->mRedline;
        // A car without a top rpm has no redline share.
        RedLineRPM = car->mMaxRPM > 0.0f ? car->mRedline / car->mMaxRPM * 10000.0f : 0.0f;
    }
    m_tHoldDecel = 0.0f;
    // The engine audio carries no curve of its own here.
    mRPMCurve = &gDefaultRPMCurve;
}

// A true result makes both UpdateParams methods return before Publish, and UpdateNIS has an empty
// body, so the car's sound state gets no new values from here meanwhile. A playing scene that uses
// its own audio but has no animation scene yet gives false without trying the countdown. The
// countdown applies to AI race cars, or to any state when anyAIState is set.
bool SFXCTL_Physics::UpdateCutScene(float dt, bool anyAIState) {
    INIS *nis = INIS::mInstance;
    if (nis && nis->IsPlaying() && nis->UseNISAudio()) {
        if (CAnimScene *scene = nis->GetAnimScene()) {
            UpdateNIS(scene->GetTimeElapsed(), 0.0f);
            return true;
        }
        return false;
    }
    if (CountdownRevs() && (anyAIState || IsState(*this, eMM_AIRACECAR))) {
        UpdateNIS(0.0f, dt);
        return true;
    }
    return false;
}

void SFXCTL_Physics::Publish() {
    if (!m_pQivXCar)
        return;
    m_pQivXCar->SetPhysTRQ(PhysicsTRQ);
    m_pQivXCar->SetPhysRPM(PhysicsRPM);
    m_pQivXCar->SetIsAccelerating(IsAccelerating);
    m_pQivXCar->SetThrottle(m_fThrottle);
    m_pQivXCar->SetCurGear(m_CurGear);
}

void SFXCTL_Physics::UpdateParams(float dt) {
    SFXCTL::UpdateParams(dt);
    const QivX_CarState *car = GetPhysCar();
    if (!car)
        return;
    m_LastGear = m_CurGear;
    m_CurGear = car->mDriveline.mGear;
    m_OldThrottle = m_fThrottle;
    // AI throttle is made up: it eases to 100 while the averaged change is above -1 and the hold
    // has run out, and to 0 otherwise. Any negative average met in the second branch restarts a
    // half-second hold, so brief dips do not make the throttle flutter. The hold must go below
    // zero to end; it starts at 0, so the first update with a positive dt uses it up.
    if (car->mControlSource == Sound::CONTROL_AI) {
        m_fDeltaDesiredSpeed.Recalculate();
        if (m_fDeltaDesiredSpeed.GetValue() > -1.0f && m_tHoldDecel < 0.0f) {
            m_fThrottle = smooth(m_fThrottle, 100.0f, 50.0f);
        } else {
            if (m_fDeltaDesiredSpeed.GetValue() < 0.0f)
                m_tHoldDecel = 0.5f;
            m_tHoldDecel -= dt;
            m_fThrottle = smooth(m_fThrottle, 0.0f, 50.0f);
        }
    } else {
        m_fThrottle = car->mEngine.mThrottle * 100.0f;
    }
    // Prefers the car's own clock and falls back to the shared running time.
    const float now = m_pQivXCar ? m_pQivXCar->t_CurTime : SndBase::m_fRunningTime;
    const bool accelerating = m_fThrottle > 30.0f;
    // The times are stamped only when the flag flips, so they mark when the current phase began,
    // not the latest update.
    if (accelerating != IsAccelerating) {
        IsAccelerating = accelerating;
        (accelerating ? t_Last_Accel : t_Last_Deccel) = now;
    }
    PhysicsTRQ = smooth(PhysicsTRQ, m_fThrottle, 100.0f);
    // Only the player's car goes through the curve, and the clamp keeps the share within 0..1
    // whatever the curve returns. A share of 0.5 then becomes 5500 rpm.
    float r = car->mEngine.mRPMPct;
    if (mRPMCurve && IsState(*this, eMM_PLAYERCAR))
        r = Clamp(GetValueFromSpline(r, mRPMCurve), 0.0f, 1.0f);
    PhysicsRPM = r * 9000.0f + 1000.0f;
    if (UpdateCutScene(dt, false))
        return;
    Publish();
}

void SFXCTL_Physics::UpdateMixerOutputs() {
    const QivX_CarState *car = GetPhysCar();
    if (!car)
        return;
    // 2.23699 converts metres per second to miles per hour. The four speed inputs are the same
    // value at different scales, reaching 32767 at about 30, 60, 100 and 140 mph.
    const float speed = bLength(&car->mVel0) * 2.23699f;
    SetDMIX_Input(0, Q15(speed * 1092.2334f));
    SetDMIX_Input(1, Q15(speed * 546.1167f));
    SetDMIX_Input(2, Q15(speed * 327.67f));
    SetDMIX_Input(3, Q15(speed * 234.05f));
    const float rpm = m_pQivXCar ? m_pQivXCar->GetPhysRPM() : PhysicsRPM;
    // Inverted: 1000 rpm gives 32767 and 10000 rpm gives 0.
    SetDMIX_Input(4, Q15((10000.0f - rpm) * 3.6407778f));
    SetDMIX_Input(10, IsAccelerating ? 32767 : 0);
    SetDMIX_Input(5, car->GetWheelsOnGround() * 32767);
    int target = 0;
    // A missing car yields -1, which falls to the default and a target of 0, as do views not
    // listed.
    switch (m_pQivXCar ? m_pQivXCar->GetPOV() : -1) {
    case POV_HOOD:
        target = 4000;
        break;
    case POV_OUTSIDE_CLOSE:
    case POV_OUTSIDE_FAR:
    case POV_OUTSIDE_DRIFT:
    case POV_OUTSIDE_TUNING:
        target = 32767;
        break;
    default:
        break;
    }
    // Eases from the value already in the input, so a change of view is not tied to a separate
    // member.
    SetDMIX_Input(6, smooth(GetDMIX_InputValue(6), target, 16383));
    SetDMIX_Input(8, 0);
    SetDMIX_Input(7, 0);
}

SFXCTL_AIPhysics::SFXCTL_AIPhysics() {
    // The base class starts in neutral, but the invented gearbox has no neutral phase and begins
    // in first.
    m_CurGear = m_LastGear = FIRST_GEAR;
}

// Asks for a drivetrain controller in slot 0 and for nothing in other slots; AttachController
// accepts just that type.
int SFXCTL_AIPhysics::GetController(int i) {
    return i == 0 ? SFXCTL_DRIVETRAIN : -1;
}

void SFXCTL_AIPhysics::AttachController(SFXCTL *ctl) {
    // The type index is checked first because static_cast does not verify the object's real class.
    if (ctl && ctl->GetTypeInfo()->Index() == SFXCTL_DRIVETRAIN)
        m_pShiftCtl = static_cast<SFXCTL_Drivetrain *>(ctl);
}

void SFXCTL_AIPhysics::InitSFX() {
    SFXCTL_Physics::InitSFX();
    AIStateManager.Initialize(this);
}

// Calls the SFXCTL base directly, skipping SFXCTL_Physics::UpdateParams, which would overwrite the
// invented rpm and throttle with the car's. The order matters: the driving state feeds
// acceleration, acceleration feeds rpm and torque, and rpm decides the gear. GenDeltaRPM runs
// before UpdateAccel, so it uses the acceleration flag and steadiness factor from the previous
// update.
void SFXCTL_AIPhysics::UpdateParams(float dt) {
    SFXCTL::UpdateParams(dt);
    const QivX_CarState *car = GetPhysCar();
    if (!car)
        return;
    AIStateManager.Update(dt);
    const SND_AI_STATE s = AIStateManager.GetCurState();
    IsCornering = s == SND_AI_STATE_CORNER_LEFT || s == SND_AI_STATE_CORNER_RIGHT;
    m_fDeltaDesiredSpeed.Record(car->mEngine.mThrottle * 100.0f);
    m_fDeltaDesiredSpeed.Recalculate();
    m_OldThrottle = m_fThrottle;
    m_fDeltaRPM = GenDeltaRPM();
    UpdateAccel();
    m_fThrottle = IsAccelerating ? 100.0f : 0.0f;
    UpdateRPM();
    UpdateTorque();
    // The second pass starts from the gear the first one chose, at the same rpm.
    for (int i = 0; i < 2; ++i) {
        m_LastGear = m_CurGear;
        UpdateGear();
    }
    if (UpdateCutScene(dt, true))
        return;
    Publish();
    // Hands the final audio rpm back for the car's visuals; the cast is needed because the car
    // state is held through a const pointer here.
    if (m_pQivXCar)
        const_cast<QivX_CarState *>(car)->SetVisualRPM(m_pQivXCar->GetFinalAudioRPM());
}

// Returns the rpm step for this frame. An entry of 12 while accelerating, without the steadiness
// factor, gives 12 * 3.02 * 33.33, about 1208 per second or 20 in a 1/60 second frame. Coasting
// multiplies it by 2.5.
float SFXCTL_AIPhysics::GenDeltaRPM() {
    const int gear = m_CurGear < REVERSE ? REVERSE : (m_CurGear > SEVENTH_GEAR ? SEVENTH_GEAR : m_CurGear);
    float rate = SND_AI_RPM_Lengths_FINE[gear] * 3.02f;
    if (!IsAccelerating)
        rate *= 2.5f;
    const float dt = SndBase::m_fDeltaTime;
    // Lower gears also scale with how steady the speed is and advance a slow sine of 15 either
    // way. Its angle takes about 1.5 seconds per turn and wraps by itself in 16 bits.
    if (gear < FOURTH_GEAR) {
        // A whole turn of the 16-bit angle is 65536.
        m_AngleDeltaRPM_LFO = static_cast<uint16_t>(m_AngleDeltaRPM_LFO + static_cast<int>(dt * 43689.996f));
        rate *= SteadyVelocityFactor;
        m_DeltaRPM_LFO_Offset =
            std::sin(static_cast<float>(m_AngleDeltaRPM_LFO) * (6.2831853f / 65536.0f)) * 15.0f;
    }
    return rate * 33.333336f * dt;
}

void SFXCTL_AIPhysics::UpdateAccel() {
    // An average of 0.09 gives 0.5, and 0.18 or more gives 1. The floor of 0.1 keeps the rpm
    // moving even at constant speed.
    SteadyVelocityFactor =
        Clamp(std::fabs(AIStateManager.AccelMonitor.AvgMonitor.GetValue()) * 5.5555553f, 0.1f, 1.0f);
    const QivX_CarState *car = GetPhysCar();
    // Until the clutch position reaches 1.0 the earlier flag stands, so it cannot flip during a
    // partial clutch.
    if (!car || car->mDriveline.mClutchPos < 1.0f)
        return;
    IsAccelerating = car->mEngine.mNOSFlag ? true : AIStateManager.GetCurState() == SND_AI_STATE_ACCEL;
}

// Targets are tied to the 9300 rpm upshift point in UpdateGear. Accelerating normally aims at
// 10000 and so crosses it; below 5 mph with weak acceleration the target is 9000, which holds off
// the upshift. Coasting aims at 4000, or settles to 1000 below 3 mph with a fixed step instead of
// the gear's own.
void SFXCTL_AIPhysics::UpdateRPM() {
    const float speed = m_pQivXCar ? m_pQivXCar->GetVelocityMagnitudeMPH() : 0.0f;
    float target;
    if (!IsAccelerating) {
        if (speed < 3.0f) {
            PhysicsRPM = smooth(PhysicsRPM, 1000.0f, 50.0f);
            return;
        }
        target = 4000.0f;
    } else {
        target =
            AIStateManager.AccelMonitor.AvgMonitor.GetValue() < 1.0f && speed < 5.0f ? 9000.0f : 10000.0f;
    }
    PhysicsRPM = smooth(PhysicsRPM, target, m_fDeltaRPM);
}

void SFXCTL_AIPhysics::UpdateTorque() {
    PhysicsTRQ = smooth(PhysicsTRQ, IsAccelerating ? 100.0f : 0.0f, 50.0f);
}

int SFXCTL_AIPhysics::SuggestGear() const {
    const QivX_CarState *car = GetPhysCar();
    if (!car)
        return FIRST_GEAR;
    // A car without a top speed stays in first.
    const float top = car->mComputedTopSpeed;
    // Maps the share of top speed to a gear number: half of top speed gives 0.5 * 1.22 * 8 = 4.88,
    // cut to 4. Full speed gives 9, which the limit below brings down to the car's top gear.
    const int g = top > 0.0f ? static_cast<int>(bLength(&car->mVel0) / top * 1.22f * 8.0f) : FIRST_GEAR;
    const int hi = car->mTopGear < FIRST_GEAR ? FIRST_GEAR : car->mTopGear;
    return g < FIRST_GEAR ? FIRST_GEAR : (g > hi ? hi : g);
}

void SFXCTL_AIPhysics::UpdateGear() {
    const QivX_CarState *car = GetPhysCar();
    if (!car)
        return;
    if (car->mDriveline.mGear == REVERSE) {
        m_CurGear = FIRST_GEAR;
        return;
    }
    const int s = SuggestGear();
    // A gap of more than one gear is closed at once, with both gears set alike, so the step logic
    // below starts near the gear that fits the speed.
    if (m_CurGear - s > 1 || s - m_CurGear > 1)
        m_CurGear = m_LastGear = s;
    // The tables end at seventh gear.
    const int gear = m_CurGear > SEVENTH_GEAR ? SEVENTH_GEAR : (m_CurGear < REVERSE ? REVERSE : m_CurGear);
    if (PhysicsRPM > 9300.0f) {
        const int g = SuggestGear();
        // An upshift lands between second and sixth even if the speed suggests less or more. The
        // last gear is then recorded as one below, whatever gear came before.
        m_CurGear = g < SECOND_GEAR ? SECOND_GEAR : (g > SIXTH_GEAR ? SIXTH_GEAR : g);
        TargetRPMOffset = QivXSound::Random(700.0f);
        m_LastGear = m_CurGear - 1;
        UpShiftSameGearCount = 0;
    } else if (PhysicsRPM < SND_AI_DOWNSHIFT_RPMS[gear] && m_CurGear > FIRST_GEAR) {
        m_CurGear = SuggestGear();
        // Must run before m_LastGear is overwritten below, as it counts downshifts in a row that
        // ended in the same gear as before.
        DownShiftSameGearCount = m_CurGear == m_LastGear ? DownShiftSameGearCount + 1 : 0;
        // Above 10 mph first gear is refused and second is used.
        if (m_CurGear == FIRST_GEAR && (m_pQivXCar ? m_pQivXCar->GetVelocityMagnitudeMPH() : 0.0f) > 10.0f)
            m_CurGear = SECOND_GEAR;
        m_LastGear = m_CurGear + 1;
    }
}
