#pragma once
// The front end's simulation: the game activity of the front-end region.
// The showroom car and the front-end player come with the front-end flows;
// until then it only keeps the simulation running.

#include "Sim/common/SimActivity.hpp"
#include "Sim/common/SimKernel.hpp"

class FESimActivity : public Sim::Activity, public Sim::IStateManager {
public:
    FESimActivity();

    static Sim::IActivity *Construct(Sim::Param params);

    Sim::State OnManageState(Sim::State current) override;
    bool ShouldPauseInput() override { return false; }
};
