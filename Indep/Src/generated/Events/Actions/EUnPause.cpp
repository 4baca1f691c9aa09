/*
 * Passes an unpause request to the front-end manager, if there is one.
 */
#include "generated/Events/EUnPause.hpp"

#include "Frontend/FEManager.hpp"

void EUnPause::OnProcess() {
    if (FEManager::mInstance)
        FEManager::mInstance->OnUnpauseRequest();
}
