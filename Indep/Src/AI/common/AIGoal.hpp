#pragma once
// What an AI car is trying to do as a whole (race, stage for a drag race,
// pull up after the finish): a goal owns a fixed ordered set of actions,
// keeps or replaces the running one by score on every update, and lets it
// drive.

#include <cstddef>

#include "AI/common/AIAction.hpp"
#include "AI/common/AIVehicle.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "UCOM/UCrc32.hpp"

class ISimable;

class AIGoal : public UCOM::Factory<ISimable *, AIGoal, UCrc32>, public Debugable {
public:
    virtual ~AIGoal();

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    virtual void ChooseAction(float dt);
    virtual void Update(float dt);
    virtual void OnBehaviorChange(const UCrc32 &mechanic);
    virtual bool IsGoalAccomplished() { return false; }
    virtual void OnDebugDraw() {}

    UCrc32 GetActionName() const { return mCurrentAction ? mCurrentAction->GetActionName() : UCrc32(); }
    bool IsCurrentAction(UCrc32 name) const {
        return mCurrentAction && mCurrentAction->GetActionName() == name;
    }
    AIAction *GetCurrentAction() const { return mCurrentAction; }
    const AIAction::List &GetActions() const { return mActions; }

protected:
    explicit AIGoal(ISimable *owner);
    ISimable *GetOwner() const { return mOwner; }
    // The action made by that name, appended; null (nothing appended) for a
    // name no action is registered under.
    AIAction *AddAction(const char *name);
    void ClearAllActions();

    AIAction *mCurrentAction;
    AIAction::List mActions;
    ISimable *mOwner;
};

// Goals by name: each adds its actions and, but for the first, chooses at once.
class AIGoalNone : public AIGoal {
public:
    explicit AIGoalNone(ISimable *owner);
    static AIGoal *Construct(ISimable *owner);
};

class AIGoalStopShort : public AIGoal {
public:
    explicit AIGoalStopShort(ISimable *owner);
    static AIGoal *Construct(ISimable *owner);
};

class AIGoalRacer : public AIGoal {
public:
    explicit AIGoalRacer(ISimable *owner);
    static AIGoal *Construct(ISimable *owner);
};

class AIGoalDragRaceStage : public AIGoal {
public:
    explicit AIGoalDragRaceStage(ISimable *owner);
    static AIGoal *Construct(ISimable *owner);
};

class AIGoalSteeringTest : public AIGoal {
public:
    explicit AIGoalSteeringTest(ISimable *owner);
    static AIGoal *Construct(ISimable *owner);
};
