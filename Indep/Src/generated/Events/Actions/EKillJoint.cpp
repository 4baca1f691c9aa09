/*
 * Releases the articulation of a simable that has a dynamics entity; the simable itself is not
 * killed here.
 */
#include "generated/Events/EKillJoint.hpp"

#include "Interfaces/Simables/ISimable.hpp"
#include "Physics/dynamics/Articulation.hpp"

void EKillJoint::OnProcess() {
    ISimable *simable = FindSimable(fhSimable);
    if (IDynamicsEntity *entity = simable ? simable->QueryInterface<IDynamicsEntity>() : nullptr)
        Dynamics::Articulation::Release(entity);
}
