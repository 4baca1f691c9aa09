/*
 * Closes a player's race on screen: a totalled racer may get the totalled camera, and the HUD is
 * asked for the race over message.
 */
#include "generated/Events/EShowRaceOverMessage.hpp"

#include "Camera/CameraAI.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Sim/common/Sim.hpp"

void EShowRaceOverMessage::OnProcess() {
    if (!Sim::Exists() || !fPlayer)
        return;
    ISimable *simable = fPlayer->GetSimable();
    // The camera step is optional: without a simable, race status or racer entry the message is
    // still requested.
    if (simable && GRaceStatus::fObj)
        if (GRacerInfo *racer = GRaceStatus::fObj->GetRacerInfo(simable))
            if (racer->IsFinishReason(GRacerInfo::kReason_Totalled))
                CameraAI::MaybeDoTotaledCam(fPlayer);
    IHud *hud = fPlayer->GetHud();
    if (IRaceOverMessage *message = hud ? hud->QueryInterface<IRaceOverMessage>() : nullptr)
        message->RequestRaceOverMessage(fPlayer, fFollowWithResults);
}
