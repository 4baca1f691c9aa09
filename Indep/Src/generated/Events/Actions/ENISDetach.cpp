/*
 * Takes a vehicle out of the animating state; ENISReattach puts it back. Objects that are not
 * vehicles are ignored.
 */
#include "generated/Events/ENISDetach.hpp"

#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"

void ENISDetach::OnProcess() {
    ISimable *car = FindSimable(fhSimable);
    if (IVehicle *vehicle = car ? car->QueryInterface<IVehicle>() : nullptr)
        vehicle->SetAnimating(false);
}
