#include "PoolTestSupport.hpp"

#include "Nokra/bPtr32.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int TOP = MEMORY_FLAG_TOP;

TEST(MemoryPool, ExactFitUsesTheWholeBlock) {
    TestPool t(256, "Exact");
    void *p = bMalloc(256 - ALLOCATION_HEADER_SIZE, t.Number | TOP);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(t.Offset(p), ALLOCATION_HEADER_SIZE);
    EXPECT_EQ(t.FreeBlocks(), 0);
    EXPECT_EQ(bCountFreeMemory(t.Number), 0);
    bFree(p);
    EXPECT_EQ(t.FreeBlocks(), 1);
    EXPECT_EQ(bCountFreeMemory(t.Number), 256);
}

// A remainder too small for a free block makes that block unusable.
TEST(MemoryPool, RemainderMustHoldAFreeBlock) {
    struct Case {
        int size;
        bool fitsLowBlock;
    } cases[] = {
        {256 - ALLOCATION_HEADER_SIZE, true},       // remainder 0
        {256 - ALLOCATION_HEADER_SIZE - 8, false},  // remainder 8
        {256 - ALLOCATION_HEADER_SIZE - 16, false}, // remainder 16
        {256 - ALLOCATION_HEADER_SIZE - FREE_BLOCK_SIZE, true},
    };
    for (const Case &c : cases) {
        TestPool t(2048, "Remainder");
        void *a = bMalloc(224, t.Number | TOP);
        void *b = bMalloc(224, t.Number | TOP);
        bFree(a); // free: [0, 256) and [512, 2048)
        t.Pool->ReturnCachedBlocks();
        void *p = bMalloc(c.size, t.Number | TOP);
        EXPECT_EQ(t.Offset(p) == ALLOCATION_HEADER_SIZE, c.fitsLowBlock) << "size " << c.size;
        bFree(p);
        bFree(b);
        EXPECT_EQ(t.FreeBlocks(), 1);
    }
}

TEST(MemoryPool, FreeingThreeAdjacentRangesInAnyOrderLeavesOneBlock) {
    int order[3] = {0, 1, 2};
    do {
        TestPool t(1024, "Merge");
        void *p[3];
        for (void *&q : p)
            q = bMalloc(100, t.Number | TOP);
        for (int i : order)
            bFree(p[i]);
        EXPECT_EQ(t.FreeBlocks(), 1);
        EXPECT_EQ(bCountFreeMemory(t.Number), t.Pool->InitialSize);
        EXPECT_EQ(t.Pool->NumAllocations, 0);
        EXPECT_TRUE(bVerifyPoolIntegrity(t.Number));
    } while (std::next_permutation(order, order + 3));
}

TEST(MemoryPool, TopAndBottomPlacement) {
    TestPool t(4096, "Placement");
    void *top = bMalloc(64, t.Number | TOP);
    void *bottom = bMalloc(64, t.Number);
    EXPECT_EQ(t.Offset(top), ALLOCATION_HEADER_SIZE);
    // Bottom: the high end of the highest block.
    EXPECT_EQ(static_cast<uint8_t *>(bottom) + 64, t.End());
    bFree(top);
    bFree(bottom);

    bSetMemoryPoolTopDirection(t.Number, true);
    void *high = bMalloc(64, t.Number | TOP);
    void *low = bMalloc(64, t.Number);
    EXPECT_EQ(static_cast<uint8_t *>(high) + 64, t.End());
    EXPECT_EQ(t.Offset(low), ALLOCATION_HEADER_SIZE);
    bFree(high);
    bFree(low);
}

TEST(MemoryPool, BestFitTakesTheSmallestRemainder) {
    TestPool t(4096, "BestFit");
    void *a = bMalloc(480, t.Number | TOP); // [0, 512)
    void *s1 = bMalloc(8, t.Number | TOP);
    void *b = bMalloc(224, t.Number | TOP); // 256 bytes
    void *s2 = bMalloc(8, t.Number | TOP);
    bFree(a);
    bFree(b);
    t.Pool->ReturnCachedBlocks();
    // 256 bytes fit b exactly and leave a remainder in a.
    void *first = bMalloc(224, t.Number | TOP);
    EXPECT_EQ(t.Offset(first), ALLOCATION_HEADER_SIZE);
    bFree(first);
    t.Pool->ReturnCachedBlocks();
    void *best = bMalloc(224, t.Number | TOP | MEMORY_FLAG_BEST_FIT);
    EXPECT_EQ(static_cast<uint8_t *>(best) - ALLOCATION_HEADER_SIZE,
              static_cast<uint8_t *>(b) - ALLOCATION_HEADER_SIZE);
    bFree(best);
    bFree(s1);
    bFree(s2);
}

