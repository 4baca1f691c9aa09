#pragma once
// What a computer racer does during a race: follows its path to the
// target, runs the per-update services in their order, aims ahead on its
// gates at the speed profile's speed, holds at the start until the
// countdown allows it, and stops, coasts or pulls aside after the finish.

#include "AI/common/AIAction.hpp"
#include "AI/common/VehicleRacingLine.hpp"
#include "Misc/Debugable.hpp"
#include "Sim/common/SimTask.hpp"
#include "UMath/UMath.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"
#include "eventsys/Zodeze.hpp"

class ICheater;
class IEngine;
class IInput;
class IPerpetrator;
class IRigidBody;
class MNotifyRacerReady;
class MNotifyRacerStarted;

class AIActionRaceBase : public AIAction, public Debugable {
public:
    AIActionRaceBase(AIActionParams *params, float score);
    ~AIActionRaceBase() override;

    bool CanBeAttempted(float dt) override;
    bool IsFinished() override { return false; }
    void OnBehaviorChange(const UCrc32 &mechanic) override;
    void BeginAction(float dt) override;
    void FinishAction(float dt) override;
    void Update(float dt) override;
    virtual void OnDebugDraw() {}
    virtual float GetDesiredSpeed() = 0;
    bool OnTask(HSIMTASK task, float dt) override;

    float GetCountDownTimer() const { return mCountDownTimer; }
    HSIMTASK GetResetTask() const { return mResetTask; }
    WRoadNav::ELaneType GetLaneType() const { return mLaneType; }
    const VehicleRacingLine &GetVehicleRacingLine() const { return mVehicleRacingLine; }
    // The look-ahead distance of the drive target at a speed.
    static float GetLookAhead(float speed, bool simplePhysics);

protected:
    void RacerReadyHandler(const MNotifyRacerReady &msg);
    void RacerStartedHandler(const MNotifyRacerStarted &msg);
    void UpdateSpeedProfile() {}
    float GetSpeedProfileDesiredSpeed();
    // Moves a knocked-out car to the road's edge when no player watches.
    void GetOutOfTheWay();

    IRigidBody *mIRigidBody;
    IEngine *mIEngine;
    IVehicle *mIVehicle;
    IInput *mIInput;
    ICheater *mCheater;
    UMath::Vector3 mLastFindPosition;
    IPerpetrator *mPerpetrator;
    WRoadNav::ELaneType mLaneType;
    HSIMTASK mResetTask;
    VehicleRacingLine mVehicleRacingLine;
    Zodeze::HHANDLER hRacerReadyCallback;
    Zodeze::HHANDLER hRacerStartedCallback;
    float mCountDownTimer;
};

class AIActionRace : public AIActionRaceBase {
public:
    explicit AIActionRace(AIActionParams *params) : AIActionRaceBase(params, 0.0f) {}
    static AIAction *Construct(AIActionParams *params) { return new AIActionRace(params); }
    float GetDesiredSpeed() override { return GetSpeedProfileDesiredSpeed(); }
};

class AIActionDragRaceStage : public AIActionRaceBase {
public:
    explicit AIActionDragRaceStage(AIActionParams *params) : AIActionRaceBase(params, 0.0f) {}
    static AIAction *Construct(AIActionParams *params) { return new AIActionDragRaceStage(params); }
    float GetDesiredSpeed() override { return GetSpeedProfileDesiredSpeed(); }
    void BeginAction(float dt) override;
};

// A ring of the newest values, stable when all lie near their mean.
class StabilityDetector {
public:
    explicit StabilityDetector(unsigned int count);
    ~StabilityDetector();
    StabilityDetector(const StabilityDetector &) = delete;
    StabilityDetector &operator=(const StabilityDetector &) = delete;
    void Clear();
    void PushBack(float value);
    float AverageValue() const;
    bool IsStable(float tolerance) const;

private:
    float *mHistory;
    unsigned int mNumberOfElements;
    unsigned int mCurrentIndex;
};

// Drives circles from the origin to study how steering turns into curvature.
class AIActionSteeringTest : public AIActionRaceBase {
public:
    explicit AIActionSteeringTest(AIActionParams *params);
    static AIAction *Construct(AIActionParams *params) { return new AIActionSteeringTest(params); }
    bool CanBeAttempted(float) override { return true; }
    void Update(float dt) override;
    float GetDesiredSpeed() override { return 0.0f; }

    float GetSteeringValue() const { return mSteeringValue; }
    float GetStartingSpeed() const { return mStartingSpeed; }
    float GetMaxSteeringValue() const { return mMaxSteeringValue; }
    bool IsStabilityReached() const { return mStabilityReached; }

private:
    IInput *mIInput;
    IRigidBody *mIRigidBody;
    ISimable *mSimable;
    IVehicle *mVehicle;
    float mTimeTurning;
    float mTimeGoingStraight;
    float mStartingSpeed;
    float mSteeringValue;
    float mSteeringIncrementForStudy;
    float mMaxSteeringValue;
    bool mSearchingMaxSteeringAngle;
    bool mStudyingInterval;
    bool mStabilityReached;
    UMath::Vector3 mPreviousPreviousPosition;
    UMath::Vector3 mPreviousPosition;
    StabilityDetector mStabilityDetector;
};
