/*
 * Hands out fixed-size slots from blocks that hold a SlotPool header followed by its slots. Free
 * slots are threaded into one list through their own first word. The first pool of a chain holds
 * that list and the counts for the whole chain, so calls must go to that pool. Malloc and
 * FastMalloc pop the list head, Free pushes a slot back, and growth appends another block through
 * NextSlotPool. The manager rounds slot sizes and lists the pools it makes, so that one call can
 * release their unused expansions.
 */
#include "Nokra/bSlotPool.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSanitize.hpp"

#include <cstring>

SlotPoolManager TheSlotPoolManager;

namespace {

// A free slot's first word is a native link here, so slots hold at least
// a pointer and stay pointer-aligned.
constexpr int SLOT_LINK_SIZE = static_cast<int>(sizeof(SlotPoolEntry));

// In the sanitizer build each slot is followed by a guard that stays
// poisoned, so that an overrun of one slot into the next is reported;
// release builds pack the slots with no gap.
#if defined(TW_ASAN)
constexpr int SLOT_GUARD = 16;
#else
constexpr int SLOT_GUARD = 0;
#endif

size_t SlotStride(const SlotPool *p) {
    return static_cast<size_t>(p->SlotSize) + SLOT_GUARD;
}

int RoundSlotSize(int slotSize) {
    // The mask works because a pointer's size is a power of two. With 8-byte pointers a request
    // for 20 becomes 27 & ~7 = 24, and 3 is first raised to 8.
    if (slotSize < SLOT_LINK_SIZE)
        slotSize = SLOT_LINK_SIZE;
    return (slotSize + SLOT_LINK_SIZE - 1) & ~(SLOT_LINK_SIZE - 1);
}

// The bytes of a slot its user may touch: at least its link.
size_t UsableSize(const SlotPool *p) {
    return static_cast<size_t>(p->AskedSize > SLOT_LINK_SIZE ? p->AskedSize : SLOT_LINK_SIZE);
}

// Free slots are poisoned in the sanitizer build; their links are read and
// written through these.
SlotPoolEntry *NextFree(const SlotPoolEntry *e) {
    return static_cast<SlotPoolEntry *>(bLoadHiddenLink(e));
}
void SetNextFree(SlotPoolEntry *e, SlotPoolEntry *next) {
    bStoreHiddenLink(e, next);
}

// Links the slots of one allocation in address order; returns the last.
SlotPoolEntry *LinkSlots(SlotPool *p, SlotPoolEntry *after) {
    uint8_t *s = p->GetSlotStorage();
    SlotPoolEntry *last = nullptr;
    bPoisonMemory(s, static_cast<size_t>(p->NumSlots) * SlotStride(p));
    // Walking backwards lets each slot point at the one built before it, so the lowest address
    // ends up in front and the highest slot links to after. With no slots the result is null.
    for (int i = p->NumSlots - 1; i >= 0; i--) {
        SlotPoolEntry *e = reinterpret_cast<SlotPoolEntry *>(s + static_cast<size_t>(i) * SlotStride(p));
        SetNextFree(e, after);
        after = e;
        if (!last)
            last = e;
    }
    return last;
}

bool ContainsSlot(SlotPool *p, const void *slot) {
    const uint8_t *s = p->GetSlotStorage();
    const uint8_t *q = static_cast<const uint8_t *>(slot);
    return q >= s && q < s + static_cast<size_t>(p->NumSlots) * SlotStride(p);
}

} // namespace

