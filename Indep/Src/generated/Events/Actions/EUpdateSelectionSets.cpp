/*
 * Has the presentation controller, if one exists, update its selection sets.
 */
#include "generated/Events/EUpdateSelectionSets.hpp"

#include "Gameplay/GRaceStatus/GPresentationController.hpp"

void EUpdateSelectionSets::OnProcess() {
    if (GPresentationController::mObj)
        GPresentationController::mObj->UpdateSelectionSets(fInRace != 0);
}
