#pragma once
// Starts the event runtime once per test program, as the game does, over an
// allocator that records the labels it is asked for.

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "eventsys/EventSys.hpp"

namespace EventTest {

class RecordingAllocator : public EventSys::IAllocator {
public:
    std::set<std::string> mLabels;
    long mLive = 0;

    void *Alloc(size_t size, const char *name) override {
        if (size == 0)
            return nullptr;
        mLabels.insert(name ? name : "");
        ++mLive;
        return std::malloc(size);
    }
    void Free(void *pointer, size_t, const char *) override {
        if (pointer) {
            --mLive;
            std::free(pointer);
        }
    }
};

inline RecordingAllocator &Allocator() {
    static RecordingAllocator a;
    return a;
}

constexpr int kQueueBytes = 16384;

// Starts the runtime on first use and empties both queues.
inline void Start() {
    static bool started = [] {
        EventSys::InitParameters p;
        p.allocator = &Allocator();
        p.event_pool_sizes[0] = kQueueBytes;
        p.event_pool_sizes[1] = kQueueBytes;
        p.sequencer_limit = 416;
        p.allow_messages = true;
        p.disable_dictionary = true;
        EventSys::Init(&p);
        EventSys::SetQueueDependancy(1, 0);
        return true;
    }();
    (void)started;
    EventSys::ClearQueues(-1);
}

inline EventSys::Internal::Queue &Q(int i) {
    return *EventSys::Internal::Queues[i];
}

inline size_t Used(int i) {
    return static_cast<size_t>(Q(i).mCreationPoint - Q(i).mDeletionPoint);
}

// Name of the record that Pop(queue) would process next.
inline std::string PeekNext(int queue) {
    for (int q = queue; q >= 0; q = Q(q).mDependant) {
        EventSys::Internal::Queue &x = Q(q);
        if (x.mDependant >= 0) {
            EventSys::Internal::Queue &dep = Q(x.mDependant);
            if (dep.mDeletionPoint < dep.mCreationPoint)
                continue;
        }
        if (x.mDeletionPoint < x.mCreationPoint)
            return reinterpret_cast<EventSys::Event *>(x.mDeletionPoint)->GetEventName();
        return "";
    }
    return "";
}

// Pops queue `queue` to the end, recording the name of each record processed.
inline std::vector<std::string> FlushRecorded(int queue) {
    std::vector<std::string> names;
    for (;;) {
        std::string next = PeekNext(queue);
        if (!EventSys::Pop(queue))
            break;
        names.push_back(next);
    }
    return names;
}

// The records waiting in a queue, oldest first, left unprocessed (none
// when the queue has wrapped).
inline std::vector<const EventSys::Event *> Queued(int queue = 0) {
    std::vector<const EventSys::Event *> out;
    EventSys::Internal::Queue &q = Q(queue);
    for (uint8_t *p = q.mDeletionPoint; p < q.mCreationPoint;) {
        const auto *e = reinterpret_cast<const EventSys::Event *>(p);
        if (e->fEventSize == 0)
            break;
        out.push_back(e);
        p += e->fEventSize;
    }
    return out;
}

// The waiting records of one event class.
template <class E> std::vector<const E *> QueuedOf(int queue = 0) {
    std::vector<const E *> out;
    for (const EventSys::Event *e : Queued(queue))
        if (std::strcmp(e->GetEventName(), E::EventDefinition.Name) == 0)
            out.push_back(static_cast<const E *>(e));
    return out;
}

} // namespace EventTest
