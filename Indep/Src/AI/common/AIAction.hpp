#pragma once
// One way of driving for a while (race along the line, sit stunned, back
// out of a jam). A goal owns its actions and runs the one it chose; each is
// a simulation object so that it can keep tasks of its own.

#include <cstddef>
#include <list>

#include "Sim/common/SimObject.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "UCOM/UCrc32.hpp"

class ISimable;
class IVehicle;
class IVehicleAI;

struct AIActionParams {
    ISimable *mOwner;
};

class AIAction : public Sim::Object, public UCOM::Factory<AIActionParams *, AIAction, UCrc32> {
public:
    typedef std::list<AIAction *> List;

    ~AIAction() override {}

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    virtual bool CanBeAttempted(float dt) = 0;
    virtual bool IsFinished() = 0;
    virtual void OnBehaviorChange(const UCrc32 &mechanic) = 0;
    virtual void BeginAction(float dt) = 0;
    virtual void FinishAction(float dt) = 0;
    virtual void Update(float dt) = 0;
    virtual bool ShouldRestartWhenFinished() { return false; }

    float GetScore() const { return mScore; }
    void SetScore(float score) { mScore = score; }
    IVehicleAI *GetAI() const { return mAI; }
    IVehicle *GetVehicle() const { return mVehicle; }
    ISimable *GetOwner() const { return mActionParams.mOwner; }
    const AIActionParams &GetActionParams() const { return mActionParams; }
    void SetActionName(const char *name);
    UCrc32 GetActionName() const { return mActionNameCrc; }
    const char *GetActionNameString() const { return mActionNameString; }

protected:
    AIAction(AIActionParams *params, float score);

    AIActionParams mActionParams;
    const char *mActionNameString;
    UCrc32 mActionNameCrc;
    IVehicle *mVehicle;
    IVehicleAI *mAI;
    float mScore;
};
