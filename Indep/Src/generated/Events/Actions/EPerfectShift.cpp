/*
 * Passes a player's perfect shift to the car's render connection and adds it to the racer's local
 * statistics. The count needs a race that knows this car, but no render connection.
 */
#include "generated/Events/EPerfectShift.hpp"

#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "World/VehicleRenderConn.hpp"

void EPerfectShift::OnProcess() {
    ISimable *simable = FindSimable(fhSimable);
    if (!simable || !simable->IsPlayer())
        return;
    if (VehicleRenderConn *conn = VehicleRenderConn::Find(simable->GetWorldID()))
        conn->HandleEvent(VehicleRenderConn::E_PERFECT_SHIFT);
    if (GRaceStatus::fObj)
        if (GRacerInfo *racer = GRaceStatus::fObj->GetRacerInfo(simable))
            racer->mStats.mLocal.mNumPerfectShifts += 1;
}
