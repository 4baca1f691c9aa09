#pragma once
// The flashers that fill a localised text with a parameter.

#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Nokra/bStringHash.hpp"

namespace EventActions {

constexpr size_t kFlasherTextSize = 64;

// Sends the message to every matching local player whose display has a flasher.
inline void RequestFlasher(int playerIndex, const char *message, int icon, int script, int mode,
                           int placement, int priority) {
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL)) {
        if (player->GetSettingsIndex() != playerIndex)
            continue;
        IHud *hud = player->GetHud();
        if (IGenericMessage *flasher = hud ? hud->QueryInterface<IGenericMessage>() : nullptr)
            flasher->RequestGenericMessage(message, static_cast<unsigned int>(icon),
                                           static_cast<unsigned int>(script), mode, placement, priority);
    }
}

// The localised text of a label, or null when the label has none.
inline const char *LocalisedLabel(const char *label) {
    unsigned int hash = bStringHash(label ? label : "");
    return Localize::DoesStringExist(hash) ? Localize::GetLocalizedString(hash) : nullptr;
}

} // namespace EventActions
