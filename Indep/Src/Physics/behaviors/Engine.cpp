/*
 * Simulates a vehicle's engine, clutch and gearbox once per tick and works out the torque for the
 * driven wheels. OnTaskSimulate turns the input into a throttle, lets the speed limiter and shift
 * curves alter it, sets the clutch, and then balances engine torque against the load from the
 * wheels to integrate mAngularVelocity. The constants it needs sit in mSpecs, which LoadSpecs
 * takes from the vehicle attributes and which must be loaded again when those change. Input,
 * chassis and cheater are interfaces found on the owner and looked up anew in OnBehaviorChange.
 * Angular velocities are in radians per second, while mRPM is a smoothed reading.
 */
#include "Physics/behaviors/Engine.hpp"

#include <cfloat>
#include <cmath>

#include "Animation/NIS.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Physics/BehaviorSpecsPtr.hpp"
#include "Physics/Core/CoreMath.hpp"
#include "Physics/Core/SimplifiedDynometer.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Sim/common/Sim.hpp"
#include "UMath/UMath.hpp"
#include "UMath/UVector3.hpp"
#include "generated/Events/EEngineBlown.hpp"

using Physics::Core::Clamp;
using Physics::Core::NonZero;

// Torque per rad/s of difference between gearbox and engine while the clutch is locked; the tick
// limits it to the size of the net torque.
float ClutchStiffness = 20.0f;
float Tweak_EngineTemperatureBlow = 250.0f;
// Fastest fall of the revs in thousands of rpm per second, before division by the inertia: the
// first in gear, the second in neutral or while shifting above first gear.
float SmoothRPMDecel[2] = {2.5f, 15.0f};

namespace {

constexpr float kTiny = 0.000001f;
constexpr float kRpmToRad = 0.10471976f;
constexpr float kRadToRpm = 9.549296f;
constexpr float kFtLbToNm = 1.3558f;
constexpr float kMpsToMph = 2.23699f;
constexpr float kMphToMps = 0.44703f;
// 800 rpm above idle: the car stands at idle.
constexpr float kIdleBand = 83.7758f;

} // namespace

// Limits how fast the revs may fall, not how fast they rise, then mixes 55 percent of the target
// with 45 of the current value. In first gear with inertia 1 and dT 0.1, a drop from 6000 to 4000
// is held to 5750 and the result is 5862.5. The mix is per call and does not scale with dT.
float Engine_SmoothRPM(bool shifting, GearID gear, float dT, float current, float target, float inertia) {
    const int k = (gear == G_NEUTRAL || (shifting && gear > G_FIRST)) ? 1 : 0;
    const float limit = -SmoothRPMDecel[k] * 1000.0f / NonZero(inertia);
    if (dT > 0.0f && (target - current) / dT < limit)
        target = current + limit * dT;
    return 0.55f * target + 0.45f * current;
}

// Clutch.

Engine::Clutch::Clutch()
    : mState(CLUTCH_STATE_ENGAGED), mTime(0.0f), mIsUpshifting(false), mOutput(1.0f), mPedalInput(0.0f) {}

void Engine::Clutch::Reset() {
    mState = CLUTCH_STATE_ENGAGED;
    mTime = 0.0f;
    mOutput = 1.0f;
    mPedalInput = 0.0f;
}

// Counts the shift time down and gives the share of torque let through. The state returns to
// engaged on the update after the time has run out: 0.05 with ticks of 0.03 goes to 0.02, then
// -0.01, and the third call engages.
float Engine::Clutch::Update(float dT) {
    if (mTime > 0.0f) {
        mTime -= dT;
        if (mState == CLUTCH_STATE_DISENGAGED)
            mState = Shifting();
    } else if (mState == CLUTCH_STATE_UPSHIFT || mState == CLUTCH_STATE_DOWNSHIFT) {
        mState = CLUTCH_STATE_ENGAGED;
    }
    switch (mState) {
    case CLUTCH_STATE_ENGAGED:
        mOutput = 1.0f;
        break;
    case CLUTCH_STATE_DISENGAGED:
        mOutput = 0.2f;
        break;
    default:
        mOutput = 1.0f - mPedalInput;
        break;
    }
    return mOutput;
}

// Acts just on an open clutch, so DoAutomaticClutch may call it every tick without restarting a
// shift that is under way. With no time to wait the clutch closes at once.
void Engine::Clutch::Engage(float time) {
    if (mState != CLUTCH_STATE_DISENGAGED)
        return;
    mState = time > 0.0f ? Shifting() : CLUTCH_STATE_ENGAGED;
    mTime = time;
}

ClutchState Engine::Clutch::SetManualClutchState(float position) {
    mOutput = position;
    if (position == 0.0f)
        mState = CLUTCH_STATE_DISENGAGED;
    else if (position == 1.0f)
        mState = CLUTCH_STATE_ENGAGED;
    else
        mState = Shifting();
    return mState;
}

// Construction.

Behavior *Engine::Construct(const BehaviorParams &bp) {
    return new Engine(bp);
}

