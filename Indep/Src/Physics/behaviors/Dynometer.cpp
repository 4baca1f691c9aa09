/*
 * Runs a vehicle through a timed test programme as a state machine, one call of OnTaskSimulate per
 * simulation step. OnTest drives the controls for the current stage and returns the stage that
 * should follow; OnTestChange then does the entry work of a new stage, such as resetting timers,
 * odometer and stage flags. Measurements go two ways: into mStats, with a bit in mPrint for each
 * filled slot, and into the absolute performance map, whose output values Dump posts. Distance
 * comes from speed integrated in mOdometer, because the body is moved back to one spot at the end
 * of the step. The interface pointers are refreshed in OnBehaviorChange, and a stage runs only
 * while the needed ones are present.
 */
#include "Physics/behaviors/Dynometer.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/FEOptions.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Generated/Messages/MDynoResults.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/IInductable.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/FastMem.hpp"
#include "Physics/BehaviorSpecsPtr.hpp"
#include "Physics/PVehicle.hpp"
#include "Physics/PhysicsInfo.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Sim/common/Sim.hpp"

using namespace Physics;

int Tweak_DynoOptimization = 4;
int Tweak_CompareDynoResults = 0;

namespace {

// Speeds from the vehicle are in metres per second and are compared in mph: 10 m/s becomes about
// 22.4 mph.
constexpr float kMph = 2.23699f;
constexpr float kMphToMps = 0.44703f;
constexpr float kFeet = 3.2808f;
constexpr float kLbFt = 0.7376f;
// One divided by 5252, so 300 lb-ft at 5252 rpm gives 300 hp.
constexpr float kHpPerLbFtRpm = 0.00019040366f;
// The distance marks are in metres, the unit of mOdometer.
constexpr float kEighthMile = 201.1675f;
constexpr float kQuarterMile = 402.335f;
constexpr float kSixtyFeet = 18.288f;
constexpr float kSettleTime = 3.0f;
constexpr float kSpeedChallengeRunTime = 25.0f;
// Lower bound on elapsed time, so that a stop is not accepted in the same instant in which the
// timer was restarted.
constexpr float kTiny = 0.000001f;
constexpr int kNoBlueprint = 4;

// The acceleration marks and the speeds that the braking run counts down.
constexpr struct {
    Dynometer::Stat stat;
    float mph;
} kAccelerationMarks[] = {{Dynometer::STAT_ACCEL1, 20.0f},  {Dynometer::STAT_ACCEL2, 40.0f},
                          {Dynometer::STAT_ACCEL3, 60.0f},  {Dynometer::STAT_ACCEL4, 80.0f},
                          {Dynometer::STAT_ACCEL5, 100.0f}, {Dynometer::STAT_ACCEL6, 150.0f}};
// The index ties three things together: this mark, mBrakeStartLocation[i] and the slot
// STAT_BRAKE_DIST1 + i. Index 2, for example, is 60 mph and STAT_BRAKE_DIST3, so the order must
// not change alone.
constexpr float kBrakeMarks[5] = {100.0f, 80.0f, 60.0f, 40.0f, 20.0f};

bool InMode(int mode) {
    return Tweak_DynoOptimization == mode;
}

} // namespace

// Being noexcept, a null result makes the new expression yield null without running the
// constructor.
void *Dynometer::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "Dynometer");
}

// The size must match the one given to Alloc; the virtual destructor makes the compiler pass the
// size of the real object.
void Dynometer::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "Dynometer");
}

Behavior *Dynometer::Construct(const BehaviorParams &bp) {
    return new Dynometer(bp);
}

