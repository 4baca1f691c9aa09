/*
 * Switches nitro on or off through the car's cinematic engine interface; cars without it are
 * ignored.
 */
#include "generated/Events/ENISNitro.hpp"

#include "Interfaces/Simables/INISCar.hpp"
#include "Interfaces/Simables/ISimable.hpp"

void ENISNitro::OnConstruct() {
    ISimable *car = FindSimable(fhSimable);
    if (INISCarEngine *engine = car ? car->QueryInterface<INISCarEngine>() : nullptr)
        engine->SetNitro(fOn != 0);
}
