#pragma once
// The activity that refreshes every avoidable and its neighbours on the
// avoidance task level, every fourth tick.

#include "Sim/common/SimActivity.hpp"

class AvoidableManager : public Sim::Activity {
public:
    explicit AvoidableManager(Sim::Param params);
    ~AvoidableManager() override;

    static Sim::IActivity *Construct(Sim::Param params);

    bool OnTask(HSIMTASK task, float dT) override;
    void OnDebugDraw();

private:
    HSIMTASK mSimulateTask;
};