// Expects slotSize already rounded, as the manager and ExpandSlotPool pass it. The name pointer is
// kept, not copied, so the text must outlive the pool. Zero slots is accepted: such a pool holds
// nothing until it grows.
SlotPool *SlotPool::NewSlotPool(int slotSize, int numSlots, const char *name, int memoryPoolFlags) {
    if (numSlots < 0 || slotSize <= 0)
        return nullptr;
    // Computed in 64 bits so that a large product is caught by the limit below instead of
    // wrapping; the allocator takes its size as an int.
    int64_t bytes =
        static_cast<int64_t>(slotSize + SLOT_GUARD) * numSlots + static_cast<int64_t>(sizeof(SlotPool));
    if (bytes > 0x7FFFFFFF)
        return nullptr;
    SlotPool *p = static_cast<SlotPool *>(bMalloc(static_cast<int>(bytes), memoryPoolFlags));
    if (!p)
        return nullptr;
    // No constructor runs on this memory, so the fields are set by hand. DeleteSlotPool relies on
    // a null Next to tell that a pool is in no list.
    p->Next = p->Prev = nullptr;
    p->NextSlotPool = nullptr;
    p->DebugName = name;
    p->FreeSlots = nullptr;
    p->Flags = SLOTPOOL_FLAG_OVERFLOW_IF_FULL | SLOTPOOL_FLAG_ZERO_ALLOCATED_MEMORY |
               SLOTPOOL_FLAG_WARN_IF_OVERFLOW | SLOTPOOL_FLAG_WARN_IF_NONEMPTY_DELETE;
    p->NumAllocatedSlots = 0;
    p->MostNumAllocatedSlots = 0;
    p->MemoryPool = memoryPoolFlags;
    p->NumSlots = numSlots;
    p->SlotSize = slotSize;
    p->TotalNumSlots = numSlots;
    p->AskedSize = slotSize;
    p->Pad[0] = p->Pad[1] = 0;
    p->Flush();
    return p;
}

// Makes every slot free again, expansions included, so pointers handed out earlier must no longer
// be used. The blocks themselves are kept.
void SlotPool::Flush() {
    // Every slot of the chain, first pool first, in address order per allocation.
    SlotPoolEntry *head = nullptr;
    SlotPoolEntry *tail = nullptr;
    for (SlotPool *p = this; p; p = p->NextSlotPool) {
        p->FreeSlots = nullptr;
        if (p->NumSlots <= 0)
            continue;
        SlotPoolEntry *last = LinkSlots(p, nullptr);
        SlotPoolEntry *first = reinterpret_cast<SlotPoolEntry *>(p->GetSlotStorage());
        // Joins the previous block's last slot to this block's first. Blocks without slots were
        // skipped above, so tail is always a real slot here.
        if (tail)
            SetNextFree(tail, first);
        else
            head = first;
        tail = last;
    }
    FreeSlots = head;
    NumAllocatedSlots = 0;
}

// Must be called on the first pool of the chain, whose total and free list it updates.
bool SlotPool::ExpandSlotPool(int n) {
    if (n <= 0)
        return false;
    SlotPool *p = NewSlotPool(SlotSize, n, DebugName, MemoryPool);
    // A failed growth leaves the chain as it was; the caller gets no slot.
    if (p)
        p->AskedSize = AskedSize;
    if (!p)
        return false;
    p->Flags = Flags;
    SlotPool *tail = this;
    while (tail->NextSlotPool)
        tail = tail->NextSlotPool;
    tail->NextSlotPool = p;
    TotalNumSlots += n;
    // NewSlotPool has already linked these slots among themselves; linking them again puts the
    // whole block ahead of the slots still free. The expansion's own list is then cleared, so that
    // a slot is reachable from one list only.
    LinkSlots(p, FreeSlots);
    FreeSlots = reinterpret_cast<SlotPoolEntry *>(p->GetSlotStorage());
    p->FreeSlots = nullptr;
    return true;
}

// Neither grows the pool nor clears the slot, whatever the flags say: an empty list gives null,
// and the first word still holds the old link.
void *SlotPool::FastMalloc() {
    SlotPoolEntry *e = FreeSlots;
    if (!e)
        return nullptr;
    FreeSlots = NextFree(e);
    bUnpoisonMemory(e, UsableSize(this));
    NumAllocatedSlots++;
    return e;
}

void *SlotPool::Malloc() {
    // The step depends on the first block alone, so it stays constant as the chain grows: 100
    // slots grow by 26 each time, and a pool made with 0 grows by 1.
    if (!FreeSlots && (Flags & SLOTPOOL_FLAG_OVERFLOW_IF_FULL))
        ExpandSlotPool(NumSlots / 4 + 1);
    SlotPoolEntry *e = FreeSlots;
    if (!e)
        return nullptr;
    FreeSlots = NextFree(e);
    bUnpoisonMemory(e, UsableSize(this));
    NumAllocatedSlots++;
    if (Flags & SLOTPOOL_FLAG_ZERO_ALLOCATED_MEMORY)
        std::memset(e, 0, UsableSize(this));
    return e;
}

