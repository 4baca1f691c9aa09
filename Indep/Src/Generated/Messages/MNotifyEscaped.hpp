/*
 * Reports an escape together with an integer reason, which is stored unchecked as given.
 */
#pragma once

#include <cstdint>

#include "eventsys/Zodeze.hpp"

class MNotifyEscaped : public Zodeze::Message {
public:
    static constexpr EventSys::Hash32 kKind = EventSys::Hash32("MNotifyEscaped");
    int fReason;

    explicit MNotifyEscaped(int reason) : Message(kKind, sizeof(MNotifyEscaped)), fReason(reason) {}
};
static_assert(sizeof(MNotifyEscaped) == 20);
