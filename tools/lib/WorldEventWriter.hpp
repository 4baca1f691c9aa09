#pragma once
// Writes a section's world-event trigger pack (0x80036000): the pack
// header, a tree of one root over leaves of up to 10 triggers each (a
// single leaf when there are 10 or fewer), and the trigger array, each
// sub-chunk's payload on a 16-byte boundary.

#include "World/EventManager.hpp"
#include "tools/lib/ChunkWriter.hpp"

#include <vector>

struct EventTriggerPackSource {
    int Section = 0;
    int Version = kEventTriggerPackVersion;
    std::vector<EventTrigger> Triggers;
    bool WithTree = true;
};

// A trigger sphere raising event_id; parameter and name as given.
EventTrigger MakeEventTrigger(uint32_t event_id, float x, float y, float z, float radius,
                              uint32_t parameter = 0, uint32_t name_hash = 0);

void WriteEventTriggerPack(ChunkWriter &w, const EventTriggerPackSource &src);
