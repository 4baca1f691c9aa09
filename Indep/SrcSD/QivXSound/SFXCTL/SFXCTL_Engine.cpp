/*
 * Runs one pass a frame over the car's simulated engine: UpdateParams calls UpdateRPM, then places
 * the emitter, works out the distance filter and writes the mixer inputs. The order matters,
 * because the full-throttle timer and WriteInputs read the ratios and throttle that UpdateRPM has
 * just stored. Inside UpdateRPM the raw rpm, load and throttle pass by reference through the shift
 * pattern and then through either the bog or the throttle wobble, and only the reshaped values are
 * kept. The drivetrain controller supplies the shift flags, timers and pattern, and without it
 * those stages are skipped or fall back to an empty pattern.
 */
#include "QivXSound/SFXCTL/SFXCTL_Engine.hpp"

#include "Animation/NIS.hpp"
#include "Generated/AttribSys/caraudio.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/shiftpattern.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bMath.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixShape.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SFXCTL/SFXCTL_3DObjPos.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Drivetrain.hpp"
#include "QivXSound/SndCamera.hpp"
#include "QivXSound/States/QivXCar.hpp"

#include <cmath>
#include <new>

float DAMAGE_RATIO_OVERRIDE = 0.0f;

SndBase *SndTypes::CreateSFXCTL_Engine(unsigned allocator) {
    return new ("SFXCTL_Engine", allocator == HIGH_ALLOCATOR)::SFXCTL_Engine();
}

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr uint32_t kTrackingShift = tracking_upshift | tracking_downshift;

float SecondsSince(const Timer &t) {
    return (WorldTimer - t).GetSeconds();
}

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}

// Saturates at both ends, so callers choose a scale that puts 32767 at the point where an input is
// full and let the rest clip. With 1092.2334 per mph, 30 mph gives 32767 and 40 mph gives 32767 as
// well.
int Q15(float v) {
    const int i = bFloatToInt(v);
    return i < 0 ? 0 : (i > 32767 ? 32767 : i);
}

bool NISPlaying() {
    return INIS::mInstance && INIS::mInstance->IsPlaying();
}

// A controller without a state counts as not AI, so it takes the player branches.
bool IsAIState(const SndBase &ctl) {
    const CSTATE_Base *s = ctl.GetStateBase();
    return s && (s->m_eStateType == eMM_AIRACECAR || s->m_eStateType == eMM_COPCAR);
}

// Stands in when the drivetrain has no pattern, so the shaping methods can read from one reference
// without testing for null.
const Attrib::Gen::shiftpattern kNoPattern(static_cast<const Attrib::Collection *>(nullptr), 0);

} // namespace

// The three slots match the types AttachController accepts; a new controller needs a case in both.
// -1 means the slot is empty.
int SFXCTL_Engine::GetController(int i) {
    switch (i) {
    case 0:
        return SFXCTL_3DCARPOS;
    case 1:
        return SFXCTL_3DREAR;
    case 2:
        return SFXCTL_DRIVETRAIN;
    default:
        return -1;
    }
}

// Sorts by type index, which is what makes each downcast valid. A null or unlisted controller
// leaves the members as they were, so every user of the three pointers tests them or relies on a
// flag set through them.
void SFXCTL_Engine::AttachController(SFXCTL *ctl) {
    if (!ctl)
        return;
    switch (ctl->GetTypeInfo()->Index()) {
    case SFXCTL_3DCARPOS:
        m_p3DCarPosCtl = static_cast<SFXCTL_3DCarPos *>(ctl);
        break;
    case SFXCTL_3DREAR:
        m_p3DRearPosCtl = static_cast<SFXCTL_3DRearPos *>(ctl);
        break;
    case SFXCTL_DRIVETRAIN:
        mDrivetrain = static_cast<SFXCTL_Drivetrain *>(ctl);
        break;
    default:
        break;
    }
}

// Controllers have to be attached before this runs, since a missing one is skipped and not wired
// up later here. The position controller gets the address of vCarPos, the member UpdateParams
// rewrites each frame.
void SFXCTL_Engine::InitSFX() {
    SFXCTL::InitSFX();
    QivX_CarState *car = GetPhysCar();
    if (car && m_p3DCarPosCtl) {
        m_p3DCarPosCtl->AssignPositionVector(&vCarPos);
        m_p3DCarPosCtl->AssignVelocityVector(&car->mVel0);
        m_p3DCarPosCtl->AssignDirectionVector(car->GetForwardVector());
    }
    // Starts the idle count now, so a new car has to sit still for the full five seconds first.
    mLastNonIdleTime = WorldTimer;
    if (car && IsAIState(*this)) {
        if (m_p3DCarPosCtl)
            m_p3DCarPosCtl->AssignVelocityVector(&car->mVel0);
        if (m_p3DRearPosCtl)
            m_p3DRearPosCtl->AssignVelocityVector(&car->mVel0);
    }
}

