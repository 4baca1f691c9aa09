/*
 * Turns the driver's steering input into a front-wheel angle each tick for the racing, drag and
 * speed-challenge models. Update opens with BeginUpdate, shapes the input by device, usually
 * against a maximum angle found from speed, recent impacts and rear slip, and closes with
 * EndUpdate, which stores what the next tick starts from. Finding the maximum also sets
 * mCounterSteering and mLastMaximum, which the input blend and the force feedback read afterwards.
 * OnCollision feeds in from outside: it starts the timer that narrows the range and records wall
 * turns that the next Update clears. Angles are in degrees, but mSteering and the force feedback
 * state are in turns. Update does nothing until SetTireInfo has supplied the vehicle attributes.
 */
#include "Physics/SteeringHuman.hpp"
#include "Physics/SteeringSupport.hpp"

#include <algorithm>
#include <cmath>

#include "Generated/AttribSys/table_data.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Math/Spline.hpp"
#include "Math/Table.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Sim/common/Sim.hpp"

float SteeringSpeed = 180.0f;
float Tweak_MinSteeringSpeed = 15.0f;
float Tweak_MaxSteeringSpeed = 250.0f;
float Tweak_SteeringCenterMinSpeedFactor = 1.0f;
float SteeringRangeMaxSpeed = 110.0f;
int SteeringSpeedLimitAngle = 1;
int SteeringAdvancedLimitAngle = 1;
int SteeringLimitSpeed = 1;
float SteeringDeadZoneAngle = 0.0f;
int Tweak_SteeringInstantaneousAlignmentWhenNoSteeringInput = 0;
float Tweak_SteeringInstantaneousAlignmentBelowSpeed = 0.0f;
int Tweak_UseNewDynamicSteerRange = 0;
float Tweak_DynamicSteeringRangeMinSpeedBlend_MPS = 8.0f;
float Tweak_DynamicSteeringRangeMaxSpeedBlend_MPS = 11.0f;
float Tweak_TuningSteering_Ratio = 0.2f;
// These four slip angles bound the strength zones in RacingMaxSteering and must stay in ascending
// order, since each blend runs between two neighbours.
float Tweak_CounterSteerStrengthMinAngle = 8.0f;
float Tweak_CounterSteerStrengthMedStartAngle = 20.0f;
float Tweak_CounterSteerStrengthMedEndAngle = 35.0f;
float Tweak_CounterSteerStrengthMaxAngle = 55.0f;
float Tweak_TankSlapperMinSpeed = 3000.0f;
// Added to the counter-steer strength, indexed by the number of counted swings; the fifth entry
// serves four swings and more.
float Tweak_TankSlapperExtraCounterSteer[5] = {0.0f, 0.6f, 1.2f, 4.0f, 8.0f};
float Tweak_DynamicCounterSteerRemapRangeLow = 0.3f;
float Tweak_DynamicCounterSteerRemapRangeHigh = 1.5f;
float Tweak_CollisionImpulseSteerMin = 10.0f;
float Tweak_CollisionImpulseSteerMax = 40.0f;
// Seconds. The reduction curve is read with unscaled elapsed seconds, so changing this moves the
// point where the curve is entered or left but does not stretch it.
float PostCollisionSteerReductionDuration = 1.0f;
float Tweak_WallSteerClosingSpeed = 7.5f;
float Tweak_WallSteerBodySpeed = 2.5f;

