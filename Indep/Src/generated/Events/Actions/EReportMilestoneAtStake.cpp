/*
 * Shows the first local player a flasher with two localised texts, the second chosen by the
 * milestone's tag; a null milestone shows nothing.
 */
#include "generated/Events/EReportMilestoneAtStake.hpp"

#include <cstdio>

#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/GMilestone.hpp"
#include "generated/Events/EFlasherGeneric.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Nokra/bStringHash.hpp"

void EReportMilestoneAtStake::OnProcess() {
    if (!fMilestonePtr)
        return;
    char label[40];
    // The tag is padded to two digits: 7 gives PURSUIT_MILESTONE_07_HUD, whose hash picks the
    // string.
    std::snprintf(label, sizeof(label), "PURSUIT_MILESTONE_%02d_HUD", fMilestonePtr->GetLocalizationTag());
    // Two localised texts joined; neither is used as a format.
    char text[64];
    std::snprintf(text, sizeof(text), "%s\n%s", Localize::GetLocalizedString(0x071879A2),
                  Localize::GetLocalizedString(bStringHash(label)));
    if (IPlayer *player = FirstLocalPlayer())
        EFlasherGeneric::Create(player->GetSettingsIndex(), text, 0, static_cast<int>(0x8AB83EDBu), 1, 1, 3);
}
