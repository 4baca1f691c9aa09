/*
 * Turns revs and throttle into boost pressure and a relative torque gain, one tick at a time.
 * Update runs the branch for the induction type, which settles spool, valves and a target
 * pressure; a common tail then applies the blow-off valve, moves the pressure towards its target
 * and scales the gain by bypass and spool. Spool, pressure, valve flags and the two blow-off
 * timers carry over between ticks, so results depend on steady calls with the true dT.
 */
#include "Physics/behaviors/ForcedInduction.hpp"

#include "Generated/AttribSys/vehicle.hpp"
#include "Physics/Core/CoreMath.hpp"

using Physics::Core::Clamp;

namespace {

constexpr float kTiny = 0.000001f;
constexpr float kWastegateSpool = 0.91f;
constexpr float kWastegateRate = 0.15f;
constexpr float kBlowoffThrottle = 0.4f;
constexpr float kBlowoffHold = 0.6f;
constexpr float kTurboBlowoffSpool = 0.6f;
constexpr float kPsiSlew = 30.0f;

// The share of the rise left at x in a span that may be empty: at or past
// its end nothing is left.
float Remaining(float fromEnd, float span) {
    if (span > kTiny)
        return Clamp(fromEnd / span, 0.0f, 1.0f);
    return fromEnd > 0.0f ? 1.0f : 0.0f;
}

} // namespace

ForcedInduction::ForcedInduction(const Attrib::Collection *params)
    : UCOM::Object(0), mParams(params), mBypassPosition(0.0f), mBlowoffOpened(false), mWastegateOpened(false),
      mRelTorqueGain(0.0f), mSpool(0.0f), mTargetSpool(0.0f), mPsi(0.0f), mInductionType(INDUCTION_NONE),
      mTimeSinceBlowoffOpened(0.0f), mTimeSinceBlowoffClosed(0.0f) {}

// With a minimum throttle of 0.2, throttle 0.6 gives 0.5. From the always-boost throttle on the
// result jumps to 1, whatever the ramp would say.
float ForcedInduction::BypassFromThrottle(float throttle) const {
    if (throttle >= mParams.BoostAlwaysThrottle())
        return 1.0f;
    const float minThrottle = mParams.BoostMinThrottle();
    if (throttle < minThrottle)
        return 0.0f;
    const float span = 1.0f - minThrottle;
    return span > kTiny ? Clamp((throttle - minThrottle) / span, 0.0f, 1.0f) : 0.0f;
}

// The valve opens on a lifted throttle and closes after its hold time, whatever the throttle does
// by then. Both holds stop it fluttering. Update advances the timers after this call, so they hold
// last tick's values here.
void ForcedInduction::UpdateBlowoff(float throttle, bool needsSpool) {
    if (!mParams.HasBlowoffValve())
        return;
    if (!mBlowoffOpened) {
        if (throttle < kBlowoffThrottle && mTimeSinceBlowoffClosed >= kBlowoffHold &&
            (!needsSpool || mSpool > kTurboBlowoffSpool))
            mBlowoffOpened = true;
    } else if (mTimeSinceBlowoffOpened >= kBlowoffHold) {
        mBlowoffOpened = false;
    }
}

void ForcedInduction::Update(const Attrib::Gen::vehicle &vehicle, Rpm rpm, float throttle, float dT) {
    mInductionType = static_cast<eInductionType>(mParams.Type());
    const float redLine = vehicle.RED_LINE();
    const float peak = mParams.PeakPSI();

    // Low boost at and below the boost start, high boost at the red line.
    const float f = Remaining(redLine - rpm, redLine - redLine * mParams.BoostStartRPM());
    float gain = vehicle.LOW_BOOST() * f + vehicle.HIGH_BOOST() * (1.0f - f);
    // An unknown induction type leaves the target here, and so holds the pressure.
    float target = mPsi;

    switch (mInductionType) {
    case INDUCTION_NONE:
        mSpool = 0.0f;
        gain = 0.0f;
        target = 0.0f;
        break;
    case INDUCTION_ROOTS_BLOWER:
    case INDUCTION_TWINSCREW_BLOWER: {
        mWastegateOpened = false;
        mBlowoffOpened = false;
        mSpool = 1.0f;
        mBypassPosition = BypassFromThrottle(throttle);
        target = peak * mBypassPosition;
        const float knee = 0.07f * redLine;
        if (mInductionType == INDUCTION_ROOTS_BLOWER && knee > kTiny) {
            // A Roots blower runs out of breath near the red line.
            const float over = (rpm - 0.93f * redLine) * 0.25f / knee;
            // With a red line of 8000 the loss starts at 7440, and at 8000 k is 0.75.
            const float k = 1.0f - (over > 0.0f ? over : 0.0f);
            target *= k;
            gain *= k;
        }
        break;
    }
    case INDUCTION_CENTRIFUGAL_BLOWER: {
        mWastegateOpened = false;
        if (!mParams.HasBypassValve() || throttle >= mParams.BoostAlwaysThrottle())
            mBypassPosition = 1.0f;
        else
            mBypassPosition = BypassFromThrottle(throttle);
        UpdateBlowoff(throttle, false);
        const float idle = vehicle.IDLE();
        const float start = (redLine - idle) * mParams.BoostStartRPM() + idle;
        const float span = redLine - start;
        mSpool = span > kTiny ? Clamp((rpm - start) / span, 0.0f, 1.0f) : 0.0f;
        target = peak * mBypassPosition * mSpool;
        break;
    }
    case INDUCTION_TURBO_CHARGER: {
        mBypassPosition = 1.0f;
        // Throttle 0.3 or less asks for no spool, 0.65 for half, 1 for all of it.
        mTargetSpool = Clamp((throttle - 0.3f) / 0.7f, 0.0f, 1.0f);
        mWastegateOpened = mSpool >= kWastegateSpool;
        UpdateBlowoff(throttle, true);
        // No lag spools at once.
        const float lag = mParams.LagTime();
        const float rate = lag > kTiny ? dT / lag : 1.0f;
        if (throttle > mParams.BoostMinThrottle() && !mBlowoffOpened) {
            if (mSpool < mTargetSpool) {
                // With a lag of 1 s and dT of 0.1, spool rises by 0.1 a tick, but by 0.015 once
                // the wastegate is open. Spool above its target is held, not lowered, while the
                // throttle stays over the minimum.
                const float s = mSpool + (mWastegateOpened ? rate * kWastegateRate : rate);
                mSpool = s < mTargetSpool ? s : mTargetSpool;
            }
        } else {
            const float s = mSpool - rate;
            mSpool = s > 0.0f ? s : 0.0f;
        }
        target = peak * mSpool;
        break;
    }
    default:
        break;
    }

    // The torque gain is lost at once, while the pressure still falls at the slew rate: 12 psi
    // takes 0.4 s to vent.
    if (mBlowoffOpened) {
        gain = 0.0f;
        target = 0.0f;
    }
    const float step = kPsiSlew * dT;
    mPsi = Clamp(target, mPsi - step, mPsi + step);
    mRelTorqueGain = gain * mBypassPosition * mSpool;

    if (mBlowoffOpened) {
        mTimeSinceBlowoffClosed = 0.0f;
        mTimeSinceBlowoffOpened += dT;
    } else {
        mTimeSinceBlowoffOpened = 0.0f;
        mTimeSinceBlowoffClosed += dT;
    }
}
