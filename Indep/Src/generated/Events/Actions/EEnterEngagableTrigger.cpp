/*
 * Tells the first local player's HUD which engagable activity was entered; without a menu zone
 * part nothing happens.
 */
#include "generated/Events/EEnterEngagableTrigger.hpp"

#include "Frontend/Hud/IHud.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

void EEnterEngagableTrigger::OnProcess() {
    IPlayer *player = FirstLocalPlayer();
    IHud *hud = player ? player->GetHud() : nullptr;
    if (IMenuZoneTrigger *zone = hud ? hud->QueryInterface<IMenuZoneTrigger>() : nullptr)
        zone->EnterTrigger(fEngagableActivityHash);
}