// Starts in TEST_ALL, so the first step that finds all interfaces and a player with settings
// prepares the run. The interfaces have to be fetched before the positions are read from them.
Dynometer::Dynometer(const BehaviorParams &bp)
    : VehicleBehavior(bp, 0), mTest(TEST_ALL), mInput(nullptr), mRigidBody(nullptr), mCollisionBody(nullptr),
      mEngine(nullptr), mTransmission(nullptr), mChassis(nullptr), mInduction(nullptr), mPosition(0, 0, 0),
      mStats(), mPrint(0), mDynoTimer(Sim::GetTime()), mTestTimer(Sim::GetTime()), mBraking(false),
      mAccelerating(false), mInputBlocking(false), mOdometer(0.0f), mPeakTorqueRPM(0.0f), mPeakTorque(0.0f),
      mMeasuredPeakHorsepowerRPM(0.0f), mMeasuredPeakHorsepower(0.0f), mMeasuredPeakTorqueRPM(0.0f),
      mMeasuredPeakTorque(0.0f), mMeasuredPeakInductionTorqueRelativeGainRPM(0.0f),
      mMeasuredPeakInductionTorqueRelativeGain(0.0f), mMeasuredPeakInductionTorqueAbsoluteGainRPM(0.0f),
      mMeasuredPeakInductionTorqueAbsoluteGain(0.0f), mTotalEngineTorqueRPM(0.0f), mTotalEngineTorque(0.0f),
      mSpeedLimiter(0.0f), mPrevDynoParameters(), mStartPosition(0, 0, 0), mStartDirection(0, 0, 0),
      mBrakeStartLocation(), mWaitSpeed(0.0f), mWaitTimer(0.0f), mBrakeEntrySpeed(0.0f) {
    ClearStats(STAT_FIRST, STAT_LAST);
    // Fetches the interfaces through the same path that later changes of a mechanic take.
    for (const char *m : {"BEHAVIOR_MECHANIC_AI", "BEHAVIOR_MECHANIC_RIGIDBODY",
                          "BEHAVIOR_MECHANIC_SUSPENSION", "BEHAVIOR_MECHANIC_ENGINE"})
        OnBehaviorChange(UCrc32(m));
    // The spot on the road to which HoldOnRollingRoad returns the centre of gravity.
    if (mCollisionBody && mRigidBody)
        mPosition = WorldCenterOfGravity();
    if (mRigidBody) {
        // Remembered for OnTestAll, which starts a run from here, and for the destructor, which
        // puts the car back.
        mStartPosition = mRigidBody->GetPosition();
        mRigidBody->GetForwardVector(mStartDirection);
    }
    BlockInput(true);
    ClearPerformance();
}

Dynometer::~Dynometer() {
    // A run cut short by the dyno switch still reports what it recorded to
    // the player watching it. A car that goes with its region has left its
    // player first: nobody waits for a run it never finished.
    const ISimable *car = GetIOwner();
    // Dump clears mPrint after posting, so a run already reported at its end is not sent a second
    // time here.
    if (car && car->GetPlayer())
        Dump();
    // Does nothing unless this object had blocked the input itself.
    BlockInput(false);
    if (mVehicle)
        mVehicle->SetVehicleOnGround(mStartPosition, mStartDirection, true);
}

// Looks the pointers up again when a mechanic is replaced, so that none is left pointing at the
// old one. A null result is allowed: OnTest falls back to TEST_ALL while a required interface is
// absent, and mInduction is optional.
void Dynometer::OnBehaviorChange(const UCrc32 &mechanic) {
    PhysicsObject *owner = GetOwner();
    if (mechanic == UCrc32(BEHAVIOR_MECHANIC_AI)) {
        mInput = owner->Find<IInput>();
    } else if (mechanic == UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY)) {
        mCollisionBody = owner->Find<ICollisionBody>();
        mRigidBody = owner->Find<IRigidBody>();
    } else if (mechanic == UCrc32(BEHAVIOR_MECHANIC_SUSPENSION)) {
        mChassis = owner->Find<IChassis>();
    } else if (mechanic == UCrc32(BEHAVIOR_MECHANIC_ENGINE)) {
        mTransmission = owner->Find<ITransmission>();
        mEngine = owner->Find<IEngine>();
        mInduction = owner->Find<IInductable>();
    }
}

// The flag changes only after a player interface was found. Without one the call has no effect,
// and the request in the next OnTaskSimulate tries again.
void Dynometer::BlockInput(bool block) {
    if (block == mInputBlocking)
        return;
    IInputPlayer *player = GetOwner()->Find<IInputPlayer>();
    if (!player)
        return;
    player->ClearInput();
    player->BlockInput(block);
    mInputBlocking = block;
}

// Bit s of mPrint marks slot s as filled, so STAT_TOPSPEED sets bit 19. A non-zero mPrint is also
// what allows Dump to post.
void Dynometer::SetStat(Stat s, float v) {
    mStats[s] = v;
    mPrint |= 1 << s;
}

