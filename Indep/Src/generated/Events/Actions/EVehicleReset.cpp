/*
 * Ends the game breaker of the player whose vehicle was reset, testing the state first because the
 * call is a toggle.
 */
#include "generated/Events/EVehicleReset.hpp"

#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Sim/common/SimEntity.hpp"

void EVehicleReset::OnProcess() {
    ISimable *simable = FindSimable(fhSimable);
    Sim::IEntity *entity = simable ? simable->GetEntity() : nullptr;
    IPlayer *player = entity ? entity->QueryInterface<IPlayer>() : nullptr;
    if (player && player->InGameBreaker())
        player->ToggleGameBreaker();
}
