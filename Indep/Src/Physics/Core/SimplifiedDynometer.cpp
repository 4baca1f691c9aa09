/*
 * Estimates what a car can do from its attribute data: shift points, times to speeds and
 * distances, braking, cornering speed and the time over a curved path. The functions in
 * Physics::Info read the torque curve and the induction boost, and the dynamometer builds on them.
 * Its constructor copies the attributes and ends with Initialize, which derives the wheel radius,
 * power range and shift points that the const methods read. The timed runs step forward in small
 * time slices, going from speed to gear, engine speed and wheel torque, limiting that by tyre
 * grip, and turning the remaining force into the next speed.
 */
#include "Physics/Core/SimplifiedDynometer.hpp"

#include "Generated/AttribSys/nos.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Physics/Core/CoreMath.hpp"
#include "Physics/PhysicsInfo.hpp"

#include <algorithm>
#include <cmath>

namespace Physics::Info {

namespace {

constexpr float kHpPerFtLbRpm = 0.00019040366f;
constexpr float kRadiansPerSecondPerRpm = 0.10471976f;
constexpr float kShiftSearchStep = 50.0f;
// Bounds the shift search on absurd red lines.
constexpr int kMaxShiftSearchSteps = 20000;

// The boost is a fraction added on top of the curve: 0.25 gives 1.25 times the torque.
float Boosted(const Curve &curve, Rpm idle, Rpm redline, float lowBoost, float highBoost, Rpm rpm) {
    return Torque(curve, rpm) * (1.0f + InductionBoost(idle, redline, lowBoost, highBoost, rpm));
}

// Samples the curve ten times per knot from xMin; the first of equal maxima wins.
template <class Value>
float ScanCurve(const Curve &curve, float best, Rpm at, Rpm minRpm, Rpm maxRpm, Rpm &rpm, Value value) {
    // With 8 knots from 0 to 8000 rpm this takes 80 samples 100 rpm apart, the last at 7900. A
    // curve without knots takes none, so the caller's starting values come back, the speed still
    // clamped.
    const unsigned int n = 10u * curve.X.Length();
    const float step = n ? (curve.xMax - curve.xMin) / static_cast<float>(n) : 0.0f;
    float x = curve.xMin;
    for (unsigned int i = 0; i < n; ++i, x += step) {
        const float v = value(x);
        if (v > best) {
            best = v;
            at = x;
        }
    }
    // Only the reported speed is held within the range; the returned value stays the one found at
    // the sample itself.
    rpm = std::fmin(std::fmax(at, minRpm), maxRpm);
    return best;
}

// The search grid of the shift points: 50 rpm steps from half-way between
// idle and red line. The boosted torque at a grid speed is the same for every
// gear, so it is worked out once.
class ShiftGrid {
public:
    // Keeps a reference to the curve, which must outlive the grid.
    ShiftGrid(const Curve &curve, Rpm idle, Rpm redline, float lowBoost, float highBoost)
        : mCurve(curve), mIdle(idle), mRedline(redline), mLowBoost(lowBoost), mHighBoost(highBoost),
          mStart((idle + redline) * 0.5f) {
        const float span = (redline - mStart) / kShiftSearchStep;
        mSteps = span > 0.0f ? static_cast<int>(std::fmin(std::ceil(span), kMaxShiftSearchSteps)) : 0;
    }