// Both ends are included. Zero means "not recorded yet" to the stages, which fill a mark only
// while its slot is zero.
void Dynometer::ClearStats(Stat first, Stat last) {
    for (int s = first; s <= last && s < STAT_MAX; ++s) {
        mStats[s] = 0.0f;
        mPrint &= ~(1 << s);
    }
}

// Each programme measures afresh: a repeat must not start from the previous
// run's flags and start marks.
void Dynometer::ClearPerformance() {
    for (int t = 0; t < NUMBER_PERFORMANCE_SIMPLE; ++t) {
        mAbsolutePerformanceTestMap[t] = DynoParameters{};
        mbAbsolutePerformanceTestMap[t] = false;
    }
}

// Writes to the settings of the player in the car and does nothing when there is no player or no
// settings.
void Dynometer::SetTransmissionSetting(unsigned char value) {
    IPlayer *player = GetIOwner()->GetPlayer();
    if (PlayerSettings *settings = player ? player->GetSettings() : nullptr)
        settings->Transmission = value;
}

// Needs both mCollisionBody and mRigidBody. The local centre is converted and the body position is
// then added to give a world point.
UMath::Vector3 Dynometer::WorldCenterOfGravity() const {
    UMath::Vector3 cog = mCollisionBody->GetCenterOfGravity();
    mRigidBody->ConvertLocalToWorld(cog, false);
    const UMath::Vector3 &p = mRigidBody->GetPosition();
    return UMath::Vector3(cog.x + p.x, cog.y + p.y, cog.z + p.z);
}

void Dynometer::OnTaskSimulate(float dT) {
    BlockInput(true);
    const Test next = OnTest(mTest, dT);
    if (next != mTest)
        OnTestChange(mTest, next);
    if (mVehicle)
        mOdometer += mVehicle->GetSpeed() * dT;
    HoldOnRollingRoad();
}

// The car keeps its speed, aerodynamics and wheel spin but stays on the spot;
// only the vertical is left free.
void Dynometer::HoldOnRollingRoad() {
    if (!mRigidBody || !mCollisionBody)
        return;
    const UMath::Vector3 cog = WorldCenterOfGravity();
    UMath::Vector3 p = mRigidBody->GetPosition();
    // Corrects the body by the drift of its centre of gravity, since the body position and that
    // centre need not coincide. With the spot at 10.0, the centre at 10.3 and the body at 9.8, the
    // body moves to 9.5.
    p.x += mPosition.x - cog.x;
    p.z += mPosition.z - cog.z;
    mRigidBody->SetPosition(p);
    UMath::Vector3 w = mRigidBody->GetAngularVelocity();
    // Removes the turn about the vertical axis, leaving pitch and roll to the simulation.
    w.y = 0.0f;
    mRigidBody->SetAngularVelocity(w);
}

// Returns the stage wanted next and leaves mTest alone. Losing a required interface in mid-run
// gives TEST_ALL, so the programme starts over once it is back.
Dynometer::Test Dynometer::OnTest(Test test, float) {
    if (!mInput || !mCollisionBody || !mEngine || !mTransmission || !mChassis || !mRigidBody || !mVehicle)
        return TEST_ALL;
    mInput->SetControlSteering(0.0f);
    mInput->SetControlHandBrake(0.0f);
    const float speed = mVehicle->GetSpeed() * kMph;
    const float now = Sim::GetTime();
    IPlayer *player = GetIOwner()->GetPlayer();
    // Without a player or settings the stage stays as it is and no controls for gas, brake or gear
    // are given.
    if (!player || !player->GetSettings())
        return test;
    switch (test) {
    case TEST_ALL:
        return OnTestAll();
    case TEST_WAITFORCARTOSETTLE:
        // Only an untrimmed run waits for the car to settle; a trimmed one moves on in the next
        // step. mTestTimer was set when the stage was entered.
        if (!InMode(kNoBlueprint) || now - mTestTimer > kSettleTime)
            return TEST_ACCELERATION;
        return test;
    case TEST_ACCELERATION:
        return OnTestAcceleration(speed, now);
    case TEST_TOPSPEED:
        return OnTestTopSpeed(speed, now);
    case TEST_BRAKE:
        return OnTestBrake(speed, now);
    default:
        return OnTestEnd();
    }
}

