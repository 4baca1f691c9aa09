/*
 * Passes a missed shift to the car's render connection, for player cars only; an unknown handle or
 * absent connection is ignored.
 */
#include "generated/Events/EMissShift.hpp"

#include "Interfaces/Simables/ISimable.hpp"
#include "World/VehicleRenderConn.hpp"

void EMissShift::OnProcess() {
    ISimable *simable = FindSimable(fhSimable);
    if (!simable || !simable->IsPlayer())
        return;
    if (VehicleRenderConn *conn = VehicleRenderConn::Find(simable->GetWorldID()))
        conn->HandleEvent(VehicleRenderConn::E_MISS_SHIFT);
}
