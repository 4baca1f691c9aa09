// Numbered memory pools: first-fit or best-fit allocation over an
// address-ordered free list, with a header in front of every allocation.

#include "Nokra/bMemory.hpp"
#include "Nokra/bFunk.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bPtr32.hpp"
#include "Nokra/bSanitize.hpp"
#include "Nokra/bString.hpp"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <linux/futex.h>
#include <new>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The lists of a pool run through free memory and headers, which the
// sanitizer build keeps poisoned; this file is built without its checks and
// walks them with these rather than with the list class's own calls.
template <class T> T *NextOf(const T *n) {
    return static_cast<T *>(n->Next);
}
template <class T> T *PrevOf(const T *n) {
    return static_cast<T *>(n->Prev);
}
void LinkAfter(bNode *at, bNode *n) {
    n->Prev = at;
    n->Next = at->Next;
    at->Next->Prev = n;
    at->Next = n;
}
void LinkBefore(bNode *at, bNode *n) {
    n->Next = at;
    n->Prev = at->Prev;
    at->Prev->Next = n;
    at->Prev = n;
}
void Unlink(bNode *n) {
    n->Prev->Next = n->Next;
    n->Next->Prev = n->Prev;
}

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
    int count = pool->CountFreeBlocks();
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

// ---- free-block index ----

constexpr int GRANULE_SHIFT = 3;
constexpr int REGION_SHIFT = FreeBlockIndex::REGION_SHIFT;
constexpr int GROUP = FreeBlockIndex::GROUP;
static_assert((1 << GRANULE_SHIFT) == MEMORY_GRANULARITY);
static_assert((1 << (REGION_SHIFT - GRANULE_SHIFT)) == 64, "one bitmap word per region");

int PadToGroup(int n) {
    return (n + GROUP - 1) / GROUP * GROUP;
}

bool IndexCreate(FreeBlockIndex &x, uint8_t *base, int size) {
    x = FreeBlockIndex{};
    x.Base = base;
    int regions =
        size > 0 ? static_cast<int>((static_cast<int64_t>(size) + (1 << REGION_SHIFT) - 1) >> REGION_SHIFT)
                 : 1;
    x.Regions = regions;
    // Every level is padded to whole groups of zeros, so a group is always
    // read whole.
    size_t bytes = (static_cast<size_t>(PadToGroup(regions)) * sizeof(uint64_t));
    int n = regions;
    int levels = 0;
    for (;;) {
        x.Count[levels] = n;
        bytes += static_cast<size_t>(PadToGroup(n)) * sizeof(int32_t);
        levels++;
        if (n == 1 || levels == FreeBlockIndex::MAX_LEVELS)
            break;
        n = (n + GROUP - 1) / GROUP;
    }
    if (x.Count[levels - 1] != 1)
        return false;
    x.Levels = levels;
    int words = (regions + 63) / 64;
    int occupied = 0;
    for (;;) {
        x.OccupiedWords[occupied] = words;
        bytes += static_cast<size_t>(words) * sizeof(uint64_t);
        occupied++;
        if (words == 1 || occupied == FreeBlockIndex::MAX_LEVELS)
            break;
        words = (words + 63) / 64;
    }
    if (x.OccupiedWords[occupied - 1] != 1)
        return false;
    x.OccupiedLevels = occupied;
    long page = sysconf(_SC_PAGESIZE);
    size_t pageSize = page > 0 ? static_cast<size_t>(page) : 4096;
    bytes = (bytes + pageSize - 1) / pageSize * pageSize;
    void *map =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (map == MAP_FAILED) {
        x = FreeBlockIndex{};
        return false;
    }
    x.Map = map;
    x.MapBytes = bytes;
    uint8_t *at = static_cast<uint8_t *>(map);
    x.Starts = reinterpret_cast<uint64_t *>(at);
    at += static_cast<size_t>(PadToGroup(regions)) * sizeof(uint64_t);
    for (int k = 0; k < levels; k++) {
        x.Max[k] = reinterpret_cast<int32_t *>(at);
        at += static_cast<size_t>(PadToGroup(x.Count[k])) * sizeof(int32_t);
    }
    for (int k = 0; k < x.OccupiedLevels; k++) {
        x.Occupied[k] = reinterpret_cast<uint64_t *>(at);
        at += static_cast<size_t>(x.OccupiedWords[k]) * sizeof(uint64_t);
    }
    return true;
}

void IndexDestroy(FreeBlockIndex &x) {
    if (x.Map)
        munmap(x.Map, x.MapBytes);
    x = FreeBlockIndex{};
}

// Bit k set: entry k of the group holds at least need.
uint32_t GroupMask(const int32_t *g, int need) {
#if defined(__SSE2__)
    __m128i lim = _mm_set1_epi32(need - 1);
    uint32_t m = 0;
    for (int i = 0; i < GROUP; i += 4) {
        __m128i v = _mm_load_si128(reinterpret_cast<const __m128i *>(g + i));
        m |= static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(v, lim)))) << i;
    }
    return m;
#else
    uint32_t m = 0;
    for (int i = 0; i < GROUP; i++)
        if (g[i] >= need)
            m |= 1u << i;
    return m;
#endif
}

int HighestBit(uint64_t v) {
    return 63 - __builtin_clzll(v);
}
int LowestBit(uint64_t v) {
    return __builtin_ctzll(v);
}