// Brings the car and all records of a run to a known start, so that a repeated programme does not
// inherit marks from the last one.
Dynometer::Test Dynometer::OnTestAll() {
    mVehicle->SetVehicleOnGround(mStartPosition, mStartDirection, true);
    mInput->ClearInput();
    mTransmission->Shift(G_NEUTRAL);
    ClearStats(STAT_FIRST, STAT_LAST);
    ClearPerformance();
    // Zero means that the braking run has not passed this mark yet.
    for (float &at : mBrakeStartLocation)
        at = 0.0f;
    mOdometer = 0.0f;
    SetTransmissionSetting(1);
    const Attrib::Gen::vehicle vehicle(BehaviorSpecsPtr<Attrib::Gen::vehicle>::Open(
        GetIOwner()->GetAttributes(), Attrib::Gen::pvehicle::vehicle_Key()));
    // Also fills mPeakTorqueRPM, the engine speed at which the acceleration stage launches.
    mPeakTorque = Info::MaxTorque(vehicle, mPeakTorqueRPM);
    // Entry 1 exists only when there are at least two entries. Zero stands for no usable limiter,
    // and later checks ask for more than 5 mph.
    mSpeedLimiter = vehicle.Num_SPEED_LIMITER() > 1 ? vehicle.SPEED_LIMITER(1) : 0.0f;
    mPrevDynoParameters = DynoParameters{};
    return TEST_WAITFORCARTOSETTLE;
}

// Updates the running maxima from the present engine state. Each maximum is stored together with
// the engine speed at which it occurred.
void Dynometer::RecordAccelerationPeaks() {
    const float rpm = mEngine->GetRPM();
    const float torque = mTransmission->GetDriveTorqueAtEngine() * kLbFt;
    const float power = torque * rpm * kHpPerLbFtRpm;
    const float gain = mInduction ? mInduction->GetRelativeTorqueGain() : 0.0f;
    // The gain is a fraction: 300 lb-ft with a gain of 0.5 counts as 450.
    const float total = torque * (1.0f + gain);
    // Samples in second gear or below are left out of the peaks; this relies on the numeric order
    // of the gear values.
    if (mTransmission->GetGear() <= G_SECOND)
        return;
    auto peak = [rpm](float &at, float &value, float v) {
        // On equal values the later sample wins, and its engine speed replaces the earlier one.
        if (value <= v) {
            value = v;
            at = rpm;
        }
    };
    peak(mMeasuredPeakTorqueRPM, mMeasuredPeakTorque, torque);
    peak(mMeasuredPeakHorsepowerRPM, mMeasuredPeakHorsepower, power);
    peak(mMeasuredPeakInductionTorqueRelativeGainRPM, mMeasuredPeakInductionTorqueRelativeGain, gain);
    peak(mTotalEngineTorqueRPM, mTotalEngineTorque, total);
}

