#pragma once
// The base of every mixer object: all mixer memory comes from the one
// allocator the mixer is created with (the audio pool in the game).

#include "Nokra/bAllocator.hpp"

#include <cstddef>
#include <cstring>

class MixerMemBase {
public:
    static void *operator new(std::size_t size, const char *name) noexcept { return Alloc(size, name); }
    static void operator delete(void *p) { Free(p); }
    static void operator delete(void *p, const char *) { Free(p); }

    // A cleared block of `size` bytes; null without an allocator.
    static void *Alloc(std::size_t size, const char *name) {
        if (!pAllocator || size == 0)
            return nullptr;
        void *p = pAllocator->Alloc(size, name, 0);
        if (p)
            std::memset(p, 0, size);
        return p;
    }
    static void Free(void *p) {
        if (p && pAllocator)
            pAllocator->Free(p, 0);
    }
    template <class T> static T *AllocArray(std::size_t count, const char *name) {
        return static_cast<T *>(Alloc(count * sizeof(T), name));
    }

    static Qiv::Allocator::ICoreAllocator *pAllocator;
};