    int Steps() const { return mSteps; }
    Rpm At(int k) const { return mStart + kShiftSearchStep * static_cast<float>(k); }
    float Boosted(Rpm rpm) const {
        return ::Physics::Info::Boosted(mCurve, mIdle, mRedline, mLowBoost, mHighBoost, rpm);
    }
    // The boosted torque at step k, asked for in ascending steps.
    float Current(int k) {
        if (k < mKnown)
            return mCurrent[k];
        const float v = Boosted(At(k));
        // The cache grows without gaps, so entries below mKnown are valid and the rest of mCurrent
        // is uninitialised. A search that stops early leaves the later steps for the next gear to
        // fill; steps from 256 on are worked out each time.
        if (k == mKnown && k < kCached)
            mCurrent[mKnown++] = v;
        return v;
    }

private:
    static constexpr int kCached = 256;
    const Curve &mCurve;
    Rpm mIdle, mRedline;
    float mLowBoost, mHighBoost;
    Rpm mStart;
    int mSteps = 0;
    int mKnown = 0;
    float mCurrent[kCached];
};

// The engine speed at which the next gear gives more wheel torque.
Rpm UpshiftPoint(ShiftGrid &grid, Rpm redline, float r1, float r2) {
    for (int k = 0; k < grid.Steps(); ++k) {
        const float rpm = grid.At(k);
        if (!(rpm < redline))
            break;
        const float a = grid.Current(k);
        // Both sides are wheel torque divided by r1, which leaves the comparison unchanged for a
        // positive ratio. Going from ratio 3 to 2 at 6000 rpm drops the engine to 4000, so the
        // torque at 6000 is compared with two thirds of the torque at 4000. A ratio near 0 leaves
        // b at 0 and avoids the division.
        float b = 0.0f;
        if (std::fabs(r1) > 0.00001f) {
            const float after = rpm * r2 / r1;
            b = grid.Boosted(after) * r2 / r1;
        }
        if (a < b)
            return rpm;
    }
    // The next gear won at no grid speed, or the grid had no steps.
    return redline - 100.0f;
}

} // namespace

// Below the curve the torque falls in a straight line to 0 at 0 rpm: with xMin 1000 and 200 there,
// 500 rpm gives 100. GetValue alone would hold it flat at 200.
float Torque(const Curve &curve, Rpm rpm) {
    if (rpm < curve.xMin && curve.xMin > 0.0f)
        return rpm / curve.xMin * curve.GetValue(curve.xMin);
    return curve.GetValue(rpm);
}

// Blends linearly from lowBoost at minRpm to highBoost at maxRpm and holds the end values outside.
// From 1000 to 7000 rpm with boosts of 0.1 and 0.4, 4000 rpm gives 0.25. An empty range gives
// lowBoost instead of dividing by 0.
float InductionBoost(Rpm minRpm, Rpm maxRpm, float lowBoost, float highBoost, Rpm rpm) {
    const float span = maxRpm - minRpm;
    if (span == 0.0f)
        return lowBoost;
    const float t = Physics::Core::Clamp((rpm - minRpm) / span, 0.0f, 1.0f);
    return t * highBoost + (1.0f - t) * lowBoost;
}

// The search starts from yMin at xMin, so a curve that never rises above yMin reports that pair,
// with the speed clamped to the given range.
float MaxTorque(const Curve &curve, Rpm minRpm, Rpm maxRpm, Rpm &rpm) {
    return ScanCurve(curve, curve.yMin, curve.xMin, minRpm, maxRpm, rpm,
                     [&](float x) { return curve.GetValue(x); });
}

float MaxInductedTorque(const Curve &curve, Rpm minRpm, Rpm maxRpm, float lowBoost, float highBoost,
                        Rpm &rpm) {
    return ScanCurve(curve, 0.0f, curve.xMin, minRpm, maxRpm, rpm, [&](float x) {
        return curve.GetValue(x) * (1.0f + InductionBoost(minRpm, maxRpm, lowBoost, highBoost, x));
    });
}

// Torque times speed can peak at a higher speed than torque does, so power needs a scan of its
// own. The factor turns 300 ft-lb at 5252 rpm into about 300 hp. If no sample is above 0, the
// result is 0 at a speed of 0 clamped to the range.
Hp MaxInductedPower(const Curve &torqueCurve, Rpm idle, Rpm redline, float lowBoost, float highBoost,
                    Rpm &rpm) {
    return ScanCurve(torqueCurve, 0.0f, 0.0f, idle, redline, rpm, [&](float x) {
        return torqueCurve.GetValue(x) * (1.0f + InductionBoost(idle, redline, lowBoost, highBoost, x)) * x *
               kHpPerFtLbRpm;
    });
}

bool ShiftPoints(const Curve &curve, Rpm idle, Rpm redline, const float *gearRatio, unsigned int numGearRatio,
                 float lowBoost, float highBoost, Rpm *shift_up, Rpm *shift_down, unsigned int capacity) {
    // Every slot is cleared before the checks, so a false return leaves zeros and the gears below
    // first keep 0 on success too.
    for (unsigned int i = 0; i < capacity; ++i) {
        shift_up[i] = 0.0f;
        shift_down[i] = 0.0f;
    }
    if (capacity < numGearRatio || numGearRatio == 0)
        return false;
    ShiftGrid grid(curve, idle, redline, lowBoost, highBoost);
    for (unsigned int i = G_FIRST; i + 1 < numGearRatio; ++i) {
        const float r1 = gearRatio[i];
        const float r2 = gearRatio[i + 1];
        // An upshift at 6000 rpm from ratio 3 to 2 lands at 4000, and 85 % of that makes 3400 the
        // downshift point of the higher gear. The gap keeps the car from shifting straight back
        // down.
        shift_up[i] = UpshiftPoint(grid, redline, r1, r2);
        // 85 % of the speed the engine drops to after the upshift.
        shift_down[i + 1] = std::fabs(r1) <= 0.00001f ? 0.0f : shift_up[i] * r2 / r1 * 0.85f;
    }
    // The last gear has no next gear to compare with, so it runs to the red line.
    shift_up[numGearRatio - 1] = redline;
    return true;
}

// The section width is in millimetres and the aspect ratio in percent: a 0.4572 m rim with 225 and
// 45 gives 0.4572 + 0.2025 = 0.6597 m.
Meters WheelDiameter(Meters rimSize, float sectionWidth, float aspectRatio) {
    return rimSize + 2.0f * sectionWidth * 0.001f * aspectRatio * 0.01f;
}

Mps Speedometer(const float *gearRatio, unsigned int count, float finalGear, Rpm idle, Rpm redline,
                Mps speedLimiter, Meters frontDiameter, Meters rearDiameter, GearID gear, Rpm rpm) {
    const int g = static_cast<int>(gear);
    if (g < 0 || static_cast<unsigned int>(g) >= count)
        return 0.0f;
    const float ratio = std::fabs(gearRatio[g] * finalGear);
    float speed = 0.0f;
    if (ratio > 0.0f && redline > idle)
        speed = redline * (rpm - idle) / (ratio * (redline - idle)) * kRadiansPerSecondPerRpm *
                (frontDiameter + rearDiameter) * 0.25f;
    if (speedLimiter > 0.0f)
        speed = std::fmin(speed, speedLimiter);
    return speed;
}

} // namespace Physics::Info

