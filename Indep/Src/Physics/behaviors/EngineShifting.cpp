// The gearbox half of the engine: shift points, automatic and sport
// shifting, gear changes, drag-race shift errors and launch window, the
// drift clutch kick and placing the gearbox at a speed.

#include <cmath>

#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/bMath.hpp"
#include "Physics/Core/CoreMath.hpp"
#include "Physics/behaviors/Engine.hpp"
#include "generated/Events/EPlayerShift.hpp"

using Physics::Core::Clamp;

namespace {

// Sits just above zero to absorb rounding: brake or pedal values below it count as released.
constexpr float kTiny = 0.000001f;
constexpr float kRpmToRad = 0.10471976f;
constexpr float kRadToRpm = 9.549296f;
constexpr float kSportShiftHold = 1.25f;
constexpr float kAutoShiftWait = 0.5f;
// Slower than this backwards, a car stands (m/s): one settling on its
// springs, or rolling back a hand's breadth a second as it is let go on the
// grid, starts a race in a forward gear.
constexpr float kRollingBack = 0.25f;
constexpr int kWheelieDragMin = 19;
constexpr int kWheelieDragMax = 22;

bool ValidShiftGear(int gear) {
    return gear >= G_REVERSE && gear < G_MAX;
}

} // namespace

void Engine::CalcShiftPoints() {
    // Worked out for every ratio the car has; the tables keep the gears up
    // to the eighth, the top gear the gearbox uses.
    float up[Physics::Info::kMaxGearRatios] = {}, down[Physics::Info::kMaxGearRatios] = {};
    Physics::Info::ShiftPoints(mVehicleInfo, up, down, Physics::Info::kMaxGearRatios);
    // The loop reads up and down as far as G_MAX, so kMaxGearRatios must never be the smaller of
    // the two.
    for (int g = 0; g < G_MAX; ++g) {
        mShiftUpRPM[g] = up[g];
        mShiftDownRPM[g] = down[g];
    }
    mPeakTorque = Physics::Info::MaxInductedTorque(mVehicleInfo, mPeakTorqueRPM) * 1.3558f;
    float atrpm = 0.0f;
    mMaxHP = Physics::Info::MaxInductedPower(mVehicleInfo, atrpm);
}

Rpm Engine::GetShiftUpRPM(int gear) const {
    return ValidShiftGear(gear) ? mShiftUpRPM[gear] : 0.0f;
}

// Braking raises the downshift point by up to an eighth.
Rpm Engine::GetShiftDownRPM(int gear) const {
    // With a downshift point of 4000 rpm, half brake gives 4250 and full brake 4500.
    return ValidShiftGear(gear) ? mShiftDownRPM[gear] * (1.0f + 0.125f * mDrivingHistory.mSmoothedBrake)
                                : 0.0f;
}

// Upshifts alone carry the drag shift error; the gear argument plays no part.
float Engine::GetShiftDelay(int, bool upshift) const {
    if (upshift)
        return CurveX(mSpecs.upThrottle) + mShiftErrorDelay;
    return CurveX(mSpecs.downThrottle);
}

Rpm Engine::GetShiftPoint(GearID from, GearID to) const {
    // The shift tables hold the gears up to the eighth.
    if (from <= G_REVERSE || to < G_FIRST || from >= G_MAX)
        return 0.0f;
    if (from < to)
        return mShiftUpRPM[from];
    if (to < from)
        return mShiftDownRPM[from];
    return 0.0f;
}

float Engine::GetTotalShiftTime() const {
    return IsGearChanging() ? GetShiftDelay(mGear, mClutch.GetIsUpshifting()) : 0.0f;
}

// The clutch is told the direction first, since DoGearChange does not set it and GetTotalShiftTime
// reads it back to pick the delay.
bool Engine::Shift(GearID gear) {
    mClutch.SetIsUpshifting(mGear < gear);
    return DoGearChange(gear, false);
}

// Engine and road must agree before a shift is offered. Wheelspin can push rpm past the upshift
// point while the car lags, so groundRPM has to reach a share t of it: with a point of 7000 and t
// at 0.8, at least 5600. Braking rules out an upshift. First gear never offers a downshift, which
// keeps AutoShift from stepping down into neutral.
ShiftPotential Engine::FindShiftPotential(GearID gear, float rpm, float groundRPM) const {
    if (gear < G_FIRST)
        return SHIFT_POTENTIAL_NONE;
    const float t = gear == G_FIRST ? mSpecs.minTractionFirst : mSpecs.minTraction;
    const float up = GetShiftUpRPM(gear);
    const float brake = mIInput ? mIInput->GetControlBrake() : 0.0f;
    if (rpm >= up && groundRPM >= up * t && gear < mSpecs.topGear && brake < kTiny)
        return SHIFT_POTENTIAL_UP;
    const float down = GetShiftDownRPM(gear);
    if (rpm <= down && groundRPM <= down && gear > G_FIRST)
        return SHIFT_POTENTIAL_DOWN;
    return SHIFT_POTENTIAL_NONE;
}

