/*
 * Notifies the current hub, if there is one, that hub selection was entered.
 */
#include "generated/Events/EEnterHubSelect.hpp"

#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"

void EEnterHubSelect::OnProcess() {
    if (GHub *hub = GTorquewayGame::CurrentHub())
        hub->OnEnterHubSelect();
}
