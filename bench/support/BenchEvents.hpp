#pragma once

// The event system as the benchmarks start it: queues on the C library's
// heap, queue 1 drained after queue 0.

#include "eventsys/EventSys.hpp"

#include <cstddef>
#include <cstdlib>

namespace BenchSupport {

class MallocAllocator : public EventSys::IAllocator {
public:
    void *Alloc(size_t size, const char *) override { return size ? std::malloc(size) : nullptr; }
    void Free(void *p, size_t, const char *) override { std::free(p); }
};

inline void StartEvents(unsigned int queue0_bytes, unsigned int queue1_bytes) {
    static MallocAllocator allocator;
    EventSys::InitParameters p;
    p.allocator = &allocator;
    p.event_pool_sizes[0] = queue0_bytes;
    p.event_pool_sizes[1] = queue1_bytes;
    EventSys::Init(&p);
    EventSys::SetQueueDependancy(1, 0);
}

} // namespace BenchSupport