// Works in two phases. First the engine is revved in neutral until it reaches the peak torque
// speed, then first gear and full gas start the run and its clock. Revving time therefore does not
// count in the acceleration times.
Dynometer::Test Dynometer::OnTestAcceleration(float speed, float now) {
    RecordAccelerationPeaks();
    mInput->SetControlBrake(0.0f);
    bool done = false;
    if (!mAccelerating) {
        SetTransmissionSetting(1);
        mInput->SetControlGas(0.75f);
        mTransmission->Shift(G_NEUTRAL);
        if (mEngine->GetRPM() >= mPeakTorqueRPM) {
            SetTransmissionSetting(0);
            mTransmission->Shift(G_FIRST);
            mInput->SetControlGas(1.0f);
            mAccelerating = true;
            mTestTimer = now;
            // The stall check must begin at the launch, or the time spent revving would count as
            // time without gaining speed.
            StartSpeedWait(now);
        }
    } else {
        mInput->SetControlGas(1.0f);
        const float t = now - mTestTimer;
        // A slot is written once, at the first step on or above its mark. If one step jumps from
        // 19 to 41 mph, the 20 and 40 mph marks both get the same time.
        for (const auto &mark : kAccelerationMarks)
            if (mStats[mark.stat] <= 0.0f && speed >= mark.mph)
                SetStat(mark.stat, t);
        if (mStats[STAT_TIME4] <= 0.0f && mOdometer >= kEighthMile) {
            SetStat(STAT_TIME4, t);
            SetStat(STAT_SPEED4, speed);
        }
        if (mStats[STAT_TIME5] <= 0.0f && mOdometer >= kQuarterMile) {
            SetStat(STAT_TIME5, t);
            SetStat(STAT_SPEED5, speed);
        }
        // Has to run before the end conditions below, so that the step which ends the stage still
        // records its figures.
        ComputeAbsolutePerformance({speed, t, mOdometer, 0.0f}, TEST_ACCELERATION);
        mPrevDynoParameters = {speed, t, mOdometer, 0.0f};
        // The normal end needs both over 100 mph and over a quarter mile; a speed challenge must
        // also have run for 25 s.
        done = speed > 100.0f && mOdometer > kQuarterMile &&
               (!InMode(BLUEPRINT_SPEED_CHALLENGE) || t >= kSpeedChallengeRunTime);
        // The drag run waits for a distance, which any moving car covers.
        if (!InMode(BLUEPRINT_DRAG) && SpeedWaitStalled(speed, now))
            done = true;
    }
    // Trimmed runs may stop earlier, as soon as the figure their blueprint depends on has been
    // passed.
    if (!done) {
        done = (InMode(BLUEPRINT_GRIP) && speed > 100.0f) ||
               (InMode(BLUEPRINT_DRAG) && mOdometer > kQuarterMile) ||
               (InMode(BLUEPRINT_SPEED_CHALLENGE) && speed > 150.0f);
    }
    if (!done)
        return TEST_ACCELERATION;
    // Skips the climb to the limiter. With a limiter of 120 mph the car is set to about 53.6 m/s
    // and the first comparison speed to 130 mph, so the top speed stage cannot end on its first
    // step just by being at the limiter.
    if (InMode(BLUEPRINT_SPEED_CHALLENGE) && mSpeedLimiter > 5.0f) {
        mVehicle->SetSpeed(mSpeedLimiter * kMphToMps);
        mPrevDynoParameters.speed_mph = mSpeedLimiter + 10.0f;
    }
    return TEST_TOPSPEED;
}

// Top speed counts as found when the speed stays in a narrow band around the stored value for the
// hold time.
Dynometer::Test Dynometer::OnTestTopSpeed(float speed, float now) {
    // Depends on the numeric order of the blueprint types: those below the speed challenge go
    // straight to braking.
    if (Tweak_DynoOptimization < BLUEPRINT_SPEED_CHALLENGE)
        return TEST_BRAKE;
    mInput->SetControlBrake(0.0f);
    mInput->SetControlGas(1.0f);
    const float top = mStats[STAT_TOPSPEED];
    // The stored top does not move inside the band. With 150 stored, 149 to 150.5 mph keeps the
    // clock running, while 150.6 or 148.9 stores the new speed and restarts it.
    if (speed - top <= mTopSpeedAccuracy && speed >= top - 1.0f) {
        ComputeAbsolutePerformance({speed, now - mTestTimer, mOdometer, 0.0f}, TEST_TOPSPEED);
        if (now - mTestTimer >= mTopSpeedHoldTime) {
            SetStat(STAT_TOPSPEED, speed);
            // mDynoTimer was last set on entry to the acceleration stage, so this time includes
            // the revving and the whole acceleration run.
            SetStat(STAT_TOPSPEED_TIME, now - mDynoTimer);
            return TEST_BRAKE;
        }
    } else {
        mTestTimer = now;
        SetStat(STAT_TOPSPEED, speed);
    }
    // After the first step the comparison speed is that of the previous step, so this ends the
    // stage once the speed no longer falls. From 120 mph, a drop to 119.8 goes on and a following
    // 119.8 or more ends it.
    if (InMode(BLUEPRINT_SPEED_CHALLENGE) && mSpeedLimiter > 5.0f && speed >= mPrevDynoParameters.speed_mph) {
        SetStat(STAT_TOPSPEED, speed);
        return TEST_BRAKE;
    }
    mPrevDynoParameters = {speed, now - mTestTimer, mOdometer, 0.0f};
    return TEST_TOPSPEED;
}