// Current gear's ratio over first gear's ratio less 1. With 3.0 in first and 1.5 in the current
// gear it is 1.5 / 2.0 = 0.75, while first gear itself gives 1.5, which is why users clamp it to
// 1. Failure is NAN, which must be tested with std::isnan because it compares unequal even to
// itself.
float SFXCTL_Engine::GearRatio() const {
    const QivX_CarState &car = *GetPhysCar();
    const Attrib::Gen::pvehicle pvehicle(car.mAttributes ? car.mAttributes->GetConstCollection() : nullptr,
                                         0);
    const Attrib::Gen::vehicle vehicle(pvehicle.vehicle(0), 0);
    const float first = vehicle.GEAR_RATIO(FIRST_GEAR) - 1.0f;
    const int gear = car.mDriveline.mGear;
    // A first gear of 1 has no ratio: the caller skips what needs it.
    if (first == 0.0f || gear < 0)
        return NAN;
    return vehicle.GEAR_RATIO(static_cast<unsigned>(gear)) / first;
}

void SFXCTL_Engine::UpdateParams(float dt) {
    SFXCTL::UpdateParams(dt);
    const QivX_CarState *car = GetPhysCar();
    if (!car) {
        for (int i : {8, 0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12})
            SetDMIX_Input(i, 0);
        return;
    }
    mClutchPos = car->mDriveline.mClutchPos;
    UpdateRPM();
    // The timer restarts on the frame the throttle passes 0.95, so the held time counts up from 0.
    // On release mTimeFullThrottle keeps the length of the last hold until the next one begins.
    if (mThrottle > 0.95f) {
        if (!IsSet(full_throttle)) {
            Set(full_throttle, true);
            mFullThrottleTimer = WorldTimer;
        }
        mTimeFullThrottle = SecondsSince(mFullThrottleTimer);
    } else {
        Set(full_throttle, false);
        mFullThrottleTimer = WorldTimer;
    }
    mDamageRatio = DAMAGE_RATIO_OVERRIDE > 0.0f ? DAMAGE_RATIO_OVERRIDE : car->mDamageLevel;
    float offset;
    // Distance ahead of the car's position at which the engine is heard: 4 for AI cars, 0.2 while
    // a cutscene plays, 2 for point-of-view types 0 and 1, and 0.2 for other views.
    if (IsAIState(*this))
        offset = NISPlaying() ? 0.2f : 4.0f;
    else
        offset = m_pQivXCar && (m_pQivXCar->m_PovType == 0 || m_pQivXCar->m_PovType == 1) ? 2.0f : 0.2f;
    const bVector3 &pos = *car->GetPosition();
    const bVector3 &axis = *car->GetForwardVector();
    const float length = bLength(&axis);
    // Normalising keeps the offset a true distance whatever the axis length. A zero axis gives
    // scale 0, which leaves the emitter at the car's position instead of dividing by zero.
    const float scale = length > 0.0f ? 1.0f / length : 0.0f;
    const bVector3 forward(axis.x * scale, axis.y * scale, axis.z * scale);
    vCarPos = bVector3(pos.x + forward.x * offset, pos.y + forward.y * offset, pos.z + forward.z * offset);
    UpdateFilterFX();
    WriteInputs(car->GetVelocityMagnitudeMPH());
}

