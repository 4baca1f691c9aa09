#pragma once
// Numbered memory pools. Every request names its pool, its placement, an
// alignment and an alignment offset in one flags word:
//   bits 0-4 pool, 0x40 top placement, 0x80 best fit,
//   bits 8-18 alignment / 4, bits 19-29 alignment offset / 4.

#include "Nokra/bAllocator.hpp"
#include "Nokra/bList.hpp"

#include <atomic>
#include <cstdint>
#include <sys/single_threaded.h>

constexpr int NUM_MEMORY_POOLS = 32;
constexpr int MEMORY_FLAG_TOP = 0x40;
constexpr int MEMORY_FLAG_BEST_FIT = 0x80;

inline int bMemoryAlignmentFlags(int alignment) {
    return ((alignment / 4) & 0x7FF) << 8;
}
inline int bMemoryAlignmentOffsetFlags(int offset) {
    return ((offset / 4) & 0x7FF) << 19;
}

struct MemoryPoolOverrideInfo {
    const char *Name;
    void *Pool;
    intptr_t Address;
    int32_t Size;
    void *(*Malloc)(void *pool, int size, const char *debugText, int debugLine, int flags);
    void (*Free)(void *pool, void *p);
    int (*GetAmountFree)(void *pool, int poolNumber);
    int (*GetLargestFreeBlock)(void *pool, int poolNumber);
};

struct MemoryPoolInfo {
    int NumberReserved;
    int TopMeansLargerAddress;
    int OverflowPoolNumber;
    int DefaultAlignment;
    MemoryPoolOverrideInfo *OverrideInfo;
};

// Written at the start of every free range.
struct FreeBlock : public bTNode<FreeBlock> {
    int32_t Size;
    int32_t MagicNumber;
};

// Index over a pool's free blocks, kept beside the address-ordered list so
// that a first fit or a neighbour is found without walking every block.
// The pool is cut into regions of 512 bytes; each region has a bitmap of the
// 8-byte granules where a free block starts and the largest Size starting
// there. Above that, each level keeps the largest value of every 16 entries
// of the level below, so a search reads one cache line per level, and a
// bitmap per level says which regions (then which words) hold any block, for
// finding neighbours. It lives in its own mapping: pages are committed only
// where blocks are.
struct FreeBlockIndex {
    static constexpr int REGION_SHIFT = 9;
    static constexpr int GROUP = 16;
    static constexpr int MAX_LEVELS = 8;
    uint8_t *Base;
    int Regions;
    int Levels;
    uint64_t *Starts;
    int32_t *Max[MAX_LEVELS];
    int Count[MAX_LEVELS];
    int OccupiedLevels;
    uint64_t *Occupied[MAX_LEVELS];
    int OccupiedWords[MAX_LEVELS];
    // The block found below the last range freed: the next free often
    // lands beside the same one.
    FreeBlock *BelowHint;
    void *Map;
    size_t MapBytes;
};

// Immediately before the memory handed out. Links are native pointers on
// this host, so the header is larger than the console's.
struct AllocationHeader : public bTNode<AllocationHeader> {
    uint8_t PoolNum;
    uint8_t MagicNumber;
    uint16_t FrontPadding;
    int32_t Size;
    int32_t RequestedSize;
    int32_t Unused;
};

constexpr int32_t FREE_BLOCK_MAGIC = 0x44443333;
constexpr uint8_t ALLOCATION_MAGIC = 0x22;
constexpr int FREE_BLOCK_SIZE = static_cast<int>(sizeof(FreeBlock));
constexpr int ALLOCATION_HEADER_SIZE = static_cast<int>(sizeof(AllocationHeader));
// Every range in a pool starts and ends on this granularity.
constexpr int MEMORY_GRANULARITY = 8;
// Slack that bLargestMalloc keeps back, the console's 92 grown by the
// larger header.
constexpr int LARGEST_MALLOC_SLACK = 92 + (ALLOCATION_HEADER_SIZE - 20);
static_assert(sizeof(FreeBlock) == 24);
static_assert(sizeof(AllocationHeader) == 32);

// Release builds do not fill pool memory with the debugging pattern; debug
// and sanitizer builds do, so verification can find stomped free memory.
#if defined(NDEBUG)
constexpr bool MEMORY_DEFAULT_DEBUG_FILL = false;
#else
constexpr bool MEMORY_DEFAULT_DEBUG_FILL = true;
#endif

