/*
 * Shows the turn indicator to each local player with the event's settings index.
 */
#include "generated/Events/ETurnIndicatorOn.hpp"

#include "Frontend/Hud/IHud.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

void ETurnIndicatorOn::OnProcess() {
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL)) {
        if (player->GetSettingsIndex() != fPlayerIndex)
            continue;
        IHud *hud = player->GetHud();
        // A direction of 1 is passed as true, any other value as false.
        if (ITurnIndicator *indicator = hud ? hud->QueryInterface<ITurnIndicator>() : nullptr)
            indicator->ShowIndicator(fTurnIndicatorType, fTurnDirection == 1);
    }
}