namespace {

using namespace SteeringSupport;
constexpr unsigned int kRemapTable = 0x29FEDE88u;
constexpr unsigned int kInputRateTable = 0xFDA2CB68u;
constexpr unsigned int kMeanInputTable = 0x9E236477u;
constexpr unsigned int kPadShapeRacing = 0x0986B59Fu;
constexpr unsigned int kPadShapeSpeedChallenge = 0xBBDAC07Bu;

// Each point pairs the seconds elapsed in the reduction with the share of the steering range left
// at full effect: nothing at 0, half at 0.2 s, all of it at 0.7 s.
const bVector2 kPostCollisionPoints[4] = {bVector2(0.0f, 0.2f), bVector2(0.2f, 0.5f), bVector2(0.5f, 0.7f),
                                          bVector2(0.7f, 1.0f)};
// Built during static initialisation from the array above, so the array has to stay defined before
// it in this file.
const Graph PostCollisionSteerReductionTable(kPostCollisionPoints, 4);

// The remap curve of the steering wheel; an empty curve without the table.
Curve RemapCurve() {
    Attrib::Gen::table_data table(kRemapTable);
    Curve c;
    c.Clone(table.curveData());
    return c;
}

// The curve with input and output exchanged; an empty curve when it has no inverse.
Curve Inverse(const Curve &c) {
    Curve out;
    // The three arrays may differ in length, so only the points present in all of them are used.
    // Fewer than two points form no segment to invert.
    const uint32_t n = std::min({c.X.Length(), c.Y.Length(), c.Y2.Length()});
    if (n < 2 || !out.Allocate(n))
        return Curve();
    float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f;
    float *x = const_cast<float *>(out.X.Data());
    float *y = const_cast<float *>(out.Y.Data());
    float *y2 = const_cast<float *>(out.Y2.Data());
    if (!Math::invertSpline(c.X.Data(), c.Y.Data(), c.Y2.Data(), c.xMin, c.xMax, c.yMin, c.yMax,
                            static_cast<int>(n), x, y, y2, xmin, xmax, ymin, ymax, static_cast<int>(n)))
        return Curve();
    out.xMin = xmin;
    out.xMax = xmax;
    out.yMin = ymin;
    out.yMax = ymax;
    return out;
}

} // namespace

// The counter-steer curve is copied from the remap curve and then inverted, which relies on the
// three members being declared in that order. mSpecs starts zeroed, so its null collection makes
// the first GetSpecs call fill it.
SteeringHuman::SteeringHuman()
    : mPrevious(0.0f), mMaximum(45.0f), mLastMaximum(45.0f), mLastInput(0.0f), mInputAverage(0.55f, 60.0f),
      mInputSpeedCoeffAverage(0.15f, 60.0f), mCollisionTimer(0.0f), mWallNoseTurn(0.0f), mWallSideTurn(0.0f),
      mSteering(0.0f), mCollisionBody(nullptr), mVehicle(nullptr), mVehicleInfo(nullptr), mAI(nullptr),
      mSteeringType(INVALID_STEERING), mCounterSteering(false), mTankSlapperCounter(0),
      mTankSlapperTimer(0.0f), mLastCounterSteerDir(COUNTER_STEER_LEFT), mSteeringWheelRemap(RemapCurve()),
      mSteeringWheelRemapCounterSteer(mSteeringWheelRemap),
      mSteeringWheelRemapCounterSteerInverse(Inverse(mSteeringWheelRemapCounterSteer)), mSpecs{},
      mInputRateTable(kInputRateTable), mMeanInputTable(kMeanInputTable), mPadShapeTable(kPadShapeRacing) {
    SteeringHuman::Reset();
}

