#include "Frontend/Hud/FEngHud.hpp"

#include "Frontend/Hud/HudResourceManager.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "generated/Events/EFlasherGeneric.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

bool FEngHud::sShouldCreateHUD = true;
bool FEngHud::mIsPreStaging = false;
bool FEngHud::mIsPostStaging = false;
int FEngHud::sCountdownResets = 0;

void FEngHud::ShowFlasher(unsigned int textHash, unsigned int script, MESSAGE_PRIORITY priority,
                          const IPlayer *player, bool loop) {
    ShowFlasher(Localize::GetLocalizedString(textHash), script, priority, player, loop);
}

void FEngHud::ShowFlasher(const char *text, unsigned int script, MESSAGE_PRIORITY priority,
                          const IPlayer *player, bool loop) {
    if (!player || !player->IsLocal())
        return;
    EFlasherGeneric::Create(player->GetSettingsIndex(), text, 0, static_cast<int>(script),
                            loop ? MESSAGE_MODE_LOOP : MESSAGE_MODE_ONE_OFF, MESSAGE_PLACEMENT_PRIMARY,
                            priority);
}

FEngHud::FEngHud(ePlayerHudType type, const char *package, IPlayer *player, int playerNumber)
    : UCOM::Object(1), IHud(this), mType(type), mPackage(package), mPlayer(player),
      mPlayerNumber(playerNumber) {}

FEngHud::~FEngHud() {}

const char *HudResourceManager::GetHudFengName(ePlayerHudType type) {
    switch (type) {
    case PHT_STANDARD:
        return "HUD_SingleRace.fng";
    case PHT_DRAG:
        return "HUD_SingleRaceDrag.fng";
    case PHT_SPLIT1:
    case PHT_DRAG_SPLIT1:
        return "HUD_Player1.fng";
    case PHT_SPLIT2:
    case PHT_DRAG_SPLIT2:
        return "HUD_Player2.fng";
    default:
        return nullptr;
    }
}
