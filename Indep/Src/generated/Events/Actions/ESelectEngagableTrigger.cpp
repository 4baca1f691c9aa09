/*
 * Acts on the zone the first local player stands in, as the HUD reports it: an event trigger
 * creates EWorldMapOnInTrigger, a safehouse or car lot sends a pause request.
 */
#include "generated/Events/ESelectEngagableTrigger.hpp"

#include "Frontend/FEManager.hpp"
#include "generated/Events/EWorldMapOnInTrigger.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

void ESelectEngagableTrigger::OnProcess() {
    IPlayer *player = FirstLocalPlayer();
    IHud *hud = player ? player->GetHud() : nullptr;
    IMenuZoneTrigger *zone = hud ? hud->QueryInterface<IMenuZoneTrigger>() : nullptr;
    if (!zone)
        return;
    // The order settles overlaps: event, then safehouse, then car lot, and one at most is acted
    // on.
    if (zone->IsPlayerInsideEventTrigger()) {
        EWorldMapOnInTrigger::Create();
    } else if (zone->IsPlayerInsideSafehouseTrigger()) {
        if (FEManager::mInstance)
            FEManager::mInstance->OnPauseRequest(1, false, 0);
    } else if (zone->IsPlayerInsideCarlotTrigger()) {
        if (FEManager::mInstance)
            FEManager::mInstance->OnPauseRequest(2, false, 0);
    }
}
