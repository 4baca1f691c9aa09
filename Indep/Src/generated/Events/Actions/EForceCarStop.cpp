/*
 * Forces a vehicle to stop, passing 3 when fStopInstantly is non-zero and 1 otherwise.
 */
#include "generated/Events/EForceCarStop.hpp"

#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"

void EForceCarStop::OnProcess() {
    ISimable *simable = FindSimable(fhSimable);
    if (IVehicle *vehicle = simable ? simable->QueryInterface<IVehicle>() : nullptr)
        vehicle->ForceStopOn(fStopInstantly != 0 ? 3 : 1);
}
