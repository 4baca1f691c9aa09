#include "generated/Events/EWorldMapOnInTrigger.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

void EWorldMapOnInTrigger::OnConstruct() {
    int type = 0;
    if (gTheDALManager.GetInt(INT_EVENT_TYPE, type, -1, -1, -1))
        return;
    // No display offers the menu zone, so this finds nothing.
    IPlayer *player = FirstLocalPlayer();
    IHud *hud = player ? player->GetHud() : nullptr;
    (void)(hud ? hud->QueryInterface<IMenuZoneTrigger>() : nullptr);
}
