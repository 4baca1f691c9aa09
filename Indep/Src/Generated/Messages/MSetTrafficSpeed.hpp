/*
 * Carries a default and a highway traffic speed and a fix-speed value; the target world ID goes to
 * the base class, not into a field of its own.
 */
#pragma once

#include <cstdint>

#include "eventsys/Zodeze.hpp"

class MSetTrafficSpeed : public Zodeze::Message {
public:
    static constexpr EventSys::Hash32 kKind = EventSys::Hash32("MSetTrafficSpeed");
    float fSpeedDefault;
    float fSpeedHighway;
    unsigned int fFixSpeed;

    MSetTrafficSpeed(uint32_t targetWorldID, float speedDefault, float speedHighway, unsigned int fixSpeed)
        : Message(kKind, sizeof(MSetTrafficSpeed), targetWorldID), fSpeedDefault(speedDefault),
          fSpeedHighway(speedHighway), fFixSpeed(fixSpeed) {}
};
static_assert(sizeof(MSetTrafficSpeed) == 28);