// Returns the cached attributes, refilling them when the collection pointer differs from the
// cached one. That pointer is the whole cache key, and a null collection never counts as cached.
// mVehicleInfo is dereferenced at once, so callers must have it set.
const SteeringHuman::Specs &SteeringHuman::GetSpecs() {
    const Attrib::Gen::vehicle &v = *mVehicleInfo;
    if (mSpecs.collection == v.GetConstCollection() && mSpecs.collection)
        return mSpecs;
    Specs &s = mSpecs;
    s.collection = v.GetConstCollection();
    // Copies at most kBuckets entries. Speeds beyond the copied entries read the last one through
    // At, and an attribute without entries reads as 0.
    auto fill = [](Specs::PerSpeed &out, unsigned int n, auto get) {
        out.n = std::min(n, Specs::kBuckets);
        for (unsigned int i = 0; i < out.n; ++i)
            out.v[i] = get(i);
    };
    fill(s.steering, v.Num_STEERING(), [&](unsigned int i) { return v.STEERING(i); });
    fill(s.steeringSpeed, v.Num_STEERING_SPEED(), [&](unsigned int i) { return v.STEERING_SPEED(i); });
    fill(s.toeRear, v.Num_TOE(), [&](unsigned int i) { return v.TOE(i).Rear; });
    fill(s.strengthMin, v.Num_COUNTER_STEER_STRENGTH_MIN(),
         [&](unsigned int i) { return v.COUNTER_STEER_STRENGTH_MIN(i); });
    fill(s.strengthMed, v.Num_COUNTER_STEER_STRENGTH_MED(),
         [&](unsigned int i) { return v.COUNTER_STEER_STRENGTH_MED(i); });
    fill(s.strengthMax, v.Num_COUNTER_STEER_STRENGTH_MAX(),
         [&](unsigned int i) { return v.COUNTER_STEER_STRENGTH_MAX(i); });
    fill(s.throttleEffect, v.Num_COUNTER_STEER_RANGE_THROTTLE_EFFECT(),
         [&](unsigned int i) { return v.COUNTER_STEER_RANGE_THROTTLE_EFFECT(i); });
    s.rangeCount = v.Num_STEERING_RANGE();
    // A range table too long for the cache is not copied in part, since SpeedRange scales speed by
    // the full entry count; it reads such a table straight from the attributes.
    s.rangeKept = s.rangeCount <= Specs::kRange;
    for (unsigned int i = 0; s.rangeKept && i < s.rangeCount; ++i)
        s.range[i] = v.STEERING_RANGE(i);
    s.aligningTorque = v.STEERING_ALIGNING_TORQUE();
    s.counterSteerMinAngle = v.COUNTER_STEER_MIN_ANGLE();
    s.tankSlapperTimer = v.TANK_SLAPPER_TIMER();
    return s;
}

// Converts metres per second to miles per hour and divides by 20, so 27 m/s is 60.4 mph and falls
// in bucket 3. The sign is dropped, so reversing uses the same buckets as driving forward.
unsigned int SteeringHuman::Bucket(float speed) {
    const int i = bFloatToInt(std::fabs(speed) * 2.23699f * 0.05f);
    return i > 0 ? static_cast<unsigned int>(i) : 0u;
}

SteeringHuman::~SteeringHuman() {}

void *SteeringHuman::operator new(std::size_t size) {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "SteeringHuman");
}

// The virtual destructor makes the compiler pass the size of the most derived class here, so the
// size given to Free matches the one given to Alloc.
void SteeringHuman::operator delete(void *p, std::size_t size) {
    gFastMem.Free(p, static_cast<uint32_t>(size), "SteeringHuman");
}

// Clears the driving state but keeps the attached body, vehicle, attributes, AI and curves. It
// leaves the type invalid, so an override has to call its base first and set its own type
// afterwards.
void SteeringHuman::Reset() {
    mInputAverage.Reset(0.0f);
    mInputSpeedCoeffAverage.Reset(0.0f);
    mPrevious = mLastInput = mCollisionTimer = 0.0f;
    mWallNoseTurn = mWallSideTurn = mSteering = mTankSlapperTimer = 0.0f;
    mMaximum = mLastMaximum = 45.0f;
    mLastCounterSteerDir = COUNTER_STEER_LEFT;
    mSteeringType = INVALID_STEERING;
    mCounterSteering = false;
    mTankSlapperCounter = 0;
}

bool SteeringHuman::CalcFFBSteeringState(FFBSteeringState &state) const {
    state.isCounterSteering = mCounterSteering;
    state.currenSteering = mSteering;
    // 45 degrees expressed in turns.
    state.absoluteMaxSteering = 0.125f;
    // While counter-steering, the wheel passes through the remap curve, so the inverse curve finds
    // the wheel position that yields the last maximum. Otherwise the maximum is only converted to
    // turns: 30 degrees gives 0.083.
    state.idealSteeringRange =
        mCounterSteering
            ? mSteeringWheelRemapCounterSteerInverse.GetValue(mLastMaximum / 45.0f) * 45.0f / 360.0f
            : mLastMaximum / 360.0f;
    return true;
}

