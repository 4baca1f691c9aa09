/*
 * Hands the event's tunings to a local player's vehicle. An fPlayer of 0 picks the first local
 * player and any other value the last.
 */
#include "generated/Events/ETuneVehicle.hpp"

#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"

void ETuneVehicle::OnProcess() {
    IPlayer *player = fPlayer == 0 ? IPlayer::First(PLAYER_LOCAL) : IPlayer::Last(PLAYER_LOCAL);
    ISimable *simable = player ? player->GetSimable() : nullptr;
    IVehicle *vehicle = simable ? simable->QueryInterface<IVehicle>() : nullptr;
    if (vehicle && fTunings)
        vehicle->SetTunings(*fTunings);
}
