/*
 * Releases each local player's HUD at construction and ends a running game breaker.
 */
#include "generated/Events/ESetShouldDeleteHuds.hpp"

#include "Interfaces/SimEntities/IPlayer.hpp"

void ESetShouldDeleteHuds::OnConstruct() {
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL)) {
        player->ReleaseHud();
        // The call is a toggle, so unchecked it could start one.
        if (player->InGameBreaker())
            player->ToggleGameBreaker();
    }
}
