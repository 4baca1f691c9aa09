/*
 * Adds one to a racer's count of activated race breakers, going from the model through its
 * causality to the simulated object and its racer entry.
 */
#include "generated/Events/ETriggerMomentNIS.hpp"

#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Interfaces/Simables/ICause.hpp"
#include "Interfaces/SimModels/IModel.hpp"
#include "Sim/common/Sim.hpp"

void ETriggerMomentNIS::OnProcess() {
    // With no user, or with two, the count is left alone.
    if (Sim::GetNumUsers() != 1)
        return;
    IModel *model = FindModel(fhModel);
    ICause *cause = model ? FindCause(model->GetCausality()) : nullptr;
    ISimable *simable = cause ? cause->QueryInterface<ISimable>() : nullptr;
    if (!simable || !GRaceStatus::fObj)
        return;
    if (GRacerInfo *racer = GRaceStatus::fObj->GetRacerInfo(simable))
        racer->mStats.mLocal.mNumRaceBreakersActivated += 1;
}
