/*
 * Begins a fade to black on the first local player's HUD; EHudFadeToBlackOff ends it.
 */
#include "generated/Events/EHudFadeToBlackOn.hpp"

#include "Frontend/Hud/IHud.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

void EHudFadeToBlackOn::OnProcess() {
    IPlayer *player = FirstLocalPlayer();
    IHud *hud = player ? player->GetHud() : nullptr;
    if (IFadeToBlack *fade = hud ? hud->QueryInterface<IFadeToBlack>() : nullptr)
        fade->BeginFadeToBlack();
}
