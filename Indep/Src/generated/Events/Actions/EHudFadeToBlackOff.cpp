/*
 * Ends the fade to black on the first local player's HUD, if that HUD supports it.
 */
#include "generated/Events/EHudFadeToBlackOff.hpp"

#include "Frontend/Hud/IHud.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

void EHudFadeToBlackOff::OnProcess() {
    IPlayer *player = FirstLocalPlayer();
    IHud *hud = player ? player->GetHud() : nullptr;
    if (IFadeToBlack *fade = hud ? hud->QueryInterface<IFadeToBlack>() : nullptr)
        fade->EndFadeToBlack();
}
