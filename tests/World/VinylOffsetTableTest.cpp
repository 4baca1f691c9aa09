// The vinyl offset table as built from the vinyl file's pieces.
#include "World/CarLoader.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies the value byte-wise, so the position needs no alignment. The caller must make sure that
// at + 4 bytes fit in the vector.
void Put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    std::memcpy(v.data() + at, &x, 4);
}

// A piece: a vinyl chunk with its record (hash at byte 16 of the record)
// and `sectors` sectors in all.
std::vector<uint8_t> Piece(uint32_t hash, int sectors, uint32_t id = 0x8003CE00u) {
    std::vector<uint8_t> v(2048u * static_cast<size_t>(sectors), 0);
    Put32(v, 0, id);
    // The chunk size leaves out its own 8-byte header and 96 bytes at the end of the piece. With
    // one sector it is 1944, so the chunk ends at byte 1952 of 2048.
    Put32(v, 4, 2048u * static_cast<uint32_t>(sectors) - 8 - 96);
    // The record's sub-chunk has its header at byte 8 and its 32 bytes of data at 16 to 47. The
    // hash, at byte 16 of that data, is therefore at 32, and a following sub-chunk starts at 48.
    Put32(v, 8, 0x3CE01u);
    Put32(v, 12, 32);
    Put32(v, 32, hash);
    return v;
}

struct File {
    std::vector<uint8_t> Bytes;
    File &operator+=(const std::vector<uint8_t> &p) {
        Bytes.insert(Bytes.end(), p.begin(), p.end());
        return *this;
    }
};

// Stands in for reading the file from disk. The range is checked before copying, and the sum is
// done in size_t so that a large offset and length cannot overflow an int.
bool Read(void *ctx, int offset, int n, uint8_t *out) {
    const std::vector<uint8_t> &b = static_cast<File *>(ctx)->Bytes;
    if (offset < 0 || static_cast<size_t>(offset) + static_cast<size_t>(n) > b.size())
        return false;
    std::memcpy(out, b.data() + offset, static_cast<size_t>(n));
    return true;
}

TEST(VinylOffsetTable, PiecesAreFoundByHashAndBadOnesRefused) {
    struct Case {
        const char *what;
        std::vector<std::vector<uint8_t>> pieces;
        int truncate;                                                           // bytes cut off the end
        // Listed in rising hash order, the order the table keeps, and not in the order of the
        // pieces in the file.
        std::vector<std::pair<uint32_t, std::pair<uint32_t, uint32_t>>> expect; // hash, offset, size
    };
    std::vector<uint8_t> longer = Piece(0x99, 1);
    // Placed second in a 4096-byte file, the chunk would end at 2048 + 8 + 10240 = 12296. In the
    // long row the file is 26624 bytes, so there the claim covers the good pieces that follow, and
    // these must still be found.
    Put32(longer, 4, 5 * 2048); // its chunk runs past the file
    std::vector<uint8_t> noRecord = Piece(0x77, 1);
    // The bytes of the record are still there, but under another sub-chunk id, so the hash may not
    // be taken from them.
    Put32(noRecord, 8, 0x3CE02u);
    // A sub-chunk past its vinyl chunk, in the first sector and in a later one.
    std::vector<uint8_t> overrun = Piece(0x66, 1), overrunLater = Piece(0x67, 3);
    Put32(overrun, 48, 0x3CE02u);
    Put32(overrun, 52, 5000);
    // The first extra sub-chunk ends at 48 + 8 + 4100 = 4156, in the third sector, where the next
    // header sits. That one claims bytes up to 7164, past the chunk's end at 6048.
    Put32(overrunLater, 48, 0x3CE02u);
    Put32(overrunLater, 52, 4100);
    Put32(overrunLater, 4156, 0x3CE03u);
    Put32(overrunLater, 4160, 3000);
    // Garbage where the piece after a bad one starts.
    std::vector<uint8_t> junk(2048, 0xA5);
    // Offsets count the bad pieces too. In the long row 0x31 follows five sectors and so starts at
    // 5 * 2048, and 0x33 follows twelve. A cut of 150 bytes matters because it exceeds the 96
    // spare bytes of the last piece.
    const Case cases[] = {
        {"two pieces, sorted by hash",
         {Piece(0x23, 1), Piece(0x11, 2)},
         0,
         {{0x11, {2048, 4096}}, {0x23, {0, 2048}}}},
        {"a repeated hash keeps the first", {Piece(0x23, 1), Piece(0x23, 1)}, 0, {{0x23, {0, 2048}}}},
        {"a piece past the file's end", {Piece(0x23, 1), longer}, 0, {{0x23, {0, 2048}}}},
        {"a piece past the file's end by less than a sector",
         {Piece(0x23, 1), Piece(0x24, 2)},
         150,
         {{0x23, {0, 2048}}}},
        {"a piece that is no vinyl", {Piece(0x23, 1), Piece(0x55, 1, 0x80034100u)}, 0, {{0x23, {0, 2048}}}},
        {"the good pieces after bad ones are kept",
         {Piece(0x23, 1), Piece(0x55, 1, 0x80034100u), longer, junk, junk, Piece(0x31, 2), overrun,
          Piece(0x32, 1), overrunLater, Piece(0x33, 1)},
         0,
         {{0x23, {0, 2048}}, {0x31, {5 * 2048, 4096}}, {0x32, {8 * 2048, 2048}}, {0x33, {12 * 2048, 2048}}}},
        {"a sub-chunk past its vinyl", {overrun, Piece(0x23, 1)}, 0, {{0x23, {2048, 2048}}}},
        {"a piece without its record is left out", {noRecord, Piece(0x23, 1)}, 0, {{0x23, {2048, 2048}}}},
        {"a file cut short", {Piece(0x23, 1), Piece(0x24, 2)}, 3000, {{0x23, {0, 2048}}}},
        {"an empty file", {}, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        File f;
        for (const auto &p : c.pieces)
            f += p;
        f.Bytes.resize(f.Bytes.size() - static_cast<size_t>(c.truncate));
        // The table is global and is built anew for each row, so the returned count also shows
        // that no entries of the row before remain. The assertion on it guards the indexing in the
        // loop below.
        VinylSystem::VectorDataOffsetTable &t = VinylSystem::gVinylOffsetTable;
        ASSERT_EQ(t.Build("CARS\\VINYLS\\VINYLS.BIN", static_cast<int>(f.Bytes.size()), Read, &f),
                  static_cast<int>(c.expect.size()));
        for (size_t i = 0; i < c.expect.size(); ++i) {
            EXPECT_EQ(t.m_TableEntries[i].hash, c.expect[i].first);
            EXPECT_EQ(t.m_TableEntries[i].offset, c.expect[i].second.first);
            EXPECT_EQ(t.m_TableEntries[i].size, c.expect[i].second.second);
            EXPECT_EQ(t.Find(c.expect[i].first), &t.m_TableEntries[i]);
        }
        EXPECT_EQ(t.Find(0x12345), nullptr);
    }
    // Leaves the shared table empty for whatever runs next.
    VinylSystem::gVinylOffsetTable.m_NumEntries = 0;
}

} // namespace
