/*
 * Has the presentation controller, if present, update its selection sets; any non-zero fInRace
 * means true.
 */
#include "Generated/Events/EUpdateSelectionSets.hpp"

#include "Gameplay/GameplayServices.hpp"

void EUpdateSelectionSets::OnProcess() {
    if (GPresentationController::mObj)
        GPresentationController::mObj->UpdateSelectionSets(fInRace != 0);
}
