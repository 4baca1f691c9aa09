#include "generated/Events/ECellCall.hpp"

#include "Frontend/Localization/Localize.hpp"
#include "generated/Events/EShowSMS.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

void ECellCall::OnProcess() {
    // Phone calls are spoken only in some languages; elsewhere they arrive as text.
    switch (Localize::GetCurrentLanguage()) {
    case Localize::eLANGUAGE_DUTCH:
    case Localize::eLANGUAGE_SWEDISH:
    case Localize::eLANGUAGE_DANISH:
    case Localize::eLANGUAGE_POLISH:
    case Localize::eLANGUAGE_FINNISH:
        break;
    default:
        return;
    }
    IPlayer *player = FirstLocalPlayer();
    if (fID >= 0)
        EShowSMS::Create(player ? player->GetSettingsIndex() : 0, fID, false);
}
