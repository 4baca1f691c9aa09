/*
 * Resets the HUD type of each local player.
 */
#include "generated/Events/EReloadHud.hpp"

#include "Interfaces/SimEntities/IPlayer.hpp"

void EReloadHud::OnProcess() {
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL))
        player->ResetHudType();
}
