/*
 * Checks the arena that allocations come from, the 32-bit pointers into it and the global new and
 * delete built on top of it. A bPtr32 stores the byte distance from the arena base, and 0 stands
 * for null; that works because the reserved bottom bytes are not part of the usable arena. Tests
 * that count allocations use a TestPool of their own, since pool 0 also serves ordinary new.
 */
#include "PoolTestSupport.hpp"

#include "Misc/GlobalAlloc.hpp"
#include "Nokra/bPtr32.hpp"

#include <memory>
#include <string>
#include <vector>

namespace {

struct Record {
    int Value;
    bPtr32<Record> Next;
};
// A native 64-bit pointer would make this 16 bytes: 4 for Value, 4 of padding and 8 for the link.
static_assert(sizeof(Record) == 8);

TEST(Arena, PointerStoredAsOffsetRoundTrips) {
    Record *a = static_cast<Record *>(bMalloc(sizeof(Record), 0));
    Record *b = static_cast<Record *>(bMalloc(sizeof(Record), MEMORY_FLAG_TOP));
    a->Next.set(b);
    b->Value = 7;
    EXPECT_NE(a->Next.Offset, 0u);
    EXPECT_EQ(a->Next.get(), b);
    EXPECT_EQ(a->Next->Value, 7);
    EXPECT_EQ(bGetArenaBase() + a->Next.Offset, reinterpret_cast<uint8_t *>(b));
    a->Next.set(nullptr);
    EXPECT_EQ(a->Next.Offset, 0u);
    EXPECT_EQ(a->Next.get(), nullptr);
    bFree(a);
    bFree(b);
}

TEST(Arena, PointerOutsideTheArenaIsRefused) {
    Record local{};
    bPtr32<Record> p{};
    // Starts non-zero to show that a refused set clears the old offset instead of keeping it. The
    // capture has to exist before set, which prints the assertion and then returns.
    p.Offset = 1234;
    ReleasePrintCapture capture;
    p.set(&local);
    std::string out = capture.Text();
    EXPECT_EQ(p.Offset, 0u);
    EXPECT_NE(out.find("Assert: "), std::string::npos) << out;
}

TEST(Arena, DamagedOffsetsReadAsNull) {
    bPtr32<Record> p{};
    p.Offset = 8; // inside the reserved bottom bytes
    EXPECT_EQ(p.get(), nullptr);
    p.Offset = 0xFFFFFFF0u;
    EXPECT_EQ(p.get(), nullptr);
}

TEST(Arena, SizeAndReservedBottom) {
    // The upper bound of 2 GB keeps each offset within 31 bits, which is why the huge offsets in
    // these tests must read as outside.
    EXPECT_GE(bGetArenaSize(), 16u << 20);
    EXPECT_LT(bGetArenaSize(), 2048u << 20);
    EXPECT_FALSE(bArenaContains(bGetArenaBase()));
    EXPECT_TRUE(bArenaContains(bGetArenaBase() + ARENA_RESERVED_BYTES));
}

// The usable arena is [base + reserved, base + size): every edge of it, read
// through a stored offset, a pointer test and a pointer's offset.
TEST(Arena, EdgesOfTheUsableArena) {
    const uint32_t size = bGetArenaSize();
    const uintptr_t base = reinterpret_cast<uintptr_t>(bGetArenaBase());
    struct Case {
        // Held in 64 bits so that size + 1 is computed without wrapping.
        uint64_t Offset;
        bool Inside;
    };
    const Case cases[] = {
        {0, false},
        {1, false},
        {ARENA_RESERVED_BYTES - 1, false},
        {ARENA_RESERVED_BYTES, true},
        {ARENA_RESERVED_BYTES + 1, true},
        {size / 2, true},
        {size - 1, true},
        {size, false},
        {uint64_t(size) + 1, false},
        {0x7FFFFFFFu, size > 0x7FFFFFFFu},
        {0xFFFFFFFFu, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Offset);
        bPtr32<Record> p{};
        p.Offset = static_cast<uint32_t>(c.Offset);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p.get()), c.Inside ? base + c.Offset : 0u);
        // Built from an integer because pointer arithmetic outside the arena would be undefined;
        // the address is only tested, not read.
        const void *at = reinterpret_cast<const void *>(base + c.Offset);
        EXPECT_EQ(bArenaContains(at), c.Inside);
        EXPECT_EQ(bArenaOffset(at), c.Inside ? c.Offset : 0u);
    }
    // Below the arena, and null.
    const void *below = reinterpret_cast<const void *>(base - 16);
    EXPECT_FALSE(bArenaContains(below));
    EXPECT_EQ(bArenaOffset(below), 0u);
    EXPECT_FALSE(bArenaContains(nullptr));
    EXPECT_EQ(bArenaOffset(nullptr), 0u);
}

