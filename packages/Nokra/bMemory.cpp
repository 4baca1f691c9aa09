// Numbered memory pools: first-fit or best-fit allocation over an
// address-ordered free list, with a header in front of every allocation.

#include "Nokra/bMemory.hpp"
#include "Nokra/bFunk.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bPtr32.hpp"
#include "Nokra/bString.hpp"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

MemoryPool *MemoryPools[NUM_MEMORY_POOLS];
MemoryPoolInfo MemoryPoolInfoTable[NUM_MEMORY_POOLS];

int bMemoryTracing = 1;
int bMemoryRandomFillPattern = 0;
int bMemoryAutomaticVerifyPoolIntegrity = 0;
int bMemoryAllocationNumber = 0;
int bMemoryBreakOnAllocationNumber = -1;
int bMemoryPrintDefragLog = -1;
int bMemoryPrintDefragLogSuperVerbose = 0;
int BreakOnLeastAmountFreeDumpPoolNum = -1;
int bMemoryTempHeapPoolNumber = -1;
const char *pTraceDebugText = nullptr;
int TraceDebugLine = 0;

namespace {

// Raw storage: the pools must work before any static constructor has run.
alignas(MemoryPool) unsigned char MemoryPoolMem[NUM_MEMORY_POOLS][sizeof(MemoryPool)];
pthread_once_t MemoryInitOnce = PTHREAD_ONCE_INIT;
int MemoryInitialized = 0;
int DefragLogLastCount = -1;
// Rows with an override; bFree skips their range test while there are none.
int NumOverrides = 0;

MemoryPool *PoolMem(int n) {
    return reinterpret_cast<MemoryPool *>(MemoryPoolMem[n]);
}

// Addresses are printed as arena offsets: they fit the 32-bit fields.
uint32_t Addr(const void *p) {
    uintptr_t base = reinterpret_cast<uintptr_t>(bGetArenaBase());
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) - base);
}

// Pools are known to the host by number, addresses by arena offset.
int PoolID(const MemoryPool *pool) {
    for (int n = 0; n < NUM_MEMORY_POOLS; n++)
        if (MemoryPools[n] == pool || PoolMem(n) == pool)
            return n;
    return -1;
}

// A send hook may allocate; its own allocations are not traced.
thread_local bool InSendTrace = false;

void SendTrace(int function, const void *data, int size) {
    if (InSendTrace)
        return;
    InSendTrace = true;
    bFunkCallASync("VANTREL", function, data, size);
    InSendTrace = false;
}