Engine::Engine(const BehaviorParams &bp)
    : VehicleBehavior(bp, 0), ITransmission(bp.fowner), IEngine(bp.fowner), IInductable(bp.fowner),
      ITiptronic(bp.fowner), IRaceEngine(bp.fowner), IEngineDamage(bp.fowner), mDriveTorque(0.0f),
      mDriveTorqueAtEngine(0.0f), mEngineBrakingTorque(0.0f), mGear(G_FIRST), mGearShiftTimer(0.0f),
      mShiftDirection(kShiftDirectionDown), mThrottle(0.0f), mSpool(0.0f), mPSI(0.0f),
      mInductionBoost(0.0f), mShiftUpRPM{}, mShiftDownRPM{}, mAngularVelocity(0.0f),
      mAngularAcceleration(0.0f), mTransmissionVelocity(0.0f), mPreviousTransmissionVelocity(0.0f),
      mNOSCapacity(0.0f), mNOSBoost(1.0f), mNOSEngaged(0.0f), mNOSNumStages(0), mClutchRPMDiff(0.0f),
      mEngineBraking(false), mSportShifting(0.0f), mTransmissionOverride(OVERRIDE_NONE), mIInput(nullptr),
      mChassis(nullptr), mCheater(nullptr), mNOSInfo(nullptr), mDragShiftError(nullptr),
      mVehicleInfo(BehaviorSpecsPtr<Attrib::Gen::vehicle>::Open(GetIOwner()->GetAttributes(),
                                                                Attrib::Gen::pvehicle::vehicle_Key())),
      mRPM(0.0f), mRPMBogging(0.0f), mShiftStatus(SHIFT_STATUS_NONE), mShiftPotential(SHIFT_POTENTIAL_NONE),
      mPeakTorque(0.0f), mPeakTorqueRPM(0.0f), mMaxHP(0.0f), mBlown(false),
      mSabotage(0.0f), mDrivingHistory{}, mThrottleError{}, mThrottleErrorCount(0), mTractionControlLevel(2),
      mIsTractionControlOn(false), mEngineShiftUpDelay(0.5f), mEngineShiftDownDelay(0.5f), mTorqueRatio(0.0f),
      mClutchGrinding(0.0f), mClutchGrindImpulse(0), mClutchKick(CLUTCH_KICK_INACTIVE),
      mClutchKickTimer(0.0f), mForcedInduction(nullptr), mCurrentDriverStyle(STYLE_NONE),
      mThrottleObject(nullptr), mThrottleInputs{}, mEngineTemperature(200.0f),
      mEngineMaxTemperatureTimer(0.0f), mTimeSinceThrottle(0.0f), mInBurnoutState(false),
      mbNeedToRestoreDrivingAidsState(false), mShiftErrorDelay(0.0f), mPerfectLaunchError(0.0f),
      mECUStartBlend(-1.0f), mECUTopBlend(-1.0f), mSpecs{} {
    // These specs are reached through references in mVehicleInfo, so they can be opened only after
    // it.
    mNOSInfo.Change(BehaviorSpecsPtr<Attrib::Gen::nos>::Open(mVehicleInfo, Attrib::Gen::vehicle::NOS_Key()));
    mDragShiftError.Change(BehaviorSpecsPtr<Attrib::Gen::drag_shift_error>::Open(
        mVehicleInfo, Attrib::Gen::vehicle::DRAG_SHIFT_ERROR_Key()));
    BindInduction();
    // Must precede Reset, which takes the idle speed from mSpecs.
    LoadSpecs();
    mIInput = Behavior::GetOwner()->Find<IInput>();
    mChassis = Behavior::GetOwner()->Find<IChassis>();
    mCheater = Behavior::GetOwner()->Find<ICheater>();
    // Filled here and by ChargeNOS; Reset does not give used nitrous back.
    mNOSNumStages = mNOSInfo.NOS_NUM_STAGES();
    Reset();
    mbNeedToRestoreDrivingAidsState = false;
    for (float &e : mThrottleError)
        e = 0.0f;
}

Engine::~Engine() {
    delete mThrottleObject;
}

void Engine::BindInduction() {
    mForcedInduction.SetParameters(BehaviorSpecsPtr<Attrib::Gen::forced_induction>::Open(
        mVehicleInfo, Attrib::Gen::vehicle::FORCED_INDUCTION_Key()));
}

// Gathers the attributes in mSpecs so the tick need not look them up. Gears past the data get
// ratio and efficiency 0, and missing limiter or braking entries read as 0.
void Engine::LoadSpecs() {
    const Attrib::Gen::vehicle &v = mVehicleInfo;
    Specs &s = mSpecs;
    s.idle = v.IDLE();
    s.redLine = v.RED_LINE();
    s.maxRPM = v.MAX_RPM();
    s.finalGear = v.FINAL_GEAR();
    s.torqueSplit = v.TORQUE_SPLIT();
    s.clutchSlip = v.CLUTCH_SLIP();
    s.brakingNeutral = v.ENGINE_BRAKING_NEUTRAL();
    s.minTractionFirst = v.MIN_TIRE_TRACTION_TO_SHIFT_UP_FIRST_GEAR();
    s.minTraction = v.MIN_TIRE_TRACTION_TO_SHIFT_UP();
    s.wheelRadius[0] = Physics::Info::WheelDiameter(v, true) * 0.5f;
    s.wheelRadius[1] = Physics::Info::WheelDiameter(v, false) * 0.5f;
    s.inertiaFull = Physics::Info::EngineInertia(v, true);
    s.inertiaFree = Physics::Info::EngineInertia(v, false);
    float atrpm = 0.0f;
    s.maxTorque = Physics::Info::MaxTorque(v, atrpm);
    const unsigned int n = v.Num_GEAR_RATIO();
    s.numRatios = n < Physics::Info::kMaxGearRatios ? n : Physics::Info::kMaxGearRatios;
    for (unsigned int g = 0; g < Physics::Info::kMaxGearRatios; ++g) {
        s.ratio[g] = g < s.numRatios ? v.GEAR_RATIO(g) : 0.0f;
        s.efficiency[g] = g < s.numRatios ? v.GEAR_EFFICIENCY(g) : 0.0f;
    }
    // The shift tables end at the eighth gear.
    const int top = static_cast<int>(n) - 1;
    s.topGear = top < 0 ? 0 : (top > G_EIGHTH ? G_EIGHTH : top);
    s.numSpeedLimiter = v.Num_SPEED_LIMITER();
    s.speedLimiter[0] = s.numSpeedLimiter > 0 ? v.SPEED_LIMITER(0) : 0.0f;
    s.speedLimiter[1] = s.numSpeedLimiter > 1 ? v.SPEED_LIMITER(1) : 0.0f;
    v.ENGINE_BRAKING(s.braking);
    s.numBraking = s.braking.GetLength();
    s.braking0 = s.numBraking > 0 ? s.braking.Get<float>(0) : 0.0f;
    // Pointers into the attribute data rather than copies, so they have to be taken again whenever
    // mVehicleInfo changes collection.
    s.upThrottle = &v.UPSHIFT_THROTTLE();
    s.upClutch = &v.UPSHIFT_CLUTCH();
    s.downThrottle = &v.DOWNSHIFT_THROTTLE();
    s.downClutch = &v.DOWNSHIFT_CLUTCH();
    // Negative marks the blend speeds as not worked out; DoECU derives them from the new limits
    // when it next runs in a forward gear.
    mECUStartBlend = -1.0f;
    mECUTopBlend = -1.0f;
}

