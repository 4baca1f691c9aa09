#pragma once
// The racers of the running race that local players drive.

#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/ISimable.hpp"

namespace EventActions {

// Calls fn(simable, player) for each racer with a simulated object that is a local player's.
template <class Fn> void ForEachLocalRacer(Fn fn) {
    GRaceStatus *race = GRaceStatus::fObj;
    if (!race)
        return;
    for (int i = 0; i < race->GetNumRacers(); ++i) {
        GRacerInfo *racer = race->GetRacerInfo(i);
        ISimable *simable = racer ? racer->GetSimable() : nullptr;
        IPlayer *player = simable ? simable->GetPlayer() : nullptr;
        if (player && player->IsLocal())
            fn(simable, player);
    }
}

} // namespace EventActions
