/*
 * Manages a fixed range of arena memory with a fixed array of nodes. NodeList covers the range in
 * address order, each node being one free or allocated block, and spare nodes wait in
 * UnusedNodeList. Malloc splits a free node and Free merges neighbours, so two free nodes never
 * lie side by side. Addresses are offsets from the arena base, with 0 meaning none. The Override
 * functions let the general allocator use the pool through the record registered by the
 * constructor.
 */
#include "World/TSMemoryPool.hpp"

#include <cstdio>
#include <cstring>

#include "Nokra/bPtr32.hpp"
#include "Nokra/bSanitize.hpp"

namespace {

uint8_t *At(int address) {
    return bGetArenaBase() + address;
}

void SetName(char *to, const char *name) {
    std::snprintf(to, 32, "%s", name ? name : "");
}

} // namespace

// Counts from the block's start, or from its end if asked: address 4096, size 256, end and offset
// -16 give 4336.
void *TSMemoryNode::GetAddress(bool end, int offset) const {
    return At(Address + (end ? Size : 0) + offset);
}

// Replaces a leading bracketed tag instead of stacking a second one: "[U] Car" with prefix "[X]"
// becomes "[X] Car". A name that opens a bracket without a following "] " loses its whole text.
void PrefixDebugName(char *name, int size, const char *prefix) {
    if (!name || size <= 0)
        return;
    const char *rest = name;
    if (rest[0] == '[') {
        const char *close = std::strstr(rest, "] ");
        rest = close ? close + 2 : rest + std::strlen(rest);
    }
    // The text is copied out first because snprintf may not read from the buffer it writes.
    char copy[256];
    std::snprintf(copy, sizeof(copy), "%s", rest);
    std::snprintf(name, static_cast<size_t>(size), "%s %s", prefix, copy);
}

TSMemoryPool::TSMemoryPool(void *address, int size, const char *name, int pool_num)
    : PoolNum(pool_num), DebugName(name), BottomAddress(static_cast<int>(bArenaOffset(address))),
      TotalSize(size > 0 ? size & ~(kUnit - 1) : 0), AmountFree(TotalSize), LargestFree(TotalSize) {
    // Blocks are whole units from a unit boundary: an unaligned start loses its first bytes.
    const int skip = (kUnit - (BottomAddress & (kUnit - 1))) & (kUnit - 1);
    // If kUnit were 16, a start of 100 would skip 12 bytes, and a size of 200 would become 192 and
    // then 176. A pool without one whole unit left, or at offset 0, becomes empty, so its Malloc
    // calls return 0.
    if (BottomAddress == 0 || TotalSize < skip + kUnit) {
        TotalSize = AmountFree = LargestFree = 0;
    } else {
        BottomAddress += skip;
        TotalSize = (TotalSize - skip) & ~(kUnit - 1);
        AmountFree = LargestFree = TotalSize;
    }
    // Must precede RecycleNode, since clearing the nodes later would wipe their list links.
    std::memset(MemoryNodes, 0, sizeof(MemoryNodes));
    for (TSMemoryNode &n : MemoryNodes)
        RecycleNode(&n);
    TSMemoryNode *all = TakeNode();
    all->Address = BottomAddress;
    all->Size = TotalSize;
    if (TotalSize > 0)
        NodeList.AddTail(all);
    else
        RecycleNode(all);
    bPoisonMemory(At(BottomAddress), static_cast<size_t>(TotalSize));
    // The record's address is handed out, so this object must stay where it is until the
    // destructor withdraws it.
    OverrideInfo = MemoryPoolOverrideInfo{name,
                                          this,
                                          reinterpret_cast<intptr_t>(At(BottomAddress)),
                                          TotalSize,
                                          &OverrideMalloc,
                                          &OverrideFree,
                                          &OverrideGetAmountFree,
                                          &OverrideGetLargestFreeBlock};
    bSetMemoryPoolOverrideInfo(pool_num, &OverrideInfo);
}

TSMemoryPool::~TSMemoryPool() {
    bSetMemoryPoolOverrideInfo(PoolNum, nullptr);
    // Lifts the poison from free blocks too, so the range can be used again after the pool has
    // gone.
    bUnpoisonMemory(At(BottomAddress), static_cast<size_t>(TotalSize));
}

// Returns a node with its old block's data reset, or null when none is spare. Malloc counts the
// spares beforehand, so its own calls do not meet null.
TSMemoryNode *TSMemoryPool::TakeNode() {
    if (UnusedNodeList.IsEmpty())
        return nullptr;
    --NumUnusedNodes;
    TSMemoryNode *n = UnusedNodeList.RemoveHead();
    n->Address = n->Size = 0;
    n->Allocated = false;
    n->DParams = TSMemoryNode::DefragParams{};
    n->DebugName[0] = 0;
    return n;
}

// The caller must already have taken the node out of NodeList, as both lists use the same links.
void TSMemoryPool::RecycleNode(TSMemoryNode *node) {
    UnusedNodeList.AddHead(node);
    ++NumUnusedNodes;
}

