/*
 * Connects the attribute database's sized allocate and free calls to the memory system. Init
 * installs one lazily built AttribAllocator, whose heap draws its backing store through that same
 * object's Alloc. HighAttribAlloc keeps no state and picks a route from the size alone.
 */
#include "Misc/AttribAllocator.hpp"

#include "AttribSys/AttribSys.hpp"

namespace {

AttribAllocator *TheAttribAllocator = nullptr;

} // namespace

AttribAllocator::AttribAllocator()
    : bMemoryAllocator("AttribAllocator", 0, 0, false), mHeap(this, kHeapBytes, "AttribAllocator", 0, 100) {}

void *AttribAllocator::Alloc(size_t size, const Qiv::Allocator::TagValuePair *tags) {
    Qiv::Allocator::TagValuePair high{};
    high.mTag = Qiv::Allocator::ATT_ALLOC_HIGH;
    high.mValue.mInt = 1;
    // The extra tag goes in front of the caller's list, which stays unmodified; it lives on this
    // stack frame, so it is valid only during the call.
    high.mNext = const_cast<Qiv::Allocator::TagValuePair *>(tags);
    return bMemoryAllocator::Alloc(size, &high);
}

void *AttribAllocator::Allocate(std::size_t size, const char *name) {
    if (size == 0 || size > 0x7FFFFFF0u)
        return nullptr;
    return mHeap.Alloc(static_cast<uint32_t>(size), name);
}

void AttribAllocator::Free(void *block, std::size_t size, const char *name) {
    if (block)
        mHeap.Free(block, static_cast<uint32_t>(size), name);
}

std::size_t AttribAllocator::AmountFree() {
    // Unsigned subtraction would wrap if use exceeded mBytes, so that case gives 0.
    return mHeap.mBytes > mHeap.GetUsed() ? mHeap.mBytes - mHeap.GetUsed() : 0;
}

void AttribAllocator::Dump() {
    mHeap.DumpRecord();
}

void *HighAttribAlloc::Allocate(std::size_t size, const char *name) {
    // The upper limit also keeps the cast to int below positive.
    if (size == 0 || size > 0x7FFFFFF0u)
        return nullptr;
    if (size > FastMem::MAX_PIECE)
        return bMalloc(static_cast<int>(size), MEMORY_FLAG_TOP);
    return gFastMem.Alloc(static_cast<uint32_t>(size), name);
}

void HighAttribAlloc::Free(void *block, std::size_t size, const char *name) {
    if (!block)
        return;
    // Size must equal the one given to Allocate, or the block returns to the wrong heap.
    if (size > FastMem::MAX_PIECE)
        bFree(block);
    else
        gFastMem.Free(block, static_cast<uint32_t>(size), name);
}

std::size_t HighAttribAlloc::AmountFree() {
    const int n = bCountFreeMemory(0);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void AttribAlloc::Init() {
    // Built once; the database keeps taking memory from it for the whole run.
    if (!TheAttribAllocator)
        TheAttribAllocator = new AttribAllocator();
    mAllocator = TheAttribAllocator;
}
