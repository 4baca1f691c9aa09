#pragma once
// A computer racer's strategy: it owns a few competing tactics, asks each
// for its score every update and runs the best. Made by name from the
// driver style; it runs once per racing update.

#include <cstddef>
#include <list>

#include "AI/common/AICollisionInfo.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Sim/common/SimObject.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "UCOM/UCrc32.hpp"

class AIVehicle;
class AITactic;
class ISimable;
class IVehicle;

struct AIStrategyParams {
    ISimable *mOwner;
    AIVehicle *mAI;
};

class AIStrategy : public Sim::Object, public UCOM::Factory<AIStrategyParams *, AIStrategy, UCrc32> {
public:
    typedef std::list<AITactic *> TacticList;

    ~AIStrategy() override;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // Runs the tactic with the best score above 0 (ties to the earlier one).
    virtual void DoStrategy(float dt);

    AIVehicle *GetAI() const { return mStrategyParams.mAI; }
    IVehicle *GetVehicle() const { return mVehicle; }
    ISimable *GetOwner() const { return mStrategyParams.mOwner; }
    const AIStrategyParams &GetStrategyParams() const { return mStrategyParams; }
    // Null, and nothing added, for a name no tactic is registered under.
    AITactic *AddTactic(const char *name);
    AITactic *GetCurrentTactic() const { return mCurrentTactic; }
    const TacticList &GetTactics() const { return mTactics; }

protected:
    explicit AIStrategy(AIStrategyParams *params);

private:
    AIStrategyParams mStrategyParams;
    IVehicle *mVehicle;
    AITactic *mCurrentTactic;
    TacticList mTactics;
};

struct AITacticParams {
    ISimable *mOwner;
    AIStrategy *mStrategy;
    AIVehicle *mAI;
};

class AITactic : public UCOM::Factory<AITacticParams *, AITactic, UCrc32> {
public:
    virtual ~AITactic() {}

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    virtual float GetScore() = 0;
    virtual void BeginTactic() {}
    virtual void FinishTactic() {}
    virtual void Update(float) {}
    virtual void Draw() const {}

    AIVehicle *GetAI() const { return mTacticParams.mAI; }
    IVehicle *GetVehicle() const { return mVehicle; }
    ISimable *GetOwner() const { return mTacticParams.mOwner; }
    AIStrategy *GetStrategy() const { return mTacticParams.mStrategy; }
    const AITacticParams &GetStrategyParams() const { return mTacticParams; }
    bool IsCurrentTactic() const { return GetStrategy() && GetStrategy()->GetCurrentTactic() == this; }

protected:
    explicit AITactic(AITacticParams *params);

    AITacticParams mTacticParams;
    IVehicle *mVehicle;
};

// The strategy of grip races: race, pass, draft and block, in that order.
class AIGripStrategy : public AIStrategy {
public:
    explicit AIGripStrategy(AIStrategyParams *params);
    static AIStrategy *Construct(AIStrategyParams *params) { return new AIGripStrategy(params); }
};

// The strategy of drag races: its one tactic keeps the car in its lane.
class AIDragStrategy : public AIStrategy {
public:
    explicit AIDragStrategy(AIStrategyParams *params);
    static AIStrategy *Construct(AIStrategyParams *params) { return new AIDragStrategy(params); }
};

// The default tactic of a grip racer: resolves predicted contacts, fires
// nitrous and keeps the target line offset alive.
class AIRaceTactic : public AITactic {
public:
    explicit AIRaceTactic(AITacticParams *params);
    static AITactic *Construct(AITacticParams *params) { return new AIRaceTactic(params); }

    float GetScore() override { return 0.1f; }
    void BeginTactic() override;
    void Update(float dt) override;

    float GetNOSTimer() const { return mNOSTimer; }
    void SetNOSTimer(float t) { mNOSTimer = t; }

    void DefaultCollisionResolution();
    void ResolveCollision(AI::CollisionInfo &c);
    void ResolveMultipleCollisions(AI::CollisionVector &v);
    float GetCurvature(unsigned int gate);
    void NudgeTargetLineOffset(float x);
    void DoNOS(float dt);
    void DoTopSpeedNOS(float dt);
    // Where the car stands between the first gate's reference lines; false
    // when the lines (or the gates) are missing.
    bool GetPositionBetweenLines(float &fraction) const;

protected:
    AI::CollisionInfo *mCurrentCollInfo;
    float mNOSTimer;
};