// Keeps accelerating until the car is fast enough or has stopped gaining speed, then brakes to a
// standstill and turns the distances between marks and stop into results.
Dynometer::Test Dynometer::OnTestBrake(float speed, float now) {
    // Trimmed runs shorten the braking by setting the speed. The values correspond to about 62
    // mph, just over the 60 mph mark, 0.2 mph, which already counts as stopped, and 102 mph, just
    // over the 100 mph mark.
    if (InMode(BLUEPRINT_GRIP) && speed > 65.0f)
        mVehicle->SetSpeed(27.71586f);
    else if (InMode(BLUEPRINT_DRAG) && speed > 10.0f)
        mVehicle->SetSpeed(0.1f);
    else if (InMode(BLUEPRINT_SPEED_CHALLENGE) && speed > 105.0f)
        mVehicle->SetSpeed(45.59706f);
    if (!mBraking) {
        // A car too slow for the brake-test speed brakes from where it gave up.
        if (speed < mBrakeTestSpeed && !SpeedWaitStalled(speed, now)) {
            mInput->SetControlBrake(0.0f);
            mInput->SetControlGas(1.0f);
            return TEST_BRAKE;
        }
        mBraking = true;
        // Decides which marks are valid: a car entering at 85 mph gets results for 80 mph and
        // below, and none for 100.
        mBrakeEntrySpeed = speed;
        mTestTimer = now;
        mPrevDynoParameters = {speed, 0.0f, mOdometer, 0.0f};
        return TEST_BRAKE;
    }
    mInput->SetControlGas(0.0f);
    // Above 100 mph the car is only slowed gently and the clock is restarted, so the timed braking
    // begins at the highest mark.
    if (speed > 100.0f) {
        mInput->SetControlBrake(0.1f);
        mTestTimer = now;
        return TEST_BRAKE;
    }
    mInput->SetControlBrake(0.99f);
    // Notes the odometer at the first step on or below each mark that the run really started
    // above.
    for (int i = 0; i < 5; ++i)
        if (speed <= kBrakeMarks[i] && mBrakeStartLocation[i] <= 0.0f &&
            ReachedBrakeThreshold(kBrakeMarks[i]))
            mBrakeStartLocation[i] = mOdometer;
    // Must come before the stop check, because RecordBrakeFigures completes its times and
    // distances in the step in which the car stops.
    ComputeAbsolutePerformance({speed, now - mTestTimer, mOdometer, 0.0f}, TEST_BRAKE);
    if (speed <= 1.0f && now - mTestTimer > kTiny) {
        // Distances go from metres to feet: a mark at 900 m and a stop at 936 m give about 118 ft.
        for (int i = 0; i < 5; ++i)
            if (ReachedBrakeThreshold(kBrakeMarks[i]))
                SetStat(static_cast<Stat>(STAT_BRAKE_DIST1 + i),
                        (mOdometer - mBrakeStartLocation[i]) * kFeet);
        return TEST_END;
    }
    mPrevDynoParameters = {speed, now - mTestTimer, mOdometer, 0.0f};
    return TEST_BRAKE;
}

// Posts the results, halts the car and asks for a new run. A trimmed programme runs once: it
// restores the untrimmed mode and drops the dyno switch.
Dynometer::Test Dynometer::OnTestEnd() {
    Dump();
    mRigidBody->SetLinearVelocity(UMath::Vector3(0, 0, 0));
    mRigidBody->SetAngularVelocity(UMath::Vector3(0, 0, 0));
    mTransmission->Shift(G_FIRST);
    if (!InMode(kNoBlueprint)) {
        Tweak_DynoOptimization = kNoBlueprint;
        Tweak_RunDyno = 0;
    }
    return TEST_ALL;
}

// Entry work of a stage. Setting mTest and restarting mTestTimer happen for every change, after
// the work that belongs to one stage.
void Dynometer::OnTestChange(Test, Test to) {
    const float now = Sim::GetTime();
    switch (to) {
    case TEST_WAITFORCARTOSETTLE:
        mDynoTimer = now;
        break;
    case TEST_ACCELERATION:
        mDynoTimer = now;
        mTransmission->Shift(G_NEUTRAL);
        // Distance marks are measured from the start of this stage, so the distance from before
        // must go.
        mOdometer = 0.0f;
        ClearStats(STAT_ACCEL1, STAT_SPEED6);
        break;
    case TEST_TOPSPEED:
        mOdometer = 0.0f;
        ClearStats(STAT_TOPSPEED, STAT_TOPSPEED_TIME);
        // Without this the acceleration stage of a repeated programme would skip the revving and
        // the launch.
        mAccelerating = false;
        break;
    case TEST_BRAKE:
        ClearStats(STAT_BRAKE_DIST1, STAT_BRAKE_DIST5);
        mBraking = false;
        mBrakeEntrySpeed = 0.0f;
        // The wait left over from acceleration would otherwise look stalled at once and start the
        // braking too early.
        StartSpeedWait(now);
        // From neutral or reverse the car could not gain the speed needed for braking.
        if (mTransmission->GetGear() < G_FIRST)
            mTransmission->Shift(G_FIRST);
        break;
    default:
        break;
    }
    mTest = to;
    mTestTimer = now;
}

