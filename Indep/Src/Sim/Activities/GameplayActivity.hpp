#pragma once
// The activity that hosts the data-driven gameplay runtime during a race:
// while it exists the gameplay manager, race status, gameplay events and
// scripts are up; once per rendered frame it drives the gameplay manager
// and tells the scripts how much simulation time has passed.

#include "Sim/common/SimActivity.hpp"

class GameplayActivity : public Sim::Activity {
public:
    GameplayActivity();
    ~GameplayActivity() override;

    static Sim::IActivity *Construct(Sim::Param params);
    // Binds the game into a script pool of the configured size once, to see
    // whether it holds the bound state with the reset reserve; the pool
    // size it needs, or 0 when the configured one will do.
    static unsigned int MeasureScriptPool();

    bool OnTask(HSIMTASK task, float dT) override;

private:
    HSIMTASK mUpdateTask;
};
