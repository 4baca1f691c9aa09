/*
 * Names a driving surface for its effects by attribute key alone; the surface's data is not
 * carried along.
 */
#pragma once

#include <cstdint>

#include "eventsys/Zodeze.hpp"

class MNotifySurfaceFX : public Zodeze::Message {
public:
    static constexpr EventSys::Hash32 kKind = EventSys::Hash32("MNotifySurfaceFX");
    uint32_t fKey; // attribute collection key of a driving surface

    explicit MNotifySurfaceFX(uint32_t key) : Message(kKind, sizeof(MNotifySurfaceFX)), fKey(key) {}
};
static_assert(sizeof(MNotifySurfaceFX) == 20);
