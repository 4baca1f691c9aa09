/*
 * Opens the matchup screen before a race, or skips it for practice, D-Day races and whenever the
 * king is present. To open it, input is blocked and the HUD is held back before the front end gets
 * the request.
 */
#include "generated/Events/EEnterPreRaceMatchup.hpp"

#include "Frontend/FEManager.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "generated/Events/Actions/RacerPlayers.hpp"
#include "generated/Events/ESetShouldDeleteHuds.hpp"
#include "Generated/Messages/MNotifyExitMatchup.hpp"
#include "Generated/Messages/MNotifyHudLoaded.hpp"
#include "Interfaces/Simables/IInput.hpp"

using namespace EventActions;

void EEnterPreRaceMatchup::OnProcess() {
    const GRaceParameters *race = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
    bool skip = race && (race->GetIsPracticeMode() || race->GetIsDDayRace());
    if (skip || GOpponentManager::IsKingPresent()) {
        // The skip posts both messages itself, so listeners still hear that the matchup is over
        // and the HUD loaded.
        MNotifyExitMatchup().Post(EventSys::Hash32("Gameplay"));
        MNotifyHudLoaded().Post(EventSys::Hash32("Gameplay"));
        return;
    }
    ForEachLocalRacer([](ISimable *simable, IPlayer *) {
        if (IInputPlayer *input = simable->QueryInterface<IInputPlayer>())
            input->BlockInput(true);
    });
    ESetShouldDeleteHuds::Create(true);
    FEngHud::sShouldCreateHUD = false;
    if (FEManager::mInstance)
        FEManager::mInstance->OnPreRaceMatchupRequest();
}
