/*
 * Tells the running cinematic, if there is one, whether to draw the HUD.
 */
#include "generated/Events/ENISShowHud.hpp"

#include "Animation/NIS.hpp"

void ENISShowHud::OnProcess() {
    if (INIS::mInstance)
        INIS::mInstance->SetDrawHud(fEnable != 0);
}
