/*
 * Declares six AIAction subclasses for special driving situations, each holding an IInput pointer.
 * CanBeAttempted tells whether an action may start, BeginAction and FinishAction bracket its run,
 * Update does the driving and IsFinished tells when it is done. They differ mainly in how they
 * end: one reuses its start test, some wait on a flag or a computed condition, and some never
 * report an end, so something outside the action has to replace them.
 */
#pragma once
// Short ways of driving that interrupt a race: sitting out a stun, a wreck
// coming to rest, backing out of a jam, pulling up after the race, keeping
// still in the air, standing as a road block.

#include "AI/common/AIAction.hpp"
#include "Misc/Debugable.hpp"
#include "Sim/common/SimCollision.hpp"
#include "UMath/UMath.hpp"

class IChassis;
class ICollisionBody;
class IInput;
class IPursuitAI;

class AIActionStunned : public AIAction, public Debugable {
public:
    explicit AIActionStunned(AIActionParams *params);
    static AIAction *Construct(AIActionParams *params) { return new AIActionStunned(params); }
    bool CanBeAttempted(float dt) override;
    // The start test doubles as the end test, so the action lasts as long as CanBeAttempted holds.
    // It is asked with dt 0, so that function has to give a sound answer when no time passes.
    bool IsFinished() override { return !CanBeAttempted(0.0f); }
    void OnBehaviorChange(const UCrc32 &mechanic) override;
    void BeginAction(float dt) override;
    void FinishAction(float dt) override;
    void Update(float dt) override;
    virtual void OnDebugDraw() {}

private:
    IInput *mIInput;
};

class AIActionTooDamaged : public AIAction, public Debugable {
public:
    explicit AIActionTooDamaged(AIActionParams *params);
    static AIAction *Construct(AIActionParams *params) { return new AIActionTooDamaged(params); }
    bool CanBeAttempted(float dt) override;
    // Never done by its own account: only a decision made outside this class takes the car out of
    // this action.
    bool IsFinished() override { return false; }
    void OnBehaviorChange(const UCrc32 &mechanic) override;
    void BeginAction(float dt) override;
    void FinishAction(float) override {}
    void Update(float dt) override;
    virtual void OnDebugDraw() {}

private:
    IInput *mIInput;
};

class AIActionGetUnstuck : public AIAction, public Sim::Collision::IListener {
public:
    explicit AIActionGetUnstuck(AIActionParams *params);
    ~AIActionGetUnstuck() override;
    static AIAction *Construct(AIActionParams *params) { return new AIActionGetUnstuck(params); }
    // The stuck detector: it watches while the action is not running.
    bool CanBeAttempted(float dt) override;
    bool IsFinished() override;
    void OnBehaviorChange(const UCrc32 &mechanic) override;
    // Nothing is set up here, so whatever Update relies on must already be in the members when the
    // action starts, left there by the constructor or CanBeAttempted, for instance.
    void BeginAction(float) override {}
    void FinishAction(float dt) override;
    void Update(float dt) override;
    virtual void OnDebugDraw() {}
    void OnCollision(const Sim::Collision::Info &info) override;
    bool GetTurnRight() const { return mTurnRight; }

private:
    UMath::Vector3 mStuckPos;
    float mStuckTimer;
    float mDrivingBackwardsTimer;
    bool mCollisionJustHappened;
    bool mTurnRight;
    float mLastCollisionTime;
    IInput *mIInput;
};

class AIActionStopShort : public AIAction {
public:
    explicit AIActionStopShort(AIActionParams *params);
    static AIAction *Construct(AIActionParams *params) { return new AIActionStopShort(params); }
    // Puts no condition on starting, so the moment to stop short is decided by whoever selects the
    // action.
    bool CanBeAttempted(float) override { return true; }
    bool IsFinished() override;
    void OnBehaviorChange(const UCrc32 &mechanic) override;
    void BeginAction(float) override {}
    void FinishAction(float) override {}
    void Update(float dt) override;
    virtual void OnDebugDraw() {}

private:
    UMath::Vector3 mStartPos;
    IInput *mIInput;
    IPursuitAI *mPursuitAI;
};

class AIActionAirborne : public AIAction {
public:
    explicit AIActionAirborne(AIActionParams *params);
    static AIAction *Construct(AIActionParams *params) { return new AIActionAirborne(params); }
    bool CanBeAttempted(float dt) override;
    // Only reads the flag and tests nothing itself, so the action goes on until another member
    // clears mIsAirborne.
    bool IsFinished() override { return !mIsAirborne; }
    void OnBehaviorChange(const UCrc32 &mechanic) override;
    void BeginAction(float) override {}
    void FinishAction(float) override {}
    void Update(float dt) override;
    virtual void OnDebugDraw() {}
    float GetAirborneTimer() const { return mAirborneTimer; }

private:
    IChassis *mISuspension;
    IInput *mIInput;
    ICollisionBody *mRBComplex;
    bool mIsAirborne;
    float mAirborneTimer;
};

class AIActionStaticRoadBlock : public AIAction, public Debugable {
public:
    explicit AIActionStaticRoadBlock(AIActionParams *params);
    static AIAction *Construct(AIActionParams *params) { return new AIActionStaticRoadBlock(params); }
    // Either pointer can be null, and the action may start only when both are there.
    bool CanBeAttempted(float) override { return mIVehicle && mIInput; }
    bool IsFinished() override { return false; }
    void OnBehaviorChange(const UCrc32 &mechanic) override;
    void BeginAction(float) override {}
    void FinishAction(float) override {}
    void Update(float dt) override;
    virtual void OnDebugDraw() {}

private:
    IVehicle *mIVehicle;
    IInput *mIInput;
};
