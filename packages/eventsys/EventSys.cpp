#include "eventsys/EventSys.hpp"

#include <cstdio>
#include <cstring>

#include "Nokra/bChunk.hpp"
#include "Nokra/bDebug.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bPtr32.hpp"
#include "eventsys/EventAllocator.hpp"
#include "eventsys/EventData.hpp"
#include "eventsys/EventFatal.hpp"
#include "eventsys/EventRegistry.hpp"
#include "eventsys/EventSequenceLoader.hpp"
#include "eventsys/EventSequencer.hpp"
#include "eventsys/Zodeze.hpp"

namespace EventSys {
namespace Internal {

IAllocator *Allocator = nullptr;
Queue *Queues[NUM_QUEUES] = {nullptr, nullptr};
bool Inited = false;
bool SequencersInited = false;
bool MessagesInited = false;

Queue *GetQueue(int queue) {
    if (queue < 0 || queue >= NUM_QUEUES)
        return nullptr;
    return Queues[queue];
}

static uint8_t *BufferStart(const Queue *q) {
    uintptr_t p = reinterpret_cast<uintptr_t>(q->mMemoryBuffer);
    return q->mMemoryBuffer + (((p + 15) & ~static_cast<uintptr_t>(15)) - p);
}

static uint32_t gDrains[NUM_QUEUES];

static void Rewind(Queue *q) {
    if (q->mID >= 0 && q->mID < NUM_QUEUES)
        ++gDrains[q->mID];
    q->mEventCount = 0;
    q->mCreationPoint = BufferStart(q);
    q->mDeletionPoint = q->mCreationPoint;
}

// Reserves rounded bytes at the creation point. Callers construct into the
// result without testing it, so a full queue stops the program.
static uint8_t *Reserve(Queue *q, size_t rounded) {
    uint8_t *end = q->mMemoryBuffer + q->mEventBufferSize;
    // A size of 0 here can only be one that wrapped when rounded.
    if (rounded == 0 || q->mCreationPoint >= end || rounded >= static_cast<size_t>(end - q->mCreationPoint)) {
        char text[96];
        std::snprintf(text, sizeof(text), "EventSys::Internal::Queue %d is full (%u bytes)", q->mID,
                      static_cast<unsigned>(q->mEventBufferSize));
        EventSysFatal(text);
    }
    uint8_t *at = q->mCreationPoint;
    q->mCreationPoint += rounded;
    return at;
}

static Queue *CheckedQueue(int queue) {
    Queue *q = GetQueue(queue);
    if (!q) {
        char text[64];
        std::snprintf(text, sizeof(text), "EventSys: no event queue %d", queue);
        EventSysFatal(text);
    }
    return q;
}

int FireEventList(const Data::EventList *list, const DynamicData *d, bool print) {
    if (!list || list->fNumEvents == 0)
        return 1;
    const Data::EventData *entries = reinterpret_cast<const Data::EventData *>(list + 1);
    for (uint32_t i = 0; i < list->fNumEvents; ++i) {
        const Data::EventData &e = entries[i];
        const StaticData *s =
            reinterpret_cast<const StaticData *>(reinterpret_cast<const uint8_t *>(&e) + e.fDataOffset);
        // An entry shorter than its event's authored data would be read past its end.
        const EventDef *def = Registry::LookupEvent(Hash32(e.fEventID));
        if (def && def->Construct && e.fEventSize < def->StaticDataSize) {
            bAssert(e.fEventSize >= def->StaticDataSize);
            continue;
        }
        FireEvent(s, d, print);
    }
    return 0;
}

// An entry's record and the text copies its constructor embeds behind it.
static size_t EventBytes(const Data::EventData &e) {
    const StaticData *s =
        reinterpret_cast<const StaticData *>(reinterpret_cast<const uint8_t *>(&e) + e.fDataOffset);
    const EventDef *def = Registry::LookupEvent(Hash32(e.fEventID));
    if (!def || !def->Construct || e.fEventSize < def->StaticDataSize)
        return 0;
    size_t bytes = RoundEventSize(Registry::LookupRecordSize(Hash32(e.fEventID)));
    const uint8_t *field = reinterpret_cast<const uint8_t *>(s) + 4;
    for (uint32_t i = 0; i < def->StaticFieldsCount; ++i) {
        const FieldDef &f = def->StaticFields[i];
        if (f.IsEmbedded() && f.Size == 4) {
            bPtr32<const char> text;
            std::memcpy(&text.Offset, field, 4);
            if (const char *t = text.get())
                bytes += RoundEventSize(std::strlen(t) + 1);
        }
        field += f.Size;
    }
    return bytes;
}

size_t EventListBytes(const Data::EventList *list) {
    if (!list)
        return 0;
    const Data::EventData *entries = reinterpret_cast<const Data::EventData *>(list + 1);
    size_t bytes = 0;
    for (uint32_t i = 0; i < list->fNumEvents; ++i)
        bytes += EventBytes(entries[i]);
    return bytes;
}

size_t FreeBytes(int queue) {
    Queue *q = GetQueue(queue);
    if (!q || !q->mMemoryBuffer)
        return 0;
    uint8_t *end = q->mMemoryBuffer + q->mEventBufferSize;
    return q->mCreationPoint < end ? static_cast<size_t>(end - q->mCreationPoint) : 0;
}

uint32_t DrainCount(int queue) {
    return queue >= 0 && queue < NUM_QUEUES ? gDrains[queue] : 0;
}

} // namespace Internal

using namespace Internal;

void *Event::Allocate(size_t size, int queue) {
    if (size == 0)
        return nullptr;
    Queue *q = CheckedQueue(queue);
    uint8_t *at = Reserve(q, RoundEventSize(size));
    ++q->mEventCount;
    return at;
}

void *Event::EmbedField(int queue, const void *source, size_t size) {
    if (!source || size == 0)
        return nullptr;
    Queue *q = CheckedQueue(queue);
    uint8_t *self = reinterpret_cast<uint8_t *>(this);
    if (self + fEventSize != q->mCreationPoint) {
        // A record built as a local object has no queue space behind it: it
        // uses the caller's bytes, which outlive it. A queued record that is
        // no longer the last one cannot take a copy: its field stays empty.
        uintptr_t at = reinterpret_cast<uintptr_t>(self),
                  base = reinterpret_cast<uintptr_t>(q->mMemoryBuffer);
        bool queued = at >= base && at < base + q->mEventBufferSize;
        if (!bAssert(!queued))
            return nullptr;
        return const_cast<void *>(source);
    }
    size_t rounded = RoundEventSize(size);
    uint8_t *at = Reserve(q, rounded);
    std::memcpy(at, source, size);
    fEventSize += static_cast<uint32_t>(rounded);
    return at;
}

void Init(const InitParameters *params) {
    // Started once; a second start would strand the records of the first.
    if (Inited || !bAssert(params && params->allocator))
        return;
    Allocator = params->allocator;
    for (int i = 0; i < NUM_QUEUES; ++i) {
        Queue *q = static_cast<Queue *>(RuntimeAlloc(sizeof(Queue), "EventSys::Internal::Queue"));
        size_t size = params->event_pool_sizes[i] > 0 ? static_cast<size_t>(params->event_pool_sizes[i]) : 0;
        // A queue without a buffer refuses every record with its full-queue stop.
        q->mMemoryBuffer = static_cast<uint8_t *>(RuntimeAlloc(size, "EventSys::Internal::Queue"));
        q->mEventBufferSize = q->mMemoryBuffer ? size : 0;
        q->mDependant = -1;
        q->mEventCount = 0;
        q->mCurrentEvent = nullptr;
        q->mID = i;
        Rewind(q);
        Queues[i] = q;
    }
    Inited = true;
    ClearQueues(-1);
    Data::Init();
    if (params->sequencer_limit > 0) {
        EventSequencer::Init(params->sequencer_limit, !params->disable_dictionary);
        SequencersInited = true;
        // Bundles carry sequencer images; their chunks reach the sequencer
        // through the chunk-loader registry from here on.
        static bChunkLoader sequenceLoader(BCHUNK_EVENT_SEQUENCE, LoaderEventSequence, UnloaderEventSequence);
        static bChunkLoader sequenceListLoader(BCHUNK_EVENT_SEQUENCE_LIST, LoaderEventSequence,
                                               UnloaderEventSequence);
    }
    if (params->allow_messages) {
        Zodeze::Init();
        MessagesInited = true;
    }
}

int PrintEvents = 0;

bool Pop(int queue) {
    Queue *q = GetQueue(queue);
    if (!q)
        return false;
    if (q->mDependant >= 0 && Pop(q->mDependant))
        return true;
    // An action that pops its own queue would run itself again.
    if (q->mCurrentEvent)
        return false;
    if (!(q->mDeletionPoint < q->mCreationPoint))
        return false;
    Event *e = reinterpret_cast<Event *>(q->mDeletionPoint);
    q->mCurrentEvent = e;
    uint32_t size = e->fEventSize;
    if (PrintEvents) {
        // Room for the longest records (vectors, a collision) at full length.
        char fields[1024];
        e->Describe(fields, sizeof(fields));
        bPrintf("Event: %s %s\n", e->GetEventName(), fields);
    }
    e->~Event();
    q->mDeletionPoint += size;
    --q->mEventCount;
    q->mCurrentEvent = nullptr;
    if (q->mDeletionPoint == q->mCreationPoint)
        Rewind(q);
    return true;
}

int Flush(int queue) {
    int n = 0;
    while (Pop(queue))
        ++n;
    return n;
}

void ClearQueues(int queue) {
    for (int i = 0; i < NUM_QUEUES; ++i) {
        if ((queue < 0 || queue == i) && Queues[i])
            Rewind(Queues[i]);
    }
}

void SetQueueDependancy(int queue, int dependant) {
    Queue *q = GetQueue(queue);
    if (!bAssert(q != nullptr))
        return;
    // A queue that (through others) depends on itself would never finish a pop.
    for (int d = dependant, steps = 0; d >= 0; ++steps) {
        Queue *dq = GetQueue(d);
        if (!bAssert(dq != nullptr && d != queue && steps < NUM_QUEUES))
            return;
        d = dq->mDependant;
    }
    q->mDependant = dependant < 0 ? -1 : dependant;
}

Event *FireEvent(const StaticData *s, const DynamicData *d, bool print) {
    if (!s)
        return nullptr;
    const EventDef *def = Registry::LookupEvent(s->fEventID);
    if (!def || !def->Construct)
        return nullptr;
    Event *e = def->Construct(s, d);
    if (e && print)
        e->Print();
    return e;
}

} // namespace EventSys