void Engine::DoShifting(float dT) {
    if (mIInput && mIInput->IsAutomaticShift() && mTransmissionOverride != OVERRIDE_MANUAL)
        AutoShift(dT);
    mGearShiftTimer = mGearShiftTimer > dT ? mGearShiftTimer - dT : 0.0f;
    // The hold-off after a driver's shift runs out twice as fast off the gas.
    if (mSportShifting > 0.0f && mShiftPotential != SHIFT_POTENTIAL_NONE) {
        if (!mIInput) {
            mSportShifting = 0.0f;
        } else {
            // The hold-off stands still while no shift is on offer. At full gas 1.25 s runs out in
            // 1.25 s, with no gas in 0.625 s.
            const float s = mSportShifting - dT * (2.0f - mIInput->GetControlGas());
            mSportShifting = s > 0.0f ? s : 0.0f;
        }
    }
}

// The wait counters advance only past the first check, so after a change the half second starts
// once mGearShiftTimer has run out. A shift clears the counter of the opposite direction, which
// stops the gearbox hunting between two gears.
void Engine::AutoShift(float dT) {
    if (mGear == G_REVERSE || mGearShiftTimer > 0.0f || IsStaging() || mSportShifting > 0.0f)
        return;
    if (mEngineShiftDownDelay < kAutoShiftWait)
        mEngineShiftDownDelay += dT;
    if (mEngineShiftUpDelay < kAutoShiftWait)
        mEngineShiftUpDelay += dT;
    if (mGear == G_NEUTRAL) {
        // Neutral goes to first directly, without OnGearChange: no delay, no launch error and no
        // player event.
        mGear = G_FIRST;
        return;
    }
    switch (mShiftPotential) {
    case SHIFT_POTENTIAL_DOWN:
        if (mEngineShiftDownDelay >= kAutoShiftWait) {
            mClutch.SetIsUpshifting(false);
            DoGearChange(static_cast<GearID>(mGear - 1), true);
            mEngineShiftUpDelay = 0.0f;
        }
        break;
    case SHIFT_POTENTIAL_UP:
    case SHIFT_POTENTIAL_PERFECT:
    case SHIFT_POTENTIAL_MISS: {
        const float t = mGear == G_FIRST ? mSpecs.minTractionFirst : mSpecs.minTraction;
        bool grip = true;
        // One wheel in the air, or with traction no better than t, is enough to hold the gear.
        for (unsigned int i = 0; i < 4; ++i)
            grip = grip && mChassis->IsWheelOnGround(i) && mChassis->GetWheelTraction(i) > t;
        if (grip && mEngineShiftUpDelay >= kAutoShiftWait) {
            mClutch.SetIsUpshifting(true);
            DoGearChange(static_cast<GearID>(mGear + 1), true);
            mEngineShiftDownDelay = 0.0f;
        }
        break;
    }
    default:
        break;
    }
}

bool Engine::DoGearChange(GearID gear, bool automatic) {
    if (gear > mSpecs.topGear || gear < 0)
        return false;
    if (mVehicle && mVehicle->IsDragStaging() && gear != G_FIRST)
        return false;
    // Read before OnGearChange overwrites mGear, since the event reports both gears.
    const GearID from = GetGear();
    const ShiftStatus status = OnGearChange(gear);
    if (status == SHIFT_STATUS_NONE)
        return false;
    mShiftStatus = status;
    mShiftPotential = SHIFT_POTENTIAL_NONE;
    if (GetIOwner()->IsPlayer())
        EPlayerShift::Create(GetIOwner()->GetInstanceHandle(), status, automatic, from, gear);
    return true;
}

