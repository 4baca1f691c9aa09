#pragma once
// The engine's allocator hooks on the system's allocator interface.

#include "Nokra/bAllocator.hpp"

namespace Path {

class PathToIAllocator {
public:
    static void *Alloc(unsigned int size);
    static void Free(void *p);

    static Qiv::Allocator::IAllocator *memimp;
    static Qiv::Allocator::TagValuePair tags;
};

} // namespace Path
