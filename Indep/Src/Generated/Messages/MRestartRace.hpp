/*
 * Signals a race restart without any data; ERestartRace queues it on construction.
 */
#pragma once

#include <cstdint>

#include "eventsys/Zodeze.hpp"

class MRestartRace : public Zodeze::Message {
public:
    static constexpr EventSys::Hash32 kKind = EventSys::Hash32("MRestartRace");

    MRestartRace() : Message(kKind, sizeof(MRestartRace)) {}
};
static_assert(sizeof(MRestartRace) == 16);