void Dynometer::StartSpeedWait(float now) {
    mWaitSpeed = 0.0f;
    mWaitTimer = now;
}

// Both asks and updates: a rise of more than 0.5 mph stores the speed and restarts the clock. From
// a stored 140 mph, 140.4 does not count as progress but 140.6 does; after 0.5 s without progress
// the result is true.
bool Dynometer::SpeedWaitStalled(float speed, float now) {
    // A gear change costs speed without the car having run out of it: the
    // wait starts again from where the new gear takes over.
    if (mTransmission->IsGearChanging() || speed > mWaitSpeed + mTopSpeedAccuracy) {
        mWaitSpeed = speed;
        mWaitTimer = now;
    }
    return now - mWaitTimer >= mTopSpeedHoldTime;
}

// Routes one sample to the figures of its stage. The top speed entry is overwritten by each
// sample, so the last one in the hold remains.
void Dynometer::ComputeAbsolutePerformance(const DynoParameters &params, Test test) {
    if (test == TEST_ACCELERATION) {
        RecordAccelerationFigures(params);
    } else if (test == TEST_TOPSPEED) {
        mAbsolutePerformanceTestMap[PERFORMANCE_SIMPLE_TOPSPEED] = params;
        mAbsolutePerformanceTestMap[PERFORMANCE_SIMPLE_TOPSPEED].outputValue = params.speed_mph;
        mbAbsolutePerformanceTestMap[PERFORMANCE_SIMPLE_TOPSPEED] = true;
    } else if (test == TEST_BRAKE) {
        RecordBrakeFigures(params);
    }
}

// Called for each step after the launch. The flags keep the first sample at or past a threshold,
// so later and faster samples do not replace it.
void Dynometer::RecordAccelerationFigures(const DynoParameters &p) {
    DynoParameters *entry = mAbsolutePerformanceTestMap;
    bool *flag = mbAbsolutePerformanceTestMap;
    if (p.speed_mph >= 60.0f && !flag[PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH]) {
        entry[PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH] = p;
        entry[PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH].outputValue = p.time_sec;
        flag[PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH] = true;
    }
    DynoParameters &e70 = entry[PERFORMANCE_SIMPLE_TIME_70_TO_150_MPH];
    bool &f70 = flag[PERFORMANCE_SIMPLE_TIME_70_TO_150_MPH];
    // Stores the starting sample of the interval; a zero output value shows that the end has not
    // been reached.
    if (p.speed_mph >= 70.0f && p.speed_mph < 150.0f && !f70) {
        e70 = p;
        e70.outputValue = 0.0f;
        f70 = true;
    }
    if (p.speed_mph >= 150.0f && f70 && e70.outputValue == 0.0f) {
        // The time is the difference of the two samples: 70 mph at 5.1 s and 150 mph at 17.6 s
        // give 12.5 s.
        const float time = p.time_sec - e70.time_sec;
        e70 = p;
        e70.time_sec = time;
        e70.outputValue = time;
        f70 = false;
    }
    if (p.speed_mph >= 100.0f && !flag[PERFORMANCE_SIMPLE_TIME_0_TO_100_MPH]) {
        entry[PERFORMANCE_SIMPLE_TIME_0_TO_100_MPH].outputValue = p.time_sec;
        flag[PERFORMANCE_SIMPLE_TIME_0_TO_100_MPH] = true;
    }
    if (p.distance_m >= kSixtyFeet && !flag[PERFORMANCE_SIMPLE_TIME_60_FEET]) {
        entry[PERFORMANCE_SIMPLE_TIME_60_FEET].outputValue = p.time_sec;
        flag[PERFORMANCE_SIMPLE_TIME_60_FEET] = true;
    }
    // Time and speed are taken from the same sample, the first at or beyond the mark.
    if (p.distance_m >= kQuarterMile && !flag[PERFORMANCE_SIMPLE_TIME_QUARTER_MILE]) {
        entry[PERFORMANCE_SIMPLE_TIME_QUARTER_MILE].outputValue = p.time_sec;
        entry[PERFORMANCE_SIMPLE_SPEED_QUARTER_MILE_MPH].outputValue = p.speed_mph;
        flag[PERFORMANCE_SIMPLE_TIME_QUARTER_MILE] = true;
        flag[PERFORMANCE_SIMPLE_SPEED_QUARTER_MILE_MPH] = true;
    }
}