bool Before(const void *a, const void *b) {
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

int32_t GroupLargest(const int32_t *g) {
    int32_t m = 0;
    for (int j = 0; j < GROUP; j++)
        m = g[j] > m ? g[j] : m;
    return m;
}

// The sizes above the regions are upper bounds: a block that shrinks or goes
// leaves them as they are, and a search that finds a bound too high lowers
// it and goes on. So a carve or a merge touches one or two entries, not
// every level.

// Lowest region at or above from whose bound reaches need, or -1.
int IndexFindFirst(FreeBlockIndex &x, int from, int need) {
    int i = from;
    int k = 0;
    for (;;) {
        if (i >= x.Count[k])
            return -1;
        uint32_t m = GroupMask(x.Max[k] + (i & ~(GROUP - 1)), need) & (~0u << (i & (GROUP - 1)));
        if (!m) {
            if (k + 1 == x.Levels)
                return -1;
            i = (i >> 4) + 1;
            k++;
            continue;
        }
        int found = (i & ~(GROUP - 1)) + LowestBit(m);
        while (k > 0) {
            const int32_t *g = x.Max[k - 1] + found * GROUP;
            uint32_t below = GroupMask(g, need);
            if (!below) {
                x.Max[k][found] = GroupLargest(g);
                break;
            }
            k--;
            found = found * GROUP + LowestBit(below);
        }
        if (k == 0)
            return found;
        i = found + 1;
    }
}

// Highest region at or below from whose bound reaches need, or -1.
int IndexFindLast(FreeBlockIndex &x, int from, int need) {
    int i = from;
    int k = 0;
    for (;;) {
        if (i < 0)
            return -1;
        uint32_t m = GroupMask(x.Max[k] + (i & ~(GROUP - 1)), need) & ((2u << (i & (GROUP - 1))) - 1);
        if (!m) {
            if (k + 1 == x.Levels)
                return -1;
            i = (i >> 4) - 1;
            k++;
            continue;
        }
        int found = (i & ~(GROUP - 1)) + HighestBit(m);
        while (k > 0) {
            const int32_t *g = x.Max[k - 1] + found * GROUP;
            uint32_t below = GroupMask(g, need);
            if (!below) {
                x.Max[k][found] = GroupLargest(g);
                break;
            }
            k--;
            found = found * GROUP + HighestBit(below);
        }
        if (k == 0)
            return found;
        i = found - 1;
    }
}

struct Slot {
    int Region;
    int Bit;
};

Slot SlotOf(const FreeBlockIndex &x, const void *p) {
    size_t off = static_cast<size_t>(static_cast<const uint8_t *>(p) - x.Base);
    return {static_cast<int>(off >> REGION_SHIFT), static_cast<int>((off >> GRANULE_SHIFT) & 63)};
}

FreeBlock *BlockAt(const FreeBlockIndex &x, int region, int bit) {
    return reinterpret_cast<FreeBlock *>(x.Base + (static_cast<size_t>(region) << REGION_SHIFT) +
                                         (static_cast<size_t>(bit) << GRANULE_SHIFT));
}

int32_t RegionLargest(const FreeBlockIndex &x, int r) {
    int32_t m = 0;
    for (uint64_t bits = x.Starts[r]; bits; bits &= bits - 1) {
        int32_t s = BlockAt(x, r, LowestBit(bits))->Size;
        m = s > m ? s : m;
    }
    return m;
}

// A block of v bytes starts in region r: raise the bounds that are lower.
void IndexRaise(FreeBlockIndex &x, int r, int32_t v) {
    for (int k = 0, i = r; k < x.Levels && x.Max[k][i] < v; k++, i >>= 4)
        x.Max[k][i] = v;
}

// The exact largest block under entry i of level k when it is above floor
// (else something no larger than floor); bounds on the way are lowered.
// The child with the highest bound goes first, so exact bounds cost one
// path.
int32_t IndexExact(FreeBlockIndex &x, int k, int i, int32_t floor) {
    if (k == 0) {
        int32_t m = RegionLargest(x, i);
        x.Max[0][i] = m;
        return m;
    }
    int32_t *g = x.Max[k - 1] + i * GROUP;
    int32_t found = 0;
    uint32_t open = (1u << GROUP) - 1;
    for (;;) {
        int32_t limit = found > floor ? found : floor;
        int c = -1;
        for (int j = 0; j < GROUP; j++)
            if ((open >> j & 1) && g[j] > limit && (c < 0 || g[j] > g[c]))
                c = j;
        if (c < 0)
            break;
        open &= ~(1u << c);
        int32_t v = IndexExact(x, k - 1, i * GROUP + c, limit);
        found = v > found ? v : found;
    }
    x.Max[k][i] = GroupLargest(g);
    return found;
}

// Region r has its first block; mark it, and its words up the levels.
void OccupiedSet(FreeBlockIndex &x, int r) {
    for (int k = 0, i = r; k < x.OccupiedLevels; k++, i >>= 6) {
        uint64_t &w = x.Occupied[k][i >> 6];
        bool was = w != 0;
        w |= 1ull << (i & 63);
        if (was)
            return;
    }
}

// Region r lost its last block.
void OccupiedClear(FreeBlockIndex &x, int r) {
    for (int k = 0, i = r; k < x.OccupiedLevels; k++, i >>= 6) {
        uint64_t &w = x.Occupied[k][i >> 6];
        w &= ~(1ull << (i & 63));
        if (w)
            return;
    }
}

// Highest region at or below from that holds a block, or -1.
int OccupiedFindLast(const FreeBlockIndex &x, int from) {
    int i = from;
    int k = 0;
    int found = -1;
    for (;;) {
        if (i < 0)
            return -1;
        uint64_t keep = (i & 63) == 63 ? ~0ull : (2ull << (i & 63)) - 1;
        uint64_t bits = x.Occupied[k][i >> 6] & keep;
        if (bits) {
            found = (i & ~63) + HighestBit(bits);
            break;
        }
        if (k + 1 == x.OccupiedLevels)
            return -1;
        i = (i >> 6) - 1;
        k++;
    }
    for (; k > 0; k--) {
        uint64_t bits = x.Occupied[k - 1][found];
        if (!bits)
            return -1;
        found = found * 64 + HighestBit(bits);
    }
    return found;
}

// A block of this Size now starts at b (new, or grown in place).
void IndexGrew(FreeBlockIndex &x, const FreeBlock *b) {
    Slot s = SlotOf(x, b);
    if (!x.Starts[s.Region])
        OccupiedSet(x, s.Region);
    x.Starts[s.Region] |= 1ull << s.Bit;
    IndexRaise(x, s.Region, b->Size);
}

// The block at p is gone; bounds stay as they are.
void IndexGone(FreeBlockIndex &x, const void *p) {
    Slot s = SlotOf(x, p);
    x.Starts[s.Region] &= ~(1ull << s.Bit);
    if (!x.Starts[s.Region]) {
        x.Max[0][s.Region] = 0;
        OccupiedClear(x, s.Region);
    }
}

// The highest free block that starts below p, or null.
FreeBlock *IndexBelow(bTList<FreeBlock> &list, const FreeBlockIndex &x, const void *p) {
    // Beyond either end of the list no search is needed.
    if (list.IsEmpty() || !Before(list.GetHead(), p))
        return nullptr;
    if (Before(list.GetTail(), p))
        return list.GetTail();
    // A block still marked is still free, and one whose successor lies
    // above p is p's predecessor.
    if (FreeBlock *h = x.BelowHint) {
        Slot hs = SlotOf(x, h);
        if (Before(h, p) && (x.Starts[hs.Region] >> hs.Bit & 1) && NextOf(h) != list.EndOfList() &&
            !Before(NextOf(h), p))
            return h;
    }
    Slot s = SlotOf(x, p);
    // A block may start in p's own granule, below p (p is not granule
    // aligned when the caller asks for the block holding an address).
    if ((x.Starts[s.Region] >> s.Bit & 1) && Before(BlockAt(x, s.Region, s.Bit), p))
        return BlockAt(x, s.Region, s.Bit);
    uint64_t bits = x.Starts[s.Region] & ((1ull << s.Bit) - 1);
    if (bits)
        return BlockAt(x, s.Region, HighestBit(bits));
    int r = OccupiedFindLast(x, s.Region - 1);
    return r < 0 ? nullptr : BlockAt(x, r, HighestBit(x.Starts[r]));
}

// First block in address order (or in reverse) holding need for which
// fits() holds.
template <class Fits>
FreeBlock *IndexFirstFit(bTList<FreeBlock> &list, FreeBlockIndex &x, int need, bool lowest, Fits &fits) {
    // The first blocks from the searched end often fit: try them in order
    // before asking the index.
    constexpr int WALK = 8;
    const bNode *end = list.EndOfList();
    FreeBlock *b = lowest ? list.GetHead() : list.GetTail();
    for (int i = 0; i < WALK; i++, b = lowest ? NextOf(b) : PrevOf(b)) {
        if (b == end)
            return nullptr;
        if (b->Size >= need && fits(b))
            return b;
    }
    // A list no longer than the walk has been searched whole: b is the
    // list's own end, which lies outside the pool and has no region.
    if (b == end)
        return nullptr;
    // Nothing before b fits, so the index takes over from b's region. A
    // region searched in vain gets its exact largest size back.
    int from = SlotOf(x, b).Region;
    if (lowest) {
        for (int r = IndexFindFirst(x, from, need); r >= 0; r = IndexFindFirst(x, r + 1, need)) {
            int32_t largest = 0;
            for (uint64_t bits = x.Starts[r]; bits; bits &= bits - 1) {
                FreeBlock *c = BlockAt(x, r, LowestBit(bits));
                if (c->Size >= need && fits(c))
                    return c;
                largest = c->Size > largest ? c->Size : largest;
            }
            x.Max[0][r] = largest;
        }
    } else {
        for (int r = IndexFindLast(x, from, need); r >= 0; r = IndexFindLast(x, r - 1, need)) {
            int32_t largest = 0;
            for (uint64_t bits = x.Starts[r]; bits; bits &= ~(1ull << HighestBit(bits))) {
                FreeBlock *c = BlockAt(x, r, HighestBit(bits));
                if (c->Size >= need && fits(c))
                    return c;
                largest = c->Size > largest ? c->Size : largest;
            }
            x.Max[0][r] = largest;
        }
    }
    return nullptr;
}

} // namespace