// A pool's lock: recursive, and no dearer than one atomic operation each
// way while nobody else wants it (waiters sleep on a futex).
class MemoryPoolLock {
public:
    void Init() {
        State.store(0, std::memory_order_relaxed);
        Owner.store(0, std::memory_order_relaxed);
        Depth = 0;
    }
    void Lock() {
        uintptr_t self = Self();
        if (Owner.load(std::memory_order_relaxed) == self) {
            Depth++;
            return;
        }
        // A process with one thread needs no atomic operation: a second
        // thread can only start from outside the lock, which its creation
        // orders after these stores.
        if (__libc_single_threaded) {
            State.store(1, std::memory_order_relaxed);
        } else {
            uint32_t expected = 0;
            if (!State.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                               std::memory_order_relaxed))
                Contended(expected);
        }
        Owner.store(self, std::memory_order_relaxed);
        Depth = 1;
    }
    void Unlock() {
        if (--Depth > 0)
            return;
        Owner.store(0, std::memory_order_relaxed);
        if (__libc_single_threaded)
            State.store(0, std::memory_order_relaxed);
        else if (State.exchange(0, std::memory_order_release) == 2)
            Wake();
    }

private:
    // 0 free, 1 held, 2 held and somebody sleeps on it.
    std::atomic<uint32_t> State;
    std::atomic<uintptr_t> Owner;
    int Depth;
    static uintptr_t Self() {
        static thread_local char mark;
        return reinterpret_cast<uintptr_t>(&mark);
    }
    void Contended(uint32_t seen);
    void Wake();
};

// Recently freed small blocks of a pool, by size, handed out again before
// the pool's free list is searched. They count as free memory, and go back
// to the free list in batches: when a class fills up, and before anything
// that must see the pool whole (largest block, verification, a request that
// finds no room). Only pools without debug fill or tracing keep them.
struct SmallBlockCache {
    // Ranges of up to 1 KiB of data and a header, in steps of the granularity.
    static constexpr int MAX_RANGE = 1024 + 32;
    static constexpr int CLASSES = MAX_RANGE / 8 + 1;
    static constexpr int CLASS_LIMIT = 256;
    AllocationHeader *Heads[CLASSES];
    uint16_t Counts[CLASSES];
    int Bytes;
    int Limit;
};

// Memory trace packets for the host tool (server "VANTREL", functions 24-28).
struct bMemoryTraceNewPoolPacket {
    int32_t PoolID;
    char Name[32];
};
struct bMemoryTraceDeletePoolPacket {
    int32_t PoolID;
};
struct bMemoryTraceFreePacket {
    int32_t PoolID;
    int32_t MemoryAddress;
    int32_t Size;
};
struct bMemoryTraceAllocatePacket {
    int32_t PoolID;
    int32_t MemoryAddress;
    int32_t Size;
    int32_t DebugLine;
    int32_t AllocationNumber;
    char DebugText[48];
};
static_assert(sizeof(bMemoryTraceNewPoolPacket) == 36);
static_assert(sizeof(bMemoryTraceDeletePoolPacket) == 4);
static_assert(sizeof(bMemoryTraceFreePacket) == 12);
static_assert(sizeof(bMemoryTraceAllocatePacket) == 68);

class MemoryPool {
public:
    const char *pDebugName;
    bTList<FreeBlock> FreeBlockList;
    FreeBlockIndex FreeIndex;
    bTList<AllocationHeader> AllocationHeaderList;
    uint8_t *InitialAddress;
    int InitialSize;
    int NumAllocations;
    int TotalNumAllocations;
    int PoolSize;
    int AmountAllocated;
    int MostAmountAllocated;
    int AmountFree;
    int LeastAmountFree;
    int BreakOnLeastAmountFree;
    bool DebugFillEnabled;
    bool DebugTracingEnabled;
    bool StompReported;
    MemoryPoolLock Mutex;
    SmallBlockCache Cache;

