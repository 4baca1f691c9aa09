/*
 * Two controllers that turn car state into sound flags and mixer inputs. The drivetrain one
 * watches gear, clutch, throttle and brake for edges, and follows a shift from clutch release to
 * engagement. The induction one reads load, revs and throttle from an attached engine controller
 * and runs a cycle of lag, spooling and blow-off. Both compare against values or timers kept from
 * earlier updates, so the order in which those are read and then overwritten matters.
 */
#include "QivXSound/SFXCTL/SFXCTL_Drivetrain.hpp"

#include "Generated/AttribSys/shiftpattern.hpp"
#include "Generated/AttribSys/turbosfx.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "QivXSound/Dynamic_Mixer/JyxMixShape.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "QivXSound/SFXCTL/SFXCTL_Engine.hpp"

#include <new>

SndBase *SndTypes::CreateSFXCTL_Drivetrain(unsigned allocator) {
    return new ("SFXCTL_Drivetrain", allocator == HIGH_ALLOCATOR)::SFXCTL_Drivetrain();
}

SndBase *SndTypes::CreateSFXCTL_Induction(unsigned allocator) {
    return new ("SFXCTL_Induction", allocator == HIGH_ALLOCATOR)::SFXCTL_Induction();
}

namespace {

// Full value for a mixer input that is used as a switch.
constexpr int kOn = 32767;

float SecondsSince(const Timer &t) {
    return (WorldTimer - t).GetSeconds();
}

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

// Without shift data mAttrib is left as it was, and the code that uses it falls back to zero when
// it is null.
void SFXCTL_Drivetrain::InitSFX() {
    SFXCTL::InitSFX();
    if (const QivX_CarState *car = GetPhysCar())
        if (car->mShiftInfo)
            mAttrib = car->mShiftInfo;
}

void SFXCTL_Drivetrain::UpdateParams(float dt) {
    SFXCTL::UpdateParams(dt);
    if (!GetPhysCar())
        return;
    UpdateSweeteners();
    TrackShifts();
}

// A shift starts on the first update that sees its clutch state and ends once the state has gone
// and the duration plus a post-shift tail has run out. With 0.3 s and a tail of 0.1 s, a clutch
// state that ends at 0.3 s still leaves the shift tracked until just past 0.4 s.
void SFXCTL_Drivetrain::TrackShifts() {
    const QivX_CarState &car = *GetPhysCar();
    if (car.mContext == Sound::CONTEXT_PLAYER) {
        const ClutchState cs = car.mDriveline.mClutchState;
        const float t = SecondsSince(mShiftTimer);
        const float post[2] = {mAttrib ? mAttrib->PostShiftDuration(0) : 0.0f,
                               mAttrib ? mAttrib->PostShiftDuration(1) : 0.0f};
        if (cs == CLUTCH_STATE_UPSHIFT && !IsSet(tracking_upshift)) {
            // Only one direction is tracked at a time. Dropping the other also stops the downshift
            // test below from ending an old shift with the elapsed time read before the timer
            // restarted.
            Set(tracking_downshift, false);
            Set(tracking_upshift | trigger_sfx_release, true);
            SetDMIX_Input(eCTLOUT_UPSHIFT_RELEASE_TRIG, kOn);
            mShiftTimer = WorldTimer;
            mShiftDuration = car.mDriveline.mShiftDuration + post[0];
        } else if (cs != CLUTCH_STATE_UPSHIFT && IsSet(tracking_upshift) && t > mShiftDuration) {
            Set(tracking_upshift, false);
            Set(trigger_sfx_engage, true);
            SetDMIX_Input(eCTLOUT_UPSHIFT_ENGAGE_TRIG, kOn);
            mShiftProgressRatio = 0.0f;
        }
        if (cs == CLUTCH_STATE_DOWNSHIFT && !IsSet(tracking_downshift)) {
            Set(tracking_upshift, false);
            Set(tracking_downshift | trigger_sfx_release, true);
            SetDMIX_Input(eCTLOUT_DOWNSHIFT_RELEASE_TRIG, kOn);
            mShiftTimer = WorldTimer;
            mShiftDuration = car.mDriveline.mShiftDuration + post[1];
        } else if (cs != CLUTCH_STATE_DOWNSHIFT && IsSet(tracking_downshift) && t > mShiftDuration) {
            Set(tracking_downshift, false);
            Set(trigger_sfx_engage, true);
            SetDMIX_Input(eCTLOUT_DOWNSHIFT_ENGAGE_TRIG, kOn);
            mShiftProgressRatio = 0.0f;
        }
        if (IsSet(tracking_upshift | tracking_downshift)) {
            // The time is read again because the timer may have restarted above, which makes the
            // ratio 0 on a shift's first update. It can pass 1 if the clutch state outlasts the
            // duration.
            mShiftProgressRatio = mShiftDuration > 0.0f ? SecondsSince(mShiftTimer) / mShiftDuration : 0.0f;
        } else {
            // Sampled only between shifts, so during a shift these hold the values from the last
            // update before it.
            mPreShiftThrottlePos = car.mEngine.mThrottle;
            mPreShiftRPMRatio = car.mEngine.mRPMPct;
        }
    }
    if (IsSet(tracking_upshift)) {
        SetDMIX_Input(eCTLOUT_UPSHIFT_ACTIVE, kOn);
        SetDMIX_Input(eCTLOUT_DOWNSHIFT_ACTIVE, 0);
    } else if (IsSet(tracking_downshift)) {
        SetDMIX_Input(eCTLOUT_DOWNSHIFT_ACTIVE, kOn);
        SetDMIX_Input(eCTLOUT_UPSHIFT_ACTIVE, 0);
    }
    // The trigger flags guard this reset, so a trigger raised above isn't wiped in the same
    // update.
    if (!IsSet(trigger_sfx_engage | trigger_sfx_release))
        for (int i = eCTLOUT_UPSHIFT_ENGAGE_TRIG; i <= eCTLOUT_DOWNSHIFT_RELEASE_TRIG; ++i)
            SetDMIX_Input(i, 0);
}

void SFXCTL_Drivetrain::UpdateSweeteners() {
    const QivX_CarState &car = *GetPhysCar();
    if (car.mContext == Sound::CONTEXT_PLAYER) {
        const float g = car.mDriveline.mClutchGrinding;
        // The intensity is taken once, when grinding begins: 0.5 gives 512 and stays there until
        // the clutch value returns to zero.
        if (g > 0.0f && !IsSet(trigger_grind)) {
            Set(trigger_grind, true);
            mGrindIntensity = g * 1024.0f;
        } else if (g <= 0.0f && IsSet(trigger_grind)) {
            Set(trigger_grind, false);
            mGrindIntensity = 0.0f;
        }
        Set(trigger_sfx_whine, car.mDriveline.mGear == REVERSE);
        const float b = car.mBrake;
        // The first sample becomes its own predecessor, so a brake already held down at the start
        // doesn't count as a sudden press.
        if (!mSeenBrake) {
            mSeenBrake = true;
            mPrevBrake = b;
        }
        // The flag lasts one update, and the one-second wait runs from the update that clears it.
        // A new hit needs the brake to go from exactly 0 to full between two updates, above 5 mph.
        if (IsSet(trigger_sfx_brakemash)) {
            Set(trigger_sfx_brakemash, false);
            mt_BrakeMash = WorldTimer;
        } else if (b >= 1.0f && SecondsSince(mt_BrakeMash) > 1.0f && mPrevBrake == 0.0f &&
                   car.GetVelocityMagnitudeMPH() > 5.0f) {
            Set(trigger_sfx_brakemash, true);
        }
        mPrevBrake = b;
    }
    const int gear = car.mDriveline.mGear;
    // A gear change raises its flag for the update that sees it; the next update in the same gear
    // clears both.
    if (gear == mGearPos) {
        Set(trigger_sfx_upshift | trigger_sfx_downshift, false);
    } else {
        Set(gear > mGearPos ? trigger_sfx_upshift : trigger_sfx_downshift, true);
        mGearPos = gear;
    }
    // A rise runs from the last value before the throttle grew to the first update where it stops
    // growing. Samples of 0.2, 0.5, 0.9 and 0.9 give 0.7; had the last been 0.8, the rise would be
    // 0.6, as the current value is used and not the peak.
    const float tpos = car.mEngine.mThrottle;
    if (tpos > mPrevThrottle && !IsSet(tracking_tpos_max)) {
        Set(tracking_tpos_max, true);
        mRiseStartThrottle = mPrevThrottle;
    } else if (tpos <= mPrevThrottle && IsSet(tracking_tpos_max)) {
        Set(tracking_tpos_max, false);
        const float rise = tpos - mRiseStartThrottle;
        if (rise > (mAttrib ? mAttrib->TPosDelta() : 0.0f)) {
            mThrottlePosDelta = rise;
            Set(trigger_tpos_lfo, true);
        }
    }
    mPrevThrottle = tpos;
    mPrevClutch = car.mDriveline.mClutchPos;
}

// The type index is checked before the cast, so other controllers are ignored. Until an engine
// controller arrives, UpdateParams does nothing beyond the base update.
void SFXCTL_Induction::AttachController(SFXCTL *ctl) {
    if (ctl && ctl->GetTypeInfo()->Index() == SFXCTL_ENGINE)
        mEngineCTL = static_cast<SFXCTL_Engine *>(ctl);
}

void SFXCTL_Induction::InitSFX() {
    SFXCTL::InitSFX();
    const QivX_CarState *car = GetPhysCar();
    const Attrib::Gen::turbosfx *t = car ? car->mBlowerInfo : nullptr;
    mHasAttributes = t != nullptr;
    if (!t)
        return;
    for (unsigned i = 0; i < 2; ++i) {
        mLag[i] = t->Lag(i);
        mBoostThresh[i] = t->BlowoffIntensityThreshold(i);
        mLoadThresh[i] = t->LoadThreshold(i);
        mBaseSpoolTime[i] = t->SpoolTime(i);
    }
    mThrottleThresh = t->ThrottleThreshold(0);
    mMinRPMThreshold = t->MinRPMThreshold(0);
}

void SFXCTL_Induction::Start(float rpm) {
    // Assigning instead of ORing also drops any lag, boost or blow-off flag from the run before.
    mFlags = kActive;
    mBoost = 0.0f;
    mLagBasedLowSpoolVol = 0;
    mBlowoffControl = 0;
    mMaxBoostObserved = 0.0f;
    mBleedRatio = 0.0f;
    mLagTimer = WorldTimer;
    // Entry 1 applies at zero revs and entry 0 at full revs: 0.6 and 0.2 at a ratio of 0.5 give
    // 0.4 s. The lag stays fixed for the whole run.
    mLagTime = mLag[1] + rpm * (mLag[0] - mLag[1]);
}

void SFXCTL_Induction::Spool(float load, float rpm, float tpos) {
    const float t = SecondsSince(mLagTimer);
    // Time can't be below a lag of zero, so the division here is never by zero.
    if (t < mLagTime) {
        mFlags |= kInLag;
        const int k = bFloatToInt(Clamp(t / mLagTime, 0.0f, 1.0f) * 32767.0f);
        mLagBasedLowSpoolVol = JyxMixShape::GetCurveOutput(SHAPE_UP_EQPWR, k, false);
        // Scales the full 32767 to about 0.12, the floor of the clamp below, so boost doesn't fall
        // when lag ends.
        mBoost = static_cast<float>(k) * 3.6622212e-6f;
        return;
    }
    mFlags &= static_cast<uint8_t>(~kInLag);
    mLagBasedLowSpoolVol = 32767;
    // The spool timer starts on the first update after the lag, not at the start of the run.
    if (!(mFlags & kBoostReached)) {
        mFlags |= kBoostReached;
        mSpoolTimer = WorldTimer;
    }
    const float ts = SecondsSince(mSpoolTimer);
    // Unlike the lag, this follows the revs on every update, so progress can also move backwards
    // when the target time grows.
    mSpoolTime = mBaseSpoolTime[1] + rpm * (mBaseSpoolTime[0] - mBaseSpoolTime[1]);
    const float x = mSpoolTime > 0.0f ? Clamp(ts / mSpoolTime, 0.0f, 1.0f) : 1.0f;
    const int k = bFloatToInt(x * 32767.0f);
    // The factor is 1 / 32767, bringing the curve back to a fraction before the throttle scales
    // it. A full curve at half throttle gives 0.5; at a throttle of 0.1 the floor holds it at
    // 0.12.
    mBoost =
        Clamp(static_cast<float>(JyxMixShape::GetCurveOutput(SHAPE_UP_EQPWR, k, false)) * 3.051851e-5f * tpos,
              0.12f, 1.0f);
    if (mBoost > mMaxBoostObserved)
        mMaxBoostObserved = mBoost;
    const float span = mLoadThresh[0] - mLoadThresh[1];
    // Zero at the upper load threshold and 1 at the lower one: with 0.8 and 0.4, a load of 0.6
    // gives 0.5. Below the lower threshold it goes past 1.
    mBleedRatio = load < mLoadThresh[0] && span != 0.0f ? (mLoadThresh[0] - load) / span : 0.0f;
    SetDMIX_Input(eCTLOUT_SPOOLING_FOR_5SEC, ts >= 5.0f && mBoost >= 0.75f ? 32767 : 0);
}

void SFXCTL_Induction::Stop() {
    if ((mFlags & kBlowoffPending) && mBoost > 0.075f)
        mBlowoffControl = mBoost <= mBoostThresh[0] ? 1 : (mBoost <= mBoostThresh[1] ? 2 : 3);
    if (mFlags & kBlowoffPending)
        mBoost = 0.0f;
    mFlags = 0;
    mLagBasedLowSpoolVol = 0;
    mBleedRatio = 0.0f;
    SetDMIX_Input(eCTLOUT_SPOOLING_FOR_5SEC, 0);
}

void SFXCTL_Induction::UpdateParams(float dt) {
    SFXCTL::UpdateParams(dt);
    if (!mEngineCTL || !mHasAttributes)
        return;
    const float load = mEngineCTL->mLoad, rpm = mEngineCTL->mRPMRatio[1], tpos = mEngineCTL->mThrottle;
    if (load >= mLoadThresh[0] && !(mFlags & kActive))
        Start(rpm);
    // Load starts a run, but only low throttle or low revs end it, so a start can be cancelled in
    // the same update. Blow-off is left pending only if the run got past its lag.
    if ((mFlags & kActive) && (tpos < mThrottleThresh || rpm < mMinRPMThreshold)) {
        mFlags &= static_cast<uint8_t>(~kActive);
        if (mFlags & kBoostReached)
            mFlags |= kBlowoffPending;
    }
    if (mFlags & kActive)
        Spool(load, rpm, tpos);
    else
        Stop();
}
