/*
 * Queues events, passes them to handlers and keeps the trigger packs that raise them. The chunk
 * loader checks a pack, turns its parts into pointers and hangs it on its scenery section.
 * emTriggerEventsInSection finds the triggers around a position in that pack's tree and queues an
 * event for each hit. emProcessAllEvents then drains the queue through the handlers whose mask
 * matches. Events and handlers come from two slot pools, so emEventManagerInit must run before any
 * can be added.
 */
#include "World/EventManager.hpp"

#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Nokra/bTicker.hpp"
#include "World/VisibleSection.hpp"

#include <cstring>

emEventManagerStats EventManagerStats;
bTList32<emEvent> MasterEventQueue;
// The queue emAddEvent appends to; it points at a local list while emProcessAllEvents runs.
bTList32<emEvent> *CurrentEventQueue = &MasterEventQueue;
emEvent *CurrentlyHandlingEvent = nullptr;
bTList32<emEventHandler> EventHandlerList;
// A loaded pack is on exactly one of these two lists, and IsLoaded relies on that to recognise it.
bTList32<EventTriggerPack> EventTriggerPackList;
bTList32<EventTriggerPack> EmptyEventTriggerPackList;

namespace {

SlotPool *EventSlotPool = nullptr;
SlotPool *EventHandlerSlotPool = nullptr;
// One entry more than the hit limit, for the closing null. All calls share the array, so the next
// one overwrites an earlier result.
emEvent *TriggerEventArray[kMaxTriggeredEvents + 1];

int Count(const bList32 &list) {
    return list.CountElements();
}

void Refuse(const char *problem, int section) {
    bReleasePrintf("WorldEvents: trigger pack of section %d refused: %s\n", section, problem);
}

// The pack's parts checked against the bytes of their sub-chunks; null
// when the pack is another version or (with a message) damaged.
EventTriggerPack *ReadPack(bChunk *chunk, bool report) {
    vTreePackParts parts;
    if (const char *problem =
            vReadTreePackParts(chunk, BCHUNK_EVENT_TRIGGER_PACK_HEADER, sizeof(EventTriggerPack),
                               BCHUNK_EVENT_TRIGGER_PACK_TREE, BCHUNK_EVENT_TRIGGER_PACK_TRIGGERS, parts)) {
        if (report)
            Refuse(problem, -1);
        return nullptr;
    }
    auto *pack = reinterpret_cast<EventTriggerPack *>(parts.Header);
    if (pack->Version != kEventTriggerPackVersion)
        return nullptr; // another version: ignored
    vAABBTree *tree = parts.Tree;
    const int tree_bytes = parts.TreeBytes;
    auto *triggers = reinterpret_cast<EventTrigger *>(parts.Items);
    const int trigger_bytes = parts.ItemBytes;
    const int section = pack->ScenerySectionNumber;
    const char *problem = nullptr;
    // Comes from the chunk, so it is checked before use: a negative count is refused, as is a
    // positive one without an array. The size product is taken in long long so that a huge count
    // cannot overflow.
    const int count = pack->NumEventTriggers;
    if (parts.Overran)
        problem = "its parts overrun the chunk";
    else if (count < 0 || (count > 0 && !triggers) ||
             static_cast<long long>(count) * static_cast<long long>(sizeof(EventTrigger)) > trigger_bytes)
        problem = "its trigger count runs past its trigger array";
    else if (tree) {
        // Indexed by the result of vAABBTree::Check, so the order must match its codes; 0 gives
        // null, meaning no problem.
        static const char *const kTreeProblems[] = {
            nullptr,
            "its tree is cut short",
            "its tree's nodes run past the chunk",
            "a leaf of its tree holds more than 10 triggers",
            "a leaf of its tree names a trigger outside the trigger array",
            "a node of its tree has more than 10 children",
            "a node of its tree names a child outside the tree",
        };
        problem = kTreeProblems[vAABBTree::Check(tree, tree_bytes, count)];
    }
    if (problem) {
        if (report)
            Refuse(problem, section);
        return nullptr;
    }
    if (tree) {
        // Pointers are set only after every check has passed. The nodes are taken to start
        // directly behind the tree header.
        pack->EventTree.set(tree);
        tree->NodeArray.set(reinterpret_cast<vAABB *>(tree + 1));
        // LoaderEventManager sets the flag after a load, so a pack that is read again is not
        // swapped twice.
        if (!pack->EndianSwapped)
            tree->SwapEndian();
    } else {
        pack->EventTree.set(nullptr);
    }
    pack->EventTriggerArray.set(count > 0 ? triggers : nullptr);
    return pack;
}

bool IsLoaded(const EventTriggerPack *pack) {
    return EventTriggerPackList.IsInList(pack) || EmptyEventTriggerPackList.IsInList(pack);
}

} // namespace

