/*
 * Asks the player's HUD for a time extension message; a missing player, HUD or ITimeExtension
 * means nothing is shown.
 */
#include "generated/Events/EShowTimeExtension.hpp"

#include "Frontend/Hud/IHud.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

void EShowTimeExtension::OnProcess() {
    IHud *hud = fPlayer ? fPlayer->GetHud() : nullptr;
    if (ITimeExtension *extension = hud ? hud->QueryInterface<ITimeExtension>() : nullptr)
        extension->RequestTimeExtensionMessage(fPlayer, fTimeToShow);
}
