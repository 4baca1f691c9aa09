/*
 * Passes the full animation control setting to the car's cinematic control; a car without that
 * interface is left alone.
 */
#include "generated/Events/ENISCarFullyAnimated.hpp"

#include "Interfaces/Simables/INISCar.hpp"
#include "Interfaces/Simables/ISimable.hpp"

void ENISCarFullyAnimated::OnConstruct() {
    ISimable *car = FindSimable(fhSimable);
    if (INISCarControl *control = car ? car->QueryInterface<INISCarControl>() : nullptr)
        control->FullAnimationControl(fullControl);
}
