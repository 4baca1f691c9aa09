/*
 * Routes the runtime's allocations to the installed Allocator and treats a failed request, or
 * having no allocator at all, as fatal.
 */
#include "eventsys/EventAllocator.hpp"

#include <cstdio>

namespace EventSys {
namespace Internal {

void *RuntimeAlloc(size_t size, const char *name) {
    // A zero-byte request gives null without being fatal.
    if (size == 0)
        return nullptr;
    void *p = Allocator ? Allocator->Alloc(size, name) : nullptr;
    if (!p) {
        char text[128];
        std::snprintf(text, sizeof(text), "EventSys: out of memory for %s (%zu bytes)", name, size);
        EventSysFatal(text);
    }
    return p;
}

void RuntimeFree(void *p, size_t size, const char *name) {
    if (p && Allocator)
        Allocator->Free(p, size, name);
}

} // namespace Internal
} // namespace EventSys
