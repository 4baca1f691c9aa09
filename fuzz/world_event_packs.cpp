// Arbitrary bytes as world-event trigger packs through their loader, then
// asked which triggers surround points of every loaded pack's tree; nothing
// may be read outside the input, and after unloading no pack may remain.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "World/EventManager.hpp"
#include "fuzz/support/FuzzCheck.hpp"
#include "fuzz/support/KeptInputs.hpp"
#include "tools/lib/WorldEventWriter.hpp"

namespace {

#define Check(ok) TwFuzzCheckAt((ok), "world_event_packs", __LINE__)

void Drive(const char *block, int size) {
    const char *end = block + size;
    for (EventTriggerPack *pack : EventTriggerPackList) {
        // The record must fit whole before its trigger count and offsets are used.
        Check(reinterpret_cast<const char *>(pack + 1) <= end);
        const EventTrigger *triggers = pack->EventTriggerArray.get();
        Check(reinterpret_cast<const char *>(triggers + pack->NumEventTriggers) <= end);
        const vAABBTree *tree = pack->EventTree.get();
        Check(tree && reinterpret_cast<const char *>(tree->NodeArray.get() + tree->TotalNodes) <= end);
        // At most 64 nodes per pack are asked about, which bounds the time a large tree can take.
        for (int i = 0; i < tree->TotalNodes && i < 64; ++i) {
            const vAABB &n = tree->NodeArray.get()[i];
            // The points come from the tree itself, so the queries land where triggers may be.
            const bVector3 p(n.PositionX, n.PositionY, n.PositionZ);
            if (emEvent **hits = emTriggerEventsInSection(&p, pack->ScenerySectionNumber))
                for (int k = 0; hits[k] && k < kMaxTriggeredEvents; ++k) {
                    const char *t = reinterpret_cast<const char *>(hits[k]->pEventTrigger.get());
                    // An event must lead back to a trigger that lies wholly inside the input
                    // block.
                    Check(t >= block && t + sizeof(EventTrigger) <= end);
                }
        }
    }
    // Runs while the packs are still loaded, as the events returned above point at triggers inside
    // the block.
    emProcessAllEvents();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 18))
        return 0;
    bSetUserPutStringFunction(TwFuzzQuiet);
    // Set up again for each input that passes the size test, before a loader can list a pack.
    emEventManagerInit();
    const int n = static_cast<int>(size);
    void *block = bMalloc(n > 0 ? n : 1, bMemoryAlignmentFlags(64));
    if (size)
        std::memcpy(block, data, size);
    std::vector<bChunk *> loaded;
    bChunkWalker walker(block, n);
    while (bChunk *c = walker.Next())
        if (bChunkIsAligned(c, 16) && c->GetID() == BCHUNK_EVENT_TRIGGER_PACK && LoaderEventManager(c))
            loaded.push_back(c);
    Drive(static_cast<const char *>(block), n);
    // The reverse of load order, and before the block is freed, because the listed packs lie
    // inside it.
    for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
        UnloaderEventManager(*it);
    Check(EventTriggerPackList.IsEmpty() && EmptyEventTriggerPackList.IsEmpty());
    bFree(block);
    return 0;
}

extern "C" void TwFuzzSeeds(void (*add)(const uint8_t *data, size_t size)) {
    ChunkWriter w;
    EventTriggerPackSource pack;
    pack.Section = 105;
    // Fourteen triggers, placed at steps of 3 from 0 to 39, with collision and sound events by
    // turns.
    for (int i = 0; i < 14; ++i)
        pack.Triggers.push_back(MakeEventTrigger(i % 2 ? TRIGGER_EVENT_SOUND : TRIGGER_EVENT_COLLISION,
                                                 static_cast<float>(i * 3), 0, 0, 4.0f));
    WriteEventTriggerPack(w, pack);
    // The entry point takes only chunks on a 16-byte boundary, so the second pack has to start on
    // one too.
    w.AlignChunk(16);
    EventTriggerPackSource empty;
    empty.Section = 106;
    // A pack without triggers, to seed the case of a zero count.
    WriteEventTriggerPack(w, empty);
    add(w.Bytes().data(), w.Bytes().size());
    TwAddKeptInputs("world_event_packs", add);
}