void emEventManagerInit() {
    if (!EventSlotPool)
        EventSlotPool = bNewSlotPool(sizeof(emEvent), 60, "EventSlotPool", 0);
    if (!EventHandlerSlotPool)
        EventHandlerSlotPool = bNewSlotPool(sizeof(emEventHandler), 20, "EventHandlerSlotPool", 0);
}

// Adding a function again only raises its reference count; the mask of the first call stays in
// force. A zero mask is refused because it could match no event.
bool emAddHandler(emEventHandlerFunction function, uint32_t stream_mask) {
    if (!function || !stream_mask)
        return false;
    for (emEventHandler *h : EventHandlerList)
        if (h->HandlerFunction == function) {
            ++h->ReferenceCount;
            return true;
        }
    void *slot = EventHandlerSlotPool ? bOMalloc(EventHandlerSlotPool) : nullptr;
    if (!slot)
        return false;
    auto *h = static_cast<emEventHandler *>(slot);
    // The slot is raw memory and no constructor runs, so the fields are cleared by hand.
    std::memset(static_cast<void *>(h), 0, sizeof(*h));
    h->HandlerFunction = function;
    h->StreamMask = stream_mask;
    h->ReferenceCount = 1;
    EventHandlerList.AddTail(h);
    ++EventManagerStats.NumEventHandlers;
    if (EventManagerStats.NumEventHandlers > EventManagerStats.EventHandlersHighWaterMark)
        EventManagerStats.EventHandlersHighWaterMark = EventManagerStats.NumEventHandlers;
    return true;
}

void emRemoveHandler(emEventHandlerFunction function) {
    for (emEventHandler *h : EventHandlerList) {
        if (h->HandlerFunction != function)
            continue;
        // The handler goes only when it has been removed as often as it was added.
        if (--h->ReferenceCount <= 0) {
            EventHandlerList.Remove(h);
            bFree(EventHandlerSlotPool, h);
            --EventManagerStats.NumEventHandlers;
        }
        // Returning here keeps the loop from stepping on from a freed node.
        return;
    }
}

// Returns null when no slot is to be had. Otherwise the event is already queued with only its ID
// set, and the caller fills in the rest.
emEvent *emAddEvent(uint32_t event_id) {
    void *slot = EventSlotPool ? bOMalloc(EventSlotPool) : nullptr;
    if (!slot)
        return nullptr;
    auto *e = static_cast<emEvent *>(slot);
    std::memset(static_cast<void *>(e), 0, sizeof(*e));
    e->ID = event_id;
    CurrentEventQueue->AddTail(e);
    ++EventManagerStats.NumEvents;
    // Counts the master queue only: events added from within a handler wait on the temporary queue
    // and are not included.
    const int queued = Count(MasterEventQueue);
    if (queued > EventManagerStats.EventQueueHighWaterMark)
        EventManagerStats.EventQueueHighWaterMark = queued;
    return e;
}

void emProcessAllEvents() {
    bTList32<emEvent> temporary, locked;
    temporary.InitList();
    locked.InitList();
    // Events that handlers add go to the temporary list and wait for the next call. On the master
    // queue, a handler that adds an event each time would keep the loop below from ending.
    CurrentEventQueue = &temporary;
    const unsigned int start = bGetTicker();
    while (emEvent *e = MasterEventQueue.GetHead()) {
        CurrentlyHandlingEvent = e;
        for (emEventHandler *h : EventHandlerList) {
            // The ID is tested as a set of bits: mask 6 accepts ID 4 but not ID 1.
            if (!(h->StreamMask & e->ID))
                continue;
            const unsigned int t = bGetTicker();
            h->HandlerFunction(e);
            h->TotalTime += bGetTickerDifference(t, bGetTicker());
        }
        MasterEventQueue.Remove(e);
        CurrentlyHandlingEvent = nullptr;
        // An event still referenced must not be freed. It goes back on the queue and its handlers
        // run again at the next call.
        if (e->ReferenceCount > 0) {
            locked.AddTail(e);
        } else {
            bFree(EventSlotPool, e);
            --EventManagerStats.NumEvents;
        }
    }
    // Held events return first, ahead of those added during this call.
    while (emEvent *e = locked.RemoveHead())
        MasterEventQueue.AddTail(e);
    while (emEvent *e = temporary.RemoveHead())
        MasterEventQueue.AddTail(e);
    // Must be restored before returning, since the temporary list is a local.
    CurrentEventQueue = &MasterEventQueue;
    EventManagerStats.PreviousProcessTime = bGetTickerDifference(start, bGetTicker());
}

