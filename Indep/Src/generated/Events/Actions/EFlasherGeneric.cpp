/*
 * Shows a flasher on the HUD of the local player with the given settings index, already on
 * construction.
 */
#include "generated/Events/EFlasherGeneric.hpp"

#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Nokra/bStringHash.hpp"

void EFlasherGeneric::OnConstruct() {
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL)) {
        if (player->GetSettingsIndex() != fPlayerIndex)
            continue;
        // The first matching player ends the search, with or without a display.
        const char *text = fString ? fString : "";
        // fString may be a label or finished text. A hash known to the string table yields the
        // localised string, otherwise the text is shown as it is, so EGPSLost can pass a label and
        // EEnterCareerZone a composed line.
        unsigned int hash = bStringHash(text);
        const char *message = Localize::DoesStringExist(hash) ? Localize::GetLocalizedString(hash) : text;
        IHud *hud = player->GetHud();
        if (IGenericMessage *flasher = hud ? hud->QueryInterface<IGenericMessage>() : nullptr)
            flasher->RequestGenericMessage(message, static_cast<unsigned int>(fIconHash),
                                           static_cast<unsigned int>(fScript), fMessageMode,
                                           fMessagePlacement, fMessagePriority);
        return;
    }
}
