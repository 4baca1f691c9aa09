/*
 * Asks for the HUD to be shown; unlike MHideHUD it carries no settings.
 */
#pragma once

#include <cstdint>

#include "eventsys/Zodeze.hpp"

class MShowHUD : public Zodeze::Message {
public:
    static constexpr EventSys::Hash32 kKind = EventSys::Hash32("MShowHUD");

    MShowHUD() : Message(kKind, sizeof(MShowHUD)) {}
};
static_assert(sizeof(MShowHUD) == 16);
