/*
 * Carries a racer's handle and the delay that goes with its start command.
 */
#pragma once

#include <cstdint>

#include "eventsys/Zodeze.hpp"
#include "Sim/SimHandles.hpp"

class MCommandRacerStart : public Zodeze::Message {
public:
    static constexpr EventSys::Hash32 kKind = EventSys::Hash32("MCommandRacerStart");
    HSIMABLE fRacer;
    float fDelay;

    MCommandRacerStart(HSIMABLE racer, float delay)
        : Message(kKind, sizeof(MCommandRacerStart)), fRacer(racer), fDelay(delay) {}
};
// The 16-byte base, a 4-byte handle and a 4-byte float.
static_assert(sizeof(MCommandRacerStart) == 24);
