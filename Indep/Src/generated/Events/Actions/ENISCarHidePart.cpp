/*
 * Hides or shows one car part, found by slot name, through the car's render connection. A request
 * that arrives before the render data has loaded is dropped, not kept for later.
 */
#include "generated/Events/ENISCarHidePart.hpp"

#include "Interfaces/Simables/ISimable.hpp"
#include "World/CarSlotID.hpp"
#include "World/VehicleRenderConn.hpp"

void ENISCarHidePart::OnProcess() {
    ISimable *car = FindSimable(fhSimable);
    VehicleRenderConn *conn = car ? VehicleRenderConn::Find(car->GetWorldID()) : nullptr;
    // Nothing while the car's render data still loads.
    if (!conn || conn->mState < VehicleRenderConn::S_Loaded)
        return;
    int slot = GetCarSlotIDFromName(fcarPartName);
    if (fisHidden != 0)
        conn->HidePart(slot);
    else
        conn->ShowPart(slot);
}
