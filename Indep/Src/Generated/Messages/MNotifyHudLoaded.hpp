/*
 * Signals that the HUD has loaded; it adds no fields, so receivers learn only the kind.
 */
#pragma once

#include <cstdint>

#include "eventsys/Zodeze.hpp"

class MNotifyHudLoaded : public Zodeze::Message {
public:
    static constexpr EventSys::Hash32 kKind = EventSys::Hash32("MNotifyHudLoaded");

    MNotifyHudLoaded() : Message(kKind, sizeof(MNotifyHudLoaded)) {}
};
static_assert(sizeof(MNotifyHudLoaded) == 16);
