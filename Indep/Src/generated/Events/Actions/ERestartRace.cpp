/*
 * Restarts a race in two phases. Construction resets the countdowns, puts up the quick loading
 * screen, reports the restart to adaptive difficulty and posts MRestartRace; processing then
 * resets props, particles, skids, cameras, animations and race state, and queues a HUD reload.
 */
#include "generated/Events/ERestartRace.hpp"

#include "Animation/AnimPlayer.hpp"
#include "Camera/CameraAI.hpp"
#include "Misc/CameraShake.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "generated/Events/ELoadingScreenOn.hpp"
#include "generated/Events/EReloadHud.hpp"
#include "Generated/Messages/MRestartRace.hpp"
#include "Interfaces/SimActivities/IGameState.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "Render/EmitterSystem.hpp"
#include "World/VisualTreatment.hpp"
#include "World/WorldProps.hpp"

void ERestartRace::OnConstruct() {
    FEngHud::ResetCountdowns();
    // EShowRaceCountdown takes this screen down with the same eLOADING_START_RACE value, so the
    // two must stay matched.
    ELoadingScreenOn::Create(LoadingMonitor::eLOADING_START_RACE, LS_LOADING_QUICK_LOAD);
    if (GRaceStatus::fObj)
        GRaceStatus::fObj->UpdateAdaptiveDifficulty(GRaceStatus::kAdaptiveGain_FromRestart, nullptr);
    MRestartRace().Post(EventSys::Hash32("Gameplay"));
}

void ERestartRace::OnProcess() {
    World_RestoreProps();
    CleanParticlesOnRaceRestart();
    KillSkidsOnRaceRestart();
    if (IVisualTreatment *treatment = IVisualTreatment::Get())
        treatment->Reset();
    if (IGameState *state = IGameState::mInstance)
        state->RaceReset();
    ResetCameraShakers();
    CameraMoverRestartRace();
    TheICEManager.SetGenericCameraToPlay("", -1, 0);
    TheAnimPlayer.ResetGlobalAnims();
    EReloadHud::Create();
}
