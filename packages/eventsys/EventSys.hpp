#pragma once
// The event runtime: two queues of deferred actions. An event is a record
// whose destructor is its action; records are placed by pointer bump in a
// linear buffer per queue and the buffer rewinds whenever it drains.

#include <cstddef>
#include <cstdint>
#include <new>

#include "eventsys/EventHash.hpp"

class IComms;

namespace EventSys {

struct StaticData;
struct DynamicData;

class IAllocator {
public:
    virtual void *Alloc(size_t size, const char *name) = 0;
    virtual void Free(void *pointer, size_t size, const char *name) = 0;
    virtual ~IAllocator() {}
};

struct InitParameters {
    IAllocator *allocator = nullptr;
    IComms *comms = nullptr;
    int32_t event_pool_sizes[2] = {0, 0};
    int sequencer_limit = 0;
    bool allow_messages = false;
    bool disable_dictionary = true;
};

class Event {
public:
    // The record's footprint in its queue: rounded own size plus embedded copies.
    uint32_t fEventSize = 0;

    virtual ~Event() {}
    // Address of the record that follows this one.
    virtual const void *Print() const = 0;
    virtual const char *GetEventName() const = 0;
    // Writes the record's fields as "name=value ...", for the event print.
    virtual void Describe(char *out, size_t size) const {
        if (size)
            out[0] = '\0';
    }

    // Reserves a record in a queue; null only for size 0. Stops the program
    // (naming the queue) rather than overrun the buffer.
    static void *Allocate(size_t size, int queue);
    // Copies bytes behind this record (which must be the last one placed in
    // the queue) and returns the copy; null for no source or size 0.
    void *EmbedField(int queue, const void *source, size_t size);

    // Records are never freed one by one.
    static void operator delete(void *) {}
    static void *operator new(size_t, void *where) { return where; }
};

constexpr size_t RoundEventSize(size_t size) {
    return (size + 15) & ~static_cast<size_t>(15);
}

void Init(const InitParameters *params);
// Non-zero prints each event a queue runs, with its name and fields.
extern int PrintEvents;
bool Pop(int queue);
int Flush(int queue);
void ClearQueues(int queue);
void SetQueueDependancy(int queue, int dependant);
Event *FireEvent(const StaticData *s, const DynamicData *d, bool print);

namespace Data {
struct EventList;
}

namespace Internal {

struct Queue {
    uint8_t *mMemoryBuffer;
    uint8_t *mCreationPoint;
    uint8_t *mDeletionPoint;
    size_t mEventBufferSize;
    Event *mCurrentEvent;
    int mDependant;
    int mEventCount;
    int mID;
};

constexpr int NUM_QUEUES = 2;

extern IAllocator *Allocator;
extern Queue *Queues[NUM_QUEUES];
extern bool Inited;
extern bool SequencersInited;
extern bool MessagesInited;

// Null when the index names no queue (or the runtime is not started).
Queue *GetQueue(int queue);
int FireEventList(const Data::EventList *list, const DynamicData *d, bool print);
// The most bytes that firing the list places in queue 0 (records built from
// data go there), embedded copies included; what its actions post later is
// not counted.
size_t EventListBytes(const Data::EventList *list);
// Bytes still free at the end of a queue (0 for no queue).
size_t FreeBytes(int queue);
// How often a queue has emptied since start-up: records placed between two
// equal counts were all pending at once.
uint32_t DrainCount(int queue);

} // namespace Internal
} // namespace EventSys
