#include "QivXSound/memory/bRuriCoreAllocator.hpp"

#include "Nokra/bMemory.hpp"
#include "Nokra/bSlotPool.hpp"
#include "QivXSound/memory/AudioMemoryManager.hpp"

bRuriCoreAllocator g_RURICoreAllocator;
SlotPool *pRuriSlotPools = nullptr;
int nRuriSlotPoolSizes = 136;
const char *g_pcsRURIAllocString = "CSISSOUND";

void *bRuriCoreAllocator::Alloc(size_t size, const char *, unsigned int) {
    if (size > 0x7FFFFFF0u)
        return nullptr;
    if (pRuriSlotPools && static_cast<int>(size) <= nRuriSlotPoolSizes)
        return bOMalloc(pRuriSlotPools);
    // Larger than a block, or no slot pool (tools and tests that run the
    // registry without the sound driver): a block of the audio pool.
    return gAudioMemoryManager.AllocateMemory(static_cast<int>(size), g_pcsRURIAllocString, false);
}

void *bRuriCoreAllocator::Alloc(size_t size, const char *, unsigned int, unsigned int, unsigned int) {
    return Alloc(size, g_pcsRURIAllocString, 0);
}

void bRuriCoreAllocator::Free(void *p, size_t) {
    if (!p)
        return;
    if (pRuriSlotPools && bGetSlotNumber(pRuriSlotPools, p) >= 0)
        bFree(pRuriSlotPools, p);
    else
        gAudioMemoryManager.FreeMemory(p);
}

bRuriCoreAllocator *GetRuriCoreAllocator() {
    return &g_RURICoreAllocator;
}
