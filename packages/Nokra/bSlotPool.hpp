#pragma once
// Slot pools: fixed-size slots from one pool allocation, growing by
// chaining further allocations. A slot carries no header.

#include "Nokra/bList.hpp"

#include <cstdint>

enum SlotPoolFlags {
    SLOTPOOL_FLAG_OVERFLOW_IF_FULL = 1,
    SLOTPOOL_FLAG_ZERO_ALLOCATED_MEMORY = 2,
    SLOTPOOL_FLAG_WARN_IF_OVERFLOW = 4,
    SLOTPOOL_FLAG_WARN_IF_NONEMPTY_DELETE = 8,
};

struct SlotPoolEntry {
    SlotPoolEntry *Next;
};

struct SlotPool : public bTNode<SlotPool> {
    SlotPool *NextSlotPool;
    const char *DebugName;
    SlotPoolEntry *FreeSlots;
    int Flags;
    int NumAllocatedSlots;
    int MostNumAllocatedSlots;
    int MemoryPool;
    int NumSlots;
    int SlotSize;
    int TotalNumSlots;
    // The size asked for: the sanitizer build keeps the rounding tail
    // after it poisoned, so that an overrun by a single byte is reported.
    int AskedSize;
    int Pad[2];

    static SlotPool *NewSlotPool(int slotSize, int numSlots, const char *name, int memoryPoolFlags);
    uint8_t *GetSlotStorage() { return reinterpret_cast<uint8_t *>(this) + sizeof(SlotPool); }

    void *Malloc();
    void *Malloc(int n, void **last);
    void *FastMalloc();
    int Free(void *slot);
    void Flush();
    bool ExpandSlotPool(int n);
    void CleanupExpandedSlotPools();
    int GetSlotNumber(const void *slot);
    void *GetSlot(int i);
    void *GetAllocatedSlot(int i);
    void SetFlags(int flags) { Flags = flags; }
    void ClearFlags(int flags) { Flags &= ~flags; }
};

// Slots start right after the fields; 16-byte multiple keeps them aligned.
static_assert(sizeof(SlotPool) % 16 == 0);

class SlotPoolManager {
public:
    int Initialized;
    bTList<SlotPool> SlotPoolList;

    SlotPoolManager() : Initialized(1) {}
    SlotPool *NewSlotPool(int slotSize, int numSlots, const char *name, int memoryPoolFlags);
    void DeleteSlotPool(SlotPool *pool);
    void CleanupExpandedSlotPools();
};

extern SlotPoolManager TheSlotPoolManager;

SlotPool *bNewSlotPool(int slotSize, int numSlots, const char *name, int memoryPoolFlags);
void bDeleteSlotPool(SlotPool *pool);
void *bOMalloc(SlotPool *pool);
void *bMalloc(SlotPool *pool);
int bFree(SlotPool *pool, void *slot);
void bFlushSlotPool(SlotPool *pool);
int bGetSlotNumber(SlotPool *pool, const void *slot);
bool bIsSlotPoolFull(const SlotPool *pool);
int bCountFreeSlots(const SlotPool *pool);
int bCountTotalSlots(const SlotPool *pool);