TEST(MemoryPool, AlignmentAndAlignmentOffset) {
    TestPool t(64 * 1024, "Align");
    const int alignments[] = {4, 16, 64, 128, 4096};
    const int offsets[] = {0, 4, 8, 20, 100};
    for (int top : {0, TOP}) {
        for (int a : alignments) {
            for (int off : offsets) {
                int flags = t.Number | top | bMemoryAlignmentFlags(a) | bMemoryAlignmentOffsetFlags(off);
                uint8_t *p = static_cast<uint8_t *>(bMalloc(40, flags));
                ASSERT_NE(p, nullptr);
                EXPECT_EQ((reinterpret_cast<uintptr_t>(p) + off) % a, 0u) << a << " " << off << " " << top;
                EXPECT_EQ(bGetMallocSize(p), 40);
                EXPECT_EQ(bGetMallocPool(p), t.Number);
                std::memset(p, 0x5A, 40);
                EXPECT_TRUE(t.Pool->VerifyPoolIntegrity(true));
                bFree(p);
            }
        }
    }
    EXPECT_EQ(t.FreeBlocks(), 1);
}

TEST(MemoryPool, DefaultAlignmentIsSixteen) {
    TestPool t(4096, "Default");
    for (int size : {1, 3, 17, 100}) {
        void *p = bMalloc(size, t.Number | TOP);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        bFree(p);
    }
}

TEST(MemoryPool, ZeroBytesTakeOnlyTheHeader) {
    TestPool t(1024, "Zero");
    void *p = bMalloc(0, t.Number | TOP);
    EXPECT_EQ(t.Offset(p), ALLOCATION_HEADER_SIZE);
    // The header, or the smallest range that can later hold a free block.
    EXPECT_EQ(t.Pool->AmountAllocated, std::max(ALLOCATION_HEADER_SIZE, FREE_BLOCK_SIZE));
    EXPECT_EQ(bGetMallocSize(p), 0);
    bFree(p);
}

TEST(MemoryPool, OverflowPoolTakesWhatItCanHold) {
    TestPool main(64 * 1024, "Main Test");
    TestPool over(2048, "Overflow");
    bMemorySetOverflowPoolNumber(main.Number, over.Number);
    int largest = bLargestMalloc(over.Number);
    ASSERT_GT(largest, 0);
    void *small = bMalloc(largest - 1, main.Number);
    void *large = bMalloc(largest, main.Number);
    EXPECT_EQ(bGetMallocPool(small), over.Number);
    EXPECT_EQ(bGetMallocPool(large), main.Number);
    bFree(small);
    bFree(large);
    bMemorySetOverflowPoolNumber(main.Number, -1);
    void *back = bMalloc(16, main.Number);
    EXPECT_EQ(bGetMallocPool(back), main.Number);
    bFree(back);
}

TEST(MemoryPool, LargestMalloc) {
    {
        TestPool t(LARGEST_MALLOC_SLACK + 128 - 8, "Tiny");
        EXPECT_EQ(bLargestMalloc(t.Number), 0);
    }
    TestPool t(4096, "Largest");
    EXPECT_EQ(bLargestMalloc(t.Number), 4096 - LARGEST_MALLOC_SLACK - 128);
    EXPECT_EQ(bLargestMalloc(t.Number | bMemoryAlignmentFlags(1024)), 4096 - LARGEST_MALLOC_SLACK - 1024);
    // What bLargestMalloc promises can be had with any placement.
    void *p = bMalloc(bLargestMalloc(t.Number | bMemoryAlignmentFlags(1024)),
                      t.Number | bMemoryAlignmentFlags(1024));
    EXPECT_NE(p, nullptr);
    bFree(p);
}

TEST(MemoryPool, FreePoolNumbersSkipReservedAndOverridden) {
    int n = bGetFreeMemoryPoolNum();
    ASSERT_GE(n, 0);
    bReserveMemoryPool(n);
    int m = bGetFreeMemoryPoolNum();
    EXPECT_NE(m, n);
    MemoryPoolOverrideInfo info{};
    info.Name = "Override";
    bSetMemoryPoolOverrideInfo(m, &info);
    int k = bGetFreeMemoryPoolNum();
    EXPECT_NE(k, n);
    EXPECT_NE(k, m);
    EXPECT_EQ(bGetMemoryPoolNum("OVERRIDE"), m);
    bSetMemoryPoolOverrideInfo(m, nullptr);
    MemoryPoolInfoTable[n].NumberReserved = 0;
    EXPECT_EQ(bGetFreeMemoryPoolNum(), n);
}

struct Bump {
    uint8_t *Base;
    int Used;
    int Frees;
};
void *BumpMalloc(void *pool, int size, const char *, int, int) {
    Bump *b = static_cast<Bump *>(pool);
    void *p = b->Base + b->Used;
    b->Used += (size + 15) & ~15;
    return p;
}
void BumpFree(void *pool, void *) {
    static_cast<Bump *>(pool)->Frees++;
}
int BumpAmount(void *, int) {
    return 0;
}

