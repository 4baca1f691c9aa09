/*
 * Hands a burnout speed to the car's cinematic control; objects without that interface are
 * ignored.
 */
#include "generated/Events/ENISBurnout.hpp"

#include "Interfaces/Simables/INISCar.hpp"
#include "Interfaces/Simables/ISimable.hpp"

void ENISBurnout::OnConstruct() {
    ISimable *car = FindSimable(fhSimable);
    if (INISCarControl *control = car ? car->QueryInterface<INISCarControl>() : nullptr)
        control->SetBurnout(fSpeed);
}
