#include "Physics/Core/SimplifiedDynometer.hpp"

#include "Physics/Core/CoreMath.hpp"

#include <cmath>

namespace Physics::Info {

namespace {

constexpr float kHpPerFtLbRpm = 0.00019040366f;
constexpr float kRadiansPerSecondPerRpm = 0.10471976f;
constexpr float kShiftSearchStep = 50.0f;
// Bounds the shift search on absurd red lines.
constexpr int kMaxShiftSearchSteps = 20000;

float Boosted(const Curve &curve, Rpm idle, Rpm redline, float lowBoost, float highBoost, Rpm rpm) {
    return Torque(curve, rpm) * (1.0f + InductionBoost(idle, redline, lowBoost, highBoost, rpm));
}

// Samples the curve ten times per knot from xMin; the first of equal maxima wins.
template <class Value>
float ScanCurve(const Curve &curve, float best, Rpm at, Rpm minRpm, Rpm maxRpm, Rpm &rpm, Value value) {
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
    rpm = std::fmin(std::fmax(at, minRpm), maxRpm);
    return best;
}

// The engine speed at which the next gear gives more wheel torque.
Rpm UpshiftPoint(const Curve &curve, Rpm idle, Rpm redline, float r1, float r2, float lowBoost,
                 float highBoost) {
    const float start = (idle + redline) * 0.5f;
    const float span = (redline - start) / kShiftSearchStep;
    const int steps = span > 0.0f ? static_cast<int>(std::fmin(std::ceil(span), kMaxShiftSearchSteps)) : 0;
    for (int k = 0; k < steps; ++k) {
        const float rpm = start + kShiftSearchStep * static_cast<float>(k);
        if (!(rpm < redline))
            break;
        const float a = Boosted(curve, idle, redline, lowBoost, highBoost, rpm);
        float b = 0.0f;
        if (std::fabs(r1) > 0.00001f) {
            const float after = rpm * r2 / r1;
            b = Boosted(curve, idle, redline, lowBoost, highBoost, after) * r2 / r1;
        }
        if (a < b)
            return rpm;
    }
    return redline - 100.0f;
}

} // namespace

float Torque(const Curve &curve, Rpm rpm) {
    if (rpm < curve.xMin && curve.xMin > 0.0f)
        return rpm / curve.xMin * curve.GetValue(curve.xMin);
    return curve.GetValue(rpm);
}

float InductionBoost(Rpm minRpm, Rpm maxRpm, float lowBoost, float highBoost, Rpm rpm) {
    const float span = maxRpm - minRpm;
    if (span == 0.0f)
        return lowBoost;
    const float t = Physics::Core::Clamp((rpm - minRpm) / span, 0.0f, 1.0f);
    return t * highBoost + (1.0f - t) * lowBoost;
}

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

Hp MaxInductedPower(const Curve &torqueCurve, Rpm idle, Rpm redline, float lowBoost, float highBoost,
                    Rpm &rpm) {
    return ScanCurve(torqueCurve, 0.0f, 0.0f, idle, redline, rpm, [&](float x) {
        return torqueCurve.GetValue(x) * (1.0f + InductionBoost(idle, redline, lowBoost, highBoost, x)) * x *
               kHpPerFtLbRpm;
    });
}

bool ShiftPoints(const Curve &curve, Rpm idle, Rpm redline, const float *gearRatio, unsigned int numGearRatio,
                 float lowBoost, float highBoost, Rpm *shift_up, Rpm *shift_down, unsigned int capacity) {
    for (unsigned int i = 0; i < capacity; ++i) {
        shift_up[i] = 0.0f;
        shift_down[i] = 0.0f;
    }
    if (capacity < numGearRatio || numGearRatio == 0)
        return false;
    for (unsigned int i = G_FIRST; i + 1 < numGearRatio; ++i) {
        const float r1 = gearRatio[i];
        const float r2 = gearRatio[i + 1];
        shift_up[i] = UpshiftPoint(curve, idle, redline, r1, r2, lowBoost, highBoost);
        // 85 % of the speed the engine drops to after the upshift.
        shift_down[i + 1] = std::fabs(r1) <= 0.00001f ? 0.0f : shift_up[i] * r2 / r1 * 0.85f;
    }
    shift_up[numGearRatio - 1] = redline;
    return true;
}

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
