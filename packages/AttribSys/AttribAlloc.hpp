#pragma once
// The attribute database takes all its memory through the current
// attribute allocator. Everything it takes must lie in the memory arena:
// loaded data and tables hold 32-bit arena offsets to it.

#include <cstddef>
#include <cstdint>

class IAttribAllocator {
public:
    virtual void *Allocate(std::size_t size, const char *name) = 0;
    virtual void Free(void *block, std::size_t size, const char *name) = 0;
    virtual std::size_t AmountFree() = 0;
    virtual void Dump() {}
    virtual ~IAttribAllocator() {}
};

class AttribAlloc {
public:
    // Builds the database's own heap and makes it current (defined with the
    // attribute allocators).
    static void Init();
    static IAttribAllocator *OverrideAllocator(IAttribAllocator *allocator);

    static void *Allocate(std::size_t size, const char *name);
    static void Free(void *block, std::size_t size, const char *name);
    static IAttribAllocator *GetAllocator();

    // Until an allocator is made current the general pools serve requests.
    static IAttribAllocator *mAllocator;
};

namespace Attrib {

extern int64_t gCurrMemory;
extern int64_t gPeakMemory;

void AllocationAccounting(std::size_t bytes, bool add);

// A block from the current attribute allocator, counted in the statistics;
// null when there is no memory.
void *AttribNew(std::size_t size, const char *name);
void AttribDelete(void *block, std::size_t size, const char *name);

} // namespace Attrib
