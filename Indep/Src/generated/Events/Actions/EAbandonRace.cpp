/*
 * Ends a race in progress, putting up the loading screen before the animations, the race status
 * and the HUD are reset.
 */
#include "generated/Events/EAbandonRace.hpp"

#include "Animation/AnimPlayer.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "generated/Events/ELoadingScreenOn.hpp"
#include "Generated/Messages/MNotifyEscaped.hpp"
#include "Misc/LoadingMonitor.hpp"

void EAbandonRace::OnProcess() {
    ELoadingScreenOn::Create(LoadingMonitor::eLOADING_RACE_OVER, LS_LOADING_FE);
    TheAnimPlayer.ResetGlobalAnims();
    // There may be no race status; the remaining steps run regardless.
    if (GRaceStatus::fObj)
        GRaceStatus::fObj->RaceAbandoned();
    MNotifyEscaped(2).Post(EventSys::Hash32("Gameplay"));
    FEngHud::ResetHudElements();
}
