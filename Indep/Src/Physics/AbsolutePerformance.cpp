/*
 * Figures are obtained in two ways: Fetch fills the table from a few dynamometer runs that share
 * one dynamometer, while ComputeSinglePerformance goes through RawPerformance and does the work
 * for the one figure asked for. A run is told what to measure by the keys present in its speed or
 * distance map, and its results are read back under the same keys. Both ways use the same
 * attribute, engine and corner helpers and drop non-finite results.
 * GetPerformanceLevelFromAbsolute then places a figure within a blueprint's range.
 */
#include "Physics/AbsolutePerformance.hpp"

#include "Generated/AttribSys/vehicle.hpp"
#include "Physics/Core/SimplifiedDynometer.hpp"
#include "Physics/PerformanceTables.hpp"
#include "Physics/PhysicsInfo.hpp"

#include <algorithm>
#include <cmath>

namespace Physics::Info {

namespace {

using Attrib::Gen::vehicle;
using Physics::Core::DistanceMap;
using Physics::Core::SimplifiedDynometer;
using Physics::Core::SpeedMap;

constexpr Meters kQuarterMile = 402.335f;
// Distances are in metres: 60 feet times 0.3048 is 18.288.
constexpr Meters kSixtyFeet = 18.288f;
constexpr Seconds kUnreached150 = 50.0f;
// The corner: 200 m radius at the entry, 40 m at the apex 200 m in, 300 m at
// the exit 500 m in.
constexpr float kCornerEntry = 0.005f;
// The path is given by curvature, one over the radius in metres: 1 / 40 = 0.025 here, 1 / 200 =
// 0.005 at the entry.
constexpr float kCornerApex = 0.025f;
constexpr float kCornerExit = 0.0033333334f;
constexpr Meters kCornerApexAt = 200.0f;
constexpr Meters kCornerLength = 500.0f;

// Turns NaN and both infinities into 0, so one bad attribute cannot spread through later
// arithmetic.
float Finite(float x) {
    return std::isfinite(x) ? x : 0.0f;
}

// Only an exact zero divisor is caught here; a tiny one can still overflow to infinity, which
// callers remove with Finite.
float Quotient(float a, float b) {
    return b != 0.0f ? a / b : 0.0f;
}

// The front toe of an element, lowered to the last one when the table is shorter.
float FrontToe(const vehicle &v, unsigned int element) {
    const unsigned int n = v.Num_TOE();
    if (n == 0)
        return 0.0f;
    // Asking for element 5 of a table of three reads element 2. The empty table has to be ruled
    // out first, because n - 1 is unsigned and would wrap.
    return v.TOE(std::min(element, n - 1)).Front;
}

// The figures read straight from the attributes (types 15 to 29).
float AttributeFigure(const vehicle &v, ePerformanceType type) {
    switch (type) {
    case PERFORMANCE_SIMPLE_DOWNFORCE:
        return v.AERO_COEFFICIENT();
    case PERFORMANCE_SIMPLE_DRAG:
        return v.DRAG_COEFFICIENT();
    case PERFORMANCE_SIMPLE_FRONT_TOE_30_MPH:
        return FrontToe(v, 1);
    case PERFORMANCE_SIMPLE_FRONT_TOE_60_MPH:
        return FrontToe(v, 3);
    case PERFORMANCE_SIMPLE_FRONT_TOE_100_MPH:
        return FrontToe(v, 5);
    case PERFORMANCE_SIMPLE_CASTER:
        return v.CASTER();
    case PERFORMANCE_SIMPLE_FRONT_WEIGHT_BIAS:
        return v.FRONT_WEIGHT_BIAS();
    case PERFORMANCE_SIMPLE_EBRAKE:
        return v.EBRAKE();
    case PERFORMANCE_SIMPLE_STEERING_ALIGNMENT_TORQUE:
        return v.STEERING_ALIGNING_TORQUE();
    case PERFORMANCE_SIMPLE_AERO_CG:
        return v.AERO_CG();
    case PERFORMANCE_SIMPLE_ROLL_CENTER:
        return v.ROLL_CENTER();
    case PERFORMANCE_SIMPLE_SPRING_STIFFNESS:
        // Pairs become one figure by adding both axles: a front of 30 and a rear of 25 give 55.
        // The three figures below do the same.
        return v.SPRING_STIFFNESS().Front + v.SPRING_STIFFNESS().Rear;
    case PERFORMANCE_SIMPLE_SWAYBAR_STIFFNESS:
        return v.SWAYBAR_STIFFNESS().Front + v.SWAYBAR_STIFFNESS().Rear;
    case PERFORMANCE_SIMPLE_SHOCK_DIGRESSION:
        return v.SHOCK_DIGRESSION().Front + v.SHOCK_DIGRESSION().Rear;
    case PERFORMANCE_SIMPLE_SHOCK_VALVING:
        return v.SHOCK_VALVING().Front + v.SHOCK_VALVING().Rear;
    default:
        return 0.0f;
    }
}

// Takes a finished dynamometer so that Fetch can pass the one it already has. The three curvatures
// come first, then the two distances along the path.
Seconds CornerTime(const SimplifiedDynometer &dyno) {
    return dyno.ComputeMinimumTimeToRaceAcrossPath(kCornerEntry, kCornerApex, kCornerExit, kCornerApexAt,
                                                   kCornerLength);
}

// The meaning of a and b follows the output order of the function called: distance then time for a
// speed run, time then distance for braking, and time then end speed for a distance run. Check
// that order before changing which one a case returns. The result may be non-finite, and the
// caller filters it.
float RawPerformance(const vehicle &v, ePerformanceType type) {
    float a = 0.0f;
    float b = 0.0f;
    switch (type) {
    case PERFORMANCE_SIMPLE_TIME_0_TO_100_MPH:
    case PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH:
        ComputeTimeToReachSpeed(v, 0.0f, type == PERFORMANCE_SIMPLE_TIME_0_TO_100_MPH ? 100.0f : 60.0f, a, b);
        return b;
    case PERFORMANCE_SIMPLE_TIME_70_TO_150_MPH:
        ComputeTimeToReachSpeed(v, 70.0f, 150.0f, a, b);
        return b;
    case PERFORMANCE_SIMPLE_TIME_100_TO_0_MPH:
    case PERFORMANCE_SIMPLE_TIME_60_TO_0_MPH:
        ComputeBrakingTimeAndDistance(v, type == PERFORMANCE_SIMPLE_TIME_100_TO_0_MPH ? 100.0f : 60.0f, a, b);
        return a;
    case PERFORMANCE_SIMPLE_DISTANCE_60_TO_0_MPH:
    case PERFORMANCE_SIMPLE_DISTANCE_100_TO_0_MPH:
        ComputeBrakingTimeAndDistance(v, type == PERFORMANCE_SIMPLE_DISTANCE_100_TO_0_MPH ? 100.0f : 60.0f, a,
                                      b);
        return b;
    case PERFORMANCE_SIMPLE_TIME_QUARTER_MILE:
    case PERFORMANCE_SIMPLE_SPEED_QUARTER_MILE_MPH:
        ComputeTimeToReachDistance(v, 0.0f, kQuarterMile, a, b);
        return type == PERFORMANCE_SIMPLE_TIME_QUARTER_MILE ? a : b;
    case PERFORMANCE_SIMPLE_TIME_60_FEET:
        ComputeTimeToReachDistance(v, 0.0f, kSixtyFeet, a, b);
        return a;
    case PERFORMANCE_SIMPLE_TOPSPEED:
        return ComputeTopSpeed(v);
    case PERFORMANCE_SIMPLE_MAX_GS_30_MPH:
        return ComputeMaxLateralGs(v, 30.0f);
    case PERFORMANCE_SIMPLE_MAX_GS_60_MPH:
        return ComputeMaxLateralGs(v, 60.0f);
    case PERFORMANCE_SIMPLE_MAX_GS_100_MPH:
        return ComputeMaxLateralGs(v, 100.0f);
    case PERFORMANCE_SIMPLE_TIME_CORNER_200M_40M_300M:
        return CornerTime(SimplifiedDynometer(v));
    case PERFORMANCE_SIMPLE_HORSEPOWER:
        // The function returns the peak and writes its engine speed to a; the next case makes the
        // same call for the sake of a.
        return MaxInductedPower(v, a);
    case PERFORMANCE_SIMPLE_HORSEPOWERRPM:
        MaxInductedPower(v, a);
        return a;
    case PERFORMANCE_SIMPLE_PEAKTORQUE:
        return MaxInductedTorque(v, a);
    case PERFORMANCE_SIMPLE_PEAKTORQUERPM:
        MaxInductedTorque(v, a);
        return a;
    case PERFORMANCE_SIMPLE_WEIGHT:
        return v.MASS();
    case PERFORMANCE_SIMPLE_WEIGHT_TO_POWER_RATIO:
        // A car without power has no ratio.
        return Quotient(v.MASS(), MaxInductedPower(v, a));
    default:
        return AttributeFigure(v, type);
    }
}

} // namespace

// The empty initialiser zeroes the array; without it, entries that Fetch does not write would be
// indeterminate.
AbsolutePerformanceStats::AbsolutePerformanceStats() : performanceTypeMap() {}

bool AbsolutePerformanceStats::Fetch(const vehicle &v) {
    float *f = performanceTypeMap;
    const SimplifiedDynometer dyno(v);
    SpeedMap speeds;
    DistanceMap distances;

    // Indexing a map with a missing key creates the entry, and that is how a target is requested.
    // The keys are floats compared exactly, so the results must be read with the very same
    // constants.
    speeds[60.0f];
    speeds[100.0f];
    distances[kQuarterMile];
    distances[kSixtyFeet];
    // One run from standstill serves both speeds and both distances, giving five figures.
    dyno.ComputeTimeToReachSpeedsAndDistances(0.0f, speeds, distances, false, false);
    f[PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH] = speeds[60.0f].time;
    f[PERFORMANCE_SIMPLE_TIME_0_TO_100_MPH] = speeds[100.0f].time;
    f[PERFORMANCE_SIMPLE_TIME_QUARTER_MILE] = distances[kQuarterMile].time;
    f[PERFORMANCE_SIMPLE_SPEED_QUARTER_MILE_MPH] = distances[kQuarterMile].speed;
    f[PERFORMANCE_SIMPLE_TIME_60_FEET] = distances[kSixtyFeet].time;

    // The maps are emptied so that the next run is asked for 150 mph alone.
    speeds.clear();
    distances.clear();
    speeds[150.0f];
    // The return value of the run is the top speed, and the time to 150 mph comes from the same
    // run.
    f[PERFORMANCE_SIMPLE_TOPSPEED] =
        dyno.ComputeTimeToReachSpeedsAndDistances(70.0f, speeds, distances, true, false);
    const Seconds t150 = speeds[150.0f].time;
    // A car that never gets to 150 mph has a time of about 0, which would read as an instant run,
    // so 50 s is stored instead.
    f[PERFORMANCE_SIMPLE_TIME_70_TO_150_MPH] = t150 < 1e-6f ? kUnreached150 : t150;

    speeds.clear();
    speeds[0.0f];
    dyno.ComputeTimeToBrakeToSpeeds(100.0f, speeds);
    f[PERFORMANCE_SIMPLE_TIME_100_TO_0_MPH] = speeds[0.0f].time;
    f[PERFORMANCE_SIMPLE_DISTANCE_100_TO_0_MPH] = speeds[0.0f].distance;
    // Braking from 60 mph is a run of its own, and clearing the map keeps the results of the 100
    // mph run out of it.
    speeds.clear();
    speeds[0.0f];
    dyno.ComputeTimeToBrakeToSpeeds(60.0f, speeds);
    f[PERFORMANCE_SIMPLE_TIME_60_TO_0_MPH] = speeds[0.0f].time;
    f[PERFORMANCE_SIMPLE_DISTANCE_60_TO_0_MPH] = speeds[0.0f].distance;

    // The keys are the test speeds in mph and the values are filled in by the call, whose first
    // argument is the highest of them.
    std::map<float, float> lateral{{30.0f, 0.0f}, {60.0f, 0.0f}, {100.0f, 0.0f}};
    dyno.ComputeMaxLateralGs(100.0f, lateral);
    f[PERFORMANCE_SIMPLE_MAX_GS_30_MPH] = lateral[30.0f];
    f[PERFORMANCE_SIMPLE_MAX_GS_60_MPH] = lateral[60.0f];
    f[PERFORMANCE_SIMPLE_MAX_GS_100_MPH] = lateral[100.0f];

    // Power, its engine speed and the weight for it from one scan of the curve.
    f[PERFORMANCE_SIMPLE_HORSEPOWER] = MaxInductedPower(v, f[PERFORMANCE_SIMPLE_HORSEPOWERRPM]);
    f[PERFORMANCE_SIMPLE_WEIGHT] = v.MASS();
    // Uses the power stored just above, so it has to follow that line; a power of 0 gives a ratio
    // of 0.
    f[PERFORMANCE_SIMPLE_WEIGHT_TO_POWER_RATIO] = Quotient(v.MASS(), f[PERFORMANCE_SIMPLE_HORSEPOWER]);
    f[PERFORMANCE_SIMPLE_PEAKTORQUE] = MaxInductedTorque(v, f[PERFORMANCE_SIMPLE_PEAKTORQUERPM]);

    f[PERFORMANCE_SIMPLE_TIME_CORNER_200M_40M_300M] = CornerTime(dyno);

    // This relies on the enum values between the two bounds being consecutive. A type added
    // between them needs a case in AttributeFigure, or it gets 0 here.
    for (int t = PERFORMANCE_SIMPLE_DOWNFORCE; t <= PERFORMANCE_SIMPLE_SHOCK_VALVING; ++t)
        f[t] = AttributeFigure(v, static_cast<ePerformanceType>(t));

    // The sweep comes before the return test, so a top speed that came out infinite or NaN has
    // become 0 and makes the result false.
    for (int t = PERFORMANCE_SIMPLE_START; t <= PERFORMANCE_SIMPLE_LAST; ++t)
        f[t] = Finite(f[t]);
    return f[PERFORMANCE_SIMPLE_TOPSPEED] > 0.0f && f[PERFORMANCE_SIMPLE_TIME_0_TO_100_MPH] > 0.0f;
}

void AbsolutePerformanceStats::Print(bool) const {}

float GetPerformanceLevelFromAbsolute(float absolutePerformance, ePerformanceType type,
                                      BluePrintType blueprint) {
    // The check also keeps the index into DirectionOfPerformance within the range of types.
    if (type < PERFORMANCE_START || type > PERFORMANCE_LAST)
        return 0.0f;
    const PerformanceRange r = GetPerformanceRange(blueprint, type);
    const float width = r.maxValue - r.minValue;
    // With a range of 100 to 200 where bigger is better, 150 gives 0.5 and 220 gives 1.2. With a
    // range of 4 to 12 where smaller is better, 6 gives (12 - 6) / 8 = 0.75.
    switch (DirectionOfPerformance[type]) {
    case BIGGER_IS_BETTER:
        return Finite(Quotient(absolutePerformance - r.minValue, width));
    case SMALLER_IS_BETTER:
        return Finite(Quotient(r.maxValue - absolutePerformance, width));
    default:
        return 0.0f;
    }
}

float ComputeSinglePerformance(const vehicle &v, ePerformanceType type, bool wantNormalizedValue,
                               BluePrintType blueprint) {
    // The range test keeps other types away from RawPerformance, and filtering here means the
    // level is worked out from a finite figure.
    const float raw = type >= PERFORMANCE_SIMPLE_START && type <= PERFORMANCE_SIMPLE_LAST
                          ? Finite(RawPerformance(v, type))
                          : 0.0f;
    return wantNormalizedValue ? GetPerformanceLevelFromAbsolute(raw, type, blueprint) : raw;
}

Mph ComputeTopSpeed(const vehicle &v) {
    SpeedMap speeds;
    DistanceMap distances;
    // Both maps are empty because no target is wanted, only the returned speed.
    return Finite(
        SimplifiedDynometer(v).ComputeTimeToReachSpeedsAndDistances(100.0f, speeds, distances, true, false));
}

void ComputeTimeToReachSpeed(const vehicle &v, Mph startingSpeed, Mph targetSpeed, Meters &distance,
                             Seconds &timeToReachSpeed) {
    SpeedMap speeds;
    DistanceMap distances;
    // The target is entered before the run and read back after it with the same float.
    speeds[targetSpeed];
    SimplifiedDynometer(v).ComputeTimeToReachSpeedsAndDistances(startingSpeed, speeds, distances, false,
                                                                false);
    distance = Finite(speeds[targetSpeed].distance);
    timeToReachSpeed = Finite(speeds[targetSpeed].time);
}

void ComputeTimeToReachDistance(const vehicle &v, Mph startingSpeed, Meters distance, Seconds &elapsedTime,
                                Mph &endSpeed) {
    SpeedMap speeds;
    DistanceMap distances;
    // Here the distance is the input and serves as the key, unlike in ComputeTimeToReachSpeed,
    // where it is an output.
    distances[distance];
    SimplifiedDynometer(v).ComputeTimeToReachSpeedsAndDistances(startingSpeed, speeds, distances, false,
                                                                false);
    elapsedTime = Finite(distances[distance].time);
    endSpeed = Finite(distances[distance].speed);
}

void ComputeBrakingTimeAndDistance(const vehicle &v, Mph speed, Seconds &timeToStop, Meters &distanceToStop) {
    SpeedMap speeds;
    // The key 0 asks for a full stop, and time and distance come from the one entry.
    speeds[0.0f];
    SimplifiedDynometer(v).ComputeTimeToBrakeToSpeeds(speed, speeds);
    timeToStop = Finite(speeds[0.0f].time);
    distanceToStop = Finite(speeds[0.0f].distance);
}

float ComputeMaxLateralGs(const vehicle &v, Mph testSpeed) {
    // The map holds just the test speed, which is also passed as the highest speed.
    std::map<float, float> speeds{{testSpeed, 0.0f}};
    SimplifiedDynometer(v).ComputeMaxLateralGs(testSpeed, speeds);
    return Finite(speeds[testSpeed]);
}

} // namespace Physics::Info