emEvent **emTriggerEventsInSection(const bVector3 *position, int section) {
    VisibleSectionUserInfo *info = TheVisibleSectionManager.GetUserInfo(section);
    auto *pack = info ? static_cast<EventTriggerPack *>(info->pEventTriggerPack) : nullptr;
    const vAABBTree *tree = pack ? pack->EventTree.get() : nullptr;
    EventTrigger *triggers = pack ? pack->EventTriggerArray.get() : nullptr;
    if (!tree || !triggers || !position)
        return nullptr;
    const vAABB *leaf = tree->QueryLeaf(position->x, position->y, position->z);
    if (!leaf)
        return nullptr;
    int hits = 0;
    // Leaf indices were checked against the trigger array when the pack loaded.
    const int count = -leaf->NumChildren;
    for (int i = 0; i < count && i < vAABB::kMaxChildren && hits < kMaxTriggeredEvents; ++i) {
        EventTrigger &t = triggers[leaf->ChildrenIndicies[i]];
        const float dx = position->x - t.PositionX, dy = position->y - t.PositionY,
                    dz = position->z - t.PositionZ;
        // Compares squares to avoid a root, and the rim is outside: with radius 5, an offset of 3,
        // 4, 0 gives 25 >= 25 and is skipped.
        if (dx * dx + dy * dy + dz * dz >= t.Radius * t.Radius)
            continue;
        emEvent *e = emAddEvent(t.EventID);
        // With no slot left the search stops, but the hits so far are still returned.
        if (!e)
            break;
        // Points into the pack's own memory, so the pointer is good only while the pack stays
        // loaded.
        e->pEventTrigger.set(&t);
        TriggerEventArray[hits++] = e;
    }
    TriggerEventArray[hits] = nullptr;
    return hits ? TriggerEventArray : nullptr;
}

int LoaderEventManager(bChunk *chunk) {
    if (!chunk || chunk->GetID() != BCHUNK_EVENT_TRIGGER_PACK)
        return 0;
    EventTriggerPack *pack = ReadPack(chunk, true);
    // Answers 1 for a refused or already loaded pack too: the chunk was of this loader's kind, and
    // 0 is for foreign chunks.
    if (!pack || IsLoaded(pack))
        return 1;
    if (VisibleSectionUserInfo *info = TheVisibleSectionManager.AllocateUserInfo(pack->ScenerySectionNumber))
        info->pEventTriggerPack = pack;
    pack->EndianSwapped = 1;
    // A pack without triggers or a tree goes on the other list, yet its section still points to
    // it.
    if (pack->NumEventTriggers > 0 && pack->EventTree && pack->EventTriggerArray) {
        EventTriggerPackList.AddTail(pack);
        bReleasePrintf("WorldEvents: section %d: %d trigger(s)\n", pack->ScenerySectionNumber,
                       pack->NumEventTriggers);
    } else {
        EmptyEventTriggerPackList.AddTail(pack);
    }
    return 1;
}

int UnloaderEventManager(bChunk *chunk) {
    if (!chunk || chunk->GetID() != BCHUNK_EVENT_TRIGGER_PACK)
        return 0;
    bChunkWalker walker(chunk->GetData(), chunk->GetSize());
    bChunk *sub = walker.Next();
    if (!sub || !bChunkIsAligned(sub, 4) || sub->GetID() != BCHUNK_EVENT_TRIGGER_PACK_HEADER ||
        sub->GetAlignedSize(16) < static_cast<int>(sizeof(EventTriggerPack)))
        return 1;
    auto *pack = reinterpret_cast<EventTriggerPack *>(sub->GetAlignedData(16));
    // The address is compared with the two lists, so a pack that loading refused is left alone.
    if (pack->Version != kEventTriggerPackVersion || !IsLoaded(pack))
        return 1;
    if (EventTriggerPackList.IsInList(pack))
        EventTriggerPackList.Remove(pack);
    else
        EmptyEventTriggerPackList.Remove(pack);
    if (VisibleSectionUserInfo *info = TheVisibleSectionManager.GetUserInfo(pack->ScenerySectionNumber)) {
        // Cleared before the section's record is given up, so that the record does not keep a
        // pointer to the unloaded pack.
        info->pEventTriggerPack = nullptr;
        TheVisibleSectionManager.UnallocateUserInfo(pack->ScenerySectionNumber);
    }
    return 1;
}

bChunkLoader bChunkLoaderEventManager(BCHUNK_EVENT_TRIGGER_PACK, LoaderEventManager, UnloaderEventManager);
