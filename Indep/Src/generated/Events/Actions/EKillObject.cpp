/*
 * Kills the simable the handle names; an unknown handle does nothing.
 */
#include "generated/Events/EKillObject.hpp"

#include "Interfaces/Simables/ISimable.hpp"

void EKillObject::OnProcess() {
    if (ISimable *simable = FindSimable(fhSimable))
        simable->Kill();
}