// Puts the running state back to first gear at idle. Temperature, sabotage, a blown engine and the
// nitrous charge keep their values.
void Engine::Reset() {
    mDriveTorque = 0.0f;
    mDriveTorqueAtEngine = 0.0f;
    mGear = G_FIRST;
    mGearShiftTimer = 0.0f;
    mThrottle = 0.0f;
    mSpool = 0.0f;
    mPSI = 0.0f;
    mInductionBoost = 0.0f;
    mAngularVelocity = mSpecs.idle * kRpmToRad;
    mAngularAcceleration = 0.0f;
    mTransmissionVelocity = 0.0f;
    mPreviousTransmissionVelocity = 0.0f;
    mNOSBoost = 1.0f;
    mNOSEngaged = 0.0f;
    mClutchRPMDiff = 0.0f;
    mSportShifting = 0.0f;
    mRPM = mSpecs.idle;
    mRPMBogging = 0.0f;
    mShiftStatus = SHIFT_STATUS_NONE;
    mShiftPotential = SHIFT_POTENTIAL_NONE;
    mClutch.Reset();
    mTorqueRatio = 0.0f;
    mClutchGrinding = 0.0f;
    mClutchGrindImpulse = 0;
    CalcShiftPoints();
}

// The cached interfaces could outlive the behaviours that provide them, so they are found again
// when the AI or the suspension is exchanged. While input or chassis is null the tick returns
// early.
void Engine::OnBehaviorChange(const UCrc32 &mechanic) {
    const uint32_t m = mechanic.GetValue();
    if (m == BEHAVIOR_MECHANIC_AI.mHash32) {
        mIInput = Behavior::GetOwner()->Find<IInput>();
        mCheater = Behavior::GetOwner()->Find<ICheater>();
    } else if (m == BEHAVIOR_MECHANIC_SUSPENSION.mHash32) {
        mChassis = Behavior::GetOwner()->Find<IChassis>();
    }
}

void Engine::SetAttributes(Attrib::Gen::pvehicle &attributes) {
    const void *p = attributes.GetAttributePointer(Attrib::Gen::pvehicle::vehicle_Key(), 0);
    const Attrib::Collection *c = p ? static_cast<const Attrib::RefSpec *>(p)->GetCollection() : nullptr;
    if (!c)
        return;
    // mVehicleInfo has to change first, since the calls after it read from it.
    mVehicleInfo.Change(c);
    mNOSInfo.Change(BehaviorSpecsPtr<Attrib::Gen::nos>::Open(mVehicleInfo, Attrib::Gen::vehicle::NOS_Key()));
    BindInduction();
    LoadSpecs();
}

// Small readers.

float Engine::Ratio(int gear) const {
    return gear >= 0 && gear < static_cast<int>(Physics::Info::kMaxGearRatios) ? mSpecs.ratio[gear] : 0.0f;
}

float Engine::Efficiency(int gear) const {
    return gear >= 0 && gear < static_cast<int>(Physics::Info::kMaxGearRatios) ? mSpecs.efficiency[gear]
                                                                               : 0.0f;
}

// A car held at the drag start line has its gearbox losses switched off.
float Engine::GearEfficiency() const {
    return mVehicle && mVehicle->IsDragStaging() ? 1.0f : Efficiency(mGear);
}

DriverStyle Engine::Style() const {
    return mVehicle ? mVehicle->GetDriverStyle() : STYLE_NONE;
}

float Engine::VehicleSpeed() const {
    return mVehicle ? mVehicle->GetSpeed() : 0.0f;
}

bool Engine::IsStaging() const {
    return mVehicle && mVehicle->IsStaging();
}

float Engine::CurveX(const Curve *curve) const {
    return curve ? curve->xMax : 0.0f;
}

// Engine answers.

bool Engine::UseRevLimiter() const {
    return mIInput && mIInput->IsAutomaticShift();
}

Hp Engine::GetMinHorsePower() const {
    return Physics::Info::Torque(mVehicleInfo.TORQUE(), mSpecs.idle) * mSpecs.idle / 5252.0f;
}

Hp Engine::GetHorsePower() const {
    // GetEngineTorque answers in newton metres, so 0.7376 turns it back into foot-pounds: 400 at
    // 5252 rpm and full throttle gives about 295 hp.
    return GetEngineTorque(mRPM) * mThrottle * mRPM * 0.7376f / 5252.0f;
}

void Engine::SetTractionControlLevel(int level) {
    mTractionControlLevel = level;
    if (level != 0 || !mChassis)
        return;
    for (unsigned int i = 0; i < 4; ++i)
        if ((i < 2 && FrontDriven()) || (i >= 2 && RearDriven()))
            mChassis->SetWheelMaximumTorqueRatio(i, 0.0f);
}

float Engine::GetEngineTorque(float rpm) const {
    // The curve is in foot-pounds; the result is in newton metres and includes the gain of forced
    // induction.
    float t = Physics::Info::Torque(mVehicleInfo.TORQUE(), rpm) * kFtLbToNm *
              (1.0f + mForcedInduction.GetRelativeTorqueGain());
    if (!mVehicle || mVehicle->GetDriverClass() != DRIVER_REMOTE)
        t *= mNOSBoost;
    // Every car revs alike in cinematics.
    if (INIS::mInstance && mGear == G_NEUTRAL && mSpecs.maxTorque > kTiny)
        t *= 600.0f / mSpecs.maxTorque;
    return t;
}

// Gives engine braking as a negative torque, a fraction of the full torque that in gear is read
// from a table over the revs.
float Engine::GetBrakingTorque(float full, float rpm) const {
    const unsigned int n = mSpecs.numBraking;
    if (n < 2)
        return -mSpecs.braking0 * full;
    float fraction;
    if (mGear == G_NEUTRAL) {
        fraction = mSpecs.brakingNeutral;
    } else {
        // The index stays in the table when the red line lies past MAX_RPM;
        // an empty rev range reads the first entry.
        const float span = mSpecs.maxRPM - mSpecs.idle;
        const float last = static_cast<float>(n - 1);
        float x = 0.0f;
        // With four entries, idle 1000, maxRPM 7000 and a higher red line than the revs, 4000 rpm
        // gives x = 3 * 3000 / 6000 = 1.5, between entries 1 and 2.
        if (span > kTiny)
            x = Clamp(last * (Clamp(rpm, mSpecs.idle, mSpecs.redLine) - mSpecs.idle) / span, 0.0f, last);
        const int i = bFloatToInt(x);
        const float f = x - static_cast<float>(i);
        const float a = mSpecs.braking.Get<float>(static_cast<uint32_t>(i));
        const unsigned int j =
            static_cast<unsigned int>(i) + 1 < n ? static_cast<unsigned int>(i) + 1 : n - 1;
        const float b = mSpecs.braking.Get<float>(j);
        fraction = a + (b - a) * f;
    }
    return -Clamp(fraction, 0.0f, 1.0f) * full;
}

