/*
 * Requests a message screen, in career events only: 8 for a negative fShowMsg, 9 for the rest.
 */
#include "generated/Events/EShowSMS.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Frontend/FEManager.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"

void EShowSMS::OnProcess() {
    int career = 0;
    gTheDALManager.GetInt(INT_EVENT_IS_CAREER, career, -1, -1, -1);
    if (career == 0)
        return;
    // Tutorial races hold back just the negative case; 0 and above go through there too.
    if (fShowMsg < 0) {
        const GRaceParameters *race = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
        if (race && race->GetIsTutorialRace())
            return;
    }
    if (FEManager::mInstance)
        FEManager::mInstance->OnPauseRequest(fShowMsg < 0 ? 8 : 9, fForcePause, fPlayerIndex);
}
