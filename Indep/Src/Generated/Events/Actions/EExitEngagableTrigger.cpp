/*
 * Reports leaving a trigger to the menu zone interface of the first local player's HUD; a missing
 * player, HUD or interface ends it quietly.
 */
#include "Generated/Events/EExitEngagableTrigger.hpp"

#include "Interfaces/IHud.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

void EExitEngagableTrigger::OnProcess() {
    IPlayer *player = FirstLocalPlayer();
    IHud *hud = player ? player->GetHud() : nullptr;
    if (IMenuZoneTrigger *zone = hud ? hud->QueryInterface<IMenuZoneTrigger>() : nullptr)
        zone->ExitTrigger();
}
