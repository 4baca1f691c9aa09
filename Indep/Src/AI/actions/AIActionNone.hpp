#pragma once
// The action that does nothing: it keeps a goal in a defined state without
// driving the car.

#include "AI/common/AIAction.hpp"

class AIActionNone : public AIAction {
public:
    explicit AIActionNone(AIActionParams *params) : AIAction(params, 0.0f) {}
    static AIAction *Construct(AIActionParams *params) { return new AIActionNone(params); }

    bool CanBeAttempted(float) override { return true; }
    bool IsFinished() override { return false; }
    void OnBehaviorChange(const UCrc32 &) override {}
    void BeginAction(float) override {}
    void FinishAction(float) override {}
    void Update(float) override {}
    virtual void OnDebugDraw() {}
};