int GetAlignmentAdjustTop(uintptr_t address, int alignment, int offset) {
    if (alignment <= 0)
        return 0;
    // The alignment is a power of two: the mask is the remainder.
    uintptr_t a = static_cast<uintptr_t>(alignment);
    return static_cast<int>((a - ((address + offset) & (a - 1))) & (a - 1));
}

int GetAlignmentAdjustBottom(uintptr_t address, int alignment, int offset) {
    if (alignment <= 0)
        return 0;
    uintptr_t a = static_cast<uintptr_t>(alignment);
    return static_cast<int>((address + offset) & (a - 1));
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
    for (FreeBlock *b = FreeBlockList.GetHead(); b != FreeBlockList.EndOfList(); b = NextOf(b))
        TraceFreeMemory(b, b->Size);
    for (AllocationHeader *h = AllocationHeaderList.GetHead(); h != AllocationHeaderList.EndOfList();
         h = NextOf(h))
        TraceAllocateMemory(reinterpret_cast<uint8_t *>(h) - h->FrontPadding, h->Size);
    bMemoryAllocationNumber = saved;
    UnlockMemoryPool();
}

void MemoryPoolLock::Contended(uint32_t seen) {
    // Mark the lock as wanted and sleep until its holder hands it back.
    if (seen != 2)
        seen = State.exchange(2, std::memory_order_acquire);
    while (seen != 0) {
        syscall(SYS_futex, reinterpret_cast<uint32_t *>(&State), FUTEX_WAIT_PRIVATE, 2, nullptr, nullptr, 0);
        seen = State.exchange(2, std::memory_order_acquire);
    }
}

