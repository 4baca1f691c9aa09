/*
 * Restarts the pursuit AI of a car, ending any pursuit it is in first.
 */
#include "generated/Events/EBecomePursuitCar.hpp"

#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/ISimable.hpp"

void EBecomePursuitCar::OnProcess() {
    ISimable *simable = FindSimable(fhSimable);
    IPursuitAI *ai = simable ? simable->QueryInterface<IPursuitAI>() : nullptr;
    if (!ai)
        return;
    IPlayer *player = FirstLocalPlayer();
    ai->EndPursuit();
    // Without a local player the pursuit starts with null in place of the player's simable.
    ai->StartPursuit(nullptr, player ? player->GetSimable() : nullptr);
}
