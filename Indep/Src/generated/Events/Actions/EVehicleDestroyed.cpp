/*
 * Carries out what follows when a vehicle is destroyed: the game breaker ends, the notice is
 * posted, the racer is totalled, input is blocked and the adaptive difficulty is updated. A car
 * with no player goes through the same steps where they apply.
 */
#include "generated/Events/EVehicleDestroyed.hpp"

#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Generated/Messages/MNotifyVehicleDestroyed.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/ISimable.hpp"

void EVehicleDestroyed::OnProcess() {
    ISimable *simable = FindSimable(fhSimable);
    if (!simable)
        return;
    IPlayer *player = simable->GetPlayer();
    // A remote player's car is handled on its own machine.
    if (player && !player->IsLocal())
        return;
    // The call is a toggle, so without this test it could switch a breaker on.
    if (player && player->InGameBreaker())
        player->ToggleGameBreaker();
    MNotifyVehicleDestroyed(fhSimable).Post(EventSys::Hash32("Gameplay"));
    if (GRaceStatus::fObj)
        if (GRacerInfo *racer = GRaceStatus::fObj->GetRacerInfo(simable))
            racer->TotalVehicle();
    if (IInputPlayer *input = simable->QueryInterface<IInputPlayer>())
        input->BlockInput(true);
    if (GRaceStatus::fObj)
        GRaceStatus::fObj->UpdateAdaptiveDifficulty(GRaceStatus::kAdaptiveGain_FromVehicleDestroyed, simable);
}
