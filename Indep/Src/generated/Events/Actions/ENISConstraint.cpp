/*
 * Sets the constraint angle, passed on in degrees, on a car that has the cinematic control
 * interface.
 */
#include "generated/Events/ENISConstraint.hpp"

#include "Interfaces/Simables/INISCar.hpp"
#include "Interfaces/Simables/ISimable.hpp"

void ENISConstraint::OnConstruct() {
    ISimable *car = FindSimable(fhSimable);
    if (INISCarControl *control = car ? car->QueryInterface<INISCarControl>() : nullptr)
        control->SetConstraintAngle(fDegrees);
}
