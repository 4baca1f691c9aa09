#include "generated/Events/EVehicleReset.hpp"

#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/ISimable.hpp"

void EVehicleReset::OnProcess() {
    ISimable *simable = FindSimable(fhSimable);
    UCOM::Object *entity = simable ? simable->GetEntity() : nullptr;
    IPlayer *player = entity ? entity->Find<IPlayer>() : nullptr;
    if (player && player->InGameBreaker())
        player->ToggleGameBreaker();
}
