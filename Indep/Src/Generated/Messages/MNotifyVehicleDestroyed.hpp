/*
 * Reports a destroyed vehicle by handle; it has the same layout as MNotifyEngineBlown, so only the
 * kind tells them apart.
 */
#pragma once

#include <cstdint>

#include "eventsys/Zodeze.hpp"
#include "Sim/SimHandles.hpp"

class MNotifyVehicleDestroyed : public Zodeze::Message {
public:
    static constexpr EventSys::Hash32 kKind = EventSys::Hash32("MNotifyVehicleDestroyed");
    HSIMABLE fRacer;

    explicit MNotifyVehicleDestroyed(HSIMABLE racer)
        : Message(kKind, sizeof(MNotifyVehicleDestroyed)), fRacer(racer) {}
};
static_assert(sizeof(MNotifyVehicleDestroyed) == 20);
