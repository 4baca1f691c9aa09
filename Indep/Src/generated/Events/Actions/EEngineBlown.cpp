/*
 * Carries a blown engine through the game: racer record, gameplay message, flasher, game breaker,
 * input and adaptive difficulty. Only the first and the last of these need a race.
 */
#include "generated/Events/EEngineBlown.hpp"

#include "Frontend/Hud/FEngHud.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Generated/Messages/MNotifyEngineBlown.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/ISimable.hpp"

void EEngineBlown::OnProcess() {
    ISimable *simable = FindSimable(fhSimable);
    if (!simable)
        return;
    if (GRaceStatus::fObj)
        if (GRacerInfo *racer = GRaceStatus::fObj->GetRacerInfo(simable))
            racer->BlowEngine();
    MNotifyEngineBlown(fhSimable).Post(EventSys::Hash32("Gameplay"));
    IPlayer *player = simable->GetPlayer();
    FEngHud::ShowFlasher(0x0C569456, 0xA2B7D07C, MESSAGE_PRIORITY_ONE, player, false);
    // ToggleGameBreaker flips the state, so it is called only while the game breaker runs;
    // otherwise it would start one.
    if (player && player->InGameBreaker())
        player->ToggleGameBreaker();
    if (IInputPlayer *input = simable->QueryInterface<IInputPlayer>())
        input->BlockInput(true);
    if (GRaceStatus::fObj)
        GRaceStatus::fObj->UpdateAdaptiveDifficulty(GRaceStatus::kAdaptiveGain_FromEngineBlown, simable);
}
