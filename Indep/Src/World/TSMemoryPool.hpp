#pragma once
// The track-streaming pool's own allocator: a fixed store of nodes that
// cover one block in address order, free and allocated, so that the
// streamer can see and rearrange every block. Installed as a numbered pool
// through the base library's pool override, so the ordinary allocator
// reaches it. Addresses are arena offsets; sizes are multiples of 128.

#include <cstdint>

#include "Nokra/bList.hpp"
#include "Nokra/bMemory.hpp"

struct TrackStreamingSection;

struct TSMemoryNode : public bTNode<TSMemoryNode> {
    struct DefragParams {
        bool Loading; // a user block still being filled: it may not move
        bool Defragmentable;
        void (*DefragFunction)(void *new_address, void *old_address, int size);
        int32_t LoadedSize; // the size asked for
        TrackStreamingSection *pSection;
    };
    int32_t Address;
    int32_t Size;
    bool Allocated;
    DefragParams DParams;
    char DebugName[32];

    bool IsFree() const { return !Allocated; }
    bool IsAllocated() const { return Allocated; }
    bool Contains(int address) const { return address >= Address && address < Address + Size; }
    bool IsUserAllocation() const { return Allocated && !DParams.pSection; }
    bool CanDefragment() const {
        return Allocated && (DParams.pSection || (DParams.Defragmentable && !DParams.Loading));
    }
    // The block's host address (start, or end when `end`), plus an offset.
    void *GetAddress(bool end, int offset) const;
};

class TSMemoryPool {
public:
    static constexpr int kNumNodes = 192;
    static constexpr int kUnit = 128;

    // Takes the block [address, address + size) (a 128-byte aligned arena
    // range) and registers itself as pool pool_num.
    TSMemoryPool(void *address, int size, const char *name, int pool_num);
    ~TSMemoryPool();
    TSMemoryPool(const TSMemoryPool &) = delete;
    TSMemoryPool &operator=(const TSMemoryPool &) = delete;

    // The block's arena offset, or 0 when no free node fits or no node is
    // left for the split.
    int Malloc(int size, const TSMemoryNode::DefragParams *dparams, const char *debug_name, bool best_fit,
               bool allocate_from_top, int address = 0);
    // An address that starts no allocated node is ignored.
    void Free(void *address);
    int GetAmountFree() const { return AmountFree; }
    int GetLargestFreeBlock();
    TSMemoryNode *GetNextNode(bool forward, TSMemoryNode *node);
    TSMemoryNode *GetNextFreeNode(bool forward, TSMemoryNode *node);
    TSMemoryNode *GetNextAllocatedNode(bool forward, TSMemoryNode *node);
    // The node starting at the arena offset, or null.
    TSMemoryNode *FindNode(int address);
    TSMemoryNode *FindNode(const void *p);
    bool AreUserAllocationsLoading();
    int GetPoolChecksum() const { return 0; }
    int GetNumUnusedNodes() const { return NumUnusedNodes; }
    int GetBottomAddress() const { return BottomAddress; }
    int GetTotalSize() const { return TotalSize; }
    bool TakeUpdated() {
        const bool u = Updated;
        Updated = false;
        return u;
    }

    // The base library's hooks for the pool number.
    static void *OverrideMalloc(void *pool, int size, const char *name, int line, int flags);
    static void OverrideFree(void *pool, void *p);
    static int OverrideGetAmountFree(void *pool, int pool_num);
    static int OverrideGetLargestFreeBlock(void *pool, int pool_num);

    int PoolNum;
    const char *DebugName;
    int BottomAddress;
    int TotalSize;
    bool TracingEnabled = true;
    bool Updated = false;
    int AllocationNumber = 0;
    int AmountFree;
    int LargestFree;
    bool NeedToRecalcLargestFree = false;
    bTList<TSMemoryNode> UnusedNodeList;
    bTList<TSMemoryNode> NodeList;
    TSMemoryNode MemoryNodes[kNumNodes];
    MemoryPoolOverrideInfo OverrideInfo;

private:
    int NumUnusedNodes = 0;
    TSMemoryNode *TakeNode();
    void RecycleNode(TSMemoryNode *node);
};

// Rewrites name as "<prefix> <name>", dropping an earlier "[..] " prefix; cut to size.
void PrefixDebugName(char *name, int size, const char *prefix);
