/*
 * Routes the library's allocations to the one allocator SetMemAllocator installs, which has to
 * happen first, as without it AllocateMemSize returns null and FreeMemSize does nothing.
 */
#include "ovurmemcard/source/lib/cmn/OvurmcIface.hpp"

namespace Ovurmc {

namespace {
Qiv::Allocator::IAllocator *gAllocator = nullptr;
}

void SetMemAllocator(Qiv::Allocator::IAllocator *allocator) {
    gAllocator = allocator;
}

Qiv::Allocator::IAllocator *GetMemAllocator() {
    return gAllocator;
}

void *AllocateMemSize(const char *name, unsigned int size, unsigned int alignment, int, int) {
    if (!gAllocator)
        return nullptr;
    Qiv::Allocator::TagValuePair tags[2];
    tags[0].mTag = Qiv::Allocator::ATT_ALIGNMENT;
    tags[0].mValue.mSize = alignment;
    // The chain runs from alignment to name and ends in null; it lives on the stack, for this call
    // only.
    tags[0].mNext = &tags[1];
    tags[1].mTag = Qiv::Allocator::ATT_NAME;
    tags[1].mValue.mPointer = name;
    tags[1].mNext = nullptr;
    return gAllocator->Alloc(size, tags);
}

void FreeMemSize(void *block, unsigned int size) {
    if (gAllocator && block)
        gAllocator->Free(block, size);
}

} // namespace Ovurmc
