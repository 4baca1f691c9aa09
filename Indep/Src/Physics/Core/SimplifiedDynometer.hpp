#pragma once
// Engine-curve and drivetrain formulas on plain numbers: torque and forced
// induction gain at an engine speed, the largest torque and power of a torque
// curve, the shift points of a gearbox, the wheel diameter from the tyre
// sizes and the road speed of an engine speed in a gear. The simplified
// dynamometer, a point-mass model of one car built from its attributes,
// estimates driving figures with them without running the simulation.

#include "Physics/Core/Curve.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Physics/PhysicsTypes.hpp"
#include "UMath/UMath.hpp"

#include <map>

namespace Attrib::Gen {
class vehicle;
}

namespace Physics::Info {

// Below a curve that starts above 0 rpm the torque rises linearly from 0.
float Torque(const Curve &curve, Rpm rpm);
// The relative torque gain, from lowBoost at minRpm to highBoost at maxRpm;
// lowBoost when the two speeds are the same.
float InductionBoost(Rpm minRpm, Rpm maxRpm, float lowBoost, float highBoost, Rpm rpm);
// The largest values over the curve; rpm receives their engine speed,
// within [minRpm, maxRpm].
float MaxTorque(const Curve &curve, Rpm minRpm, Rpm maxRpm, Rpm &rpm);
float MaxInductedTorque(const Curve &curve, Rpm minRpm, Rpm maxRpm, float lowBoost, float highBoost,
                        Rpm &rpm);
Hp MaxInductedPower(const Curve &torqueCurve, Rpm idle, Rpm redline, float lowBoost, float highBoost,
                    Rpm &rpm);
// gearRatio and both outputs are indexed by GearID; false when the outputs
// have less room than the ratios, or there are no ratios.
bool ShiftPoints(const Curve &curve, Rpm idle, Rpm redline, const float *gearRatio, unsigned int numGearRatio,
                 float lowBoost, float highBoost, Rpm *shift_up, Rpm *shift_down, unsigned int capacity);
Meters WheelDiameter(Meters rimSize, float sectionWidth, float aspectRatio);
// 0 for a gear beyond the count ratios.
Mps Speedometer(const float *gearRatio, unsigned int count, float finalGear, Rpm idle, Rpm redline,
                Mps speedLimiter, Meters frontDiameter, Meters rearDiameter, GearID gear, Rpm rpm);

} // namespace Physics::Info

namespace Physics::Core {

// When a speed target (mph) was reached.
struct SpeedResult {
    Seconds time;
    Meters distance;
};

// When a distance target (m) was covered.
struct DistanceResult {
    Seconds time;
    Mph speed;
};

typedef std::map<float, SpeedResult> SpeedMap;
typedef std::map<float, DistanceResult> DistanceMap;

// A copy of the car's driving attributes and the test runs on them. Runs
// end after 120 s of simulated time; a target never reached stays at 0, and
// a divisor that the data makes 0 gives a quotient of 0.
class SimplifiedDynometer {
public:
    static constexpr unsigned int kMaxGears = 12;
    static constexpr unsigned int kMaxEngineBrakingValues = 3;

    explicit SimplifiedDynometer(const Attrib::Gen::vehicle &vehicle);

    void Initialize();
    Rpm GuessRPM(Mps speed, GearID gear) const;
    GearID GuessGear(Mps speed) const;
    // At the wheels.
    Nm GuessEngineBrakingTorque(Mps speed) const;
    // The force along a path of that curvature: decelerating (drag
    // included) when braking, else the net accelerating force.
    Newtons ComputeTangentialForce(Mps speedAt, float curvatureAt, bool braking) const;
    void IntegrateAcrossLinearlyVaryingCurvature(Mps speedAtStart, float curvatureStart, float curvatureEnd,
                                                 Meters length, Seconds &time, Mps &finalSpeed,
                                                 bool breaking) const;
    Mps GetCriticalSpeedAt(float curvature) const;
    Seconds ComputeMinimumTimeToRaceAcrossPath(float curvatureAtStart, float curvatureAtMiddle,
                                               float curvatureAtEnd, Meters pathLengthAtMiddle,
                                               Meters pathLength) const;
    // Fills the entries already in the maps; the top speed when asked, else
    // the speed where the run stopped.
    Mph ComputeTimeToReachSpeedsAndDistances(Mph startSpeedMph, SpeedMap &speeds, DistanceMap &distances,
                                             bool measureTopSpeed, bool useNOS) const;
    void ComputeTimeToBrakeToSpeeds(Mph startSpeedMph, SpeedMap &speeds) const;
    // Keys are speeds in m/s; each gets the lateral acceleration in g.
    void ComputeMaxLateralGs(Mph testSpeed, std::map<float, float> &speeds) const;

private:
    int GripRow(Mps speed) const;
    float AverageFriction(int row) const;
    float PeakFriction(int row) const;
    Newtons NormalForce(Mps speed) const;
    Newtons Drag(Mps speed) const;
    float DriveGripShare() const;
    float Ratio(GearID gear) const;
    Rpm EngineSpeed(Mps speed, Meters radius, GearID gear, float slip) const;
    Nm WheelTorque(Rpm rpm, GearID gear) const;

    float mAeroCoefficient;
    float mDragCoefficient;
    Kg mMass;
    Nm mFrontBrakingTorque;
    Nm mRearBrakingTorque;
    Meters mAverageDriveWheelRadius;
    Meters mFrontDiameter;
    Meters mRearDiameter;
    float mTorqueSplit;
    float mNosCapacity;
    float mNosBoost;
    float mFinalGear;
    GearID mTopGear;
    Rpm mIdle;
    Rpm mRedLine;
    float mLowBoost;
    float mHighBoost;
    Rps mMaxW;
    Rps mMinW;
    float mPowerRange;
    Mps mSpeedLimiter;
    Mps mGearLimiter;
    Seconds mShiftTime;
    UMath::Vector4 mTensorScale;
    Curve mTorqueCurve;
    float mGearRatio[kMaxGears];
    unsigned int mNumberOfGears;
    float mGearEfficiency[kMaxGears];
    unsigned int mNumberOfGearEfficiencyValues;
    Rpm mShiftUp[kMaxGears];
    Rpm mShiftDown[kMaxGears];
    float mGrip[kMaxGears][2]; // front and rear friction per speed row
    unsigned int mNumberOfGripValues;
    float mEngineBraking[kMaxEngineBrakingValues];
    unsigned int mNumberOfEngineBrakingValues;
    float mYawSpeed[kMaxGears];
    unsigned int mNumberOfYawSpeedValues;
};

} // namespace Physics::Core
