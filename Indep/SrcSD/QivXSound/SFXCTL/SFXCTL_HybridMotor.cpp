/*
 * Splits a car's engine sound between one DARU level and two Slivra levels, frame by frame.
 * UpdateParams records the rpm change, rescales the rpm and has FrameMix blend an accelerating and
 * a decelerating mix by throttle; UpdateVolumes then turns that mix into smoothed volumes. It all
 * rests on the rpm, throttle and distance filter left in the engine controller, so nothing is
 * updated until one is attached. UpdateMixerOutputs reads the same averaged rpm change to report
 * steady cruising and rpm movement to the mixer.
 */
#include "QivXSound/SFXCTL/SFXCTL_HybridMotor.hpp"

#include "Generated/AttribSys/engineaudio.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixShape.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Drivetrain.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Engine.hpp"
#include "QivXSound/SFXCTL/smooth.hpp"
#include "QivXSound/SndUtilities.hpp"
#include "QivXSound/States/QivXCar.hpp"

#include <cmath>
#include <new>

// These two divide 983010 in UpdateMixerOutputs, so a larger value means a slower move: 1000 gives
// a rate of 983 up, 5000 gives 196 down.
float Smoother_Up_Steady_State = 1000.0f;
float Smoother_Down_Steady_State = 5000.0f;
int Smoother_DeltaRPM = 3000;
// This goes to Random and the draw is added to the minimum below, so it sizes the random part and
// not the total.
int MAX_NUM_FRAME_BETWEEN_COMPRESS = 150;
int MIN_NUM_FRAME_BETWEEN_COMPRESS = 60;

SndBase *SndTypes::CreateSFXCTL_HybridMotor(unsigned allocator) {
    return new ("SFXCTL_HybridMotor", allocator == HIGH_ALLOCATOR)::SFXCTL_HybridMotor();
}

namespace {

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float Lerp(float s, float l, float p) {
    return s + p * (l - s);
}

// How far a change is toward a threshold; a threshold of 0 keeps the last share.
float Share(float a, float threshold, float last) {
    // Reduces to a / threshold, clamped: a change of 10 against a threshold of 40 gives 0.25.
    return threshold != 0.0f ? Clamp01(1.0f - (threshold - a) / threshold) : last;
}

} // namespace

// The graph is given the point array before it holds any curve; InitSFX fills in the points once
// the attributes can be read.
SFXCTL_HybridMotor::SFXCTL_HybridMotor() {
    DecelCrossfadeMix = Graph(mCrossfadePoints, 5);
    m_AvgDeltaRPM.Flush(0.0f);
}

int SFXCTL_HybridMotor::GetController(int i) {
    switch (i) {
    case 0:
        return SFXCTL_ENGINE;
    case 1:
        return SFXCTL_DRIVETRAIN;
    default:
        return -1;
    }
}

void SFXCTL_HybridMotor::AttachController(SFXCTL *ctl) {
    if (!ctl)
        return;
    const int i = ctl->GetTypeInfo()->Index();
    if (i == SFXCTL_ENGINE)
        m_pEngineCtl = static_cast<SFXCTL_Engine *>(ctl);
    else if (i == SFXCTL_DRIVETRAIN)
        m_pShiftingCtl = static_cast<SFXCTL_Drivetrain *>(ctl);
}

// Null without a car state, so the public updates return early on it. The private mix methods
// dereference it unchecked and must only be reached through UpdateParams.
const Attrib::Gen::engineaudio *SFXCTL_HybridMotor::GetAttributes() const {
    return m_pQivXCar ? m_pQivXCar->GetEngineAttributes() : nullptr;
}