// Tucks in behind a car of like speed just ahead and follows its line.
class AIDraftTactic : public AIRaceTactic {
public:
    explicit AIDraftTactic(AITacticParams *params);
    static AITactic *Construct(AITacticParams *params) { return new AIDraftTactic(params); }

    float GetScore() override;
    void BeginTactic() override { mTimeDrafting = 0.0f; }
    void FinishTactic() override;
    void Update(float dt) override;

    float GetTimeDrafting() const { return mTimeDrafting; }
    IVehicleAI *GetTarget() const { return mTarget; }
    bool HasEnoughSpace() const;
    float GetAttemptingScore(AI::CollisionInfo &c);
    float GetRemainingScore();

private:
    float mTimeDrafting;
    IVehicleAI *mTarget;
};

// Moves across into the path of a car closing in from behind, for a few
// seconds at a time and not too often.
class AIBlockTactic : public AIRaceTactic {
public:
    explicit AIBlockTactic(AITacticParams *params);
    static AITactic *Construct(AITacticParams *params) { return new AIBlockTactic(params); }

    float GetScore() override;
    void BeginTactic() override { mBlockingTime = 0.0f; }
    void FinishTactic() override;
    void Update(float dt) override;

    float GetBlockingTime() const { return mBlockingTime; }
    IVehicleAI *GetTarget() const { return mTarget; }
    bool IsEnabled() const { return mEnable; }
    float GetAttemptingScore(AI::CollisionInfo &c);
    float GetRemainingScore();
    float IsBlockable(AI::CollisionInfo &c);

private:
    AI::CollisionInfo *mCurrentCollInfo;
    unsigned int mGateIdx;
    driveline::math::vector_2<float> mBlockPosition;
    float mBlockingTime;
    float mLastBlocking;
    IVehicleAI *mTarget;
    bool mEnable;
    float mEnableTimer;
};

// Lays a straight line past a car on the outside of a coming corner to its
// inside, and holds it until the car is passed or the road runs out.
class AIPassTactic : public AIRaceTactic {
public:
    enum CornerType {
        left_corner = 0,
        right_corner = 1,
    };

    explicit AIPassTactic(AITacticParams *params);
    static AITactic *Construct(AITacticParams *params) { return new AIPassTactic(params); }

    float GetScore() override;
    void BeginTactic() override;
    void FinishTactic() override { ResetGateWeights(); }
    void Update(float dt) override;

    CornerType GetCornerType() const { return mCornerType; }
    IVehicle *GetTargetVehicle() const { return mTargetVehicle; }
    bool IsTacticFinished() const { return mTacticFinished; }

private:
    void ResetGateWeights();

    CornerType mCornerType;
    driveline::math::vector_2<float> mStraightDirection;
    IVehicle *mTargetVehicle;
    bool mTacticFinished;
    bool mResetCollisionCounter;
};

// A computer drag racer once staged: keeps to its lane with a little weave
// and decides once in the race to use nitrous; the drag throttle and gear
// logic of the controls do the launch and the shifts.
class AIDragTactic : public AIRaceTactic {
public:
    explicit AIDragTactic(AITacticParams *params);
    static AITactic *Construct(AITacticParams *params) { return new AIDragTactic(params); }

    float GetScore() override;
    void BeginTactic() override;
    void FinishTactic() override;
    void Update(float dt) override;
    virtual void DoNOS(float dt);
    void DontDriveStraight(float dt);

    float GetCenterlineOffset() const { return mCenterlineOffset; }
    float GetOffset() const { return mOffset; }
    bool GetDoNOS() const { return mDoNOS; }

private:
    // Where the car is across its first gate's drive line, 0.5 without one.
    float LanePosition() const;

    // Kept with the tactic, read by none of its operations.
    [[maybe_unused]] float mTimeSpentInWheelie;
    [[maybe_unused]] float mMaxOfStraightLimit;
    float mCenterlineOffset;
    float mElapsedTime;
    float mDirection;
    float mDuration;
    float mOffset;
    bool mDoNOS;
    GearID mCurrentGear;
};
