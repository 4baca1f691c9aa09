/*
 * Announces the end of a driver NIS, which it names by a 32-bit value, not a string.
 */
#pragma once

#include <cstdint>

#include "eventsys/Zodeze.hpp"

class MDriverNISComplete : public Zodeze::Message {
public:
    static constexpr EventSys::Hash32 kKind = EventSys::Hash32("MDriverNISComplete");
    uint32_t fNISName;

    explicit MDriverNISComplete(uint32_t nisName)
        : Message(kKind, sizeof(MDriverNISComplete)), fNISName(nisName) {}
};
static_assert(sizeof(MDriverNISComplete) == 20);
