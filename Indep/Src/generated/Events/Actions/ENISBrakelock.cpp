/*
 * Locks or frees a car's front and rear brakes separately; objects without the cinematic control
 * interface are ignored.
 */
#include "generated/Events/ENISBrakelock.hpp"

#include "Interfaces/Simables/INISCar.hpp"
#include "Interfaces/Simables/ISimable.hpp"

void ENISBrakelock::OnConstruct() {
    ISimable *car = FindSimable(fhSimable);
    if (INISCarControl *control = car ? car->QueryInterface<INISCarControl>() : nullptr)
        control->SetBrakeLock(fFront != 0, fRear != 0);
}
