#include "tools/lib/WorldEventWriter.hpp"

#include "tools/lib/AABBTreeWriter.hpp"

#include <cstring>

namespace {

void Sub(ChunkWriter &w, uint32_t id, const void *data, size_t size) {
    w.BeginChunk(id);
    w.AlignData(16);
    w.Write(data, size);
    w.EndChunk();
}

} // namespace

EventTrigger MakeEventTrigger(uint32_t event_id, float x, float y, float z, float radius, uint32_t parameter,
                              uint32_t name_hash) {
    EventTrigger t;
    std::memset(&t, 0, sizeof(t));
    t.NameHash = name_hash;
    t.EventID = event_id;
    t.Parameter = parameter;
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
    Sub(w, BCHUNK_EVENT_TRIGGER_PACK_HEADER, &pack, sizeof(pack));
    if (src.WithTree && !src.Triggers.empty()) {
        std::vector<TreeItemBox> boxes;
        for (const EventTrigger &t : src.Triggers)
            boxes.push_back({{t.PositionX - t.Radius, t.PositionY - t.Radius, t.PositionZ - t.Radius},
                             {t.PositionX + t.Radius, t.PositionY + t.Radius, t.PositionZ + t.Radius}});
        const std::vector<uint8_t> bytes = WriteLeafTree(boxes);
        Sub(w, BCHUNK_EVENT_TRIGGER_PACK_TREE, bytes.data(), bytes.size());
    }
    if (!src.Triggers.empty())
        Sub(w, BCHUNK_EVENT_TRIGGER_PACK_TRIGGERS, src.Triggers.data(),
            src.Triggers.size() * sizeof(EventTrigger));
    w.EndChunk();
}
