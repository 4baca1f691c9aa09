/*
 * Fades out the HUD of local players whose render port is the given view; true means off.
 */
#include "generated/Events/EHudFadeOff.hpp"

#include "Frontend/Hud/IHud.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

void EHudFadeOff::OnProcess() {
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL))
        if (player->GetRenderPort() == fPlayerView)
            if (IHud *hud = player->GetHud())
                hud->FadeAll(true);
}
