#pragma once
// The crowds' animation clock: one world-update task that advances the
// crowd scene.

#include "Sim/common/SimActivity.hpp"

class CrowdAnimActivity : public Sim::Activity {
public:
    CrowdAnimActivity();
    ~CrowdAnimActivity() override;
    static Sim::IActivity *Construct(Sim::Param params);
    bool OnTask(HSIMTASK task, float dT) override;

    HSIMTASK mTask;
};