void SteeringHuman::OnCollision(const Sim::Collision::Info &info) {
    const float impulse = info.objAImmobile ? 0.0f : info.impulseA;
    if (impulse > Tweak_CollisionImpulseSteerMin) {
        const float k = Blend(impulse, Tweak_CollisionImpulseSteerMin, Tweak_CollisionImpulseSteerMax);
        // Taking the larger value keeps a light hit from shortening a reduction already running. A
        // hit with k = 0.5 sets half a second, so SpeedRange enters the curve about 0.5 s in,
        // where 0.7 of the range is already back.
        mCollisionTimer = std::max(PostCollisionSteerReductionDuration * k, mCollisionTimer);
    }
    const UVector3 closing(info.closingVel);
    // Only slow contacts with nearly upright surfaces go on to the wall turns. The comparisons are
    // negated so that a NaN also returns here.
    if (!(std::fabs(info.normal.y) < 0.1f) || !mCollisionBody ||
        !(closing.Dot(closing) < Tweak_WallSteerClosingSpeed * Tweak_WallSteerClosingSpeed))
        return;
    // A missing vehicle or simable ends as a null body and returns, which is why mVehicle can be
    // used unchecked further down.
    const ISimable *simable = mVehicle ? mVehicle->GetSimable() : nullptr;
    const IRigidBody *body = simable ? simable->GetRigidBody() : nullptr;
    if (!body)
        return;
    const UVector3 normal(info.normal);
    const UVector3 fwd(mCollisionBody->GetForwardVector());
    const UVector3 right(mCollisionBody->GetRightVector());
    const float s = normal.Dot(right);
    const float d = (UVector3(info.position) - body->GetPosition()).Dot(fwd);
    const float L = 0.75f * body->GetDimension().z;
    const UVector3 velA(info.objAVel);
    // Applies when the car is nearly still, faces the wall and touches it near the nose. The turn
    // is strongest head-on and fades as the wall becomes parallel to the car: s = 0.2 gives 0.8, s
    // = -0.2 gives -0.8 and s = 1 gives 0. Zero means unset, so the first contact to give a turn
    // holds until BeginUpdate clears it.
    if (mWallNoseTurn == 0.0f && velA.Magnitude() < Tweak_WallSteerBodySpeed && normal.Dot(fwd) <= 0.0f &&
        d > L)
        mWallNoseTurn = s > 0.0f ? 1.0f - s : -1.0f - s;
    // The reversing case accepts contacts near either end of the car. A tiny s is refused because
    // zero stands for no turn.
    if (mWallSideTurn == 0.0f && mVehicle->GetSpeed() < 0.0f && std::fabs(s) > kTiny && std::fabs(d) > L)
        mWallSideTurn = s;
}

// With n = 0 the answer is 0 although no such entry exists, so the caller must check for an empty
// attribute before reading it.
unsigned int SteeringHuman::Bucket(float speed, unsigned int n) {
    return n == 0 ? 0u : std::min(Bucket(speed), n - 1);
}

