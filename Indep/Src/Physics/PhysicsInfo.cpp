/*
 * Derives engine, gearing, tyre and aerodynamic figures from a car's vehicle attributes, keeping
 * no state between calls. Several functions only read the attributes and pass them to overloads
 * that work on plain numbers. Others build on each other: MaximumSpeed is Speedometer at the red
 * line in the top gear, and ComputeAccelerationTable combines average torque, gear count and wheel
 * diameter. Units are converted where a figure is used, so AvgInductedTorque still returns the
 * torque curve's own unit.
 */
#include "Physics/PhysicsInfo.hpp"

#include "Generated/AttribSys/vehicle.hpp"
#include "Math/Table.hpp"
#include "Nokra/bVector.hpp"
#include "Physics/Core/Aerodynamics.hpp"
#include "Physics/Core/CoreMath.hpp"

#include <algorithm>
#include <cmath>

namespace Physics::Info {

namespace {

using Attrib::Gen::vehicle;
using Physics::Core::Clamp;

constexpr float kMphToMps = 0.44703f;
constexpr float kFtLbToNm = 1.3558f;
constexpr float kRadiansPerSecondPerRpm = 0.104719765f;
constexpr float kInchToMeter = 0.0254f;
constexpr int kMaxAccelerationPoints = 10;

float Axle(const AxlePair &pair, bool rear) {
    return rear ? pair.Rear : pair.Front;
}

// The gear ratios that count, indexed by GearID.
unsigned int ReadRatios(const vehicle &v, float ratios[kMaxGearRatios]) {
    // Slots 0 and 1 are reverse and neutral, so forward gear i (from 0) sits at i + 2. Entries
    // from the returned count on are left unset and must not be read; a longer attribute array is
    // cut to the buffer's 12.
    Attrib::Attribute a;
    v.GEAR_RATIO(a);
    const unsigned int n = std::min(a.GetLength(), kMaxGearRatios);
    for (unsigned int i = 0; i < n; ++i)
        ratios[i] = a.Get<float>(i);
    return n;
}

Mps SpeedLimit(const vehicle &v) {
    Attrib::Attribute a;
    v.SPEED_LIMITER(a);
    // The last element of the array is the one that counts; an empty array gives 0.
    const unsigned int n = a.GetLength();
    return n ? a.Get<float>(n - 1) * kMphToMps : 0.0f;
}

// One forward gear's point of the acceleration table.
struct GearPoint {
    float speed;
    float acceleration;
};

} // namespace

float MaxTorque(const vehicle &v, float &atrpm) {
    return MaxTorque(v.TORQUE(), v.IDLE(), v.RED_LINE(), atrpm);
}

float MaxInductedTorque(const vehicle &v, float &atrpm) {
    return MaxInductedTorque(v.TORQUE(), v.IDLE(), v.RED_LINE(), v.LOW_BOOST(), v.HIGH_BOOST(), atrpm);
}

Hp MaxInductedPower(const vehicle &v, float &atrpm) {
    return MaxInductedPower(v.TORQUE(), v.IDLE(), v.RED_LINE(), v.LOW_BOOST(), v.HIGH_BOOST(), atrpm);
}

float InductionBoost(const vehicle &v, float rpm) {
    return InductionBoost(v.IDLE(), v.RED_LINE(), v.LOW_BOOST(), v.HIGH_BOOST(), rpm);
}

float AvgInductedTorque(const vehicle &v, bool from_peak) {
    float peakRpm = 0.0f;
    if (!(MaxInductedTorque(v, peakRpm) > 0.0f))
        return 0.0f;
    const Curve &torque = v.TORQUE();
    const float idle = v.IDLE();
    const float redLine = v.RED_LINE();
    const unsigned int n = 10u * torque.X.Length();
    const float step = n ? (torque.xMax - torque.xMin) / static_cast<float>(n) : 0.0f;
    const float converterSpan = peakRpm - idle;
    float sum = 0.0f;
    unsigned int count = 0;
    float r = torque.xMin;
    for (unsigned int i = 0; i < n; ++i, r += step) {
        if (!from_peak || r >= peakRpm) {
            // Below the peak a torque converter would multiply the torque, up to twice.
            const float k =
                converterSpan > 1e-6f ? 2.0f - Clamp((r - idle) / converterSpan, 0.0f, 1.0f) : 2.0f;
            sum += k * torque.GetValue(r) * (1.0f + InductionBoost(v, r));
            ++count;
        }
        // Tested for skipped samples too, so the walk ends before the red line whether or not
        // anything was counted.
        if (r + step >= redLine)
            break;
    }
    // An empty curve, or a peak above the last sampled rpm, counts nothing and gives 0 instead of
    // a division by zero.
    return count ? sum / static_cast<float>(count) : 0.0f;
}

bool ShiftPoints(const vehicle &v, float *shift_up, float *shift_down, unsigned int numpts) {
    float ratios[kMaxGearRatios];
    const unsigned int n = ReadRatios(v, ratios);
    return ShiftPoints(v.TORQUE(), v.IDLE(), v.RED_LINE(), ratios, n, v.LOW_BOOST(), v.HIGH_BOOST(), shift_up,
                       shift_down, numpts);
}

Mps Speedometer(const vehicle &v, float rpm, GearID gear) {
    float ratios[kMaxGearRatios];
    const unsigned int n = ReadRatios(v, ratios);
    return Speedometer(ratios, n, v.FINAL_GEAR(), v.IDLE(), v.RED_LINE(), SpeedLimit(v),
                       WheelDiameter(v, true), WheelDiameter(v, false), gear, rpm);
}

Mps MaximumSpeed(const vehicle &v, GearID gear) {
    return Speedometer(v, v.RED_LINE(), gear);
}

Mps MaximumSpeed(const vehicle &v) {
    const unsigned int forward = NumFowardGears(v);
    if (forward == 0)
        return 0.0f;
    // The top gear's id is the forward count plus one, because reverse and neutral take ids 0 and
    // 1: six forward gears end at id 7.
    return MaximumSpeed(v, static_cast<GearID>(forward + 1));
}

unsigned int NumFowardGears(const vehicle &v) {
    Attrib::Attribute a;
    v.GEAR_RATIO(a);
    const unsigned int n = std::min(a.GetLength(), kMaxGearRatios);
    // Eight ratios give six forward gears. The test for fewer than 3 also keeps the unsigned
    // subtraction from wrapping.
    return n < 3 ? 0u : n - 2;
}

Meters WheelDiameter(const vehicle &v, bool front) {
    const bool rear = !front;
    // Only the rim size is converted to metres here; section width and aspect ratio are passed on
    // as stored.
    return WheelDiameter(Axle(v.RIM_SIZE(), rear) * kInchToMeter, Axle(v.SECTION_WIDTH(), rear),
                         Axle(v.ASPECT_RATIO(), rear));
}

float EngineInertia(const vehicle &v, bool full) {
    // A flywheel mass of 10 gives 0.25 + 0.25 = 0.5 in full, or 0.175 with the reduced factor.
    return (v.FLYWHEEL_MASS() * 0.025f + 0.25f) * (full ? 1.0f : 0.35f);
}

void PrepareTirePatch(const vehicle &v, Physics::Core::TirePatch::State &state, int axleIndex) {
    const bool rear = axleIndex != 0;
    state.Fzt = Axle(v.Fzt(), rear);
    state.Tw = Axle(v.Tw(), rear);
    state.Tp = Axle(v.Tp(), rear);
    state.Ka = Axle(v.Ka(), rear);
    state.A0 = Axle(v.A0(), rear);
    state.A1 = Axle(v.A1(), rear);
    state.A2 = Axle(v.A2(), rear);
    state.CSvsFZ = Axle(v.CSvsFZ(), rear);
    state.C1 = Axle(v.C1(), rear);
    state.C2 = Axle(v.C2(), rear);
    state.C3 = Axle(v.C3(), rear);
    state.C4 = Axle(v.C4(), rear);
    state.Kmu = Axle(v.Kmu(), rear);
}

bool HasRunflatTires(const vehicle &) {
    return false;
}

Newtons AerodynamicDownforce(const vehicle &v, float speed) {
    return speed * speed * v.AERO_COEFFICIENT();
}

Newtons AerodynamicDownforceAtAngle(const AerodynamicState &state) {
    // This coefficient stands for an airborne car. The ground effect only selects the branch; its
    // size is not passed to the coefficient calculation.
    float c = Tweak_FlyingCarAeroCoefficient;
    if (state.ground_effect > 1e-6f) {
        const Physics::Core::Aerodynamics::CoefficientInputs in{
            state.attrib_aero_coefficient,
            state.attrib_aero_coefficient_max_ground_effect,
            state.attrib_aero_coefficient_max_lift,
            state.attrib_aero_coefficient_90_deg_loss,
            state.attrib_groundEffect_height_ratio,
            state.attrib_lift_height_ratio,
            std::fmin(state.attrib_ride_height_front, state.attrib_ride_height_rear),
            state.body_ride_height,
            state.body_ride_height_no_downforce,
            state.front_rear_height_ratio,
            state.slipAngle};
        c = Physics::Core::Aerodynamics::DownforceCoefficient(in);
    }
    return state.speed * state.speed * c;
}

Newtons AerodynamicSideForceAtAngle(const vehicle &v, float speed, float slipAngle) {
    return -(speed * speed * v.AERO_COEFFICIENT() * UMath::Sina(slipAngle));
}

// Builds one point per forward gear, the red-line speed and the acceleration left there after
// drag, and resamples the graph through them at even speed steps.
bool ComputeAccelerationTable(const vehicle &v, float &top_speed, float *table, int num_entries) {
    const float torque = AvgInductedTorque(v, true) * kFtLbToNm;
    const unsigned int forward = NumFowardGears(v);
    const float radius = WheelDiameter(v, false) * 0.5f;
    const float mass = v.MASS();
    // A massless car would accelerate without bound.
    if (!(torque > 0.0f) || num_entries < 2 || !table || forward == 0 || !(radius > 1e-6f) || !(mass > 0.0f))
        return false;
    // Set only after the checks above, so those failures leave the caller's value alone, while a
    // failure further down may already have changed it.
    top_speed = 0.0f;
    float ratios[kMaxGearRatios];
    // The returned count can be ignored: NumFowardGears cuts the same array at the same limit, so
    // index i + 2 is filled for every forward gear.
    ReadRatios(v, ratios);
    Attrib::Attribute efficiency;
    v.GEAR_EFFICIENCY(efficiency);
    bVector2 points[kMaxAccelerationPoints];
    int count = 0;
    float vp = 0.0f;
    float ap = 0.0f;
    for (unsigned int i = 0; i < forward && count < kMaxAccelerationPoints; ++i) {
        const float ratio = ratios[i + 2] * v.FINAL_GEAR();
        if (!(ratio > 0.0f))
            return false;
        const float force = torque * ratio * efficiency.Get<float>(i + 2) / radius;
        // Wheel speed at the red line: 7000 rpm is about 733 rad/s, which with a 0.3 m radius and
        // a total ratio of 10 gives about 22 m/s.
        const float speed = v.RED_LINE() * kRadiansPerSecondPerRpm * radius / ratio;
        float a = (force - speed * speed * v.DRAG_COEFFICIENT()) / mass;
        GearPoint p{speed, a};
        // Drag has used up this gear's force. If the previous point had none left either, or there
        // is no previous point, the loop ends; otherwise the zero crossing is interpolated. From
        // 40 m/s at 2 to 60 m/s at -2 it lies at 40 + 20 * (1 - 2 / 4) = 50 m/s.
        if (!(a > 0.0f)) {
            if (!(ap > 0.0f))
                break;
            // Where the acceleration would reach 0 between the two red-line speeds.
            p.speed = vp + (speed - vp) * (1.0f - ap / (ap - a));
            p.acceleration = 0.0f;
            a = 0.0f;
        }
        points[count++] = bVector2(p.speed, p.acceleration);
        top_speed = std::fmax(top_speed, p.speed);
        vp = p.speed;
        ap = a;
    }
    if (count == 0 || !(top_speed > 0.0f))
        return false;
    const Graph graph(points, count);
    // One interval fewer than entries, so the first entry is at standstill and the last at
    // top_speed: five entries up to 80 m/s lie 20 m/s apart. The earlier check for at least two
    // entries keeps the divisor above 0.
    const float step = top_speed / static_cast<float>(num_entries - 1);
    for (int j = 0; j < num_entries; ++j)
        table[j] = graph.GetValue(static_cast<float>(j) * step);
    return true;
}

// In this vector and the positions below, x applies at a boost of 0 and y at a boost of 1.
UMath::Vector3 GetBoostWindowSizes(const vehicle &) {
    return UMath::Vector3(0.12f, 0.02f, 0.0f);
}

UMath::Vector3 GetBoostWindowPositions(const vehicle &) {
    return UMath::Vector3(0.85f, 0.5f, 0.0f);
}

UMath::Vector3 GetCurrentBoostWindow(const vehicle &v, float currentBoost) {
    const UMath::Vector3 sizes = GetBoostWindowSizes(v);
    const UMath::Vector3 positions = GetBoostWindowPositions(v);
    // A boost of 0.5 gives a size of 0.5 * 0.1 + 0.02 = 0.07 and a position of 0.5 * 0.35 + 0.5 =
    // 0.675. The boost is not clamped, so values outside 0 ... 1 extrapolate.
    const float size = (1.0f - currentBoost) * (sizes.x - sizes.y) + sizes.y;
    const float position = (1.0f - currentBoost) * (positions.x - positions.y) + positions.y;
    return UMath::Vector3(size, position, 0.0f);
}

Hp GetFudgedHorsePower(float peakTorque, float peakTorqueRPM, float unfudgedPeakHorsePower,
                       float unfudgedPeakHorsePowerRPM, float redLine, float maxRPM,
                       float &fudgedPeakHorsePowerRPM) {
    const float t = peakTorque;
    const float pr = unfudgedPeakHorsePowerRPM;
    float result = unfudgedPeakHorsePower;
    // Horsepower and foot-pounds are numerically equal at 5252 rpm, so a torque peak above that
    // speed implies a power figure above the torque figure. Only a pair that contradicts this is
    // replaced.
    if (unfudgedPeakHorsePower < t && peakTorqueRPM > 5252.0f) {
        const float d = std::fabs(peakTorqueRPM - pr);
        // The last factor is rpm / 5252, turning torque into power. With torque 300 at 6000 rpm
        // and the power peak at 6500, d is 500 and this gives about 351; the lower bound that
        // follows is about 312, so 351 stays.
        result = t * (1.0f - d * 0.00011071745f) * (pr * 0.00019040366f);
        if (pr >= 5252.0f)
            result = std::fmax(result, t * (1.0f + d * 7.6810815e-5f));
    }
    // The cap applies even when the power was left unchanged: a red line of 7000 and a maximum of
    // 8000 limit the shown rpm to 7350 - 134 = 7216.
    fudgedPeakHorsePowerRPM = std::fmin(pr, (maxRPM + redLine) * 0.49f - 134.0f);
    return result;
}

} // namespace Physics::Info