// Takes n slots as a chain linked through their first words and ended by null, or none at all.
// last receives the final slot, and is written only on success.
void *SlotPool::Malloc(int n, void **last) {
    if (n <= 0)
        return nullptr;
    if (TotalNumSlots - NumAllocatedSlots < n) {
        if (!(Flags & SLOTPOOL_FLAG_OVERFLOW_IF_FULL))
            return nullptr;
        int grow = NumSlots / 4 + 1;
        // Adds at least n slots even if a few are still free. The new block goes in front of the
        // list, so the batch then comes from it in address order.
        if (!ExpandSlotPool(n > grow ? n : grow))
            return nullptr;
    }
    SlotPoolEntry *first = FreeSlots;
    if (!first)
        return nullptr;
    SlotPoolEntry *e = first;
    for (int i = 1; i < n; i++) {
        e = NextFree(e);
        if (!e)
            return nullptr;
    }
    FreeSlots = NextFree(e);
    SetNextFree(e, nullptr);
    // Each slot is unpoisoned before its link is read directly by the loop step.
    for (SlotPoolEntry *s = first; s; s = s->Next)
        bUnpoisonMemory(s, UsableSize(this));
    if (last)
        *last = e;
    NumAllocatedSlots += n;
    if (Flags & SLOTPOOL_FLAG_ZERO_ALLOCATED_MEMORY) {
        // Clearing starts after the link, because the first words carry the chain the caller is
        // about to walk.
        for (SlotPoolEntry *s = first; s; s = s->Next)
            std::memset(reinterpret_cast<uint8_t *>(s) + SLOT_LINK_SIZE, 0,
                        UsableSize(this) - SLOT_LINK_SIZE);
    }
    return first;
}

// The slot must be in use and belong to this chain. It becomes the next one handed out, and the
// result is the number still in use.
int SlotPool::Free(void *slot) {
    SlotPoolEntry *e = static_cast<SlotPoolEntry *>(slot);
    bPoisonMemory(e, static_cast<size_t>(SlotSize));
    SetNextFree(e, FreeSlots);
    FreeSlots = e;
    return --NumAllocatedSlots;
}

// Numbers run on through the chain: with 4 slots in the first block and 2 in the next, the second
// slot of the expansion is 5. An address inside a slot gives that slot's number, and one outside
// the chain gives -1.
int SlotPool::GetSlotNumber(const void *slot) {
    int base = 0;
    for (SlotPool *p = this; p; p = p->NextSlotPool) {
        if (ContainsSlot(p, slot)) {
            const uint8_t *s = p->GetSlotStorage();
            return base + static_cast<int>(static_cast<size_t>(static_cast<const uint8_t *>(slot) - s) /
                                           SlotStride(p));
        }
        base += p->NumSlots;
    }
    return -1;
}

void *SlotPool::GetSlot(int i) {
    if (i < 0)
        return nullptr;
    for (SlotPool *p = this; p; p = p->NextSlotPool) {
        if (i < p->NumSlots)
            return p->GetSlotStorage() + static_cast<size_t>(i) * SlotStride(p);
        i -= p->NumSlots;
    }
    return nullptr;
}

// Finds the i-th slot in use, in slot-number order. With slot 1 of 4 free, i = 1 skips it and
// gives slot 2. The index shifts as slots are taken and freed, and null also comes back when the
// scratch map can't be allocated.
void *SlotPool::GetAllocatedSlot(int i) {
    if (i < 0 || i >= NumAllocatedSlots || TotalNumSlots <= 0)
        return nullptr;
    uint8_t *isFree = static_cast<uint8_t *>(bMalloc(TotalNumSlots, 0));
    if (!isFree)
        return nullptr;
    std::memset(isFree, 0, static_cast<size_t>(TotalNumSlots));
    for (SlotPoolEntry *e = FreeSlots; e; e = NextFree(e)) {
        int k = GetSlotNumber(e);
        if (k >= 0 && k < TotalNumSlots)
            isFree[k] = 1;
    }
    void *found = nullptr;
    for (int k = 0; k < TotalNumSlots; k++) {
        if (!isFree[k] && i-- == 0) {
            found = GetSlot(k);
            break;
        }
    }
    bFree(isFree);
    return found;
}

