#include "generated/Events/ENISSteering.hpp"

#include "Interfaces/Simables/INISCar.hpp"
#include "Interfaces/Simables/ISimable.hpp"

void ENISSteering::OnConstruct() {
    ISimable *car = FindSimable(fhSimable);
    // Degrees to turns, with the factor the data was tuned against.
    if (INISCarControl *control = car ? car->QueryInterface<INISCarControl>() : nullptr)
        control->SetSteering(fDegrees * 0.00277778f, fBlendWeight);
}