void SFXCTL_HybridMotor::InitSFX() {
    SFXCTL::InitSFX();
    m_EngVolDARU = m_EngVolAccelSlivra = m_EngVolDecelSlivra = 0;
    const Attrib::Gen::engineaudio *a = GetAttributes();
    if (!a)
        return;
    const float lo = static_cast<float>(a->SLIVRA_Decel_MinRPM());
    const float hi = static_cast<float>(a->SLIVRA_Decel_MaxRPM());
    const float range = hi - lo;
    // A trapezoid over rpm, 0 outside lo to hi and 1 in the middle. With lo 2000, hi 8000 and
    // fades of 0.25 and 0.1, it rises from 2000 to 3500 and falls from 7400 to 8000. The points
    // stay in rising order only while the two fades add up to 1 or less.
    mCrossfadePoints[0] = bVector2(0.0f, 0.0f);
    mCrossfadePoints[1] = bVector2(lo, 0.0f);
    mCrossfadePoints[2] = bVector2(lo + range * a->SLIVRA_DECEL_FADE_OUT(), 1.0f);
    mCrossfadePoints[3] = bVector2(hi - range * a->SLIVRA_DECEL_FADE_IN(), 1.0f);
    mCrossfadePoints[4] = bVector2(hi, 0.0f);
}

// Must run once per frame: a second call would find PrevRPM already replaced and record a change
// of 0. The change is per frame, not per second.
void SFXCTL_HybridMotor::UpdateDeltaRPM() {
    mPrevPhyDeltaRPM = m_CurPhyDeltaRPMVal;
    const float rpm = m_pEngineCtl->mOldDARU_RPM;
    const float d = rpm - PrevRPM;
    PrevRPM = rpm;
    m_CurPhyDeltaRPMVal = d;
    m_AvgDeltaRPM.Record(d);
    m_AvgDeltaRPM.Recalculate();
}

void SFXCTL_HybridMotor::UpdateParams(float dt) {
    const Attrib::Gen::engineaudio *a = GetAttributes();
    if (!a || !m_pEngineCtl)
        return;
    SFXCTL::UpdateParams(dt);
    UpdateDeltaRPM();
    const float rpm = m_pEngineCtl->mOldDARU_RPM;
    const float r = rpm < 1000.0f ? 1000.0f : (rpm > 10000.0f ? 10000.0f : rpm);
    // Maps 1000..10000 onto the attributes' rpm range. With a range of 800 to 8000, 5500 becomes
    // 4500 * 7200 / 9000 + 800 = 4400. The dual mix looks up its crossfade with this value, so it
    // is set before the mix.
    m_SlivraScaledRPM = (r - 1000.0f) * (a->MaxRPM() - a->MinRPM()) * (1.0f / 9000.0f) + a->MinRPM();
    if (m_pQivXCar && m_pQivXCar->m_EngineType == eSLIVRA_ENG_SINGLE)
        UpdateSingleMixEng(dt);
    else
        UpdateDualMixEng(dt);
}

