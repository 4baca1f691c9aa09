/*
 * Tells the front-end manager, if present, that sign-in is complete.
 */
#include "generated/Events/EUserSignedIn.hpp"

#include "Frontend/FEManager.hpp"

void EUserSignedIn::OnProcess() {
    if (FEManager::mInstance)
        FEManager::mInstance->OnSignInComplete();
}
