/*
 * Finds the car handle for a photo, which is the career car in a career event and kNoCar
 * otherwise.
 */
#include "Database/DAL/DALPhotoModeCommands.hpp"

#include "Database/DAL/DALEvent.hpp"

void DALTakePhoto::Execute() {
    mCarHandle = kNoCar;
    int career = 0;
    if (gTheDALManager.GetInt(INT_EVENT_IS_CAREER, career, -1, -1, -1) && career != 0) {
        int car = static_cast<int>(kNoCar);
        gTheDALManager.GetInt(DAL_CAREER_CAR, car, 0, -1, -1);
        mCarHandle = static_cast<uint32_t>(car);
    }
}
