/*
 * Undoes EHudFadeOff: false brings the HUD back for local players in the given view.
 */
#include "generated/Events/EHudFadeOn.hpp"

#include "Frontend/Hud/IHud.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

void EHudFadeOn::OnProcess() {
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL))
        if (player->GetRenderPort() == fPlayerView)
            if (IHud *hud = player->GetHud())
                hud->FadeAll(false);
}
