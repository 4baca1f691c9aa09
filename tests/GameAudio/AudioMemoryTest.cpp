// The audio pool and the registry's allocator.

#include "AudioTestSupport.hpp"

#include "Nokra/bMemory.hpp"
#include "Nokra/bSlotPool.hpp"
#include "QivXSound/memory/bRuriCoreAllocator.hpp"

#include <gtest/gtest.h>

using namespace AudioTest;

namespace {

// Checks which pool a block comes from and where it returns, first for the audio memory manager
// and then for an allocator that serves small requests from a slot pool. Both tests build a Rig
// first, because it creates the audio pool once per program. The pools outlive a test, so free
// memory, free slots and fallbacks are compared with a count taken beforehand, not with fixed
// figures.
TEST(AudioMemory, BlocksComeFromTheAudioPoolOrTheMainPoolWhenTheyDoNotFit) {
    Rig rig;
    ASSERT_GE(AudioMemoryPool, 0);
    const int size = gAudioMemoryManager.GetMemoryPoolSize();
    gAudioMemoryManager.InitMemoryPool(AUD_SND11_MEM_POOL, 1000);
    EXPECT_EQ(gAudioMemoryManager.GetMemoryPoolSize(), size) << "the second pool type does nothing";
    void *bottom = gAudioMemoryManager.AllocateMemory(100, "test", false);
    void *top = gAudioMemoryManager.AllocateMemory(100, "test", true);
    EXPECT_EQ(bGetMallocPool(bottom), AudioMemoryPool);
    EXPECT_EQ(bGetMallocPool(top), AudioMemoryPool);
    EXPECT_NE(bottom, top);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bottom) % 64, 0u);
    const int fallbacks = gAudioMemoryManager.Fallbacks();
    // At 4096 bytes more than the whole pool this cannot fit even when the pool is empty, so both
    // requests go to pool 0 and raise the fallback count by two.
    void *big = gAudioMemoryManager.AllocateMemory(size + 4096, "test", false);
    void *big2 = gAudioMemoryManager.AllocateMemory(size + 4096, "test", false);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(bGetMallocPool(big), 0);
    EXPECT_EQ(gAudioMemoryManager.Fallbacks(), fallbacks + 2);
    const int freeMain = bCountFreeMemory(0);
    gAudioMemoryManager.FreeMemory(big);
    EXPECT_GT(bCountFreeMemory(0), freeMain) << "the fallback goes back to the main pool";
    gAudioMemoryManager.FreeMemory(big2);
    gAudioMemoryManager.FreeMemory(nullptr);
    gAudioMemoryManager.FreeMemory(bottom);
    gAudioMemoryManager.FreeMemory(top);
    EXPECT_GT(gAudioMemoryManager.HighWater(), 0);
}

TEST(AudioMemory, TheRegistryAllocatorServesBlocksAndLargerRequestsFromTheAudioPool) {
    Rig rig;
    SlotPool *saved = pRuriSlotPools;
    // With 136-byte slots, 100 and 136 fit and 137 is one byte too many, so that one is taken from
    // the audio pool itself and has slot number -1.
    pRuriSlotPools = bNewSlotPool(136, 4, "test slots", AudioMemoryPool);
    void *small = g_RURICoreAllocator.Alloc(100, "test", 0);
    void *exact = g_RURICoreAllocator.Alloc(136, "test", 0, 16, 0);
    void *large = g_RURICoreAllocator.Alloc(137, "test", 0);
    EXPECT_GE(bGetSlotNumber(pRuriSlotPools, small), 0);
    EXPECT_GE(bGetSlotNumber(pRuriSlotPools, exact), 0);
    EXPECT_EQ(bGetSlotNumber(pRuriSlotPools, large), -1);
    EXPECT_EQ(bGetMallocPool(large), AudioMemoryPool);
    const int freeSlots = bCountFreeSlots(pRuriSlotPools);
    g_RURICoreAllocator.Free(small, 100);
    EXPECT_EQ(bCountFreeSlots(pRuriSlotPools), freeSlots + 1);
    const int freeAudio = bCountFreeMemory(AudioMemoryPool);
    g_RURICoreAllocator.Free(large, 137);
    EXPECT_GT(bCountFreeMemory(AudioMemoryPool), freeAudio);
    g_RURICoreAllocator.Free(exact, 136);
    bDeleteSlotPool(pRuriSlotPools);
    pRuriSlotPools = saved;
}

} // namespace
