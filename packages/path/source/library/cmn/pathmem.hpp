#pragma once
// The engine's memory: every block, record and object of the engine comes
// from the allocator hooks its caller installs (PATH_setallocator).

#include <cstddef>

// A block from the installed allocator, null without one.
void *PATHI_memalloc(unsigned int size);
void PATHI_memfree(void *p);

namespace Path {

// Base of the engine's objects (adapters, track implementations): `new`
// takes the engine's allocator and answers null when it has no memory.
struct PathAllocated {
    static void *operator new(std::size_t size) noexcept;
    static void *operator new(std::size_t, void *place) noexcept { return place; }
    static void operator delete(void *p) noexcept;
    static void operator delete(void *, void *) noexcept {}
};

} // namespace Path
