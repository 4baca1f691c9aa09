/*
 * Begins the countdown on each local player's HUD that offers one, then takes down the race start
 * loading screen.
 */
#include "generated/Events/EShowRaceCountdown.hpp"

#include "generated/Events/ELoadingScreenOff.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Misc/LoadingMonitor.hpp"

void EShowRaceCountdown::OnProcess() {
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL)) {
        IHud *hud = player->GetHud();
        if (ICountdown *countdown = hud ? hud->QueryInterface<ICountdown>() : nullptr)
            countdown->BeginCountdown(fisHidden != 0);
    }
    // Outside the loop, so it happens even when no HUD has a countdown.
    ELoadingScreenOff::Create(LoadingMonitor::eLOADING_START_RACE);
}
