#include "QivXSound/memory/bRuriCoreAllocator.hpp"

#include "Nokra/bMemory.hpp"

#include <new>

void *bRuriCoreAllocator::Alloc(size_t size, const char *, unsigned int) {
    if (size == 0 || size > 0x7FFFFFF0u)
        return nullptr;
    return bMalloc(static_cast<int>(size), 0);
}

void *bRuriCoreAllocator::Alloc(size_t size, const char *, unsigned int, unsigned int alignment,
                                unsigned int) {
    if (size == 0 || size > 0x7FFFFFF0u)
        return nullptr;
    return bMalloc(static_cast<int>(size),
                   alignment > 1 ? bMemoryAlignmentFlags(static_cast<int>(alignment)) : 0);
}

void bRuriCoreAllocator::Free(void *p, size_t) {
    if (p)
        bFree(p);
}

bRuriCoreAllocator *GetRuriCoreAllocator() {
    static bRuriCoreAllocator instance;
    return &instance;
}