void Engine::ComputeDriveTorques(float throttle, float rpm, bool kick, float &full, float &drive) const {
    full = GetEngineTorque(rpm);
    // Bogging takes away up to half the torque: 400 rpm of it at an idle of 800 gives b = 0.5 and
    // a factor of 0.75.
    if (mRPMBogging > kTiny && mGear != G_NEUTRAL) {
        const float b = mSpecs.idle > kTiny ? Clamp(mRPMBogging / mSpecs.idle, 0.0f, 1.0f) : 0.0f;
        full *= 0.5f + 0.5f * (1.0f - b);
    }
    if (kick)
        full *= 10.0f;
    drive = full * throttle;
}

// Engine braking fades with the cube of what the throttle leaves closed: at half throttle an
// eighth remains.
float Engine::ComputeBrakingTorque(float throttle, float rpm, float full) const {
    float t = GetBrakingTorque(full, rpm);
    float w = GetDifferentialAngularVelocity(false);
    if (std::fabs(w) < 0.1f)
        w = 0.0f;
    // When the wheels turn against the selected gear the sign flips, so that the torque still
    // opposes their turning.
    if (mGear != G_NEUTRAL && ((w < 0.0f && mGear != G_REVERSE) || (w > 0.0f && mGear == G_REVERSE)))
        t = -t;
    const float open = 1.0f - throttle;
    return t * open * open * open;
}

// Engine braking resists the wheels' turning: while they hardly turn it
// fades with their speed, so that it never pushes a car that stands still
// (its sign for wheels turning forwards would drive the car backwards).
float Engine::WheelSideBraking(float brake, float sign) const {
    const float w = GetDifferentialAngularVelocity(false);
    if (std::fabs(w) >= 0.1f)
        return brake;
    // With brake -100 and sign 1, w = 0.05 gives -50, w = -0.05 gives 50, and standing wheels give
    // 0.
    return -std::fabs(brake) * (w / 0.1f) * sign;
}

// Sums the scaled ideal torques of the wheels on the driven axles, less their brake torque, and
// divides by gearing and efficiency to get the limit at the engine. A sum of 3000 with ratio 10
// and efficiency 0.75 gives 400.
float Engine::ComputeIdealDriveTorque(float ratio, int gear, float multiplier) const {
    if (!mChassis)
        return 0.0f;
    const float s = multiplier * 0.959f;
    float sum = 0.0f;
    for (unsigned int axle = 0; axle < 2; ++axle) {
        if ((axle == 0 && !FrontDriven()) || (axle == 1 && !RearDriven()))
            continue;
        const unsigned int w = axle * 2;
        sum += s * (mChassis->GetWheelIdealTorque(w) + mChassis->GetWheelIdealTorque(w + 1)) -
               (mChassis->GetWheelBrakeTorque(w) + mChassis->GetWheelBrakeTorque(w + 1));
    }
    const float eff = mVehicle && mVehicle->IsDragStaging() ? 1.0f : Efficiency(gear);
    const float d = std::fabs(ratio) * eff;
    // Without a gear to turn through there is nothing to cap.
    return d > kTiny ? sum / d : FLT_MAX;
}

// Scales the ideal torque for the traction control level. Level 0 falls to the default, but the
// tick does not cap the torque at that level.
float Engine::GetTargetTorqueRatioMultiplier(int level) {
    switch (level) {
    case 1:
        return 2.0f;
    case 2:
        return 1.5f;
    case 3:
        return 1.0f;
    case 4:
        return 0.8f;
    case 5:
        return 2.0f;
    default:
        return 0.0f;
    }
}

// Takes the mean speed of each driven axle and picks one. Without direction the larger magnitude
// wins and keeps its sign; with direction, the fastest in the sense of the gear wins, or 0 if none
// turns that way. Axles at 10 and -12 give -12, or 10 in a forward gear with direction.
float Engine::GetDifferentialAngularVelocity(bool directional) const {
    float result = 0.0f;
    if (!mChassis)
        return result;
    for (unsigned int axle = 0; axle < 2; ++axle) {
        if ((axle == 0 && !FrontDriven()) || (axle == 1 && !RearDriven()))
            continue;
        const int w = static_cast<int>(axle) * 2;
        const float mean =
            0.5f * (mChassis->GetWheelAngularVelocity(w) + mChassis->GetWheelAngularVelocity(w + 1));
        if (!directional) {
            if (std::fabs(mean) > std::fabs(result))
                result = mean;
        } else if (mGear == G_REVERSE) {
            result = mean < result ? mean : result;
        } else {
            result = mean > result ? mean : result;
        }
    }
    return result;
}

// Shifts the driven wheels by the gap between w and the present speed. Going from 40 to 50, wheels
// at 38 and 42 both become 50 when the car is slow or the axle is off the ground; otherwise they
// become 48 and 52, which keeps their difference.
void Engine::SetDifferentialAngularVelocity(float w) {
    if (!mChassis)
        return;
    const float delta = w - GetDifferentialAngularVelocity(false);
    const bool slow = !mVehicle || mVehicle->GetAbsoluteSpeed() * kMpsToMph < 40.0f;
    for (unsigned int axle = 0; axle < 2; ++axle) {
        if ((axle == 0 && !FrontDriven()) || (axle == 1 && !RearDriven()))
            continue;
        const int a = static_cast<int>(axle) * 2, b = a + 1;
        const float va = mChassis->GetWheelAngularVelocity(a), vb = mChassis->GetWheelAngularVelocity(b);
        if (slow || (!mChassis->IsWheelOnGround(a) && !mChassis->IsWheelOnGround(b))) {
            const float mean = 0.5f * (va + vb);
            mChassis->SetWheelAngularVelocity(a, mean + delta);
            mChassis->SetWheelAngularVelocity(b, mean + delta);
        } else {
            mChassis->SetWheelAngularVelocity(a, va + delta);
            mChassis->SetWheelAngularVelocity(b, vb + delta);
        }
    }
}

float Engine::GetDriveWheelSlippage() const {
    if (!mChassis)
        return 0.0f;
    float sum = 0.0f;
    int n = 0;
    for (unsigned int i = 0; i < 4; ++i)
        if ((i < 2 && FrontDriven()) || (i >= 2 && RearDriven())) {
            sum += mChassis->GetWheelSlip(i);
            ++n;
        }
    return n ? sum / static_cast<float>(n) : 0.0f;
}

