#pragma once
// The dynamometer: a vehicle behaviour that takes the car from its player,
// holds it on a rolling road and drives it through a fixed programme (settle,
// standing start, top speed, braking), then sends the measured figures to the
// port "yo" in an MDynoResults message and hands the car back.

#include <cstddef>

#include "Interfaces/Simables/IEngine.hpp"
#include "Physics/Behavior.hpp"
#include "Physics/PerformanceTypes.hpp"
#include "UMath/UMath.hpp"

class ICollisionBody;
class IChassis;
class IInductable;
class IInput;
class IRigidBody;
class ITransmission;

// Development switches: the blueprint type the programme is trimmed to (4
// for none), and whether the dyno switch drops once the results are out.
extern int Tweak_DynoOptimization;
extern int Tweak_CompareDynoResults;

class Dynometer : public VehicleBehavior {
public:
    enum Test {
        TEST_ALL = 0,
        TEST_WAITFORCARTOSETTLE = 1,
        TEST_ACCELERATION = 2,
        TEST_TOPSPEED = 3,
        TEST_BRAKE = 4,
        TEST_END = 5,
    };

    enum Stat {
        STAT_FIRST = 0,
        STAT_ACCEL1 = 1,
        STAT_ACCEL2 = 2,
        STAT_ACCEL3 = 3,
        STAT_ACCEL4 = 4,
        STAT_ACCEL5 = 5,
        STAT_ACCEL6 = 6,
        STAT_TIME1 = 7,
        STAT_SPEED1 = 8,
        STAT_TIME2 = 9,
        STAT_SPEED2 = 10,
        STAT_TIME3 = 11,
        STAT_SPEED3 = 12,
        STAT_TIME4 = 13,
        STAT_SPEED4 = 14,
        STAT_TIME5 = 15,
        STAT_SPEED5 = 16,
        STAT_TIME6 = 17,
        STAT_SPEED6 = 18,
        STAT_TOPSPEED = 19,
        STAT_TOPSPEED_TIME = 20,
        STAT_BRAKE_DIST1 = 21,
        STAT_BRAKE_DIST2 = 22,
        STAT_BRAKE_DIST3 = 23,
        STAT_BRAKE_DIST4 = 24,
        STAT_BRAKE_DIST5 = 25,
        STAT_LAST = 26,
        STAT_MAX = 27,
    };

    // One measurement: speed (mph), time (s), distance (m) and the figure it
    // stands for (0 while not computed).
    struct DynoParameters {
        float speed_mph;
        float time_sec;
        float distance_m;
        float outputValue;
    };

    static constexpr float mBrakeTestSpeed = 80.0f;  // mph
    static constexpr float mTopSpeedAccuracy = 0.5f; // mph
    static constexpr float mTopSpeedHoldTime = 0.5f; // s

    explicit Dynometer(const BehaviorParams &bp);
    ~Dynometer() override;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // The factory function of "Dynometer".
    static Behavior *Construct(const BehaviorParams &bp);

    void Reset() override { mTest = TEST_ALL; }
    void OnTaskSimulate(float dT) override;
    void OnBehaviorChange(const UCrc32 &mechanic) override;

    Test GetTest() const { return mTest; }
    float GetStat(Stat s) const { return mStats[s]; }
    bool HasStat(Stat s) const { return (mPrint >> s) & 1; }
    const DynoParameters &GetPerformance(Physics::ePerformanceType type) const {
        return mAbsolutePerformanceTestMap[type];
    }

private:
    void BlockInput(bool block);
    Test OnTest(Test test, float dT);
    void OnTestChange(Test from, Test to);
    void ComputeAbsolutePerformance(const DynoParameters &dynoParameters, Test test);
    void Dump();

    Test OnTestAll();
    Test OnTestAcceleration(float speed, float now);
    Test OnTestTopSpeed(float speed, float now);
    Test OnTestBrake(float speed, float now);
    Test OnTestEnd();
    void RecordAccelerationPeaks();
    void RecordAccelerationFigures(const DynoParameters &p);
    void RecordBrakeFigures(const DynoParameters &p);
    void HoldOnRollingRoad();
    UMath::Vector3 WorldCenterOfGravity() const;
    bool ReachedBrakeThreshold(float threshold) const { return threshold <= mBrakeEntrySpeed; }
    // A wait for a speed the car may never reach gives up once the speed has
    // not risen by more than the top-speed accuracy over the hold time.
    void StartSpeedWait(float now);
    bool SpeedWaitStalled(float speed, float now);

    void SetStat(Stat s, float v);
    void ClearStats(Stat first, Stat last);
    void ClearPerformance();
    void SetTransmissionSetting(unsigned char value);

    Test mTest;
    IInput *mInput;
    IRigidBody *mRigidBody;
    ICollisionBody *mCollisionBody;
    IEngine *mEngine;
    ITransmission *mTransmission;
    IChassis *mChassis;
    IInductable *mInduction;
    UMath::Vector3 mPosition;
    float mStats[STAT_MAX];
    int mPrint;
    float mDynoTimer;
    float mTestTimer;
    bool mBraking;
    bool mAccelerating;
    bool mInputBlocking;
    float mOdometer;
    Rpm mPeakTorqueRPM;
    Nm mPeakTorque;
    float mMeasuredPeakHorsepowerRPM, mMeasuredPeakHorsepower;
    float mMeasuredPeakTorqueRPM, mMeasuredPeakTorque;
    float mMeasuredPeakInductionTorqueRelativeGainRPM, mMeasuredPeakInductionTorqueRelativeGain;
    // Kept for its place; the run records no absolute induction gain.
    float mMeasuredPeakInductionTorqueAbsoluteGainRPM, mMeasuredPeakInductionTorqueAbsoluteGain;
    float mTotalEngineTorqueRPM, mTotalEngineTorque;
    float mSpeedLimiter;
    // Per simple performance type: the recorded measurement and its flag.
    DynoParameters mAbsolutePerformanceTestMap[Physics::NUMBER_PERFORMANCE_SIMPLE];
    bool mbAbsolutePerformanceTestMap[Physics::NUMBER_PERFORMANCE_SIMPLE];
    DynoParameters mPrevDynoParameters;
    UMath::Vector3 mStartPosition;
    UMath::Vector3 mStartDirection;
    float mBrakeStartLocation[5];
    // The speed wait: the best speed so far and when it was set.
    float mWaitSpeed;
    float mWaitTimer;
    // The speed (mph) the braking run started from; thresholds above it
    // were never reached.
    float mBrakeEntrySpeed;
};
