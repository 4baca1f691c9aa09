/*
 * Tells a player vehicle's render connection whether a gear change went up or down; shifts into
 * neutral are dropped.
 */
#include "generated/Events/EPlayerShift.hpp"

#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "World/VehicleRenderConn.hpp"

void EPlayerShift::OnProcess() {
    ISimable *simable = FindSimable(fhSimable);
    if (!simable || !simable->IsPlayer())
        return;
    VehicleRenderConn *conn = VehicleRenderConn::Find(simable->GetWorldID());
    if (!conn || fTo == G_NEUTRAL)
        return;
    // Gears are compared as ordered numbers.
    conn->HandleEvent(fFrom < fTo ? VehicleRenderConn::E_UPSHIFT : VehicleRenderConn::E_DOWNSHIFT);
}
