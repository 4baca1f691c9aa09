/*
 * Builds a goal's actions by name, picks the one that runs and passes updates to it. The concrete
 * goals add their actions in their constructors; Update then lets ChooseAction keep or swap the
 * current action before that action gets its own Update. The goal owns its actions through
 * mActions, and mCurrentAction only points into that list, so both are cleared together.
 */
#include "AI/common/AIGoal.hpp"

#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bStringHash.hpp"

// The parameters are copied because AddAction passes a local that is gone once it returns. With no
// owner, both interface pointers stay null.
AIAction::AIAction(AIActionParams *params, float score)
    : Sim::Object(0), mActionParams(params ? *params : AIActionParams{nullptr}), mActionNameString(nullptr),
      mActionNameCrc(), mVehicle(nullptr), mAI(nullptr), mScore(score) {
    if (mActionParams.mOwner) {
        mVehicle = mActionParams.mOwner->QueryInterface<IVehicle>();
        mAI = mActionParams.mOwner->QueryInterface<IVehicleAI>();
    }
}

FASTMEM_CLASS_OPERATORS(AIAction)

void AIAction::SetActionName(const char *name) {
    // Keeps the pointer, not the text, so the name must outlive the action; the goals here pass
    // string literals.
    mActionNameString = name;
    mActionNameCrc = UCrc32(stringhash32(name));
}

AIGoal::AIGoal(ISimable *owner) : mCurrentAction(nullptr), mActions(), mOwner(owner) {}

AIGoal::~AIGoal() {
    ClearAllActions();
}

FASTMEM_CLASS_OPERATORS(AIGoal)

AIAction *AIGoal::AddAction(const char *name) {
    AIActionParams params{mOwner};
    const UCrc32 key(stringhash32(name));
    AIAction *action = AIAction::CreateInstance(key, &params);
    if (!action)
        return nullptr;
    action->SetActionName(name);
    mActions.push_back(action);
    return action;
}

// The running action is deleted without a FinishAction call.
void AIGoal::ClearAllActions() {
    for (AIAction *a : mActions)
        delete a;
    mActions.clear();
    mCurrentAction = nullptr;
}

// The running action's score is the bar another must reach, and a tie is enough: with the current
// at 0.5, another at 0.5 takes over, and of equal rivals the last in the list wins. With no
// current action the bar is 0, which shuts out negative scores.
void AIGoal::ChooseAction(float dt) {
    AIAction *current = mCurrentAction;
    bool finished = current ? current->IsFinished() : false;
    float bar = current ? current->GetScore() : 0.0f;
    AIAction *best = nullptr;
    for (AIAction *a : mActions) {
        if (a == current && !finished)
            continue;
        if (!a->CanBeAttempted(dt))
            continue;
        // Once the current action has finished its score no longer counts: the first action that
        // can be attempted is taken whatever it scores, and later ones must match that. The
        // finished action restarts only if it is that first one.
        if (finished) {
            best = a;
            bar = a->GetScore();
            finished = false;
        } else if (bar <= a->GetScore()) {
            best = a;
            bar = a->GetScore();
        }
    }
    // With no replacement the current action stays, even a finished one.
    if (!best)
        return;
    if (current)
        current->FinishAction(dt);
    mCurrentAction = best;
    best->BeginAction(dt);
}

void AIGoal::Update(float dt) {
    ChooseAction(dt);
    if (mCurrentAction)
        mCurrentAction->Update(dt);
}

void AIGoal::OnBehaviorChange(const UCrc32 &mechanic) {
    for (AIAction *a : mActions)
        a->OnBehaviorChange(mechanic);
}

AIGoalNone::AIGoalNone(ISimable *owner) : AIGoal(owner) {
    AddAction("AIActionNone");
}

AIGoalStopShort::AIGoalStopShort(ISimable *owner) : AIGoal(owner) {
    AddAction("AIActionStopShort");
    AddAction("AIActionTooDamaged");
    AddAction("AIActionGetUnstuck");
    AddAction("AIActionAirborne");
    ChooseAction(0.0f);
}

AIGoalRacer::AIGoalRacer(ISimable *owner) : AIGoal(owner) {
    AddAction("AIActionRace");
    AddAction("AIActionStunned");
    AddAction("AIActionGetUnstuck");
    ChooseAction(0.0f);
}

AIGoalDragRaceStage::AIGoalDragRaceStage(ISimable *owner) : AIGoal(owner) {
    AddAction("AIActionDragRaceStage");
    AddAction("AIActionStunned");
    ChooseAction(0.0f);
}

AIGoalSteeringTest::AIGoalSteeringTest(ISimable *owner) : AIGoal(owner) {
    AddAction("AIActionSteeringTest");
    ChooseAction(0.0f);
}

AIGoal *AIGoalNone::Construct(ISimable *owner) {
    return new AIGoalNone(owner);
}
AIGoal *AIGoalStopShort::Construct(ISimable *owner) {
    return new AIGoalStopShort(owner);
}
AIGoal *AIGoalRacer::Construct(ISimable *owner) {
    return new AIGoalRacer(owner);
}
AIGoal *AIGoalDragRaceStage::Construct(ISimable *owner) {
    return new AIGoalDragRaceStage(owner);
}
AIGoal *AIGoalSteeringTest::Construct(ISimable *owner) {
    return new AIGoalSteeringTest(owner);
}
