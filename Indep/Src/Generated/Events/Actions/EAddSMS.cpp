/*
 * Passes the message number to the gameplay manager on construction, if there is one.
 */
#include "Generated/Events/EAddSMS.hpp"

#include "Gameplay/GManagerBase.hpp"

void EAddSMS::OnConstruct() {
    if (GManager *gameplay = GManager::Get())
        gameplay->AddSMS(fNumber);
}