void SFXCTL_Engine::WriteInputs(float speed) {
    const QivX_CarState &car = *GetPhysCar();
    // Starts at 0.3 throttle and is full at 1.0, as 0.7 * 46810 = 32767.
    SetDMIX_Input(eCTLOUT_ISACCEL, Q15((mThrottle - 0.3f) * 46810.0f));
    SetDMIX_Input(eCTLOUT_THROTTLE_ACTIVE, car.mEngine.mThrottle > 0.3f ? 32767 : 0);
    SetDMIX_Input(eCTLOUT_VEL_2MPH, Q15(speed * 16383.5f));
    const Attrib::Gen::caraudio *audio = m_pQivXCar ? m_pQivXCar->GetCarAudioAttributes() : nullptr;
    SetDMIX_Input(eCTLOUT_ENGINE_VOLUME_SCL, audio ? Q15(static_cast<float>(audio->Master_Vol())) : 0);
    SetDMIX_Input(eCTLOUT_VEL_30MPH, Q15(speed * 1092.2334f));
    SetDMIX_Input(eCTLOUT_VEL_60MPH, Q15(speed * 546.1167f));
    SetDMIX_Input(eCTLOUT_VEL_100MPH, Q15(speed * 327.67f));
    SetDMIX_Input(eCTLOUT_VEL_140MPH, Q15(speed * 234.05f));
    SetDMIX_Input(eCTLOUT_VEL_200MPH, Q15(speed * 163.835f));
    SetDMIX_Input(eCTLOUT_RPM, Q15(mRPMRatio[1] * 32767.0f));
    // During a shift the input holds its last value, so the rpm swing drawn by the shift pattern
    // does not reach the mixer as acceleration. Otherwise a smoothed rise of 0.02 a frame is
    // already full, and falling rpm clips to 0.
    if (!mDrivetrain || !mDrivetrain->IsSet(kTrackingShift))
        SetDMIX_Input(eCTLOUT_DELTARPM, Q15(mdtRPMRatio[1] * 1638350.0f));
    // A car without a top speed has no share of it.
    const float top = car.mComputedTopSpeed;
    // Ramps over the last twentieth of top speed: with a top of 200 mph, 190 gives 0, 195 about
    // half and 200 gives 32767.
    SetDMIX_Input(eCTLOUT_TOP5PERCENT_SPEED, top > 0.0f ? Q15((speed / top - 0.95f) * 655340.0f) : 0);
    const bool inCar = m_pQivXCar && (m_pQivXCar->m_PovType == 0 || m_pQivXCar->m_PovType == 1);
    SetDMIX_Input(eCTLOUT_HOOD_OR_BUMPERCAM_ACTIVE, inCar ? 32767 : 0);
    // Any one of these signs of activity restarts the idle count, and a playing cutscene counts as
    // activity even for a parked car.
    if (speed > 2.0f || mRPMRatio[1] > 0.05f || mThrottle > 0.01f || NISPlaying())
        mLastNonIdleTime = WorldTimer;
    const bool idle = SecondsSince(mLastNonIdleTime) > 5.0f && car.mContext == Sound::CONTEXT_PLAYER;
    SetDMIX_Input(eCTLOUT_ENGINE_PLAYER_IDLE_TRIGGER, idle ? 32767 : 0);
    const bVector3 &cam = SndCamera::m_v3WorldCamVel[0];
    const bVector3 rel(car.mVel0.x - cam.x, car.mVel0.y - cam.y, car.mVel0.z - cam.z);
    // 2.23699 turns metres per second into mph; 50 mph relative to the camera is full scale.
    SetDMIX_Input(eCTLOUT_SPEED_RELATIVE_TO_CAMERA,
                  Q15(Clamp(bLength(&rel) * 2.23699f, 0.0f, 50.0f) * 655.34f));
}

// Works on local copies and stores them at the end, so the history in mRPMRatio holds reshaped
// ratios, not the simulation's. The shift pattern comes first, so the bog test below sees its
// result.
void SFXCTL_Engine::UpdateRPM() {
    const QivX_CarState &car = *GetPhysCar();
    float rpm = car.mEngine.mRPMPct, load = car.mEngineLoad, tpos = car.mEngine.mThrottle;
    const int gear = car.mDriveline.mGear;
    const float speed = car.GetVelocityMagnitudeMPH();
    if (mDrivetrain && mDrivetrain->IsSet(kTrackingShift))
        ProcessShiftPattern(rpm, load, tpos);
    // Lugging starts the bog: almost no rpm under heavy load, slow, in third gear or higher.
    // ProcessBog decides when it ends, using the pattern's own limits.
    if (!IsSet(bog_lfo) && rpm < 0.1f && load > 0.75f && speed < 10.0f && gear >= THIRD_GEAR) {
        Set(bog_lfo, true);
        mLFOTimer = WorldTimer;
    }
    // Bog and throttle wobble share mLFOTimer and mLFOVolOffset, so only one runs in a frame. A
    // wobble requested during a bog stays flagged on the drivetrain until the bog is over.
    if (IsSet(bog_lfo)) {
        ProcessBog(rpm, load);
    } else {
        if (mDrivetrain && mDrivetrain->IsSet(trigger_tpos_lfo)) {
            // Clearing the drivetrain's flag consumes the request; left set, it would restart the
            // wobble every frame.
            mDrivetrain->mFlags &= ~static_cast<uint32_t>(trigger_tpos_lfo);
            Set(delta_tpos_lfo, true);
            mPostShiftRPMRatio = car.mEngine.mRPMPct;
            mPostShiftTPos = car.mEngine.mThrottle;
            mLFOTimer = WorldTimer;
        }
        if (IsSet(delta_tpos_lfo))
            ProcessTPosLFO(rpm);
    }
    // The old values must be read before the shift of history below. With ratios 0.40, 0.50 and
    // now 0.56, the raw entry becomes 0.10 and the smoothed one (0.06 + 0.10) / 2 = 0.08.
    const float old = mRPMRatio[1];
    const float d = mRPMRatio[1] - mRPMRatio[0];
    mRPMRatio[0] = old;
    mRPMRatio[1] = rpm;
    mdtRPMRatio[0] = d;
    mdtRPMRatio[1] = ((rpm - old) + d) * 0.5f;
    // Maps ratio 0 to 1000 and 1 to 10000, the scale the hybrid-motor controller reads and clamps
    // to.
    mOldDARU_RPM = rpm * 9000.0f + 1000.0f;
    mdtThrottle = tpos - mThrottle;
    mThrottle = tpos;
    mLoad = load;
    mPhysicalRPM = car.mMinRPM + rpm * (car.mMaxRPM - car.mMinRPM);
}