float Engine::TransmissionAVFromGroundSpeed(float ratio) const {
    const IRigidBody *body = GetIOwner()->GetRigidBody();
    if (!body)
        return 0.0f;
    UMath::Vector3 forward;
    body->GetForwardVector(forward);
    const float speed = UVector3(body->GetLinearVelocity()).Dot(forward);
    const float radius = mSpecs.wheelRadius[FrontDriven() ? 0 : 1];
    // A wheel of no size has no road speed to give.
    return radius > kTiny ? speed / radius * ratio : 0.0f;
}

// Acts on driven wheels in the air. maxAV carries the sign of the gear, so a wheel turning the
// other way gives a negative product and is stopped. The caller must have checked mChassis.
void Engine::LimitFreeWheels(float maxAV) {
    for (int i = 0; i < 4; ++i) {
        if (!((i < 2 && FrontDriven()) || (i >= 2 && RearDriven())) || mChassis->IsWheelOnGround(i))
            continue;
        const float w = mChassis->GetWheelAngularVelocity(i);
        if (w * maxAV < 0.0f)
            mChassis->SetWheelAngularVelocity(i, 0.0f);
        else if (std::fabs(w) > std::fabs(maxAV))
            mChassis->SetWheelAngularVelocity(i, maxAV);
    }
}

void Engine::LimitWheelsAV(float cap) {
    for (int i = 0; i < 4; ++i)
        if ((i < 2 && FrontDriven()) || (i >= 2 && RearDriven()))
            mChassis->SetWheelMaxAngularVelocity(i, cap);
}

Rpm Engine::GetSpeedometer() const {
    return Physics::Info::Speedometer(mVehicleInfo, mTransmissionVelocity * kRadToRpm, GetGear());
}

Rpm Engine::GetMaxSpeedometer() const {
    if (mSpecs.numRatios == 0)
        return 0.0f;
    const float top = Physics::Info::Speedometer(mVehicleInfo, mSpecs.redLine, GetTopGear());
    return mECUStartBlend > 0.0f && top > mECUStartBlend ? mECUStartBlend : top;
}

// Engine damage.

bool Engine::Blow() {
    if (mBlown)
        return false;
    mSabotage = 0.0f;
    mBlown = true;
    EEngineBlown::Create(GetIOwner()->GetInstanceHandle());
    return true;
}

void Engine::Sabotage(float time) {
    // A running countdown is not restarted. mSabotage holds the end time on the Sim clock, and 0
    // means none.
    if (mSabotage > 0.0f || time <= kTiny || mBlown)
        return;
    mSabotage = Sim::GetTime() + time;
}

// Throttle, nitrous and the speed limiter.

float Engine::DoThrottle(float dT) {
    if (mBlown)
        return 0.0f;
    const DriverStyle style = Style();
    if (style != mCurrentDriverStyle || !mThrottleObject) {
        mCurrentDriverStyle = style;
        delete mThrottleObject;
        mThrottleObject = nullptr;
        switch (style) {
        case STYLE_RACING:
        case STYLE_HIGH_SPEED:
        case STYLE_TRAFFIC:
            mThrottleObject = new Physics::Core::ThrottleRacing();
            break;
        case STYLE_DRAG:
            mThrottleObject = new Physics::Core::ThrottleDrag();
            break;
        case STYLE_DRIFT:
            mThrottleObject = new Physics::Core::ThrottleDrift();
            break;
        default:
            break;
        }
    }
    if (!mIInput || !mThrottleObject)
        return 0.0f;
    float traction = 0.0f;
    for (unsigned int i = 0; i < 4; ++i)
        traction += mChassis->GetWheelTraction(i);
    mThrottleInputs.isNosBeingUsed = IsNOSEngaged();
    mThrottleInputs.gasInput = mIInput->GetControlGas();
    mThrottleInputs.gear = mGear;
    mThrottleInputs.speed = VehicleSpeed();
    mThrottleInputs.timeSinceDownshift = mDrivingHistory.mTimeSinceDownShifted;
    mThrottleInputs.averageTraction = traction * 0.25f;
    return mThrottleObject->CalcThrottle(mThrottleInputs, dT, true);
}

bool Engine::HasNOS() const {
    return mNOSInfo.NOS_CAPACITY() > 0.0f && mNOSInfo.TORQUE_BOOST() > 0.0f;
}

void Engine::ChargeNOS() {
    if (HasNOS())
        mNOSNumStages = mNOSInfo.NOS_NUM_STAGES();
}

// Gives the factor for the engine torque. Once started, a charge burns to its end whether or not
// the input is held.
float Engine::DoNos(float dT, bool engage) {
    if (!HasNOS())
        return 1.0f;
    engage = engage && mGear >= G_FIRST && mThrottle > 0.0f && !mBlown;
    const float capacity = mNOSInfo.NOS_CAPACITY();
    if (capacity <= 0.0f) {
        mNOSEngaged = 0.0f;
        mNOSCapacity = 0.0f;
        return 1.0f;
    }
    // Starting needs an empty charge and a finished fade, and takes one stage. The boost begins on
    // the next tick.
    if (engage && mNOSEngaged < kTiny && mNOSNumStages > 0 && mNOSCapacity < kTiny) {
        mNOSCapacity = 1.0f;
        --mNOSNumStages;
        return 1.0f;
    }
    if (mNOSCapacity > 0.0f) {
        float p = 1.0f;
        if (IPlayer *player = GetIOwner()->GetPlayer())
            p = 2.0f - player->GetNOSModifier();
        const float c = mCheater ? 1.0f - 0.5f * mCheater->GetCatchupCheat() : 1.0f;
        // Before the modifiers the charge runs from 1 to 0 in NOS_CAPACITY seconds. A player
        // modifier of 1.5 halves the rate, and a catch-up cheat of 1 halves it again.
        const float left = mNOSCapacity - dT / capacity * p * c;
        mNOSCapacity = left > 0.0f ? left : 0.0f;
        mNOSEngaged = 1.0f;
        return 1.0f + mNOSInfo.TORQUE_BOOST();
    }
    // With the charge gone there is no boost, but mNOSEngaged fades over NOS_DISENGAGE seconds and
    // holds off the next stage until it is out.
    const float disengage = mNOSInfo.NOS_DISENGAGE();
    if (mNOSEngaged > 0.0f && disengage > 0.0f) {
        const float e = mNOSEngaged - dT / disengage;
        mNOSEngaged = e > 0.0f ? e : 0.0f;
    } else {
        mNOSEngaged = 0.0f;
    }
    return 1.0f;
}

