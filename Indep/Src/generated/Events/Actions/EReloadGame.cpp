/*
 * Reloads the track while the game flow is in the racing state. If a race activity is given,
 * construction stores its event hash in the gameplay manager, so the hash is in place before
 * processing asks for the reload.
 */
#include "generated/Events/EReloadGame.hpp"

#include "Frontend/MenuScreens/Ingame/FeChyron.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"

#include "Misc/GameFlow.hpp"

void EReloadGame::OnConstruct() {
    if (TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING || !fRestartRace || !GRaceDatabase::mObj)
        return;
    const GRaceParameters *race = GRaceDatabase::mObj->GetRaceFromActivity(fRestartRace);
    GManager *gameplay = GManager::Get();
    if (race && gameplay)
        gameplay->mRestartEventHash = race->GetEventHash();
}

void EReloadGame::OnProcess() {
    if (TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING)
        return;
    FeChyron::Dismiss();
    TheGameFlowManager.ReloadTrack();
}
