/*
 * Passes the pulse state, at construction, to each local player's HUD that offers a wingman meter.
 */
#include "generated/Events/EPulseWingmanMeter.hpp"

#include "Frontend/Hud/IHud.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

void EPulseWingmanMeter::OnConstruct() {
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL)) {
        IHud *hud = player->GetHud();
        if (IWingmanMeter *meter = hud ? hud->QueryInterface<IWingmanMeter>() : nullptr)
            meter->Pulse(fPulseOn != 0);
    }
}
