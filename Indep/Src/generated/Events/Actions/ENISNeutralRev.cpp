/*
 * Starts or stops neutral revving on a car's engine; stopping passes zero throttle and speed,
 * whatever values the event carries.
 */
#include "generated/Events/ENISNeutralRev.hpp"

#include "Interfaces/Simables/INISCar.hpp"
#include "Interfaces/Simables/ISimable.hpp"

void ENISNeutralRev::OnConstruct() {
    ISimable *car = FindSimable(fhSimable);
    INISCarEngine *engine = car ? car->QueryInterface<INISCarEngine>() : nullptr;
    if (!engine)
        return;
    if (fOn != 0)
        engine->SetNeutralRev(true, fThrottle, fSpeed);
    else
        engine->SetNeutralRev(false, 0.0f, 0.0f);
}
