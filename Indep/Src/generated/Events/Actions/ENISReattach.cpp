/*
 * Puts a vehicle back into the animating state, undoing ENISDetach, and resets its animation
 * state. Damage is repaired only on request and if the vehicle has the reset interface.
 */
#include "generated/Events/ENISReattach.hpp"

#include "Animation/AnimatedCars.hpp"
#include "Interfaces/Simables/IDamageable.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"

void ENISReattach::OnProcess() {
    ISimable *car = FindSimable(fhSimable);
    IVehicle *vehicle = car ? car->QueryInterface<IVehicle>() : nullptr;
    if (!vehicle)
        return;
    vehicle->SetAnimating(true);
    ResetCarAnimState(vehicle);
    if (fRepairDamage != 0)
        if (IDamageReset *reset = vehicle->QueryInterface<IDamageReset>())
            reset->ResetDamage();
}
