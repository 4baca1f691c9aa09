#include "Frontend/Hud/FEngHud.hpp"

#include "Frontend/Localization/LocalizedStrings.hpp"
#include "generated/Events/EFlasherGeneric.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

bool FEngHud::sShouldCreateHUD = true;
bool FEngHud::mIsPreStaging = false;
bool FEngHud::mIsPostStaging = false;
int FEngHud::sCountdownResets = 0;

void FEngHud::ShowFlasher(unsigned int textHash, unsigned int script, MESSAGE_PRIORITY priority,
                          const IPlayer *player, bool loop) {
    if (!player || !player->IsLocal())
        return;
    EFlasherGeneric::Create(player->GetSettingsIndex(), Localize::GetLocalizedString(textHash), 0,
                            static_cast<int>(script), loop ? MESSAGE_MODE_LOOP : MESSAGE_MODE_ONE_OFF,
                            MESSAGE_PLACEMENT_PRIMARY, priority);
}
