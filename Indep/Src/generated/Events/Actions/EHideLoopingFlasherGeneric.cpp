/*
 * Hides a looping flasher for local players with the given settings index. Unlike in
 * EFlasherGeneric, the search goes on after a match.
 */
#include "generated/Events/EHideLoopingFlasherGeneric.hpp"

#include "Frontend/Hud/IHud.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

void EHideLoopingFlasherGeneric::OnConstruct() {
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL)) {
        if (player->GetSettingsIndex() != fPlayerIndex)
            continue;
        IHud *hud = player->GetHud();
        if (IGenericMessage *flasher = hud ? hud->QueryInterface<IGenericMessage>() : nullptr)
            flasher->HideLoopingGenericMessage(fMessagePlacement, fPriority);
    }
}