// The caller has checked that mDrivetrain exists and is tracking a shift. Neutral, reverse or a
// missing gear ratio leaves all three values untouched.
void SFXCTL_Engine::ProcessShiftPattern(float &rpm, float &load, float &tpos) {
    const QivX_CarState &car = *GetPhysCar();
    if (car.mDriveline.mGear < FIRST_GEAR)
        return;
    const float ratio = GearRatio();
    if (std::isnan(ratio))
        return;
    const SFXCTL_Drivetrain &d = *mDrivetrain;
    const Attrib::Gen::shiftpattern &p = d.mAttrib ? *d.mAttrib : kNoPattern;
    const float progress = d.mShiftProgressRatio;
    const float t = SecondsSince(d.mShiftTimer);
    const bool up = d.IsSet(tracking_upshift);
    const Curve &c0 = up ? p.ShiftPattern(0) : p.DownShiftPattern(0);
    const Curve &c1 = up ? p.ShiftPattern(1) : p.DownShiftPattern(1);
    const Curve &c2 = up ? p.ShiftPattern(2) : p.DownShiftPattern(2);
    const float blendIn = p.BlendTime(up ? 0 : 2), blendOut = p.BlendTime(up ? 1 : 3);
    const float start = d.mShiftDuration - blendOut;
    // Strength of the effect. An upshift made with little throttle or low rpm is weakened; a
    // downshift always plays at full strength.
    const float k = up ? d.mPreShiftThrottlePos * d.mPreShiftRPMRatio * Clamp01(ratio) : 1.0f;
    float b = 1.0f;
    // Fades the curves in and out at the ends of the shift. With a duration of 0.5 s and a
    // blend-out of 0.1 s, the fade starts at 0.4 s and b is 0.5 at 0.45 s.
    if (t < blendIn)
        b = t / blendIn;
    else if (t > start && blendOut > 0.0f)
        b = 1.0f - (t - start) / blendOut;
    const float w = b * k;
    // The rpm curve is a multiplier weighted by k alone, without the time fade: k 0.5 and curve
    // 0.6 give rpm * 0.8. Load and throttle are instead crossfaded toward their curves by w.
    rpm = Clamp01(rpm * (k * Clamp(c0.GetValue(progress), 0.0f, 2.0f) + 1.0f - k));
    load = Clamp01(w * Clamp01(c2.GetValue(progress)) + (1.0f - w) * load);
    tpos = Clamp01(w * Clamp01(c1.GetValue(progress)) + (1.0f - w) * tpos);
}