// Works out the range before counter-steering is considered. The result may exceed 45 degrees when
// tuning widens it; RacingMaxSteering applies the cap.
float SteeringHuman::SpeedRange(const HumanSteeringInputs &in, bool tuning) {
    float max = 45.0f;
    const Attrib::Gen::vehicle &v = *mVehicleInfo;
    const Specs &specs = GetSpecs();
    if (SteeringSpeedLimitAngle) {
        if (Tweak_UseNewDynamicSteerRange) {
            const float b = Blend(in.mSpeed, Tweak_DynamicSteeringRangeMinSpeedBlend_MPS,
                                  Tweak_DynamicSteeringRangeMaxSpeedBlend_MPS);
            max = (1.0f - b) * 45.0f + b * mMaximum;
        } else {
            const unsigned int n = specs.rangeCount;
            auto range = [&](unsigned int i) {
                return specs.rangeKept ? specs.range[i] : v.STEERING_RANGE(i);
            };
            // An empty range leaves the full angle: there is no entry to read.
            if (n > 0) {
                float f = 0.0f;
                // Stretches speeds from 0 to SteeringRangeMaxSpeed over the n entries. With five
                // entries, 49.5 m/s gives f = 2.25, which is a quarter of the way from entry 2 to
                // entry 3.
                if (SteeringRangeMaxSpeed > kTiny)
                    f = Clamp(std::fabs(in.mLocalVeloctity.z) / SteeringRangeMaxSpeed, 0.0f, 1.0f) *
                        static_cast<float>(n);
                const int j0 = bFloatToInt(f);
                const float t = f - static_cast<float>(j0);
                // At top speed f equals n, one past the end, so both indices are held to the last
                // entry. The last step of the table is therefore flat.
                const unsigned int j = std::min(static_cast<unsigned int>(j0), n - 1);
                const unsigned int k = std::min(static_cast<unsigned int>(j0) + 1, n - 1);
                max = 45.0f * (range(j) + (range(k) - range(j)) * t);
            }
        }
    }
    if (tuning && mVehicle)
        if (const Physics::Tunings *tunings = mVehicle->GetTunings())
            max = max + max * tunings->Value[Physics::Tunings::STEERING] * Tweak_TuningSteering_Ratio;
    if (SteeringAdvancedLimitAngle && mCollisionTimer > 0.0f) {
        const float e = PostCollisionSteerReductionDuration - mCollisionTimer;
        if (e > 0.0f && e < PostCollisionSteerReductionDuration) {
            const float g = PostCollisionSteerReductionTable.GetValue(e);
            // The narrowing grows with forward speed: at a standstill h is 1 and the range stays
            // whole, while from 53.2 m/s only g is left. At half that speed with g = 0.5 the
            // factor is 0.5 + 0.5 * 0.5 = 0.75.
            const float h = 1.0f - std::min(1.0f, in.mLocalVeloctity.z / 53.1966f);
            max = max * (g + (1.0f - g) * h);
        }
    }
    return max;
}

SteeringHuman::CounterSteerSpecs SteeringHuman::CounterSteer(const HumanSteeringInputs &in) {
    const Specs &s = GetSpecs();
    // The unclamped bucket is enough, because At limits it to the length of each attribute
    // separately.
    const unsigned int i = Bucket(in.mSpeed);
    CounterSteerSpecs c;
    const float toe = s.toeRear.At(i);
    // The toe is applied with opposite signs because it is mirrored between the two rear wheels:
    // slips of 10 degrees with a toe of 1 give 9 on the right and 11 on the left.
    c.rr = in.mRearRightSlipAngle - toe;
    c.rl = in.mRearLeftSlipAngle + toe;
    c.minA = s.counterSteerMinAngle;
    c.sMin = s.strengthMin.At(i);
    c.sMed = s.strengthMed.At(i);
    c.sMax = s.strengthMax.At(i);
    c.throttleEffect = s.throttleEffect.At(i);
    return c;
}

