/*
 * Adapts the audio memory manager to the core allocator interface, through one global object that
 * mixer code can pass wherever such an allocator is wanted.
 */
#pragma once
// The allocator of every mixer block: audio memory.

#include "Nokra/bAllocator.hpp"

class JyxDMixAllocator : public Qiv::Allocator::ICoreAllocator {
public:
    void *Alloc(size_t size, const char *name, unsigned int flags) override;
    void *Alloc(size_t size, const char *name, unsigned int flags, unsigned int alignment,
                unsigned int alignmentOffset) override;
    void Free(void *p, size_t size) override;
};

extern JyxDMixAllocator g_DMixCoreAllocator;
