/*
 * Reports a blown engine; the racer's handle is the only field it adds to the base.
 */
#pragma once

#include <cstdint>

#include "eventsys/Zodeze.hpp"
#include "Sim/SimHandles.hpp"

class MNotifyEngineBlown : public Zodeze::Message {
public:
    static constexpr EventSys::Hash32 kKind = EventSys::Hash32("MNotifyEngineBlown");
    HSIMABLE fRacer;

    explicit MNotifyEngineBlown(HSIMABLE racer) : Message(kKind, sizeof(MNotifyEngineBlown)), fRacer(racer) {}
};
static_assert(sizeof(MNotifyEngineBlown) == 20);