// Also advances the counter-steer state: direction, swing counter, timer, mCounterSteering and
// mLastMaximum. It should therefore run once per tick, as a second call would count the timer down
// twice.
float SteeringHuman::RacingMaxSteering(const HumanSteeringInputs &in, bool tuning) {
    float max = SpeedRange(in, tuning);
    const CounterSteerSpecs c = CounterSteer(in);
    const float in_ = in.mSteerInput;
    float strength = 0.0f;
    // The slip on the side the driver steers to, as a positive angle.
    float slip = 0.0f;
    bool counter = false;
    if (in_ > 0.0f && c.rr > Tweak_CounterSteerStrengthMinAngle) {
        // A swing counts when the driver counter-steers to the other side before the timer from
        // the last slide runs out. The old direction must be tested before it is overwritten
        // below.
        if (mLastCounterSteerDir == COUNTER_STEER_RIGHT && mTankSlapperTimer > 0.0f &&
            in.mSpeed > Tweak_TankSlapperMinSpeed)
            ++mTankSlapperCounter;
        mLastCounterSteerDir = COUNTER_STEER_LEFT;
        slip = c.rr;
        counter = true;
    } else if (in_ < 0.0f && c.rl < -Tweak_CounterSteerStrengthMinAngle) {
        if (mLastCounterSteerDir == COUNTER_STEER_LEFT && mTankSlapperTimer > 0.0f &&
            in.mSpeed > Tweak_TankSlapperMinSpeed)
            ++mTankSlapperCounter;
        mLastCounterSteerDir = COUNTER_STEER_RIGHT;
        slip = -c.rl;
        counter = true;
    }
    if (counter) {
        mCounterSteering = true;
        // Rearmed on every counter-steering tick, so it starts to run down only once the
        // counter-steer ends. The swing counter is cleared on the first tick that finds it
        // expired.
        mTankSlapperTimer = GetSpecs().tankSlapperTimer;
        // Replaces the speed range altogether, so neither the speed limit nor the post-collision
        // narrowing applies while counter-steering. The slip itself becomes the base angle, with
        // the car's minimum as its floor.
        max = std::max(c.minA, slip);
        // Strength goes from minimum to medium between 8 and 20 degrees of slip, stays at medium
        // up to 35, and goes on to maximum at 55.
        if (slip > Tweak_CounterSteerStrengthMedEndAngle) {
            const float u = Blend(std::fabs(slip), Tweak_CounterSteerStrengthMedEndAngle,
                                  Tweak_CounterSteerStrengthMaxAngle);
            strength = c.sMax * u + c.sMed * (1.0f - u);
        } else if (slip < Tweak_CounterSteerStrengthMedStartAngle) {
            const float u = Blend(std::fabs(slip), Tweak_CounterSteerStrengthMinAngle,
                                  Tweak_CounterSteerStrengthMedStartAngle);
            strength = c.sMed * u + c.sMin * (1.0f - u);
        } else {
            strength = c.sMed;
        }
        strength += Tweak_TankSlapperExtraCounterSteer[std::min(mTankSlapperCounter, 4)];
        // Lifting off the throttle opens the range further. A slip of 25 degrees with a medium
        // strength of 1.2 and no swings gives 30 degrees at full gas; with a throttle effect of
        // 0.4 it gives 25 * 1.6 = 40 off the gas.
        strength += (1.0f - in.mGasInput) * c.throttleEffect;
        max = max * strength;
    } else {
        mCounterSteering = false;
        if (mTankSlapperTimer > 0.0f)
            mTankSlapperTimer -= in.mTimeDelta;
        else
            mTankSlapperCounter = 0;
    }
    mLastMaximum = std::min(max, 45.0f);
    return mLastMaximum;
}

// Multiplies the base speed by factors for car speed, recent input speed and mean input, then
// corrects it for the tyre forces. It reads mLastInput and mInputAverage as the previous tick left
// them, so it must run before EndUpdate. in.mTimeDelta is a divisor and must not be zero.
float SteeringHuman::SteeringRate(const HumanSteeringInputs &in, float centre) {
    const Specs &s = GetSpecs();
    const float q = mInputRateTable.GetValue(std::fabs((in.mSteerInput - mLastInput) / in.mTimeDelta)) + 1.0f;
    mInputSpeedCoeffAverage.Record(q, Sim::GetTime());
    float rate = SteeringSpeed * s.steeringSpeed.At(Bucket(in.mSpeed)) * mInputSpeedCoeffAverage.GetValue() *
                 mMeanInputTable.GetValue(std::fabs(mInputAverage.GetValue()));
    const float c = Clamp(std::fabs(mSteering) / centre, 0.0f, 1.0f);
    // Slows the steering near the centre when the tweak is below 1. At 0.5 the factor runs from
    // 0.5 at the centre to 1 at full steering; at 1 the term has no effect.
    rate = rate * (Tweak_SteeringCenterMinSpeedFactor + (1.0f - Tweak_SteeringCenterMinSpeedFactor) * c);
    const float F = in.mFrontLeftLateralForce + in.mFrontRightLateralForce;
    const float a = (in.mFrontLeftSlipAngle + in.mFrontRightSlipAngle) / 2.0f;
    // Together with the sign of F, sigma makes the correction add |F| times the torque factor when
    // the steering heads towards the mean front slip, and subtract it when heading away. With F =
    // -100, input 0.5, steering 0.1 and slip 1, the product is +36, so sigma is -1 and the
    // correction is positive.
    const float sigma = F * (in.mSteerInput - mSteering) * (mSteering - a) < 0.0f ? 1.0f : -1.0f;
    rate = rate + sigma * F * s.aligningTorque;
    // The positive floor also guards RateLimit, whose lower bound would otherwise pass its upper
    // one.
    return Clamp(rate, Tweak_MinSteeringSpeed, Tweak_MaxSteeringSpeed);
}