namespace Physics::Core {

namespace {

constexpr float kMpsToMph = 2.23699f;
constexpr float kMphToMps = 0.44703f;
constexpr float kFtLbToNm = 1.3558f;
constexpr float kRpmToRps = 0.104719765f;
constexpr float kRpsToRpm = 9.549296f;
constexpr float kGravity = 9.81f;
constexpr float kInverseGravity = 0.101936795f;
constexpr Seconds kMaxRunTime = 120.0f;
constexpr Seconds kAccelerationStep = 0.125f;
constexpr Seconds kTopSpeedStep = 1.0f;
constexpr Seconds kBrakingStep = 0.1f;
constexpr Seconds kPathStep = 0.1f;
// Drive force while the clutch is open for a shift.
constexpr float kShiftForceShare = 0.7f;
// Road speed to wheel speed on the acceleration run: tyre slip.
constexpr float kDriveSlip = 1.13f;

// Data that makes a divisor 0 makes the quotient 0 instead of infinite.
float Quotient(float a, float b) {
    return b != 0.0f ? a / b : 0.0f;
}

// Copies an array attribute's first elements; returns how many.
unsigned int CopyFloats(const Attrib::Attribute &a, float *to, unsigned int capacity) {
    const unsigned int n = std::min(a.GetLength(), capacity);
    for (unsigned int i = 0; i < n; ++i)
        to[i] = a.Get<float>(i);
    return n;
}

} // namespace

// Copies all that the estimates need, including an owning copy of the torque curve, so the later
// queries do not go back to the vehicle attributes. The tables start zeroed, so entries beyond the
// copied counts read 0.
SimplifiedDynometer::SimplifiedDynometer(const Attrib::Gen::vehicle &vehicle)
    : mAeroCoefficient(vehicle.AERO_COEFFICIENT()), mDragCoefficient(vehicle.DRAG_COEFFICIENT()),
      mMass(vehicle.MASS()), mFrontBrakingTorque(vehicle.BRAKES().Front * kFtLbToNm * 2.0f),
      mRearBrakingTorque(vehicle.BRAKES().Rear * kFtLbToNm * 2.0f), mAverageDriveWheelRadius(0.0f),
      mFrontDiameter(Physics::Info::WheelDiameter(vehicle, true)),
      mRearDiameter(Physics::Info::WheelDiameter(vehicle, false)), mTorqueSplit(vehicle.TORQUE_SPLIT()),
      mNosCapacity(0.0f), mNosBoost(0.0f), mFinalGear(vehicle.FINAL_GEAR()), mTopGear(G_NEUTRAL),
      mIdle(vehicle.IDLE()), mRedLine(vehicle.RED_LINE()), mLowBoost(vehicle.LOW_BOOST()),
      mHighBoost(vehicle.HIGH_BOOST()), mMaxW(0.0f), mMinW(0.0f), mPowerRange(0.0f), mSpeedLimiter(0.0f),
      mGearLimiter(Physics::Info::MaximumSpeed(vehicle)), mShiftTime(vehicle.UPSHIFT_THROTTLE().xMax),
      mTensorScale(vehicle.TENSOR_SCALE()), mGearRatio(), mNumberOfGears(0), mGearEfficiency(),
      mNumberOfGearEfficiencyValues(0), mShiftUp(), mShiftDown(), mGrip(), mNumberOfGripValues(0),
      mEngineBraking(), mNumberOfEngineBrakingValues(0), mYawSpeed(), mNumberOfYawSpeedValues(0) {
    const Attrib::Gen::nos nos(vehicle.NOS(0));
    // Without this data the capacity stays 0, and the acceleration run then never applies
    // mNosBoost. The boost is stored as a multiplier, so 0.3 becomes 1.3.
    if (nos.GetConstCollection()) {
        mNosCapacity = nos.NOS_CAPACITY();
        mNosBoost = nos.TORQUE_BOOST() + 1.0f;
    }
    Attrib::Attribute a;
    vehicle.SPEED_LIMITER(a);
    // The second element is the one used, converted from mph: 150 becomes about 67 m/s. A limiter
    // of 0 means that there is none.
    if (a.GetLength() >= 2)
        mSpeedLimiter = a.Get<float>(1) * kMphToMps;
    mTorqueCurve.Clone(vehicle.TORQUE());
    vehicle.GEAR_RATIO(a);
    mNumberOfGears = CopyFloats(a, mGearRatio, kMaxGears);
    vehicle.GEAR_EFFICIENCY(a);
    mNumberOfGearEfficiencyValues = CopyFloats(a, mGearEfficiency, kMaxGears);
    vehicle.ENGINE_BRAKING(a);
    mNumberOfEngineBrakingValues = CopyFloats(a, mEngineBraking, kMaxEngineBrakingValues);
    vehicle.YAW_SPEED(a);
    mNumberOfYawSpeedValues = CopyFloats(a, mYawSpeed, kMaxGears);
    vehicle.Mu0(a);
    mNumberOfGripValues = std::min(a.GetLength(), kMaxGears);
    for (unsigned int i = 0; i < mNumberOfGripValues; ++i) {
        mGrip[i][0] = vehicle.Mu0(i).Front;
        mGrip[i][1] = vehicle.Mu0(i).Rear;
    }
    // The highest forward gear, never beyond the ratios copied.
    const unsigned int forward = Physics::Info::NumFowardGears(vehicle);
    // Six forward gears give index 7, but with only 7 ratios copied it is cut to 6. Neutral is the
    // lowest result, and GuessGear handles a car without a usable forward gear.
    unsigned int top = std::min(forward + 1, kMaxGears - 1);
    if (mNumberOfGears > 0)
        top = std::min(top, mNumberOfGears - 1);
    mTopGear = static_cast<GearID>(std::max(top, static_cast<unsigned int>(G_NEUTRAL)));
    // Has to come last, since the shift points are worked out from the torque curve and ratios
    // copied above.
    Initialize();
}

void SimplifiedDynometer::Initialize() {
    mMaxW = mRedLine * kRpmToRps;
    mMinW = mIdle * kRpmToRps;
    mPowerRange = Quotient(mMaxW - mMinW, mMaxW);
    // The torque split acts as the front axle's share: below one half the rear wheels set the
    // radius, above it the front ones, and an even split takes the mean of both.
    if (mTorqueSplit < 0.5f)
        mAverageDriveWheelRadius = mRearDiameter * 0.5f;
    else if (mTorqueSplit > 0.5f)
        mAverageDriveWheelRadius = mFrontDiameter * 0.5f;
    else
        mAverageDriveWheelRadius = (mFrontDiameter + mRearDiameter) * 0.25f;
    Physics::Info::ShiftPoints(mTorqueCurve, mIdle, mRedLine, mGearRatio, mNumberOfGears, mLowBoost,
                               mHighBoost, mShiftUp, mShiftDown, kMaxGears);
}

float SimplifiedDynometer::Ratio(GearID gear) const {
    const int g = static_cast<int>(gear);
    return g >= 0 && g < static_cast<int>(kMaxGears) ? mGearRatio[g] : 0.0f;
}

// One row per 20 mph; -1 when there are no rows (no grip at all).
int SimplifiedDynometer::GripRow(Mps speed) const {
    if (mNumberOfGripValues == 0)
        return -1;
    // 30 m/s is about 67 mph, or 3.36 rows, which gives row 3. Speeds beyond the table use its
    // last row.
    const int row = bFloatToInt(std::fabs(speed) * kMpsToMph * 0.05f);
    return std::clamp(row, 0, static_cast<int>(mNumberOfGripValues) - 1);
}

// The front grip is scaled by the yaw value of the same row and the tensor scale before it is
// averaged with the rear: a front of 2, yaw 1.5, scale 2 and a rear of 1.7 give 1.6. A row without
// a yaw value counts the front as 0.
float SimplifiedDynometer::AverageFriction(int row) const {
    if (row < 0)
        return 0.0f;
    const float yaw = static_cast<unsigned int>(row) < mNumberOfYawSpeedValues ? mYawSpeed[row] : 0.0f;
    return (Quotient(mGrip[row][0] * yaw, mTensorScale.y) + mGrip[row][1]) * 0.5f;
}

// The better axle's grip serves the straight-line runs; the cornering estimates use
// AverageFriction instead.
float SimplifiedDynometer::PeakFriction(int row) const {
    return row < 0 ? 0.0f : Max(mGrip[row][0], mGrip[row][1]);
}

// Weight plus aerodynamic load, which grows with the square of the speed, so available grip rises
// with speed at equal friction.
Newtons SimplifiedDynometer::NormalForce(Mps speed) const {
    return mMass * kGravity + mAeroCoefficient * speed * speed;
}

Newtons SimplifiedDynometer::Drag(Mps speed) const {
    return mDragCoefficient * speed * speed;
}

// Both axles driven put all the grip to the road, one axle half.
float SimplifiedDynometer::DriveGripShare() const {
    return mTorqueSplit > 0.0f && mTorqueSplit < 1.0f ? 1.0f : 0.5f;
}

Rpm SimplifiedDynometer::EngineSpeed(Mps speed, Meters radius, GearID gear, float slip) const {
    const float w = mMinW + Quotient(speed * slip, radius) * (Ratio(gear) * mFinalGear) * mPowerRange;
    return Min(Max(w * kRpsToRpm, mIdle), mRedLine);
}

Nm SimplifiedDynometer::WheelTorque(Rpm rpm, GearID gear) const {
    const float t = Physics::Info::Torque(mTorqueCurve, rpm) * kFtLbToNm;
    const float boost = Physics::Info::InductionBoost(mIdle, mRedLine, mLowBoost, mHighBoost, rpm);
    return (t * boost + t) * Ratio(gear) * mFinalGear;
}

Rpm SimplifiedDynometer::GuessRPM(Mps speed, GearID gear) const {
    return EngineSpeed(std::fabs(speed), mAverageDriveWheelRadius, gear, 1.0f);
}

// Picks the lowest forward gear whose engine speed is still below its upshift point, so a gear
// that has reached that point is passed over. The top gear is the fallback.
GearID SimplifiedDynometer::GuessGear(Mps speed) const {
    if (std::fabs(speed) < 0.000001f)
        return G_FIRST;
    if (mTopGear < G_FIRST)
        return mTopGear;
    for (int g = G_FIRST; g <= mTopGear; ++g) {
        const GearID gear = static_cast<GearID>(g);
        if (GuessRPM(speed, gear) < mShiftUp[g])
            return gear;
    }
    return mTopGear;
}

Nm SimplifiedDynometer::GuessEngineBrakingTorque(Mps speed) const {
    const GearID g = GuessGear(speed);
    const Rpm rpm = GuessRPM(speed, g);
    const float t = Physics::Info::Torque(mTorqueCurve, rpm) * kFtLbToNm;
    const unsigned int n = mNumberOfEngineBrakingValues;
    float fraction = mEngineBraking[0];
    if (n >= 2) {
        const float x = static_cast<float>(n - 1) * Quotient(rpm - mIdle, mRedLine - mIdle);
        const int i = std::clamp(bFloatToInt(x), 0, static_cast<int>(n) - 1);
        const int j = std::min(i + 1, static_cast<int>(n) - 1);
        fraction =
            Clamp(mEngineBraking[i] + (mEngineBraking[j] - mEngineBraking[i]) * (x - static_cast<float>(i)),
                  0.0f, 1.0f);
    }
    const float efficiency = static_cast<int>(g) < static_cast<int>(kMaxGears) ? mGearEfficiency[g] : 0.0f;
    return t * fraction * mFinalGear * (efficiency * Ratio(g));
}

// Returns the size of the force along the path, using the grip that cornering leaves over. Drag
// helps when braking and is taken off when driving, where the result does not go below 0.
Newtons SimplifiedDynometer::ComputeTangentialForce(Mps speedAt, float curvatureAt, bool braking) const {
    const float v = speedAt;
    const float lateral = mMass * v * v * curvatureAt;
    const float fmax = NormalForce(v) * AverageFriction(GripRow(v));
    const float rF = mFrontDiameter * 0.5f;
    if (braking) {
        const float b = 2.0f * (mFrontBrakingTorque + mRearBrakingTorque) + GuessEngineBrakingTorque(v);
        const float fb = Quotient(Min(fmax * rF, b), rF);
        // Cornering already needs all the grip, so only drag slows the car. For curvatures of 0 or
        // more, this test also keeps the square root below from getting a negative operand.
        if (fmax <= lateral)
            return Drag(v);
        // Grip and cornering force combine as the sides of a right triangle: with 10000 N of grip
        // and 6000 N used sideways, 8000 N remain for braking.
        return Min(fb, std::sqrt(fmax * fmax - lateral * lateral)) + Drag(v);
    }
    const GearID g = GuessGear(v);
    const Rpm rpm = EngineSpeed(v, rF, g, 1.0f);
    const float w = WheelTorque(rpm, g);
    const float fg = fmax * DriveGripShare();
    const float fd = Quotient(Min(fg * rF, w), rF);
    if (fg <= lateral)
        return 0.0f;
    return Max(0.0f, Min(fd, std::sqrt(fg * fg - lateral * lateral)) - Drag(v));
}

// The force adds to the speed in both modes. For braking this means running time backwards from
// the slow end, so speedAtStart is then the speed at the end of the braking zone.
void SimplifiedDynometer::IntegrateAcrossLinearlyVaryingCurvature(Mps speedAtStart, float curvatureStart,
                                                                  float curvatureEnd, Meters length,
                                                                  Seconds &time, Mps &finalSpeed,
                                                                  bool breaking) const {
    float &speed = finalSpeed;
    speed = speedAtStart;
    time = 0.0f;
    // No force is known before the first step, so that step is covered at the starting speed.
    float force = 0.0f;
    float travelled = 0.0f;
    float previousTime = 0.0f;
    const float change = std::fabs(curvatureEnd - curvatureStart);
    do {
        const float previousSpeed = speed;
        speed += Quotient(force, mMass) * kPathStep;
        travelled += speed * kPathStep;
        time += kPathStep;
        // The curvature falls from its start value by the size of the change, so the start must be
        // the sharper end. From 0.02 to 0.005, half the length gives 0.0125.
        const float k = curvatureStart - change * Min(Quotient(travelled, length), 1.0f);
        force = ComputeTangentialForce(speed, k, breaking);
        if (travelled >= length) {
            // Trims the last step: with a length of 50 and 52 travelled, f is about 0.96 and only
            // that share of the step's time and speed gain counts. A length of 0 gives f = 0, so
            // the time is 0 and the speed is unchanged.
            const float f = Min(Quotient(length, travelled), 1.0f);
            speed = previousSpeed + f * std::fabs(speed - previousSpeed);
            time = previousTime + f * std::fabs(time - previousTime);
            return;
        }
        previousTime = time;
    } while (time < kMaxRunTime);
}

// Solves for the speed at which cornering force equals grip, including the load from the air.
// Friction depends on the speed through the grip table, so a first estimate picks the row and a
// second uses its friction. A curvature of 0 makes r 0 and the result 0.
Mps SimplifiedDynometer::GetCriticalSpeedAt(float curvature) const {
    const float r = Quotient(1.0f, curvature);
    float v;
    // First as if the tyres had a friction of 1.
    if (mMass <= r * mAeroCoefficient) {
        const float u2 = r * kGravity;
        v = std::sqrt(r * (Quotient(u2 * mAeroCoefficient, mMass) + 1.0f) * kGravity);
    } else {
        v = std::sqrt(Quotient(mMass * r * kGravity, mMass - r * mAeroCoefficient));
    }
    // The row from the first speed in m/s, not in mph.
    int row = -1;
    if (mNumberOfGripValues > 0)
        row = std::clamp(bFloatToInt(v * 0.05f), 0, static_cast<int>(mNumberOfGripValues) - 1);
    const float mu = AverageFriction(row);
    // Here the aerodynamic grip grows at least as fast as the cornering force, so the exact
    // formula would divide by 0 or take the root of a negative number. The load is instead taken
    // at the speed found without it, which gives a finite answer.
    if (mMass <= r * mu * mAeroCoefficient) {
        const float u2 = mu * r * kGravity;
        return std::sqrt((Quotient(u2 * mAeroCoefficient, mMass) * mu + mu) * r * kGravity);
    }
    return std::sqrt(Quotient(mu * mMass * r * kGravity, mMass - r * mu * mAeroCoefficient));
}

Seconds SimplifiedDynometer::ComputeMinimumTimeToRaceAcrossPath(float curvatureAtStart,
                                                                float curvatureAtMiddle, float curvatureAtEnd,
                                                                Meters pathLengthAtMiddle,
                                                                Meters pathLength) const {
    // Both halves start from the largest of the three curvatures, as the integration needs the
    // sharper end first, and from the speed the car can hold there.
    const float kmax = Max(Max(curvatureAtStart, curvatureAtMiddle), curvatureAtEnd);
    const Mps apex = GetCriticalSpeedAt(kmax);
    Seconds approach = 0.0f;
    Seconds exit = 0.0f;
    Mps speed = 0.0f;
    // The approach is integrated back from the apex.
    IntegrateAcrossLinearlyVaryingCurvature(apex, kmax, curvatureAtStart, pathLengthAtMiddle, approach, speed,
                                            true);
    // The exit covers what the approach leaves: a 100 m path with its middle at 40 m integrates 40
    // m and 60 m. The final speeds are not used.
    IntegrateAcrossLinearlyVaryingCurvature(apex, kmax, curvatureAtEnd, pathLength - pathLengthAtMiddle, exit,
                                            speed, false);
    return approach + exit;
}

// Steps through a full-throttle run and fills in targets as they are passed. Both maps are walked
// once in ascending order, and targets not reached keep the values they came with. The return
// value is the speed at the end of the run in mph.
Mph SimplifiedDynometer::ComputeTimeToReachSpeedsAndDistances(Mph startSpeedMph, SpeedMap &speeds,
                                                              DistanceMap &distances, bool measureTopSpeed,
                                                              bool useNOS) const {
    float v = startSpeedMph * kMphToMps;
    GearID g = GuessGear(v);
    Seconds t = 0.0f;
    Meters travelled = 0.0f;
    Seconds dt = kAccelerationStep;
    bool shifting = false;
    Seconds shiftStart = 0.0f;
    auto nextSpeed = speeds.begin();
    auto nextDistance = distances.begin();
    const float r = mAverageDriveWheelRadius;
    do {
        const Rpm rpm = EngineSpeed(v, r, g, kDriveSlip);
        float w = WheelTorque(rpm, g);
        // The capacity is used as seconds since the start of the run, so time spent below 5 m/s
        // uses it up too.
        if (useNOS && t < mNosCapacity && v > 5.0f)
            w *= mNosBoost;
        // Grip is applied after the extra boost, so added torque beyond what the tyres can hold
        // brings nothing.
        w = Min(w, NormalForce(v) * r * DriveGripShare() * PeakFriction(GripRow(v)));
        float f = Quotient(w, r);
        if (shifting) {
            if (t < shiftStart + mShiftTime)
                f *= kShiftForceShare;
            else
                shifting = false;
        }
        const float drag = std::fabs(Drag(v));
        v += Quotient(f - drag, mMass) * dt;
        travelled += v * dt;
        // A loop rather than a single test, since one step can pass several targets. They get the
        // time at the start of the step and the distance at its end.
        for (; nextSpeed != speeds.end() && nextSpeed->first <= v * kMpsToMph; ++nextSpeed)
            nextSpeed->second = SpeedResult{t, travelled};
        for (; nextDistance != distances.end() && nextDistance->first <= travelled; ++nextDistance)
            nextDistance->second = DistanceResult{t, v * kMpsToMph};
        if (mSpeedLimiter > 0.0f && mSpeedLimiter <= v)
            break;
        if (nextSpeed == speeds.end() && nextDistance == distances.end()) {
            if (!measureTopSpeed)
                break;
            // The remaining steps only look for the top speed, so they can be coarser.
            dt = kTopSpeedStep;
        }
        if (measureTopSpeed) {
            if (mGearLimiter != 0.0f && mGearLimiter <= v)
                break;
            // In top gear the car can gain no more once drag exceeds the drive force or the engine
            // is at the red line. The test for a positive force keeps a run without drive from
            // ending here.
            if (g == mTopGear && f > 0.000001f && (f < drag || rpm >= mRedLine))
                break;
        }
        // The new gear counts from the next step on, with reduced force until the shift time has
        // passed. The gear does not go beyond the top one.
        if (static_cast<int>(g) < static_cast<int>(kMaxGears) && mShiftUp[g] <= rpm) {
            shifting = true;
            shiftStart = t;
            g = static_cast<GearID>(std::min(static_cast<int>(g) + 1, static_cast<int>(mTopGear)));
        }
        t += dt;
    } while (t < kMaxRunTime);
    return v * kMpsToMph;
}

// Brakes from the start speed and records each target as the speed falls to it. Targets at or
// above the start speed are met in the first step with a time of 0, and the run ends with the
// lowest target or at the time limit.
void SimplifiedDynometer::ComputeTimeToBrakeToSpeeds(Mph startSpeedMph, SpeedMap &speeds) const {
    float v = startSpeedMph * kMphToMps;
    Seconds t = 0.0f;
    Meters travelled = 0.0f;
    const float b = 2.0f * (mFrontBrakingTorque + mRearBrakingTorque);
    const float rF = mFrontDiameter * 0.5f;
    // The car slows through the higher targets first.
    auto next = speeds.rbegin();
    while (t < kMaxRunTime && next != speeds.rend()) {
        const float mu = PeakFriction(GripRow(v));
        // Brakes and engine together cannot exceed the tyre grip, but drag does not act through
        // the tyres and is added afterwards.
        const float f =
            Quotient(Min(NormalForce(v) * mu * rF, b + GuessEngineBrakingTorque(v)), rF) + std::fabs(Drag(v));
        v -= Quotient(f, mMass) * kBrakingStep;
        travelled += std::fabs(v) * kBrakingStep;
        // Stops at exactly 0 instead of rolling backwards, so a target of 0 is met as well.
        if (v < 0.000001f)
            v = 0.0f;
        for (; next != speeds.rend() && v * kMpsToMph <= next->first; ++next)
            next->second = SpeedResult{t, travelled};
        t += kBrakingStep;
    }
}

void SimplifiedDynometer::ComputeMaxLateralGs(Mph, std::map<float, float> &speeds) const {
    for (auto &entry : speeds) {
        const Mps v = entry.first;
        // Grip force over mass, in units of gravity: without aerodynamic load, a friction of 1.2
        // gives 1.2 g. A mass of 0 gives 0.
        entry.second = Quotient(AverageFriction(GripRow(v)) * NormalForce(v), mMass) * kInverseGravity;
    }
}

} // namespace Physics::Core