// Start marks at 100 and 60 mph, then at the stop the time and distance
// from each mark the run reached.
void Dynometer::RecordBrakeFigures(const DynoParameters &p) {
    DynoParameters *entry = mAbsolutePerformanceTestMap;
    bool *flag = mbAbsolutePerformanceTestMap;
    const struct {
        float mph;
        ePerformanceType time, distance;
    } marks[2] = {{100.0f, PERFORMANCE_SIMPLE_TIME_100_TO_0_MPH, PERFORMANCE_SIMPLE_DISTANCE_100_TO_0_MPH},
                  {60.0f, PERFORMANCE_SIMPLE_TIME_60_TO_0_MPH, PERFORMANCE_SIMPLE_DISTANCE_60_TO_0_MPH}};
    for (const auto &m : marks) {
        if (p.speed_mph <= m.mph && !flag[m.time] && ReachedBrakeThreshold(m.mph)) {
            // Until the stop, both entries hold the sample at the mark and not yet a result.
            entry[m.time] = entry[m.distance] = p;
            flag[m.time] = flag[m.distance] = true;
        }
    }
    // The same stop condition as in OnTestBrake, which leaves the stage in that step. The
    // subtraction below must happen only once, since it overwrites the start samples.
    if (p.speed_mph > 1.0f || Sim::GetTime() - mTestTimer <= kTiny)
        return;
    for (const auto &m : marks) {
        // A mark above the entry speed has no start sample, so its output stays zero.
        if (!flag[m.time])
            continue;
        DynoParameters d = p;
        // With 100 mph passed at 0.02 s and 850 m and the stop at 4.52 s and 930 m, the results
        // are 4.5 s and 80 m. These distances stay in metres, unlike the feet in mStats.
        d.time_sec = p.time_sec - entry[m.time].time_sec;
        d.distance_m = p.distance_m - entry[m.distance].distance_m;
        entry[m.time] = entry[m.distance] = d;
        entry[m.time].outputValue = d.time_sec;
        entry[m.distance].outputValue = d.distance_m;
    }
}

// Posts the figures of the performance map; mStats itself is not sent. With no bit set in mPrint
// nothing was recorded and no message goes out.
void Dynometer::Dump() {
    if (mPrint == 0)
        return;
    if (Tweak_CompareDynoResults != 0)
        Tweak_RunDyno = 0;
    const DynoParameters *e = mAbsolutePerformanceTestMap;
    // Zero means the car did not complete the interval from 70 to 150 mph, and 50 s is reported in
    // its place.
    const float time70To150 = e[PERFORMANCE_SIMPLE_TIME_70_TO_150_MPH].outputValue;
    MDynoResults(
        e[PERFORMANCE_SIMPLE_TOPSPEED].outputValue, e[PERFORMANCE_SIMPLE_TIME_0_TO_60_MPH].outputValue,
        e[PERFORMANCE_SIMPLE_TIME_0_TO_100_MPH].outputValue,
        e[PERFORMANCE_SIMPLE_DISTANCE_60_TO_0_MPH].outputValue,
        e[PERFORMANCE_SIMPLE_TIME_100_TO_0_MPH].outputValue, time70To150 == 0.0f ? 50.0f : time70To150,
        e[PERFORMANCE_SIMPLE_TIME_60_FEET].outputValue, e[PERFORMANCE_SIMPLE_TIME_QUARTER_MILE].outputValue,
        e[PERFORMANCE_SIMPLE_SPEED_QUARTER_MILE_MPH].outputValue)
        .Post(EventSys::Hash32("yo"));
    // Marks the results as delivered, so a second call without new measurements posts nothing.
    mPrint = 0;
}