// Works out the penalties from the old gear, sets the timer, and only then stores the new gear.
// SHIFT_STATUS_NONE means mGear is untouched, though the shift error and the grind may already
// have changed.
ShiftStatus Engine::OnGearChange(GearID gear) {
    if (gear >= static_cast<int>(mSpecs.numRatios) || gear == mGear || gear < 0)
        return SHIFT_STATUS_NONE;
    mShiftErrorDelay = 0.0f;
    const bool manualClutch = mIInput && mIInput->IsManualClutch();
    if (mCurrentDriverStyle == STYLE_DRAG) {
        if (mGear == G_NEUTRAL && gear == G_FIRST && !manualClutch && !IsStaging())
            mPerfectLaunchError = CalcPerfectLaunchError();
        else if (gear > G_FIRST)
            mPerfectLaunchError = 0.0f;
        const int race = GRaceStatus::GetRaceType();
        // The upper bound is exclusive: race types 19, 20 and 21 skip the shift error, 22 does
        // not.
        const bool wheelie = race >= kWheelieDragMin && race < kWheelieDragMax;
        if (mGear >= G_FIRST && mGear < gear && !wheelie) {
            const float lo = GetPerfectShiftMinRPM(GetGear()), hi = GetPerfectShiftMaxRPM(GetGear());
            const float cap = mDragShiftError.MAX_SHIFT_DELAY();
            // Revs inside the window cost nothing; outside it the penalty grows with the distance
            // in rpm, up to the cap.
            float e = 0.0f;
            if (mRPM < lo)
                e = (lo - mRPM) * mDragShiftError.SHORT_SHIFT_PUNISH_FACTOR();
            else if (mRPM > hi)
                e = (mRPM - hi) * mDragShiftError.LATE_SHIFT_PUNISH_FACTOR();
            mShiftErrorDelay = e < cap ? e : cap;
        }
    }
    float delay = mShiftErrorDelay;
    const float pedal = manualClutch ? mIInput->GetControlClutch() : 1.0f;
    if (manualClutch && pedal < 0.5f && mGear != G_REVERSE && gear != G_REVERSE) {
        // Shifting without the clutch grinds; barely pressed, the gear does not go in.
        SetClutchGrind(1.0f - pedal);
        // At pedal 0.3 the grind is 0.7 and the shift takes 0.7 s longer; at 0.1 it grinds at 0.9
        // and the old gear stays.
        delay += 1.0f - pedal;
        if (pedal < 0.2f)
            return SHIFT_STATUS_NONE;
    } else {
        mClutchGrinding = 0.0f;
        // The exact compare works because a capped error was assigned from this same value.
        if (mShiftErrorDelay == mDragShiftError.MAX_SHIFT_DELAY() && !manualClutch && bRandom(10) <= 3)
            SetClutchGrind(1.0f);
    }
    if (gear < mGear) {
        if (manualClutch) {
            mClutch.SetTimeUntilTransition(delay);
            mGearShiftTimer = delay;
        } else {
            // GetShiftDelay supplies the whole time when the clutch is automatic; for upshifts it
            // adds mShiftErrorDelay itself, so the local delay is not used.
            mGearShiftTimer = GetShiftDelay(gear, false);
        }
        mDrivingHistory.mTimeSinceDownShifted = 0.0f;
        mShiftDirection = kShiftDirectionDown;
    } else {
        if (manualClutch) {
            mClutch.SetTimeUntilTransition(delay);
            mGearShiftTimer = delay;
        } else {
            mGearShiftTimer = GetShiftDelay(gear, true);
        }
        mShiftDirection = kShiftDirectionUp;
        mDrivingHistory.mTimeSinceUpShifted = 0.0f;
    }
    mGear = gear;
    if (mClutch.GetState() == CLUTCH_STATE_ENGAGED)
        mClutch.SetState(CLUTCH_STATE_DISENGAGED);
    return SHIFT_STATUS_NORMAL;
}

void Engine::SetClutchGrind(float amount) {
    mClutchGrinding = amount;
    if (amount > kTiny)
        mClutchGrindImpulse = 4;
}

// Refuses neutral, reverse, a change already under way, and a shift against the one on offer, such
// as up while a downshift is due.
bool Engine::SportShift(GearID gear) {
    if (gear == mGear || gear < G_FIRST || IsGearChanging())
        return false;
    if ((gear > mGear && mShiftPotential == SHIFT_POTENTIAL_DOWN) ||
        (gear < mGear && mShiftPotential == SHIFT_POTENTIAL_UP))
        return false;
    mClutch.SetIsUpshifting(mGear < gear);
    if (!DoGearChange(gear, false))
        return false;
    // Set only once the gear is in; AutoShift keeps out until it has run down to zero.
    mSportShifting = kSportShiftHold;
    return true;
}

// The window has no width outside the gears the shift tables hold.
float Engine::PerfectShiftRange(int gear) const {
    if (gear < G_FIRST || gear >= G_MAX)
        return 0.0f;
    float range = 0.0f;
    return mDragShiftError.PERFECT_SHIFT_RANGE(static_cast<unsigned int>(gear - G_FIRST), range) ? range
                                                                                                 : 0.0f;
}

Rpm Engine::GetPerfectShiftMaxRPM(GearID gear) const {
    if (gear < G_FIRST || gear >= G_MAX)
        return 0.0f;
    // With a shift point of 7000 and a width of 400 the window is 6800 to 7200. A red line of 7100
    // caps the top there, and as the lower end is measured from the top, it slides to 6700.
    const float hi = mShiftUpRPM[gear] + PerfectShiftRange(gear) * 0.5f;
    return hi < mSpecs.redLine ? hi : mSpecs.redLine;
}