TEST(MemoryPool, OverrideServesItsNumberAndFreesOnlyOutsideOrdinaryPools) {
    uint8_t *range = static_cast<uint8_t *>(bMalloc(8192, 0));
    Bump bump{range, 0, 0};
    MemoryPoolOverrideInfo info{
        "Bump", &bump, reinterpret_cast<intptr_t>(range), 8192, BumpMalloc, BumpFree, BumpAmount, BumpAmount};
    int n = bGetFreeMemoryPoolNum();
    bSetMemoryPoolOverrideInfo(n, &info);
    void *p = bMalloc(40, n);
    EXPECT_EQ(p, range);
    bFree(p);
    EXPECT_EQ(bump.Frees, 1);

    // An ordinary pool inside the override's range frees its own memory.
    bump.Used = 4096;
    int k = bGetFreeMemoryPoolNum();
    bInitMemoryPool(k, range + 4096, 4096, "Inner");
    void *q = bMalloc(40, k);
    bFree(q);
    EXPECT_EQ(bump.Frees, 1);
    EXPECT_EQ(MemoryPools[k]->NumAllocations, 0);
    bCloseMemoryPool(k);
    bSetMemoryPoolOverrideInfo(n, nullptr);
    bFree(range);
}

TEST(MemoryPool, AllocatorInterfaceBuildsFlagsFromTags) {
    using namespace Qiv::Allocator;
    TestPool t(8192, "Tags");
    bMemoryAllocator alloc("test", t.Number, 0, false);
    void *top = alloc.Alloc(32, nullptr);
    EXPECT_EQ(t.Offset(top), ALLOCATION_HEADER_SIZE);
    TagValuePair align{};
    align.mTag = ATT_ALIGNMENT;
    align.mValue.mInt = 256;
    TagValuePair high{};
    high.mTag = ATT_ALLOC_HIGH;
    high.mValue.mInt = 1;
    high.mNext = &align;
    uint8_t *p = static_cast<uint8_t *>(alloc.Alloc(32, &high));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 256, 0u);
    EXPECT_GT(t.Offset(p), 4096);
    alloc.Free(p, 32);
    alloc.Free(top, 32);
    EXPECT_EQ(alloc.AddRef(), 2);
}

TEST(MemoryPool, EveryPoolLiesInsideTheArena) {
    bMemoryInit();
    TestPool t(4096, "Inside");
    for (int n = 0; n < NUM_MEMORY_POOLS; n++) {
        if (!MemoryPools[n])
            continue;
        EXPECT_TRUE(bArenaContains(MemoryPools[n]->InitialAddress)) << n;
        EXPECT_TRUE(bArenaContains(MemoryPools[n]->InitialAddress + MemoryPools[n]->InitialSize - 1)) << n;
    }
    // A range outside the arena is refused.
    static uint8_t outside[4096];
    int n = bGetFreeMemoryPoolNum();
    ReleasePrintCapture capture;
    bInitMemoryPool(n, outside, sizeof outside, "Outside");
    std::string err = capture.Text();
    EXPECT_EQ(MemoryPools[n], nullptr);
    EXPECT_NE(err.find("Assert: "), std::string::npos);
}

// ---- verification and error texts ----

struct Damaged {
    TestPool t{4096, "Stomped", true};
    void *a = bMalloc(200, t.Number | TOP);
    void *b = bMalloc(200, t.Number | TOP);
    FreeBlock *freed;
    Damaged() {
        uint8_t *range = static_cast<uint8_t *>(a) - ALLOCATION_HEADER_SIZE;
        bFree(a);
        freed = reinterpret_cast<FreeBlock *>(range);
    }
    ~Damaged() { bFree(b); }
    std::string Verify() {
        ReleasePrintCapture capture;
        bool sound = t.Pool->VerifyPoolIntegrity(true);
        std::string out = capture.Text();
        EXPECT_FALSE(sound);
        return out;
    }
    uint32_t Off(const void *p) const {
        return static_cast<uint32_t>(static_cast<const uint8_t *>(p) - bGetArenaBase());
    }
};

