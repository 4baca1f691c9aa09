/*
 * Sends a pitch and its time to the car's cinematic control; nothing happens if the car lacks it.
 */
#include "generated/Events/ENISCarPitch.hpp"

#include "Interfaces/Simables/INISCar.hpp"
#include "Interfaces/Simables/ISimable.hpp"

void ENISCarPitch::OnConstruct() {
    ISimable *car = FindSimable(fhSimable);
    if (INISCarControl *control = car ? car->QueryInterface<INISCarControl>() : nullptr)
        control->SetAnimPitch(fPitch, fTime);
}