int TSMemoryPool::Malloc(int size, const TSMemoryNode::DefragParams *dparams, const char *debug_name,
                         bool best_fit, bool allocate_from_top, int address) {
    // Bounding the size first keeps the rounding below from exceeding the pool. With a unit of 16,
    // a request for 100 takes 112.
    if (size <= 0 || size > TotalSize)
        return 0;
    const int r = (size + kUnit - 1) & ~(kUnit - 1);
    TSMemoryNode *chosen = nullptr;
    // A fixed address is honoured only if one free node holds the whole rounded block from there
    // on; otherwise the call fails and tries no other place.
    if (address) {
        for (TSMemoryNode *n = NodeList.GetHead(); n != NodeList.EndOfList(); n = n->GetNext())
            if (n->IsFree() && n->Size >= r && n->Contains(address) && address + r <= n->Address + n->Size) {
                chosen = n;
                break;
            }
    } else if (best_fit) {
        // The strict comparison keeps the lowest address among equally small fits.
        for (TSMemoryNode *n = NodeList.GetHead(); n != NodeList.EndOfList(); n = n->GetNext())
            if (n->IsFree() && n->Size >= r && (!chosen || n->Size < chosen->Size))
                chosen = n;
    } else if (allocate_from_top) {
        // The "top" is the low end of the pool: this search starts at the lowest address, while
        // the default one starts at the highest.
        for (TSMemoryNode *n = NodeList.GetHead(); n != NodeList.EndOfList() && !chosen; n = n->GetNext())
            if (n->IsFree() && n->Size >= r)
                chosen = n;
    } else {
        for (TSMemoryNode *n = NodeList.GetTail(); n != NodeList.EndOfList() && !chosen; n = n->GetPrev())
            if (n->IsFree() && n->Size >= r)
                chosen = n;
    }
    if (!chosen)
        return 0;
    // In a free node at 1024 of size 512, a block of 128 goes to 1024 from the top and to 1408
    // otherwise.
    const int at = address             ? address
                   : allocate_from_top ? chosen->Address
                                       : chosen->Address + chosen->Size - r;
    // A fixed address of 1152 in that same node leaves 128 below and 256 above, so two more nodes
    // are needed.
    const int below = at - chosen->Address;
    const int above = chosen->Address + chosen->Size - (at + r);
    // The chosen node keeps the part below, or else the part above, or else
    // becomes the block; every further node must exist before anything changes.
    const int needed = below > 0 && above > 0 ? 2 : below > 0 || above > 0 ? 1 : 0;
    if (NumUnusedNodes < needed)
        return 0;
    AmountFree -= r;
    // Taking from a largest block may leave a smaller maximum; the search for it waits until
    // GetLargestFreeBlock is called.
    if (chosen->Size == LargestFree)
        NeedToRecalcLargestFree = true;
    TSMemoryNode *block = chosen;
    if (below > 0 || above > 0) {
        block = TakeNode();
        if (below > 0) {
            // The chosen node stays free as the lower part, with the block and then the rest added
            // after it to keep address order.
            chosen->Size = below;
            chosen->AddAfter(block);
            if (above > 0) {
                TSMemoryNode *rest = TakeNode();
                rest->Address = at + r;
                rest->Size = above;
                block->AddAfter(rest);
            }
        } else {
            // With nothing below, the chosen node shrinks to the upper part and the block goes in
            // front of it.
            chosen->Address = at + r;
            chosen->Size = above;
            chosen->AddBefore(block);
        }
    }
    block->Address = at;
    block->Size = r;
    block->Allocated = true;
    block->DParams = dparams ? *dparams : TSMemoryNode::DefragParams{};
    // Set after DParams is assigned, which would overwrite it. It holds the requested size, while
    // the node's Size is the rounded one.
    block->DParams.LoadedSize = size;
    SetName(block->DebugName, debug_name);
    bUnpoisonMemory(At(at), static_cast<size_t>(r));
    Updated = true;
    ++AllocationNumber;
    return at;
}

// Takes the exact start of a block. An unknown address or an already free block changes nothing
// but Updated.
void TSMemoryPool::Free(void *address) {
    Updated = true;
    TSMemoryNode *n = FindNode(address);
    if (!n || !n->Allocated)
        return;
    n->Allocated = false;
    n->DebugName[0] = 0;
    n->DParams = TSMemoryNode::DefragParams{};
    AmountFree += n->Size;
    // Done before merging, while n still describes just the freed block; free neighbours are
    // poisoned already.
    bPoisonMemory(At(n->Address), static_cast<size_t>(n->Size));
    TSMemoryNode *prev = n->GetPrev();
    // Joins the lower neighbour first, and n moves to it so that the upper one can join as well.
    // Freeing 128 between free blocks of 64 and 32 leaves one node of 224.
    if (prev != NodeList.EndOfList() && prev->IsFree()) {
        prev->Size += n->Size;
        NodeList.Remove(n);
        RecycleNode(n);
        n = prev;
    }
    TSMemoryNode *next = n->GetNext();
    if (next != NodeList.EndOfList() && next->IsFree()) {
        n->Size += next->Size;
        NodeList.Remove(next);
        RecycleNode(next);
    }
    if (n->Size > LargestFree)
        LargestFree = n->Size;
}