std::string Fmt(const char *format, uint32_t a, uint32_t b = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

TEST(MemoryVerify, SoundPoolPasses) {
    Damaged d;
    EXPECT_TRUE(d.t.Pool->VerifyPoolIntegrity(true));
}

TEST(MemoryVerify, StompInFreeMemory) {
    Damaged d;
    uint8_t *hit = reinterpret_cast<uint8_t *>(d.freed) + FREE_BLOCK_SIZE + 40;
    StompFreeByte(hit, 0x11);
    std::string out = d.Verify();
    EXPECT_NE(out.find(Fmt("ERROR:  Memory stomp detected at 0x%08X.  Freeblock = 0x%08x\n", d.Off(hit),
                           d.Off(d.freed))),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("ERROR:  Stomp detected in pool Stomped.  Countinue stepping to print allocations.\n"),
              std::string::npos);
    EXPECT_NE(out.find("\nMemoryPool: \"Stomped\"\n"), std::string::npos);
    StompFreeByte(hit, 0xEE);
}

TEST(MemoryVerify, MissingFreeBlockMagic) {
    Damaged d;
    StompPoolMemory(&d.freed->MagicNumber, 0);
    std::string out = d.Verify();
    EXPECT_NE(out.find(Fmt("ERROR:  Free memory list is missing magic number at 0x%08x\n", d.Off(d.freed))),
              std::string::npos)
        << out;
    StompPoolMemory(&d.freed->MagicNumber, FREE_BLOCK_MAGIC);
}

TEST(MemoryVerify, CorruptFreeLinks) {
    Damaged d;
    bNode *saved = PeekPoolMemory(&d.freed->Next);
    StompPoolMemory(&d.freed->Next, reinterpret_cast<bNode *>(0x1234));
    std::string out = d.Verify();
    EXPECT_NE(
        out.find(Fmt("ERROR:  Links in free memory list are corrupt at 0x%08x.  Previous block was 0x%08x\n",
                     d.Off(d.freed), d.Off(d.t.Pool->FreeBlockList.EndOfList()))),
        std::string::npos)
        << out;
    StompPoolMemory(&d.freed->Next, saved);
}

TEST(MemoryVerify, ClobberedAllocationHeader) {
    Damaged d;
    AllocationHeader *h =
        reinterpret_cast<AllocationHeader *>(static_cast<uint8_t *>(d.b) - ALLOCATION_HEADER_SIZE);
    StompPoolMemory(&h->MagicNumber, uint8_t{0x55});
    std::string out = d.Verify();
    EXPECT_NE(
        out.find(Fmt("ERROR:  AllocationHeader->Magic is clobbered at 0x%08x.  Previous_header - 0x%08x\n",
                     d.Off(h), d.Off(d.t.Pool->AllocationHeaderList.EndOfList()))),
        std::string::npos)
        << out;
    StompPoolMemory(&h->MagicNumber, ALLOCATION_MAGIC);
}

TEST(MemoryVerify, CorruptHeaderLinks) {
    Damaged d;
    AllocationHeader *h =
        reinterpret_cast<AllocationHeader *>(static_cast<uint8_t *>(d.b) - ALLOCATION_HEADER_SIZE);
    bNode *saved = PeekPoolMemory(&h->Prev);
    StompPoolMemory(&h->Prev, reinterpret_cast<bNode *>(h) + 1);
    std::string out = d.Verify();
    EXPECT_NE(out.find("ERROR:  Links in AllocationHeader list are corrupt at "), std::string::npos) << out;
    StompPoolMemory(&h->Prev, saved);
}

TEST(MemoryPool, PrintAllocationsListsGaps) {
    TestPool t(4096, "Listing");
    void *a = bMalloc(100, t.Number | TOP);
    void *b = bMalloc(100, t.Number | TOP);
    void *c = bMalloc(100, t.Number | TOP);
    bFree(b);
    ReleasePrintCapture capture;
    bMemoryPrintAllocationsByAddress(t.Number, 0, 0x7FFFFFFF);
    std::string out = capture.Text();
    EXPECT_NE(
        out.find("\nMemoryPool: \"Listing\"\nAllocationNumber Address      Size    Debug Text (& Line)\n" +
                 std::string(57, '=') + "\n"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("     *************** FREE       144   **************"), std::string::npos) << out;
    bFree(a);
    bFree(c);
}

// Fatal stops print through the release path; stdout goes to stderr so the
// death test can read it.
TEST(MemoryPoolDeathTest, OutOfMemoryReportsAndStops) {
    EXPECT_DEATH(
        {
            dup2(2, 1);
            TestPool t(1024, "Small");
            NokraMalloc(5000, "C:\\game\\src\\Cars.cpp", 42, t.Number);
        },
        "ERROR:  Out of memory in pool Small allocating Cars.cpp\\(line 42\\) \\(size = 5000\\)\\.  "
        "Largest possible = 792  Total = 1024");
}

TEST(MemoryPoolDeathTest, DoubleFreeStops) {
    EXPECT_DEATH(
        {
            dup2(2, 1);
            void *p = bMalloc(64, 0);
            bFree(p);
            bFree(p);
        },
        "ERROR:  ");
}

TEST(MemoryPoolDeathTest, ForeignPointerStops) {
    EXPECT_DEATH(
        {
            dup2(2, 1);
            static uint64_t foreign[8];
            bFree(&foreign[4]);
        },
        "ERROR:  ");
}

} // namespace

// ---- memory trace to the host tool ----

#include "Nokra/bFunk.hpp"

namespace {

struct SentPacket {
    int Function;
    std::vector<uint8_t> Data;
};
std::vector<SentPacket> Sent;

int TracedPool = -1;

// Allocates on purpose: a hook that allocates must not trace itself.
bool CapturePacket(bFunkPacketHeader *header, const void *data, int size) {
    int32_t pool;
    if (size < 4)
        return true;
    std::memcpy(&pool, data, 4);
    if (pool != TracedPool)
        return true;
    const uint8_t *d = static_cast<const uint8_t *>(data);
    Sent.push_back({header->FunctionNum, std::vector<uint8_t>(d, d + size)});
    return true;
}

TEST(MemoryTrace, AllocationsAndFreesAreSentWhenAHostToolIsConnected) {
    TestPool t(4096, "Traced");
    TracedPool = t.Number;
    bSetupMonitorFunctionHooks(CapturePacket, nullptr);
    float savedVersion = bVantrelVersion;
    bVantrelVersion = 1.0f;
    Sent.clear();
    void *p = NokraMalloc(40, "src/Traced.cpp", 7, t.Number | MEMORY_FLAG_TOP);
    bFree(p);
    bVantrelVersion = savedVersion;
    bSetupMonitorFunctionHooks(nullptr, nullptr);

    ASSERT_EQ(Sent.size(), 2u);
    EXPECT_EQ(Sent[0].Function, 28);
    const char *text = "Traced.cpp(line 7)";
    ASSERT_EQ(Sent[0].Data.size(), 21 + std::strlen(text));
    bMemoryTraceAllocatePacket a{};
    std::memcpy(&a, Sent[0].Data.data(), Sent[0].Data.size());
    EXPECT_EQ(a.PoolID, t.Number);
    EXPECT_EQ(a.DebugLine, 7);
    EXPECT_STREQ(a.DebugText, text);
    EXPECT_EQ(a.MemoryAddress, static_cast<int32_t>(t.Start() - bGetArenaBase()));
    EXPECT_EQ(Sent[1].Function, 27);
    ASSERT_EQ(Sent[1].Data.size(), 12u);
    bMemoryTraceFreePacket f;
    std::memcpy(&f, Sent[1].Data.data(), sizeof f);
    EXPECT_EQ(f.MemoryAddress, a.MemoryAddress);
    EXPECT_EQ(f.Size, a.Size);
}

TEST(MemoryTrace, NothingIsSentWithoutAHostTool) {
    TestPool t(4096, "Quiet");
    TracedPool = t.Number;
    bSetupMonitorFunctionHooks(CapturePacket, nullptr);
    Sent.clear();
    bFree(bMalloc(40, t.Number));
    bSetupMonitorFunctionHooks(nullptr, nullptr);
    EXPECT_TRUE(Sent.empty());
}

} // namespace

namespace {

// Random requests of every kind: live blocks never overlap, stay aligned and
// inside the pool, and everything merges back into one block at the end.
TEST(MemoryPool, RandomRequestsKeepThePoolWhole) {
    TestPool t(256 * 1024, "Random");
    struct Live {
        uint8_t *p;
        int size;
        uint8_t fill;
    };
    std::vector<Live> live;
    uint32_t x = 99;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    for (int step = 0; step < 3000; step++) {
        if (!live.empty() && (live.size() > 120 || next() % 3 == 0)) {
            size_t k = next() % live.size();
            for (int i = 0; i < live[k].size; i++)
                ASSERT_EQ(live[k].p[i], live[k].fill) << "allocation overwritten";
            bFree(live[k].p);
            if (step % 97 == 0) {
                ASSERT_TRUE(t.Pool->CheckFreeBlockTree()) << "step " << step;
            }
            live[k] = live.back();
            live.pop_back();
            continue;
        }
        int size = static_cast<int>(next() % 700);
        int align = 4 << (next() % 8);
        int offset = static_cast<int>(next() % 5) * 4;
        int flags = t.Number | bMemoryAlignmentFlags(align) | bMemoryAlignmentOffsetFlags(offset);
        if (next() & 1)
            flags |= MEMORY_FLAG_TOP;
        if (next() % 4 == 0)
            flags |= MEMORY_FLAG_BEST_FIT;
        uint8_t *p = static_cast<uint8_t *>(bMalloc(size, flags));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ((reinterpret_cast<uintptr_t>(p) + offset) % align, 0u);
        ASSERT_GE(p, t.Start());
        ASSERT_LE(p + size, t.End());
        uint8_t fill = static_cast<uint8_t>(next());
        std::memset(p, fill, static_cast<size_t>(size));
        live.push_back({p, size, fill});
        if (step % 100 == 0) {
            ASSERT_TRUE(t.Pool->VerifyPoolIntegrity(true));
            ASSERT_TRUE(t.Pool->CheckFreeBlockTree()) << "step " << step;
        }
    }
    for (const Live &l : live)
        bFree(l.p);
    EXPECT_EQ(t.FreeBlocks(), 1);
    EXPECT_EQ(t.Pool->AmountAllocated, 0);
    EXPECT_TRUE(t.Pool->VerifyPoolIntegrity(true));
    EXPECT_TRUE(t.Pool->CheckFreeBlockTree());
}

} // namespace

namespace {

TEST(MemoryPool, RequestsThatCannotBeServedAreRefused) {
    int n = bGetFreeMemoryPoolNum();
    MemoryPoolInfo saved = MemoryPoolInfoTable[n];
    // A row as at program start (all zero) sends what it can to pool 0.
    MemoryPoolInfoTable[n].OverflowPoolNumber = 0;
    void *fallback = bMalloc(16, n);
    EXPECT_EQ(bGetMallocPool(fallback), 0);
    bFree(fallback);
    MemoryPoolInfoTable[n].OverflowPoolNumber = -1;
    ReleasePrintCapture capture;
    EXPECT_EQ(bMalloc(16, n), nullptr);
    MemoryPoolInfoTable[n] = saved;
    EXPECT_EQ(bMalloc(-5, 0), nullptr);
    std::string out = capture.Text();
    EXPECT_NE(out.find("ERROR:  No memory pool " + std::to_string(n)), std::string::npos) << out;
    EXPECT_NE(out.find("ERROR:  Bad size -5"), std::string::npos) << out;
}

} // namespace

namespace {

TEST(MemoryVerify, FreeBlockIndexCheckSeesDamage) {
    Damaged d;
    FreeBlockIndex &x = d.t.Pool->FreeIndex;
    ASSERT_GE(x.Levels, 2);
    int32_t &regionMax = x.Max[0][0];
    int32_t &summary = x.Max[x.Levels - 1][0];
    // Bounds below what lies under them, a start mark that is missing and
    // one that marks no block.
    struct Case {
        const char *what;
        int32_t *bound;
        uint64_t *word;
        uint64_t flip;
    } cases[] = {
        {"region max", &regionMax, nullptr, 0},
        {"summary", &summary, nullptr, 0},
        {"missing start", nullptr, &x.Starts[0], 1},
        {"stray start", nullptr, &x.Starts[1], 1u << 3},
    };
    EXPECT_TRUE(d.t.Pool->CheckFreeBlockTree());
    for (const Case &c : cases) {
        int32_t saved = c.bound ? *c.bound : 0;
        if (c.bound)
            *c.bound = 0;
        else
            *c.word ^= c.flip;
        EXPECT_FALSE(d.t.Pool->CheckFreeBlockTree()) << c.what;
        if (c.bound)
            *c.bound = saved;
        else
            *c.word ^= c.flip;
        EXPECT_TRUE(d.t.Pool->CheckFreeBlockTree()) << c.what;
    }
}

} // namespace

namespace {

// Where a plain walk of the address-ordered free list would carve a request.
struct Expected {
    uint8_t *Range = nullptr;
    int Total = 0;
};

TW_NO_SANITIZE_ADDRESS Expected ReferenceWalk(MemoryPool *pool, int size, int align, int offset, bool top,
                                              bool bestFit) {
    int need = (size + MEMORY_GRANULARITY - 1) & ~(MEMORY_GRANULARITY - 1);
    need = std::max(need, FREE_BLOCK_SIZE);
    Expected e;
    int64_t best = 0x7FFFFFFF;
    const bNode *end = pool->FreeBlockList.EndOfList();
    for (FreeBlock *b = top ? pool->FreeBlockList.GetHead() : pool->FreeBlockList.GetTail(); b != end;
         b = static_cast<FreeBlock *>(top ? b->Next : b->Prev)) {
        if (b->Size < need)
            continue;
        uint8_t *at = reinterpret_cast<uint8_t *>(b);
        int adjust =
            top ? GetAlignmentAdjustTop(reinterpret_cast<uintptr_t>(at), align, offset)
                : GetAlignmentAdjustBottom(reinterpret_cast<uintptr_t>(at + b->Size - need), align, offset);
        int64_t rest = static_cast<int64_t>(b->Size) - need - adjust;
        if ((rest == 0 || rest >= FREE_BLOCK_SIZE) && rest < best) {
            best = rest;
            e.Total = need + adjust;
            e.Range = top ? at : at + b->Size - e.Total;
            if (!bestFit)
                break;
        }
    }
    return e;
}

TW_NO_SANITIZE_ADDRESS int ReferenceLargest(MemoryPool *pool) {
    int largest = 0;
    for (FreeBlock *b = pool->FreeBlockList.GetHead(); b != pool->FreeBlockList.EndOfList();
         b = static_cast<FreeBlock *>(b->Next)) {
        int size = b->Size; // read here: std::max would read through a checked reference
        largest = size > largest ? size : largest;
    }
    return largest;
}

// The free-block index must choose exactly the block the list walk chooses,
// for every placement, fit, alignment and offset, while the pool fragments
// and merges again.
TEST(MemoryPool, PlacementMatchesAWalkOfTheFreeList) {
    for (uint32_t seed : {1u, 7u, 2024u}) {
        TestPool t(96 * 1024, "Placement");
        struct Live {
            uint8_t *range;
            int total;
        };
        std::vector<Live> live;
        uint32_t x = seed;
        auto next = [&x] {
            x = x * 1664525u + 1013904223u;
            return x >> 8;
        };
        for (int step = 0; step < 4000; step++) {
            if (!live.empty() && (live.size() > 300 || next() % 5 < 2)) {
                size_t k = next() % live.size();
                t.Pool->FreeMemory(live[k].range, live[k].total, nullptr);
                live[k] = live.back();
                live.pop_back();
            } else {
                // Mostly small, now and then large enough to miss every hole.
                int size =
                    next() % 10 == 0 ? static_cast<int>(next() % 6000) : static_cast<int>(next() % 300);
                int align = MEMORY_GRANULARITY << (next() % 7);
                int offset = static_cast<int>(next() % 6) * MEMORY_GRANULARITY;
                bool top = next() & 1;
                bool bestFit = next() % 5 == 0;
                Expected e = ReferenceWalk(t.Pool, size, align, offset, top, bestFit);
                int total = 0;
                uint8_t *range =
                    static_cast<uint8_t *>(t.Pool->AllocateMemory(size, align, offset, top, bestFit, &total));
                ASSERT_EQ(range, e.Range) << "seed " << seed << " step " << step;
                if (!range)
                    continue;
                ASSERT_EQ(total, e.Total) << "seed " << seed << " step " << step;
                live.push_back({range, total});
            }
            if (step % 50 == 0) {
                ASSERT_EQ(t.Pool->GetLargestFreeBlock(), ReferenceLargest(t.Pool)) << "step " << step;
                ASSERT_TRUE(t.Pool->CheckFreeBlockTree()) << "step " << step;
            }
        }
        for (const Live &l : live)
            t.Pool->FreeMemory(l.range, l.total, nullptr);
        EXPECT_EQ(t.FreeBlocks(), 1);
        EXPECT_EQ(t.Pool->GetLargestFreeBlock(), t.Pool->InitialSize);
        EXPECT_TRUE(t.Pool->VerifyPoolIntegrity(true));
        EXPECT_TRUE(t.Pool->CheckFreeBlockTree());
    }
}

// A range that does not lie in the pool is never linked into its free list.
TEST(MemoryPool, FreeingARangeOutsideThePoolIsRefused) {
    TestPool t(4096, "Outside");
    TestPool other(4096, "Other");
    ReleasePrintCapture capture;
    t.Pool->AddFreeMemory(other.Start(), 512, nullptr);
    t.Pool->AddFreeMemory(t.Start() + 4, 512, nullptr);
    t.Pool->AddFreeMemory(t.End() - 256, 512, nullptr);
    std::string out = capture.Text();
    EXPECT_NE(out.find("ERROR:  Freeing a range outside pool Outside"), std::string::npos) << out;
    EXPECT_EQ(t.FreeBlocks(), 1);
    EXPECT_TRUE(t.Pool->CheckFreeBlockTree());
    EXPECT_TRUE(t.Pool->VerifyPoolIntegrity(true));
}

} // namespace

namespace {

// Small blocks freed and taken again: whatever block serves them, the
// counts stay those of a pool that merges every free.
TEST(MemoryPool, FreedSmallBlocksStayCountedAsFree) {
    TestPool t(1 << 20, "Small");
    const int whole = bCountFreeMemory(t.Number);
    std::vector<void *> live;
    for (int i = 0; i < 300; i++)
        live.push_back(bMalloc(8 + (i * 37) % 900, t.Number | (i % 3 ? 0 : TOP)));
    for (size_t i = 0; i < live.size(); i += 2) {
        bFree(live[i]);
        live[i] = nullptr;
    }
    int allocated = t.Pool->AmountAllocated;
    EXPECT_EQ(bCountFreeMemory(t.Number), whole - allocated);
    EXPECT_EQ(t.Pool->AmountFree, whole - allocated);
    for (size_t i = 0; i < live.size(); i += 2)
        live[i] = bMalloc(8 + (static_cast<int>(i) * 37) % 900, t.Number);
    for (void *p : live) {
        EXPECT_TRUE(t.Pool->Contains(p));
        bFree(p);
    }
    EXPECT_EQ(t.Pool->NumAllocations, 0);
    EXPECT_EQ(bCountFreeMemory(t.Number), whole);
    EXPECT_EQ(bLargestMalloc(t.Number), whole - LARGEST_MALLOC_SLACK - 128);
    EXPECT_EQ(t.FreeBlocks(), 1);
    EXPECT_TRUE(bVerifyPoolIntegrity(t.Number));
}

// A request that needs the room of many freed small blocks is served: they
// merge first instead of the pool reporting itself out of memory.
TEST(MemoryPool, FreedSmallBlocksMergeForALargeRequest) {
    TestPool t(64 * 1024, "Refill");
    std::vector<void *> live;
    while (bLargestMalloc(t.Number) > 1024)
        live.push_back(bMalloc(200, t.Number));
    for (void *p : live)
        bFree(p);
    int largest = 64 * 1024 - LARGEST_MALLOC_SLACK - 128;
    void *big = bMalloc(largest, t.Number);
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(t.Pool->Contains(big));
    bFree(big);
    EXPECT_EQ(t.FreeBlocks(), 1);
}

// Fill switched on later covers the free memory there is, so verification
// finds a sound pool, and still finds a stomp afterwards.
TEST(MemoryVerify, FillSwitchedOnLaterCoversFreeMemory) {
    TestPool t(8192, "LateFill");
    bSetMemoryPoolDebugFill(t.Number, false);
    uint8_t *a = static_cast<uint8_t *>(bMalloc(300, t.Number | TOP));
    void *b = bMalloc(300, t.Number | TOP);
    std::memset(a, 0x11, 300);
    bFree(a);
    EXPECT_FALSE(bSetMemoryPoolDebugFill(t.Number, true));
    EXPECT_TRUE(t.Pool->VerifyPoolIntegrity(true));
    FreeBlock *freed = t.Pool->FreeBlockList.GetHead();
    uint8_t *hit = reinterpret_cast<uint8_t *>(freed) + FREE_BLOCK_SIZE + 8;
    StompFreeByte(hit, 0x11);
    ReleasePrintCapture capture;
    EXPECT_FALSE(t.Pool->VerifyPoolIntegrity(true));
    EXPECT_NE(capture.Text().find("ERROR:  Memory stomp detected at "), std::string::npos);
    StompFreeByte(hit, 0xEE);
    bFree(b);
}

} // namespace

namespace {

// A pool whose record lies far above its memory (as a pool's record in the
// program's data lies far from the arena), with a free list exactly as long
// as the blocks tried before the index is asked.
struct FarPool {
    static constexpr size_t kSize = 64 * 1024;
    static constexpr size_t kRecordAt = size_t{512} << 20;
    static constexpr int kChunk = 4096;
    void *Reserved = MAP_FAILED;
    size_t ReservedBytes = kRecordAt + (size_t{1} << 20);
    void *Guard = MAP_FAILED;
    MemoryPool *Pool = nullptr;
    uint8_t *Chunks[kSize / kChunk] = {};

    FarPool() {
        Reserved =
            mmap(nullptr, ReservedBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (Reserved == MAP_FAILED)
            return;
        uint8_t *base = static_cast<uint8_t *>(Reserved);
        mprotect(base, kSize, PROT_READ | PROT_WRITE);
        mprotect(base + kRecordAt, size_t{64} << 10, PROT_READ | PROT_WRITE);
        Pool = new (base + kRecordAt) MemoryPool;
        Pool->Init(base, static_cast<int>(kSize), "Far", false);
        // Where a region taken from the list's end would be looked up: kept
        // unmapped, so such a lookup stops the test rather than read on.
        const FreeBlockIndex &x = Pool->FreeIndex;
        const size_t region =
            static_cast<size_t>(reinterpret_cast<const uint8_t *>(Pool->FreeBlockList.EndOfList()) -
                                x.Base) >>
            FreeBlockIndex::REGION_SHIFT;
        const uintptr_t read = reinterpret_cast<uintptr_t>(x.Max[0] + (region & ~size_t{15}));
        const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        Guard = mmap(reinterpret_cast<void *>((read & ~(page - 1)) - (size_t{64} << 10)), size_t{128} << 10,
                     PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    }
    ~FarPool() {
        if (Pool)
            Pool->Close();
        if (Guard != MAP_FAILED)
            munmap(Guard, size_t{128} << 10);
        if (Reserved != MAP_FAILED)
            munmap(Reserved, ReservedBytes);
    }
};

TEST(MemoryPool, AListNoLongerThanTheWalkIsSearchedWithoutTheIndex) {
    FarPool f;
    ASSERT_NE(f.Reserved, MAP_FAILED);
    ASSERT_NE(f.Pool->InitialSize, 0);
    // The whole pool in chunks, then every other one back: eight free
    // blocks that cannot merge, none big enough for two chunks.
    int got = 0;
    for (uint8_t *&c : f.Chunks) {
        int total = 0;
        c = static_cast<uint8_t *>(f.Pool->AllocateMemory(FarPool::kChunk, 16, 0, false, false, &total));
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(total, FarPool::kChunk);
        ++got;
    }
    ASSERT_EQ(got, 16);
    for (int i = 0; i < 16; i += 2)
        f.Pool->FreeMemory(f.Chunks[i], FarPool::kChunk, "Far");
    ASSERT_EQ(f.Pool->CountFreeBlocks(), 8);
    ASSERT_TRUE(f.Pool->CheckFreeBlockTree());

    struct Case {
        const char *what;
        int size;
        bool top;
        bool fits;
    } cases[] = {
        {"too big, from the bottom", 2 * FarPool::kChunk, false, false},
        {"too big, from the top", 2 * FarPool::kChunk, true, false},
        {"a chunk, from the bottom", FarPool::kChunk, false, true},
        {"a chunk, from the top", FarPool::kChunk, true, true},
    };
    for (const Case &c : cases) {
        int total = 0;
        void *p = f.Pool->AllocateMemory(c.size, 16, 0, c.top, false, &total);
        EXPECT_EQ(p != nullptr, c.fits) << c.what;
        EXPECT_TRUE(f.Pool->CheckFreeBlockTree()) << c.what;
        if (p) {
            // The chunks were carved downwards: the highest free one
            // (the first) from the bottom, the lowest from the top.
            EXPECT_EQ(p, c.top ? f.Chunks[14] : f.Chunks[0]) << c.what;
            f.Pool->FreeMemory(p, total, "Far");
        }
        EXPECT_EQ(f.Pool->CountFreeBlocks(), 8) << c.what;
    }
    for (int i = 1; i < 16; i += 2)
        f.Pool->FreeMemory(f.Chunks[i], FarPool::kChunk, "Far");
    EXPECT_EQ(f.Pool->CountFreeBlocks(), 1);
}

} // namespace