void Engine::DoECU() {
    if (mGear < G_FIRST)
        return;
    if (mECUStartBlend < 0.0f || mECUTopBlend < 0.0f) {
        float start = mSpecs.speedLimiter[0] * kMphToMps;
        float top = mSpecs.speedLimiter[1] * kMphToMps;
        // Equal limits are spread by 0.1 on both sides so that there is a span to divide by: 60
        // mph twice gives about 26.72 to 26.92 m/s. Two zeros give a negative start, which the
        // check below takes as no limit.
        if (start == top) {
            start -= 0.1f;
            top += 0.1f;
        }
        mECUStartBlend = start;
        mECUTopBlend = top;
    }
    const float start = mECUStartBlend, top = mECUTopBlend;
    if (!(start > 0.0f && start <= top) || !mVehicle)
        return;
    const float speed = mVehicle->GetAbsoluteSpeed();
    if (speed <= start)
        return;
    const float span = top - start;
    // Cuts the throttle in a straight line: with 40 to 50, a speed of 45 leaves half of it and 50
    // or more leaves none.
    const float f = span > kTiny ? Clamp((speed - start) / span, 0.0f, 1.0f) : 0.0f;
    mThrottle *= 1.0f - f;
}

// The tick.

void Engine::UpdateAirborneAids() {
    if (!mVehicle)
        return;
    if (mChassis->GetNumWheelsOnGround() == 0) {
        if (!mbNeedToRestoreDrivingAidsState) {
            for (int aid = TRACTION_CONTROL; aid < NUM_DRIVER_AIDS; ++aid)
                mVehicle->SetDriverAidLevel(static_cast<DriverAidType>(aid), 0, false);
            mbNeedToRestoreDrivingAidsState = true;
        }
    } else if (mbNeedToRestoreDrivingAidsState) {
        mVehicle->RestoreDriverAidLevels_All();
        mbNeedToRestoreDrivingAidsState = false;
    }
}

void Engine::ApplyShiftCurves() {
    // The curves are read back from their end by the time that remains, so that they finish with
    // the shift: xMax 0.5 with 0.2 left reads x = 0.3.
    const float t = mClutch.GetTimeUntilTransition();
    if (t <= 0.0f)
        return;
    const Curve *throttle = nullptr, *clutch = nullptr;
    const bool up = mClutch.GetState() == CLUTCH_STATE_UPSHIFT;
    if (up) {
        throttle = mSpecs.upThrottle;
        clutch = mSpecs.upClutch;
    } else if (mClutch.GetState() == CLUTCH_STATE_DOWNSHIFT && VehicleSpeed() > 5.0f) {
        throttle = mSpecs.downThrottle;
        clutch = mSpecs.downClutch;
    } else {
        return;
    }
    const float mT = CurveX(throttle), mC = CurveX(clutch);
    float xT = mT - t, xC = mC - t;
    // A drag shift error stretches the shift.
    if (up && mCurrentDriverStyle == STYLE_DRAG && mShiftErrorDelay >= kTiny) {
        // Scales the time so that the curve spans the longer shift: with mT 0.5 and a delay of
        // 0.5, 1.0 left reads 0 and 0.5 left reads 0.25.
        xT = mT - t * mT / NonZero(mT + mShiftErrorDelay);
        xC = mC - t * mC / NonZero(mC + mShiftErrorDelay);
    }
    // Replaces the driver's throttle, along with any cut by DoECU, for as long as the shift runs.
    mThrottle = Clamp(throttle->GetValue(xT), 0.0f, 1.0f);
    mClutch.SetPedalInput(Clamp(clutch->GetValue(xC), 0.0f, 1.0f));
}

// In reverse, or in first after an upshift, opens the clutch when the car stands at idle without
// throttle, so that the engine is not tied to still wheels, and otherwise closes it over a short
// delay. Neutral opens an engaged clutch; the remaining cases close it with the shift's own delay.
void Engine::DoAutomaticClutch(float idleAV) {
    if (mGear == G_REVERSE || (mGear == G_FIRST && mClutch.GetIsUpshifting())) {
        const float band = idleAV + kIdleBand;
        if (mAngularVelocity <= band && mTransmissionVelocity <= band && mThrottle < 0.1f &&
            std::fabs(VehicleSpeed()) < 0.1f) {
            if (mClutch.GetState() == CLUTCH_STATE_ENGAGED)
                mClutch.SetState(CLUTCH_STATE_DISENGAGED);
        } else {
            mClutch.Engage(0.05f);
        }
    } else if (mGear == G_NEUTRAL) {
        if (mClutch.GetState() == CLUTCH_STATE_ENGAGED)
            mClutch.SetState(CLUTCH_STATE_DISENGAGED);
    } else {
        mClutch.Engage(GetShiftDelay(mGear, mClutch.GetIsUpshifting()));
    }
}

void Engine::UpdateLaunch(float groundRPM) {
    const bool drag = Style() == STYLE_DRAG;
    const bool staging = IsStaging();
    if (drag && mGear == G_FIRST && mIInput && mIInput->IsManualClutch()) {
        if (mIInput->GetControlClutch() < kTiny && !staging && std::fabs(VehicleSpeed()) < 0.1f)
            mPerfectLaunchError = CalcPerfectLaunchError();
    } else if (staging) {
        mPerfectLaunchError = 0.0f;
    }
    const bool engaged = mClutch.GetState() == CLUTCH_STATE_ENGAGED;
    // In a drag race, road speed too low for the gear bogs the engine by the shortfall below idle.
    // In first gear a negative launch error does it instead, fading as mRPM rises through the
    // launch range: an error of -2 halfway up gives 2 * 0.5 * 150 = 150 rpm.
    if (groundRPM < mSpecs.idle && mGear != G_FIRST && mGear != G_REVERSE && engaged && drag) {
        mRPMBogging = mSpecs.idle - groundRPM;
    } else if (mPerfectLaunchError < -kTiny && mGear == G_FIRST && engaged && drag) {
        float range = 0.0f;
        const float low = GetPerfectLaunchRange(range);
        const float f = range > kTiny ? Clamp((mRPM - low) / range, 0.0f, 1.0f) : 0.0f;
        mRPMBogging = -mPerfectLaunchError * (1.0f - f) * 150.0f;
    } else {
        mRPMBogging = 0.0f;
    }
}

