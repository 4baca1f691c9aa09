#pragma once
// Standard-container allocator over the allocator handed to EventSys::Init,
// so that the runtime's tables come from the same place as its queues.

#include <cstddef>
#include <new>

#include "eventsys/EventFatal.hpp"
#include "eventsys/EventSys.hpp"

namespace EventSys {
namespace Internal {

void *RuntimeAlloc(size_t size, const char *name);
void RuntimeFree(void *p, size_t size, const char *name);

template <class T> struct StlAllocator {
    using value_type = T;
    const char *mName = "EventSys::StlAllocator";

    StlAllocator() = default;
    explicit StlAllocator(const char *name) : mName(name) {}
    template <class U> StlAllocator(const StlAllocator<U> &o) : mName(o.mName) {}

    T *allocate(size_t n) { return static_cast<T *>(RuntimeAlloc(n * sizeof(T), mName)); }
    void deallocate(T *p, size_t n) { RuntimeFree(p, n * sizeof(T), mName); }

    template <class U> bool operator==(const StlAllocator<U> &) const { return true; }
    template <class U> bool operator!=(const StlAllocator<U> &) const { return false; }
};

} // namespace Internal
} // namespace EventSys
