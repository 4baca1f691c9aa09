#include "generated/Events/ENISShowHud.hpp"

#include "Animation/AnimScene.hpp"

void ENISShowHud::OnProcess() {
    if (INIS::mInstance)
        INIS::mInstance->SetDrawHud(fEnable != 0);
}
