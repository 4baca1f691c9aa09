/*
 * Tells the first local player's HUD that the engagable trigger was left; unlike on entry, no
 * activity is passed.
 */
#include "generated/Events/EExitEngagableTrigger.hpp"

#include "Frontend/Hud/IHud.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

void EExitEngagableTrigger::OnProcess() {
    IPlayer *player = FirstLocalPlayer();
    IHud *hud = player ? player->GetHud() : nullptr;
    if (IMenuZoneTrigger *zone = hud ? hud->QueryInterface<IMenuZoneTrigger>() : nullptr)
        zone->ExitTrigger();
}