// Builds A for accelerating and B for decelerating, each set between its small-change and
// large-change levels by the rpm change, then blends them by t. Both shares are refreshed whatever
// the throttle, since a threshold of 0 falls back on the stored one.
EngineMix SFXCTL_HybridMotor::FrameMix(const Attrib::Gen::engineaudio &a, int32_t accelCutoff, bool dual,
                                       float &t) {
    Slope throttle(0.0f, 1.0f, 0.0f, 0.5f);
    t = throttle.GetValue(m_pEngineCtl->mThrottle);
    // The offset centres the measure on a drop of 10 rpm a frame: averages of 20 and -40 both
    // count as 30.
    const float d = std::fabs(m_AvgDeltaRPM.GetValue() + 10.0f);
    PercentOfAccelThreshold = Share(d, a.AccelDeltaRPMThreshold(), PercentOfAccelThreshold);
    PercentOfDecelThreshold = Share(d, a.DecelDeltaRPMThreshold(), PercentOfDecelThreshold);
    const float pa = PercentOfAccelThreshold, pd = PercentOfDecelThreshold;
    EngineMix A;
    A.Daru = Lerp(a.DARUMix_S_RPM(), a.DARUMix_L_RPM(), pa);
    A.AccelSlivra = Lerp(a.SLIVRAMix_S_RPM(), a.SLIVRAMix_L_RPM(), pa);
    A.DecelSlivra = 0.0f;
    A.Cutoff = accelCutoff;
    EngineMix B;
    B.Daru = Lerp(a.DECEL_DARUMix_S_RPM(), a.DECEL_DARUMix_L_RPM(), pd);
    B.AccelSlivra = Lerp(a.Slivra_ACL_Neg_S_RPM(), a.Slivra_ACL_Neg_L_RPM(), pd);
    B.DecelSlivra = 0.0f;
    const int32_t limit = a.SLIVRA_LowPassCutoff();
    B.Cutoff = limit < m_pEngineCtl->m_DistanceFltr ? limit : m_pEngineCtl->m_DistanceFltr;
    // Outside the crossfade's rpm range g is 0, so the decelerating mix is Daru at full level and
    // both sweeps silent. With g 0.5, a Daru level of 0.4 becomes 0.5 + 0.2 = 0.7.
    if (dual) {
        B.DecelSlivra = Lerp(a.DECEL_SLIVRAMix_S_RPM(), a.DECEL_SLIVRAMix_L_RPM(), pd);
        const float g = DecelCrossfadeMix.GetValue(m_SlivraScaledRPM);
        B.Daru = (1.0f - g) + g * B.Daru;
        B.DecelSlivra *= g;
        B.AccelSlivra *= g;
    }
    EngineMix m;
    // t 0 gives B and 1 gives A; with B 0.8, A 0.4 and t 0.25 the result is 0.7.
    m.Daru = B.Daru + (A.Daru - B.Daru) * t;
    m.AccelSlivra = B.AccelSlivra + (A.AccelSlivra - B.AccelSlivra) * t;
    m.DecelSlivra = B.DecelSlivra + (A.DecelSlivra - B.DecelSlivra) * t;
    m.Cutoff =
        static_cast<int32_t>(static_cast<float>(B.Cutoff) + static_cast<float>(A.Cutoff - B.Cutoff) * t);
    return m;
}

void SFXCTL_HybridMotor::UpdateSingleMixEng(float) {
    const Attrib::Gen::engineaudio &a = *GetAttributes();
    float t = 0.0f;
    m_EngineMix = FrameMix(a, m_pEngineCtl->m_DistanceFltr, false, t);
    // The factor stretches a cutoff of 25000 to 32767, the Q15 full scale the curve is indexed by.
    m_SlivraLPFVal =
        25000.0f - static_cast<float>(JyxMixShape::GetCurveOutput(
                       SHAPE_UP_ONE_MIN_EQPWR_SQ,
                       static_cast<int>(static_cast<float>(m_EngineMix.Cutoff) * 1.31068f), true));
    UpdateVolumes(a, false, t);
}

void SFXCTL_HybridMotor::UpdateDualMixEng(float) {
    const Attrib::Gen::engineaudio &a = *GetAttributes();
    float t = 0.0f;
    // 25000 leaves the accelerating side open here; the distance filter is applied after
    // smoothing, by taking the lower of the two.
    const EngineMix m = FrameMix(a, 25000, true, t);
    m_bAEMSLPF = false;
    // Tests the seven bits above the low four, so 0x30 to 0x3F match. For other ids the three
    // levels hold their values while the cutoff still moves.
    if (((objectID >> 4) & 0x7F) == 3) {
        m_EngineMix.Daru = smooth(m_EngineMix.Daru, m.Daru, 0.2f);
        m_EngineMix.AccelSlivra = smooth(m_EngineMix.AccelSlivra, m.AccelSlivra, 0.2f);
        m_EngineMix.DecelSlivra = smooth(m_EngineMix.DecelSlivra, m.DecelSlivra, 0.2f);
    }
    m_EngineMix.Cutoff = smooth(m_EngineMix.Cutoff, m.Cutoff, 6000);
    const int32_t f = m_pEngineCtl->m_DistanceFltr;
    m_SlivraLPFVal = static_cast<float>(m_EngineMix.Cutoff < f ? m_EngineMix.Cutoff : f);
    UpdateVolumes(a, true, t);
}