uint8_t FillByte(uint8_t pattern) {
    if (!bMemoryRandomFillPattern)
        return pattern;
    return static_cast<uint8_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// No debugger on this host: a debug break only marks the place.
void DebugBreak() {}

[[noreturn]] void FatalStop() {
    std::fflush(nullptr);
    std::abort();
}

int RoundUpPowerOfTwo(int a) {
    int p = 1;
    while (p < a && p < (1 << 30))
        p <<= 1;
    return p;
}

int AlignmentOf(int flags, int n) {
    int a = ((flags >> 8) & 0x7FF) * 4;
    if (a == 0)
        a = MemoryPoolInfoTable[n].DefaultAlignment;
    if (a <= 0)
        a = 16;
    if (a & (a - 1))
        a = RoundUpPowerOfTwo(a);
    return a;
}

int AlignmentOffsetOf(int flags) {
    return ((flags >> 19) & 0x7FF) * 4;
}

// Header room in front of the user pointer: the header itself plus the
// 4 bytes that keep it 8-aligned when the user offset is not.
int HeaderRoom(int userOffset) {
    return ALLOCATION_HEADER_SIZE +
           ((MEMORY_GRANULARITY - (userOffset & (MEMORY_GRANULARITY - 1))) & (MEMORY_GRANULARITY - 1));
}

AllocationHeader *HeaderOf(const void *p) {
    uintptr_t h = reinterpret_cast<uintptr_t>(p) - ALLOCATION_HEADER_SIZE;
    return reinterpret_cast<AllocationHeader *>(h & ~static_cast<uintptr_t>(MEMORY_GRANULARITY - 1));
}

void InitMainPool() {
    uint8_t *base = bGetArenaBase();
    uint32_t size = bGetArenaSize();
    uint8_t *start = base + ARENA_RESERVED_BYTES;
    MemoryPoolInfo &row = MemoryPoolInfoTable[0];
    row.DefaultAlignment = 16;
    row.OverflowPoolNumber = -1;
    row.TopMeansLargerAddress = 0;
    if (bMemoryTracing)
        SendTrace(24, nullptr, 0);
    MemoryPool *pool = new (PoolMem(0)) MemoryPool;
    // Filling the whole arena would commit every one of its pages.
    pool->Init(start, static_cast<int>(size - ARENA_RESERVED_BYTES), "Main Pool", false);
    MemoryPools[0] = pool;
    __atomic_store_n(&MemoryInitialized, 1, __ATOMIC_RELEASE);
}

bool InFreeOrHeaderRange(const MemoryPool *pool, const void *p, const bNode *sentinel) {
    if (p == sentinel)
        return true;
    if ((reinterpret_cast<uintptr_t>(p) & (MEMORY_GRANULARITY - 1)) != 0)
        return false;
    return pool->Contains(p);
}

void MaybePrintDefragLog(MemoryPool *pool, int n) {
    if (bMemoryPrintDefragLog != n)
        return;
    int count = pool->FreeBlockList.CountElements();
    if (count != DefragLogLastCount || bMemoryPrintDefragLogSuperVerbose) {
        pool->PrintAllocationsByAddress(0, 0x7FFFFFFF);
        DefragLogLastCount = count;
    }
}

void AutoVerify(int n) {
    int every = bMemoryAutomaticVerifyPoolIntegrity;
    if (every != 0 && bMemoryAllocationNumber % every == 0)
        bVerifyPoolIntegrity(n);
}

int CheckFlipMemoryByAddress(AllocationHeader *a, AllocationHeader *b) {
    uintptr_t ra = reinterpret_cast<uintptr_t>(a) - a->FrontPadding;
    uintptr_t rb = reinterpret_cast<uintptr_t>(b) - b->FrontPadding;
    return rb >= ra ? 1 : 0;
}

// ---- free-block tree: a treap keyed by address, each node knowing the
// largest Size below it ----

int SubtreeMax(const FreeBlock *b) {
    return b ? b->MaxSize : 0;
}

bool Before(const void *a, const void *b) {
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

void Refresh(FreeBlock *b) {
    int m = b->Size;
    if (SubtreeMax(b->Left) > m)
        m = b->Left->MaxSize;
    if (SubtreeMax(b->Right) > m)
        m = b->Right->MaxSize;
    b->MaxSize = m;
}

// Ancestors change only while a node's largest size does; that holds when
// the tree was whole before one node's Size changed. After rotations the
// whole path is refreshed.
void RefreshUp(FreeBlock *b, bool wholePath = false) {
    for (; b; b = b->Parent) {
        int old = b->MaxSize;
        Refresh(b);
        if (b->MaxSize == old && !wholePath)
            break;
    }
}

void SetChild(FreeBlock *&root, FreeBlock *parent, FreeBlock *old, FreeBlock *child) {
    if (!parent)
        root = child;
    else if (parent->Left == old)
        parent->Left = child;
    else
        parent->Right = child;
    if (child)
        child->Parent = parent;
}

// Lifts b above its parent.
void RotateUp(FreeBlock *&root, FreeBlock *b) {
    FreeBlock *p = b->Parent;
    FreeBlock *g = p->Parent;
    if (p->Left == b) {
        p->Left = b->Right;
        if (p->Left)
            p->Left->Parent = p;
        b->Right = p;
    } else {
        p->Right = b->Left;
        if (p->Right)
            p->Right->Parent = p;
        b->Left = p;
    }
    p->Parent = b;
    SetChild(root, g, p, b);
    Refresh(p);
    Refresh(b);
}

uint32_t PriorityOf(const void *p) {
    uint64_t x = reinterpret_cast<uintptr_t>(p) >> 3;
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    return static_cast<uint32_t>(x);
}

void TreeInsert(FreeBlock *&root, FreeBlock *b) {
    b->Left = b->Right = nullptr;
    b->MaxSize = b->Size;
    b->Priority = PriorityOf(b);
    FreeBlock *parent = nullptr;
    for (FreeBlock *n = root; n;) {
        parent = n;
        n = Before(b, n) ? n->Left : n->Right;
    }
    b->Parent = parent;
    if (!parent)
        root = b;
    else if (Before(b, parent))
        parent->Left = b;
    else
        parent->Right = b;
    RefreshUp(parent);
    while (b->Parent && b->Parent->Priority < b->Priority)
        RotateUp(root, b);
}

void TreeRemove(FreeBlock *&root, FreeBlock *b) {
    // Sink it to a leaf, then cut it off.
    while (b->Left || b->Right) {
        FreeBlock *c = !b->Right || (b->Left && b->Left->Priority > b->Right->Priority) ? b->Left : b->Right;
        RotateUp(root, c);
    }
    FreeBlock *parent = b->Parent;
    SetChild(root, parent, b, nullptr);
    RefreshUp(parent, true);
}

// to takes from's place in the tree; nothing lies between them by address.
void TreeReplace(FreeBlock *&root, FreeBlock *from, FreeBlock *to) {
    to->Left = from->Left;
    to->Right = from->Right;
    to->Parent = from->Parent;
    to->Priority = from->Priority;
    to->MaxSize = from->MaxSize;
    SetChild(root, from->Parent, from, to);
    if (to->Left)
        to->Left->Parent = to;
    if (to->Right)
        to->Right->Parent = to;
    RefreshUp(to);
}

// The highest block below address a, or null.
FreeBlock *TreeBelow(FreeBlock *root, const void *a) {
    FreeBlock *found = nullptr;
    for (FreeBlock *n = root; n;) {
        if (Before(n, a)) {
            found = n;
            n = n->Right;
        } else {
            n = n->Left;
        }
    }
    return found;
}

// First block in address order (or in reverse) with at least need bytes
// for which fits() holds.
template <class Fits> FreeBlock *TreeFirstFit(FreeBlock *n, int need, bool lowest, Fits &fits) {
    if (!n || n->MaxSize < need)
        return nullptr;
    FreeBlock *first = lowest ? n->Left : n->Right;
    FreeBlock *second = lowest ? n->Right : n->Left;
    if (FreeBlock *f = TreeFirstFit(first, need, lowest, fits))
        return f;
    if (n->Size >= need && fits(n))
        return n;
    return TreeFirstFit(second, need, lowest, fits);
}

} // namespace

int GetAlignmentAdjustTop(uintptr_t address, int alignment, int offset) {
    if (alignment <= 0)
        return 0;
    uintptr_t a = static_cast<uintptr_t>(alignment);
    return static_cast<int>((a - ((address + offset) & (a - 1))) % a);
}

int GetAlignmentAdjustBottom(uintptr_t address, int alignment, int offset) {
    if (alignment <= 0)
        return 0;
    uintptr_t a = static_cast<uintptr_t>(alignment);
    return static_cast<int>(((address + offset) & (a - 1)) % a);
}

// ---- MemoryPool ----

bool MemoryPool::TracingOn() const {
    return bMemoryTracing && DebugTracingEnabled && bVantrelVersion > 0.0f;
}

void MemoryPool::TraceNewPool() {
    bMemoryTraceNewPoolPacket packet{};
    packet.PoolID = PoolID(this);
    if (pDebugName)
        std::snprintf(packet.Name, sizeof packet.Name, "%s", pDebugName);
    SendTrace(25, &packet, sizeof packet);
}

void MemoryPool::TraceDeletePool() {
    bMemoryTraceDeletePoolPacket packet{PoolID(this)};
    SendTrace(26, &packet, sizeof packet);
}

void MemoryPool::TraceFreeMemory(void *address, int size) {
    bMemoryTraceFreePacket packet{PoolID(this), static_cast<int32_t>(Addr(address)), size};
    SendTrace(27, &packet, sizeof packet);
}

void MemoryPool::TraceAllocateMemory(void *address, int size) {
    bMemoryTraceAllocatePacket packet{};
    packet.PoolID = PoolID(this);
    packet.MemoryAddress = static_cast<int32_t>(Addr(address));
    packet.Size = size;
    packet.DebugLine = TraceDebugLine;
    packet.AllocationNumber = bMemoryAllocationNumber;
    int len = 0;
    if (pTraceDebugText) {
        std::snprintf(packet.DebugText, sizeof packet.DebugText, "%s", pTraceDebugText);
        len = static_cast<int>(std::strlen(packet.DebugText));
    }
    SendTrace(28, &packet, 21 + len);
    pTraceDebugText = nullptr;
    TraceDebugLine = 0;
}

void MemoryPool::UpdateTraceInformation() {
    if (!DebugTracingEnabled || !(bVantrelVersion > 0.0f))
        return;
    LockMemoryPool();
    int saved = bMemoryAllocationNumber;
    TraceNewPool();
    for (FreeBlock *b = FreeBlockList.GetHead(); b != FreeBlockList.EndOfList(); b = b->GetNext())
        TraceFreeMemory(b, b->Size);
    for (AllocationHeader *h = AllocationHeaderList.GetHead(); h != AllocationHeaderList.EndOfList();
         h = h->GetNext())
        TraceAllocateMemory(reinterpret_cast<uint8_t *>(h) - h->FrontPadding, h->Size);
    bMemoryAllocationNumber = saved;
    UnlockMemoryPool();
}

void MemoryPool::Init(void *address, int size, const char *name, bool debugFill) {
    FreeBlockList.InitList();
    FreeBlockTree = nullptr;
    AllocationHeaderList.InitList();
    // Ranges start and end on the granularity so every header is aligned.
    uintptr_t a = reinterpret_cast<uintptr_t>(address);
    uintptr_t start = (a + MEMORY_GRANULARITY - 1) & ~static_cast<uintptr_t>(MEMORY_GRANULARITY - 1);
    int lost = static_cast<int>(start - a);
    int usable = size > lost ? (size - lost) & ~(MEMORY_GRANULARITY - 1) : 0;
    InitialAddress = reinterpret_cast<uint8_t *>(start);
    InitialSize = usable;
    NumAllocations = TotalNumAllocations = 0;
    PoolSize = AmountAllocated = MostAmountAllocated = AmountFree = LeastAmountFree = 0;
    BreakOnLeastAmountFree = -1;
    DebugFillEnabled = debugFill;
    DebugTracingEnabled = true;
    StompReported = false;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&Mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    pDebugName = name;
    if (bMemoryTracing && bVantrelVersion > 0.0f)
        TraceNewPool();
    if (usable >= FREE_BLOCK_SIZE)
        AddMemory(InitialAddress, usable);
}

void MemoryPool::Close() {
    if (NumAllocations > 0) {
        PrintAllocationsByAddress(0, 0x7FFFFFFF);
        DebugBreak();
    }
    if (bMemoryTracing && bVantrelVersion > 0.0f)
        TraceDeletePool();
    pthread_mutex_destroy(&Mutex);
}

void MemoryPool::AddMemory(void *address, int size) {
    LockMemoryPool();
    PoolSize += size;
    AddFreeMemory(address, size, nullptr);
    AmountFree = PoolSize - AmountAllocated;
    LeastAmountFree = PoolSize - MostAmountAllocated;
    UnlockMemoryPool();
}

void MemoryPool::AddFreeMemory(void *address, int size, const char *) {
    LockMemoryPool();
    AddFreeMemoryLocked(address, size);
    UnlockMemoryPool();
}

void MemoryPool::AddFreeMemoryLocked(void *address, int size) {
    // A range too small for a free block's header cannot be kept.
    if (size < FREE_BLOCK_SIZE)
        return;
    if (TracingOn())
        TraceFreeMemory(address, size);
    FreeBlock *block = static_cast<FreeBlock *>(address);
    block->Size = size;
    block->MagicNumber = FREE_BLOCK_MAGIC;

    // Its place in address order: after the highest free block below it.
    FreeBlock *end = FreeBlockList.EndOfList();
    FreeBlock *prev = TreeBelow(FreeBlockTree, block);
    if (!prev)
        prev = end;
    FreeBlock *next = prev == end ? FreeBlockList.GetHead() : prev->GetNext();
    bool mergeNext =
        next != end && reinterpret_cast<uint8_t *>(block) + size == reinterpret_cast<uint8_t *>(next);
    bool mergePrev =
        prev != end && reinterpret_cast<uint8_t *>(prev) + prev->Size == reinterpret_cast<uint8_t *>(block);

    uint8_t *fillFrom = reinterpret_cast<uint8_t *>(block) + FREE_BLOCK_SIZE;
    uint8_t *fillTo = reinterpret_cast<uint8_t *>(block) + size;
    if (mergePrev) {
        int grow = size;
        if (mergeNext) {
            grow += next->Size;
            next->Remove();
            TreeRemove(FreeBlockTree, next);
            fillTo += FREE_BLOCK_SIZE;
        }
        prev->Size += grow;
        RefreshUp(prev);
        fillFrom = reinterpret_cast<uint8_t *>(block);
    } else if (mergeNext) {
        block->Size += next->Size;
        prev->bNode::AddAfter(block);
        next->Remove();
        TreeReplace(FreeBlockTree, next, block);
        fillTo += FREE_BLOCK_SIZE;
    } else {
        prev->bNode::AddAfter(block);
        TreeInsert(FreeBlockTree, block);
    }
    if (DebugFillEnabled && fillTo > fillFrom)
        std::memset(fillFrom, FillByte(0xEE), static_cast<size_t>(fillTo - fillFrom));
}

void MemoryPool::FreeMemory(void *address, int size, const char *) {
    LockMemoryPool();
    FreeMemoryLocked(address, size);
    UnlockMemoryPool();
}

void MemoryPool::FreeMemoryLocked(void *address, int size) {
    AddFreeMemoryLocked(address, size);
    AmountAllocated -= size;
    NumAllocations -= 1;
    AmountFree = PoolSize - AmountAllocated;
}

void *MemoryPool::AllocateMemory(int size, int alignment, int alignOffset, bool top, bool bestFit,
                                 int *outSize) {
    LockMemoryPool();
    void *range = AllocateMemoryLocked(size, alignment, alignOffset, top, bestFit, outSize);
    UnlockMemoryPool();
    return range;
}

void *MemoryPool::AllocateMemoryLocked(int size, int alignment, int alignOffset, bool top, bool bestFit,
                                       int *outSize) {
    int need = (size + MEMORY_GRANULARITY - 1) & ~(MEMORY_GRANULARITY - 1);
    if (need < FREE_BLOCK_SIZE)
        need = FREE_BLOCK_SIZE;

    FreeBlock *end = FreeBlockList.EndOfList();
    FreeBlock *best = nullptr;
    int bestAdjust = 0;
    int bestRemainder = 0x7FFFFFFF;
    // A candidate leaves nothing, or enough for a free block.
    auto consider = [&](FreeBlock *b) {
        uintptr_t at = top ? reinterpret_cast<uintptr_t>(b) : reinterpret_cast<uintptr_t>(b) + b->Size - need;
        int adjust = top ? GetAlignmentAdjustTop(at, alignment, alignOffset)
                         : GetAlignmentAdjustBottom(at, alignment, alignOffset);
        int64_t remainder = static_cast<int64_t>(b->Size) - need - adjust;
        if ((remainder == 0 || remainder >= FREE_BLOCK_SIZE) && remainder < bestRemainder) {
            best = b;
            bestAdjust = adjust;
            bestRemainder = static_cast<int>(remainder);
            return true;
        }
        return false;
    };
    if (bestFit) {
        for (FreeBlock *b = top ? FreeBlockList.GetHead() : FreeBlockList.GetTail(); b != end;
             b = top ? b->GetNext() : b->GetPrev()) {
            if (b->Size >= need && consider(b) && bestRemainder == 0)
                break;
        }
    } else {
        TreeFirstFit(FreeBlockTree, need, top, consider);
    }
    if (!best)
        return nullptr;

    int total = need + bestAdjust;
    uint8_t *range;
    if (top) {
        range = reinterpret_cast<uint8_t *>(best);
        if (best->Size != total) {
            FreeBlock *rest = reinterpret_cast<FreeBlock *>(range + total);
            rest->Size = best->Size - total;
            rest->MagicNumber = FREE_BLOCK_MAGIC;
            best->bNode::AddAfter(rest);
            best->Remove();
            TreeReplace(FreeBlockTree, best, rest);
        } else {
            best->Remove();
            TreeRemove(FreeBlockTree, best);
        }
    } else {
        int oldSize = best->Size;
        best->Size -= total;
        range = reinterpret_cast<uint8_t *>(best) + oldSize - total;
        if (best->Size == 0) {
            best->Remove();
            TreeRemove(FreeBlockTree, best);
        } else {
            RefreshUp(best);
        }
    }

    if (DebugFillEnabled)
        std::memset(range, FillByte(0xAA), static_cast<size_t>(total));
    if (TracingOn())
        TraceAllocateMemory(range, total);

    NumAllocations += 1;
    TotalNumAllocations += 1;
    AmountAllocated += total;
    if (AmountAllocated > MostAmountAllocated)
        MostAmountAllocated = AmountAllocated;
    LeastAmountFree = PoolSize - MostAmountAllocated;
    AmountFree = PoolSize - AmountAllocated;
    if (LeastAmountFree < BreakOnLeastAmountFree && BreakOnLeastAmountFreeDumpPoolNum >= 0) {
        bMemoryPrintAllocationsByAddress(BreakOnLeastAmountFreeDumpPoolNum, 0, 0x7FFFFFFF);
        DebugBreak();
    }
    *outSize = total;
    return range;
}

int MemoryPool::GetAmountFree() {
    LockMemoryPool();
    int sum = 0;
    for (FreeBlock *b = FreeBlockList.GetHead(); b != FreeBlockList.EndOfList(); b = b->GetNext())
        sum += b->Size;
    UnlockMemoryPool();
    return sum;
}

int MemoryPool::GetLargestFreeBlock() {
    LockMemoryPool();
    int largest = SubtreeMax(FreeBlockTree);
    UnlockMemoryPool();
    return largest;
}

bool MemoryPool::VerifyPoolIntegrity(bool checkFill) {
    LockMemoryPool();
    bool sound = true;
    const bNode *freeEnd = FreeBlockList.EndOfList();
    const bNode *prev = freeEnd;
    // Links are trusted only once they are seen to point into this pool.
    // The list is in ascending address order, which also rules out cycles.
    for (bNode *n = FreeBlockList.GetHead(); n != freeEnd;) {
        if (!InFreeOrHeaderRange(this, n, freeEnd) || !InFreeOrHeaderRange(this, n->Next, freeEnd) ||
            !InFreeOrHeaderRange(this, n->Prev, freeEnd) || n->Prev != prev ||
            (n->Next != freeEnd && n->Next <= n)) {
            bReleasePrintf(
                "ERROR:  Links in free memory list are corrupt at 0x%08x.  Previous block was 0x%08x\n",
                Addr(n), Addr(prev));
            sound = false;
            break;
        }
        FreeBlock *b = static_cast<FreeBlock *>(n);
        if (b->MagicNumber != FREE_BLOCK_MAGIC || b->Size < FREE_BLOCK_SIZE ||
            reinterpret_cast<uint8_t *>(b) + b->Size > InitialAddress + InitialSize) {
            bReleasePrintf("ERROR:  Free memory list is missing magic number at 0x%08x\n", Addr(b));
            sound = false;
            break;
        }
        if (checkFill && DebugFillEnabled && !bMemoryRandomFillPattern) {
            const uint8_t *w = reinterpret_cast<const uint8_t *>(b) + FREE_BLOCK_SIZE;
            const uint8_t *wend = reinterpret_cast<const uint8_t *>(b) + b->Size;
            bool filled = true;
            for (; w + 4 <= wend; w += 4) {
                uint32_t word;
                std::memcpy(&word, w, 4);
                if (word != 0xEEEEEEEEu) {
                    filled = false;
                    break;
                }
            }
            if (!filled) {
                bReleasePrintf("ERROR:  Memory stomp detected at 0x%08X.  Freeblock = 0x%08x\n", Addr(w),
                               Addr(b));
                StompReported = true;
                sound = false;
                break;
            }
            if (StompReported)
                break;
        }
        prev = n;
        n = n->Next;
    }
    if (!sound) {
        bReleasePrintf("ERROR:  Stomp detected in pool %s.  Countinue stepping to print allocations.\n",
                       pDebugName ? pDebugName : "");
        DebugBreak();
        PrintAllocationsByAddress(0, 0x7FFFFFFF);
    }

    const bNode *allocEnd = AllocationHeaderList.EndOfList();
    prev = allocEnd;
    // Bounded walk: a damaged link could close a cycle.
    int limit = InitialSize / ALLOCATION_HEADER_SIZE;
    for (bNode *n = AllocationHeaderList.GetHead(); n != allocEnd; limit--) {
        if (limit < 0 || !InFreeOrHeaderRange(this, n, allocEnd) ||
            !InFreeOrHeaderRange(this, n->Next, allocEnd) || !InFreeOrHeaderRange(this, n->Prev, allocEnd) ||
            n->Prev != prev) {
            bReleasePrintf(
                "ERROR:  Links in AllocationHeader list are corrupt at 0x%08x.  Previous header = 0x%08x\n",
                Addr(n), Addr(prev));
            DebugBreak();
            sound = false;
            break;
        }
        AllocationHeader *h = static_cast<AllocationHeader *>(n);
        if (h->MagicNumber != ALLOCATION_MAGIC) {
            bReleasePrintf(
                "ERROR:  AllocationHeader->Magic is clobbered at 0x%08x.  Previous_header - 0x%08x\n",
                Addr(h), Addr(prev));
            DebugBreak();
            sound = false;
            break;
        }
        prev = n;
        n = n->Next;
    }
    UnlockMemoryPool();
    return sound;
}

namespace {
// In-order walk beside the list; false at the first disagreement.
bool CheckSubtree(const FreeBlock *n, const FreeBlock *parent, const FreeBlock *&expect, const bNode *end,
                  int depth) {
    if (!n)
        return true;
    if (depth > 1000 || n->Parent != parent || (parent && n->Priority > parent->Priority))
        return false;
    if (!CheckSubtree(n->Left, n, expect, end, depth + 1))
        return false;
    if (n != expect || expect == end)
        return false;
    expect = static_cast<const FreeBlock *>(expect->Next);
    int m = n->Size;
    if (n->Left && n->Left->MaxSize > m)
        m = n->Left->MaxSize;
    if (n->Right && n->Right->MaxSize > m)
        m = n->Right->MaxSize;
    if (m != n->MaxSize)
        return false;
    return CheckSubtree(n->Right, n, expect, end, depth + 1);
}
} // namespace

bool MemoryPool::CheckFreeBlockTree() {
    LockMemoryPool();
    const FreeBlock *expect = FreeBlockList.GetHead();
    bool ok = CheckSubtree(FreeBlockTree, nullptr, expect, FreeBlockList.EndOfList(), 0) &&
              expect == FreeBlockList.EndOfList();
    UnlockMemoryPool();
    return ok;
}

void MemoryPool::PrintAllocationsByAddress(int low, int high) {
    LockMemoryPool();
    AllocationHeaderList.Sort(CheckFlipMemoryByAddress);
    bReleasePrintf("\nMemoryPool: \"%s\"\n", pDebugName ? pDebugName : "");
    bReleasePrintf("AllocationNumber Address      Size    Debug Text (& Line)\n");
    bReleasePrintf("=========================================================\n");
    const uint8_t *lastEnd = nullptr;
    for (AllocationHeader *h = AllocationHeaderList.GetHead(); h != AllocationHeaderList.EndOfList();
         h = h->GetNext()) {
        const uint8_t *range = reinterpret_cast<const uint8_t *>(h) - h->FrontPadding;
        if (lastEnd && lastEnd != range)
            bReleasePrintf("     *************** FREE   %7d   **************\n",
                           static_cast<int>(range - lastEnd));
        if (low <= 0 && 0 <= high)
            bReleasePrintf("    %5d        0x%08x %7d   %s\n", 0, Addr(range), h->Size, "");
        lastEnd = range + h->Size;
    }
    UnlockMemoryPool();
}

int MemoryPool::GetAllocations(void **array, int max) {
    LockMemoryPool();
    AllocationHeaderList.Sort(CheckFlipMemoryByAddress);
    int count = 0;
    for (AllocationHeader *h = AllocationHeaderList.GetHead();
         h != AllocationHeaderList.EndOfList() && count < max; h = h->GetNext())
        array[count++] = reinterpret_cast<uint8_t *>(h) + ALLOCATION_HEADER_SIZE;
    UnlockMemoryPool();
    return count;
}

// ---- pool table ----

void bMemoryInit() {
    if (!__atomic_load_n(&MemoryInitialized, __ATOMIC_ACQUIRE))
        pthread_once(&MemoryInitOnce, InitMainPool);
}

int bGetFreeMemoryPoolNum() {
    for (int n = 0; n < NUM_MEMORY_POOLS; n++) {
        const MemoryPoolInfo &row = MemoryPoolInfoTable[n];
        if (!row.NumberReserved && !MemoryPools[n] && !row.OverrideInfo)
            return n;
    }
    return -1;
}

void bReserveMemoryPool(int n) {
    MemoryPoolInfoTable[n].NumberReserved = 1;
}

void bInitMemoryPool(int n, void *address, int size, const char *name) {
    uint8_t *p = static_cast<uint8_t *>(address);
    // Every pool lives in the arena, so its memory has arena offsets.
    if (!bAssert(size >= 0 && bArenaContains(p) && (size == 0 || bArenaContains(p + size - 1))))
        return;
    if (!bAssert(MemoryPools[n] == nullptr))
        return;
    MemoryPoolInfo &row = MemoryPoolInfoTable[n];
    row.DefaultAlignment = 16;
    row.OverflowPoolNumber = -1;
    row.TopMeansLargerAddress = 0;
    MemoryPool *pool = new (PoolMem(n)) MemoryPool;
    pool->Init(address, size, name);
    MemoryPools[n] = pool;
}

void bCloseMemoryPool(int n) {
    MemoryPool *pool = MemoryPools[n];
    if (!pool)
        return;
    pool->Close();
    pool->~MemoryPool();
    MemoryPools[n] = nullptr;
}

void bSetMemoryPoolOverrideInfo(int n, MemoryPoolOverrideInfo *info) {
    MemoryPoolInfoTable[n].OverflowPoolNumber = -1;
    if (!MemoryPoolInfoTable[n].OverrideInfo != !info)
        NumOverrides += info ? 1 : -1;
    MemoryPoolInfoTable[n].OverrideInfo = info;
}

void bMemorySetOverflowPoolNumber(int n, int overflow) {
    MemoryPoolInfoTable[n].OverflowPoolNumber = overflow;
}

void bSetMemoryPoolTopDirection(int n, bool topMeansLargerAddress) {
    MemoryPoolInfoTable[n].TopMeansLargerAddress = topMeansLargerAddress;
}

bool bSetMemoryPoolDebugFill(int n, bool on) {
    MemoryPool *pool = MemoryPools[n];
    if (!pool)
        return false;
    bool old = pool->DebugFillEnabled;
    pool->DebugFillEnabled = on;
    return old;
}

bool bSetMemoryPoolDebugTracing(int n, bool on) {
    MemoryPool *pool = MemoryPools[n];
    if (!pool)
        return false;
    bool old = pool->DebugTracingEnabled;
    if (!on) {
        // Leaves a last traced allocation so the host sees the pool's final state.
        void *p = bMalloc(16, n | MEMORY_FLAG_TOP);
        pool->DebugTracingEnabled = on;
        bFree(p);
    } else {
        pool->DebugTracingEnabled = on;
    }
    return old;
}

bool bIsInMemoryPool(int n, const void *p) {
    const MemoryPoolOverrideInfo *o = MemoryPoolInfoTable[n].OverrideInfo;
    if (o) {
        intptr_t a = reinterpret_cast<intptr_t>(p);
        if (a >= o->Address && a < o->Address + o->Size)
            return true;
    }
    MemoryPool *pool = MemoryPools[n];
    return pool && pool->Contains(p);
}

int bGetMemoryPoolNum(const char *name) {
    if (!name)
        return -1;
    for (int n = 0; n < NUM_MEMORY_POOLS; n++) {
        if (MemoryPools[n] && MemoryPools[n]->pDebugName && bStrICmp(MemoryPools[n]->pDebugName, name) == 0)
            return n;
        const MemoryPoolOverrideInfo *o = MemoryPoolInfoTable[n].OverrideInfo;
        if (o && o->Name && bStrICmp(o->Name, name) == 0)
            return n;
    }
    return -1;
}

int bMemoryCreateTempHeapPool(int size) {
    void *mem = bMalloc(size, 0);
    int n = bGetFreeMemoryPoolNum();
    if (!mem || n < 0) {
        bFree(mem);
        return -1;
    }
    bMemoryTempHeapPoolNumber = n;
    bInitMemoryPool(n, mem, size, "TempHeap Pool");
    return n;
}

// ---- allocation ----

void *NokraMalloc(int size, const char *debugText, int debugLine, int flags) {
    int n = flags & 31;
    char text[64];
    const char *label = debugText;
    if (debugLine != 0 && debugText) {
        int len = static_cast<int>(std::strlen(debugText));
        const char *tail = debugText;
        for (int i = len - 1; i >= 1; i--) {
            if (debugText[i] == '\\' || debugText[i] == '/') {
                tail = debugText + i + 1;
                break;
            }
        }
        std::snprintf(text, sizeof text, "%s(line %d)", tail, debugLine);
        label = text;
    }

    // The overflow pool takes every request that it can hold.
    int m = MemoryPoolInfoTable[n].OverflowPoolNumber;
    if (m != -1 && m >= 0 && m < NUM_MEMORY_POOLS && size < bLargestMalloc((flags & ~31) | m)) {
        n = m;
        flags = (flags & ~31) | m;
    }
    MemoryPoolInfo &row = MemoryPoolInfoTable[n];
    if (row.TopMeansLargerAddress)
        flags ^= MEMORY_FLAG_TOP;
    if (row.OverrideInfo)
        return row.OverrideInfo->Malloc(row.OverrideInfo->Pool, size, label, debugLine, flags);

    bMemoryInit();
    MemoryPool *pool = MemoryPools[n];
    // A number without a pool, or a negative size, is refused rather than followed.
    if (!pool || size < 0) {
        EnableReleasePrintf = 1;
        if (!pool)
            bReleasePrintf("ERROR:  No memory pool %d for allocating %s (size = %d)\n", n, label ? label : "",
                           size);
        else
            bReleasePrintf("ERROR:  Bad size %d allocating %s in pool %s\n", size, label ? label : "",
                           pool->pDebugName ? pool->pDebugName : "");
        return nullptr;
    }
    int alignment = AlignmentOf(flags, n);
    int userOffset = AlignmentOffsetOf(flags);
    int room = HeaderRoom(userOffset);
    int offset = userOffset + room;
    // Internal ranges are never aligned more loosely than the granularity.
    int rangeAlignment = alignment < MEMORY_GRANULARITY ? MEMORY_GRANULARITY : alignment;
    bool top = (flags & MEMORY_FLAG_TOP) != 0;

    // Allocation runs on any thread: the debug globals change under the lock.
    pool->LockMemoryPool();
    TraceDebugLine = debugLine;
    pTraceDebugText = label;
    AutoVerify(n);
    int total = 0;
    uint8_t *range = nullptr;
    if (size <= 0x7FFFFFFF - room - MEMORY_GRANULARITY)
        range = static_cast<uint8_t *>(pool->AllocateMemoryLocked(
            size + room, rangeAlignment, offset, top, (flags & MEMORY_FLAG_BEST_FIT) != 0, &total));
    if (!range) {
        pool->UnlockMemoryPool();
        EnableReleasePrintf = 1;
        pool->PrintAllocationsByAddress(0, 0x7FFFFFFF);
        bReleasePrintf("ERROR:  Out of memory in pool %s allocating %s (size = %d).  Largest possible = %d  "
                       "Total = %d\n",
                       pool->pDebugName ? pool->pDebugName : "", label ? label : "", size,
                       bLargestMalloc(flags), bCountFreeMemory(n));
        FatalStop();
    }
    int front = top ? GetAlignmentAdjustTop(reinterpret_cast<uintptr_t>(range), rangeAlignment, offset) : 0;
    uint8_t *user = range + front + room;
    AllocationHeader *h = HeaderOf(user);
    pool->AllocationHeaderList.AddTail(h);
    h->PoolNum = static_cast<uint8_t>(n);
    h->MagicNumber = ALLOCATION_MAGIC;
    h->FrontPadding = static_cast<uint16_t>(reinterpret_cast<uint8_t *>(h) - range);
    h->Size = total;
    h->RequestedSize = size;
    h->Unused = 0;
    if (bMemoryAllocationNumber == bMemoryBreakOnAllocationNumber)
        DebugBreak();
    bMemoryAllocationNumber += 1;
    // The label does not outlive the call.
    pTraceDebugText = nullptr;
    TraceDebugLine = 0;
    pool->UnlockMemoryPool();
    return user;
}

void *bMalloc(int size, int flags) {
    return NokraMalloc(size, nullptr, 0, flags);
}

void bFree(void *p) {
    if (!p)
        return;
    for (int n = 0; n < NUM_MEMORY_POOLS && NumOverrides > 0; n++) {
        MemoryPoolOverrideInfo *o = MemoryPoolInfoTable[n].OverrideInfo;
        if (!o)
            continue;
        intptr_t a = reinterpret_cast<intptr_t>(p);
        if (a < o->Address || a >= o->Address + o->Size)
            continue;
        bool inOrdinary = false;
        for (int k = 1; k < NUM_MEMORY_POOLS && !inOrdinary; k++)
            inOrdinary = MemoryPools[k] && MemoryPools[k]->Contains(p);
        if (!inOrdinary) {
            o->Free(o->Pool, p);
            return;
        }
        break;
    }

    // The header is only read once p is known to lie in a pool.
    AllocationHeader *h = HeaderOf(p);
    MemoryPool *pool = nullptr;
    if (bArenaContains(h) && h->MagicNumber == ALLOCATION_MAGIC && h->PoolNum < NUM_MEMORY_POOLS)
        pool = MemoryPools[h->PoolNum];
    if (!pool || !pool->Contains(h)) {
        EnableReleasePrintf = 1;
        bReleasePrintf("ERROR:  Freeing memory that was not allocated or was freed already at 0x%08x\n",
                       Addr(p));
        FatalStop();
    }
    int n = h->PoolNum;
    pool->LockMemoryPool();
    AutoVerify(n);
    pool->AllocationHeaderList.Remove(h);
    h->MagicNumber = 0;
    pool->FreeMemoryLocked(reinterpret_cast<uint8_t *>(h) - h->FrontPadding, h->Size);
    MaybePrintDefragLog(pool, n);
    pool->UnlockMemoryPool();
}

int bGetMallocSize(const void *p) {
    return p ? HeaderOf(p)->RequestedSize : 0;
}
int bGetMallocPool(const void *p) {
    return p ? HeaderOf(p)->PoolNum : 0;
}
const char *bGetMallocName(const void *p) {
    return p ? "" : nullptr;
}

int bCountFreeMemory(int n) {
    if (MemoryPools[n])
        return MemoryPools[n]->GetAmountFree();
    const MemoryPoolOverrideInfo *o = MemoryPoolInfoTable[n].OverrideInfo;
    return o ? o->GetAmountFree(o->Pool, n) : 0;
}

int bLargestMalloc(int flags) {
    int n = flags & 31;
    MemoryPool *pool = MemoryPools[n];
    if (!pool) {
        const MemoryPoolOverrideInfo *o = MemoryPoolInfoTable[n].OverrideInfo;
        return o ? o->GetLargestFreeBlock(o->Pool, n) : 0;
    }
    int alignment = AlignmentOf(flags, n);
    int slack = alignment > 128 ? alignment : 128;
    int largest = pool->GetLargestFreeBlock() - LARGEST_MALLOC_SLACK - slack;
    return largest > 0 ? largest : 0;
}

bool bVerifyPoolIntegrity(int n) {
    return MemoryPools[n] ? MemoryPools[n]->VerifyPoolIntegrity(true) : true;
}

void bMemoryPrintAllocationsByAddress(int n, int low, int high) {
    if (MemoryPools[n])
        MemoryPools[n]->PrintAllocationsByAddress(low, high);
}

int bMemoryGetAllocations(int n, void **array, int max) {
    return MemoryPools[n] ? MemoryPools[n]->GetAllocations(array, max) : 0;
}

int bMemoryGetAllocationNumber() {
    return bMemoryAllocationNumber;
}

void bMemoryUpdateTraceInformation() {
    SendTrace(24, nullptr, 0);
    for (int n = 0; n < NUM_MEMORY_POOLS; n++)
        if (MemoryPools[n])
            MemoryPools[n]->UpdateTraceInformation();
}

// ---- allocator interface ----

void *bMemoryAllocator::Alloc(size_t size, const Qiv::Allocator::TagValuePair *tags) {
    using namespace Qiv::Allocator;
    int flags;
    if (!tags) {
        flags = (ReverseTopBottom ? 0 : MEMORY_FLAG_TOP) | (PoolNumber & 31) | UserAllocationParams;
    } else {
        flags = MEMORY_FLAG_TOP;
        for (const TagValuePair *t = tags; t; t = t->mNext) {
            switch (t->mTag) {
            case ATT_ALIGNMENT:
                flags |= bMemoryAlignmentFlags(t->mValue.mInt);
                break;
            case ATT_ALIGNMENT_OFFSET:
                flags |= bMemoryAlignmentOffsetFlags(t->mValue.mInt);
                break;
            case ATT_ALLOC_HIGH:
                flags &= ~MEMORY_FLAG_TOP;
                break;
            default:
                break;
            }
        }
        if (ReverseTopBottom)
            flags ^= MEMORY_FLAG_TOP;
        flags |= (PoolNumber & 31) | UserAllocationParams;
    }
    if (size > 0x7FFFFFFF)
        return nullptr;
    return bMalloc(static_cast<int>(size), flags);
}

void bMemoryAllocator::Free(void *p, size_t) {
    bFree(p);
}

int bMemoryAllocator::Release() {
    if (--mRefcount <= 0) {
        delete this;
        return 0;
    }
    return mRefcount;
}

constinit bMemoryAllocator TheMemoryAllocator("gMemoryAllocator", 0, 0, false);
constinit bMemoryAllocator TheMemoryPersistentAllocator("gMemoryPersistentAllocator", 0, 0, false);
bMemoryAllocator *gMemoryAllocator = &TheMemoryAllocator;
bMemoryAllocator *gMemoryPersistentAllocator = &TheMemoryPersistentAllocator;