float SteeringHuman::BeginUpdate(const HumanSteeringInputs &in) {
    mCollisionTimer = std::max(mCollisionTimer - in.mTimeDelta, 0.0f);
    mWallNoseTurn = mWallSideTurn = 0.0f;
    // Brings an angle stored as 180 degrees or more back to its negative equivalent, so 350
    // becomes -10 and the rate limit steps the short way.
    return mPrevious >= 180.0f ? mPrevious - 360.0f : mPrevious;
}

// Must come last in a tick, since the rate calculation compares the new input with the values
// overwritten here.
void SteeringHuman::EndUpdate(const HumanSteeringInputs &in, float steer) {
    mPrevious = steer;
    mLastInput = in.mSteerInput;
    mInputAverage.Record(in.mSteerInput, Sim::GetTime());
    mSteering = steer / 360.0f;
}

// Moves from prev towards target by at most one tick's worth of the rate. At 180 degrees per
// second and 1/60 s the step is 3 degrees, so going from 5 to a target of 20 reaches 8.
float SteeringHuman::RateLimit(const HumanSteeringInputs &in, float target, float prev) {
    const float rate = CalculateSteeringSpeed(in) * in.mTimeDelta;
    // The rate is computed before this exit so that the input speed average still gets its sample.
    // With the values set above, only a centred target at zero speed snaps straight to the centre.
    if (std::fabs(target) <= SteeringDeadZoneAngle &&
        (Tweak_SteeringInstantaneousAlignmentWhenNoSteeringInput ||
         in.mSpeed <= Tweak_SteeringInstantaneousAlignmentBelowSpeed))
        return 0.0f;
    return Clamp(target, prev - rate, prev + rate);
}

// Pulls the steering towards the maximum when the remapped wheel is close to it, and leaves it to
// the driver when far away. With scale 45, max 27 and range 0.3, a remapped input of 0.5 gives d =
// 0.1, b = 0.033 and about 26.9 degrees; an input of 0.1 gives d = 0.5, b = 0.83 and 8.25 degrees.
float SteeringHuman::CounterSteerBlend(const HumanSteeringInputs &in, float max, float scale,
                                       float rangeAbove, float rangeBelow, bool clampAlways) const {
    const float x = in.mSteerInput;
    const float r = WithSign(mSteeringWheelRemapCounterSteer.GetValue(std::fabs(x)), x);
    const float m = WithSign(max, x);
    const float d = std::fabs(m / scale) - std::fabs(r);
    const float range = d > 0.0f ? rangeAbove : rangeBelow;
    const float b = range <= kTiny ? 0.0f : Clamp(d * d / range, 0.0f, 1.0f);
    float steer = b * r * scale + (1.0f - b) * m;
    // On the throttle the driver may steer past the maximum: a full remapped input against 27
    // degrees, with a lower range of 1.5, gives 28.9. Off the throttle it is held to 27.
    if (clampAlways || in.mGasInput <= kTiny)
        steer = Clamp(steer, -max, max);
    return steer;
}

// Racing, drag and speed challenge.

SteeringRacing::SteeringRacing() {
    SteeringRacing::Reset();
}

void SteeringRacing::Reset() {
    SteeringHuman::Reset();
    mSteeringType = RACING_STEERING;
}

float SteeringRacing::CalculateSteeringSpeed(const HumanSteeringInputs &in) {
    // 0.125 turns is 45 degrees, the full lock of this model.
    return SteeringRate(in, 0.125f);
}

float SteeringRacing::CalculateMaxSteering(const HumanSteeringInputs &in) {
    return RacingMaxSteering(in, false);
}

float SteeringRacing::WiiSteering(const HumanSteeringInputs &in) const {
    const float x = in.mSteerInput;
    // Halves the steering progressively up to 60 m/s and holds it there.
    const float f = Clamp(1.0f - in.mSpeed / 120.0f, 0.5f, 1.0f);
    float w = 0.0f;
    if (std::fabs(x) > 0.07f)
        w = WithSign(Clamp((std::fabs(0.75f * x) - 0.07f) / 0.93f, 0.0f, 1.0f), x);
    return w * 45.0f * f;
}

