/*
 * Lifts a forced stop from a vehicle with 3, the value EForceCarStop passes for an instant stop.
 */
#include "generated/Events/EEndCarStop.hpp"

#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"

void EEndCarStop::OnProcess() {
    ISimable *simable = FindSimable(fhSimable);
    if (IVehicle *vehicle = simable ? simable->QueryInterface<IVehicle>() : nullptr)
        vehicle->ForceStopOff(3);
}
