// The binary searches of sorted hash tables.
#include "Lumivex/eStreamingPack.hpp"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

// The searches see only bytes, so the tests lean on this layout: the key at offset 0, the tag at
// offset 4, eight bytes an entry.
struct Entry {
    uint32_t Hash;
    uint8_t Tag;
    uint8_t Pad[3];
};

TEST(ScanHashTable, FindsTheFirstOfEqualKeysAndRefusesBadTables) {
    // Hash and Tag both rise through the table, so one array serves the 32-bit and the 8-bit
    // search. The three 5s have different tags, which shows which of them was returned.
    Entry table[] = {{1, 10, {}}, {5, 11, {}}, {5, 12, {}}, {5, 13, {}}, {9, 14, {}}, {0xFFFFFFFFu, 15, {}}};
    const int n = 6;
    auto find = [&](uint32_t key) {
        return static_cast<Entry *>(ScanHashTableKey32(key, table, n, 0, sizeof(Entry)));
    };
    ASSERT_NE(find(5), nullptr);
    EXPECT_EQ(find(5)->Tag, 11);
    EXPECT_EQ(find(1)->Tag, 10);
    EXPECT_EQ(find(0xFFFFFFFFu)->Tag, 15); // unsigned order
    EXPECT_EQ(find(4), nullptr);
    EXPECT_EQ(find(0), nullptr);
    EXPECT_EQ(ScanHashTableKey32(5, table, 0, 0, sizeof(Entry)), nullptr);
    EXPECT_EQ(ScanHashTableKey32(5, nullptr, n, 0, sizeof(Entry)), nullptr);
    EXPECT_EQ(ScanHashTableKey32(5, table, n, 6, sizeof(Entry)), nullptr); // key past the entry
    // The 8-bit form reads one byte at its offset.
    Entry *byTag = static_cast<Entry *>(ScanHashTableKey8(13, table, n, 4, sizeof(Entry)));
    ASSERT_NE(byTag, nullptr);
    EXPECT_EQ(byTag->Hash, 5u);
    // Offset 8 is already the next entry's first byte, so even a one-byte key does not fit.
    EXPECT_EQ(ScanHashTableKey8(13, table, n, 8, sizeof(Entry)), nullptr);
}

} // namespace