// Reads m_EngineMix, so the mix has to be stored first. Only the dual engine blends its Daru
// volume from the decelerating to the accelerating one by t.
void SFXCTL_HybridMotor::UpdateVolumes(const Attrib::Gen::engineaudio &a, bool dual, float t) {
    const float daruVol = static_cast<float>(a.DARUVol());
    const float daru =
        dual ? static_cast<float>(static_cast<int>(Lerp(static_cast<float>(a.DECEL_DARUVol()), daruVol, t)))
             : daruVol;
    const int32_t toDaru = static_cast<int32_t>(m_EngineMix.Daru * daru);
    const int32_t toAccel =
        static_cast<int32_t>(m_EngineMix.AccelSlivra * static_cast<float>(a.SLIVRAAccelVol()));
    const int32_t toDecel =
        static_cast<int32_t>(m_EngineMix.DecelSlivra * static_cast<float>(a.SlivraDecelVol()));
    m_EngVolDARU = smooth(m_EngVolDARU, toDaru, 7000);
    m_EngVolAccelSlivra = smooth(m_EngVolAccelSlivra, toAccel, 7000);
    m_EngVolDecelSlivra = smooth(m_EngVolDecelSlivra, toDecel, 7000);
    // Taken straight from the attributes, with neither mix nor smoothing.
    m_EngVolRedLine = static_cast<int32_t>(a.DARUVol());
}

void SFXCTL_HybridMotor::UpdateMixerOutputs() {
    const Attrib::Gen::engineaudio *a = GetAttributes();
    const QivX_CarState *car = GetPhysCar();
    if (!a || !car)
        return;
    const float speed = car->GetVelocityMagnitudeMPH();
    bool steady = false;
    // tSteadyDuration holds the time of the last unsteady frame, not a length. Cruising counts
    // once speed has stayed above 30 mph and the average change under 30 rpm for more than 3
    // seconds.
    if (speed > 30.0f && std::fabs(m_AvgDeltaRPM.GetValue()) < 30.0f)
        steady = tSteadyDuration + 3.0f < SndBase::m_fRunningTime;
    else
        tSteadyDuration = SndBase::m_fRunningTime;
    if (steady) {
        // Counts down only while steady and draws a new wait in the same frame it reaches 0. An
        // interrupted cruise keeps its remaining count.
        if (SteadyFrameCnt > 0)
            --SteadyFrameCnt;
        if (SteadyFrameCnt == 0)
            SteadyFrameCnt = static_cast<uint16_t>(MIN_NUM_FRAME_BETWEEN_COMPRESS +
                                                   QivXSound::Random(MAX_NUM_FRAME_BETWEEN_COMPRESS));
    }
    // A smoother of 0 has no rate: the input stays where it is.
    if (Smoother_Up_Steady_State != 0.0f && Smoother_Down_Steady_State != 0.0f) {
        const int up = static_cast<int>(983010.0f / Smoother_Up_Steady_State);
        const int down = static_cast<int>(983010.0f / Smoother_Down_Steady_State);
        SetDMIX_Input(
            eCTLOUT_HYBRID_HIGH_VEL_STEADY,
            smooth(GetDMIX_InputValue(eCTLOUT_HYBRID_HIGH_VEL_STEADY), steady ? 32767 : 0, up, down));
    }
    const float threshold = a->AccelDeltaRPMThreshold();
    // With the clutch not fully at 1, no wheel on the ground or no threshold, the input keeps its
    // last value, so free revving does not drive it.
    if (car->mDriveline.mClutchPos >= 1.0f && car->GetWheelsOnGround() > 0 && threshold != 0.0f) {
        // Uses the newest change, not the average, and ignores its sign: -10 against a threshold
        // of 40 gives 0.25, a target of 8191.
        const float p = Clamp01(std::fabs(m_AvgDeltaRPM.GetLastRecordedValue()) / threshold);
        SetDMIX_Input(eCTLOUT_HYBRID_DELTA_RPM, smooth(GetDMIX_InputValue(eCTLOUT_HYBRID_DELTA_RPM),
                                                       static_cast<int>(p * 32767.0f), Smoother_DeltaRPM));
    }
}
