/*
 * Passes a detached joint on to its simable as a stimulus, and stops a vehicle's driver as well.
 */
#include "generated/Events/EJointDetached.hpp"

#include "Generated/Messages/MSetTrafficSpeed.hpp"
#include "Interfaces/Simables/ISimable.hpp"

void EJointDetached::OnProcess() {
    ISimable *simable = FindSimable(fhObject);
    if (!simable)
        return;
    simable->ProcessStimulus(0xE16B3A09u);
    // The detached vehicle's driver is told to stop.
    if (simable->GetSimableType() == SIMABLE_VEHICLE) {
        MSetTrafficSpeed stop(0.0f, 0.0f, 1);
        // The world ID tells which vehicle the message concerns.
        stop.SetID(simable->GetWorldID());
        stop.Post(EventSys::Hash32("AIAction"));
    }
}
