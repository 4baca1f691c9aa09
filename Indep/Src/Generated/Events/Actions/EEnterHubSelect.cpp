/*
 * Tells the current hub that hub selection was entered, if a hub is set.
 */
#include "Generated/Events/EEnterHubSelect.hpp"

#include "Gameplay/GameplayServices.hpp"

void EEnterHubSelect::OnProcess() {
    if (GHub::sCurrentHub)
        GHub::sCurrentHub->OnEnterHubSelect();
}
