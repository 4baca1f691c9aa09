/*
 * Requests spectator mode from the FEManager, passing 0 if the game is already paused or 1 if not,
 * and 4 for split screen.
 */
#include "generated/Events/EShowSpectatorView.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALPauseStates.hpp"
#include "Frontend/FEManager.hpp"

void EShowSpectatorView::OnProcess() {
    int split = 0;
    gTheDALManager.GetInt(INT_EVENT_IS_SPLITSCREEN, split, -1, -1, -1);
    if (FEManager::mInstance)
        FEManager::mInstance->OnSpectatorModeRequest(DALPauseStates::IsPaused() ? 0 : 1, true,
                                                     split != 0 ? 4 : 0);
}
