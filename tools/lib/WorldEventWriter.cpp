/*
 * Writes a pack of trigger spheres as nested sub-chunks: header, optional tree, then the trigger
 * array. The structs go out as raw memory, which is why they are cleared before their fields are
 * set.
 */
#include "tools/lib/WorldEventWriter.hpp"

#include "tools/lib/AABBTreeWriter.hpp"

#include <cstring>

EventTrigger MakeEventTrigger(uint32_t event_id, float x, float y, float z, float radius, uint32_t parameter,
                              uint32_t name_hash) {
    EventTrigger t;
    std::memset(&t, 0, sizeof(t));
    t.NameHash = name_hash;
    t.EventID = event_id;
    t.Parameter = parameter;
    // -1 sets all the bits of the mask.
    t.TrackDirectionMask = -1;
    t.PositionX = x, t.PositionY = y, t.PositionZ = z;
    t.Radius = radius;
    return t;
}

void WriteEventTriggerPack(ChunkWriter &w, const EventTriggerPackSource &src) {
    w.BeginChunk(BCHUNK_EVENT_TRIGGER_PACK);
    EventTriggerPack pack;
    std::memset(static_cast<void *>(&pack), 0, sizeof(pack));
    pack.Version = src.Version;
    pack.ScenerySectionNumber = src.Section;
    pack.NumEventTriggers = static_cast<int32_t>(src.Triggers.size());
    w.AddAlignedChunk(BCHUNK_EVENT_TRIGGER_PACK_HEADER, &pack, sizeof(pack), 16);
    // An empty pack gets neither tree nor array, just its header with a count of 0.
    if (src.WithTree && !src.Triggers.empty()) {
        std::vector<TreeItemBox> boxes;
        // Boxes are in trigger order. A sphere at x = 10 with radius 3 spans 7 to 13.
        for (const EventTrigger &t : src.Triggers)
            boxes.push_back({{t.PositionX - t.Radius, t.PositionY - t.Radius, t.PositionZ - t.Radius},
                             {t.PositionX + t.Radius, t.PositionY + t.Radius, t.PositionZ + t.Radius}});
        const std::vector<uint8_t> bytes = WriteLeafTree(boxes);
        w.AddAlignedChunk(BCHUNK_EVENT_TRIGGER_PACK_TREE, bytes.data(), bytes.size(), 16);
    }
    if (!src.Triggers.empty())
        w.AddAlignedChunk(BCHUNK_EVENT_TRIGGER_PACK_TRIGGERS, src.Triggers.data(),
                          src.Triggers.size() * sizeof(EventTrigger), 16);
    w.EndChunk();
}
