#include "Frontend/StateManagers/Hub/FEHubMapCarSelectStateManager.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/FECareer.hpp"

using namespace FE::Career;

void FEHubMapCarSelectStateManager::SelectCareerCar(int hubType, int player) {
    const FECareer *career = FECareer::sInstance;
    if (!career || hubType < HUBTYPE_CAREER || hubType > HUBTYPE_NONCAREER || player < 0 ||
        player >= FECareer::kNumPlayers)
        return;
    int event = 0;
    gTheDALManager.GetInt(DALHub::INT_EVENT_HASH, event, 0);
    int mode = DAL_EVENT_MODE_NONE;
    gTheDALManager.GetInt(INT_EVENT_MODE, mode, event);
    DAL_HUB_CARS slot = INT_GRIP_CAR;
    switch (mode) {
    case DAL_EVENT_MODE_DRIFT:
        slot = INT_DRIFT_CAR;
        break;
    case DAL_EVENT_MODE_DRAG:
        slot = INT_DRAG_CAR;
        break;
    case DAL_EVENT_MODE_SPEED:
        slot = INT_SPEED_CAR;
        break;
    default:
        break;
    }
    const uint32_t car = career->GetCarHandle(player, static_cast<eHubType>(hubType), slot);
    gTheDALManager.SetInt(DAL_CAREER_CAR, static_cast<int>(car), player);
}
