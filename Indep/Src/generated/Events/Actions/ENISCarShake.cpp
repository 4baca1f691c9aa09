/*
 * Sends shake, rate, ramp and time to the car's cinematic control, if the handle finds a car with
 * one.
 */
#include "generated/Events/ENISCarShake.hpp"

#include "Interfaces/Simables/INISCar.hpp"
#include "Interfaces/Simables/ISimable.hpp"

void ENISCarShake::OnConstruct() {
    ISimable *car = FindSimable(fhSimable);
    if (INISCarControl *control = car ? car->QueryInterface<INISCarControl>() : nullptr)
        control->SetAnimShake(fShake, fRate, fRamp, fTime);
}
