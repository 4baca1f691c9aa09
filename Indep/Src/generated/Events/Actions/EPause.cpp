/*
 * Forwards a pause request for the given player to the front end.
 */
#include "generated/Events/EPause.hpp"

#include "Frontend/FEManager.hpp"

void EPause::OnProcess() {
    if (FEManager::mInstance)
        FEManager::mInstance->OnPauseRequest(0, fForcePause, fPlayerIndex);
}
