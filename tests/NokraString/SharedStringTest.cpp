#include "Nokra/bMemory.hpp"
#include "Nokra/bSharedString.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// A fresh pool per test; the global one belongs to the program.
struct SharedPool : testing::Test {
    bSharedStringPool Pool{};
    void Init(int size) { Pool.Init(size); }
    ~SharedPool() override {
        if (Pool.StringTable) {
            bFree(Pool.StringTable);
            Pool.Mutex.Destroy();
        }
    }
};

TEST_F(SharedPool, EqualTextsShareOneCopy) {
    Init(1024);
    const char *a = Pool.Allocate("GLOBAL\\GLOBALA.BUN");
    const char *b = Pool.Allocate("GLOBAL\\GLOBALA.BUN");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_STREQ(a, "GLOBAL\\GLOBALA.BUN");
    EXPECT_EQ(Pool.NumStringsAllocated, 1);
    EXPECT_EQ(Pool.NumBytesAllocated, (18 + 14) / 8 * 8);
    Pool.Free(a);
    EXPECT_EQ(Pool.NumStringsAllocated, 1);
    Pool.Free(b);
    EXPECT_EQ(Pool.NumStringsAllocated, 0);
    EXPECT_EQ(Pool.NumBytesAllocated, 0);
    EXPECT_EQ(Pool.MostStringsAllocated, 1);
    // Released: the whole table is one free entry again.
    EXPECT_EQ(Pool.StringTable->Size, 1024 / 8);
    EXPECT_EQ(Pool.StringTable->Count, 0);
}

TEST_F(SharedPool, NullAndUninitialised) {
    EXPECT_EQ(Pool.Allocate("x"), nullptr);
    Init(256);
    EXPECT_EQ(Pool.Allocate(nullptr), nullptr);
    const char *empty = Pool.Allocate("");
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
}

TEST_F(SharedPool, CollidingIndicesStillFindEqualStrings) {
    Init(64 * 1024);
    // Many strings: several share a fast-lookup index, and the remembered
    // entry of an index moves on; equal texts must still be shared.
    std::vector<const char *> first;
    for (int i = 0; i < 3000; ++i)
        first.push_back(Pool.Allocate(("name" + std::to_string(i)).c_str()));
    for (int i = 0; i < 3000; ++i) {
        ASSERT_NE(first[static_cast<size_t>(i)], nullptr);
        EXPECT_EQ(Pool.Allocate(("name" + std::to_string(i)).c_str()), first[static_cast<size_t>(i)]) << i;
    }
    EXPECT_EQ(Pool.NumStringsAllocated, 3000);
}

TEST_F(SharedPool, FullTableReturnsNullAndFreedSpaceIsReused) {
    Init(64);                                    // 8 units
    const char *a = Pool.Allocate("0123456789"); // 3 units
    const char *b = Pool.Allocate("abcdefghij"); // 3 units
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Pool.Allocate("ABCDEFGHIJ"), nullptr);
    const char *c = Pool.Allocate("x"); // 1 unit
    ASSERT_NE(c, nullptr);
    Pool.Free(b);
    Pool.Free(a);
    // a and b merged: a 5-unit text fits where they were.
    const char *big = Pool.Allocate("0123456789012345678901234567890");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big, a);
}

TEST_F(SharedPool, StrayPointersAreIgnored) {
    Init(256);
    const char *a = Pool.Allocate("hello world");
    ASSERT_NE(a, nullptr);
    Pool.Free(a + 1);         // inside the entry
    Pool.Free(a + 8);         // not an entry start
    Pool.Free("hello world"); // outside the table
    EXPECT_EQ(Pool.NumStringsAllocated, 1);
    Pool.Free(a);
    EXPECT_EQ(Pool.NumStringsAllocated, 0);
    Pool.Free(a); // already free
    EXPECT_EQ(Pool.NumStringsAllocated, 0);
}

TEST_F(SharedPool, TooLongTextIsRefused) {
    Init(1 << 20);
    std::string huge(SHARED_STRING_MAX_UNITS * 8, 'a');
    EXPECT_EQ(Pool.Allocate(huge.c_str()), nullptr);
    std::string large(200000, 'b');
    const char *p = Pool.Allocate(large.c_str());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p), large);
}

} // namespace