float SteeringRacing::PadShape(const HumanSteeringInputs &in) const {
    return mPadShapeTable.GetValue(std::fabs(in.mSteerInput + in.mSteeringError));
}

void SteeringRacing::Update(const HumanSteeringInputs &in, float) {
    if (!mVehicleInfo)
        return;
    const float prev = BeginUpdate(in);
    const float x = in.mSteerInput;
    float steer;
    switch (in.mSteerType) {
    case kWheelSpeedInsensitive: {
        // Called even when the remapped wheel alone sets the angle, because it refreshes
        // mCounterSteering, tested next, and the maximum reported to the force feedback.
        const float max = CalculateMaxSteering(in);
        if (mCounterSteering)
            steer = CounterSteerBlend(in, max, 45.0f, Tweak_DynamicCounterSteerRemapRangeLow,
                                      Tweak_DynamicCounterSteerRemapRangeHigh, false);
        else
            steer = WithSign(mSteeringWheelRemap.GetValue(std::fabs(x)) * 45.0f, x);
        break;
    }
    case kWheelSpeedSensitive:
        steer = Clamp(x * CalculateMaxSteering(in), -45.0f, 45.0f);
        break;
    case kWiiRemote:
        // No maximum is computed on this path, so mCounterSteering and mLastMaximum keep their
        // previous values.
        steer = WiiSteering(in);
        break;
    default: {
        const float g = GetSpecs().steering.At(Bucket(in.mSpeed));
        const float max = CalculateMaxSteering(in);
        // Only a game pad is rate-limited, as its stick can jump from side to side within a tick.
        // Other devices, or a pad with the switch off, take the scaled input at once.
        if (SteeringLimitSpeed && in.mSteerType == kGamePad) {
            const float target =
                Clamp(WithSign(PadShape(in) * max * g, x + in.mSteeringError), -45.0f, 45.0f);
            steer = RateLimit(in, target, prev);
        } else {
            steer = Clamp(x * max * g, -45.0f, 45.0f);
        }
        break;
    }
    }
    EndUpdate(in, steer);
}

SteeringDrag::SteeringDrag() : mTargetOffset(0.0f) {
    SteeringDrag::Reset();
}

void SteeringDrag::Reset() {
    SteeringRacing::Reset();
    mSteeringType = DRAG_STEERING;
    mTargetOffset = 0.0f;
}

float SteeringDrag::WiiSteering(const HumanSteeringInputs &in) const {
    // Full input of 1 turns the wheels only 3.6 degrees; the clamp matters only for inputs beyond
    // 12.5.
    return Clamp(3.6f * in.mSteerInput, -45.0f, 45.0f);
}

SteeringSpeedChallenge::SteeringSpeedChallenge() {
    // Replaces the racing table set by the base constructor. Reset leaves the tables alone, so
    // this one lasts for the life of the model.
    mPadShapeTable = TableData(kPadShapeSpeedChallenge);
    SteeringSpeedChallenge::Reset();
}

void SteeringSpeedChallenge::Reset() {
    SteeringRacing::Reset();
    mSteeringType = SPEED_CHALLENGE_STEERING;
}

float SteeringSpeedChallenge::CalculateMaxSteering(const HumanSteeringInputs &in) {
    // The 45-degree cap still follows the tuning, so a wider range shows only where speed or a
    // collision has narrowed it.
    return RacingMaxSteering(in, true);
}

float SteeringSpeedChallenge::WiiSteering(const HumanSteeringInputs &in) const {
    const float x = in.mSteerInput;
    return WithSign(mSteeringWheelRemap.GetValue(std::fabs(x)) * 45.0f *
                        Clamp(1.0f - in.mSpeed * 0.00583333f, 0.35f, 1.0f),
                    x);
}

float SteeringSpeedChallenge::PadShape(const HumanSteeringInputs &in) const {
    // Only the driver's input sets the size here; Update still takes the sign from the input plus
    // the steering error.
    return mPadShapeTable.GetValue(std::fabs(in.mSteerInput));
}
