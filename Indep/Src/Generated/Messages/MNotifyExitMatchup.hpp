/*
 * Signals the exit from a matchup; its kind is the whole content, so the size stays that of the
 * base.
 */
#pragma once

#include <cstdint>

#include "eventsys/Zodeze.hpp"

class MNotifyExitMatchup : public Zodeze::Message {
public:
    static constexpr EventSys::Hash32 kKind = EventSys::Hash32("MNotifyExitMatchup");

    MNotifyExitMatchup() : Message(kKind, sizeof(MNotifyExitMatchup)) {}
};
static_assert(sizeof(MNotifyExitMatchup) == 16);
