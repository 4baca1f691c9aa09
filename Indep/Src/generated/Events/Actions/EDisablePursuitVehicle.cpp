/*
 * Disabling here means calling StartRoadBlock on the car's pursuit AI; a simable without that AI
 * is ignored.
 */
#include "generated/Events/EDisablePursuitVehicle.hpp"

#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/ISimable.hpp"

void EDisablePursuitVehicle::OnProcess() {
    ISimable *simable = FindSimable(fhSimable);
    if (IPursuitAI *ai = simable ? simable->QueryInterface<IPursuitAI>() : nullptr)
        ai->StartRoadBlock();
}
