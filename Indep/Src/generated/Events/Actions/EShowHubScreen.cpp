/*
 * Forwards a hub screen request to the FEManager, if one exists.
 */
#include "generated/Events/EShowHubScreen.hpp"

#include "Frontend/FEManager.hpp"

void EShowHubScreen::OnProcess() {
    if (FEManager::mInstance)
        FEManager::mInstance->OnHubScreenRequest();
}