TEST(GlobalAlloc, ObjectsLiveInTheArena) {
    // 200 characters are too many for the string's internal buffer, so the text is a heap block of
    // its own, checked separately from the string object.
    auto s = std::make_unique<std::string>(200, 'x');
    std::vector<int> v(1000, 3);
    EXPECT_TRUE(bArenaContains(s.get()));
    EXPECT_TRUE(bArenaContains(s->data()));
    EXPECT_TRUE(bArenaContains(v.data()));
    EXPECT_EQ(bGetMallocPool(v.data()), 0);
}

TEST(GlobalAlloc, FlagsChooseThePool) {
    TestPool t(4096, "ForNew");
    // The argument to new carries the pool number and the flags in one int. delete[] receives only
    // the pointer, so the pool has to be found from the block itself.
    int *p = new (t.Number | MEMORY_FLAG_TOP) int[4];
    EXPECT_EQ(bGetMallocPool(p), t.Number);
    EXPECT_EQ(t.Offset(p), ALLOCATION_HEADER_SIZE);
    delete[] p;
    EXPECT_EQ(t.Pool->NumAllocations, 0);
}

TEST(GlobalAlloc, AlignedNew) {
    struct alignas(64) A64 {
        char c[64];
    };
    // Its size is rounded up from 100 to 8192 bytes, so an aligned array start aligns each element
    // too.
    struct alignas(8192) A8K {
        char c[100];
    };
    std::vector<std::unique_ptr<A64>> a;
    for (int i = 0; i < 5; i++) {
        a.push_back(std::make_unique<A64>());
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a.back().get()) % 64, 0u);
    }
    auto big = std::make_unique<A8K>();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(big.get()) % 8192, 0u);
    A8K *arr = new A8K[3];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(arr) % 8192, 0u);
    delete[] arr;
    void *n = operator new(100, std::align_val_t(32), std::nothrow);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(n) % 32, 0u);
    operator delete(n, std::align_val_t(32), std::nothrow);
}

TEST(GlobalAlloc, NothrowTooLargeIsNull) {
    // 1 << 40 exceeds the arena, and its low 32 bits are all zero: narrowed to int before the
    // check, it would look like a request for 0 bytes.
    void *p = operator new(static_cast<size_t>(1) << 40, std::nothrow);
    EXPECT_EQ(p, nullptr);
}

} // namespace

#include <thread>

namespace {

// Allocation is allowed from any thread: the pool's lock keeps the lists whole.
TEST(GlobalAlloc, ThreadsShareThePools) {
    TestPool t(1 << 20, "Shared");
    // Each thread keeps its own live list and generator, so only the allocator is shared. It frees
    // when more than 50 blocks are live or the top four bits of x are below 6, and otherwise
    // allocates 16 to 315 bytes, so blocks of mixed sizes are released in a scattered order.
    auto work = [&t](int seed) {
        std::vector<void *> live;
        uint32_t x = static_cast<uint32_t>(seed);
        for (int i = 0; i < 4000; i++) {
            x = x * 1664525u + 1013904223u;
            if (live.size() > 50 || (x >> 28) < 6) {
                if (!live.empty()) {
                    size_t k = (x >> 8) % live.size();
                    bFree(live[k]);
                    live[k] = live.back();
                    live.pop_back();
                }
            } else {
                int flags = (x & 0x100) ? t.Number : 0;
                live.push_back(bMalloc(static_cast<int>(16 + (x >> 20) % 300),
                                       flags | ((x & 0x200) ? MEMORY_FLAG_TOP : 0)));
            }
        }
        for (void *p : live)
            bFree(p);
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; i++)
        threads.emplace_back(work, i + 1);
    for (std::thread &th : threads)
        th.join();
    // Valid only after the joins. A single free block shows that all neighbours were merged again;
    // pool 0 is checked for integrity alone, because it may hold other live blocks.
    EXPECT_EQ(t.Pool->NumAllocations, 0);
    EXPECT_EQ(t.FreeBlocks(), 1);
    EXPECT_TRUE(bVerifyPoolIntegrity(t.Number));
    EXPECT_TRUE(MemoryPools[0]->VerifyPoolIntegrity(false));
    EXPECT_TRUE(t.Pool->CheckFreeBlockTree());
    EXPECT_TRUE(MemoryPools[0]->CheckFreeBlockTree());
}

} // namespace
