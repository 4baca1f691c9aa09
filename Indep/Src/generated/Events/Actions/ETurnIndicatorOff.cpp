/*
 * Hides the turn indicator of each local player with the event's settings index, passing over
 * players without a display or indicator.
 */
#include "generated/Events/ETurnIndicatorOff.hpp"

#include "Frontend/Hud/IHud.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

void ETurnIndicatorOff::OnProcess() {
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL)) {
        if (player->GetSettingsIndex() != fPlayerIndex)
            continue;
        IHud *hud = player->GetHud();
        if (ITurnIndicator *indicator = hud ? hud->QueryInterface<ITurnIndicator>() : nullptr)
            indicator->HideIndicator();
    }
}
