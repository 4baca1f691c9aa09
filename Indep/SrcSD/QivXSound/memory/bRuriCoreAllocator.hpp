#pragma once
// The core allocator that game audio hands to the interface registry: one
// fixed-size block of the Ruri slot pool per request. The registry asks for
// more than a block now and then (a large image table); such a request comes
// from the audio pool instead, and Free tells the two apart by address.

#include "Nokra/bAllocator.hpp"

struct SlotPool;

class bRuriCoreAllocator : public Qiv::Allocator::ICoreAllocator {
public:
    void *Alloc(size_t size, const char *name, unsigned int flags) override;
    void *Alloc(size_t size, const char *name, unsigned int flags, unsigned int alignment,
                unsigned int alignmentOffset) override;
    void Free(void *p, size_t size) override;
};

extern bRuriCoreAllocator g_RURICoreAllocator;
// The slot pool (made by the sound-library wrapper) and its block size.
extern SlotPool *pRuriSlotPools;
extern int nRuriSlotPoolSizes;
// Debug name given to the registry's allocations.
extern const char *g_pcsRURIAllocString;

// The one instance the audio start-up gives the registry.
bRuriCoreAllocator *GetRuriCoreAllocator();
