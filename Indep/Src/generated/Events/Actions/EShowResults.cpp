/*
 * Asks the FEManager for the fPostMenu screen, passing 4 in split-screen events and 0 otherwise.
 */
#include "generated/Events/EShowResults.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Frontend/FEManager.hpp"

void EShowResults::OnProcess() {
    int split = 0;
    gTheDALManager.GetInt(INT_EVENT_IS_SPLITSCREEN, split, -1, -1, -1);
    if (FEManager::mInstance)
        FEManager::mInstance->OnPauseRequest(fPostMenu, true, split != 0 ? 4 : 0);
}
