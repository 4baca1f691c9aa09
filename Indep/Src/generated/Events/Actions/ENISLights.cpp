/*
 * Switches a vehicle's cop lights and headlights by separate flags. Both are written each time, so
 * a zero flag turns its lights off rather than leaving them as they were.
 */
#include "generated/Events/ENISLights.hpp"

#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "World/VehicleFX.hpp"

void ENISLights::OnConstruct() {
    ISimable *car = FindSimable(fhSimable);
    IVehicle *vehicle = car ? car->QueryInterface<IVehicle>() : nullptr;
    if (!vehicle)
        return;
    if (fCopLights != 0)
        vehicle->GlareOn(VehicleFX::LIGHT_COPS);
    else
        vehicle->GlareOff(VehicleFX::LIGHT_COPS);
    if (fHeadLights != 0)
        vehicle->GlareOn(VehicleFX::LIGHT_HEADLIGHTS);
    else
        vehicle->GlareOff(VehicleFX::LIGHT_HEADLIGHTS);
}