Rpm Engine::GetPerfectShiftMinRPM(GearID gear) const {
    if (gear < G_FIRST || gear >= G_MAX)
        return 0.0f;
    const float lo = GetPerfectShiftMaxRPM(gear) - PerfectShiftRange(gear);
    return lo > mSpecs.idle ? lo : mSpecs.idle;
}

Rpm Engine::GetPerfectLaunchRange(float &range) {
    if (mGear != G_NEUTRAL && mGear != G_FIRST) {
        range = 0.0f;
        return 0.0f;
    }
    const float boost = mChassis ? mChassis->GetDragBoost() : 0.0f;
    range = (mSpecs.redLine - mSpecs.idle) * (0.15f + 0.25f * boost);
    const float top = mPeakTorqueRPM + range;
    const float cap = mSpecs.redLine - 500.0f;
    return (top < cap ? top : cap) - range;
}

// Negative for too few revs, positive for too many, zero inside the window. An rpm counts 0.0005,
// so 400 short gives -0.2, and from 2000 out the error stays at its limit of one.
float Engine::CalcPerfectLaunchError() {
    float range = 0.0f;
    const float low = GetPerfectLaunchRange(range);
    const float high = low + range;
    if (mRPM < low) {
        const float e = (mRPM - low) * 0.0005f;
        return e > -1.0f ? e : -1.0f;
    }
    if (mRPM > high) {
        const float e = (mRPM - high) * 0.0005f;
        return e < 1.0f ? e : 1.0f;
    }
    return 0.0f;
}

// A kick takes a full press and then a full release; positions between leave the state alone. The
// result says only that the style is drift, not that a kick is under way.
bool Engine::DoClutchKick(float pedal) {
    if (Style() != STYLE_DRIFT) {
        mClutchKick = CLUTCH_KICK_INACTIVE;
        return false;
    }
    if (pedal > 0.999999f && mClutchKick == CLUTCH_KICK_INACTIVE) {
        mClutchKick = CLUTCH_KICK_DISENGAGING;
    } else if (pedal < kTiny && mClutchKick == CLUTCH_KICK_DISENGAGING) {
        mClutchKick = CLUTCH_KICK_ENGAGING;
        mClutchKickTimer = 1.0f;
    }
    return true;
}

Rpm Engine::GuessRPM(float speed, int gear) const {
    const float r = 0.5f * (mSpecs.wheelRadius[0] + mSpecs.wheelRadius[1]);
    if (r <= 0.0f)
        return mSpecs.idle;
    const float w = std::fabs(speed) / r;
    const float idleAV = mSpecs.idle * kRpmToRad, redAV = mSpecs.redLine * kRpmToRad;
    const float spread = redAV > kTiny ? (redAV - idleAV) / redAV : 0.0f;
    const float rpm = (idleAV + w * mSpecs.finalGear * Ratio(gear) * spread) * kRadToRpm;
    return Clamp(rpm, mSpecs.idle, mSpecs.redLine);
}

GearID Engine::GuessGear(float speed) const {
    // A car settled on its springs, or let go on the grid, rolls back a
    // little: it stands, and starts in a forward gear.
    if (speed < -kRollingBack)
        return G_REVERSE;
    // Climbs while the revs guessed in a gear pass its upshift point. If first would turn 7500
    // against a point of 7000, and second 5000 against the same, the answer is second. A drag car
    // too slow to leave first stays in neutral.
    int gear = Style() == STYLE_DRAG ? G_NEUTRAL : G_FIRST;
    for (int g = G_FIRST; g < mSpecs.topGear; ++g) {
        if (GetShiftPoint(static_cast<GearID>(g), static_cast<GearID>(g + 1)) < GuessRPM(speed, g))
            gear = g + 1;
        else
            break;
    }
    return static_cast<GearID>(gear);
}

// Reset comes first so that it cannot undo the values set after it, and the gear comes before the
// revs because GuessRPM needs it. Engine and transmission get the same speed, so the clutch closes
// with no slip between them.
void Engine::MatchSpeed(float speed) {
    Reset();
    mAngularAcceleration = 0.0f;
    mSportShifting = 0.0f;
    mGearShiftTimer = 0.0f;
    mGear = GuessGear(speed);
    mRPM = GuessRPM(speed, mGear);
    mAngularVelocity = mTransmissionVelocity = mRPM * kRpmToRad;
    mPreviousTransmissionVelocity = 0.0f;
    mClutch.Engage(0.0f);
}