// The walk runs only after Malloc has taken from a largest block; Free raises the value itself.
int TSMemoryPool::GetLargestFreeBlock() {
    if (NeedToRecalcLargestFree) {
        NeedToRecalcLargestFree = false;
        LargestFree = 0;
        for (TSMemoryNode *n = NodeList.GetHead(); n != NodeList.EndOfList(); n = n->GetNext())
            if (n->IsFree() && n->Size > LargestFree)
                LargestFree = n->Size;
    }
    return LargestFree;
}

// A null node starts at the chosen end, and null comes back once the list is done.
TSMemoryNode *TSMemoryPool::GetNextNode(bool forward, TSMemoryNode *node) {
    TSMemoryNode *n = node ? (forward ? node->GetNext() : node->GetPrev())
                           : (forward ? NodeList.GetHead() : NodeList.GetTail());
    return n == NodeList.EndOfList() ? nullptr : n;
}

TSMemoryNode *TSMemoryPool::GetNextFreeNode(bool forward, TSMemoryNode *node) {
    // Steps at least once, so passing the last result back in moves on to the next match.
    do
        node = GetNextNode(forward, node);
    while (node && !node->IsFree());
    return node;
}

TSMemoryNode *TSMemoryPool::GetNextAllocatedNode(bool forward, TSMemoryNode *node) {
    do
        node = GetNextNode(forward, node);
    while (node && !node->IsAllocated());
    return node;
}

// Matches block starts only; an address inside a block gives null.
TSMemoryNode *TSMemoryPool::FindNode(int address) {
    if (address < BottomAddress || address >= BottomAddress + TotalSize)
        return nullptr;
    for (TSMemoryNode *n = NodeList.GetHead(); n != NodeList.EndOfList(); n = n->GetNext())
        if (n->Address == address)
            return n;
    return nullptr;
}

TSMemoryNode *TSMemoryPool::FindNode(const void *p) {
    const uint32_t offset = bArenaOffset(p);
    return offset ? FindNode(static_cast<int>(offset)) : nullptr;
}

bool TSMemoryPool::AreUserAllocationsLoading() {
    for (TSMemoryNode *n = NodeList.GetHead(); n != NodeList.EndOfList(); n = n->GetNext())
        if (n->IsUserAllocation() && n->DParams.Loading)
            return true;
    return false;
}

void *TSMemoryPool::OverrideMalloc(void *pool, int size, const char *name, int, int flags) {
    TSMemoryPool *p = static_cast<TSMemoryPool *>(pool);
    char debug[32] = "";
    if (name) {
        // Copied because PrefixDebugName edits in place. The tag can push the end of a long name
        // out of the 32 bytes.
        std::snprintf(debug, sizeof(debug), "%s", name);
        PrefixDebugName(debug, sizeof(debug), "[U]");
    }
    const bool best_fit = (flags & MEMORY_FLAG_BEST_FIT) != 0;
    const bool from_top = (flags & MEMORY_FLAG_TOP) != 0;
    // Bits 19 to 29 of flags carry the offset as a multiple of 4, up to 8188.
    const int offset = (flags >> 17) & 0x1FFC;
    // The pad is the offset rounded up to whole units, so the returned
    // address stays inside the block for any offset.
    const int pad = (offset + kUnit - 1) & ~(kUnit - 1);
    // Keeps size + pad within an int.
    if (size < 0 || size > 0x7FFFFFFF - pad)
        return nullptr;
    const int at = p->Malloc(size + pad, nullptr, debug, best_fit, from_top);
    if (!at)
        return nullptr;
    // Puts the returned address plus the offset on a unit boundary. With a unit of 16 and an
    // offset of 20, pad is 32 and the caller gets at + 12, so 20 bytes further on is at + 32.
    return At(at + pad - offset);
}

void TSMemoryPool::OverrideFree(void *pool, void *p) {
    // The returned address lies less than one unit past the block's start, so rounding down
    // recovers it: at + 12 goes back to at with a unit of 16.
    const uint32_t offset = bArenaOffset(p);
    if (offset)
        static_cast<TSMemoryPool *>(pool)->Free(
            At(static_cast<int>(offset & ~static_cast<uint32_t>(kUnit - 1))));
}

int TSMemoryPool::OverrideGetAmountFree(void *pool, int) {
    return static_cast<TSMemoryPool *>(pool)->GetAmountFree();
}

int TSMemoryPool::OverrideGetLargestFreeBlock(void *pool, int) {
    return static_cast<TSMemoryPool *>(pool)->GetLargestFreeBlock();
}