void Engine::UpdateTemperature(float limitRPM, float dT) {
    if (Style() != STYLE_DRAG || IsStaging() || mGear == mSpecs.topGear)
        return;
    // Holding the rev limit heats by 175 a second: from 200 to 250 takes about 0.29 seconds, and
    // more than a further second at the ceiling blows the engine. A tick below the ceiling
    // restarts that second.
    if (mGear >= G_FIRST && mRPM >= limitRPM - 1.0f)
        mEngineTemperature += 175.0f * dT;
    else
        mEngineTemperature -= 30.0f * dT;
    if (mEngineTemperature >= Tweak_EngineTemperatureBlow) {
        mEngineTemperature = Tweak_EngineTemperatureBlow;
        mEngineMaxTemperatureTimer += dT;
    } else {
        mEngineMaxTemperatureTimer = 0.0f;
        if (mEngineTemperature < 200.0f)
            mEngineTemperature = 200.0f;
    }
    if (mEngineMaxTemperatureTimer > 1.0f)
        Blow();
}

void Engine::OnTaskSimulate(float dT) {
    // Saved before any return, so that the acceleration further down compares two neighbouring
    // ticks.
    mPreviousTransmissionVelocity = mTransmissionVelocity;
    if (!mIInput || !mChassis)
        return;
    DrivingHistory &h = mDrivingHistory;
    h.mSmoothedBrake = 0.5f * h.mSmoothedBrake + 0.5f * mIInput->GetControlBrake();
    h.mSmoothedSteering = 0.5f * h.mSmoothedSteering + 0.5f * mIInput->GetControlSteering();
    h.mSmoothedGas = 0.5f * h.mSmoothedGas + 0.5f * mIInput->GetControlGas();
    h.mTimeSinceDownShifted += dT;
    h.mTimeSinceUpShifted += dT;
    // The axle and wheel loops use indices 0 to 3, so other layouts get just the smoothed history
    // above.
    if (mChassis->GetNumWheels() != 4)
        return;

    // The order matters: DoNos needs this tick's throttle to decide whether to start, and DoECU
    // then scales the same value.
    mThrottle = DoThrottle(dT);
    mNOSBoost = DoNos(dT, mIInput->GetControlNOS());
    DoECU();
    if (mClutchGrindImpulse > 0)
        --mClutchGrindImpulse;
    else
        mClutchGrinding = 0.0f;
    UpdateAirborneAids();
    const int onGround = mChassis->GetNumWheelsOnGround();
    if (onGround > 0)
        DoShifting(dT);

    const float limitRPM = UseRevLimiter() ? mSpecs.redLine : mSpecs.maxRPM;
    const float limitAV = limitRPM * kRpmToRad;
    const float idleAV = mSpecs.idle * kRpmToRad;
    const bool coupled = mGear != G_NEUTRAL && mClutch.GetState() != CLUTCH_STATE_DISENGAGED;
    const float inertia = NonZero(coupled ? mSpecs.inertiaFull : mSpecs.inertiaFree);
    // Share of the load that reaches the engine: 1 with four wheels down, 0.5 with two, and 0.25
    // with one or none.
    const float wheelFactor = onGround > 1 ? 0.25f * static_cast<float>(onGround) : 0.25f;
    const float sign = mGear == G_REVERSE ? -1.0f : 1.0f;
    // Negative in reverse, so that positive engine speeds stand for wheels turning backwards in
    // all that follows.
    const float ratio = Ratio(mGear) * mSpecs.finalGear * sign;
    const float engineRPM = mAngularVelocity * kRadToRpm;
    const float groundRPM = TransmissionAVFromGroundSpeed(ratio) * kRadToRpm;

    // Clutch control.
    float clutchFactor;
    bool kick = false;
    if (mIInput->IsManualClutch()) {
        const float c = 1.0f - mIInput->GetControlClutch();
        mClutch.Update(dT);
        // During a timed shift the player's clutch takes over when it is pressed at least as far
        // as the shift holds it, or when the time is up.
        if (c <= mClutch.GetOutput() || mClutch.GetTimeUntilTransition() <= 0.0f)
            mClutch.SetManualClutchState(c);
        clutchFactor = c;
    } else if (mClutchKick != CLUTCH_KICK_INACTIVE && Style() == STYLE_DRIFT) {
        if (mClutchKick == CLUTCH_KICK_DISENGAGING) {
            mClutch.SetManualClutchState(0.0f);
            clutchFactor = 0.0f;
        } else {
            mClutch.SetManualClutchState(1.0f);
            clutchFactor = 1.0f;
            kick = true;
            mClutchKickTimer -= dT;
            mChassis->SetClutchKickExtraTireSpin(Clamp(1.0f - mClutchKickTimer, 0.0f, 1.0f));
            if (mClutchKickTimer <= 0.0f) {
                mChassis->SetClutchKickExtraTireSpin(0.0f);
                mClutchKick = CLUTCH_KICK_INACTIVE;
            }
        }
    } else {
        clutchFactor = mClutch.Update(dT);
    }

    ApplyShiftCurves();
    mThrottle = Clamp(mThrottle, 0.0f, 1.0f);
    mForcedInduction.Update(mVehicleInfo, mRPM, mThrottle, dT);
    // Neutral may go on with a ratio of 0 so that the engine can still rev; the divisions by ratio
    // below have their own checks.
    if (ratio == 0.0f && mGear != G_NEUTRAL)
        return;
    if (!mIInput->IsManualClutch())
        DoAutomaticClutch(idleAV);

    // Gearbox input speed from the driven wheels.
    float d = GetDifferentialAngularVelocity(true);
    if (std::fabs(d) < 0.01f)
        d = 0.0f;
    // Maps still wheels to idle and wheels at the limit to limitAV. With idle 100 and limit 800
    // the factor is 0.875, so d * ratio of 0 gives 100 and 800 gives 100 + 700 = 800.
    const float spread = limitAV > kTiny ? (limitAV - idleAV) / limitAV : 0.0f;
    mTransmissionVelocity = idleAV + d * ratio * spread;
    float transAccel = dT > 0.0f ? (mTransmissionVelocity - mPreviousTransmissionVelocity) / dT : 0.0f;
    if (std::fabs(transAccel) < 0.1f)
        transAccel = 0.0f;

    // Traction control.
    const float m = GetTargetTorqueRatioMultiplier(mTractionControlLevel);
    const float ideal = ComputeIdealDriveTorque(ratio, mGear, m);
    for (unsigned int i = 0; i < 4; ++i)
        mChassis->SetWheelMaximumTorqueRatio(i, m);

    UpdateLaunch(groundRPM);

    // Torques.
    float full, drive;
    ComputeDriveTorques(mThrottle, engineRPM, kick, full, drive);
    mIsTractionControlOn = false;
    if (mTractionControlLevel != 0 && ideal < drive) {
        drive = ideal;
        mIsTractionControlOn = true;
    }
    const float brake = ComputeBrakingTorque(mThrottle, engineRPM, full);
    const float net = drive + brake;
    const float ideal1 = m == 1.0f ? ideal : ComputeIdealDriveTorque(ratio, mGear, 1.0f);
    mTorqueRatio = std::fabs(ideal1) > kTiny ? drive / ideal1 : 0.0f;
    mEngineBraking = net < 0.0f;

    // Torque through the clutch.
    float wheelDrive = 0.0f, wheelBrake = 0.0f, load = 0.0f;
    const ClutchState state = mClutch.GetState();
    const bool engaged = state == CLUTCH_STATE_ENGAGED && mGear != G_NEUTRAL;
    if (mGear != G_NEUTRAL) {
        if (state == CLUTCH_STATE_DISENGAGED) {
            mClutchRPMDiff = 0.0f;
        } else if (state == CLUTCH_STATE_ENGAGED) {
            wheelDrive = drive;
            wheelBrake = WheelSideBraking(brake, sign);
            // The load pushes back against the net torque; with four wheels down it cancels it,
            // and the corrections below then make the engine follow the gearbox.
            load = -net * wheelFactor;
            mClutchRPMDiff = 0.0f;
        } else {
            // A slipping clutch passes torque in proportion to clutchFactor, and a tenth of that
            // when the gearbox outruns the engine: 300 at 0.5 gives 150, or 15.
            const float slip = Clamp(mAngularVelocity - mTransmissionVelocity, -600.0f, 600.0f);
            mClutchRPMDiff = (mTransmissionVelocity - mAngularVelocity) * kRadToRpm;
            float t = drive * clutchFactor;
            if (slip < 0.0f)
                t *= 0.1f;
            if (t > 0.0f)
                wheelDrive = t;
            else
                wheelBrake = t;
            load = -t * wheelFactor;
        }
    }
    const float eff = GearEfficiency();
    mEngineBrakingTorque = wheelBrake * ratio * eff;

    if (engaged) {
        const float a = (net + load) / inertia;
        const float r2 = std::fabs(ratio) * std::fabs(ratio);
        const float k = 1.0f / inertia + (FrontDriven() ? mSpecs.torqueSplit * r2 : 0.0f) +
                        (RearDriven() ? (1.0f - mSpecs.torqueSplit) * r2 : 0.0f);
        // Turns the gap between the engine's acceleration and the gearbox's into a torque through
        // k. The engine's load takes it with either sign, the wheels just when it is negative and
        // lowers the drive.
        const float lock = (a - transAccel) / k;
        wheelDrive += lock < 0.0f ? lock : 0.0f;
        load -= lock * wheelFactor;
        if (onGround > 0) {
            if (mThrottle > 0.2f && GetDriveWheelSlippage() * sign > 0.1f) {
                // The engine follows the spinning wheels.
                mAngularVelocity = mTransmissionVelocity;
            } else {
                const float n = std::fabs(net);
                // Pulls the engine towards the gearbox like a spring, never harder than the net
                // torque: 3 rad/s apart gives 60, cut to 50 if net is 50.
                load += Clamp((mTransmissionVelocity - mAngularVelocity) * ClutchStiffness, -n, n);
            }
        }
    }

    // A sabotaged engine stutters until it blows.
    if (mSabotage > 0.0f) {
        const float left = mSabotage - Sim::GetTime();
        if (left <= 0.0f) {
            mSabotage = 0.0f;
            Blow();
        } else {
            mAngularVelocity += UMath::Sina(left * 12.0f) * mAngularVelocity * 0.5f;
        }
    }

    // Launch slip.
    if ((mGear == G_REVERSE || mGear == G_FIRST) && mThrottle > 0.0f && state == CLUTCH_STATE_ENGAGED &&
        load * net < 0.0f) {
        // Lightens the opposing load so that the engine can climb to its peak torque. With
        // clutchSlip 0.5 and full throttle, q is 0.5 at idle, which leaves a quarter of the load,
        // and 1 at mPeakTorqueRPM.
        const float s = mSpecs.clutchSlip * mThrottle;
        const float span = mPeakTorqueRPM - mSpecs.idle;
        const float f = span > kTiny ? Clamp((engineRPM - mSpecs.idle) / span, 0.0f, 1.0f) : 0.0f;
        const float q = 1.0f - s * (1.0f - mThrottle * f);
        load *= q * q;
    }

    mAngularAcceleration = (net + load) / inertia;
    mAngularVelocity = Clamp(mAngularVelocity + mAngularAcceleration * dT, idleAV, limitAV);

    // Wheels that would drive the engine over its limit through a clutch that is not open are
    // slowed to the speed that matches the limit.
    if (mTransmissionVelocity > limitAV && ratio != 0.0f && state != CLUTCH_STATE_DISENGAGED) {
        mTransmissionVelocity = limitAV;
        SetDifferentialAngularVelocity(limitAV / ratio);
    }
    if (ratio != 0.0f) {
        LimitFreeWheels(limitAV / ratio);
        LimitWheelsAV(mTransmissionVelocity / ratio);
    }
    if (wheelDrive + wheelBrake > 0.0f && mCheater)
        wheelDrive *= 1.0f + 0.5f * mCheater->GetCatchupCheat();
    // The lock correction can turn wheelDrive negative; that part is dropped, so slowing comes
    // from wheelBrake.
    mDriveTorqueAtEngine = (wheelDrive > 0.0f ? wheelDrive : 0.0f) + wheelBrake;
    mDriveTorque = mDriveTorqueAtEngine * ratio * eff;

    mRPM = Engine_SmoothRPM(IsShiftingGear() || mClutch.GetState() == CLUTCH_STATE_DISENGAGED, GetGear(), dT,
                            mRPM, mAngularVelocity * kRadToRpm, inertia);
    UpdateTemperature(limitRPM, dT);

    // A shift hint needs revs tied to the road, so there is none while the clutch is not locked or
    // the car is staging.
    if (mClutch.GetState() != CLUTCH_STATE_ENGAGED || IsStaging())
        mShiftPotential = SHIFT_POTENTIAL_NONE;
    else
        mShiftPotential = UpdateShiftPotential(GetGear(), mAngularVelocity * kRadToRpm, groundRPM);
}