void SlotPool::CleanupExpandedSlotPools() {
    if (!NextSlotPool)
        return;
    // An expansion's own count is only scratch space here: it starts at full and drops by one for
    // each of its slots found in the free list, so 0 means that none is in use.
    for (SlotPool *p = NextSlotPool; p; p = p->NextSlotPool)
        p->NumAllocatedSlots = p->NumSlots;
    for (SlotPoolEntry *e = FreeSlots; e; e = NextFree(e)) {
        for (SlotPool *p = NextSlotPool; p; p = p->NextSlotPool) {
            if (ContainsSlot(p, e)) {
                p->NumAllocatedSlots--;
                break;
            }
        }
    }
    SlotPool *prev = this;
    for (SlotPool *p = NextSlotPool; p;) {
        SlotPool *next = p->NextSlotPool;
        if (p->NumAllocatedSlots == 0) {
            // Drop its slots from the free list, then the expansion itself.
            SlotPoolEntry *kept = nullptr;
            // A dropped slot keeps its own link, so the walk can go on from it. The list must be
            // rid of these slots before the block is freed, as the links live inside it.
            for (SlotPoolEntry *e = FreeSlots; e; e = NextFree(e)) {
                if (!ContainsSlot(p, e))
                    kept = e;
                else if (kept)
                    SetNextFree(kept, NextFree(e));
                else
                    FreeSlots = NextFree(e);
            }
            prev->NextSlotPool = next;
            TotalNumSlots -= p->NumSlots;
            bFree(p);
        } else {
            prev = p;
        }
        p = next;
    }
}

SlotPool *SlotPoolManager::NewSlotPool(int slotSize, int numSlots, const char *name, int memoryPoolFlags) {
    SlotPool *p = SlotPool::NewSlotPool(RoundSlotSize(slotSize), numSlots, name, memoryPoolFlags);
    if (p)
        p->AskedSize = slotSize;
    // Only first pools enter the list; expansions are reached through their chain.
    if (p && Initialized)
        SlotPoolList.AddTail(p);
    return p;
}

void SlotPoolManager::DeleteSlotPool(SlotPool *pool) {
    if (!pool)
        return;
    if (Initialized && pool->Next)
        pool->Remove();
    SlotPool *p = pool;
    while (p) {
        SlotPool *next = p->NextSlotPool;
        bFree(p);
        p = next;
    }
}

void SlotPoolManager::CleanupExpandedSlotPools() {
    // Advancing after the call works because cleanup never frees the first pool itself.
    for (SlotPool *p = SlotPoolList.GetHead(); p != SlotPoolList.EndOfList(); p = p->GetNext())
        p->CleanupExpandedSlotPools();
}

SlotPool *bNewSlotPool(int slotSize, int numSlots, const char *name, int memoryPoolFlags) {
    return TheSlotPoolManager.NewSlotPool(slotSize, numSlots, name, memoryPoolFlags);
}
void bDeleteSlotPool(SlotPool *pool) {
    TheSlotPoolManager.DeleteSlotPool(pool);
}
void *bOMalloc(SlotPool *pool) {
    return pool ? pool->Malloc() : nullptr;
}
void *bMalloc(SlotPool *pool) {
    return pool ? pool->FastMalloc() : nullptr;
}
int bFree(SlotPool *pool, void *slot) {
    return pool->Free(slot);
}
void bFlushSlotPool(SlotPool *pool) {
    if (pool)
        pool->Flush();
}
int bGetSlotNumber(SlotPool *pool, const void *slot) {
    return pool ? pool->GetSlotNumber(slot) : -1;
}
// Full means that no slot is free now; bOMalloc may still succeed by growing the pool.
bool bIsSlotPoolFull(const SlotPool *pool) {
    return pool->NumAllocatedSlots == pool->TotalNumSlots;
}
int bCountFreeSlots(const SlotPool *pool) {
    return pool->TotalNumSlots - pool->NumAllocatedSlots;
}
int bCountTotalSlots(const SlotPool *pool) {
    return pool->TotalNumSlots;
}
