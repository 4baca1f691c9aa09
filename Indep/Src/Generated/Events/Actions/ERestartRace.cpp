/*
 * Restarts a race in two stages. Construction resets the countdowns, raises the loading screen,
 * reports the restart to the adaptive difficulty and queues MRestartRace; processing then restores
 * the world props, resets the camera shakers and reloads the HUD.
 */
#include "Generated/Events/ERestartRace.hpp"

#include "Camera/CameraShake.hpp"
#include "Frontend/HUD/FEngHud.hpp"
#include "Gameplay/GRaceStatus.hpp"
#include "Generated/Events/ELoadingScreenOn.hpp"
#include "Generated/Events/EReloadHud.hpp"
#include "Generated/Messages/MRestartRace.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "World/WorldProps.hpp"

void ERestartRace::OnConstruct() {
    FEngHud::ResetCountdowns();
    ELoadingScreenOn::Create(LoadingMonitor::eLOADING_START_RACE, LS_LOADING_QUICK_LOAD);
    if (GRaceStatus::fObj)
        GRaceStatus::fObj->UpdateAdaptiveDifficulty(GRaceStatus::kAdaptiveGain_FromRestart, nullptr);
    MRestartRace().Enqueue(EventSys::Hash32("Gameplay"), 0);
}

void ERestartRace::OnProcess() {
    World_RestoreProps();
    ResetCameraShakers();
    EReloadHud::Create();
}
