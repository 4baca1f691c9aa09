/*
 * Destroys the simable the handle names, whether or not it is a vehicle, if it offers IDamageable.
 */
#include "generated/Events/EDestroyVehicle.hpp"

#include "Interfaces/Simables/IDamageable.hpp"
#include "Interfaces/Simables/ISimable.hpp"

void EDestroyVehicle::OnProcess() {
    ISimable *simable = FindSimable(fhSimable);
    if (IDamageable *damage = simable ? simable->QueryInterface<IDamageable>() : nullptr)
        damage->Destroy();
}
