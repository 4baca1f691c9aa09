/*
 * Serves mixer allocations from audio memory, with the flags and alignment arguments ignored.
 */
#include "QivXSound/Dynamic_Mixer/JyxDMixAllocator.hpp"

#include "QivXSound/memory/AudioMemoryManager.hpp"

JyxDMixAllocator g_DMixCoreAllocator;

void *JyxDMixAllocator::Alloc(size_t size, const char *name, unsigned int) {
    // The memory manager takes an int, so a size that would not fit is refused before the cast.
    if (size > 0x7FFFFFF0u)
        return nullptr;
    return gAudioMemoryManager.AllocateMemory(static_cast<int>(size), name, false);
}

void *JyxDMixAllocator::Alloc(size_t size, const char *name, unsigned int, unsigned int, unsigned int) {
    return Alloc(size, name, 0);
}

void JyxDMixAllocator::Free(void *p, size_t) {
    gAudioMemoryManager.FreeMemory(p);
}