void SFXCTL_Engine::ProcessBog(float &rpm, float load) {
    const Attrib::Gen::shiftpattern &p =
        mDrivetrain && mDrivetrain->mAttrib ? *mDrivetrain->mAttrib : kNoPattern;
    const float max = p.MaxBogRPMRatio();
    // Without a range the bog has no shape.
    if (rpm > max || load < p.MinLoadBog() || max == 0.0f) {
        mLFOVolOffset = 0.0f;
        Set(bog_lfo, false);
        return;
    }
    const EngineLFOParams &lfo = p.BogLFO();
    const float t = SecondsSince(mLFOTimer);
    // Frequency slides from the start value at rpm 0 to the end value at max, while fade falls
    // from 1 to 0 over the same range, so the bog dies away as the engine recovers.
    const float f = lfo.frequency_start + (rpm / max) * (lfo.frequency_end - lfo.frequency_start);
    const float s = bSin(f * t * kTwoPi);
    const float fade = (max - rpm) / max;
    const float thr = GetPhysCar()->mEngine.mThrottle;
    // Only the positive half of the wave lifts rpm, but the volume offset follows both halves.
    rpm = Clamp01(rpm + std::fmax(0.0f, lfo.RPM_amplitude * thr * s * fade));
    mLFOVolOffset = lfo.vol_amplitude * thr * s * fade;
    // Arms on the negative half and fires when the wave comes back to zero or above, giving one
    // knock per cycle.
    if (s < 0.0f) {
        Set(tracking_lfomax, true);
    } else if (IsSet(tracking_lfomax)) {
        Set(tracking_lfomax, false);
        Set(trigger_knock, true);
    }
}

void SFXCTL_Engine::ProcessTPosLFO(float &rpm) {
    const QivX_CarState &car = *GetPhysCar();
    const Attrib::Gen::shiftpattern &p =
        mDrivetrain && mDrivetrain->mAttrib ? *mDrivetrain->mAttrib : kNoPattern;
    const float ratio = GearRatio();
    const float m = p.MaxLFO_RPMRatio();
    const float post = mPostShiftRPMRatio;
    const EngineLFOParams &lfo = p.ThrottleLFO();
    const float t = SecondsSince(mLFOTimer);
    // A limit of 0 or 1, or no gear ratio, leaves the wobble without a shape.
    const bool shaped = !std::isnan(ratio) && m != 0.0f && m != 1.0f;
    // A tent that peaks at 1 where the post-shift rpm equals m and falls to 0 at ratios 0 and 1.
    // With m 0.6, both 0.3 and 0.8 give 0.5. It scales the wobble's life, starting frequency and
    // depth.
    const float a = shaped ? (post <= m ? post / m : (1.0f - post) / (1.0f - m)) : 0.0f;
    const float life = lfo.lifespan * a;
    // Easing off below the throttle held when the wobble began also ends it. Clearing the volume
    // offset matters, as nothing else would reset it. The life test keeps the divisions below from
    // a zero divisor.
    if (!shaped || t >= life || car.mEngine.mThrottle < mPostShiftTPos || life <= 0.0f) {
        mLFOVolOffset = 0.0f;
        Set(delta_tpos_lfo, false);
        return;
    }
    const float f0 = lfo.frequency_start + a * (lfo.frequency_end - lfo.frequency_start);
    // Glides from f0 to the end frequency over the wobble's life, while the next line fades the
    // wave linearly to nothing.
    const float f = f0 + (t / life) * (lfo.frequency_end - f0);
    const float s = bSin(f * t * kTwoPi) * (life - t) / life;
    // mDrivetrain needs no test here, because UpdateRPM raises delta_tpos_lfo only through an
    // attached drivetrain.
    const float g = mDrivetrain->mThrottlePosDelta * Clamp01(ratio) * a * car.mEngine.mThrottle;
    rpm = Clamp01(rpm + lfo.RPM_amplitude * g * s);
    mLFOVolOffset = lfo.vol_amplitude * g * s;
}

void SFXCTL_Engine::UpdateFilterFX() {
    int input = 0;
    if (m_p3DCarPosCtl && m_p3DCarPosCtl->m_pDMixIO)
        input = m_p3DCarPosCtl->GetDMIX_InputValue(IsAIState(*this) ? DIST_TO_PLAYER : DIST_TO_CAMERA);
    // An input of 650 or less gives 0 and 5050 or more gives 32766; 2850 lands halfway, at about
    // 16383. Without a position controller the input stays 0, the near end.
    const int x =
        bFloatToInt(Clamp((static_cast<float>(input) * 0.01f - 6.5f) / 44.0f, 0.0f, 1.0f) * 32766.0f);
    const int q =
        JyxMixShape::GetQ15FromHundredthsdB(JyxMixShape::GetCurveOutput(SHAPE_DWN_ONE_MIN_EQPWR_SQ, x, true));
    // Turns a Q15 level into a cutoff: 0 gives 725 and 32767 gives 24000.
    m_DistanceFltr = Q15(static_cast<float>(q) * 0.71031833f + 725.0f);
}