    void Init(void *address, int size, const char *name, bool debugFill = MEMORY_DEFAULT_DEBUG_FILL);
    void Close();
    void AddMemory(void *address, int size);
    void AddFreeMemory(void *address, int size, const char *name);
    void FreeMemory(void *address, int size, const char *name);
    void *AllocateMemory(int size, int alignment, int alignOffset, bool top, bool bestFit, int *outSize);
    // The same, for callers that already hold the pool's lock.
    void AddFreeMemoryLocked(void *address, int size);
    void FreeMemoryLocked(void *address, int size);
    void *AllocateMemoryLocked(int size, int alignment, int alignOffset, bool top, bool bestFit,
                               int *outSize);
    int GetAmountFree();
    int GetLargestFreeBlock();
    // Puts every cached small block back on the free list (merged).
    void ReturnCachedBlocks();
    int CountFreeBlocks();
    // Turns debug fill on or off; switching it on fills the free memory, so
    // that verification does not take the old contents for a stomp.
    bool SetDebugFill(bool on);
    bool VerifyPoolIntegrity(bool checkFill);
    // True when the free-block index holds exactly the free list.
    bool CheckFreeBlockTree();
    void PrintAllocationsByAddress(int low, int high);
    int GetAllocations(void **array, int max);
    void TraceNewPool();
    void TraceDeletePool();
    void TraceFreeMemory(void *address, int size);
    void TraceAllocateMemory(void *address, int size);
    void UpdateTraceInformation();
    bool TracingOn() const;
    void LockMemoryPool() { Mutex.Lock(); }
    void UnlockMemoryPool() { Mutex.Unlock(); }
    bool CacheOn() const { return !DebugFillEnabled && !TracingOn(); }
    // The cached block for an allocation of this many range bytes at the
    // default alignment, or null; and the way back.
    AllocationHeader *TakeCachedBlock(int need);
    // Carves several blocks of that size at once; returns the first, counted
    // as allocated, and caches the rest. Null when the pool has no room.
    AllocationHeader *CutCachedBlocks(int need, bool top);
    // A range taken from the free list, not yet counted as allocated.
    void *CarveLocked(int size, int alignment, int alignOffset, bool top, bool bestFit, int *outSize);
    void CacheBlock(AllocationHeader *h, int need);
    bool Contains(const void *p) const {
        const uint8_t *q = static_cast<const uint8_t *>(p);
        return q >= InitialAddress && q < InitialAddress + InitialSize;
    }
};

extern MemoryPool *MemoryPools[NUM_MEMORY_POOLS];
extern MemoryPoolInfo MemoryPoolInfoTable[NUM_MEMORY_POOLS];

extern int bMemoryTracing;
extern int bMemoryRandomFillPattern;
extern int bMemoryAutomaticVerifyPoolIntegrity;
extern int bMemoryAllocationNumber;
extern int bMemoryBreakOnAllocationNumber;
extern int bMemoryPrintDefragLog;
extern int bMemoryPrintDefragLogSuperVerbose;
extern int BreakOnLeastAmountFreeDumpPoolNum;
extern int bMemoryTempHeapPoolNumber;
extern const char *pTraceDebugText;
extern int TraceDebugLine;

void bMemoryInit();
int bGetFreeMemoryPoolNum();
void bReserveMemoryPool(int n);
// The range must lie in the memory arena; another range is refused.
void bInitMemoryPool(int n, void *address, int size, const char *name);
void bCloseMemoryPool(int n);
void bSetMemoryPoolOverrideInfo(int n, MemoryPoolOverrideInfo *info);
void bMemorySetOverflowPoolNumber(int n, int overflow);
void bSetMemoryPoolTopDirection(int n, bool topMeansLargerAddress);
bool bSetMemoryPoolDebugFill(int n, bool on);
bool bSetMemoryPoolDebugTracing(int n, bool on);
bool bIsInMemoryPool(int n, const void *p);
int bGetMemoryPoolNum(const char *name);
int bMemoryCreateTempHeapPool(int size);

void *NokraMalloc(int size, const char *debugText, int debugLine, int flags);
void *bMalloc(int size, int flags);
// A block of pool (flags & 31) whose data starts exactly at address, or
// null when that range is not free (or breaks the flags' alignment).
void *bMallocAt(void *address, int size, int flags);
void bFree(void *p);
int bGetMallocSize(const void *p);
int bGetMallocPool(const void *p);
const char *bGetMallocName(const void *p);
int bCountFreeMemory(int n);
int bLargestMalloc(int flags);
bool bVerifyPoolIntegrity(int n);
void bMemoryPrintAllocationsByAddress(int n, int low, int high);
int bMemoryGetAllocations(int n, void **array, int max);
int bMemoryGetAllocationNumber();
void bMemoryUpdateTraceInformation();

int GetAlignmentAdjustTop(uintptr_t address, int alignment, int offset);
int GetAlignmentAdjustBottom(uintptr_t address, int alignment, int offset);

class bMemoryAllocator : public Qiv::Allocator::IAllocator {
public:
    int mRefcount;
    const char *DebugName;
    int PoolNumber;
    int UserAllocationParams;
    bool ReverseTopBottom;

    constexpr bMemoryAllocator(const char *name, int pool, int userParams, bool reverse)
        : mRefcount(1), DebugName(name), PoolNumber(pool), UserAllocationParams(userParams),
          ReverseTopBottom(reverse) {}

    void *Alloc(size_t size, const Qiv::Allocator::TagValuePair *tags) override;
    void Free(void *p, size_t size) override;
    int AddRef() override { return ++mRefcount; }
    int Release() override;
    ~bMemoryAllocator() override {}
};

extern bMemoryAllocator TheMemoryAllocator;
extern bMemoryAllocator TheMemoryPersistentAllocator;
extern bMemoryAllocator *gMemoryAllocator;
extern bMemoryAllocator *gMemoryPersistentAllocator;
