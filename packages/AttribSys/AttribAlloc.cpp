/*
 * Routes the attribute database's memory requests to one current allocator, with general pool 0
 * standing in while none is set. AttribNew and AttribDelete go the same way and also keep the
 * current and peak byte counts. No size or owner is recorded with a block here, so it must be
 * freed with the size it was allocated with and while the same allocator is current.
 */
#include "AttribSys/AttribAlloc.hpp"

#include "AttribSys/AttribSys.hpp"
#include "Nokra/bMemory.hpp"

#include <cstring>

namespace {

// Serves the database from pool 0 before the dedicated heap exists.
class GeneralAttribAllocator : public IAttribAllocator {
public:
    void *Allocate(std::size_t size, const char *) override {
        // bMalloc takes an int, so a size that would not fit is refused here, as is zero.
        if (size == 0 || size > 0x7FFFFFF0u)
            return nullptr;
        return bMalloc(static_cast<int>(size), 0);
    }
    void Free(void *block, std::size_t, const char *) override {
        if (block)
            bFree(block);
    }
    std::size_t AmountFree() override {
        int n = bCountFreeMemory(0);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
};

GeneralAttribAllocator gGeneralAttribAllocator;

} // namespace

IAttribAllocator *AttribAlloc::mAllocator = nullptr;

IAttribAllocator *AttribAlloc::GetAllocator() {
    return mAllocator ? mAllocator : &gGeneralAttribAllocator;
}

IAttribAllocator *AttribAlloc::OverrideAllocator(IAttribAllocator *allocator) {
    // Garbage is collected before the switch, while its blocks still go back to the allocator that
    // was current until now.
    if (Attrib::Database::sThis)
        Attrib::Database::Get().CollectGarbage();
    // Taken through GetAllocator, so the caller gets the general allocator, not null, when none
    // was set.
    IAttribAllocator *previous = GetAllocator();
    mAllocator = allocator;
    return previous;
}

void *AttribAlloc::Allocate(std::size_t size, const char *name) {
    return GetAllocator()->Allocate(size, name);
}

void AttribAlloc::Free(void *block, std::size_t size, const char *name) {
    if (block)
        GetAllocator()->Free(block, size, name);
}

namespace Attrib {

int64_t gCurrMemory = 0;
int64_t gPeakMemory = 0;

void AllocationAccounting(std::size_t bytes, bool add) {
    if (add)
        gCurrMemory += static_cast<int64_t>(bytes);
    else
        gCurrMemory -= static_cast<int64_t>(bytes);
    if (gCurrMemory > gPeakMemory)
        gPeakMemory = gCurrMemory;
}

void *AttribNew(std::size_t size, const char *name) {
    void *p = AttribAlloc::Allocate(size, name);
    if (p)
        AllocationAccounting(size, true);
    return p;
}

void AttribDelete(void *block, std::size_t size, const char *name) {
    if (!block)
        return;
    AllocationAccounting(size, false);
    AttribAlloc::Free(block, size, name);
}

} // namespace Attrib
