#pragma once
// The race activity of a quick race: the game activity of a race
// simulation. Its loading stages, cars and time scale come with the race
// activities; until then the race it runs is active from its first tick.

#include "Sim/common/SimActivity.hpp"
#include "Sim/common/SimKernel.hpp"

class QuickGame : public Sim::Activity, public Sim::IStateManager {
public:
    QuickGame();

    static Sim::IActivity *Construct(Sim::Param params);

    Sim::State OnManageState(Sim::State current) override;
    bool ShouldPauseInput() override { return false; }
};
