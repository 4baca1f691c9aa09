/*
 * Carries the handle of the simable for an ICE car attachment, 4 bytes after the base.
 */
#pragma once

#include <cstdint>

#include "eventsys/Zodeze.hpp"
#include "Sim/SimHandles.hpp"

class MICECarAttach : public Zodeze::Message {
public:
    static constexpr EventSys::Hash32 kKind = EventSys::Hash32("MICECarAttach");
    HSIMABLE fHandle;

    explicit MICECarAttach(HSIMABLE handle) : Message(kKind, sizeof(MICECarAttach)), fHandle(handle) {}
};
static_assert(sizeof(MICECarAttach) == 20);