void MemoryPoolLock::Wake() {
    syscall(SYS_futex, reinterpret_cast<uint32_t *>(&State), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void MemoryPool::Init(void *address, int size, const char *name, bool debugFill) {
    FreeBlockList.InitList();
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
    Mutex.Init();
    std::memset(&Cache, 0, sizeof Cache);
    // A pool keeps a small part of itself in cached blocks at most.
    Cache.Limit = usable / 16 < 64 * 1024 ? 64 * 1024 : usable / 16 > 4 << 20 ? 4 << 20 : usable / 16;
    pDebugName = name;
    if (bMemoryTracing && bVantrelVersion > 0.0f)
        TraceNewPool();
    if (!IndexCreate(FreeIndex, InitialAddress, usable)) {
        // Without its index the pool cannot hand out memory; it stays empty.
        EnableReleasePrintf = 1;
        bReleasePrintf("ERROR:  No memory for the free-block index of pool %s\n", name ? name : "");
        InitialSize = 0;
        return;
    }
    if (usable >= FREE_BLOCK_SIZE)
        AddMemory(InitialAddress, usable);
}

void MemoryPool::Close() {
    LockMemoryPool();
    ReturnCachedBlocks();
    UnlockMemoryPool();
    if (NumAllocations > 0) {
        PrintAllocationsByAddress(0, 0x7FFFFFFF);
        DebugBreak();
    }
    if (bMemoryTracing && bVantrelVersion > 0.0f)
        TraceDeletePool();
    IndexDestroy(FreeIndex);
    // The memory goes back to whoever gave it, fit for use again.
    bUnpoisonMemory(InitialAddress, static_cast<size_t>(InitialSize));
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
    uint8_t *at = static_cast<uint8_t *>(address);
    // Only whole granules inside the pool can be indexed; anything else comes
    // from a damaged header and is refused rather than linked in.
    if (at < InitialAddress || size > InitialAddress + InitialSize - at ||
        ((reinterpret_cast<uintptr_t>(at) | static_cast<uintptr_t>(size)) & (MEMORY_GRANULARITY - 1)) != 0) {
        EnableReleasePrintf = 1;
        bReleasePrintf("ERROR:  Freeing a range outside pool %s at 0x%08x (size = %d)\n",
                       pDebugName ? pDebugName : "", Addr(at), size);
        return;
    }
    if (TracingOn())
        TraceFreeMemory(address, size);
    FreeBlock *block = static_cast<FreeBlock *>(address);
    block->Size = size;
    block->MagicNumber = FREE_BLOCK_MAGIC;

    // Its place in address order: after the highest free block below it.
    // Null when no free block lies below it: it then goes first.
    FreeBlock *prev = IndexBelow(FreeBlockList, FreeIndex, block);
    FreeIndex.BelowHint = prev;
    bNode *after = prev ? static_cast<bNode *>(prev) : FreeBlockList.EndOfList();
    FreeBlock *next =
        after->Next != FreeBlockList.EndOfList() ? static_cast<FreeBlock *>(after->Next) : nullptr;
    bool mergeNext = next && at + size == reinterpret_cast<uint8_t *>(next);
    bool mergePrev = prev && reinterpret_cast<uint8_t *>(prev) + prev->Size == at;

    uint8_t *fillFrom = at + FREE_BLOCK_SIZE;
    uint8_t *fillTo = at + size;
    if (mergePrev) {
        int grow = size;
        if (mergeNext) {
            int32_t nextSize = next->Size;
            grow += nextSize;
            Unlink(next);
            IndexGone(FreeIndex, next);
            fillTo += FREE_BLOCK_SIZE;
        }
        prev->Size += grow;
        IndexGrew(FreeIndex, prev);
        fillFrom = at;
    } else if (mergeNext) {
        int32_t nextSize = next->Size;
        block->Size += nextSize;
        LinkAfter(after, block);
        Unlink(next);
        IndexGone(FreeIndex, next);
        IndexGrew(FreeIndex, block);
        fillTo += FREE_BLOCK_SIZE;
    } else {
        LinkAfter(after, block);
        IndexGrew(FreeIndex, block);
    }
    if (DebugFillEnabled && fillTo > fillFrom) {
        bUnpoisonMemory(fillFrom, static_cast<size_t>(fillTo - fillFrom));
        std::memset(fillFrom, FillByte(0xEE), static_cast<size_t>(fillTo - fillFrom));
    }
    bPoisonMemory(at, static_cast<size_t>(size));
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

namespace {

// A request's counts once its range is carved (or taken from the cache).
inline __attribute__((always_inline)) void CountAllocation(MemoryPool *pool, int total) {
    pool->NumAllocations += 1;
    pool->TotalNumAllocations += 1;
    pool->AmountAllocated += total;
    if (pool->AmountAllocated > pool->MostAmountAllocated)
        pool->MostAmountAllocated = pool->AmountAllocated;
    pool->LeastAmountFree = pool->PoolSize - pool->MostAmountAllocated;
    pool->AmountFree = pool->PoolSize - pool->AmountAllocated;
    if (pool->LeastAmountFree < pool->BreakOnLeastAmountFree && BreakOnLeastAmountFreeDumpPoolNum >= 0) {
        bMemoryPrintAllocationsByAddress(BreakOnLeastAmountFreeDumpPoolNum, 0, 0x7FFFFFFF);
        DebugBreak();
    }
}

} // namespace

void *MemoryPool::AllocateMemoryLocked(int size, int alignment, int alignOffset, bool top, bool bestFit,
                                       int *outSize) {
    void *range = CarveLocked(size, alignment, alignOffset, top, bestFit, outSize);
    if (range)
        CountAllocation(this, *outSize);
    return range;
}

void *MemoryPool::CarveLocked(int size, int alignment, int alignOffset, bool top, bool bestFit,
                              int *outSize) {
    // Blocks start and end on whole granules, which the index relies on.
    if (alignment < MEMORY_GRANULARITY)
        alignment = MEMORY_GRANULARITY;
    if (!bAssert(size >= 0 && size <= 0x7FFFFFFF - MEMORY_GRANULARITY && (alignment & (alignment - 1)) == 0 &&
                 (alignOffset & (MEMORY_GRANULARITY - 1)) == 0))
        return nullptr;
    int need = (size + MEMORY_GRANULARITY - 1) & ~(MEMORY_GRANULARITY - 1);
    if (need < FREE_BLOCK_SIZE)
        need = FREE_BLOCK_SIZE;

    const bNode *end = FreeBlockList.EndOfList();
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
             b = top ? NextOf(b) : PrevOf(b)) {
            if (b->Size >= need && consider(b) && bestRemainder == 0)
                break;
        }
    } else {
        IndexFirstFit(FreeBlockList, FreeIndex, need, top, consider);
    }
    if (!best)
        return nullptr;

    int total = need + bestAdjust;
    uint8_t *range;
    if (top) {
        range = reinterpret_cast<uint8_t *>(best);
        int32_t oldSize = best->Size;
        if (oldSize != total) {
            FreeBlock *rest = reinterpret_cast<FreeBlock *>(range + total);
            rest->Size = oldSize - total;
            rest->MagicNumber = FREE_BLOCK_MAGIC;
            LinkAfter(best, rest);
            Unlink(best);
            IndexGone(FreeIndex, best);
            IndexGrew(FreeIndex, rest);
        } else {
            Unlink(best);
            IndexGone(FreeIndex, best);
        }
    } else {
        int oldSize = best->Size;
        best->Size -= total;
        range = reinterpret_cast<uint8_t *>(best) + oldSize - total;
        if (best->Size == 0) {
            Unlink(best);
            IndexGone(FreeIndex, best);
        }
    }

    bUnpoisonMemory(range, static_cast<size_t>(total));
    if (DebugFillEnabled)
        std::memset(range, FillByte(0xAA), static_cast<size_t>(total));
    if (TracingOn())
        TraceAllocateMemory(range, total);
    *outSize = total;
    return range;
}

// A cached block keeps its header, cleared of its magic, and is chained
// through the header's first link.
inline __attribute__((always_inline)) AllocationHeader *MemoryPool::TakeCachedBlock(int need) {
    int c = need / MEMORY_GRANULARITY;
    AllocationHeader *h = Cache.Heads[c];
    // Blocks cut in batches are whole multiples of 16 bytes: one step
    // larger serves as well.
    if (!h && (need & 15) && c + 1 < SmallBlockCache::CLASSES && (h = Cache.Heads[c + 1]) != nullptr)
        c++;
    if (!h)
        return nullptr;
    Cache.Heads[c] = static_cast<AllocationHeader *>(h->Next);
    Cache.Counts[c]--;
    Cache.Bytes -= h->Size;
    return h;
}

void MemoryPool::CacheBlock(AllocationHeader *h, int need) {
    int c = need / MEMORY_GRANULARITY;
    h->Next = Cache.Heads[c];
    Cache.Heads[c] = h;
    Cache.Counts[c]++;
    Cache.Bytes += h->Size;
    if (Cache.Counts[c] < SmallBlockCache::CLASS_LIMIT && Cache.Bytes <= Cache.Limit)
        return;
    // Full: the whole class goes back to the free list at once.
    while (AllocationHeader *b = TakeCachedBlock(need))
        AddFreeMemoryLocked(reinterpret_cast<uint8_t *>(b) - b->FrontPadding, b->Size);
}

AllocationHeader *MemoryPool::CutCachedBlocks(int need, bool top) {
    // One search for several blocks of the class: the first serves the
    // request, the others wait in the cache.
    int stride = (need + 15) & ~15;
    // A batch takes no more than a 64th of the pool.
    int count = InitialSize / 64 / stride;
    if (count > 4096 / stride)
        count = 4096 / stride;
    if (count > 8)
        count = 8;
    if (count < 2)
        return nullptr;
    int total = 0;
    uint8_t *range = static_cast<uint8_t *>(CarveLocked(stride * count, 16, 0, top, false, &total));
    if (!range)
        return nullptr;
    // Top placement may leave alignment bytes in front, bottom placement at
    // the end: the first and the last block take them.
    int front = top ? GetAlignmentAdjustTop(reinterpret_cast<uintptr_t>(range), 16, 0) : 0;
    int tail = total - front - stride * count;
    // The block nearest the end the request asked for is handed out, and the
    // others are cached so that they come out in order from that end.
    AllocationHeader *first = nullptr;
    for (int k = 0; k < count; k++) {
        int i = top ? count - 1 - k : k;
        uint8_t *at = range + front + i * stride;
        AllocationHeader *h = reinterpret_cast<AllocationHeader *>(at);
        h->FrontPadding = static_cast<uint16_t>(i == 0 ? front : 0);
        h->Size = stride + (i == 0 ? front : 0) + (i == count - 1 ? tail : 0);
        h->MagicNumber = 0;
        h->PoolNum = 0;
        if (k == count - 1) {
            first = h;
            break;
        }
        int c = (h->Size - h->FrontPadding) / MEMORY_GRANULARITY;
        h->Next = Cache.Heads[c];
        Cache.Heads[c] = h;
        Cache.Counts[c]++;
        Cache.Bytes += h->Size;
    }
    bPoisonMemory(range, static_cast<size_t>(total));
    CountAllocation(this, first->Size);
    return first;
}

void MemoryPool::ReturnCachedBlocks() {
    if (Cache.Bytes == 0)
        return;
    LockMemoryPool();
    for (int c = 0; c < SmallBlockCache::CLASSES; c++)
        while (AllocationHeader *b = TakeCachedBlock(c * MEMORY_GRANULARITY))
            AddFreeMemoryLocked(reinterpret_cast<uint8_t *>(b) - b->FrontPadding, b->Size);
    UnlockMemoryPool();
}

int MemoryPool::CountFreeBlocks() {
    LockMemoryPool();
    int count = 0;
    for (FreeBlock *b = FreeBlockList.GetHead(); b != FreeBlockList.EndOfList(); b = NextOf(b))
        count++;
    UnlockMemoryPool();
    return count;
}

bool MemoryPool::SetDebugFill(bool on) {
    LockMemoryPool();
    bool old = DebugFillEnabled;
    if (on && !old) {
        ReturnCachedBlocks();
        for (FreeBlock *b = FreeBlockList.GetHead(); b != FreeBlockList.EndOfList(); b = NextOf(b)) {
            uint8_t *payload = reinterpret_cast<uint8_t *>(b) + FREE_BLOCK_SIZE;
            size_t n = static_cast<size_t>(b->Size - FREE_BLOCK_SIZE);
            bUnpoisonMemory(payload, n);
            std::memset(payload, FillByte(0xEE), n);
            bPoisonMemory(payload, n);
        }
    }
    DebugFillEnabled = on;
    UnlockMemoryPool();
    return old;
}

int MemoryPool::GetAmountFree() {
    LockMemoryPool();
    int sum = Cache.Bytes;
    for (FreeBlock *b = FreeBlockList.GetHead(); b != FreeBlockList.EndOfList(); b = NextOf(b))
        sum += b->Size;
    UnlockMemoryPool();
    return sum;
}

int MemoryPool::GetLargestFreeBlock() {
    LockMemoryPool();
    ReturnCachedBlocks();
    int largest = FreeIndex.Levels > 0 ? IndexExact(FreeIndex, FreeIndex.Levels - 1, 0, 0) : 0;
    UnlockMemoryPool();
    return largest;
}

bool MemoryPool::VerifyPoolIntegrity(bool checkFill) {
    LockMemoryPool();
    ReturnCachedBlocks();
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
                // A plain load: the sanitizer build keeps this memory poisoned.
                uint32_t word = *reinterpret_cast<const uint32_t *>(w);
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

bool MemoryPool::CheckFreeBlockTree() {
    LockMemoryPool();
    const FreeBlockIndex &x = FreeIndex;
    bool ok = x.Levels > 0 || FreeBlockList.IsEmpty();
    // Every listed block is marked where it starts...
    int listed = 0;
    for (FreeBlock *b = FreeBlockList.GetHead(); ok && b != FreeBlockList.EndOfList(); b = NextOf(b)) {
        Slot s = SlotOf(x, b);
        ok = reinterpret_cast<uint8_t *>(b) >= x.Base && s.Region < x.Regions &&
             (x.Starts[s.Region] >> s.Bit & 1) != 0;
        listed++;
    }
    // ...nothing else is marked, and every largest size is what lies below it.
    int marked = 0;
    for (int r = 0; ok && r < x.Regions; r++) {
        marked += __builtin_popcountll(x.Starts[r]);
        ok = x.Max[0][r] >= RegionLargest(x, r) &&
             (x.Starts[r] != 0) == ((x.Occupied[0][r >> 6] >> (r & 63)) & 1);
    }
    for (int k = 1; ok && k < x.OccupiedLevels; k++)
        for (int i = 0; ok && i < x.OccupiedWords[k - 1]; i++)
            ok = (x.Occupied[k - 1][i] != 0) == ((x.Occupied[k][i >> 6] >> (i & 63)) & 1);
    ok = ok && marked == listed;
    for (int k = 1; ok && k < x.Levels; k++) {
        for (int i = 0; ok && i < PadToGroup(x.Count[k]); i++) {
            int32_t m = 0;
            for (int j = 0; i < x.Count[k] && j < GROUP; j++)
                m = x.Max[k - 1][i * GROUP + j] > m ? x.Max[k - 1][i * GROUP + j] : m;
            ok = x.Max[k][i] >= m;
        }
    }
    UnlockMemoryPool();
    return ok;
}

namespace {

// The list's own sort reads the headers, which are otherwise poisoned.
void SortAllocationsByAddress(bTList<AllocationHeader> &list) {
    for (AllocationHeader *h = list.GetHead(); h != list.EndOfList(); h = NextOf(h))
        bUnpoisonMemory(h, sizeof(AllocationHeader));
    list.Sort(CheckFlipMemoryByAddress);
    for (AllocationHeader *h = list.GetHead(); h != list.EndOfList(); h = NextOf(h))
        bPoisonMemory(h, sizeof(AllocationHeader));
}

} // namespace

void MemoryPool::PrintAllocationsByAddress(int low, int high) {
    LockMemoryPool();
    SortAllocationsByAddress(AllocationHeaderList);
    bReleasePrintf("\nMemoryPool: \"%s\"\n", pDebugName ? pDebugName : "");
    bReleasePrintf("AllocationNumber Address      Size    Debug Text (& Line)\n");
    bReleasePrintf("=========================================================\n");
    const uint8_t *lastEnd = nullptr;
    for (AllocationHeader *h = AllocationHeaderList.GetHead(); h != AllocationHeaderList.EndOfList();
         h = NextOf(h)) {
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
    SortAllocationsByAddress(AllocationHeaderList);
    int count = 0;
    for (AllocationHeader *h = AllocationHeaderList.GetHead();
         h != AllocationHeaderList.EndOfList() && count < max; h = NextOf(h))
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
    return pool->SetDebugFill(on);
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

namespace {

// Largest request pool m can take with these flags, as bLargestMalloc
// gives it. Cached blocks only make the largest block larger when they go
// back, so a request below the figure without them needs no exact answer.
bool FitsOverflowPool(int size, int flags, int m) {
    if (MemoryPool *pool = MemoryPools[m]) {
        int alignment = AlignmentOf(flags, m);
        int slack = alignment > 128 ? alignment : 128;
        pool->LockMemoryPool();
        FreeBlockIndex &x = pool->FreeIndex;
        int quick = x.Levels > 0 ? IndexExact(x, x.Levels - 1, 0, 0) : 0;
        pool->UnlockMemoryPool();
        if (size < quick - LARGEST_MALLOC_SLACK - slack)
            return true;
    }
    return size < bLargestMalloc((flags & ~31) | m);
}

// Range bytes of a request at the default alignment, the size of the
// cached blocks that can serve it.
int CachedNeed(int size) {
    int need = (size + ALLOCATION_HEADER_SIZE + MEMORY_GRANULARITY - 1) & ~(MEMORY_GRANULARITY - 1);
    return need < FREE_BLOCK_SIZE ? FREE_BLOCK_SIZE : need;
}

} // namespace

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
    if (m != -1 && m >= 0 && m < NUM_MEMORY_POOLS && FitsOverflowPool(size, flags, m)) {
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
    AllocationHeader *h = nullptr;
    uint8_t *user = nullptr;
    if (alignment == 16 && userOffset == 0 && size <= SmallBlockCache::MAX_RANGE - ALLOCATION_HEADER_SIZE &&
        pool->CacheOn()) {
        int need = CachedNeed(size);
        h = pool->TakeCachedBlock(need);
        if (h)
            CountAllocation(pool, h->Size);
        else
            h = pool->CutCachedBlocks(need, top);
        if (h)
            user = reinterpret_cast<uint8_t *>(h + 1);
    }
    if (!h) {
        int total = 0;
        uint8_t *range = nullptr;
        bool bestFit = (flags & MEMORY_FLAG_BEST_FIT) != 0;
        if (size <= 0x7FFFFFFF - room - MEMORY_GRANULARITY) {
            range = static_cast<uint8_t *>(
                pool->AllocateMemoryLocked(size + room, rangeAlignment, offset, top, bestFit, &total));
            if (!range && pool->Cache.Bytes > 0) {
                // The cached blocks may merge into room enough.
                pool->ReturnCachedBlocks();
                range = static_cast<uint8_t *>(
                    pool->AllocateMemoryLocked(size + room, rangeAlignment, offset, top, bestFit, &total));
            }
        }
        if (!range) {
            pool->UnlockMemoryPool();
            EnableReleasePrintf = 1;
            pool->PrintAllocationsByAddress(0, 0x7FFFFFFF);
            bReleasePrintf(
                "ERROR:  Out of memory in pool %s allocating %s (size = %d).  Largest possible = %d  "
                "Total = %d\n",
                pool->pDebugName ? pool->pDebugName : "", label ? label : "", size, bLargestMalloc(flags),
                bCountFreeMemory(n));
            FatalStop();
        }
        int front =
            top ? GetAlignmentAdjustTop(reinterpret_cast<uintptr_t>(range), rangeAlignment, offset) : 0;
        user = range + front + room;
        h = HeaderOf(user);
        h->FrontPadding = static_cast<uint16_t>(reinterpret_cast<uint8_t *>(h) - range);
        h->Size = total;
    }
    LinkBefore(pool->AllocationHeaderList.EndOfList(), h);
    h->PoolNum = static_cast<uint8_t>(n);
    h->MagicNumber = ALLOCATION_MAGIC;
    h->RequestedSize = size;
    h->Unused = 0;
    // Only the bytes asked for are fit to use; header and padding are not.
    bPoisonMemory(reinterpret_cast<uint8_t *>(h) - h->FrontPadding, static_cast<size_t>(h->Size));
    bUnpoisonMemory(user, static_cast<size_t>(size));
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

void *bMallocAt(void *address, int size, int flags) {
    const int n = flags & 31;
    bMemoryInit();
    MemoryPool *pool = n >= 0 && n < NUM_MEMORY_POOLS ? MemoryPools[n] : nullptr;
    const int alignment = AlignmentOf(flags, n);
    if (!pool || size < 0 || size > 0x7FFFFFFF - 2 * ALLOCATION_HEADER_SIZE || !address ||
        (reinterpret_cast<uintptr_t>(address) & static_cast<uintptr_t>(alignment - 1)) != 0)
        return nullptr;
    const int room = HeaderRoom(0);
    uint8_t *range = static_cast<uint8_t *>(address) - room;
    int need = (size + room + MEMORY_GRANULARITY - 1) & ~(MEMORY_GRANULARITY - 1);
    if (need < FREE_BLOCK_SIZE)
        need = FREE_BLOCK_SIZE;
    pool->LockMemoryPool();
    if (!pool->Contains(range) || (reinterpret_cast<uintptr_t>(range) & (MEMORY_GRANULARITY - 1)) != 0) {
        pool->UnlockMemoryPool();
        return nullptr;
    }
    // Cached small blocks may sit in the wanted range.
    if (pool->Cache.Bytes > 0)
        pool->ReturnCachedBlocks();
    FreeBlock *b = IndexBelow(pool->FreeBlockList, pool->FreeIndex, range + 1);
    uint8_t *start = reinterpret_cast<uint8_t *>(b);
    const int64_t before = b ? range - start : -1;
    const int64_t after = b ? static_cast<int64_t>(b->Size) - before - need : -1;
    // The range must lie in one free block and leave nothing or whole free
    // blocks on either side; a tail too small for one goes with the range.
    if (!b || after < 0) {
        pool->UnlockMemoryPool();
        return nullptr;
    }
    int total = need;
    if (after > 0 && after < FREE_BLOCK_SIZE)
        total += static_cast<int>(after);
    // A gap in front too small for a free block becomes front padding.
    int64_t front = before;
    if (before > 0 && before < FREE_BLOCK_SIZE) {
        range = start;
        total += static_cast<int>(before);
        front = 0;
    }
    bNode *prevNode = b->Prev;
    if (front == 0) {
        Unlink(b);
        IndexGone(pool->FreeIndex, b);
    } else {
        b->Size = static_cast<int32_t>(front);
    }
    if (after >= FREE_BLOCK_SIZE) {
        FreeBlock *rest = reinterpret_cast<FreeBlock *>(range + total);
        rest->Size = static_cast<int32_t>(after);
        rest->MagicNumber = FREE_BLOCK_MAGIC;
        LinkAfter(front == 0 ? prevNode : static_cast<bNode *>(b), rest);
        IndexGrew(pool->FreeIndex, rest);
    }
    bUnpoisonMemory(range, static_cast<size_t>(total));
    if (pool->DebugFillEnabled)
        std::memset(range, FillByte(0xAA), static_cast<size_t>(total));
    if (pool->TracingOn())
        pool->TraceAllocateMemory(range, total);
    CountAllocation(pool, total);
    AllocationHeader *h = HeaderOf(address);
    h->FrontPadding = static_cast<uint16_t>(reinterpret_cast<uint8_t *>(h) - range);
    h->Size = total;
    LinkBefore(pool->AllocationHeaderList.EndOfList(), h);
    h->PoolNum = static_cast<uint8_t>(n);
    h->MagicNumber = ALLOCATION_MAGIC;
    h->RequestedSize = size;
    h->Unused = 0;
    bPoisonMemory(range, static_cast<size_t>(h->Size));
    bUnpoisonMemory(address, static_cast<size_t>(size));
    bMemoryAllocationNumber += 1;
    pool->UnlockMemoryPool();
    return address;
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
    Unlink(h);
    h->MagicNumber = 0;
    uint8_t *range = reinterpret_cast<uint8_t *>(h) - h->FrontPadding;
    bPoisonMemory(range, static_cast<size_t>(h->Size));
    // A block whose data starts right after its header at the default
    // alignment can serve a later request of its size as it stands.
    int need = h->Size - h->FrontPadding;
    if (need <= SmallBlockCache::MAX_RANGE &&
        static_cast<uint8_t *>(p) == reinterpret_cast<uint8_t *>(h + 1) &&
        (reinterpret_cast<uintptr_t>(p) & 15) == 0 && pool->CacheOn()) {
        pool->AmountAllocated -= h->Size;
        pool->NumAllocations -= 1;
        pool->AmountFree = pool->PoolSize - pool->AmountAllocated;
        pool->CacheBlock(h, need);
    } else {
        pool->FreeMemoryLocked(range, h->Size);
    }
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
