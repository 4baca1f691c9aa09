#pragma once
// The allocators the attribute database takes its memory from: a private
// small-block heap by default, and one that serves the front-end vault from
// the top of the main pool.

#include "AttribSys/AttribAlloc.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bMemory.hpp"

class AttribAllocator : public bMemoryAllocator, public IAttribAllocator {
public:
    static constexpr uint32_t kHeapBytes = 778240;

    AttribAllocator();
    ~AttribAllocator() override {}

    // The heap's backing store, asked for from the top of the pool.
    void *Alloc(size_t size, const Qiv::Allocator::TagValuePair *tags) override;

    void *Allocate(std::size_t size, const char *name) override;
    void Free(void *block, std::size_t size, const char *name) override;
    using bMemoryAllocator::Free;
    std::size_t AmountFree() override;
    void Dump() override;

    FastMem mHeap;
};

class HighAttribAlloc : public IAttribAllocator {
public:
    void *Allocate(std::size_t size, const char *name) override;
    void Free(void *block, std::size_t size, const char *name) override;
    std::size_t AmountFree() override;
};
