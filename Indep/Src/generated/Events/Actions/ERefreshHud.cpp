/*
 * Allows HUD creation through the shared FEngHud flag, then starts a new mode on each local
 * player's HUD.
 */
#include "generated/Events/ERefreshHud.hpp"

#include "Frontend/Hud/FEngHud.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

void ERefreshHud::OnProcess() {
    FEngHud::sShouldCreateHUD = true;
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL))
        if (IHud *hud = player->GetHud())
            hud->StartNewMode(player);
}
