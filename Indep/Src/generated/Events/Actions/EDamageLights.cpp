/*
 * Breaks one light of a vehicle, found by the hash of the event's light name; a simable without
 * vehicle damage support is left alone.
 */
#include "generated/Events/EDamageLights.hpp"

#include "Interfaces/Simables/IDamageable.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "World/VehicleFX.hpp"

void EDamageLights::OnProcess() {
    ISimable *simable = FindSimable(fhSimable);
    IDamageableVehicle *damage = simable ? simable->QueryInterface<IDamageableVehicle>() : nullptr;
    if (!damage)
        return;
    // A name the light table does not know breaks nothing.
    VehicleFX::ID id = VehicleFX::LookupID(UCrc32(fName));
    if (id != VehicleFX::LIGHT_NONE)
        damage->DamageLight(id, true);
}
