/*
 * Overrides a car's front and back tire smoke; with the override off, -1 is passed for both,
 * whatever amounts the event carries.
 */
#include "generated/Events/ENISCarSmokeOverride.hpp"

#include "Interfaces/Simables/ISimable.hpp"
#include "World/VehicleRenderConn.hpp"

void ENISCarSmokeOverride::OnProcess() {
    ISimable *car = FindSimable(fhSimable);
    VehicleRenderConn *conn = car ? VehicleRenderConn::Find(car->GetWorldID()) : nullptr;
    if (!conn)
        return;
    if (foverrideSmoke != 0)
        conn->DoSetSmokeOverride(ffrontTireSmoke, fbackTireSmoke);
    else
        conn->DoSetSmokeOverride(-1.0f, -1.0f);
}
