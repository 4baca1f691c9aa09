/*
 * Passes its number to the game manager on construction, if one exists.
 */
#include "generated/Events/EAddSMS.hpp"

#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GManager.hpp"

void EAddSMS::OnConstruct() {
    if (GManager *gameplay = GManager::Get())
        gameplay->AddSMS(fNumber);
}
