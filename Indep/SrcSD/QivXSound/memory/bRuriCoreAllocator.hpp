#pragma once
// The core allocator that game audio hands to the interface registry: its
// blocks come from the base library's main pool, in the arena.

#include "Nokra/bAllocator.hpp"

class bRuriCoreAllocator : public Qiv::Allocator::ICoreAllocator {
public:
    void *Alloc(size_t size, const char *name, unsigned int flags) override;
    void *Alloc(size_t size, const char *name, unsigned int flags, unsigned int alignment,
                unsigned int alignmentOffset) override;
    void Free(void *p, size_t size) override;
};

// The one instance the audio start-up gives the registry.
bRuriCoreAllocator *GetRuriCoreAllocator();
